#include "screens.h"

#include "console.h"

#include "rules/board.h"

#include <array>
#include <iostream>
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

constexpr const char* margin = "    ";
constexpr const char* spacer = "    |       |";
constexpr const char* rule_start = " ___";
constexpr const char* rule = "____|_______|_______";
constexpr const char* guide_rule_start = "             ___";
constexpr const char* cell_gap = "   |   ";
constexpr const char* score_pad = "       ";
constexpr const char* guide_spacer_gap = "                       ";
constexpr const char* guide_row_gap = "                   ";

// Cells of one board row, from the left margin to the third cell.
void write_board_row(const std::string& board, int row) {
  std::cout << margin << cell_at(board, 3 * row) << cell_gap << cell_at(board, 3 * row + 1) << cell_gap
            << cell_at(board, 3 * row + 2);
}

void write_score(int x_wins, int o_wins) { std::cout << score_pad << x_wins << " - " << o_wins << score_pad; }

// The key guide shows the move keys where their cells are.
void write_guide_row(int row) {
  std::cout << 3 * row + 1 << cell_gap << 3 * row + 2 << cell_gap << 3 * row + 3;
}

// The spacer and rule lines of the board, and of the key guide beside it.
void write_spacer(bool key_guide) {
  std::cout << margin << spacer;
  if (key_guide) {
    std::cout << guide_spacer_gap << spacer;
  }
}

void write_rule(bool key_guide) {
  std::cout << rule_start << rule;
  if (key_guide) {
    std::cout << guide_rule_start << rule;
  }
}

// The board's ten lines, the last one without its line end; the score
// stands beside the top row, the key guide (if any) to the right.
void write_board(const std::string& board, int x_wins, int o_wins, bool key_guide) {
  std::cout << std::endl;
  for (int row = 0; row < 3; ++row) {
    write_spacer(key_guide);
    std::cout << std::endl;
    write_board_row(board, row);
    if (row == 0) {
      write_score(x_wins, o_wins);
    } else if (key_guide) {
      std::cout << guide_row_gap;
    }
    if (key_guide) {
      write_guide_row(row);
    }
    std::cout << std::endl;
    if (row < 2) {
      write_rule(key_guide);
      std::cout << std::endl;
    }
  }
  write_spacer(key_guide);
}

} // namespace

void show_title_screen() {
  clear_screen();
  std::cout << std::endl;
  for (const char* line : title_banner) {
    std::cout << line << std::endl;
  }
  std::cout << std::endl;
  std::cout << "1. Protiv C++" << std::endl;
  std::cout << "2. Protiv igraca" << std::endl;
  std::cout << "3. Zatvori" << std::endl;
}

void ask_name(const char* prompt, std::string& name) {
  std::cout << prompt;
  read_word(name);
}

void show_play_screen(const std::string& board, int x_wins, int o_wins) {
  clear_screen();
  write_board(board, x_wins, o_wins, true);
  // The last line carries a line end of its own: an empty line follows.
  std::cout << '\n' << std::endl;
}

void show_turn_prompt(std::string_view name, int name_length) {
  // " na potezu!" stands right-aligned in a field of 23 - name_length.
  constexpr std::string_view to_move = " na potezu!";
  const int padding = 23 - name_length - static_cast<int>(to_move.size());
  std::cout << ' ' << name;
  if (padding > 0) {
    std::cout << std::string(static_cast<std::size_t>(padding), ' ');
  }
  std::cout << to_move << std::endl;
}

void show_final_screen(const std::string& board, int x_wins, int o_wins) {
  clear_screen();
  write_board(board, x_wins, o_wins, false);
  std::cout << std::endl;
}

std::string winner_text(std::string_view name) { return "\n " + std::string(name); }

void show_outcome(outcome result, const std::string& x_text, const std::string& o_text) {
  if (result == outcome::no_winner) {
    std::cout << "\n Nerijeseno!";
  } else {
    std::cout << (result == outcome::x_won ? x_text : o_text) << ", cestitamo " << '\x02';
  }
  std::cout << "\n\n Igrati dalje: 1. Da\n               2. Ne" << std::endl;
}

int ask_play_again() {
  for (;;) {
    const int key = read_key();
    if (key == '1' || key == '2' || key == key_input_ended) {
      return key;
    }
  }
}
