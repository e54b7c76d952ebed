#include "computer_move.h"

#include "board.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>

namespace {

struct line_completion {
  int first;
  int second;
  int target;
};

// Each line with its three pairings; when several entries apply, the
// earliest decides.
constexpr std::array<line_completion, 24> line_completion_order{{
    {0, 3, 6}, {0, 6, 3}, {3, 6, 0}, // left column
    {1, 4, 7}, {1, 7, 4}, {4, 7, 1}, // middle column
    {2, 5, 8}, {2, 8, 5}, {5, 8, 2}, // right column
    {0, 1, 2}, {1, 2, 0}, {0, 2, 1}, // top row
    {3, 4, 5}, {4, 5, 3}, {3, 5, 4}, // middle row
    {6, 7, 8}, {7, 8, 6}, {6, 8, 7}, // bottom row
    {0, 4, 8}, {0, 8, 4}, {4, 8, 0}, // diagonal from the top left
    {2, 4, 6}, {2, 6, 4}, {4, 6, 2}, // diagonal from the top right
}};

constexpr int centre = 4;

char at(const std::string& board, int cell) { return board[static_cast<std::size_t>(cell)]; }

// The target of the first entry whose pair holds `mark` and whose target is empty.
int completing_cell(const std::string& board, char mark) {
  const auto* entry = std::ranges::find_if(line_completion_order, [&](const line_completion& candidate) {
    return at(board, candidate.first) == mark && at(board, candidate.second) == mark &&
           at(board, candidate.target) == empty_mark;
  });
  return entry == line_completion_order.end() ? random_cell_only : entry->target;
}

int first_empty(const std::string& board, std::initializer_list<int> cells) {
  const auto* cell =
      std::ranges::find_if(cells, [&](int candidate) { return at(board, candidate) == empty_mark; });
  return cell == cells.end() ? random_cell_only : *cell;
}

bool any_holds(const std::string& board, std::initializer_list<int> cells, char mark) {
  return std::ranges::any_of(cells, [&](int cell) { return at(board, cell) == mark; });
}

} // namespace

int planned_cell(const std::string& board) {
  if (int cell = completing_cell(board, o_mark); cell != random_cell_only) {
    return cell;
  }
  if (int cell = completing_cell(board, x_mark); cell != random_cell_only) {
    return cell;
  }
  if (at(board, centre) == empty_mark) {
    return centre;
  }
  if (at(board, centre) == x_mark) {
    if (int cell = first_empty(board, {8, 0, 2, 6}); cell != random_cell_only) {
      return cell;
    }
  }
  if (at(board, centre) == o_mark && any_holds(board, {1, 3, 5, 7}, x_mark)) {
    if (int cell = first_empty(board, {0, 2, 6, 8}); cell != random_cell_only) {
      return cell;
    }
  }
  const bool opposite_corners = (at(board, 0) == x_mark && at(board, 8) == x_mark) ||
                                (at(board, 2) == x_mark && at(board, 6) == x_mark);
  if (at(board, 1) == empty_mark && opposite_corners) {
    return 1;
  }
  return random_cell_only;
}

void computer_move(std::string& board, int& turn) {
  int cell = planned_cell(board);
  if (cell == random_cell_only) {
    do {
      // The opponent's last resort is defined as rand() modulo 9.
      cell = std::rand() % cell_count; // NOLINT(cert-msc30-c,cert-msc50-cpp)
    } while (at(board, cell) != empty_mark);
  }
  board[static_cast<std::size_t>(cell)] = o_mark;
  ++turn;
}
