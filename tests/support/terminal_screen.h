#pragma once

#include <string>
#include <string_view>
#include <vector>

// A small model of a terminal's screen, for what the game's echo of a name
// puts on it: printable characters (one or two cells each, or none for a
// mark on the one before), the right margin as xterm has it (a character in
// the last column leaves the cursor there until the next one wraps), and
// only the controls the game's echo uses: BS, CR, LF (taken as CR LF, as the
// terminal's output mode does), and CSI n G, n A, K, J, H and 2J. Anything
// else, or a backspace at the right margin (where terminals differ), is a
// fault. With a height, rows that scroll off its top are gone (as on the
// alternate screen, which keeps no scrollback); without, every row stays.
struct terminal_screen {
  int width = 80;
  int height = 0;
  int top = 0; // the first row still on the screen
  bool utf8 = true;
  int (*columns)(char32_t character) = nullptr; // none: one cell each
  std::vector<std::vector<std::string>> rows{{}};
  int row = 0;
  int column = 0; // == width: at the margin, the wrap still to come
  std::string fault;
};

// Shows `bytes` on the screen; the first fault is kept in `fault`.
void show(terminal_screen& screen, std::string_view bytes);

// What the screen shows from a row and column on to its end, rows joined,
// blanks at the end left out; cells that a wide character skipped at the
// margin, and cells never written, are no part of it.
std::string text_from(const terminal_screen& screen, int row, int column);
