#include "key_grammar.h"

#include <array>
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

// ---- mouse reports ---------------------------------------------------------

// The bits of a report's button code besides the button.
constexpr int motion_bit = 32;
constexpr int wheel_bits = 64 | 128;
constexpr int button_bits = 3;
// The old form tells a release by this button, and adds this to each value.
constexpr int old_form_release = 3;
constexpr int old_form_offset = 32;
// Larger numbers are no place on any screen; kept from overflowing.
constexpr int largest_report_number = 1000000;

// The old form's three bytes after ESC [ M, taken as they come whatever
// their values: none of them is a key. Cut short, what came is one key
// that names nothing, as a sequence cut short is.
int read_old_form_report(const next_byte& next, input_state& state) {
  std::array<int, 3> values{};
  for (int& value : values) {
    const int byte = take_byte(next, state, byte_wait::rest_of_key);
    if (byte < 0) {
      keep_byte(byte, state);
      return key_unnamed;
    }
    value = byte - old_form_offset;
  }
  state.report = {.buttons = values[0],
                  .column = values[1],
                  .row = values[2],
                  .released = values[0] >= 0 && (values[0] & button_bits) == old_form_release};
  return mouse_reported;
}

// The SGR form after ESC [ <: three numbers parted by ';', then M or m. Any
// other sequence begun so is read to its end as any other is, and names
// nothing.
int read_sgr_report(const next_byte& next, input_state& state) {
  std::array<int, 3> numbers{};
  std::size_t count = 0;
  bool digit_seen = false;
  bool well_formed = true;
  for (;;) {
    const int byte = take_byte(next, state, byte_wait::rest_of_key);
    if (byte >= '0' && byte <= '9') {
      if (count < numbers.size()) {
        int& number = numbers.at(count);
        number = number >= largest_report_number ? number : number * 10 + (byte - '0');
      }
      digit_seen = true;
    } else if (byte == ';') {
      well_formed = well_formed && digit_seen;
      digit_seen = false;
      ++count;
    } else if (is_parameter_byte(byte) || is_intermediate_byte(byte)) {
      well_formed = false;
    } else if (is_final_byte(byte)) {
      if (!well_formed || !digit_seen || count != numbers.size() - 1 || (byte != 'M' && byte != 'm')) {
        return key_unnamed;
      }
      state.report = {
          .buttons = numbers[0], .column = numbers[1], .row = numbers[2], .released = byte == 'm'};
      return mouse_reported;
    } else {
      keep_byte(byte, state);
      return key_unnamed;
    }
  }
}

// After ESC [, where the terminal reports the mouse: a report in either
// form, or any other sequence.
int read_bracket_sequence(const next_byte& next, input_state& state) {
  if (state.mouse_reports) {
    const int first = take_byte(next, state, byte_wait::rest_of_key);
    if (first == '<') {
      return read_sgr_report(next, state);
    }
    if (first == 'M') {
      return read_old_form_report(next, state);
    }
    keep_byte(first, state);
    if (first == no_byte) {
      return key_unnamed;
    }
  }
  skip_sequence_rest(next, state, '[');
  return key_unnamed;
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

bool is_left_press(const mouse_report& report) {
  return !report.released && report.buttons >= 0 &&
         (report.buttons & (button_bits | motion_bit | wheel_bits)) == 0;
}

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
    if (byte == '[') {
      return read_bracket_sequence(next, state);
    }
    if (byte == 'O') {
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
