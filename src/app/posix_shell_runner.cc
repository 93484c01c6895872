#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/fatal_error.h"
#include "app/shell_runner.h"
#include "screen/cp437.h"

extern char** environ;

namespace karvent {
namespace {

// Ignores SIGINT and SIGQUIT for as long as it lives, as system() does.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_interrupt_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~InterruptsIgnored() {
    sigaction(SIGINT, &saved_interrupt_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_quit_ {};
};

class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
    sigset_t no_mask;
    sigemptyset(&no_mask);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setsigmask(&attributes_, &no_mask);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

}  // namespace

void PosixShellRunner::run(const std::string& text) {
  // Over-long texts are refused by the commands before anything is written;
  // this only makes sure that none is ever handed over or cut short.
  if (text.size() > kLongestCommandText) return;
  std::string interpreter = interpreter_;
  std::string switch_c = "/C";
  std::string command = cp437_to_utf8(text);
  std::vector<char*> argv{interpreter.data()};
  if (!text.empty()) {
    argv.push_back(switch_c.data());
    argv.push_back(command.data());
  }
  argv.push_back(nullptr);

  InterruptsIgnored interrupts_ignored;
  SpawnAttributes attributes;
  pid_t child = 0;
  const int failure = posix_spawnp(&child, interpreter.c_str(), nullptr, attributes.get(), argv.data(), environ);
  if (failure != 0) {
    throw FatalError(failure == ENOMEM ? error_number::kOutOfMemory : error_number::kCannotStartInterpreter);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

std::string find_interpreter() {
  if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0') return comspec;
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "karvent-cmd";
  return (self.parent_path() / "karvent-cmd").string();
}

}  // namespace karvent
