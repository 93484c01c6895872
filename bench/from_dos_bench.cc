// SPDX-License-Identifier: MIT
// karvent --from-dos on a catalogue of 999 texts of 100 KiB in code page
// 437, beside the tools it stands on: peak memory against karvent --find
// reading the same archive in place (the same libraries loaded: libzip and
// the crypto library it brings are most of either), and beside unzip's own
// extracting it, the time of a conversion against one unzip,
// one iconv pass and one zip, the most its temporary folder holds at once
// against one text, and a second run (nothing to change) against one
// unzip -p of the archive to /dev/null, the two run in turn, each first
// as often as the other (ratio of the medians).
//
//   karvent_from_dos_bench BUILD_DIR [ROUNDS [PAIRS]]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "support/bench_support.h"
#include "support/peak_space.h"

namespace fs = std::filesystem;
using namespace karvent::bench;

namespace {

constexpr int kTexts = 999;
constexpr std::size_t kTextSize = 100 * 1024;

struct Measured {
  double seconds = 0;
  long peak_kib = 0;  // the process and every child it waited for
  int status = -1;
};

// Runs `command` through /bin/sh in `dir`, its output thrown away.
Measured measure(const std::string& command, const fs::path& dir) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) _exit(127);
    ::execl("/bin/sh", "sh", "-c", ("exec " + command + " >/dev/null 2>&1 </dev/null").c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  Measured measured;
  measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  measured.peak_kib = usage.ru_maxrss;
  measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return measured;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A code page 437 text: sample prose with an accented letter in every word
// or so, as a French or German catalogue has them.
std::string dos_text(int n) {
  std::string text = sample_text(n, kTextSize);
  for (std::size_t at = static_cast<std::size_t>(n % 7); at < text.size(); at += 9) {
    if (text[at] == 'e') text[at] = '\x82';
    if (text[at] == 'a') text[at] = '\x85';
  }
  return text;
}

// The DOS catalogue, made once and copied afresh for every conversion.
void make_catalogue(const fs::path& dir) {
  fs::create_directories(dir / "texts");
  std::string all;
  for (int n = 1; n <= kTexts; ++n) {
    const std::string text = dos_text(n);
    write_file(dir / "texts" / std::to_string(n), text);
    all += text;
  }
  write_file(dir / "all.txt", all);
  fs::create_directories(dir / "catalogue");
  run_quietly({"sh", "-c", "cd " + quoted(dir / "texts") + " && zip -q -r ../catalogue/KARDATA.ZIP ."});
  write_config_file(dir / "catalogue" / "KARVENT.CFG",
                    {"EDIT", "LIST", "PKUNZIP -o", "PKZIP -u", "", "", "", "", "", "", ""});
  write_file(dir / "catalogue" / "KARVENT.KEY", index_bytes(kTexts));
}

Measured best_of(const std::vector<Measured>& runs) {
  Measured best = runs.front();
  for (const Measured& run : runs) {
    if (run.seconds < best.seconds) best.seconds = run.seconds;
    if (run.peak_kib > best.peak_kib) best.peak_kib = run.peak_kib;
    if (run.status != 0) best.status = run.status;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: karvent_from_dos_bench BUILD_DIR [ROUNDS]\n";
    return 2;
  }
  const std::string karvent = fs::absolute(fs::path(argv[1]) / "karvent").string();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const int pairs = argc > 3 ? std::max(2, std::atoi(argv[3])) : 11;
  ScratchDirectory scratch("from-dos-bench");
  const fs::path& dir = scratch.path();
  make_catalogue(dir);
  const fs::path archive = dir / "catalogue" / "KARDATA.ZIP";

  std::vector<Measured> unzip_runs, iconv_runs, zip_runs, first_runs;
  for (int round = 0; round < rounds; ++round) {
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    unzip_runs.push_back(measure("unzip -o -qq " + quoted(archive) + " -d " + quoted(dir / "out"), dir));
    iconv_runs.push_back(
        measure("iconv -f CP437 -t UTF-8 -o " + quoted(dir / "all.utf8") + " " + quoted(dir / "all.txt"), dir));
    fs::remove(dir / "again.zip");
    zip_runs.push_back(measure("sh -c 'cd out && zip -q -r ../again.zip .'", dir));

    fs::remove_all(dir / "run");
    fs::copy(dir / "catalogue", dir / "run", fs::copy_options::recursive);
    first_runs.push_back(measure(quoted(fs::path(karvent)) + " --from-dos", dir / "run"));
  }
  const Measured unzip = best_of(unzip_runs), iconv = best_of(iconv_runs), zip = best_of(zip_runs);
  const Measured find = measure(quoted(fs::path(karvent)) + " --find zzzzzz", dir / "catalogue");
  const Measured first = best_of(first_runs);

  // The converted catalogue of the last round, run again and again.
  const fs::path converted = dir / "run" / "KARDATA.ZIP";
  std::vector<double> second_seconds, unzip_p_seconds;
  int second_status = 0;
  for (int pair = 0; pair < pairs; ++pair) {
    const auto second = [&] {
      const Measured run = measure(quoted(fs::path(karvent)) + " --from-dos", dir / "run");
      if (run.status != 0) second_status = run.status;
      second_seconds.push_back(run.seconds);
    };
    const auto unzip_p = [&] { unzip_p_seconds.push_back(measure("unzip -p " + quoted(converted), dir).seconds); };
    if (pair % 2 == 0) {
      second();
      unzip_p();
    } else {
      unzip_p();
      second();
    }
  }

  // Its temporary folder, looked at while it converts afresh.
  fs::remove_all(dir / "run");
  fs::copy(dir / "catalogue", dir / "run", fs::copy_options::recursive);
  fs::remove_all(dir / "tmp");
  fs::create_directories(dir / "tmp");
  karvent::PeakSpace watched(dir / "tmp");
  measure("env TMPDIR=" + quoted(dir / "tmp") + " " + quoted(fs::path(karvent)) + " --from-dos", dir / "run");
  const std::uintmax_t space = watched.stop();

  print_heading("karvent --from-dos, 999 texts of 100 KiB in code page 437 (best of " + std::to_string(rounds) +
                " rounds; memory: the largest peak)");
  if (first.status != 0 || second_status != 0) {
    print_note("karvent --from-dos failed (status " + std::to_string(first.status) + ", " +
               std::to_string(second_status) + ")");
    return 1;
  }
  print_figure("peak memory, unzip extracting the archive", std::to_string(unzip.peak_kib) + " KiB");
  print_figure("peak memory, karvent --find reading it in place", std::to_string(find.peak_kib) + " KiB");
  print_figure("peak memory, karvent --from-dos with its tools", std::to_string(first.peak_kib) + " KiB",
               "limit " + std::to_string(2 * find.peak_kib), within(first.peak_kib, 2.0 * find.peak_kib));
  const double tools = unzip.seconds + iconv.seconds + zip.seconds;
  print_figure("unzip + iconv + zip", fixed(tools, 3) + " s  (" + fixed(unzip.seconds, 3) + " + " +
                                          fixed(iconv.seconds, 3) + " + " + fixed(zip.seconds, 3) + ")");
  print_figure("karvent --from-dos, converting",
               fixed(first.seconds, 3) + " s  (" + fixed(first.seconds / tools, 2) + " x)",
               "goal " + fixed(1.2 * tools, 3), meets_goal(first.seconds, 1.2 * tools));
  print_figure("peak temporary space while converting", std::to_string(space / 1024) + " KiB",
               "limit " + std::to_string(kTextSize / 1024) + " (one text)",
               within(static_cast<double>(space), static_cast<double>(kTextSize)));
  const double unzip_p = median(unzip_p_seconds), second = median(second_seconds);
  print_figure("unzip -p of the archive > /dev/null (median of " + std::to_string(pairs) + ")",
               fixed(unzip_p, 3) + " s");
  print_figure("karvent --from-dos, nothing to change, in turn with it",
               fixed(second, 3) + " s  (" + fixed(second / unzip_p, 2) + " x)", "goal 1.10 x",
               meets_goal(second, 1.1 * unzip_p));
  return 0;
}
