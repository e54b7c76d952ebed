#pragma once

#include "console/console.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <istream>
#include <string>

// Input as the Windows console gives it: keys as _getch's codes, names as
// words from standard input. Kept apart from the console itself so that a
// test can feed it.

// An arrow, function or Alt key comes as two codes, the first 0 or 0xE0;
// the second is often a digit's code (Alt+N gives 0 and '1'), so the pair
// is one key that names nothing. With no console to read, _getch gives EOF
// or 0xFFFF. `next_code()` gives the next code as _getch would.
template <typename NextCode> int key_from_codes(NextCode next_code) {
  const int code = next_code();
  if (code == EOF || code == 0xffff) {
    return key_input_ended;
  }
  if (code == 0 || code == 0xe0) {
    (void)next_code();
    return key_unnamed;
  }
  return code;
}

// One key record of the console's input, as the console functions give it.
struct console_key {
  bool pressed = false;        // a press, not a release
  unsigned char character = 0; // in the console's input code page; 0 for none
  int virtual_key = 0;
  int scan_code = 0;
  bool alt = false;  // an Alt key held
  bool ctrl = false; // a Ctrl key held
};

// The codes _getch gives for a key record, `count` of them: none for a
// release or for a key that _getch passes over (a modifier or lock alone,
// the Windows and menu keys, Pause, Print Screen); the character for a key
// that types one, Ctrl's characters among them (Ctrl+C is 3); and for
// another key, or Alt with a key, two: 0xE0 or 0, and the key's scan code.
// Ctrl and Alt together are AltGr, which types characters.
struct key_codes {
  int count = 0;
  std::array<int, 2> codes{};
};

inline key_codes codes_of_key(const console_key& key) {
  constexpr std::array passed_over{0x10, 0x11, 0x12, 0x13, 0x14, 0x2c, 0x5b, 0x5c, 0x5d,
                                   0x90, 0x91, 0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5};
  if (!key.pressed ||
      std::find(passed_over.begin(), passed_over.end(), key.virtual_key) != passed_over.end()) {
    return {};
  }
  if (key.alt && !key.ctrl) {
    return {2, {0, key.scan_code}};
  }
  if (key.character != 0) {
    return {1, {key.character, 0}};
  }
  return {2, {0xe0, key.scan_code}};
}

// One whitespace-delimited word; what follows it on the line stays in the
// stream for the next read. When the input ends first, the name keeps what
// it held.
inline void read_stream_word(std::istream& input, std::string& name) {
  std::string word;
  if (input >> word) {
    name = word;
  }
}
