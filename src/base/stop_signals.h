// SPDX-License-Identifier: MIT
// The signals the catalogue answers itself. Their handlers only note the
// request and wake the console, which acts on it at its next read of a
// typed line, in ordinary code:
//
//   SIGINT, SIGQUIT,          end the catalogue as Q does: the index is
//   SIGTERM, SIGHUP           closed and the terminal restored by the same
//                             code as for Q (Ctrl+\ would otherwise leave
//                             a core and a broken terminal)
//   SIGTSTP (Ctrl+Z)          give the terminal back as it was found, stop,
//                             and take it again after `fg`; a SIGTERM or
//                             SIGHUP noted while stopped ends the catalogue
//                             as soon as it is continued, without taking
//                             the terminal again (`kill %1` sends SIGTERM,
//                             then SIGCONT)
//   SIGCONT, SIGWINCH         repaint the screen as it stands (after a stop
//                             from outside, or a window resize)
//
// SIGPIPE is ignored: a vanished terminal must end the program through its
// input, not kill it half-way through a write.
#pragma once

namespace karvent {

// Installs the handlers (without SA_RESTART, so a blocked read returns).
void install_stop_signals();

bool stop_requested();
// Each returns true once for every request noted since it last did.
bool take_suspend_request();
bool take_repaint_request();
void request_repaint();

// Readable whenever a request has been noted (a self-pipe, so that a signal
// that comes just before the console starts to wait is not missed); -1
// before install_stop_signals.
int signal_wakeup_fd();
void drain_signal_wakeups();

// Stops the process as Ctrl+Z would have without our handler; returns once
// it has been continued.
void stop_until_continued();

}  // namespace karvent
