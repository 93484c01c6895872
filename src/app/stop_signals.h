// Ctrl+C at a prompt, SIGTERM and SIGHUP end the catalogue as Q does. The
// handlers only note the request; the next read of a typed line sees it and
// ends the program the ordinary way, so the index is closed and the terminal
// restored by the same code as for Q.
#pragma once

namespace karvent {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP (without SA_RESTART,
// so a blocked read returns), and ignores SIGPIPE: a vanished terminal must
// end the program through its input, not kill it half-way through a write.
void install_stop_signals();

bool stop_requested();

}  // namespace karvent
