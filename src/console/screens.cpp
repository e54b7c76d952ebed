#include "screens.h"

#include "console/console.h"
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
constexpr std::string_view cell_gap = "   |   ";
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

void hand_over(const std::string& text) { std::cout.write(text.data(), static_cast<std::streamsize>(text.size())); }

void append_number(std::string& text, int number) {
  std::array<char, 12> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  text.append(digits.data(), written.ptr);
}

// Cells of one board row, from the left margin to the third cell.
void append_board_row(std::string& text, const std::string& board, int row) {
  text += margin;
  text += cell_at(board, 3 * row);
  text += cell_gap;
  text += cell_at(board, 3 * row + 1);
  text += cell_gap;
  text += cell_at(board, 3 * row + 2);
}

void append_score(std::string& text, int x_wins, int o_wins) {
  text += score_pad;
  append_number(text, x_wins);
  text += " - ";
  append_number(text, o_wins);
  text += score_pad;
}

// The key guide shows the move keys where their cells are.
void append_guide_row(std::string& text, int row) {
  append_number(text, 3 * row + 1);
  text += cell_gap;
  append_number(text, 3 * row + 2);
  text += cell_gap;
  append_number(text, 3 * row + 3);
}

// The spacer and rule lines of the board, and of the key guide beside it.
void append_spacer(std::string& text, bool key_guide) {
  text += margin;
  text += spacer;
  if (key_guide) {
    text += guide_spacer_gap;
    text += spacer;
  }
}

void append_rule(std::string& text, bool key_guide) {
  text += rule_start;
  text += rule;
  if (key_guide) {
    text += guide_rule_start;
    text += rule;
  }
}

// The board's ten lines, the last one without its line end; the score
// stands beside the top row, the key guide (if any) to the right.
void append_board(std::string& text, const std::string& board, int x_wins, int o_wins, bool key_guide) {
  text += '\n';
  for (int row = 0; row < 3; ++row) {
    append_spacer(text, key_guide);
    text += '\n';
    append_board_row(text, board, row);
    if (row == 0) {
      append_score(text, x_wins, o_wins);
    } else if (key_guide) {
      text += guide_row_gap;
    }
    if (key_guide) {
      append_guide_row(text, row);
    }
    text += '\n';
    if (row < 2) {
      append_rule(text, key_guide);
      text += '\n';
    }
  }
  append_spacer(text, key_guide);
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
  text += "\n1. Protiv C++\n2. Protiv igraca\n3. Zatvori\n";
  hand_over(text);
}

void ask_name(const char* prompt, std::string& name) {
  std::cout << prompt;
  read_word(name);
}

void show_play_screen(const std::string& board, int x_wins, int o_wins) {
  clear_screen();
  std::string& text = screen_text();
  append_board(text, board, x_wins, o_wins, true);
  // The last line carries a line end of its own: an empty line follows.
  text += "\n\n";
  hand_over(text);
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
  clear_screen();
  std::string& text = screen_text();
  append_board(text, board, x_wins, o_wins, false);
  text += '\n';
  hand_over(text);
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
  text += "\n\n Igrati dalje: 1. Da\n               2. Ne\n";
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
