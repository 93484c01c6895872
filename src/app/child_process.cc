/*
 * Starts another program with posix_spawnp and waits for it to end, ignoring the interrupt and
 * quit signals in this process meanwhile. Two guard objects in run_child prepare this: one changes
 * this process's signal handling and restores it on return, the other gives the child default
 * handling and an empty signal mask. Both are needed, because an ignored signal would otherwise
 * stay ignored in the child. The outcome holds either a spawn error or a wait status.
 */
#include "app/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace karvent {
namespace {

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

class DefaultSignalsAttributes {
 public:
  DefaultSignalsAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    // The two sets take effect only through these flags.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~DefaultSignalsAttributes() { posix_spawnattr_destroy(&attributes_); }
  DefaultSignalsAttributes(const DefaultSignalsAttributes&) = delete;
  DefaultSignalsAttributes& operator=(const DefaultSignalsAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

}  // namespace

ChildOutcome run_child(std::vector<std::string> arguments) {
  // The pointers lead into `arguments`, which must hold at least the program's name.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // Must come before the spawn, so that Ctrl-C cannot end this process while the child runs.
  InterruptsIgnored interrupts_ignored;
  DefaultSignalsAttributes attributes;
  ChildOutcome outcome;
  pid_t child = 0;
  // The error number is returned, not left in errno; after a failure there is no child to wait
  // for.
  outcome.spawn_error = posix_spawnp(&child, argv[0], nullptr, attributes.get(), argv.data(), environ);
  if (outcome.spawn_error != 0) return outcome;
  // A stop signal only notes its request; the child is waited for all the same.
  while (waitpid(child, &outcome.wait_status, 0) < 0 && errno == EINTR) {
  }
  return outcome;
}

}  // namespace karvent
