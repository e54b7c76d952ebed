#pragma once

#include <optional>
#include <string_view>

// What a click on the game's screen means, read from the screen as it was
// drawn: the text written from the screen's clear on, line ends as '\n'.
// Rows and columns count from 0 at the screen's top left, a column being
// one character cell; the lines that hold keys are ASCII, so there a byte
// is a cell.
//
// A click names a key only where the screen shows one:
// - at the title, on the text of a choice's line: that choice's key;
// - at the play screen (the board with the key guide beside it), on any
//   character cell of a cell of the board, the '|' and '_' lines between
//   cells excepted: that cell's digit, 1 at the top left to 9 at the
//   bottom right; on a digit of the key guide: that digit;
// - at the play-again question, on an answer's text: that answer's key
//   (the board above it names nothing).
// Anywhere else, on the score, a prompt, a name or blank space, it names
// nothing, and the click is no key at all.
std::optional<int> key_of_click(std::string_view screen, int row, int column);
