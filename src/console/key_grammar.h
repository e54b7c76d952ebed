#pragma once

#include "console.h"

#include <functional>
#include <sstream>
#include <string>

// Keys and names come from one stream of bytes. A keystroke can arrive as
// several bytes (an escape sequence from a function or arrow key, a string
// such as a terminal's answer or a title, Alt with a key, a UTF-8
// character); each is grouped into one key that names nothing, so that its
// bytes are never taken for digits or for a name's letters. A name is read a
// line at a time, as a console hands a line over on Enter.

// What a byte source gives when the rest of a key did not come in time.
inline constexpr int no_byte = -2;
// What a byte source gives, while new input is awaited, where the screen
// must be drawn again (a resize, the terminal taken back): the reader draws
// it and asks again. read_grouped_key returns it as it came.
inline constexpr int draw_again_now = -3;

inline constexpr int escape = 0x1b;

// The waits a byte source tells apart: new input, awaited as long as it
// takes, and the rest of a keystroke already begun, which may time out.
enum class byte_wait { new_input, rest_of_key };

// `next(wait)` gives a byte 0-255 or key_input_ended; for the rest of a key
// it may give no_byte after a short wait, for new input draw_again_now.
using next_byte = std::function<int(byte_wait)>;

// What read_grouped_key gives for a mouse report, where the terminal
// reports the mouse: the report is in input_state::report.
inline constexpr int mouse_reported = -4;

// A terminal's report of a mouse button, as sent in the SGR form
// (ESC [ < b ; x ; y M for a press, m for a release) or in the old form
// (ESC [ M and three bytes, each the value plus 32, which a terminal without
// the SGR form sends; it tells a release by button 3).
// Its b holds the button in its low two bits, Shift, Alt and Ctrl in 4, 8
// and 16, motion in 32, the wheel and further buttons in 64 and 128.
struct mouse_report {
  int buttons = 0; // b
  int column = 0;  // x, 1 at the left
  int row = 0;     // y, 1 at the top
  bool released = false;
};

// A press of the left button, with or without Shift, Alt or Ctrl: what
// a click is. Releases, other buttons, the wheel and motion are none.
bool is_left_press(const mouse_report& report);

// Everything read but not yet used, shared by keys and names: a byte read
// past the end of a key, the words left on the last name line, and the last
// mouse report. Where the terminal reports the mouse (`mouse_reports`),
// each report is one keystroke, the old form's three bytes with it whatever
// their values; elsewhere ESC [ M is a key like any other sequence and the
// bytes after it keys of their own, as from a pipe.
struct input_state {
  int held = no_byte;
  std::istringstream line_rest;
  bool mouse_reports = false;
  mouse_report report;
};

// True when the last name line still holds a word: the next name is taken
// from it without waiting for input.
bool word_waiting(input_state& state);

// One keystroke: a byte, escape for the Esc key alone, key_unnamed, or
// mouse_reported where the terminal reports the mouse; or draw_again_now
// from the source.
int read_grouped_key(const next_byte& next, input_state& state);

// One word, from what the last line left or else from the next lines. A
// line is taken up to and including its newline, so whatever follows it
// stays for the keys. When the input ends before a word the word keeps what
// it held; whether a later read waits again is up to the source.
void read_line_word(const next_byte& next, input_state& state, std::string& word);

// ---- the pieces a reader of keystrokes builds on -------------------------

// The byte held from the last read, or else the source's next.
int take_byte(const next_byte& next, input_state& state, byte_wait wait);

// A byte that ended a key without being part of it waits for the next read.
void keep_byte(int byte, input_state& state);

// How many continuation bytes a UTF-8 lead byte announces; 0 for any other.
int utf8_continuations(int lead);

// The rest of the UTF-8 character that `lead` begins, appended to
// `character` as it comes in time. False where it was cut short; the byte
// that cut it is kept for the next read.
bool read_utf8_rest(const next_byte& next, input_state& state, int lead, std::string& character);

// What follows an ESC, read to the end of its keystroke: escape when
// nothing followed in time (the Esc key alone), mouse_reported for a whole
// mouse report where the terminal reports the mouse, key_unnamed otherwise.
int read_escape_key(const next_byte& next, input_state& state);
