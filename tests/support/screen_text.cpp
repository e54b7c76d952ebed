/*
 * Turns printed output back into data that tests can compare. The output is cut into screens at
 * the clear marker, and a screen is split into lines, from which the nine marks and the score are
 * picked by fixed position. A screen that does not fit this layout gives nothing rather than a
 * partial board.
 */
#include "screen_text.h"

#include "support/scripted_console.h"

#include <algorithm>
#include <sstream>

std::vector<std::string> split_at_clears(const std::string& output) {
  std::vector<std::string> screens;
  for (std::size_t at = output.find(scripted_clear); at != std::string::npos;) {
    // With no further marker the last screen runs to the end: "a\fb\fc" gives "b" and "c".
    const std::size_t next = output.find(scripted_clear, at + 1);
    screens.push_back(output.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  return screens;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

int count_of(std::string_view text, char wanted) {
  return static_cast<int>(std::ranges::count(text, wanted));
}

std::optional<board_view> read_board(const std::string& screen) {
  const std::vector<std::string> lines = lines_of(screen);
  if (lines.size() < 10) {
    return std::nullopt;
  }
  board_view view;
  // The rows of cells are lines 3, 6 and 9; the cells stand in columns 5,
  // 13 and 21, the score after column 21 of the top row.
  for (std::size_t row : {2U, 5U, 8U}) {
    for (std::size_t column : {4U, 12U, 20U}) {
      if (column >= lines[row].size()) {
        return std::nullopt;
      }
      view.board += lines[row][column];
    }
  }
  if (std::ranges::any_of(view.board, [](char mark) { return mark != ' ' && mark != 'X' && mark != 'O'; })) {
    return std::nullopt;
  }
  std::istringstream score(lines[2].size() > 21 ? lines[2].substr(21) : "");
  char dash = 0;
  // For "1 - 0" this skips the blanks and reads 1, '-' and 0; a row without a score fails here.
  if (!(score >> view.x_wins >> dash >> view.o_wins) || dash != '-') {
    return std::nullopt;
  }
  return view;
}
