// SPDX-License-Identifier: MIT
#include "cmd/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace karvent::cmd {
namespace {

// Checks LineInput and Output on real file descriptors, mostly pipes that stand in for screen and
// keyboard. A test writes bytes into one end and looks at what arrives at the other, so an empty
// result from the pipe means the text is still held in a buffer. The order of output is tested
// across objects too: a LineInput given an Output sends out its text before reading, and an Output
// given another one lets that one go first. The compile-time checks fix which types can be written
// at all.
template <typename Value>
concept Writable = requires(Output& out, Value value) {
  out << value;
};
static_assert(Writable<char> && Writable<const char*> && Writable<std::string> && Writable<std::string_view>);
// A number is never taken for a char: it does not compile.
static_assert(!Writable<int> && !Writable<std::size_t> && !Writable<long>);

class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(ends_), 0); }
  ~Pipe() {
    close_write_end();
    ::close(ends_[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end() const { return ends_[0]; }
  int write_end() const { return ends_[1]; }
  // A reader sees the end of input only once the write end is closed. The -1 lets the destructor
  // call this again without closing a number that may by then belong to another descriptor.
  void close_write_end() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
  }
  // What has been written so far (the pipe is never left full here).
  std::string written() const {
    ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    // Non-blocking mode makes the loop stop at an empty pipe whose write end is still open, where
    // read would otherwise wait. Reading takes the bytes out, so a second call gives only what
    // came since.
    std::string bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(ends_[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
  }

 private:
  int ends_[2] = {-1, -1};
};

std::vector<std::string> lines_of(const std::string& input) {
  Pipe pipe;
  // Nothing reads yet, so the whole input has to fit in the pipe; the longest case is 10006 bytes.
  EXPECT_EQ(::write(pipe.write_end(), input.data(), input.size()), static_cast<ssize_t>(input.size()));
  pipe.close_write_end();
  LineInput in(pipe.read_end(), nullptr);
  std::vector<std::string> lines;
  std::string line;
  while (in.read_line(line)) lines.push_back(line);
  return lines;
}

TEST(LineInput, ReadsLinesAsTheyWereTyped) {
  const std::string longer_than_a_read(10000, 'x');
  const struct {
    std::string input;
    std::vector<std::string> lines;
  } cases[] = {
      {"ECHO a\nEXIT\n", {"ECHO a", "EXIT"}},
      {"ECHO a\nno line end", {"ECHO a", "no line end"}},
      {"", {}},
      {"\n\n", {"", ""}},
      {"dos\r\n", {"dos\r"}},  // only the line feed ends a line
      {longer_than_a_read + "\nnext\n", {longer_than_a_read, "next"}},
      {"a\n" + longer_than_a_read, {"a", longer_than_a_read}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.input), c.lines) << c.input.substr(0, 20);
}

// As after Ctrl+D on a terminal: input that comes after the end is not read.
TEST(LineInput, StaysAtTheEndOnceItWasReached) {
  char path[] = "/tmp/karvent-line-input-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  LineInput in(file, nullptr);
  std::string line;
  EXPECT_FALSE(in.read_line(line));
  ASSERT_EQ(::write(file, "late\n", 5), 5);
  // Back at the start, "late" could really be read, so the second false must come from the end
  // being remembered.
  ASSERT_EQ(::lseek(file, 0, SEEK_SET), 0);
  EXPECT_FALSE(in.read_line(line));
  ::close(file);
  ::unlink(path);
}

TEST(LineInput, ThePromptIsOutBeforeTheReplyIsRead) {
  Pipe screen;
  Pipe keyboard;
  ASSERT_EQ(::write(keyboard.write_end(), "DIR\n", 4), 4);
  Output out(screen.write_end(), true);
  LineInput in(keyboard.read_end(), &out);
  out << "C:\\> ";
  EXPECT_EQ(screen.written(), "");
  std::string line;
  ASSERT_TRUE(in.read_line(line));
  EXPECT_EQ(screen.written(), "C:\\> ");
}

TEST(Output, BufferedTextGoesOutWholeAndInOrder) {
  Pipe pipe;
  const std::string longer_than_the_buffer(5000, 'x');
  {
    Output out(pipe.write_end(), true);
    out << "a" << longer_than_the_buffer << 'b';
    out << std::string("c");
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(pipe.written(), "a" + longer_than_the_buffer + "bc");
    out << "at the end";
    // Still buffered: only the destructor at the end of this block sends it.
    EXPECT_EQ(pipe.written(), "");
  }
  EXPECT_EQ(pipe.written(), "at the end");
}

TEST(Output, UnbufferedTextGoesOutAtOnce) {
  Pipe pipe;
  Output out(pipe.write_end(), false);
  out << "now";
  EXPECT_EQ(pipe.written(), "now");
}

TEST(Output, AMessageComesAfterTheOutputBeforeIt) {
  Pipe pipe;
  Output out(pipe.write_end(), true);
  // Without the link to out, the unbuffered message would overtake the buffered line written
  // before it.
  Output err(pipe.write_end(), false, &out);
  out << "1 file(s) copied.\n";
  err << "Access is denied.\n";
  out << "last\n";
  out.flush();
  EXPECT_EQ(pipe.written(), "1 file(s) copied.\nAccess is denied.\nlast\n");
}

TEST(Output, AFailedWriteIsReported) {
  // Buffered, the error first shows at the flush; unbuffered, the write has already failed and
  // flush must still report it.
  for (const bool buffered : {true, false}) {
    const int full_disk = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full_disk, 0);
    {
      Output out(full_disk, buffered);
      out << "Usage: karvent-cmd\n";
      EXPECT_FALSE(out.flush()) << buffered;
      EXPECT_TRUE(out.failed()) << buffered;
    }
    ::close(full_disk);
  }
}

}  // namespace
}  // namespace karvent::cmd
