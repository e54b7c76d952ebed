/*
 * Judges a finished run by its output and exit status. The output is cut at the clear markers, and
 * each piece is matched against a small model of the series: who plays, the score, the last board
 * and the names seen. Boards, turn prompts and results are compared with what the program's own
 * screen functions draw. The model advances with the screens, so they must be taken in order; the
 * first fault stops the walk, and the exit status is judged only after a walk without one.
 */
#include "fuzz/transcript_check.h"

#include "console/screens.h"
#include "rules/board.h"
#include "support/cout_capture.h"
#include "support/screen_text.h"
#include "support/scripted_console.h"

#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

namespace {

// What the program's own screen functions write, without the clear marker.
template <typename Draw> std::string drawn(Draw draw) {
  std::string shown;
  {
    const cout_capture capture;
    draw();
    shown = capture.text();
  }
  // A drawing that starts without the marker, such as the turn prompt, must keep its first
  // character.
  if (!shown.empty() && shown.front() == scripted_clear) {
    shown.erase(0, 1);
  }
  return shown;
}

int marks(const std::string& board) { return cell_count - count_of(board, empty_mark); }

// Exactly one empty cell of `before` holds `mark` in `after`, all else equal.
bool one_mark_added(const std::string& before, const std::string& after, char mark) {
  // An unchanged board leaves this at 0 and two new marks make it 2; both are refused. The boards
  // must have the same length, since `after` is indexed by the cells of `before`.
  int added = 0;
  for (std::size_t cell = 0; cell < before.size(); ++cell) {
    if (before[cell] != after[cell]) {
      if (before[cell] != ' ' || after[cell] != mark) {
        return false;
      }
      ++added;
    }
  }
  return added == 1;
}

struct series_watch {
  bool against_computer = false;
  int games_played = 0;
  int x_wins = 0;
  int o_wins = 0;
  std::optional<std::string> x_name;
  std::optional<std::string> o_name;
  std::string board; // the last board drawn in the running game
  bool game_running = false;
};

class checker {
public:
  std::string check(const std::vector<std::string>& screens, int status, bool input_exhausted) {
    title_ = drawn([] { show_title_screen(); });
    for (std::size_t index = 0; index < screens.size() && fault_.empty(); ++index) {
      at_ = index;
      step(screens[index]);
    }
    if (!fault_.empty()) {
      return fault_;
    }
    // Status 0 is accepted only when the last screen is the title; a run with no screens fails
    // too.
    if (status == 0 && (screens.empty() || screens.back() != title_)) {
      return "the run closed away from the title screen";
    }
    if (status == 1 && !input_exhausted) {
      return "the run gave up before its input ended";
    }
    if (status != 0 && status != 1) {
      return "exit status " + std::to_string(status);
    }
    return "";
  }

private:
  void fail(const std::string& why) {
    // Checks may go on within a screen after a fault, so only the first reason is kept; later ones
    // may just follow from it.
    if (fault_.empty()) {
      fault_ = "screen " + std::to_string(at_) + ": " + why;
    }
  }

  void step(const std::string& screen) {
    if (screen == title_) {
      if (series_ && series_->game_running) {
        fail("the title screen in the middle of a game");
      }
      series_.reset();
      return;
    }
    if (screen == single_player_prompt || screen == std::string(first_player_prompt) + second_player_prompt) {
      if (series_) {
        fail("names asked inside a series");
      }
      series_.emplace();
      series_->against_computer = screen == single_player_prompt;
      return;
    }
    if (!series_) {
      fail("a board outside a series");
      return;
    }
    const std::optional<board_view> view = read_board(screen);
    if (!view) {
      fail("not one of the program's screens");
      return;
    }
    // The play-again question only picks the check; check_final then compares the whole screen.
    const bool final_screen = screen.find("Igrati dalje") != std::string::npos;
    if (final_screen) {
      check_final(screen, *view);
    } else {
      check_play(screen, *view);
    }
  }

  // The side to move on a board, from the marks on it.
  bool x_to_move(const std::string& board) const {
    // Against the computer X opens each game; between two people the opener alternates. After one
    // game an empty board gives (0 - 1) % 2 = -1, which is not 0, so O opens; with one mark it
    // gives 0 and X moves.
    const int offset = series_->against_computer ? 0 : series_->games_played;
    return (marks(board) - offset) % 2 == 0;
  }

  void check_play(const std::string& screen, const board_view& view) {
    series_watch& series = *series_;
    // The screen is redrawn from the values just read, so its fixed text must match too; what
    // follows this part is the prompt.
    const std::string board_part = drawn([&] { show_play_screen(view.board, view.x_wins, view.o_wins); });
    if (screen.compare(0, board_part.size(), board_part) != 0) {
      fail("not one of the program's play screens");
      return;
    }
    if (view.x_wins != series.x_wins || view.o_wins != series.o_wins) {
      fail("the score changed during a game");
    }
    if (!series.game_running) {
      if (view.board != empty_board) {
        fail("a game that does not start on an empty board");
      }
      series.game_running = true;
      series.board = view.board;
    }
    // Taken from the old board, before it is replaced: it tells whose mark may be new. An
    // unchanged board passes, as after a refused key.
    const bool x_moves = x_to_move(series.board);
    if (view.board != series.board && !one_mark_added(series.board, view.board, x_moves ? 'X' : 'O')) {
      fail("a mark appeared, vanished or changed other than by one move of the side to move");
    }
    series.board = view.board;
    if (marks(view.board) == cell_count || winner_of(view.board) != outcome::no_winner) {
      fail("play went on after the game was over");
    }
    check_prompt(screen.substr(board_part.size()), x_to_move(view.board));
  }

  void check_prompt(const std::string& prompt, bool x_moves) {
    series_watch& series = *series_;
    if (series.against_computer && !x_moves) {
      if (!prompt.empty()) {
        fail("a prompt on the computer's turn");
      }
      return;
    }
    if (prompt.size() < 2 || prompt[0] != ' ') {
      fail("no turn prompt on a person's turn");
      return;
    }
    // In " Ana          na potezu!" the next space is at 4, so 3 characters from 1 give "Ana".
    const std::string name = prompt.substr(1, prompt.find(' ', 1) - 1);
    if (prompt != drawn([&] { show_turn_prompt(name, static_cast<int>(name.size())); })) {
      fail("not the program's turn prompt");
      return;
    }
    // The first prompt for a mark teaches its name; later ones must repeat it.
    std::optional<std::string>& known = x_moves ? series.x_name : series.o_name;
    if (known && *known != name) {
      fail("the prompt names another player for the same mark");
    }
    known = name;
  }

  void check_final(const std::string& screen, const board_view& view) {
    series_watch& series = *series_;
    if (!series.game_running) {
      fail("a final screen without a game");
      return;
    }
    if (!one_mark_added(series.board, view.board, x_to_move(series.board) ? 'X' : 'O')) {
      fail("the final board is not the last board and one more move");
    }
    const outcome result = winner_of(view.board);
    if (result == outcome::no_winner && marks(view.board) != cell_count) {
      fail("a game ended with no line and free cells");
    }
    // The score is raised before drawing, because the final screen already shows this win.
    series.x_wins += result == outcome::x_won ? 1 : 0;
    series.o_wins += result == outcome::o_won ? 1 : 0;
    const std::string x_text = winner_text(series.x_name.value_or(""));
    const std::string o_text =
        winner_text(series.against_computer ? computer_name : series.o_name.value_or(""));
    const std::string expected = drawn([&] {
      show_final_screen(view.board, series.x_wins, series.o_wins);
      show_outcome(result, x_text, o_text);
    });
    if (screen != expected) {
      fail("not the final screen and result of this game and score");
    }
    series.game_running = false;
    ++series.games_played;
  }

  std::string title_;
  std::optional<series_watch> series_;
  std::size_t at_ = 0;
  std::string fault_;
};

} // namespace

std::string transcript_fault(const std::string& output, int status, bool input_exhausted) {
  return checker().check(split_at_clears(output), status, input_exhausted);
}
