#include "title_menu.h"

#include "series.h"

#include "console/console.h"
#include "console/program.h"
#include "console/screens.h"
#include "rules/board.h"
#include "rules/computer_move.h"

void capitalise_first(std::string& name) {
  if (name.empty()) {
    return;
  }
  const auto first = static_cast<signed char>(name[0]);
  if (first > 'Z') {
    name[0] = static_cast<char>(first - 32);
  }
}

namespace {

// The first move alternates from game to game: player 1 opens the first,
// third ... game of a series, player 2 the second, fourth ...
bool two_player_move(const series_state& series, position& game) {
  if ((game.turn - series.games_played) % 2 != 0) {
    return human_move(series.o_player, o_mark, game);
  }
  return human_move(series.x_player, x_mark, game);
}

// The person is X and always opens; the computer answers in the same pass.
bool computer_series_move(const series_state& series, position& game) {
  if (game.turn % 2 != 0) {
    computer_move(game);
    return true;
  }
  return human_move(series.x_player, x_mark, game);
}

} // namespace

bool run_two_player_series(player_names& names) {
  clear_screen();
  ask_name(first_player_prompt, names.first);
  ask_name(second_player_prompt, names.second);
  capitalise_first(names.first);
  capitalise_first(names.second);
  series_state series{
      .x_player = {.name = names.first}, .o_player = {.name = names.second}, .score = {}, .games_played = 0};
  return play_series(series, two_player_move);
}

bool run_computer_series(player_names& names) {
  clear_screen();
  ask_name(single_player_prompt, names.first);
  capitalise_first(names.first);
  // The computer is never prompted; its name is only announced.
  series_state series{
      .x_player = {.name = names.first}, .o_player = {.name = computer_name}, .score = {}, .games_played = 0};
  return play_series(series, computer_series_move);
}

int run_title_menu(player_names& names) {
  for (;;) {
    show_title_screen();
    const int key = read_key();
    bool keys_left = true;
    if (key == '1') {
      keys_left = run_computer_series(names);
    } else if (key == '2') {
      keys_left = run_two_player_series(names);
    } else if (key == '3') {
      return exit_closed;
    } else if (key == key_input_ended) {
      keys_left = false;
    }
    if (!keys_left) {
      return exit_input_ended;
    }
  }
}
