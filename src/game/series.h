#pragma once

#include <string>

// The two names live for the whole run: a series overwrites them with the
// names it reads, and a read that stores nothing leaves an earlier one.
struct player_names {
  std::string first;
  std::string second;
};

// The title menu and everything reached from it, until "3" or the end of
// key input; gives exit_closed or exit_input_ended (console/program.h).
int run_title_menu(player_names& names);

// Each runs one series up to "2" at the play-again question; false when key
// input ended first.
bool run_computer_series(player_names& names);
bool run_two_player_series(player_names& names);

// A first byte above "Z", taken as signed, moves down by 32.
void capitalise_first(std::string& name);
