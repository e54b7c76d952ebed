#include "screens.h"

#include "console.h"

#include "rules/board.h"

#include <array>
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// Drawn to the widths the title needs; nothing but / \ _ : | - and spaces.
constexpr std::array<const char*, 11> title_banner{
    "         _________________________________________________________________",
    "        ////// //  /////   //////  ////   /////   //////  ////  //////  ---",
    "       ////// // //       ////// //  // //       ////// //  // //  ---------",
    "        //   // //         //   //  // //         //   //  // //  -----------",
    "       //   // //         //   //  // //         //   //  // //  -------------",
    "      //   // //         //   ////// //         //   //  // /////  ------------",
    "     //   // //         //   //  // //         //   //  // //  ----------------",
    "    //   // //         //   //  // //         //   //  // //  ---------------",
    "   //   // //         //   //  // //         //   //  // //  ----------------",
    "  //   //  /////     //   //  //  /////     //    ////  //////  ------------",
    "---------------------------------------------------------------------------",
};

constexpr std::string_view margin = "    ";
constexpr std::string_view spacer = "    |       |";
constexpr std::string_view rule_start = " ___";
constexpr std::string_view rule = "____|_______|_______";
constexpr std::string_view guide_rule_start = "             ___";
constexpr std::string_view score_pad = "       ";
constexpr std::string_view guide_spacer_gap = "                       ";
constexpr std::string_view guide_row_gap = "                   ";

// A screen's text is built here and handed to the stream whole: the
// stream's cost is per call, and a screen is some fifty pieces.
std::string& screen_text() {
  static std::string text;
  text.clear();
  return text;
}

void hand_over(const std::string& text) {
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void append_number(std::string& text, int number) {
  std::array<char, 12> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  text.append(digits.data(), written.ptr);
}

// The board's lines and line parts that never change, joined once from
// their pieces, with or without the key guide beside the board.
struct board_lines {
  std::string spacer; // with its line end; the board's last line is this without it
  std::string rule;   // with its line end
  std::string cells;  // a row of cells, each cell a space to be filled in
  std::array<std::string, 3> row_ends;
};

// Where the cells of a row of `cells` stand.
constexpr std::size_t cell_column(int column) {
  return margin.size() + static_cast<std::size_t>(column) * (1 + cell_gap.size());
}

board_lines join_board_lines(bool key_guide) {
  board_lines lines;
  lines.spacer = std::string(margin) + std::string(spacer);
  lines.rule = std::string(rule_start) + std::string(rule);
  if (key_guide) {
    lines.spacer += std::string(guide_spacer_gap) + std::string(spacer);
    lines.rule += std::string(guide_rule_start) + std::string(rule);
  }
  lines.spacer += '\n';
  lines.rule += '\n';
  lines.cells = std::string(margin) + ' ' + std::string(cell_gap) + ' ' + std::string(cell_gap) + ' ';
  for (int row = 0; row < 3; ++row) {
    std::string& end = lines.row_ends.at(static_cast<std::size_t>(row));
    if (key_guide) {
      // The key guide shows the move keys where their cells are; its top
      // row follows the score.
      end = row == 0 ? "" : std::string(guide_row_gap);
      for (int column = 0; column < 3; ++column) {
        end += column == 0 ? "" : std::string(cell_gap);
        append_number(end, 3 * row + column + 1);
      }
    }
    end += '\n';
  }
  return lines;
}

const board_lines& fixed_lines(bool key_guide) {
  static const std::array<board_lines, 2> both{join_board_lines(false), join_board_lines(true)};
  return both.at(key_guide ? 1 : 0);
}

void append_score(std::string& text, int x_wins, int o_wins) {
  text += score_pad;
  append_number(text, x_wins);
  text += " - ";
  append_number(text, o_wins);
  text += score_pad;
}

// The board's ten lines, the last one without its line end; the score
// stands beside the top row, the key guide (if any) to the right.
void append_board(std::string& text, const std::string& board, int x_wins, int o_wins, bool key_guide) {
  const board_lines& lines = fixed_lines(key_guide);
  text += '\n';
  for (int row = 0; row < 3; ++row) {
    text += lines.spacer;
    const std::size_t row_start = text.size();
    text += lines.cells;
    for (int column = 0; column < 3; ++column) {
      text[row_start + cell_column(column)] = cell_at(board, 3 * row + column);
    }
    if (row == 0) {
      append_score(text, x_wins, o_wins);
    }
    text += lines.row_ends.at(static_cast<std::size_t>(row));
    if (row < 2) {
      text += lines.rule;
    }
  }
  text.append(lines.spacer, 0, lines.spacer.size() - 1);
}

} // namespace

void show_title_screen() {
  clear_screen();
  std::string& text = screen_text();
  text += '\n';
  for (const char* line : title_banner) {
    text += line;
    text += '\n';
  }
  for (const std::string_view choice : title_choices) {
    text += '\n';
    text += choice;
  }
  text += '\n';
  hand_over(text);
}

void ask_name(const char* prompt, std::string& name) {
  std::cout << prompt;
  read_word(name);
}

namespace {

// A fresh screen with the board; `after` ends its last line.
void show_board_screen(const std::string& board, int x_wins, int o_wins, bool key_guide,
                       std::string_view after) {
  clear_screen();
  std::string& text = screen_text();
  append_board(text, board, x_wins, o_wins, key_guide);
  text += after;
  hand_over(text);
}

} // namespace

void show_play_screen(const std::string& board, int x_wins, int o_wins) {
  // The last line carries a line end of its own: an empty line follows.
  show_board_screen(board, x_wins, o_wins, true, "\n\n");
}

void show_turn_prompt(std::string_view name, int name_length) {
  // " na potezu!" stands right-aligned in a field of 23 - name_length.
  constexpr std::string_view to_move = " na potezu!";
  const int padding = 23 - name_length - static_cast<int>(to_move.size());
  std::string& text = screen_text();
  text += ' ';
  text += name;
  if (padding > 0) {
    text.append(static_cast<std::size_t>(padding), ' ');
  }
  text += to_move;
  text += '\n';
  hand_over(text);
}

void show_final_screen(const std::string& board, int x_wins, int o_wins) {
  show_board_screen(board, x_wins, o_wins, false, "\n");
}

std::string winner_text(std::string_view name) { return "\n " + std::string(name); }

void show_outcome(outcome result, const std::string& x_text, const std::string& o_text) {
  std::string& text = screen_text();
  if (result == outcome::no_winner) {
    text += "\n Nerijeseno!";
  } else {
    text += result == outcome::x_won ? x_text : o_text;
    text += ", cestitamo \x02";
  }
  text += "\n\n";
  text += play_again_question;
  text += play_again_answers[0];
  text += '\n';
  text.append(play_again_question.size(), ' ');
  text += play_again_answers[1];
  text += '\n';
  hand_over(text);
}

int ask_play_again() {
  for (;;) {
    const int key = read_key();
    if (key == '1' || key == '2' || key == key_input_ended) {
      return key;
    }
  }
}
