#pragma once

#include "console.h"

#include <sstream>
#include <string>
#include <string_view>

// Keys and names come from one stream of bytes. A keystroke can arrive as
// several bytes (an escape sequence from a function or arrow key, Alt with
// a key, a UTF-8 character); each is grouped into one key that names
// nothing, so that its bytes are never taken for digits. A name is read a
// line at a time, as a console hands a line over on Enter.

// What a byte source gives when the rest of a key did not come in time.
inline constexpr int no_byte = -2;

inline constexpr int escape = 0x1b;

// What the reader is waiting for; a source may time out only on the rest
// of a key.
enum class byte_wait { first_of_key, rest_of_key, name_line };

// Everything read but not yet used, shared by keys and names: a byte read
// past the end of a key, and the words left on the last name line.
struct input_state {
  int held = no_byte;
  std::istringstream line_rest;
};

// True when the last name line still holds a word: the next name is taken
// from it without waiting for input.
inline bool word_waiting(input_state& state) {
  const std::istringstream::pos_type at = state.line_rest.tellg();
  if (at < 0) {
    return false;
  }
  const std::string_view rest = state.line_rest.view().substr(static_cast<std::size_t>(at));
  return rest.find_first_not_of(" \t\n\v\f\r") != std::string_view::npos;
}

namespace stream_input_detail {

template <typename NextByte> int take(NextByte& next, input_state& state, byte_wait wait) {
  if (state.held != no_byte) {
    const int byte = state.held;
    state.held = no_byte;
    return byte;
  }
  return next(wait);
}

// A byte that ended a key without being part of it waits for the next read.
inline void keep(int byte, input_state& state) {
  if (byte != no_byte) {
    state.held = byte;
  }
}

inline bool is_final_byte(int byte) { return byte >= 0x40 && byte <= 0x7e; }
inline bool is_parameter_byte(int byte) { return byte >= 0x30 && byte <= 0x3f; }
inline bool is_intermediate_byte(int byte) { return byte >= 0x20 && byte <= 0x2f; }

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

template <typename NextByte> void skip_utf8_rest(NextByte& next, input_state& state, int lead) {
  for (int i = utf8_continuations(lead); i > 0; --i) {
    const int byte = take(next, state, byte_wait::rest_of_key);
    if (byte < 0x80 || byte > 0xbf) {
      keep(byte, state);
      return;
    }
  }
}

// ESC [ : parameters and intermediates up to a final byte. ESC O : optional
// parameters, then a final byte. Any other byte cuts the sequence short.
// The Linux console sends F1 to F5 as ESC [ [ and a letter.
template <typename NextByte> void skip_sequence_rest(NextByte& next, input_state& state, int introducer) {
  bool first = true;
  for (;;) {
    const int byte = take(next, state, byte_wait::rest_of_key);
    if (first && introducer == '[' && byte == '[') {
      const int letter = take(next, state, byte_wait::rest_of_key);
      if (!is_final_byte(letter)) {
        keep(letter, state);
      }
      return;
    }
    first = false;
    if (is_final_byte(byte)) {
      return;
    }
    const bool goes_on = is_parameter_byte(byte) || (introducer == '[' && is_intermediate_byte(byte));
    if (!goes_on) {
      keep(byte, state);
      return;
    }
  }
}

// What follows an ESC: a sequence, Alt with a key (ESC ESC and a sequence
// is Alt with that sequence's key), or nothing in time: the Esc key alone.
template <typename NextByte> int escape_key(NextByte& next, input_state& state) {
  int byte = take(next, state, byte_wait::rest_of_key);
  if (byte == no_byte || byte == key_input_ended) {
    keep(byte, state);
    return escape;
  }
  if (byte == escape) {
    byte = take(next, state, byte_wait::rest_of_key);
    if (byte != '[' && byte != 'O') {
      keep(byte, state);
      return key_unnamed;
    }
  }
  if (byte == '[' || byte == 'O') {
    skip_sequence_rest(next, state, byte);
  } else {
    skip_utf8_rest(next, state, byte);
  }
  return key_unnamed;
}

} // namespace stream_input_detail

// `next(wait)` gives a byte 0-255 or key_input_ended; for the rest of a key
// it may give no_byte after a short wait.
template <typename NextByte> int read_grouped_key(NextByte next, input_state& state) {
  using namespace stream_input_detail;
  const int first = take(next, state, byte_wait::first_of_key);
  if (first == escape) {
    return escape_key(next, state);
  }
  if (utf8_continuations(first) == 0) {
    return first;
  }
  skip_utf8_rest(next, state, first);
  return key_unnamed;
}

// One word, from what the last line left or else from the next lines. A
// line is taken up to and including its newline, so whatever follows it
// stays for the keys. When the input ends before a word the word keeps what
// it held; whether a later read waits again is up to the source.
template <typename NextByte> void read_line_word(NextByte next, input_state& state, std::string& word) {
  using namespace stream_input_detail;
  // A last line without its newline still counts.
  bool input_goes_on = true;
  while (!(state.line_rest >> word) && input_goes_on) {
    std::string line;
    int byte = take(next, state, byte_wait::name_line);
    for (; byte != key_input_ended && byte != '\n'; byte = next(byte_wait::name_line)) {
      line += static_cast<char>(byte);
    }
    input_goes_on = byte != key_input_ended;
    state.line_rest.clear();
    state.line_rest.str(line);
  }
}
