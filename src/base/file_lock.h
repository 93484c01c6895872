// SPDX-License-Identifier: MIT
// Locks on a whole file (fcntl), the way the catalogue keeps a second one
// off what it is using, and the words that name the process in the way.
//
// A lock of the process (the catalogue's) goes when the process ends,
// however it ends, and the programs it starts never hold it; the system
// names its holder to whoever meets it. It also goes when the process
// closes any descriptor of that file, so a file locked this way is opened
// nowhere else in that process. A lock of the open file (--init and
// --from-dos, which open and close the files they convert) stays until
// that one descriptor closes, but names no process. The two kinds keep
// each other out.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace karvent {

enum class LockOwner { kProcess, kOpenFile };

// A write lock where `fd` is open for writing, else a read lock. False when
// another holds a lock in the way; on a file system without locks the file
// is used all the same, unlocked.
bool lock_whole_file(int fd, LockOwner owner = LockOwner::kProcess);

// Another holds a lock of any kind on the file, a read lock too (which a
// read lock of ours does not keep out).
bool locked_by_another(int fd, LockOwner owner = LockOwner::kProcess);

// The process that holds a lock in the way, where the system tells.
std::optional<pid_t> lock_holder(int fd, LockOwner owner = LockOwner::kProcess);

// " is in use by another karvent (process 123)." or, where the process is
// not known, " is in use by another karvent.": the end of the line that
// names a locked file.
std::string in_use_ending(std::optional<pid_t> holder);

// What to do about it, after that line: "Quit that catalogue first: only
// one at a time may use " + `what`.
std::string quit_first_advice(std::string_view what);

}  // namespace karvent
