#include "line_editor.h"

#include <cstddef>

namespace {

bool is_continuation(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value >= 0x80 && value <= 0xbf;
}

// The bytes of the line's last character: a whole UTF-8 character, or one
// byte where the end is no such character or the set is single-byte.
std::size_t last_character_size(const std::string& line, bool utf8) {
  std::size_t size = 1;
  if (!utf8) {
    return size;
  }
  while (size < line.size() && size < 4 && is_continuation(line[line.size() - size])) {
    ++size;
  }
  const auto lead = static_cast<unsigned char>(line[line.size() - size]);
  return size > 1 && static_cast<std::size_t>(utf8_continuations(lead)) == size - 1 ? size : 1;
}

// The character a UTF-8 sequence spells, or the byte itself.
char32_t code_point(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) {
    return lead;
  }
  char32_t value = lead & (0x7fU >> character.size());
  for (std::size_t at = 1; at < character.size(); ++at) {
    value = (value << 6U) | (static_cast<unsigned char>(character[at]) & 0x3fU);
  }
  return value;
}

int columns_of(const line_editing_keys& keys, std::string_view character) {
  if (keys.columns == nullptr) {
    return 1;
  }
  const int columns = keys.columns(code_point(character));
  return columns < 0 ? 1 : columns;
}

bool is_control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

// Erase takes the last character with the combining marks on it, and rubs
// out the cells it took.
void erase_character(std::string& line, const line_editing_keys& keys, const echo_text& echo) {
  int columns = 0;
  while (!line.empty() && columns == 0) {
    const std::size_t size = last_character_size(line, keys.utf8);
    columns = columns_of(keys, std::string_view(line).substr(line.size() - size));
    line.erase(line.size() - size);
  }
  for (int cell = 0; cell < columns; ++cell) {
    echo("\b \b");
  }
}

void erase_word(std::string& line, const line_editing_keys& keys, const echo_text& echo) {
  while (!line.empty() && line.back() == ' ') {
    erase_character(line, keys, echo);
  }
  while (!line.empty() && line.back() != ' ') {
    erase_character(line, keys, echo);
  }
}

// C1 controls, as a byte of their own or as UTF-8: a terminal may act on
// them as on an escape sequence.
bool is_c1_control(char32_t character) { return character >= 0x80 && character <= 0x9f; }

// A printable byte, or a UTF-8 character whose rest follows in time. A lead
// byte that no rest follows is a character of its own, as a terminal in
// another character set sends it; a character cut short later is dropped.
// The byte that cut it short is read next. Nothing where the terminal would
// show nothing of it.
std::string whole_character(const next_byte& next, input_state& state, const line_editing_keys& keys,
                            int first) {
  std::string character(1, static_cast<char>(first));
  if (keys.utf8 && !read_utf8_rest(next, state, first, character) && character.size() > 1) {
    return {};
  }
  const char32_t code = code_point(character);
  if (is_c1_control(code) || (keys.columns != nullptr && keys.columns(code) < 0)) {
    return {};
  }
  return character;
}

} // namespace

line_end read_edited_line(const next_byte& next, input_state& state, const line_editing_keys& keys,
                          std::string& line, const echo_text& echo) {
  constexpr int delete_byte = 0x7f;
  constexpr int first_printable = 0x20;
  for (;;) {
    const int byte = take_byte(next, state, byte_wait::new_input);
    if (byte == key_input_ended) {
      return line_end::ended;
    }
    if (byte == '\r' || byte == '\n') {
      echo("\n");
      return line_end::entered;
    }
    if (byte == keys.end_of_file) {
      // As in the terminal's line mode, it ends the read only on an empty line.
      if (line.empty()) {
        echo("\n");
        return line_end::ended;
      }
    } else if (byte == keys.erase || byte == delete_byte || byte == '\b') {
      erase_character(line, keys, echo);
    } else if (byte == keys.kill) {
      while (!line.empty()) {
        erase_character(line, keys, echo);
      }
    } else if (byte == keys.word_erase) {
      erase_word(line, keys, echo);
    } else if (byte == escape) {
      (void)read_escape_key(next, state);
    } else if (byte == '\t') {
      // A Tab parts words as a space does, on the screen too.
      line += ' ';
      echo(" ");
    } else if (byte >= first_printable) {
      const std::string character = whole_character(next, state, keys, byte);
      line += character;
      echo(character);
    }
  }
}

void drop_controls(std::string& name, bool utf8) {
  std::string kept;
  for (std::size_t at = 0; at < name.size(); ++at) {
    const auto byte = static_cast<unsigned char>(name[at]);
    const bool utf8_c1 = utf8 && byte == 0xc2 && at + 1 < name.size() &&
                         is_c1_control(static_cast<unsigned char>(name[at + 1]));
    if (utf8_c1) {
      ++at;
    } else if (!is_control_byte(byte) && (utf8 || !is_c1_control(byte))) {
      kept += name[at];
    }
  }
  name = kept;
}
