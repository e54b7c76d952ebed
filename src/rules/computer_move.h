#pragma once

#include <string>

// What rules 1 to 6 of the opponent give when none applies: only a random
// empty cell is left.
inline constexpr int random_cell_only = -1;

// The computer's choice by its fixed rules, without the random last resort:
// a cell index, or random_cell_only.
int planned_cell(const std::string& board);

// Writes one O and counts it in turn; called on odd turns below 9 only.
// Falls back to rand() % 9, drawn until it hits an empty cell.
void computer_move(std::string& board, int& turn);
