#include "board.h"

#include <array>

namespace {

// In the order the win test visits them: columns, rows, diagonals.
constexpr std::array<std::array<int, 3>, 8> lines{{
    {0, 3, 6},
    {1, 4, 7},
    {2, 5, 8},
    {0, 1, 2},
    {3, 4, 5},
    {6, 7, 8},
    {0, 4, 8},
    {2, 4, 6},
}};

} // namespace

bool names_cell(int key) { return key >= '1' && key <= '9'; }

int cell_for_key(int key) { return key - '1'; }

// The key before the mark, as every caller passes them.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void place_from_key(std::string& board, int key, char mark, int& turn) {
  if (!names_cell(key)) {
    return;
  }
  char& cell = board[static_cast<std::size_t>(cell_for_key(key))];
  if (cell == empty_mark) {
    cell = mark;
    ++turn;
  }
}

bool has_three(const std::string& board, char mark) {
  for (const auto& line : lines) {
    bool full = true;
    for (int cell : line) {
      full = full && board[static_cast<std::size_t>(cell)] == mark;
    }
    if (full) {
      return true;
    }
  }
  return false;
}

int end_of_pass_outcome(const std::string& board) {
  if (has_three(board, x_mark)) {
    return x_won;
  }
  if (has_three(board, o_mark)) {
    return o_won;
  }
  return no_winner;
}
