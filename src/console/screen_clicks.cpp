#include "screen_clicks.h"

#include "screens.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

using lines = std::vector<std::string_view>;

// The screen's lines; a screen that ends its last line gives an empty one
// after it.
lines lines_of(std::string_view screen) {
  lines parts;
  for (std::size_t start = 0; start <= screen.size();) {
    const std::size_t end = std::min(screen.find('\n', start), screen.size());
    parts.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A text that names a key by its first character, drawn on line `row`
// from column `first`.
struct keyed_text {
  std::size_t row = 0;
  std::size_t first = 0;
  std::string_view text;
};

// The key of the texts' one that the click lands on.
template <std::size_t count>
std::optional<int> key_on_texts(const std::array<keyed_text, count>& texts, std::size_t row,
                                std::size_t column) {
  const auto* clicked = std::find_if(texts.begin(), texts.end(), [row, column](const keyed_text& each) {
    return row == each.row && column >= each.first && column < each.first + each.text.size();
  });
  if (clicked == texts.end()) {
    return std::nullopt;
  }
  return clicked->text.front();
}

// The title ends with its choices, a line each.
bool is_title(const lines& shown) {
  const std::size_t count = title_choices.size();
  return shown.size() > count &&
         std::equal(title_choices.begin(), title_choices.end(), shown.end() - 1 - count, shown.end() - 1) &&
         shown.back().empty();
}

std::optional<int> title_key(const lines& shown, std::size_t row, std::size_t column) {
  const std::size_t first_row = shown.size() - 1 - title_choices.size();
  return key_on_texts(std::array{keyed_text{first_row, 0, title_choices[0]},
                                 keyed_text{first_row + 1, 0, title_choices[1]},
                                 keyed_text{first_row + 2, 0, title_choices[2]}},
                      row, column);
}

// The final screen ends with the play-again question: the first answer
// after it, the second under the first.
bool asks_play_again(const lines& shown) {
  const std::size_t indent = play_again_question.size();
  return shown.size() >= 3 && shown.back().empty() &&
         shown[shown.size() - 3] == std::string(play_again_question) + std::string(play_again_answers[0]) &&
         shown[shown.size() - 2] == std::string(indent, ' ') + std::string(play_again_answers[1]);
}

std::optional<int> answer_key(const lines& shown, std::size_t row, std::size_t column) {
  const std::size_t indent = play_again_question.size();
  return key_on_texts(std::array{keyed_text{shown.size() - 3, indent, play_again_answers[0]},
                                 keyed_text{shown.size() - 2, indent, play_again_answers[1]}},
                      row, column);
}

// The board as drawn from the top left: the columns of its cells, from
// its first rule line (runs of '_' parted by '|'), and the lines of its
// rows, between its rule lines.
struct span {
  std::size_t first = 0;
  std::size_t last = 0; // inclusive
  [[nodiscard]] bool holds(std::size_t at) const { return at >= first && at <= last; }
};

struct board_place {
  std::array<span, 3> columns;
  std::array<span, 3> rows;
};

// The character drawn at `column`, or a blank past the line's end.
char drawn_at(std::string_view line, std::size_t column) {
  if (column >= line.size()) {
    return ' ';
  }
  return line[column];
}

std::optional<board_place> find_board(const lines& shown) {
  const auto first_rule = std::find_if(shown.begin(), shown.end(), [](std::string_view line) {
    return line.find("_|_") != std::string_view::npos;
  });
  if (first_rule == shown.end()) {
    return std::nullopt;
  }
  const std::string_view rule = *first_rule;
  board_place board;
  std::size_t at = rule.find('_');
  for (span& column : board.columns) {
    if (drawn_at(rule, at) != '_') {
      return std::nullopt;
    }
    column.first = at;
    at = std::min(rule.find_first_not_of('_', at), rule.size());
    column.last = at - 1;
    ++at; // over the '|' between two cells
  }
  // The board's lines all carry the first '|' between cells; its rule
  // lines carry '_' under its first column.
  const std::size_t bar = board.columns[0].last + 1;
  const auto rule_row = static_cast<std::size_t>(first_rule - shown.begin());
  std::size_t top = rule_row;
  while (top > 0 && drawn_at(shown[top - 1], bar) == '|') {
    --top;
  }
  std::size_t row_count = 0;
  bool in_row = false;
  for (std::size_t row = top; row < shown.size(); ++row) {
    const std::string_view drawn = shown[row];
    if (drawn_at(drawn, bar) != '|') {
      break;
    }
    if (drawn_at(drawn, board.columns[0].first) == '_') {
      in_row = false;
    } else if (in_row) {
      board.rows.at(row_count - 1).last = row;
    } else if (row_count < board.rows.size()) {
      board.rows.at(row_count++) = {row, row};
      in_row = true;
    } else {
      return std::nullopt;
    }
  }
  if (row_count != board.rows.size()) {
    return std::nullopt;
  }
  return board;
}

// A digit of the key guide, where it stands.
struct guide_digit {
  std::size_t row = 0;
  std::size_t column = 0;
  char digit = 0;
};

// The key guide beside the board: on the lines of the board's rows, right
// of the board, the digits parted by the gap between cells (which keeps
// the score's digits out).
std::vector<guide_digit> find_guide(const lines& shown, const board_place& board) {
  std::vector<guide_digit> guide;
  const std::size_t gap = cell_gap.size();
  for (const span& rows : board.rows) {
    for (std::size_t row = rows.first; row <= rows.last; ++row) {
      const std::string_view line = shown[row];
      for (std::size_t column = board.columns.back().last + 1; column < line.size(); ++column) {
        const bool parted = line.substr(column + 1, gap) == cell_gap ||
                            (column >= gap && line.substr(column - gap, gap) == cell_gap);
        if (std::isdigit(static_cast<unsigned char>(line[column])) != 0 && parted) {
          guide.push_back({row, column, line[column]});
        }
      }
    }
  }
  return guide;
}

// The play screen's keys: the guide must show the nine keys, once each.
std::optional<int> play_key(const lines& shown, std::size_t row, std::size_t column) {
  const std::optional<board_place> board = find_board(shown);
  if (!board) {
    return std::nullopt;
  }
  const std::vector<guide_digit> guide = find_guide(shown, *board);
  std::string digits;
  for (const guide_digit& each : guide) {
    digits += each.digit;
  }
  std::sort(digits.begin(), digits.end());
  if (digits != "123456789") {
    return std::nullopt;
  }
  const auto digit = std::find_if(guide.begin(), guide.end(), [row, column](const guide_digit& each) {
    return each.row == row && each.column == column;
  });
  if (digit != guide.end()) {
    return digit->digit;
  }
  for (std::size_t board_row = 0; board_row < board->rows.size(); ++board_row) {
    for (std::size_t board_column = 0; board_column < board->columns.size(); ++board_column) {
      if (board->rows.at(board_row).holds(row) && board->columns.at(board_column).holds(column)) {
        return static_cast<int>('1' + 3 * board_row + board_column);
      }
    }
  }
  return std::nullopt;
}

} // namespace

std::optional<int> key_of_click(std::string_view screen, int row, int column) {
  if (row < 0 || column < 0) {
    return std::nullopt;
  }
  const lines shown = lines_of(screen);
  const auto clicked_row = static_cast<std::size_t>(row);
  const auto clicked_column = static_cast<std::size_t>(column);
  if (is_title(shown)) {
    return title_key(shown, clicked_row, clicked_column);
  }
  if (asks_play_again(shown)) {
    return answer_key(shown, clicked_row, clicked_column);
  }
  return play_key(shown, clicked_row, clicked_column);
}
