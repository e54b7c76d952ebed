#pragma once

#include "console.h"

#include <istream>
#include <sstream>
#include <string>

// One keystroke can arrive as several bytes: an escape sequence from a
// function or arrow key, Alt with a key, or a UTF-8 character. Each is
// grouped into one key that names nothing, so that its bytes are never
// taken for digits.

// What a byte source reports when the rest of a key did not come in time.
inline constexpr int no_byte = -2;

inline constexpr int escape = 0x1b;

namespace stream_input_detail {

// `held` is a byte read past the end of the previous key.
template <typename NextByte> int take(NextByte& next, int& held, bool rest_of_key) {
  if (held != no_byte) {
    const int byte = held;
    held = no_byte;
    return byte;
  }
  return next(rest_of_key);
}

inline void keep(int byte, int& held) {
  if (byte != no_byte) {
    held = byte;
  }
}

template <typename NextByte> int escape_key(NextByte& next, int& held) {
  const int second = take(next, held, true);
  if (second == no_byte || second == key_input_ended) {
    keep(second, held);
    return escape;
  }
  if (second == '[') {
    // Parameters and intermediates run until a final byte 0x40-0x7E.
    for (;;) {
      const int byte = take(next, held, true);
      if (byte >= 0x40 && byte <= 0x7e) {
        break;
      }
      if (byte < 0x20 || byte > 0x3f) {
        keep(byte, held);
        break;
      }
    }
  } else if (second == 'O') {
    const int byte = take(next, held, true);
    if (byte == key_input_ended) {
      keep(byte, held);
    }
  }
  return key_unnamed;
}

inline int utf8_continuations(int lead) {
  if (lead >= 0xc2 && lead <= 0xdf) {
    return 1;
  }
  if (lead >= 0xe0 && lead <= 0xef) {
    return 2;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    return 3;
  }
  return 0;
}

} // namespace stream_input_detail

// `next(rest_of_key)` gives a byte 0-255 or key_input_ended, waiting for the
// first byte of a key; for the rest of one it may give no_byte after a
// short wait.
template <typename NextByte> int read_grouped_key(NextByte next, int& held) {
  using namespace stream_input_detail;
  const int first = take(next, held, false);
  if (first == escape) {
    return escape_key(next, held);
  }
  const int continuations = utf8_continuations(first);
  if (continuations == 0) {
    return first;
  }
  for (int i = 0; i < continuations; ++i) {
    const int byte = take(next, held, true);
    if (byte < 0x80 || byte > 0xbf) {
      keep(byte, held);
      break;
    }
  }
  return key_unnamed;
}

// Keys from a stream that also carries the words, in order, as from a pipe.
inline int read_stream_key(std::istream& in, int& held) {
  return read_grouped_key(
      [&in](bool) {
        const int byte = in.get();
        return byte == std::istream::traits_type::eof() ? key_input_ended : byte;
      },
      held);
}

// Words come from whole lines, as a console hands a line over on Enter: the
// rest of a line waits for the next word read and is never taken for keys.
// At the end of input the word keeps what it held.
inline void read_line_word(std::istream& in, std::istringstream& line, std::string& word) {
  while (!(line >> word)) {
    std::string text;
    if (!std::getline(in, text)) {
      return;
    }
    line.clear();
    line.str(text);
  }
}
