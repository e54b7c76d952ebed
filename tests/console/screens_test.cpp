/*
 * Compares the text the screens write, character by character, with what a player should see. The
 * fixture captures the output, and a scripted console supplies keys and writes a one-character
 * mark where the screen would be cleared. Layout is checked by whole strings where it is fixed and
 * by column positions where the score or the name's length moves it.
 */
#include "console/console.h"
#include "console/screens.h"
#include "rules/board.h"
#include "support/captured_output.h"
#include "support/named_cases.h"
#include "support/scripted_console.h"
#include "support/worked_screens.h"

#include <gmock/gmock.h>

namespace {

using named_cases::PrintTo;

using screen_output = captured_output;

TEST_F(screen_output, title_is_the_banner_and_the_menu) {
  show_title_screen();
  const std::string shown = output();
  // The mark comes first, then an empty line, so clearing happens before anything is drawn.
  ASSERT_EQ(shown.substr(0, 2), std::string{scripted_clear} + "\n");
  EXPECT_THAT(shown, testing::EndsWith("\n\n1. Protiv C++\n2. Protiv igraca\n3. Zatvori\n"));

  const std::vector<std::string> lines = lines_of(shown.substr(1));
  // One empty line, 11 banner lines, another empty line and 3 menu lines make 16. The ASSERT stops
  // the test here, as the loop below indexes into them.
  ASSERT_EQ(lines.size(), 16u);
  const std::vector<std::size_t> widths{74, 75, 76, 77, 78, 79, 79, 77, 77, 76, 75};
  for (std::size_t row = 0; row < widths.size(); ++row) {
    // Index 0 is the empty line above the banner, hence the shift by one.
    const std::string& line = lines[row + 1];
    EXPECT_EQ(line.size(), widths[row]) << "banner line " << row + 1;
    EXPECT_EQ(line.find_first_not_of(" /\\_:|-"), std::string::npos) << line;
    // A trailing blank would count towards the width checked above without being seen.
    EXPECT_NE(line.back(), ' ') << "banner line " << row + 1;
  }
}

TEST_F(screen_output, play_screen_puts_board_score_and_key_guide_side_by_side) {
  // The board is nine cells read row by row: "X O", then "  X", then "  O". Empty cells show as
  // blanks on the left, while the guide on the right keeps its numbers.
  show_play_screen("X O  X  O", 2, 1);
  show_turn_prompt("Ana", 3);
  EXPECT_EQ(output(), std::string{scripted_clear} +
                          "\n"
                          "        |       |                           |       |\n"
                          "    X   |       |   O       2 - 1       1   |   2   |   3\n"
                          " _______|_______|_______             _______|_______|_______\n"
                          "        |       |                           |       |\n"
                          "        |       |   X                   4   |   5   |   6\n"
                          " _______|_______|_______             _______|_______|_______\n"
                          "        |       |                           |       |\n"
                          "        |       |   O                   7   |   8   |   9\n"
                          "        |       |                           |       |\n"
                          "\n"
                          " Ana          na potezu!\n");
}

// "10 - 3" is one character longer than "2 - 1", and the score stands in the top row alone.
TEST_F(screen_output, two_digit_score_pushes_only_the_top_row_of_the_guide) {
  show_play_screen(std::string(empty_board), 10, 3);
  const std::vector<std::string> lines = lines_of(output().substr(1));
  EXPECT_EQ(lines[2], "        |       |    "
                      "       10 - 3       "
                      "1   |   2   |   3");
  // Index 2, 5 and 8 are the rows with cell contents. The top one starts its guide one column
  // further right, and the other two stay in line.
  EXPECT_EQ(lines[2].find("1   |   2"), lines[5].find("4   |   5") + 1);
  EXPECT_EQ(lines[5].find("4   |   5"), lines[8].find("7   |   8"));
}

TEST_F(screen_output, final_screen_and_winner_lines) {
  show_final_screen("XXXOO    ", 1, 0);
  // Texts for both sides are passed and the outcome selects one: the first for X, the second for
  // O.
  show_outcome(outcome::x_won, winner_text("Ana"), winner_text("Maja"));
  EXPECT_EQ(output(), std::string{scripted_clear} + ana_wins_top_row);
}

// Both calls write to the same capture, so the expected text is the two messages in order. In a
// draw neither name appears.
TEST_F(screen_output, outcome_names_o_or_the_draw) {
  show_outcome(outcome::o_won, winner_text("Ana"), winner_text(computer_name));
  show_outcome(outcome::no_winner, winner_text("Ana"), winner_text("Maja"));
  EXPECT_EQ(output(), "\n C++, cestitamo \x02\n\n Igrati dalje: 1. Da\n               2. Ne\n"
                      "\n Nerijeseno!\n\n Igrati dalje: 1. Da\n               2. Ne\n");
}

struct prompt_case {
  std::string name;
  std::string line;
};

// The label comes from the length alone, so two cases with names of equal length would share one.
// gtest requires distinct test names.
std::string name_of(const prompt_case& prompt) {
  return prompt.name.empty() ? "empty_name" : "name_of_" + std::to_string(prompt.name.size()) + "_letters";
}

// captured_output is already a gtest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class turn_prompt : public captured_output, public testing::WithParamInterface<prompt_case> {};

TEST_P(turn_prompt, aligns_to_the_name_length) {
  show_turn_prompt(GetParam().name, static_cast<int>(GetParam().name.size()));
  EXPECT_EQ(output(), GetParam().line + "\n");
}

// The name is padded to 12 places and one blank follows: 3 letters get 10 blanks, 12 letters get
// one. From 13 on there is no padding and the text moves right, with nothing cut off.
INSTANTIATE_TEST_SUITE_P(names, turn_prompt,
                         testing::Values(prompt_case{"", "              na potezu!"},
                                         prompt_case{"Ana", " Ana          na potezu!"},
                                         prompt_case{"Dvanaestslov", " Dvanaestslov na potezu!"},
                                         prompt_case{"Trinaestslova", " Trinaestslova na potezu!"},
                                         prompt_case{"AAAAAAAAAAAAAAAAAAAAAAA",
                                                     " AAAAAAAAAAAAAAAAAAAAAAA na potezu!"},
                                         prompt_case{"BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
                                                     " BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB na potezu!"}),
                         named_cases::by_name);

TEST_F(screen_output, play_again_waits_silently_for_one_or_two) {
  // The F5 sequence contains a "1". It has to be skipped as one key, or the first question would
  // be answered by it and not by the "2".
  set_script("x9\x1b[15~"
             "2"
             "1");
  EXPECT_EQ(ask_play_again(), '2');
  EXPECT_EQ(ask_play_again(), '1');
  // With the script used up the wait ends with this value and does not go on for ever.
  EXPECT_EQ(ask_play_again(), key_input_ended);
  EXPECT_EQ(output(), "");
}

} // namespace
