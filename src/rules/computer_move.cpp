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

// Each line with its three pairings, in the order of winning_lines; when
// several entries apply, the earliest decides.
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

// Entries 3k to 3k+2 are the three pairings of winning line k: each names
// that line's three cells, every one once.
constexpr bool completes_its_line(const line_completion& entry, const line& cells) {
  const auto in_line = [&](int cell) { return std::find(cells.begin(), cells.end(), cell) != cells.end(); };
  return in_line(entry.first) && in_line(entry.second) && in_line(entry.target) &&
         entry.first != entry.second && entry.first != entry.target && entry.second != entry.target;
}
constexpr bool pairs_every_line_in_order() {
  for (std::size_t entry = 0; entry < line_completion_order.size(); ++entry) {
    if (!completes_its_line(line_completion_order[entry], winning_lines[entry / 3])) {
      return false;
    }
  }
  return true;
}
static_assert(line_completion_order.size() == 3 * winning_lines.size());
static_assert(pairs_every_line_in_order());

constexpr int centre = 4;

// The target of the first entry whose pair holds `mark` and whose target is empty.
std::optional<int> completing_cell(const std::string& board, char mark) {
  const auto* entry = std::find_if(
      line_completion_order.begin(), line_completion_order.end(), [&](const line_completion& candidate) {
        return cell_at(board, candidate.first) == mark && cell_at(board, candidate.second) == mark &&
               cell_at(board, candidate.target) == empty_mark;
      });
  if (entry == line_completion_order.end()) {
    return std::nullopt;
  }
  return entry->target;
}

std::optional<int> first_empty(const std::string& board, std::initializer_list<int> cells) {
  const auto* cell = std::find_if(cells.begin(), cells.end(),
                                  [&](int candidate) { return cell_at(board, candidate) == empty_mark; });
  if (cell == cells.end()) {
    return std::nullopt;
  }
  return *cell;
}

bool any_holds(const std::string& board, std::initializer_list<int> cells, char mark) {
  return std::any_of(cells.begin(), cells.end(), [&](int cell) { return cell_at(board, cell) == mark; });
}

std::optional<int> win(const std::string& board) { return completing_cell(board, o_mark); }

std::optional<int> block(const std::string& board) { return completing_cell(board, x_mark); }

std::optional<int> take_the_centre(const std::string& board) {
  if (cell_at(board, centre) == empty_mark) {
    return centre;
  }
  return std::nullopt;
}

// X in the centre: a free corner, the bottom right first.
std::optional<int> corner_against_the_centre(const std::string& board) {
  if (cell_at(board, centre) != x_mark) {
    return std::nullopt;
  }
  return first_empty(board, {8, 0, 2, 6});
}

// O in the centre and X on an edge: a free corner, the top left first.
std::optional<int> corner_after_an_edge(const std::string& board) {
  if (cell_at(board, centre) != o_mark || !any_holds(board, {1, 3, 5, 7}, x_mark)) {
    return std::nullopt;
  }
  return first_empty(board, {0, 2, 6, 8});
}

// X on two opposite corners: the top edge.
std::optional<int> top_edge_against_opposite_corners(const std::string& board) {
  const bool opposite_corners = (cell_at(board, 0) == x_mark && cell_at(board, 8) == x_mark) ||
                                (cell_at(board, 2) == x_mark && cell_at(board, 6) == x_mark);
  if (cell_at(board, 1) == empty_mark && opposite_corners) {
    return 1;
  }
  return std::nullopt;
}

// The rules in the order they are tried; the first that gives a cell decides.
constexpr std::array rules{win,
                           block,
                           take_the_centre,
                           corner_against_the_centre,
                           corner_after_an_edge,
                           top_edge_against_opposite_corners};

} // namespace

std::optional<int> planned_cell(const std::string& board) {
  for (const auto rule : rules) {
    // The first rule that gives a cell; a loop says it plainer than any_of.
    // cppcheck-suppress useStlAlgorithm
    if (const std::optional<int> cell = rule(board)) {
      return cell;
    }
  }
  return std::nullopt;
}

void computer_move(position& game) {
  int cell = 0;
  if (const std::optional<int> planned = planned_cell(game.board)) {
    cell = *planned;
  } else {
    do {
      // rand(), seeded once per run in main: the draws must differ from run
      // to run, not be unpredictable.
      cell = std::rand() % cell_count; // NOLINT(cert-msc30-c,cert-msc50-cpp)
    } while (cell_at(game.board, cell) != empty_mark);
  }
  cell_at(game.board, cell) = o_mark;
  ++game.turn;
}
