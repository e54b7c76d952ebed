#pragma once

#include "board.h"

#include <optional>
#include <string>

// The computer's choice by its fixed rules, without the random last resort:
// a cell index, or nothing when only a random empty cell is left.
std::optional<int> planned_cell(const std::string& board);

// Writes one O and counts it in the turn; called on odd turns below 9 only.
// Falls back to rand() % 9, drawn until it hits an empty cell.
void computer_move(position& game);
