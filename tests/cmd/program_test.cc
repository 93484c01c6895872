// SPDX-License-Identifier: MIT
// Runs the built karvent-cmd in a temporary directory, the way the catalogue
// and a user meet it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The default status of -1 is what a run reports when its pipes could not be made. No program that
// ran can give it, since run_words derives values from 0 upwards, so no expected status matches by
// accident.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  bool timed_out = false;
};

// What karvent-cmd is started with: SIGINT as the test has it, SIGINT
// ignored (as by the catalogue while its child runs), or every signal
// ignored and blocked.
enum class Interrupts { kInherited, kIgnored, kEverySignalIgnoredAndBlocked };

// Makes one read of at most 4096 bytes; more data waits for the caller's next poll. At the end of
// the stream or on an error it closes the descriptor and sets the caller's variable to -1, which
// is how collect_output knows that this stream is finished. An interrupted read changes nothing
// and is tried again on the next pass.
void read_available(int& fd, std::string& into) {
  char buffer[4096];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, static_cast<std::size_t>(got));
  } else if (got == 0 || errno != EINTR) {
    ::close(fd);
    fd = -1;
  }
}

// Collects both outputs until the program closes them; a program that does
// not end within the limit is killed and reported as timed out.
void collect_output(pid_t child, int out_fd, int err_fd, Outcome& outcome) {
  // One deadline covers the whole run, and the time left is worked out anew on each pass, so a
  // program that keeps printing small pieces cannot stretch the limit. The steady clock is not
  // moved by changes of the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (out_fd >= 0 || err_fd >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.timed_out = true;
      ::kill(child, SIGKILL);
      // Leaves without draining the pipes: a process started by the killed child may still hold
      // their write ends, and waiting for the end of the stream could then go past the limit.
      break;
    }
    // Both streams are watched together, because a program that fills one pipe while the test
    // waits on the other would block for good. poll skips an entry whose descriptor is negative
    // and gives it revents 0, so a finished stream can stay in the array.
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    // A timeout or an interrupted poll goes back to the top, where the deadline alone decides
    // whether the program is killed.
    if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    // Any event counts, not just POLLIN: a closed write end may be reported as POLLHUP only, and
    // the read that follows then returns 0 and retires the descriptor.
    if (fds[0].revents != 0) read_available(out_fd, outcome.out);
    if (fds[1].revents != 0) read_available(err_fd, outcome.err);
  }
  // Still open here only after a timeout; in a normal end read_available has closed both and left
  // -1.
  if (out_fd >= 0) ::close(out_fd);
  if (err_fd >= 0) ::close(err_fd);
}

// `environment` holds NAME=value to set and NAME alone to unset, for the program only.
Outcome run_words(const std::string& dir, std::vector<std::string> words, const std::string& input,
                  Interrupts interrupts, const std::vector<std::string>& environment) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
  std::vector<char*> argv;
  // The pointers lead into `words`, which is a copy of the caller's list, so it must not be
  // changed between here and execv.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // The child must not keep in[1]: while it held a write end of its own input, it would never
    // see the end of that input. SIGPIPE is put back to its default next because the test process
    // ignores it from its first run on, and an ignored signal stays ignored through fork and
    // execv.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGINT, interrupts == Interrupts::kIgnored ? SIG_IGN : SIG_DFL);
    if (interrupts == Interrupts::kEverySignalIgnoredAndBlocked) {
      // This overrides the two settings made just above. SIGKILL and SIGSTOP cannot be ignored;
      // signal refuses them and the loop goes on.
      for (int signal_number = 1; signal_number < NSIG; ++signal_number) ::signal(signal_number, SIG_IGN);
      sigset_t all;
      sigfillset(&all);
      ::sigprocmask(SIG_SETMASK, &all, nullptr);
    }
    for (const std::string& change : environment) {
      // The first '=' divides the entry, so a value may hold more of them. "PWD=/nonexistent"
      // splits at 3 into PWD and /nonexistent, "PATH=" sets an empty PATH, and "PATH" removes it;
      // the last two are different cases for a program search.
      const std::size_t equals = change.find('=');
      if (equals == std::string::npos) {
        ::unsetenv(change.c_str());
      } else {
        ::setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
      }
    }
    // If the directory or the program cannot be entered, the child ends with 126. It uses _exit so
    // that the forked copy of the test process does not flush inherited buffers or run exit
    // handlers a second time.
    if (::chdir(dir.c_str()) == 0) ::execv(argv[0], argv.data());
    ::_exit(126);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);  // the program may end before it reads its input
  // The whole input is written before any output is read, so it has to be short enough for the
  // pipe to take it. With empty input the pipe is just closed, and the program meets the end of
  // input at once. The `(void)!` quiets the warning about an unused result.
  if (!input.empty()) (void)!::write(in[1], input.data(), input.size());
  ::close(in[1]);

  Outcome outcome;
  collect_output(child, out[0], err[0], outcome);
  // Reaps the child in each case, a killed one included, so that no zombie is left for later runs.
  int status = 0;
  ::waitpid(child, &status, 0);
  // Uses the shell's convention for a death by signal: SIGTERM, 15, becomes 143, and a program
  // killed at the time limit gives 128 + 9 = 137.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

// With no arguments the program runs as a session that reads its lines from `input`; with /C it
// runs one text. An empty `environment` leaves the inherited one as it is.
Outcome run_program(const std::string& dir, const std::vector<std::string>& arguments, const std::string& input = "",
                    Interrupts interrupts = Interrupts::kInherited, const std::vector<std::string>& environment = {}) {
  std::vector<std::string> words{KARVENT_CMD_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return run_words(dir, words, input, interrupts, environment);
}

// Gives each test an empty directory of its own. The program is started with root_ as its working
// directory and the helpers resolve names against root_ too, so "12" in a command and "12" in
// write() or read() are the same file.
class KarventCmd : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/karvent-cmd-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // Resolves symbolic links, since /tmp may be one. The expected prompts and DIR headings are
    // built from root_ and would otherwise differ from the path the program sees. realpath
    // allocates the result with malloc, hence the free.
    char* real = ::realpath(pattern, nullptr);
    root_ = real;
    std::free(real);
  }
  void TearDown() override {
    // Only the root goes on the command line. Files that tests name with quotes, semicolons or
    // backquotes are reached by rm itself and are not read by the shell.
    const std::string command = "rm -rf '" + root_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  Outcome run(const std::string& text) { return run_program(root_, {"/C", text}); }
  Outcome interactive(const std::string& input) { return run_program(root_, {}, input); }

  std::string path(const std::string& relative) const { return root_ + "/" + relative; }
  // Replaces any earlier content. The temporary stream is closed at the end of the statement, so
  // the bytes are in the file before the next program starts.
  void write(const std::string& relative, const std::string& bytes) const {
    std::ofstream(path(relative), std::ios::binary) << bytes;
  }
  void make_dir(const std::string& relative) const { ASSERT_EQ(::mkdir(path(relative).c_str(), 0755), 0); }
  // A file that cannot be opened reads as an empty string, so a missing result shows up in a
  // comparison with text that is not empty.
  std::string read(const std::string& relative) const {
    std::ifstream file(path(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  // lstat does not follow links, so a link counts as present even when its target is gone.
  bool exists(const std::string& relative) const {
    struct stat info;
    return ::lstat(path(relative).c_str(), &info) == 0;
  }
  // The set makes the result independent of the order in which readdir delivers names. A directory
  // that cannot be opened gives the same empty set as an empty one.
  std::set<std::string> listing(const std::string& relative = ".") const {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(path(relative).c_str())) {
      while (const dirent* entry = ::readdir(dir)) names.insert(entry->d_name);
      ::closedir(dir);
    }
    names.erase(".");
    names.erase("..");
    return names;
  }

  std::string root_;
};

// Compared with the whole of standard output, so the eight leading blanks and the line end count
// too.
constexpr const char* kCopied = "        1 file(s) copied.\n";
constexpr const char* kNotCopied = "        0 file(s) copied.\n";

// ---- the command line of the program ---------------------------------------

TEST_F(KarventCmd, SwitchInAnyCaseAndExtraWordsJoined) {
  EXPECT_EQ(run_program(root_, {"/c", "ECHO hi"}).out, "hi\n");
  // Separate words are joined by one blank each: "ECHO", "a", "b" becomes the text "ECHO a b".
  EXPECT_EQ(run_program(root_, {"/C", "ECHO", "a", "b"}).out, "a b\n");
  EXPECT_EQ(run_program(root_, {"/C"}).status, 0);
  const Outcome wrong = run_program(root_, {"/X", "ECHO hi"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_TRUE(wrong.err.starts_with("karvent-cmd: unknown argument: /X\nUsage: karvent-cmd")) << wrong.err;
}

// Help asked for goes to standard output with status 0; a mistake goes to
// standard error with status 2, so that a script tells them apart.
TEST_F(KarventCmd, OptionsEndWithTheirStatusOnTheirStream) {
  // An empty start means that the stream must stay empty. The last case shows that these options
  // are matched in their exact case, unlike /C.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out_start;
    std::string err_start;
  } cases[] = {
      {{"--help"}, 0, "Usage: karvent-cmd", ""},
      {{"-h"}, 0, "Usage: karvent-cmd", ""},
      {{"--version"}, 0, "karvent-cmd " KARVENT_VERSION "\n", ""},
      {{"-V"}, 0, "karvent-cmd " KARVENT_VERSION "\n", ""},
      {{"--help", "me"}, 2, "", "karvent-cmd: --help takes no argument\nUsage: karvent-cmd"},
      {{"-V", "/C"}, 2, "", "karvent-cmd: -V takes no argument\nUsage: karvent-cmd"},
      {{"--HELP"}, 2, "", "karvent-cmd: unknown argument: --HELP\nUsage: karvent-cmd"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run_program(root_, c.arguments);
    SCOPED_TRACE(c.arguments.front());
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_TRUE(outcome.out.starts_with(c.out_start)) << outcome.out;
    // starts_with is true for an empty prefix, so this comparison is what catches unwanted text on
    // the other stream.
    EXPECT_EQ(outcome.out.empty(), c.out_start.empty()) << outcome.out;
    EXPECT_TRUE(outcome.err.starts_with(c.err_start)) << outcome.err;
    EXPECT_EQ(outcome.err.empty(), c.err_start.empty()) << outcome.err;
  }
}

// ---- ECHO ------------------------------------------------------------------

TEST_F(KarventCmd, EchoPrintsTheRestOfTheLineAsWritten) {
  // One blank after ECHO is the separator and the rest is kept: with two blanks after "echo" the
  // output begins with one, and the blank at the end stays. Nothing but blanks counts as no text.
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {
      {"ECHO hello", "hello\n"},
      {"echo  two  blanks ", " two  blanks \n"},
      {"ECHO \"quoted\"  $HOME;`id` | x", "\"quoted\"  $HOME;`id` | x\n"},
      {"ECHO", "ECHO is on.\n"},
      {"Echo   ", "ECHO is on.\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run(c.text);
    EXPECT_EQ(outcome.out, c.printed) << c.text;
    EXPECT_EQ(outcome.status, 0) << c.text;
  }
  EXPECT_EQ(listing(), std::set<std::string>{});
}

// ---- IF [NOT] EXIST --------------------------------------------------------

TEST_F(KarventCmd, IfNotExistReportsAMissingKeyExactly) {
  // The directory exists from the start, so only the file is missing in the first run.
  make_dir("data");
  const std::string text = "IF NOT EXIST data/KARVENT.KEY ECHO data/KARVENT.KEY .......WAS NOT FOUND";
  const Outcome missing = run(text);
  EXPECT_EQ(missing.out, "data/KARVENT.KEY .......WAS NOT FOUND\n");
  EXPECT_EQ(missing.status, 0);

  write("data/karvent.key", "k");  // found without regard to case
  // A condition that does not hold is no failure: nothing runs, nothing is printed and the status
  // is 0.
  const Outcome present = run(text);
  EXPECT_EQ(present.out, "");
  EXPECT_EQ(present.status, 0);
}

TEST_F(KarventCmd, IfExistRunsTheRestAsACommand) {
  write("x", "1");
  make_dir("Dir");
  EXPECT_EQ(run("IF EXIST dir ECHO a directory counts").out, "a directory counts\n");
  EXPECT_EQ(run("IF EXIST nothing ECHO no").out, "");
  EXPECT_EQ(run("if not exist x echo no").out, "");
  EXPECT_EQ(run("IF EXIST x printf %s $((2+3))").out, "5");  // handed to the shell
  // What follows the name is run like any typed text, so a second IF works inside the first.
  EXPECT_EQ(run("IF EXIST x IF EXIST dir ECHO both").out, "both\n");

  // Comes after the checks that need x, since it deletes the file. The name is typed as X in the
  // condition and still finds x.
  EXPECT_EQ(run("IF EXIST X DEL x").status, 0);
  EXPECT_FALSE(exists("x"));
  EXPECT_EQ(run("IF EXIST dir").status, 1);  // no command
}

// Without EXIST the text is not the built-in, and the lower-case `if` reaches sh as its own
// reserved word.
TEST_F(KarventCmd, OtherIfIsTheShells) { EXPECT_EQ(run("if [ 1 = 1 ]; then echo shell; fi").out, "shell\n"); }

// ---- the shell -------------------------------------------------------------

TEST_F(KarventCmd, OtherTextsRunUnchangedBySh) {
  EXPECT_EQ(run("printf '%s\\n' $((1+2))").out, "3\n");
  EXPECT_EQ(run("printf '[%s]'  \"a  b\"").out, "[a  b]");
  // Neither variable is expected in the environment, so the nested defaults yield the command word
  // itself, printf. A text cannot be split into program and arguments before such an expansion.
  EXPECT_EQ(run("${KARVENT_CMD_TEST_UNSET:-${ALSO_UNSET:-printf}} '%s' x").out, "x");
  EXPECT_EQ(run("printf a | tr a b").out, "b");
  EXPECT_EQ(run("(exit 7)").status, 7);
  EXPECT_EQ(run("true").status, 0);
}

// Whatever sh says of a text it reads as said by karvent-cmd, in sh's
// form, in both ways a text is run: a reserved word first is sh's to read.
TEST_F(KarventCmd, ShTellsOfATextUnderKarventCmdsName) {
  // The third case ends with status 0 because `true` runs after the failed command; the message
  // must appear all the same. The fourth has nothing after it and keeps sh's 127.
  const struct {
    const char* typed;
    int status;
    const char* err;
  } cases[] = {
      {"in x", 2, "karvent-cmd: 1: Syntax error: \"in\" unexpected\n"},
      {"then x", 2, "karvent-cmd: 1: Syntax error: \"then\" unexpected\n"},
      {"no-such-program-here; true", 0, "karvent-cmd: 1: no-such-program-here: not found\n"},
      {"no-such-program-here x", 127, "karvent-cmd: 1: no-such-program-here: not found\n"},
  };
  for (const auto& c : cases) {
    const Outcome direct = run(c.typed);
    EXPECT_EQ(direct.status, c.status) << c.typed;
    EXPECT_EQ(direct.err, c.err) << c.typed;
    // A session ends with the status of its last line, so the same expected status serves here.
    // The prompt goes to standard output and leaves the messages alone on standard error.
    const Outcome waited = interactive(std::string(c.typed) + "\n");
    EXPECT_EQ(waited.status, c.status) << c.typed;
    EXPECT_EQ(waited.err, c.err) << c.typed;
  }
}

TEST_F(KarventCmd, ShellGetsDefaultInterruptEvenWhenItWasIgnored) {
  // The catalogue ignores Ctrl+C while its child runs; an editor started
  // from here must still stop on it.
  const Outcome outcome = run_program(root_, {"/C", "kill -INT $$; echo survived"}, "", Interrupts::kIgnored);
  // `$$` is the shell's own process. Had the ignored SIGINT been passed on, the shell would live
  // through the kill and print "survived". Dying of it gives 128 + 2 = 130.
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.status, 128 + SIGINT);
}

// A line of /proc/PID/status that is a mask of signals, as "SigIgn".
std::uint64_t signal_mask(const std::string& status, const std::string& name) {
  // The newline before the name ties the match to the start of a line. The value begins after
  // newline, name, colon and tab, so for "SigIgn" it is at + 6 + 3, and 16 hexadecimal digits
  // cover 64 signals. If the line is absent all bits are set, so that a test expecting 0 fails.
  const std::size_t at = status.find("\n" + name + ":\t");
  if (at == std::string::npos) return ~std::uint64_t{0};
  return std::stoull(status.substr(at + name.size() + 3, 16), nullptr, 16);
}

// Whatever karvent-cmd was started with, what it starts has every signal at
// its default and none blocked, in each of the ways it starts a program.
// (The C library's own two, 32 and 33, its posix_spawn leaves ignored: no
// program of it can set or see them.)
TEST_F(KarventCmd, ProgramsGetEverySignalAtItsDefaultWhateverItWasStartedWith) {
  // Bit n - 1 stands for signal n: 3 shifted by 31 sets bits 31 and 32, which are signals 32 and
  // 33.
  constexpr std::uint64_t kTheLibrarysOwn = std::uint64_t{3} << 31;
  // The added "; true" makes a text that needs sh, so cat is then started by the shell. The two
  // cases without arguments send the same texts through a session.
  const struct {
    const char* way;
    std::vector<std::string> arguments;
    std::string input;
  } ways[] = {
      {"in place of karvent-cmd", {"/C", "cat /proc/self/status"}, ""},
      {"by sh in its place", {"/C", "cat /proc/self/status; true"}, ""},
      {"started and waited for", {}, "cat /proc/self/status\n"},
      {"by sh, started and waited for", {}, "cat /proc/self/status; true\n"},
  };
  for (const auto& c : ways) {
    const Outcome outcome = run_program(root_, c.arguments, c.input, Interrupts::kEverySignalIgnoredAndBlocked);
    SCOPED_TRACE(c.way);
    // /proc/self is the process that reads it, so this confirms that the masks below belong to cat
    // and not to a shell or karvent-cmd. Without it they would prove nothing.
    ASSERT_NE(outcome.out.find("Name:\tcat\n"), std::string::npos) << outcome.out << outcome.err;
    EXPECT_EQ(signal_mask(outcome.out, "SigIgn") & ~kTheLibrarysOwn, 0U);
    EXPECT_EQ(signal_mask(outcome.out, "SigBlk"), 0U);
  }
}

TEST_F(KarventCmd, BuiltinOutputComesBeforeTheShellsInASession) {
  // The started program writes straight to the same pipe. If karvent-cmd still held "one" or a
  // prompt in a buffer at that moment, "two" would overtake it. The last prompt is printed before
  // the end of input is noticed.
  EXPECT_EQ(interactive("ECHO one\nprintf 'two\\n'\nECHO three\n").out,
            root_ + "> one\n" + root_ + "> two\n" + root_ + "> three\n" + root_ + "> ");
}

// ---- programs started without a shell between -----------------------------

class DirectStart : public KarventCmd {
 protected:
  // The base part has to run first, because it makes root_, on which make_dir and program depend.
  void SetUp() override {
    KarventCmd::SetUp();
    make_dir("bin");
    make_dir("bin/folder");
    make_dir("early");
    make_dir("early/show");  // a directory before the program on PATH
    make_dir("sub");
    // printf repeats its format for each argument, so `show a b` prints its own path, a and b,
    // each followed by a bar. This makes the division into words visible.
    program("bin/show", "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\"; echo\n");
    program("bin/status", "#!/bin/sh\nexit \"$1\"\n");
    program("bin/selfkill", "#!/bin/sh\nkill -TERM $$\n");
    program("bin/selfint", "#!/bin/sh\nkill -INT $$\n");
    // Executable but with no interpreter line, so the kernel refuses to start it; sh then reads
    // such a file as a script.
    program("bin/noshebang", "printf '%s|' \"$0\" \"$@\"; echo\n");
    program("bin/binary", "\x01\x02\x7f not a script\n");
    // Lies in root_, the working directory, for the cases where an empty PATH element must find
    // it.
    program("here", "#!/bin/sh\necho here \"$0\"\n");
    write("bin/plain", "echo never\n");
    write("early/status", "exit 3\n");  // not executable: passed over
  }
  // A file made by write() has no execute permission, so it is granted here; files made with
  // write() alone serve as the ones that cannot be run.
  void program(const std::string& relative, const std::string& text) {
    write(relative, text);
    ASSERT_EQ(::chmod(path(relative).c_str(), 0755), 0);
  }
  std::string bin() const { return path("bin"); }

  // The text started by karvent-cmd in both of its ways, the program in
  // place of it (/C) and a child waited for (a session), against
  // `sh -c TEXT` under karvent-cmd's name, which both ways ran before: the
  // same status, output and messages, to the byte.
  void expect_as_sh_does(const std::string& name, const std::string& typed, const std::vector<std::string>& environment,
                         int expected_status) {
    // The word after the text becomes `$0` of sh, the name it puts before its messages. That makes
    // its output comparable to the byte with karvent-cmd's.
    const Outcome by_sh =
        run_words(root_, {"/bin/sh", "-c", typed, "karvent-cmd"}, "", Interrupts::kInherited, environment);
    const Outcome direct = run_program(root_, {"/C", typed}, "", Interrupts::kInherited, environment);
    const Outcome waited = run_program(root_, {}, typed + "\n", Interrupts::kInherited, environment);
    // Checks sh's own result against the table first, so a case that fails in the same way
    // everywhere for another reason does not pass as agreement.
    EXPECT_EQ(by_sh.status, expected_status) << name;
    for (const Outcome* outcome : {&direct, &waited}) {
      const std::string way = outcome == &direct ? " (/C)" : " (session)";
      // A session prints its prompt before the line and once more before the end of input, so the
      // program's output stands between two prompts. With /C there is none, and the empty string
      // makes one expression fit both.
      const std::string prompt = outcome == &direct ? "" : root_ + "> ";
      EXPECT_EQ(outcome->status, by_sh.status) << name << way;
      EXPECT_EQ(outcome->out, prompt + by_sh.out + prompt) << name << way;
      // A program killed in karvent-cmd's place leaves no one to say so.
      const bool told_by_no_one = outcome == &direct && by_sh.status > 128;
      EXPECT_EQ(outcome->err, told_by_no_one ? "" : by_sh.err) << name << way;
    }
    if (expected_status == 127 || expected_status == 126) {
      EXPECT_TRUE(direct.err.starts_with("karvent-cmd: 1: " + split_first_word(typed) + ": ")) << name;
    }
  }
  // Without a blank, find returns npos and the whole text is the word: "nosuch a" gives "nosuch",
  // "./nosuch" stays as it is.
  static std::string split_first_word(const std::string& text) { return text.substr(0, text.find(' ')); }
};

TEST_F(DirectStart, ComesToWhatShWouldComeTo) {
  const std::string on_path = "PATH=" + bin() + ":/usr/bin:/bin";
  // 127 means that nothing was found to run, 126 that a file was found and could not be run. That
  // is why `plain` gives 127 through PATH, where the search passes over it, and 126 when named by
  // its path. Names with a slash do not use PATH. Cases without environment entries keep the
  // inherited one.
  const struct {
    const char* name;
    std::string typed;
    std::vector<std::string> environment;
    int status;
  } cases[] = {
      {"found on PATH, arguments with dots and slashes", "show ../a/./b  .hidden x.y /abs/p - a=1", {on_path}, 0},
      {"by a relative path", "bin/show a", {}, 0},
      {"by an absolute path", bin() + "/show a", {}, 0},
      {"not found", "nosuch a", {on_path}, 127},
      {"not found by a path", "./nosuch", {}, 127},
      {"under a file, not a directory", "bin/plain/x", {}, 127},
      {"not executable, on PATH", "plain", {on_path}, 127},
      {"not executable, by a path", "bin/plain", {}, 126},
      {"a directory, on PATH", "folder", {on_path}, 127},
      {"a directory, by a path", "bin/folder", {}, 126},
      {"a directory and a plain file earlier on PATH", "show x", {"PATH=" + path("early") + ":" + bin()}, 0},
      {"exit status 0", "status 0", {on_path}, 0},
      {"exit status 1", "status 1", {on_path}, 1},
      {"exit status 42", "status 42", {"PATH=" + path("early") + ":" + bin() + ":/bin"}, 42},
      {"killed by a signal", "selfkill", {on_path}, 128 + SIGTERM},
      {"killed by Ctrl+C's signal, which sh does not tell of", "selfint", {on_path}, 128 + SIGINT},
      {"a script without #!", "noshebang a  b", {on_path}, 0},
      {"control bytes where a script would begin", "binary", {on_path}, 126},
      {"an empty PATH element: the working directory", "here x", {"PATH=/usr/bin::" + bin()}, 0},
      {"an empty PATH element at the end", "here", {"PATH=" + bin() + ":"}, 0},
      {"PATH empty: the working directory", "here", {"PATH="}, 0},
      {"PATH unset: sh's own default", "ls -d /", {"PATH"}, 0},
      {"PATH unset, not on sh's default", "show", {"PATH"}, 127},
      {"a stale PWD is put right", "printenv PWD", {"PWD=/nonexistent"}, 0},
  };
  for (const auto& c : cases) expect_as_sh_does(c.name, c.typed, c.environment, c.status);
  // sh's default PATH holds the sbin directories, which the C library's does not.
  if (::access("/usr/sbin/nologin", X_OK) == 0) expect_as_sh_does("PATH unset, sbin", "nologin", {"PATH"}, 1);
}

TEST_F(DirectStart, ArgumentsAndArgvZeroAreAsTyped) {
  // Blanks and a tab both separate words, and "../a/./b" arrives without being tidied. `$0` is the
  // full path under which PATH found the program. Literal strings are expected here, whereas
  // expect_as_sh_does only compares with sh.
  EXPECT_EQ(run_program(root_, {"/C", "show  ../a/./b\t.x"}, "", Interrupts::kInherited, {"PATH=" + bin()}).out,
            bin() + "/show|../a/./b|.x|\n");
  EXPECT_EQ(run_program(root_, {"/C", "noshebang 1"}, "", Interrupts::kInherited, {"PATH=" + bin()}).out,
            bin() + "/noshebang|1|\n");
}

TEST_F(DirectStart, PwdFollowsCdInASession) {
  // printenv prints the variable handed to it in its environment, so CD has to update PWD as well
  // as the working directory.
  const std::string typed = "CD sub\nprintenv PWD\n";
  const Outcome outcome = interactive(typed);
  EXPECT_EQ(outcome.out, root_ + "> " + root_ + "/sub> " + root_ + "/sub\n" + root_ + "/sub> ");
}

// ---- COPY ------------------------------------------------------------------

TEST_F(KarventCmd, CopyIsBinaryExact) {
  // The length is given because the text holds a zero byte, at which a plain literal would end: A,
  // 0, B, CR, LF, 0xff, 0x1a and the four of " end" make 11. 0x1a is the DOS end-of-file mark,
  // where a copy in text mode would stop.
  const std::string bytes("A\0B\r\n\xff\x1a end", 11);
  write("12", bytes);
  const Outcome outcome = run("COPY  12  30");
  EXPECT_EQ(outcome.out, kCopied);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(read("30"), bytes);
}

TEST_F(KarventCmd, CopyOverwritesAndFindsNamesWithoutRegardToCase) {
  make_dir("data");
  write("data/KILL.FIL", "a long kill file");
  write("12", "short");
  EXPECT_EQ(run("COPY data/kill.fil  12").out, kCopied);
  EXPECT_EQ(read("12"), "a long kill file");

  // Now the source is the shorter one, 5 bytes over 16, so a target that was not truncated would
  // keep the tail of its old content.
  write("12", "short");
  EXPECT_EQ(run("COPY 12 DATA/Kill.Fil").out, kCopied);
  EXPECT_EQ(read("data/KILL.FIL"), "short");
  // The existing file was written under its own spelling; a second name that differs only in case
  // would show here.
  EXPECT_EQ(listing("data"), std::set<std::string>{"KILL.FIL"});

  EXPECT_EQ(run("COPY 12 DATA/New.Txt").out, kCopied);  // created as written
  EXPECT_EQ(listing("data"), (std::set<std::string>{"KILL.FIL", "New.Txt"}));
}

TEST_F(KarventCmd, CopyIntoADirectoryKeepsTheSourceName) {
  make_dir("data");
  make_dir("out");
  write("data/KILL.FIL", "kill");
  EXPECT_EQ(run("COPY data/KILL.FIL OUT").out, kCopied);
  EXPECT_EQ(read("out/KILL.FIL"), "kill");
  // The copy takes the name the source has on disk, not the one typed, so this second copy
  // replaces the first and the listing still has one entry.
  EXPECT_EQ(run("COPY data/kill.fil " + path("out/")).out, kCopied);
  EXPECT_EQ(listing("out"), std::set<std::string>{"KILL.FIL"});
  EXPECT_EQ(run("COPY " + path("data/KILL.FIL")).out, kCopied);  // no target: the working directory
  EXPECT_EQ(read("KILL.FIL"), "kill");
}

// As DOS COPY did: an export keeps the text's date, whatever the target was.
TEST_F(KarventCmd, CopyKeepsTheSourcesDateAndTime) {
  // In utimensat's order the access time comes first and the modification time second. The
  // nanoseconds are not zero, so a modification time kept only to the second is noticed.
  const timespec kept[2] = {{978307200, 250}, {1262304000, 500}};  // 2001 and 2010
  write("12", "dated");
  make_dir("out");
  write("old.txt", "an older file of that name");
  // The three targets are a new file, an existing one and a directory, where the copy becomes
  // out/12.
  for (const char* text : {"COPY 12 new.txt", "COPY 12 old.txt", "COPY 12 out"}) {
    // Each copy reads the source, which may change its access time.
    ASSERT_EQ(::utimensat(AT_FDCWD, path("12").c_str(), kept, 0), 0);
    ASSERT_EQ(run(text).out, kCopied) << text;
  }
  for (const char* copy : {"new.txt", "old.txt", "out/12"}) {
    struct stat info {};
    // The times are taken before the content is read below, since that read may change the access
    // time.
    ASSERT_EQ(::stat(path(copy).c_str(), &info), 0) << copy;
    EXPECT_EQ(info.st_mtim.tv_sec, kept[1].tv_sec) << copy;
    EXPECT_EQ(info.st_mtim.tv_nsec, kept[1].tv_nsec) << copy;
    EXPECT_EQ(info.st_atim.tv_sec, kept[0].tv_sec) << copy;
    EXPECT_EQ(read(copy), "dated") << copy;
  }
}

TEST_F(KarventCmd, CopyToAnAbsolutePath) {
  write("12", "export");
  make_dir("home");
  EXPECT_EQ(run("COPY  12 " + path("home/out.txt")).out, kCopied);
  EXPECT_EQ(read("home/out.txt"), "export");
}

TEST_F(KarventCmd, CopyFailuresAreReportedAndHarmNothing) {
  write("12", "keep me");
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"COPY 13 30", "The system cannot find the file specified.\n"},
      {"COPY 12 nowhere/30", "The system cannot find the path specified.\n"},
      {"COPY 12 12", "The file cannot be copied onto itself.\n"},
      {"COPY 12 ./12", "The file cannot be copied onto itself.\n"},
      {"COPY", "The syntax of the command is incorrect.\n"},
      {"COPY 12 30 31", "The syntax of the command is incorrect.\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run(c.text);
    EXPECT_EQ(outcome.err, c.message) << c.text;
    EXPECT_EQ(outcome.status, 1) << c.text;
  }
  // Opening the target for writing empties it, so a copy onto itself has to be refused before
  // that; otherwise the source would be gone here.
  EXPECT_EQ(read("12"), "keep me");
  // A failed copy must not leave an empty target such as 30 behind.
  EXPECT_EQ(listing(), std::set<std::string>{"12"});
}

// ---- names with shell characters are only names ---------------------------

TEST_F(KarventCmd, QuotedNamesWithShellCharactersAreTakenLiterally) {
  const char* names[] = {"a;touch x", "$(touch y)", "`touch z`", "a|touch w", "a&b", "a>b", "it's"};
  for (const char* name : names) {
    // The name also serves as the content, so the check on 12 shows that exactly this file was
    // copied.
    write(name, name);
    const Outcome outcome = run(std::string("COPY \"") + name + "\" 12");
    EXPECT_EQ(outcome.out, kCopied) << name;
    EXPECT_EQ(read("12"), name);
    // Had a shell read the name, a file such as x, y, z, w or b would have appeared beside these
    // two.
    EXPECT_EQ(listing(), (std::set<std::string>{name, "12"})) << name;
    EXPECT_EQ(run(std::string("DEL \"") + name + "\"").status, 0) << name;
    // Empties the directory again, as the exact listing in the next pass depends on it.
    EXPECT_EQ(run("DEL 12").status, 0);
    EXPECT_EQ(listing(), std::set<std::string>{}) << name;
  }
}

TEST_F(KarventCmd, UnquotedShellCharactersStayInTheirWords) {
  write("a;touch", "semicolon");
  EXPECT_EQ(run("COPY a;touch 12").out, kCopied);
  EXPECT_EQ(read("12"), "semicolon");

  // No escapes, as in DOS: these are three or more words, never a command.
  for (const char* text : {"COPY a;touch\\ x 12", "COPY $(touch y) 12", "DEL `touch z`", "TYPE a;touch x"}) {
    run(text);
    // Only the files are checked, not the status or message: some of these texts are refused for
    // their number of words, and what matters is that nothing was created, deleted or renamed.
    EXPECT_EQ(listing(), (std::set<std::string>{"a;touch", "12"})) << text;
  }
}

// ---- DEL and ERASE ---------------------------------------------------------

TEST_F(KarventCmd, DelWithWildcardsDeletesEveryMatch) {
  // The pattern 12.* takes 12.TXT, 12.bak and also plain 12, which has no dot. 120 and x12 differ
  // before the dot and stay.
  for (const char* name : {"12", "12.TXT", "12.bak", "120", "13", "x12"}) write(name, "-");
  make_dir("12.d");
  const Outcome outcome = run("DEL  12.*");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
  EXPECT_EQ(listing(), (std::set<std::string>{"120", "12.d", "13", "x12"}));  // directories stay
}

TEST_F(KarventCmd, DelOneNameInAnyCaseAndInADirectory) {
  make_dir("Data");
  for (const char* name : {"12", "12.TXT", "Data/KILL.FIL", "Data/12"}) write(name, "-");
  // A name without wildcards is only that name: 12.TXT stays, and so does Data/12 until the
  // pattern 1? below takes it.
  EXPECT_EQ(run("DEL  12").status, 0);
  EXPECT_EQ(run("erase data/kill.fil").status, 0);
  EXPECT_EQ(run("del DATA/1?").status, 0);
  EXPECT_EQ(listing(), (std::set<std::string>{"12.TXT", "Data"}));
  EXPECT_EQ(listing("Data"), std::set<std::string>{});
}

// A missing file and a missing directory in the path have different messages. A directory named to
// DEL is reported as a file not found and is left in place.
TEST_F(KarventCmd, DelReportsWhatIsNotThere) {
  make_dir("dir");
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"DEL 12", "File not found\n"},
      {"DEL 12.*", "File not found\n"},
      {"DEL dir", "File not found\n"},
      {"DEL nowhere/*", "The system cannot find the path specified.\n"},
      {"DEL", "The syntax of the command is incorrect.\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run(c.text);
    EXPECT_EQ(outcome.err, c.message) << c.text;
    EXPECT_EQ(outcome.status, 1) << c.text;
  }
  EXPECT_EQ(listing(), std::set<std::string>{"dir"});
}

// ---- TYPE, DIR, CD ---------------------------------------------------------

TEST_F(KarventCmd, TypeWritesTheBytesOfAFile) {
  // The length of 16 keeps the zero byte and what follows it. The CR must come out unchanged, and
  // no line end is added after the last byte.
  const std::string bytes("line 1\r\nline\0 2\xff", 16);
  write("NOTES.TXT", bytes);
  EXPECT_EQ(run("TYPE notes.txt").out, bytes);
  const Outcome missing = run("TYPE none");
  EXPECT_EQ(missing.err, "The system cannot find the file specified.\n");
  EXPECT_EQ(missing.status, 1);
}

// Paths as DOS wrote them, backslashes and any case, in every built-in.
TEST_F(KarventCmd, BuiltinsTakeDosPaths) {
  make_dir("notes");
  write("notes/KILL.FIL", "...\r\n");
  write("notes/12.BAK", "backup");
  write("12", "twelve");
  // Each doubled backslash is a single one in the text typed.
  EXPECT_EQ(run("TYPE NOTES\\KILL.FIL").out, "...\r\n");
  EXPECT_EQ(run("IF EXIST Notes\\Kill.Fil ECHO there").out, "there\n");
  // The heading shows the directory as it is spelled on disk, with forward slashes and without the
  // separator typed at the end.
  EXPECT_NE(run("DIR NOTES\\").out.find(" Directory of " + root_ + "/notes\n"), std::string::npos);
  EXPECT_NE(run("DIR notes\\*.fil").out.find("  KILL.FIL\n"), std::string::npos);
  EXPECT_EQ(run("COPY 12 NOTES\\New.Txt").out, kCopied);
  EXPECT_EQ(read("notes/New.Txt"), "twelve");
  // A backslash at the end names the directory itself, so the copy keeps the source's name and
  // becomes notes/12.
  EXPECT_EQ(run("COPY 12 NOTES\\").out, kCopied);
  EXPECT_EQ(read("notes/12"), "twelve");
  EXPECT_EQ(run("COPY notes\\kill.fil  30").out, kCopied);
  EXPECT_EQ(read("30"), "...\r\n");
  EXPECT_EQ(run("DEL NOTES\\*.BAK").status, 0);
  EXPECT_EQ(listing("notes"), (std::set<std::string>{"12", "KILL.FIL", "New.Txt"}));
  EXPECT_EQ(interactive("CD NOTES\\\nTYPE kill.fil\n").out,
            root_ + "> " + root_ + "/notes> ...\r\n" + root_ + "/notes> ");
}

TEST_F(KarventCmd, DirListsNamesSizesAndCounts) {
  // The sizes are 5 and 7 bytes, which gives the total of 12. The directory is listed among the
  // names but counted on its own line and adds no bytes.
  write("12.TXT", "12345");
  write("7", "1234567");
  make_dir("data");
  const Outcome all = run("DIR");
  EXPECT_EQ(all.out, " Directory of " + root_ + "\n\n" +
                         "             5  12.TXT\n"
                         "             7  7\n"
                         "         <DIR>  data\n"
                         "        2 file(s)             12 bytes\n"
                         "        1 dir(s)\n");
  EXPECT_EQ(all.status, 0);

  const Outcome matches = run("dir *.txt");
  // With a pattern, both the list and the totals cover only the matches: one file of 5 bytes, and
  // neither 7 nor data.
  EXPECT_NE(matches.out.find("5  12.TXT\n"), std::string::npos);
  EXPECT_NE(matches.out.find("        1 file(s)              5 bytes\n"), std::string::npos);
  EXPECT_EQ(matches.out.find("data"), std::string::npos);

  EXPECT_NE(run("DIR DATA").out.find(" Directory of " + root_ + "/data\n"), std::string::npos);
  const Outcome missing = run("DIR *.none");
  EXPECT_EQ(missing.err, "File not found\n");
  EXPECT_EQ(missing.status, 1);
}

TEST_F(KarventCmd, CdChangesTheDirectoryOfTheSession) {
  make_dir("Notes");
  write("Notes/N.TXT", "inside");
  // CD alone prints the directory. The failed CD leaves it unchanged, so the prompt after it still
  // shows Notes. The file has no line end, which is why the next prompt follows "inside" directly.
  const Outcome outcome = interactive("CD notes\nCD\nTYPE n.txt\nCD nowhere\nEXIT\n");
  EXPECT_EQ(outcome.out, root_ + "> " + root_ + "/Notes> " + root_ + "/Notes\n" + root_ + "/Notes> inside" + root_ +
                             "/Notes> " + root_ + "/Notes> ");
  EXPECT_EQ(outcome.err, "The system cannot find the path specified.\n");
}

// ---- the session -----------------------------------------------------------

TEST_F(KarventCmd, SessionRunsLinesUntilExit) {
  // The second prompt belongs to the EXIT line; nothing may follow it, although another line is
  // waiting in the input.
  const Outcome outcome = interactive("ECHO hi\nEXIT\nECHO after exit\n");
  EXPECT_FALSE(outcome.timed_out);
  EXPECT_EQ(outcome.out, root_ + "> hi\n" + root_ + "> ");
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(KarventCmd, ExitStatusOfBuiltins) {
  write("12", "-");
  EXPECT_EQ(run("TYPE 12").status, 0);
  EXPECT_EQ(run("TYPE 13").status, 1);
  EXPECT_EQ(run("EXIT").status, 0);
  EXPECT_EQ(run("exit 3").status, 3);
  EXPECT_EQ(run("EXIT three").status, 1);
  // A command that fails does not end the session, and the number given to EXIT takes the place of
  // the status that DEL left.
  const Outcome session = interactive("DEL 13\nEXIT 4\nECHO after exit\n");
  EXPECT_EQ(session.status, 4);
  EXPECT_EQ(session.out.find("after"), std::string::npos);
  EXPECT_EQ(interactive("DEL 13\n").status, 1);  // the last line's status
}

TEST_F(KarventCmd, SessionEndsAtTheEndOfInput) {
  // The end of input is a normal end with status 0, also when no line came at all.
  for (const char* input : {"ECHO hi\n", "ECHO no line end", ""}) {
    const Outcome outcome = interactive(input);
    EXPECT_FALSE(outcome.timed_out) << input;
    EXPECT_EQ(outcome.status, 0) << input;
  }
  // A last line without a line end is still run, and one more prompt appears before the end of
  // input is seen.
  EXPECT_EQ(interactive("ECHO no line end").out, root_ + "> no line end\n" + root_ + "> ");
}

}  // namespace
