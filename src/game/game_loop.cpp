/*
 * Runs a series of games, taking its moves through a callback. play_series hands the callback to
 * play_game, which draws the board, lets the callback act on it and then tests for a win, pass
 * after pass. When keys run out, the callback's false becomes an empty optional there and false
 * again from play_series.
 */
#include "game_loop.h"

#include "console/console.h"
#include "console/screens.h"
#include "rules/board.h"

#include <optional>

bool human_move(const player& mover, char mark, std::string& board, int& turn) {
  show_turn_prompt(mover.name, mover.name_length);
  const int key = read_key();
  if (key == key_input_ended) {
    return false;
  }
  place_from_key(board, key, mark, turn);
  return true;
}

namespace {

// One game from the empty board to a win or a full board; gives the outcome,
// or nothing when key input ended.
std::optional<int> play_game(series_state& series, side_to_move move) {
  std::string board{empty_board};
  int turn = 0;
  int outcome = no_winner;
  // Only the move advances `turn`, so a pass that places no mark comes round again on the same
  // turn.
  while (turn < cell_count) {
    show_play_screen(board, series.score.x_wins, series.score.o_wins);
    if (!move(series, board, turn)) {
      return std::nullopt;
    }
    outcome = end_of_pass_outcome(board);
    if (outcome == x_won) {
      ++series.score.x_wins;
      break;
    }
    if (outcome == o_won) {
      ++series.score.o_wins;
      break;
    }
  }
  show_final_screen(board, series.score.x_wins, series.score.o_wins);
  ++series.games_played;
  return outcome;
}

} // namespace

bool play_series(series_state& series, side_to_move move) {
  const std::string x_text = winner_text(series.x_player.name);
  const std::string o_text = winner_text(series.o_player.name);
  for (;;) {
    const std::optional<int> outcome = play_game(series, move);
    if (!outcome) {
      return false;
    }
    show_outcome(*outcome, x_text, o_text);
    const int answer = ask_play_again();
    if (answer != '1') {
      return answer == '2';
    }
  }
}
