/*
 * Draws screens into captured output and checks which key a click at a given row and column stands
 * for, or that it stands for none. The fixture draws a screen with the game's own drawing
 * functions, takes its text back as a string, and the test passes that to key_of_click with
 * zero-based coordinates. The expected positions are fixed numbers written out here, so a change
 * to a screen's layout has to be followed in these tables. Some tests sweep whole areas place by
 * place; a table of single places adds edges and coordinates outside the screen.
 */
#include "console/console.h"
#include "console/screen_clicks.h"
#include "console/screens.h"
#include "rules/board.h"
#include "support/captured_output.h"
#include "support/named_cases.h"
#include "support/scripted_console.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using named_cases::PrintTo;

// The screens as the game draws them, each read back from its clear on,
// as the console keeps it.
class clicks : public captured_output {
protected:
  // Gives the newest screen. With nothing drawn it gives an empty string, since back() on an empty
  // vector is undefined.
  std::string last_screen() const {
    const std::vector<std::string> drawn = screens();
    return drawn.empty() ? std::string() : drawn.back();
  }

  std::string play_screen(int x_wins = 2, int o_wins = 1) {
    show_play_screen("X O  X  O", x_wins, o_wins);
    show_turn_prompt("Ana", 3);
    return last_screen();
  }

  // The question and its answers come with show_outcome, which has to follow the board so that
  // both are read back as one screen.
  std::string final_screen() {
    show_final_screen("XXXOO    ", 1, 0);
    show_outcome(outcome::x_won, winner_text("Ana"), winner_text("Maja"));
    return last_screen();
  }

  // The final board before the question under it: no key guide.
  std::string final_board() {
    show_final_screen("XXXOO    ", 1, 0);
    return last_screen();
  }

  std::string title_screen() {
    show_title_screen();
    return last_screen();
  }

  std::string name_screen() {
    // The script must be in place before ask_name reads. Its newline ends the name, and the name
    // itself is dropped, as only what was drawn matters.
    set_script("ana\n");
    // A screen is counted from a clear, so this makes the prompt part of a screen of its own.
    clear_screen();
    std::string name;
    ask_name(first_player_prompt, name);
    return last_screen();
  }
};

// The board's cells as drawn: three rows of lines between the rule lines
// (lines 3 and 6), three columns between the bars (columns 8 and 16), each
// as wide as the rule's run of '_' under it.
struct board_span {
  // Both ends belong to the span, hence the <= on either side in cell_under.
  int first;
  int last;
};
// The third row has three lines where the others have two, because no rule line closes it off.
constexpr board_span cell_rows[] = {{1, 2}, {4, 5}, {7, 9}};
constexpr board_span cell_columns[] = {{1, 7}, {9, 15}, {17, 23}};

// Works out the expected key from the spans alone, without looking at the screen's text. Row 5,
// column 12 falls in {4, 5} and {9, 15}, so both indexes are 1 and the result is '1' + 3 + 1, the
// character '5'. Row 3 or column 8 lies in no span and gives nullopt.
std::optional<int> cell_under(int row, int column) {
  for (int board_row = 0; board_row < 3; ++board_row) {
    for (int board_column = 0; board_column < 3; ++board_column) {
      const board_span rows = cell_rows[board_row];
      const board_span columns = cell_columns[board_column];
      if (row >= rows.first && row <= rows.last && column >= columns.first && column <= columns.last) {
        return '1' + 3 * board_row + board_column;
      }
    }
  }
  return std::nullopt;
}

// The rows run on to 11 to take in the turn prompt under the board; the columns stop at 26, short
// of the score, which begins at 28.
TEST_F(clicks, on_every_character_cell_of_a_board_cell_name_its_digit_and_nowhere_else_on_the_board) {
  const std::string screen = play_screen();
  // The board and its margin: every click left of the guide's place.
  for (int row = 0; row <= 11; ++row) {
    for (int column = 0; column <= 26; ++column) {
      EXPECT_EQ(key_of_click(screen, row, column), cell_under(row, column))
          << "row " << row << ", column " << column;
    }
  }
}

struct guide_case {
  const char* name;
  int x_wins;
  int o_wins;
  int top_row_shift; // a wider score pushes the guide's top row
};

// WithParamInterface adds only the parameter: clicks already brings the GoogleTest fixture base,
// and TestWithParam would bring it a second time.
class guide_digits : public clicks, public testing::WithParamInterface<guide_case> {};

TEST_P(guide_digits, name_their_digit_and_the_score_names_nothing) {
  const std::string screen = play_screen(GetParam().x_wins, GetParam().o_wins);
  const std::vector<std::string> lines = lines_of(screen);
  const int guide_rows[] = {2, 5, 8};
  const int guide_columns[] = {40, 48, 56};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Only the guide's top row shares its line with the score, so a longer score moves 1, 2 and
      // 3 while 4 to 9 stay put. At 10 to 3 the digit 2 stands at column 49 instead of 48.
      const int shift = row == 0 ? GetParam().top_row_shift : 0;
      const int at = guide_columns[column] + shift;
      const char digit = static_cast<char>('1' + 3 * row + column);
      // Proves that the digit is drawn there before it is clicked, so that a wrong position in
      // this test is not blamed on key_of_click. A line too short makes at() throw.
      ASSERT_EQ(lines.at(static_cast<std::size_t>(guide_rows[row])).at(static_cast<std::size_t>(at)), digit);
      EXPECT_EQ(key_of_click(screen, guide_rows[row], at), digit);
      // Beside the digit is the guide's blank and its bars: nothing.
      EXPECT_EQ(key_of_click(screen, guide_rows[row], at - 1), std::nullopt) << digit;
      EXPECT_EQ(key_of_click(screen, guide_rows[row], at + 1), std::nullopt) << digit;
      EXPECT_EQ(key_of_click(screen, guide_rows[row] - 1, at), std::nullopt) << digit;
    }
  }
  // Every other place right of the board on the top row: the score, its
  // blanks, the guide's bars.
  const std::string& top = lines.at(2);
  // Runs five columns past the end of the line, so that clicks to the right of the text are tried
  // too.
  for (int column = 24; column < static_cast<int>(top.size()) + 5; ++column) {
    const bool digit_of_guide = column == 40 + GetParam().top_row_shift ||
                                column == 48 + GetParam().top_row_shift ||
                                column == 56 + GetParam().top_row_shift;
    if (!digit_of_guide) {
      EXPECT_EQ(key_of_click(screen, 2, column), std::nullopt)
          << "column " << column << " of '" << top << "'";
    }
  }
}

// The shift is the number of characters by which the score outgrows "2 - 1", which takes five: "10
// - 3" takes six, a shift of 1, and "1000 - 1000" takes eleven, a shift of 6.
INSTANTIATE_TEST_SUITE_P(scores, guide_digits,
                         testing::Values(guide_case{"one_digit_score", 2, 1, 0},
                                         guide_case{"two_digit_score", 10, 3, 1},
                                         guide_case{"score_wider_than_the_gap", 1000, 1000, 6}),
                         named_cases::by_name);

TEST_F(clicks, on_a_title_choice_name_that_choice_along_its_text) {
  const std::string screen = title_screen();
  const std::vector<std::string> lines = lines_of(screen);
  // Rows 16 and 17, clicked at the end of this test, lie past the screen because of this count.
  ASSERT_EQ(lines.size(), 16U);
  for (std::size_t choice = 0; choice < title_choices.size(); ++choice) {
    const int row = 13 + static_cast<int>(choice);
    ASSERT_EQ(lines.at(static_cast<std::size_t>(row)), title_choices.at(choice));
    const int length = static_cast<int>(title_choices.at(choice).size());
    for (int column = 0; column < length; ++column) {
      EXPECT_EQ(key_of_click(screen, row, column), '1' + static_cast<int>(choice))
          << "row " << row << ", column " << column;
    }
    // The text fills columns 0 to length - 1, so this is the first column beyond it: a choice does
    // not stretch to the edge of the screen.
    EXPECT_EQ(key_of_click(screen, row, length), std::nullopt) << "past choice " << choice + 1;
  }
  // The banner and the blank lines around the choices.
  for (int row : {0, 1, 5, 11, 12, 16, 17}) {
    for (int column = 0; column < 80; ++column) {
      EXPECT_EQ(key_of_click(screen, row, column), std::nullopt) << "row " << row << ", column " << column;
    }
  }
}

TEST_F(clicks, on_a_play_again_answer_name_that_answer_and_the_final_board_names_nothing) {
  const std::string screen = final_screen();
  const std::vector<std::string> lines = lines_of(screen);
  // Both answers are five characters long and begin at column 15, which gives the range 15 to 19
  // below. The question, in columns 0 to 14, is not part of the first answer.
  ASSERT_EQ(lines.at(13), " Igrati dalje: 1. Da");
  ASSERT_EQ(lines.at(14), "               2. Ne");
  for (int row = 0; row < 17; ++row) {
    for (int column = 0; column < 40; ++column) {
      // Stays empty except at the ten places of the two answers.
      std::optional<int> expected;
      if ((row == 13 || row == 14) && column >= 15 && column < 20) {
        expected = row == 13 ? '1' : '2';
      }
      EXPECT_EQ(key_of_click(screen, row, column), expected) << "row " << row << ", column " << column;
    }
  }
}

// Places that name nothing, on the screens where a key is read.
struct nowhere_case {
  const char* name;
  const char* screen; // play, final, final_board, title or name
  // Counted from 0, and allowed to be negative or far beyond the screen: key_of_click has to
  // answer nullopt for those as well.
  int row;
  int column;
};

class clicks_on_nothing : public clicks, public testing::WithParamInterface<nowhere_case> {};

TEST_P(clicks_on_nothing, name_no_key) {
  const std::string which = GetParam().screen;
  // A word that matches none of the first four gives the name screen, so a further screen needs a
  // branch of its own before the last.
  const std::string screen = which == "play"          ? play_screen()
                             : which == "final"       ? final_screen()
                             : which == "final_board" ? final_board()
                             : which == "title"       ? title_screen()
                                                      : name_screen();
  EXPECT_EQ(key_of_click(screen, GetParam().row, GetParam().column), std::nullopt);
}

// The same place can name a key on one screen and nothing on another: row 2, column 4 is '1' while
// playing, and row 5, column 12 is '5', but neither counts once the final board is shown. The
// score's digits look like keys and are not.
INSTANTIATE_TEST_SUITE_P(
    places, clicks_on_nothing,
    testing::Values(
        nowhere_case{"score_first_digit", "play", 2, 28}, nowhere_case{"score_dash", "play", 2, 30},
        nowhere_case{"score_second_digit", "play", 2, 32}, nowhere_case{"bar_between_cells", "play", 2, 8},
        nowhere_case{"bar_on_a_spacer_line", "play", 1, 16}, nowhere_case{"rule_under_a_cell", "play", 3, 4},
        nowhere_case{"rule_where_the_bars_cross", "play", 6, 16},
        nowhere_case{"margin_left_of_the_board", "play", 2, 0},
        nowhere_case{"line_above_the_board", "play", 0, 4},
        nowhere_case{"line_under_the_board", "play", 10, 4}, nowhere_case{"guide_bar", "play", 5, 44},
        nowhere_case{"guide_rule", "play", 6, 40}, nowhere_case{"turn_prompt_name", "play", 11, 1},
        nowhere_case{"turn_prompt_text", "play", 11, 16}, nowhere_case{"far_right", "play", 2, 500},
        nowhere_case{"far_below", "play", 500, 4}, nowhere_case{"negative_row", "play", -1, 4},
        nowhere_case{"negative_column", "play", 2, -1}, nowhere_case{"final_top_left_cell", "final", 2, 4},
        nowhere_case{"final_centre_cell", "final", 5, 12}, nowhere_case{"final_score", "final", 2, 28},
        nowhere_case{"final_board_before_the_question", "final_board", 2, 4},
        nowhere_case{"final_question", "final", 13, 3}, nowhere_case{"final_winner_line", "final", 11, 2},
        nowhere_case{"title_banner", "title", 3, 10}, nowhere_case{"title_after_a_choice", "title", 13, 20},
        nowhere_case{"name_prompt_number", "name", 1, 0}, nowhere_case{"name_prompt_text", "name", 1, 4}),
    named_cases::by_name);

} // namespace
