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

// The fix-up every name gets once read, as the game has always done it: a
// first byte above "Z", taken as signed, moves down by 32. That makes a
// small first letter a capital, and the other bytes up to 0x7F move as well
// ("_" becomes "?", "[" becomes ";"): deliberate, so that a name looks as it
// always has, not a fault to mend. Bytes from 0x80 up are negative as signed
// and stay.
void capitalise_first(std::string& name);
