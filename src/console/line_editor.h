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

// Reads one line into `line`, which shows the text typed so far at every
// moment. Enter, as CR or LF, ends the line. Keys that name nothing and
// other control bytes are neither shown nor kept. The end of input, or
// end-of-file typed on an empty line, ends the read without a line.
line_end read_edited_line(const next_byte& next, input_state& state, const line_editing_keys& keys,
                          std::string& line, const echo_text& echo);

// A name read from a pipe or a file, for a terminal that shows it: its C0
// and C1 controls (and DEL) are dropped, as a typed name's are.
void drop_controls(std::string& name, bool utf8);
