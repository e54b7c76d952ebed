/*
 * Plays games in a row and keeps their score in the series_state the caller owns. Each pass draws
 * the position, hands it to the side_to_move callback and asks winner_of about the result. A
 * callback that reports the end of input abandons the game at once, without a final screen or a
 * count.
 */
#include "series.h"

#include "console/console.h"
#include "console/screens.h"
#include "rules/board.h"

#include <optional>

bool human_move(const player& mover, char mark, position& game) {
  show_turn_prompt(mover.name, static_cast<int>(mover.name.size()));
  const int key = read_key();
  if (key == key_input_ended) {
    return false;
  }
  place_from_key(game, key, mark);
  return true;
}

namespace {

// One game from the empty board to a win or a full board; gives the outcome,
// or nothing when key input ended.
std::optional<outcome> play_game(series_state& series, side_to_move move) {
  position game;
  outcome result = outcome::no_winner;
  while (game.turn < cell_count) {
    show_play_screen(game.board, series.score.x_wins, series.score.o_wins);
    if (!move(series, game)) {
      return std::nullopt;
    }
    result = winner_of(game.board);
    if (result == outcome::x_won) {
      ++series.score.x_wins;
      break;
    }
    if (result == outcome::o_won) {
      ++series.score.o_wins;
      break;
    }
  }
  show_final_screen(game.board, series.score.x_wins, series.score.o_wins);
  // two_player_move picks the side from this count: with 1 game played, turn 0 gives -1, which is
  // odd, so O opens.
  ++series.games_played;
  return result;
}

} // namespace

bool play_series(series_state& series, side_to_move move) {
  const std::string x_text = winner_text(series.x_player.name);
  const std::string o_text = winner_text(series.o_player.name);
  for (;;) {
    const std::optional<outcome> result = play_game(series, move);
    if (!result) {
      return false;
    }
    show_outcome(*result, x_text, o_text);
    const int answer = ask_play_again();
    if (answer != '1') {
      return answer == '2';
    }
  }
}
