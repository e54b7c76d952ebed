#pragma once

#include "key_grammar.h"

#include <functional>
#include <string>
#include <string_view>

// A name typed on a terminal that stays in key mode: the game echoes the
// typing itself and edits the line as a terminal's own line mode would, so
// that what the screen shows is always what the name will be.

// The terminal's editing keys as it was found; -1 where one is switched off.
// Erase also answers to DEL and Ctrl+H, whichever the terminal sends.
// How the typed bytes make characters comes with them: UTF-8 sequences, or
// in a single-byte character set each byte one character. `columns` tells
// how many cells a character (its code point, or its byte) takes on the
// screen: 2 for a wide one, 0 for a combining mark, so that erase rubs out
// what it showed; below 0 for one the terminal would not show, which is
// neither shown nor kept.
struct line_editing_keys {
  int erase = 0x7f;
  int kill = 0x15;
  int word_erase = 0x17;
  int end_of_file = 0x04;
  bool utf8 = true;
  int (*columns)(char32_t character) = nullptr; // none: one cell each
};

enum class line_end { entered, ended };

// Puts on the screen what a keystroke changed.
using echo_text = std::function<void(std::string_view text)>;

// Where the cursor stands in a name's echo: rows below the one the name
// starts on, and the cells of that row in use. A character that fills the
// last column leaves the cursor there (column == width) until the next one
// wraps, as terminals do; a wide character that does not fit starts the
// next row. Without a width nothing wraps.
struct echo_place {
  int row = 0;
  int column = 0;
};

// Where a name's echo goes on the screen, as far as its caller knows.
struct name_screen {
  int width = 0;        // the terminal's columns; 0 where unknown
  int start_column = 0; // where the name starts, on the row of its prompt
  // The whole screen again with `line` after its prompt, the width and the
  // start column set as they are now: for an erase that goes back over the
  // right margin, and where the byte source asks for it (draw_again_now).
  // Without it the cursor is moved back, which reaches no row that has
  // scrolled off the screen.
  std::function<void(std::string_view line)> draw_again;
};

// Where `text`, characters as the editor keeps them, leaves the cursor
// when shown from `from`.
echo_place place_after(std::string_view text, echo_place from, int width, const line_editing_keys& keys);

// Reads one line into `line`, which shows the text typed so far at every
// moment, wherever the screen's right margin breaks it. Enter, as CR or LF,
// ends the line. Keys that name nothing, control bytes and characters the
// terminal would not show are neither shown nor kept. The end of input, or
// end-of-file typed on an empty line, ends the read without a line.
line_end read_edited_line(const next_byte& next, input_state& state, const line_editing_keys& keys,
                          std::string& line, const echo_text& echo, name_screen& screen);

// The same where nothing is known of the screen.
inline line_end read_edited_line(const next_byte& next, input_state& state, const line_editing_keys& keys,
                                 std::string& line, const echo_text& echo) {
  name_screen unknown;
  return read_edited_line(next, state, keys, line, echo, unknown);
}

// A name read from a pipe or a file, for a terminal that shows it: its C0
// and C1 controls (and DEL) are dropped, as a typed name's are.
void drop_controls(std::string& name, bool utf8);
