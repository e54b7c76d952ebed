#pragma once

#include <array>
#include <string>
#include <string_view>

// The board is nine cells, row by row from the top left; each holds a mark.
inline constexpr char empty_mark = ' ';
inline constexpr char x_mark = 'X';
inline constexpr char o_mark = 'O';
inline constexpr int cell_count = 9;

inline constexpr std::string_view empty_board = "         ";
static_assert(empty_board.size() == cell_count);

// The eight lines, in the order the win test visits them: columns, rows,
// diagonals.
using line = std::array<int, 3>;
inline constexpr std::array<line, 8> winning_lines{{
    {0, 3, 6},
    {1, 4, 7},
    {2, 5, 8},
    {0, 1, 2},
    {3, 4, 5},
    {6, 7, 8},
    {0, 4, 8},
    {2, 4, 6},
}};

// Result of one game; no_winner also means a draw once the board is full.
enum class outcome { no_winner, x_won, o_won };

// A game as far as it has gone: the board, and its turn, the number of marks
// placed on it. The moves (place_from_key, computer_move) keep the two in
// step.
struct position {
  std::string board{empty_board};
  int turn = 0;
};

// The one way into a cell of the board; `index` is 0 to 8.
inline char cell_at(const std::string& board, int index) { return board[static_cast<std::size_t>(index)]; }
inline char& cell_at(std::string& board, int index) { return board[static_cast<std::size_t>(index)]; }

// A human move: marks the named cell if it is empty and counts the mark in
// the turn; a key on an occupied cell, or one naming no cell, changes nothing.
void place_from_key(position& game, int key, char mark);

bool has_three(const std::string& board, char mark);

// Which side has three in a line, X asked before O; the test after every
// pass of a game loop.
outcome winner_of(const std::string& board);
