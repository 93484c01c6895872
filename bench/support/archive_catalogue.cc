// SPDX-License-Identifier: MIT
#include "support/archive_catalogue.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace karvent::bench {

// Sets up a catalogue in a scratch directory that becomes the working directory of the process,
// then times commands or scripts against it. The relative names used here ("data", "data/KARDATA",
// the bare member numbers) resolve only while that holds. Setup writes the index before zip fills
// the archive, and the timed runs come after both. The destructor leaves the directory before the
// scratch member deletes it.
ArchiveCatalogue::ArchiveCatalogue(ShellRunner& shell, const ArchiveShape& shape)
    : scratch_("sequence", shape.parent),
      program_(screen_, shell),
      nowhere_(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {
  std::filesystem::current_path(scratch_.path());
  open_catalogue(program_, "data", shape.active, shape.editor);
  put_members(1, shape.members, [&shape](int n) { return sample_text(n, shape.member_size); });
}

ArchiveCatalogue::~ArchiveCatalogue() {
  ::close(nowhere_);
  // The error_code form keeps a failed change of directory from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::current_path(started_in_, ignored);
}

uintmax_t ArchiveCatalogue::archive_bytes() const {
  return std::filesystem::file_size(data_directory() / "KARDATA.zip");
}

double ArchiveCatalogue::run(void (*command)(Program&), const std::vector<std::string>& replies) {
  for (const std::string& reply : replies) screen_.type(reply);
  double whole = 0;
  {
    // "1 file(s) copied.", and "File not found" when E finds no leftovers.
    StandardOutputTo quiet(nowhere_, STDOUT_FILENO);
    StandardOutputTo quiet_errors(nowhere_, STDERR_FILENO);
    // The clock starts once both redirections stand and stops before their destructors flush and
    // restore, so neither is part of the figure.
    const double start = milliseconds_now();
    command(program_);
    whole = milliseconds_now() - start;
  }
  if (screen_.replies_left() != 0) throw std::runtime_error("the command did not take its replies");
  return whole;
}

double ArchiveCatalogue::run_script(const std::string& script) {
  StandardOutputTo quiet(nowhere_, STDOUT_FILENO);
  StandardOutputTo quiet_errors(nowhere_, STDERR_FILENO);
  const double start = milliseconds_now();
  if (run_quietly({"/bin/sh", "-c", script}) > 1) throw std::runtime_error("sh could not run: " + script);
  return milliseconds_now() - start;
}

void ArchiveCatalogue::put_members(int first, int last, const std::function<std::string(int)>& text_of) {
  // Three fixed words come first, so zip[3] in the message below is the first member's name. zip
  // adds the suffix itself, giving the KARDATA.zip that archive_bytes() measures.
  std::vector<std::string> zip{"zip", "-q", "data/KARDATA"};
  for (int n = first; n <= last; ++n) {
    write_file(std::to_string(n), text_of(n));
    zip.push_back(std::to_string(n));
  }
  if (run_quietly(zip) != 0) throw std::runtime_error("zip could not store members " + zip[3] + " to " + zip.back());
  for (int n = first; n <= last; ++n) std::filesystem::remove(std::to_string(n));
}

}  // namespace karvent::bench
