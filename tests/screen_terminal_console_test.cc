// SPDX-License-Identifier: MIT
// The terminal console's byte stream, fed to a small VT terminal: what a
// real terminal shows must be what the screen model shows, a repaint must
// bring back exactly that screen over whatever the shell left, a redraw
// must go out in one write, and on a real terminal the shell's screen must
// be there again at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "app/command_loop.h"
#include "app/program_run.h"
#include "base/cp437.h"
#include "catalogue/program.h"
#include "screen/terminal_console.h"
#include "support/catalogue_fixture.h"
#include "support/pseudo_terminal.h"
#include "support/redraw_floor.h"
#include "support/vt_screen.h"

namespace karvent {
namespace {

// Every cell as a terminal shows it: the model's character through the
// console's character set, its colours as ANSI numbers; a blank shows
// only its background, and in monochrome no colour at all. The catalogue
// sets no attribute (reverse, bold, ...), so no cell shows one.
// The program colours every cell it draws in colour mode (the cells it
// never touched keep the terminal's own colours, which the model cannot tell).
void expect_shows_model(const ScreenModel& screen, bool colour, const VtScreen& vt) {
  ASSERT_TRUE(vt.unknown_sequences().empty()) << vt.unknown_sequences().front();
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string shown = vt.row_text(row);
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, screen.row_shown(row)) << "row " << row;
    std::string wrong_colours;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenModel::Cell& cell = screen.cell(row, column);
      const VtScreen::Cell& shown = vt.cell(row, column);
      const int background = colour ? ansi_background(cell.background) : VtScreen::kOwn;
      const bool foreground_matters = !colour || cell.character != ' ';
      const int foreground = colour ? ansi_foreground(cell.foreground) : VtScreen::kOwn;
      if (shown.background != background || (foreground_matters && shown.foreground != foreground) ||
          shown.attributes != 0)
        wrong_colours += " " + std::to_string(column);
    }
    EXPECT_EQ(wrong_colours, "") << "row " << row << " has other colours or attributes in columns";
  }
  EXPECT_EQ(vt.cursor_row(), screen.cursor_row());
  EXPECT_EQ(vt.cursor_column(), screen.cursor_column());
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A connection that keeps each write whole (one packet a write), so the
// test can count the writes the console made.
struct Channel {
  Channel() {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  ~Channel() {
    for (const int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  void close_writing() {
    ::close(fds[1]);
    fds[1] = -1;
  }
  // Each write on its own.
  std::vector<std::string> writes_apart() {
    std::vector<std::string> apart;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) apart.emplace_back(buffer, static_cast<size_t>(n));
    return apart;
  }
  std::string drain() {
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
      ++writes;
    }
    return bytes;
  }
  int fds[2] = {-1, -1};
  int writes = 0;  // counted by drain()
};

// The terminal console sending every call as it comes: the sequences the
// drawing makes, in its order, with no frame composed.
class CallByCallConsole : public Console {
 public:
  explicit CallByCallConsole(TerminalConsole& terminal) : terminal_(terminal) {}
  void clear() override {
    sent([&] { terminal_.clear(); });
  }
  void locate(int row, int column) override {
    sent([&] { terminal_.locate(row, column); });
  }
  void set_colour(int foreground, int background) override {
    sent([&] { terminal_.set_colour(foreground, background); });
  }
  void reset_colours() override {
    sent([&] { terminal_.reset_colours(); });
  }
  void print(std::string_view text) override {
    sent([&] { terminal_.print(text); });
  }
  void print_utf8(std::string_view text) override {
    sent([&] { terminal_.print_utf8(text); });
  }
  void end_line() override {
    sent([&] { terminal_.end_line(); });
  }
  std::string read_line() override { return terminal_.read_line(); }
  std::string read_typed_line() override { return terminal_.read_typed_line(); }
  void flush() override { terminal_.flush(); }

 private:
  void sent(const std::function<void()>& call) {
    call();
    terminal_.flush();
  }
  TerminalConsole& terminal_;
};

// Takes any number of writes without a reader: the pipe holds a megabyte.
struct ByteSink {
  ByteSink() {
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  ~ByteSink() {
    for (const int fd : fds) ::close(fd);
  }
  std::string drain() {
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
  }
  int fds[2] = {-1, -1};
};

class TerminalConsoleTest : public CatalogueFixture {
 protected:
  TerminalConsoleTest() {
    on_terminal.index.open(index_path());
    on_terminal.current_data_directory = program.current_data_directory;
    for (Program* each : {&program, &on_terminal}) each->colour_mode = true;
  }

  // Runs the same drawing on the screen model and on the terminal console,
  // and returns what the terminal was sent.
  std::string draw_on_both(const std::function<void(Program&)>& drawing) {
    drawing(program);
    drawing(on_terminal);
    terminal.flush();
    return output.drain();
  }

  void expect_terminal_shows_model(const VtScreen& vt) { expect_shows_model(screen, program.colour_mode, vt); }

  // Typed on the terminal's input, which then ends.
  void type_on_input(const std::string& lines) {
    ASSERT_EQ(::write(input.fds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    input.close_writing();
  }

  // The prompt on a cleared screen at `row`, and a line read after it by
  // `read`, on both: the terminal's reply (the model's is the same), and
  // what the terminal shows into `vt`.
  std::string reply_on_both(int row, const std::string& prompt, std::string (Console::*read)(), VtScreen& vt) {
    std::string replies[2];
    int which = 0;
    vt.feed(draw_on_both([&](Program& p) {
      set_colour(p, 7);
      p.console.clear();
      p.console.locate(row, 1);
      p.console.print(prompt);
      replies[which++] = (p.console.*read)();
    }));
    EXPECT_EQ(replies[0], replies[1]);
    return replies[1];
  }

  void put_full_page() {
    for (int n = 1; n <= 40; ++n) put_record(n, 'Y', "Description number " + std::to_string(n) + " is thirty");
  }

  Channel input;
  Channel output;
  TerminalConsole terminal{input.fds[0], output.fds[1]};
  Program on_terminal{terminal, shell};
};

struct Drawing {
  const char* name;
  bool colour_mode;
  std::function<void(Program&)> draw;
};

void PrintTo(const Drawing& drawing, std::ostream* out) { *out << drawing.name; }

class TerminalConsoleDrawings : public TerminalConsoleTest, public ::testing::WithParamInterface<Drawing> {};

const Drawing kDrawings[] = {
    {"MainScreenInColour", true, [](Program& p) { set_colour(p, 15), draw_main_screen(p); }},
    {"MainScreenInMonochrome", false, [](Program& p) { set_colour(p, 15), draw_main_screen(p); }},
    {"WrapsPastColumn80AndScrollsOnRow24", true,
     [](Program& p) {
       set_colour(p, 14);
       p.console.clear();
       p.console.locate(23, 50);
       p.console.print(std::string(45, 'w'));
       for (int k = 0; k < 3; ++k) p.console.print_line("scrolled");
       p.console.locate(10, 80);
       set_colour(p, 4);
       p.console.print("!");  // the cursor waits at column 80
     }},
    {"ControlBytesAndAccentsShowAsGlyphs", true,
     [](Program& p) {
       set_colour(p, 10);
       p.console.clear();
       p.console.locate(5, 1);
       p.console.print(std::string("\x1b[2J\x07\x0d\x0a caf\x82 \x00\xff", 14));
     }},
    // F's lines: each letter in its own columns, a wide one in two, and
    // nothing that would act on the terminal or cross column 80.
    {"LettersBeyondTheCodePageInTheirOwnColumns", true,
     [](Program& p) {
       set_colour(p, 3);
       p.console.clear();
       p.console.locate(7, 50);
       p.console.print("12  ");
       p.console.print_utf8(
           "\320\237\321\200\320\270\320\262\320\265\321\202 \342\202\254 caf\303\251 \346\227\245\346\234\254");
       p.console.locate(8, 70);
       p.console.print_utf8(
           "\302\233"
           "2J \342\200\256"
           "ab \314\201 \xff");  // C1, bidi, a lone accent, a stray byte
       p.console.locate(9, 78);
       set_colour(p, 14);
       p.console.print_utf8("x\346\227\245");  // the wide letter ends at column 80 and the cursor waits
       p.console.locate(10, 79);
       p.console.print_utf8("y\346\227\245");  // it would cross column 80: "?"
       p.console.locate(11, 1);
       p.console.print_utf8("\346\227\245\346\234\254\350\252\236");
       p.console.locate(11, 2);
       p.console.print("-");  // over the second half of the first: the first half goes blank too
       p.console.locate(12, 60);
     }},
    // Large enough to go out as a frame.
    {"RowsChangedOnAScreenDrawnBefore", true,
     [](Program& p) {
       set_colour(p, 15), draw_main_screen(p);
       p.console.flush();
       set_colour(p, 4);
       for (int row = 4; row <= 19; row += 3) {
         p.console.locate(row, 10);
         p.console.print("changed \x82\x15 " + std::to_string(row) + std::string(20, '='));
       }
       p.console.locate(2, 1);
       p.console.print(std::string(80, '-'));  // waits to wrap; the next change is further along row 3
       p.console.locate(3, 12);
       p.console.print("*");
       set_colour(p, 3);
       p.console.locate(24, 1);
       p.console.print(std::string(80, '_'));  // the cursor waits at column 80 of row 24
     }},
    {"ScrolledAfterAClear", false,
     [](Program& p) {
       p.console.clear();
       for (int k = 0; k < 30; ++k) p.console.print_line("line " + std::to_string(k) + std::string(k * 2, '.'));
       p.console.print(std::string(85, '+'));
     }},
    {"ColumnsOfColoursAndBlanks", true,
     [](Program& p) {
       set_colour(p, 7);
       p.console.clear();
       for (int row = 1; row <= 24; ++row) {
         for (int column = 1; column <= 80; column += 7) {
           set_colour(p, (row + column) % 16);
           p.console.locate(row, column);
           p.console.print(row % 3 == 0 ? "   " : "ab ");
         }
       }
       p.console.locate(12, 40);
     }},
};

// The drawing above, as the screen model holds it: what the terminal must
// show (the test below holds the terminal to the model).
TEST_F(TerminalConsoleTest, LettersBeyondTheCodePageStandInTheColumnsTheyAreCountedIn) {
  const auto& letters = std::find_if(std::begin(kDrawings), std::end(kDrawings), [](const Drawing& drawing) {
    return std::string_view(drawing.name) == "LettersBeyondTheCodePageInTheirOwnColumns";
  });
  ASSERT_NE(letters, std::end(kDrawings));
  letters->draw(program);
  EXPECT_EQ(screen.row_shown(7), std::string(49, ' ') +
                                     "12  \320\237\321\200\320\270\320\262\320\265\321\202 \342\202\254 caf\303\251 "
                                     "\346\227\245\346\234\254");
  EXPECT_EQ(screen.text_at(7, 63, 9), "caf\x82 ????");  // the two wide letters, two columns each
  EXPECT_EQ(screen.row_shown(8), std::string(69, ' ') + "?2J ?ab ? ?");
  EXPECT_EQ(screen.row_shown(9), std::string(77, ' ') + "x\346\227\245");
  EXPECT_EQ(screen.row_shown(10), std::string(78, ' ') + "y?");
  EXPECT_EQ(screen.row_shown(11), " -\346\234\254\350\252\236");  // the first went blank with its half
}

TEST_P(TerminalConsoleDrawings, ShowsWhatTheScreenModelShowsAndRepaintsItExactly) {
  put_full_page();
  program.colour_mode = on_terminal.colour_mode = GetParam().colour_mode;
  VtScreen vt;
  vt.feed("\x1b[1;24r");  // as the console sets it up on a terminal
  vt.feed(draw_on_both(GetParam().draw));
  expect_terminal_shows_model(vt);

  // The shell's output has covered the screen in another colour.
  VtScreen after_fg = vt;
  after_fg.scribble(VtScreen::Cell{"x", 31, 44});
  after_fg.feed("\x1b[35;42m");
  // Every cell exactly as the terminal showed it, a blank's foreground too.
  terminal.repaint();
  after_fg.feed(output.drain());
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      ASSERT_EQ(after_fg.cell(row, column), vt.cell(row, column)) << row << "," << column;
  EXPECT_EQ(after_fg.cursor_row(), vt.cursor_row());
  EXPECT_EQ(after_fg.cursor_column(), vt.cursor_column());
  EXPECT_EQ(after_fg.wrap_pending(), vt.wrap_pending());
  EXPECT_EQ(after_fg.foreground(), vt.foreground());
  EXPECT_EQ(after_fg.background(), vt.background());
}

// Whether the console sends a drawing's own sequences or a frame composed
// from its copy of the screen, the terminal must end up looking the same:
// every cell with its colours (a blank by its background, the one thing of
// it that shows), the cursor, a pending wrap and the colours in force.
TEST_P(TerminalConsoleDrawings, GoesOutAsATerminalShowsTheDrawingsOwnSequences) {
  put_full_page();
  ByteSink reference_output;
  TerminalConsole reference_terminal{input.fds[0], reference_output.fds[1]};
  CallByCallConsole call_by_call{reference_terminal};
  Program reference{call_by_call, shell};
  reference.index.open(index_path());
  reference.current_data_directory = program.current_data_directory;
  on_terminal.colour_mode = reference.colour_mode = GetParam().colour_mode;
  GetParam().draw(on_terminal);
  terminal.flush();
  GetParam().draw(reference);
  VtScreen vt;
  VtScreen expected;
  for (VtScreen* each : {&vt, &expected}) each->feed("\x1b[1;24r");
  vt.feed(output.drain());
  expected.feed(reference_output.drain());
  ASSERT_TRUE(vt.unknown_sequences().empty()) << vt.unknown_sequences().front();
  EXPECT_EQ(difference_in_look(vt, expected), "");
}

INSTANTIATE_TEST_SUITE_P(Drawings, TerminalConsoleDrawings, ::testing::ValuesIn(kDrawings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalConsoleTest, TypedLinesOffATerminalAreEchoedAndKeptForARepaint) {
  type_on_input("caf\xc3\xa9 ok\n");
  screen.type("caf\x82 ok");
  VtScreen vt;
  EXPECT_EQ(reply_on_both(23, "Command: ? ", &Console::read_line, vt), "caf\x82 ok");
  expect_terminal_shows_model(vt);
  // The echoed line is part of what a repaint sends again.
  terminal.repaint();
  VtScreen repainted;
  repainted.feed(output.drain());
  EXPECT_EQ(repainted.cell(23, 12).glyph, "c");
  EXPECT_THROW(terminal.read_line(), EndOfInput);
}

// F's word is kept as typed; every other reply becomes code page 437, a
// letter it lacks "?". Either is echoed in the letters typed, and kept so
// for a repaint.
TEST_F(TerminalConsoleTest, ALineReadAsTypedKeepsItsLetters) {
  type_on_input("\342\202\254 \346\227\245 ok\ncaf\303\251 \342\202\254\n");
  screen.type("\342\202\254 \346\227\245 ok");
  VtScreen vt;
  EXPECT_EQ(reply_on_both(22, "Find in texts: ", &Console::read_typed_line, vt), "\342\202\254 \346\227\245 ok");
  expect_terminal_shows_model(vt);
  EXPECT_EQ(screen.row_shown(22), "Find in texts: \342\202\254 \346\227\245 ok");

  EXPECT_EQ(terminal.read_line(), "caf\x82 ?");
  terminal.repaint();
  VtScreen repainted;
  repainted.feed(output.drain());
  ASSERT_TRUE(repainted.unknown_sequences().empty()) << repainted.unknown_sequences().front();
  for (const auto& [row, text] : {std::pair{22, std::string("Find in texts: \342\202\254 \346\227\245 ok   ")},
                                  std::pair{23, std::string("caf\303\251 \342\202\254 ")}}) {
    EXPECT_EQ(repainted.row_text(row).substr(0, text.size()), text) << row;
  }
}

TEST_F(TerminalConsoleTest, AFullPageInColourGoesOutInOneWriteOfAtMost3000Bytes) {
  put_full_page();
  set_colour(on_terminal, 15);
  terminal.flush();
  output.drain();
  output.writes = 0;
  draw_main_screen(on_terminal);
  set_colour(on_terminal, 7);
  on_terminal.console.locate(23, 1);
  set_colour(on_terminal, 15);
  on_terminal.console.print("Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ? ");
  terminal.flush();
  const std::string sent = output.drain();
  EXPECT_EQ(output.writes, 1);
  EXPECT_LE(sent.size(), 3000u);
  VtScreen vt;
  vt.feed(sent);
  EXPECT_EQ(vt.row_text(20).substr(0, 40), "  18  Description number 18 is thirt    ");
}

// The main screen after a command that drew nothing: the command loop with
// one empty reply, its second drawing the redraw.
void run_command_loop(Program& program, Channel& input) {
  const std::string replies = "\n";
  EXPECT_EQ(::write(input.fds[1], replies.data(), replies.size()), static_cast<ssize_t>(replies.size()));
  input.close_writing();
  program.redraw = true;
  EXPECT_THROW(command_loop(program), EndOfInput);
  program.console.flush();
}

// The catalogue's own start-up to the first main screen: the banner, the
// colour answer, then the list drawn over the banner and, cleared, drawn
// again with the title.
void run_start_up(Program& program, Channel& input) {
  write_file("KARVENT.CFG", "editor\r\nviewer\r\nunzip -o -qq\r\nzip -q\r\n\r\n\r\ndata/\r\n\r\n\r\n\r\n\r\n");
  const std::string replies = program.colour_mode ? "y\n" : "n\n";
  EXPECT_EQ(::write(input.fds[1], replies.data(), replies.size()), static_cast<ssize_t>(replies.size()));
  input.close_writing();
  EXPECT_THROW(run_program(program), EndOfInput);
  program.console.flush();
  program.index.close();  // its locks, for the next run
  program.working_directory_lock.release();
}

struct MainScreen {
  const char* name;
  void (*run)(Program&, Channel&);  // its second write is the main screen
};

void PrintTo(const MainScreen& main_screen, std::ostream* out) { *out << main_screen.name; }

const MainScreen kMainScreens[] = {{"Redraw", run_command_loop}, {"FirstAfterTheColourAnswer", run_start_up}};

class TerminalConsoleMainScreen
    : public TerminalConsoleTest,
      public ::testing::WithParamInterface<std::tuple<MainScreen, bool /* colour */, bool /* varied */>> {};

// Row by row, each cell once: the main screen looks as the drawing's own
// sequences leave it (cells, cursor and colours), in one write of at most
// 1.15 times the floor (redraw_floor.h says what it counts), with nothing
// in it that a clear in the same write wipes.
TEST_P(TerminalConsoleMainScreen, IsOneWriteNearItsFloorShowingWhatTheDrawingGives) {
  const auto& [main_screen, colour, varied] = GetParam();
  // Of 30 characters, or of 5 to 30 as a user's own descriptions run.
  const auto description = [&](int n) {
    return ("Description number " + std::to_string(n) + " is thirty").substr(0, varied ? 5 + n % 26 : 30);
  };
  for (int n = 1; n <= 40; ++n) put_record(n, 'Y', description(n));
  program.index.close();
  on_terminal.colour_mode = colour;
  main_screen.run(on_terminal, input);
  on_terminal.index.close();
  const std::vector<std::string> writes = output.writes_apart();
  ASSERT_EQ(writes.size(), 2u) << "the first drawing and the main screen, one write each";

  Channel call_by_call_input;
  ByteSink call_by_call_output;
  TerminalConsole call_by_call_terminal{call_by_call_input.fds[0], call_by_call_output.fds[1]};
  CallByCallConsole call_by_call{call_by_call_terminal};
  Program reference{call_by_call, shell};
  reference.index.open(index_path());
  reference.current_data_directory = program.current_data_directory;
  reference.colour_mode = colour;
  main_screen.run(reference, call_by_call_input);

  VtScreen vt;
  vt.feed(writes[0]);
  const int foreground = vt.foreground();
  const int background = vt.background();
  vt.feed(writes[1]);
  VtScreen expected;
  expected.feed(call_by_call_output.drain());
  ASSERT_TRUE(vt.unknown_sequences().empty()) << vt.unknown_sequences().front();
  EXPECT_EQ(difference_in_look(vt, expected), "");
  EXPECT_EQ(vt.row_text(20).substr(0, 6 + description(18).size()), "  18  " + description(18));
  EXPECT_EQ(count_of(writes[1], description(18)), 1u);

  // Row 25 is never written: it holds the blank the clear left.
  const RedrawFloor floor = redraw_floor(vt, vt.cell(kScreenRows, 1).background, foreground, background);
  EXPECT_LE(static_cast<double>(writes[1].size()), 1.15 * static_cast<double>(floor.total()))
      << writes[1].size() << " bytes against a floor of " << floor.total();
}

std::string main_screen_name(const ::testing::TestParamInfo<std::tuple<MainScreen, bool, bool>>& info) {
  const auto& [main_screen, colour, varied] = info.param;
  return std::string(main_screen.name) + (colour ? "InColour" : "InMonochrome") +
         (varied ? "Of5To30Characters" : "Of30Characters");
}

INSTANTIATE_TEST_SUITE_P(MainScreens, TerminalConsoleMainScreen,
                         ::testing::Combine(::testing::ValuesIn(kMainScreens), ::testing::Bool(), ::testing::Bool()),
                         main_screen_name);

const std::string kEnterAlternate = "\x1b[?1049h";
const std::string kLeaveAlternate = "\x1b[?1049l";

// What the shell printed before the catalogue started, on the normal screen.
VtScreen shell_screen() {
  VtScreen vt;
  vt.feed("$ ls\r\nnotes  recipes\r\n$ karvent\r\n");
  return vt;
}

void expect_shell_screen_back(const VtScreen& vt) {
  EXPECT_FALSE(vt.on_alternate_screen());
  EXPECT_EQ(vt.row_text(1).substr(0, 4), "$ ls");
  EXPECT_EQ(vt.row_text(2).substr(0, 15), "notes  recipes ");
  EXPECT_EQ(vt.row_text(3).substr(0, 10), "$ karvent ");
  EXPECT_EQ(vt.cursor_row(), 4);
  EXPECT_EQ(vt.cursor_column(), 1);
  EXPECT_EQ(vt.scroll_top(), 1);
  EXPECT_EQ(vt.scroll_bottom(), 25);
}

// The catalogue draws on the alternate screen from the start, comes back
// to it after each child program (an editor or pager that left it on its
// way out), and at the end the shell's screen is there as it was.
TEST(TerminalConsoleOnATerminal, DrawsOnTheAlternateScreenAndGivesTheShellItsScreenBack) {
  PseudoTerminal pty;
  VtScreen vt = shell_screen();
  {
    TerminalConsole console(pty.terminal, pty.terminal);
    console.clear();
    console.locate(1, 1);
    console.print("   ***** KARVENT V2.5 ****");
    console.before_child();
    vt.feed(pty.drain());
    EXPECT_TRUE(vt.on_alternate_screen());
    EXPECT_EQ(vt.scroll_bottom(), 24);
    EXPECT_EQ(vt.row_text(1).substr(0, 26), "   ***** KARVENT V2.5 ****");

    vt.feed("\x1b[?1049h\x1b[2Jthe editor\x1b[?1049l");  // a child program's own screen
    console.after_child();
    console.clear();
    console.print("after the editor");
    console.flush();
    vt.feed(pty.drain());
    EXPECT_TRUE(vt.on_alternate_screen());
    EXPECT_EQ(vt.row_text(1).substr(0, 16), "after the editor");
    console.restore();
  }
  const std::string end = pty.drain();
  EXPECT_EQ(count_of(end, kLeaveAlternate), 1u);
  vt.feed(end);
  expect_shell_screen_back(vt);
  EXPECT_TRUE(vt.unknown_sequences().empty()) << vt.unknown_sequences().front();
}

// The fatal error exit's text goes on the normal screen, where it stays
// after the end; the index test it runs as a child does not take the
// console back to the alternate screen, and the end does not leave the
// normal screen a second time (which would move the cursor back up).
TEST(TerminalConsoleOnATerminal, TheFatalErrorTextIsWrittenOnTheNormalScreenAndStays) {
  PseudoTerminal pty;
  VtScreen vt = shell_screen();
  std::string sent;
  {
    TerminalConsole console(pty.terminal, pty.terminal);
    console.set_colour(14, 0);
    console.print("a screen of the catalogue");
    console.flush();
    console.use_normal_screen();
    console.clear();
    console.locate(5, 1);
    console.print_line("The program got an error code of:  53 ");
    console.before_child();
    console.after_child();
    console.locate(12, 1);
    console.print_line("There is no KARVENT.CFG here.");
    console.flush();
    sent = pty.drain();
    console.restore();
  }
  sent += pty.drain();
  EXPECT_EQ(count_of(sent, kEnterAlternate), 1u);
  EXPECT_EQ(count_of(sent, kLeaveAlternate), 1u);
  vt.feed(sent);
  EXPECT_FALSE(vt.on_alternate_screen());
  EXPECT_EQ(vt.row_text(5).substr(0, 38), "The program got an error code of:  53 ");
  EXPECT_EQ(vt.cell(5, 1).foreground, 93) << "not in the colours in force at the failure";
  EXPECT_EQ(vt.row_text(12).substr(0, 29), "There is no KARVENT.CFG here.");
  EXPECT_EQ(vt.cursor_row(), 13);
  EXPECT_EQ(vt.cursor_column(), 1);
  EXPECT_EQ(vt.scroll_bottom(), 25);
}

// What a tool may leave behind on the terminal: the cursor hidden,
// application cursor keys and keypad, every kind of mouse reporting,
// bracketed paste, no autowrap, a scroll region of its own with origin mode,
// insert mode, and some text in bold, underlined, blinking and reversed
// colours of its own.
const std::string kModesAToolLeaves =
    "\x1b[?25l\x1b[?1h\x1b=\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1005h\x1b[?1006h\x1b[?1015h"
    "\x1b[?2004h\x1b[?7l\x1b[3;20r\x1b[?6h\x1b[4h\x1b[1;4;5;7;35;46mthe tool's text";

void expect_modes_as_at_start(const VtScreen& vt) {
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_FALSE(vt.application_cursor_keys());
  EXPECT_FALSE(vt.application_keypad());
  EXPECT_EQ(vt.mouse_modes(), std::vector<int>{});
  EXPECT_FALSE(vt.bracketed_paste());
  EXPECT_TRUE(vt.autowrap());
  EXPECT_FALSE(vt.origin_mode());
  EXPECT_FALSE(vt.insert_mode());
  EXPECT_TRUE(vt.modes_as_at_start());
  EXPECT_EQ(vt.attributes(), 0);
}

class TerminalConsoleOnAPty : public CatalogueFixture {
 protected:
  TerminalConsoleOnAPty() {
    on_terminal.index.open(index_path());
    on_terminal.current_data_directory = program.current_data_directory;
    for (Program* each : {&program, &on_terminal}) each->colour_mode = true;
    for (int n = 1; n <= 40; ++n) put_record(n, 'Y', "Description number " + std::to_string(n) + " is thirty");
  }
  void draw_main_screen_on_both() {
    for (Program* each : {&program, &on_terminal}) {
      set_colour(*each, 15);
      draw_main_screen(*each);
      set_colour(*each, 7);
      each->console.locate(23, 1);
      set_colour(*each, 15);
      each->console.print("Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ? ");
    }
    terminal.flush();
  }

  PseudoTerminal pty;
  TerminalConsole terminal{pty.terminal, pty.terminal};
  Program on_terminal{terminal, shell};
};

// After a child the modes it left are put back, in the same write as the
// screen that follows (not a write of their own), and the catalogue's screen
// draws as the screen model has it: autowrap, origin and insert mode would
// otherwise put its characters elsewhere.
TEST_F(TerminalConsoleOnAPty, AChildsModesArePutBackWithTheNextScreen) {
  VtScreen vt = shell_screen();
  draw_main_screen_on_both();
  terminal.before_child();
  vt.feed(pty.drain());
  vt.feed(kModesAToolLeaves);
  ASSERT_FALSE(vt.modes_as_at_start());

  terminal.after_child();
  EXPECT_EQ(pty.drain(), "") << "sent before the screen that follows";
  screen.clear();  // E clears before its editor; on the terminal, the child drew over it
  draw_main_screen_on_both();
  const std::string sent = pty.drain();
  EXPECT_EQ(count_of(sent, "\x1b[?7;25h"), 1u);
  vt.feed(sent);
  expect_modes_as_at_start(vt);
  EXPECT_TRUE(vt.on_alternate_screen());
  EXPECT_EQ(vt.scroll_top(), 1);
  EXPECT_EQ(vt.scroll_bottom(), 24);
  expect_shows_model(screen, true, vt);

  terminal.restore();
  const std::string end = pty.drain();
  EXPECT_EQ(count_of(end, "\x1b[?7;25h"), 1u);
  vt.feed(end);
  expect_shell_screen_back(vt);
  expect_modes_as_at_start(vt);
}

// A child that returns with the console's cursor where it stood and draws
// nothing: the cursor is still there after the reset (origin mode moves it
// home), so what the catalogue prints next lands where it must.
TEST_F(TerminalConsoleOnAPty, TheCursorStaysWhereItStoodAcrossTheReset) {
  VtScreen vt = shell_screen();
  for (const int column : {17, 80}) {
    for (Program* each : {&program, &on_terminal}) {
      set_colour(*each, 14);
      each->console.clear();
      each->console.locate(9, column);
      each->console.print("x");
    }
    terminal.before_child();
    vt.feed(pty.drain());
    vt.feed("\x1b[?6h\x1b[?6l\x1b[?25l\x1b[7m");  // the cursor went home on the way, reverse left on
    terminal.after_child();
    for (Program* each : {&program, &on_terminal}) each->console.print("yz");
    terminal.flush();
    vt.feed(pty.drain());
    expect_shows_model(screen, true, vt);
  }
}

// Q, SIGTERM or the fatal error exit: whatever a program left set on the
// terminal is reset at the end too, and the shell's screen comes back with
// its cursor where it was.
TEST(TerminalConsoleOnATerminal, TheEndResetsTheModesAndKeepsTheShellsCursor) {
  PseudoTerminal pty;
  VtScreen vt = shell_screen();
  {
    TerminalConsole console(pty.terminal, pty.terminal);
    console.print("the catalogue");
    console.flush();
    vt.feed(pty.drain());
    vt.feed(kModesAToolLeaves);  // another program on the terminal meanwhile
  }
  const std::string end = pty.drain();
  vt.feed(end);
  expect_shell_screen_back(vt);
  expect_modes_as_at_start(vt);
  EXPECT_TRUE(vt.unknown_sequences().empty()) << vt.unknown_sequences().front();
}

// On the normal screen, where the fatal error exit writes, the index test's
// interpreter leaves its line and its cursor below it; the reset after it and
// at the end leaves origin mode out, which would move the cursor home and put
// the shell's prompt over the text.
TEST(TerminalConsoleOnATerminal, OnTheNormalScreenTheResetKeepsTheCursorWhereTheChildLeftIt) {
  PseudoTerminal pty;
  VtScreen vt = shell_screen();
  std::string sent;
  {
    TerminalConsole console(pty.terminal, pty.terminal);
    console.use_normal_screen();
    console.clear();
    console.locate(5, 1);
    console.print_line("The program got an error code of:  53 ");
    console.locate(10, 1);
    console.before_child();
    sent = pty.drain();
    vt.feed(sent);
    vt.feed("\x1b[?25l\x1b[?7l\x1b[?2004hdata/KARVENT.KEY .......WAS NOT FOUND\r\n");
    console.after_child();
    console.flush();
  }
  const std::string end = pty.drain();
  sent += end;
  vt.feed(end);
  EXPECT_EQ(sent.find("\x1b[?6l"), std::string::npos);
  EXPECT_EQ(vt.row_text(10).substr(0, 37), "data/KARVENT.KEY .......WAS NOT FOUND");
  EXPECT_EQ(vt.cursor_row(), 11);
  EXPECT_EQ(vt.cursor_column(), 1);
  expect_modes_as_at_start(vt);
  EXPECT_TRUE(vt.unknown_sequences().empty()) << vt.unknown_sequences().front();
}

// Written to a file or a pipe, the stream holds no screen switch and no
// mode at all.
TEST_F(TerminalConsoleTest, OffATerminalNoScreenIsSwitched) {
  terminal.print("text");
  terminal.use_normal_screen();
  terminal.after_child();
  terminal.restore();
  const std::string sent = output.drain();
  EXPECT_EQ(sent.find("\x1b[?"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("\x1b>"), std::string::npos) << sent;
}

}  // namespace
}  // namespace karvent
