// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "screen/paging.h"
#include "support/catalogue_fixture.h"
#include "support/printed_text.h"

namespace karvent {
namespace {

// Checks how the first shown number moves, by whole pages or by a number typed at a question. The
// paging tests set first_shown_number, call one function and read the field back. The question
// tests queue replies on the fixture's screen beforehand, because choose_first_shown_number reads
// them from there.
class Paging : public CatalogueFixture {};

TEST_F(Paging, PageDownStepsBy36AndStopsAtTheCapacity) {
  struct Step {
    int from, to;
  };
  for (const Step step : {Step{1, 37}, Step{937, 973}, Step{973, 999}, Step{964, 999}, Step{999, 999}}) {
    program.first_shown_number = step.from;
    page_down(program);
    EXPECT_EQ(program.first_shown_number, step.to) << "from " << step.from;
  }
}

TEST_F(Paging, PageUpStepsBy36AndStopsAt1) {
  struct Step {
    int from, to;
  };
  // 37 less 36 is exactly 1, while 36 would give 0 and 27 would give -9, so those two are held at
  // 1.
  for (const Step step : {Step{999, 963}, Step{63, 27}, Step{27, 1}, Step{37, 1}, Step{36, 1}, Step{1, 1}}) {
    program.first_shown_number = step.from;
    page_up(program);
    EXPECT_EQ(program.first_shown_number, step.to) << "from " << step.from;
  }
}

struct ChooseCase {
  std::vector<std::string> replies;
  int first_shown_after;
};

void PrintTo(const ChooseCase& c, std::ostream* out) {
  *out << "the replies " << quoted_texts(c.replies) << " show from " << c.first_shown_after;
}

class ChooseFirstShown : public Paging, public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(ChooseFirstShown, TakesOneToNineNinetyNineAsksAgainOtherwiseEndsOnARefusal) {
  program.first_shown_number = 100;
  for (const std::string& reply : GetParam().replies) screen.type(reply);
  choose_first_shown_number(program);
  EXPECT_EQ(program.first_shown_number, GetParam().first_shown_after);
  // An empty queue proves that the refused replies led to another question: 00, 1000 and 40000 are
  // used up before 7 is taken.
  EXPECT_EQ(screen.replies_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ChooseFirstShown,
    ::testing::Values(ChooseCase{{"500"}, 500}, ChooseCase{{"999"}, 999}, ChooseCase{{"0"}, 100},
                      ChooseCase{{""}, 100}, ChooseCase{{"abc"}, 100}, ChooseCase{{"00", "1000", "40000", "7"}, 7},
                      ChooseCase{{"1000", "x"}, 100}, ChooseCase{{"0012"}, 12}));

TEST_F(Paging, TheRepeatedQuestionIsWrittenOverTheFirstOnRow22) {
  program.colour_mode = true;
  screen.type("1000");
  screen.type("5");
  choose_first_shown_number(program);
  // The second question puts the same prompt in the same place, so its reply 5 replaces only the 1
  // of 1000 and the old 000 stays visible.
  EXPECT_EQ(screen.row_trimmed(22), " ENTER #: ? 5000");
  EXPECT_EQ(screen.cell(22, 2).foreground, 14);
}

}  // namespace
}  // namespace karvent
