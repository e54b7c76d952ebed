#include "key_grammar.h"

#include <cstddef>
#include <string>

namespace {

bool is_final_byte(int byte) { return byte >= 0x40 && byte <= 0x7e; }
bool is_parameter_byte(int byte) { return byte >= 0x30 && byte <= 0x3f; }
bool is_intermediate_byte(int byte) { return byte >= 0x20 && byte <= 0x2f; }

void skip_utf8_rest(const next_byte& next, input_state& state, int lead) {
  std::string ignored;
  (void)read_utf8_rest(next, state, lead, ignored);
}

// ESC [ : parameters and intermediates up to a final byte. ESC O : optional
// parameters, then a final byte. Any other byte cuts the sequence short.
// The Linux console sends F1 to F5 as ESC [ [ and a letter.
void skip_sequence_rest(const next_byte& next, input_state& state, int introducer) {
  bool first = true;
  for (;;) {
    const int byte = take_byte(next, state, byte_wait::rest_of_key);
    if (first && introducer == '[' && byte == '[') {
      const int letter = take_byte(next, state, byte_wait::rest_of_key);
      if (!is_final_byte(letter)) {
        keep_byte(letter, state);
      }
      return;
    }
    first = false;
    if (is_final_byte(byte)) {
      return;
    }
    const bool goes_on = is_parameter_byte(byte) || (introducer == '[' && is_intermediate_byte(byte));
    if (!goes_on) {
      keep_byte(byte, state);
      return;
    }
  }
}

// OSC, DCS, APC, PM and SOS: a string that runs to BEL or to ST (ESC and a
// backslash), whatever it holds. A pause ends it unterminated, and so does
// an ESC followed by anything else, which starts the next key.
bool is_string_introducer(int byte) {
  return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

// True where an ESC ended the string and begins the next key.
bool skip_string_rest(const next_byte& next, input_state& state) {
  constexpr int bell = 0x07;
  for (;;) {
    const int byte = take_byte(next, state, byte_wait::rest_of_key);
    if (byte == bell) {
      return false;
    }
    if (byte == no_byte || byte == key_input_ended) {
      keep_byte(byte, state);
      return false;
    }
    if (byte == escape) {
      const int after = take_byte(next, state, byte_wait::rest_of_key);
      keep_byte(after == '\\' ? no_byte : after, state);
      return after != '\\' && after != no_byte && after != key_input_ended;
    }
  }
}

} // namespace

bool word_waiting(input_state& state) {
  const std::istringstream::pos_type at = state.line_rest.tellg();
  if (at < 0) {
    return false;
  }
  // A copy of the line, since libc++ 14 has no view() of a string stream;
  // a name line is short.
  const std::string rest = state.line_rest.str().substr(static_cast<std::size_t>(at));
  return rest.find_first_not_of(" \t\n\v\f\r") != std::string::npos;
}

int take_byte(const next_byte& next, input_state& state, byte_wait wait) {
  if (state.held != no_byte) {
    const int byte = state.held;
    state.held = no_byte;
    return byte;
  }
  return next(wait);
}

void keep_byte(int byte, input_state& state) {
  if (byte != no_byte) {
    state.held = byte;
  }
}

int utf8_continuations(int lead) {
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

bool read_utf8_rest(const next_byte& next, input_state& state, int lead, std::string& character) {
  for (int rest = utf8_continuations(lead); rest > 0; --rest) {
    const int byte = take_byte(next, state, byte_wait::rest_of_key);
    if (byte < 0x80 || byte > 0xbf) {
      keep_byte(byte, state);
      return false;
    }
    character += static_cast<char>(byte);
  }
  return true;
}

// A sequence, a string, Alt with a key (ESC ESC and a sequence is Alt with
// that sequence's key), or nothing in time: the Esc key alone. An ESC that
// ends a string unterminated begins what is read as the rest of this key.
int read_escape_key(const next_byte& next, input_state& state) {
  for (;;) {
    int byte = take_byte(next, state, byte_wait::rest_of_key);
    if (byte == no_byte || byte == key_input_ended) {
      keep_byte(byte, state);
      return escape;
    }
    if (byte == escape) {
      byte = take_byte(next, state, byte_wait::rest_of_key);
      if (byte != '[' && byte != 'O') {
        keep_byte(byte, state);
        return key_unnamed;
      }
    }
    if (byte == '[' || byte == 'O') {
      skip_sequence_rest(next, state, byte);
    } else if (is_string_introducer(byte)) {
      if (skip_string_rest(next, state)) {
        continue;
      }
    } else {
      skip_utf8_rest(next, state, byte);
    }
    return key_unnamed;
  }
}

int read_grouped_key(const next_byte& next, input_state& state) {
  const int first = take_byte(next, state, byte_wait::new_input);
  if (first == escape) {
    return read_escape_key(next, state);
  }
  if (utf8_continuations(first) == 0) {
    return first;
  }
  skip_utf8_rest(next, state, first);
  return key_unnamed;
}

void read_line_word(const next_byte& next, input_state& state, std::string& word) {
  // A last line without its newline still counts.
  bool input_goes_on = true;
  while (!(state.line_rest >> word) && input_goes_on) {
    std::string line;
    int byte = take_byte(next, state, byte_wait::new_input);
    for (; byte != key_input_ended && byte != '\n'; byte = next(byte_wait::new_input)) {
      line += static_cast<char>(byte);
    }
    input_goes_on = byte != key_input_ended;
    state.line_rest.clear();
    state.line_rest.str(line);
  }
}
