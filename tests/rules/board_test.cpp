/*
 * Checks the rules of the board with no console in play: which strings hold a full line, who is
 * named the winner, and how a key changes a position. Boards are written as nine characters, row
 * by row from the top left, with a space for an empty cell. Tables cover has_three and
 * place_from_key, and a last test plays a short game through place_from_key and winner_of
 * together.
 */
#include "rules/board.h"
#include "support/named_cases.h"

#include <gtest/gtest.h>

namespace {

using named_cases::PrintTo;

struct line_case {
  const char* name;
  std::string board;
  char mark;
  bool three;
};

class has_three_cases : public testing::TestWithParam<line_case> {};

TEST_P(has_three_cases, finds_exactly_the_full_lines) {
  // The brackets make the spaces at the ends of the board visible in a failure.
  EXPECT_EQ(has_three(GetParam().board, GetParam().mark), GetParam().three) << '[' << GetParam().board << ']';
}

// "X  X  X  " has X at indexes 0, 3 and 6, the left column. The full board reads XOX, XOO, OXX by
// rows and is asked for both marks, as it holds no line for either.
INSTANTIATE_TEST_SUITE_P(boards, has_three_cases,
                         testing::Values(line_case{"empty_board", "         ", 'X', false},
                                         line_case{"left_column", "X  X  X  ", 'X', true},
                                         line_case{"middle_column", " O  O  O ", 'O', true},
                                         line_case{"right_column", "  X  X  X", 'X', true},
                                         line_case{"top_row", "OOO      ", 'O', true},
                                         line_case{"middle_row", "   XXX   ", 'X', true},
                                         line_case{"bottom_row", "      OOO", 'O', true},
                                         line_case{"falling_diagonal", "X   X   X", 'X', true},
                                         line_case{"rising_diagonal", "  O O O  ", 'O', true},
                                         line_case{"top_row_of_the_other_mark", "XXX      ", 'O', false},
                                         // Two in a line, or three that wrap across rows, are no line.
                                         line_case{"twos_in_rows_and_columns", "XX XX    ", 'X', false},
                                         line_case{"three_wrapping_across_rows", "  XX    X", 'X', false},
                                         line_case{"full_board_x", "XOXXOOOXX", 'X', false},
                                         line_case{"full_board_o", "XOXXOOOXX", 'O', false}),
                         named_cases::by_name);

TEST(winner_of, asks_x_before_o) {
  // Both marks have a full row here, so the result depends on the order of asking.
  EXPECT_EQ(winner_of("XXXOOO   "), outcome::x_won);
  EXPECT_EQ(winner_of("XX OOO X "), outcome::o_won);
  EXPECT_EQ(winner_of("XOXXOOOXX"), outcome::no_winner);
}

TEST(winner_of, counts_a_double_line_as_one_win) {
  // X's last mark in the centre completes the middle row and a diagonal.
  EXPECT_EQ(winner_of("XO XXXOOX"), outcome::x_won);
}

struct key_case {
  const char* name;
  int key;
  std::string before;
  std::string after;
  int turn_after;
};

class place_from_key_cases : public testing::TestWithParam<key_case> {};

TEST_P(place_from_key_cases, marks_only_an_empty_named_cell) {
  // Starting at turn 2 lets a refused key be told from an accepted one: the turn stays 2 or
  // becomes 3.
  position game{.board = GetParam().before, .turn = 2};
  place_from_key(game, GetParam().key, 'O');
  EXPECT_EQ(game.board, GetParam().after);
  EXPECT_EQ(game.turn, GetParam().turn_after);
}

// A key names the cell at its distance from '1': '7' gives index 6, the start of the bottom row.
// The characters 0 and : stand just outside 1 to 9 in ASCII, and 0xb1 is '1' with the high bit
// set, which must not be taken for it.
INSTANTIATE_TEST_SUITE_P(keys, place_from_key_cases,
                         testing::Values(key_case{"one_is_top_left", '1', " X       ", "OX       ", 3},
                                         key_case{"three_is_top_right", '3', " X       ", " XO      ", 3},
                                         key_case{"seven_is_bottom_left", '7', " X       ", " X    O  ", 3},
                                         key_case{"nine_is_bottom_right", '9', " X       ", " X      O", 3},
                                         key_case{"occupied_cell", '2', " X       ", " X       ", 2},
                                         key_case{"zero", '0', "         ", "         ", 2},
                                         key_case{"colon", ':', "         ", "         ", 2},
                                         key_case{"escape", 0x1b, "         ", "         ", 2},
                                         key_case{"high_byte", 0xb1, "         ", "         ", 2},
                                         // Beyond the bytes, where the console puts a key
                                         // that names nothing and the end of input.
                                         key_case{"above_the_bytes", 256, "         ", "         ", 2},
                                         key_case{"negative", -1, "         ", "         ", 2}),
                         named_cases::by_name);

TEST(place_from_key, gives_x_the_top_row_after_its_third_mark) {
  position game;
  const std::string keys = "14253";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Asked before each key, so no win may appear until the fifth mark is placed.
    EXPECT_EQ(winner_of(game.board), outcome::no_winner);
    place_from_key(game, keys[i], i % 2 == 0 ? x_mark : o_mark);
  }
  EXPECT_EQ(game.board, "XXXOO    ");
  EXPECT_EQ(game.turn, 5);
  EXPECT_EQ(winner_of(game.board), outcome::x_won);
}

} // namespace
