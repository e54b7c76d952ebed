#pragma once

#include "rules/board.h"

#include <string_view>

struct series_score {
  int x_wins = 0;
  int o_wins = 0;
};

// A side of the game: the name it is asked and announced by.
struct player {
  std::string_view name;
};

struct series_state {
  player x_player;
  player o_player;
  series_score score;
  int games_played = 0;
};

// Lets the side to move act on the board; false when key input ended.
using side_to_move = bool (*)(const series_state& series, position& game);

// A human's move: the turn prompt, one key, the mark if the cell is free.
bool human_move(const player& mover, char mark, position& game);

// Games one after another, each ending with the result and the play-again
// question; true on "2", false when key input ended.
bool play_series(series_state& series, side_to_move move);
