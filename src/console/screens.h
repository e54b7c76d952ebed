#pragma once

#include "rules/board.h"

#include <array>
#include <string>
#include <string_view>

// Every screen and text the player sees, each built whole and handed to
// standard output at once. The console holds what is written and sends it
// in one write when the game next waits for a key or a name, so no screen
// goes out half drawn.

void show_title_screen();

// The title's choices, each a line of its own; its first character is its key.
inline constexpr std::array<std::string_view, 3> title_choices{"1. Protiv C++", "2. Protiv igraca",
                                                               "3. Zatvori"};

// The name prompts. Each is written as it stands, without a line end,
// and goes out with its screen when the name is read.
inline constexpr const char* single_player_prompt = "\n Ime igraca: ";
inline constexpr const char* first_player_prompt = "\n1. Igrac: ";
inline constexpr const char* second_player_prompt = "2. Igrac: ";

// Writes the prompt and reads one word into `name`.
void ask_name(const char* prompt, std::string& name);

// Between two cells of a row of the board, and between two digits of a
// row of the key guide beside it.
inline constexpr std::string_view cell_gap = "   |   ";

void show_play_screen(const std::string& board, int x_wins, int o_wins);
void show_turn_prompt(std::string_view name, int name_length);
void show_final_screen(const std::string& board, int x_wins, int o_wins);

// How a side is announced when it wins.
std::string winner_text(std::string_view name);
inline constexpr const char* computer_name = "C++";

// The play-again question, with one answer on its line and the other
// below it, under the first; an answer's first character is its key.
inline constexpr std::string_view play_again_question = " Igrati dalje: ";
inline constexpr std::array<std::string_view, 2> play_again_answers{"1. Da", "2. Ne"};

void show_outcome(outcome result, const std::string& x_text, const std::string& o_text);

// "1" or "2"; every other key is ignored. key_input_ended when keys run out.
int ask_play_again();
