#include "board.h"

#include <algorithm>

namespace {

// True only for the keys "1" to "9"; no other key may index a cell.
bool names_cell(int key) { return key >= '1' && key <= '9'; }

// The cell a move key names; defined only where names_cell holds.
int cell_for_key(int key) { return key - '1'; }

} // namespace

// The key before the mark, as every caller passes them.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void place_from_key(position& game, int key, char mark) {
  if (!names_cell(key)) {
    return;
  }
  char& cell = cell_at(game.board, cell_for_key(key));
  if (cell == empty_mark) {
    cell = mark;
    ++game.turn;
  }
}

bool has_three(const std::string& board, char mark) {
  return std::ranges::any_of(winning_lines, [&](const line& cells) {
    return std::ranges::all_of(cells, [&](int cell) { return cell_at(board, cell) == mark; });
  });
}

outcome winner_of(const std::string& board) {
  if (has_three(board, x_mark)) {
    return outcome::x_won;
  }
  if (has_three(board, o_mark)) {
    return outcome::o_won;
  }
  return outcome::no_winner;
}
