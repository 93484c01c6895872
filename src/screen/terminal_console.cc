#include "screen/terminal_console.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "app/stop_signals.h"
#include "screen/cp437.h"

namespace karvent {
namespace {

constexpr const char* kScrollRegion = "\x1b" "7\x1b[1;24r\x1b" "8";
constexpr const char* kWholeScreenScrolling = "\x1b" "7\x1b[r\x1b" "8";

// PC palette order (blue before red) to ANSI order (red before blue).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int ansi_foreground(int pc) { return (pc < 8 ? 30 : 90) + kAnsiOfPc[pc & 7]; }
int ansi_background(int pc) { return (pc < 8 ? 40 : 100) + kAnsiOfPc[pc & 7]; }

void write_all(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    // A terminal that went away cannot be written to; the next read ends the run.
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

bool locale_is_utf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace

std::string terminal_size_problem() {
  if (!isatty(STDOUT_FILENO)) return "";
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return "";
  if (size.ws_col >= kScreenColumns && size.ws_row >= kScrollingRows) return "";
  return "karvent needs a terminal of at least 80 columns and 24 rows; this one has " +
         std::to_string(size.ws_col) + " columns and " + std::to_string(size.ws_row) + " rows.";
}

TerminalConsole::TerminalConsole() {
  input_is_terminal_ = isatty(STDIN_FILENO);
  output_is_terminal_ = isatty(STDOUT_FILENO);
  utf8_terminal_ = locale_is_utf8();
  if (input_is_terminal_ && tcgetattr(STDIN_FILENO, &saved_termios_) == 0) {
    saved_modes_ = true;
    // Line mode with echo, whatever the terminal was left in before us.
    termios line_mode = saved_termios_;
    line_mode.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &line_mode);
  }
  if (output_is_terminal_) output_ += kScrollRegion;
}

TerminalConsole::~TerminalConsole() { restore(); }

void TerminalConsole::restore() {
  if (restored_) return;
  restored_ = true;
  if (output_is_terminal_) output_ += kWholeScreenScrolling;
  output_ += "\x1b[0m";
  flush();
  if (saved_modes_) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_termios_);
}

void TerminalConsole::clear() { output_ += "\x1b[2J\x1b[H"; }

void TerminalConsole::locate(int row, int column) {
  output_ += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

void TerminalConsole::set_colour(int foreground, int background) {
  output_ += "\x1b[" + std::to_string(ansi_foreground(foreground & 15)) + ';' +
             std::to_string(ansi_background(background & 15)) + 'm';
}

void TerminalConsole::reset_colours() { output_ += "\x1b[0m"; }

void TerminalConsole::print(std::string_view text) { output_ += cp437_to_screen(text, utf8_terminal_); }

void TerminalConsole::end_line() { output_ += "\r\n"; }

void TerminalConsole::flush() {
  write_all(STDOUT_FILENO, output_);
  output_.clear();
}

void TerminalConsole::after_child() {
  if (saved_modes_) {
    termios line_mode = saved_termios_;
    line_mode.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &line_mode);
  }
  if (output_is_terminal_) output_ += kScrollRegion;
}

std::string TerminalConsole::read_line() {
  flush();
  for (;;) {
    const size_t end = pending_input_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_input_.substr(0, end);
      pending_input_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!input_is_terminal_) {
        output_ += line;
        end_line();
      }
      return utf8_to_cp437(line);
    }
    if (stop_requested()) throw EndOfInput{};
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      pending_input_.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;  // a stop request is seen at the top of the loop
    } else if (!pending_input_.empty()) {
      pending_input_ += '\n';  // a last line without its Enter still counts
    } else {
      throw EndOfInput{};
    }
  }
}

}  // namespace karvent
