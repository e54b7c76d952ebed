#pragma once

#include "console/console.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <istream>
#include <string>
#include <string_view>

// Input as the Windows console gives it: keys as _getch's codes, names as
// words typed on the console or read from standard input. Kept apart from
// the console itself so that a test can feed it.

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

// ---- names typed on a console ----------------------------------------------

// The console's own characters as UTF-8, the form names are kept in on
// every platform: a surrogate pair is one character of four bytes, and a
// half without its other half becomes U+FFFD, as Windows converts it.
inline std::string utf8_of(std::u16string_view text) {
  std::string bytes;
  const auto add = [&bytes](unsigned value) { bytes += static_cast<char>(value); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned code = text[i];
    const bool high_half = code >= 0xd800 && code < 0xdc00;
    const bool low_half = code >= 0xdc00 && code < 0xe000;
    if (high_half && i + 1 < text.size() && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000) {
      code = 0x10000 + ((code - 0xd800) << 10U) + (text[++i] - 0xdc00U);
    } else if (high_half || low_half) {
      code = 0xfffd;
    }
    if (code < 0x80) {
      add(code);
    } else if (code < 0x800) {
      add(0xc0 | (code >> 6U));
      add(0x80 | (code & 0x3fU));
    } else if (code < 0x10000) {
      add(0xe0 | (code >> 12U));
      add(0x80 | ((code >> 6U) & 0x3fU));
      add(0x80 | (code & 0x3fU));
    } else {
      add(0xf0 | (code >> 18U));
      add(0x80 | ((code >> 12U) & 0x3fU));
      add(0x80 | ((code >> 6U) & 0x3fU));
      add(0x80 | (code & 0x3fU));
    }
  }
  return bytes;
}

// What the console handed over for names and no name took yet.
struct typed_lines {
  std::u16string rest;
  bool ended = false; // Ctrl+Z was typed, or the console's input failed
};

// The characters that part words, as standard input's words are parted.
inline bool parts_words(char16_t character) {
  return character == u' ' || (character >= u'\t' && character <= u'\r');
}

// One word typed on the console, into `name` as UTF-8; what follows it on
// the line stays in `lines` for the next read. `read_more(rest)` appends
// what the console hands over next (a line, or a part of a long one) and
// is false when the console's input has failed. Ctrl+Z ends the input, as
// the C runtime reads it on a console: what came before it on its line
// still counts, and every later read returns at once, the name unchanged.
template <typename ReadMore> void read_typed_word(ReadMore read_more, typed_lines& lines, std::string& name) {
  constexpr char16_t ctrl_z = 0x1a;
  for (;;) {
    std::u16string& rest = lines.rest;
    const auto start = std::find_if_not(rest.begin(), rest.end(), parts_words);
    rest.erase(rest.begin(), start);
    const auto end = std::find_if(rest.begin(), rest.end(), parts_words);
    if (end != rest.end() || (lines.ended && !rest.empty())) {
      name = utf8_of(std::u16string_view(rest.data(), static_cast<std::size_t>(end - rest.begin())));
      rest.erase(rest.begin(), end);
      return;
    }
    if (lines.ended) {
      return;
    }
    const std::size_t read_from = rest.size();
    lines.ended = !read_more(rest);
    if (const auto stop = rest.find(ctrl_z, read_from); stop != std::u16string::npos) {
      rest.erase(stop);
      lines.ended = true;
    }
  }
}
