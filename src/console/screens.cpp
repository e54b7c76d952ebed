#include "screens.h"

#include "../rules/board.h"
#include "console.h"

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

std::ostream& out = std::cout;

char cell(const std::string& board, int index) { return board[static_cast<std::size_t>(index)]; }

// Cells of one board row, from the left margin to the third cell.
void write_board_row(const std::string& board, int row) {
  out << margin << cell(board, 3 * row) << cell_gap << cell(board, 3 * row + 1) << cell_gap
      << cell(board, 3 * row + 2);
}

void write_score(int x_wins, int o_wins) { out << score_pad << x_wins << " - " << o_wins << score_pad; }

// The key guide shows the move keys where their cells are.
void write_guide_row(int row) { out << 3 * row + 1 << cell_gap << 3 * row + 2 << cell_gap << 3 * row + 3; }

// The spacer and rule lines of the board, and of the key guide beside it.
void write_spacer(bool key_guide) {
  out << margin << spacer;
  if (key_guide) {
    out << guide_spacer_gap << spacer;
  }
}

void write_rule(bool key_guide) {
  out << rule_start << rule;
  if (key_guide) {
    out << guide_rule_start << rule;
  }
}

// The board's ten lines, the last one without its line end; the score
// stands beside the top row, the key guide (if any) to the right.
void write_board(const std::string& board, int x_wins, int o_wins, bool key_guide) {
  out << std::endl;
  for (int row = 0; row < 3; ++row) {
    write_spacer(key_guide);
    out << std::endl;
    write_board_row(board, row);
    if (row == 0) {
      write_score(x_wins, o_wins);
    } else if (key_guide) {
      out << guide_row_gap;
    }
    if (key_guide) {
      write_guide_row(row);
    }
    out << std::endl;
    if (row < 2) {
      write_rule(key_guide);
      out << std::endl;
    }
  }
  write_spacer(key_guide);
}

} // namespace

void show_title_screen() {
  clear_screen();
  out << std::endl;
  for (const char* line : title_banner) {
    out << line << std::endl;
  }
  out << std::endl;
  out << "1. Protiv C++" << std::endl;
  out << "2. Protiv igraca" << std::endl;
  out << "3. Zatvori" << std::endl;
}

int ask_name(const char* prompt, std::string& name) {
  out << prompt;
  read_word(name);
  return static_cast<int>(name.size());
}

void show_play_screen(const std::string& board, int x_wins, int o_wins) {
  clear_screen();
  write_board(board, x_wins, o_wins, true);
  // The last line carries a line end of its own: an empty line follows.
  out << '\n' << std::endl;
}

void show_turn_prompt(const std::string& name, int name_length) {
  // " na potezu!" stands right-aligned in a field of 23 - name_length.
  constexpr std::string_view to_move = " na potezu!";
  const int padding = 23 - name_length - static_cast<int>(to_move.size());
  out << ' ' << name;
  if (padding > 0) {
    out << std::string(static_cast<std::size_t>(padding), ' ');
  }
  out << to_move << std::endl;
}

void show_final_screen(const std::string& board, int x_wins, int o_wins) {
  clear_screen();
  write_board(board, x_wins, o_wins, false);
  out << std::endl;
}

std::string winner_text(const std::string& name) { return "\n " + name; }

void show_outcome(int outcome, const std::string& x_text, const std::string& o_text) {
  if (outcome == no_winner) {
    out << "\n Nerijeseno!";
  } else {
    out << (outcome == x_won ? x_text : o_text) << ", cestitamo " << '\x02';
  }
  out << "\n\n Igrati dalje: 1. Da\n               2. Ne" << std::endl;
}

int ask_play_again() {
  for (;;) {
    const int key = read_key();
    if (key == '1' || key == '2' || key == key_input_ended) {
      return key;
    }
  }
}
