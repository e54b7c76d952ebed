#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading back what the program printed through the scripted console.

// The output cut at each clear of the console; whatever came before the
// first clear is dropped.
std::vector<std::string> split_at_clears(const std::string& output);

std::vector<std::string> lines_of(const std::string& text);

// How often `wanted` stands in a board or a screen.
int count_of(std::string_view text, char wanted);

// The cells and the score as a play or final screen shows them.
struct board_view {
  std::string board;
  int x_wins = 0;
  int o_wins = 0;
};

// Nothing when the screen does not show a board of marks and a score.
std::optional<board_view> read_board(const std::string& screen);
