#pragma once

#include "console.h"
#include "stream_input.h"

#include <cstddef>
#include <string>
#include <string_view>

// A name typed on a terminal that stays in key mode: the game echoes the
// typing itself and edits the line as a terminal's own line mode would, so
// that what the screen shows is always what the name will be.

// The terminal's editing keys as it was found; -1 where one is switched off.
// Erase also answers to DEL and Ctrl+H, whichever the terminal sends.
// `columns` tells how many cells a character takes on the screen (2 for a
// wide one, 0 for a combining mark), so that erase rubs out what it showed.
struct line_editing_keys {
  int erase = 0x7f;
  int kill = 0x15;
  int word_erase = 0x17;
  int end_of_file = 0x04;
  int (*columns)(char32_t character) = nullptr; // none: one cell each
};

enum class line_end { entered, ended };

namespace line_editor_detail {

inline bool is_continuation(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value >= 0x80 && value <= 0xbf;
}

// The bytes of the line's last character: a whole UTF-8 character, or one
// byte where the end is no such character.
inline std::size_t last_character_size(const std::string& line) {
  std::size_t size = 1;
  while (size < line.size() && size < 4 && is_continuation(line[line.size() - size])) {
    ++size;
  }
  const auto lead = static_cast<unsigned char>(line[line.size() - size]);
  return size > 1 && static_cast<std::size_t>(stream_input_detail::utf8_continuations(lead)) == size - 1
             ? size
             : 1;
}

// The character a UTF-8 sequence spells, or the byte itself.
inline char32_t code_point(std::string_view character) {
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

inline int columns_of(const line_editing_keys& keys, std::string_view character) {
  if (keys.columns == nullptr) {
    return 1;
  }
  const int columns = keys.columns(code_point(character));
  return columns < 0 ? 1 : columns;
}

// Erase takes the last character with the combining marks on it, and rubs
// out the cells it took.
template <typename Echo> void erase_character(std::string& line, const line_editing_keys& keys, Echo& echo) {
  int columns = 0;
  while (!line.empty() && columns == 0) {
    const std::size_t size = last_character_size(line);
    columns = columns_of(keys, std::string_view(line).substr(line.size() - size));
    line.erase(line.size() - size);
  }
  for (int cell = 0; cell < columns; ++cell) {
    echo("\b \b");
  }
}

template <typename Echo> void erase_word(std::string& line, const line_editing_keys& keys, Echo& echo) {
  while (!line.empty() && line.back() == ' ') {
    erase_character(line, keys, echo);
  }
  while (!line.empty() && line.back() != ' ') {
    erase_character(line, keys, echo);
  }
}

// C1 controls, as a byte of their own or as UTF-8: a terminal may act on
// them as on an escape sequence.
inline bool is_c1_control(char32_t character) { return character >= 0x80 && character <= 0x9f; }

// A printable byte, or a UTF-8 character whose rest follows in time. A lead
// byte that no rest follows is a character of its own, as a terminal in
// another character set sends it; a character cut short later is dropped.
// The byte that cut it short is read next.
template <typename NextByte> std::string whole_character(NextByte& next, input_state& state, int first) {
  using namespace stream_input_detail;
  std::string character(1, static_cast<char>(first));
  for (int rest = utf8_continuations(first); rest > 0; --rest) {
    const int byte = take(next, state, byte_wait::rest_of_key);
    if (byte < 0x80 || byte > 0xbf) {
      keep(byte, state);
      return character.size() == 1 ? character : std::string{};
    }
    character += static_cast<char>(byte);
  }
  return is_c1_control(code_point(character)) ? std::string{} : character;
}

} // namespace line_editor_detail

// Reads one line into `line`, which shows the text typed so far at every
// moment; `echo(text)` puts on the screen what a keystroke changed. Enter,
// as CR or LF, ends the line. Keys that name nothing and other control
// bytes are neither shown nor kept. The end of input, or end-of-file typed
// on an empty line, ends the read without a line.
template <typename NextByte, typename Echo>
line_end read_edited_line(NextByte next, input_state& state, const line_editing_keys& keys, std::string& line,
                          Echo echo) {
  using namespace stream_input_detail;
  using namespace line_editor_detail;
  constexpr int delete_byte = 0x7f;
  constexpr int first_printable = 0x20;
  for (;;) {
    const int byte = take(next, state, byte_wait::name_line);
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
      (void)escape_key(next, state);
    } else if (byte >= first_printable) {
      const std::string character = whole_character(next, state, byte);
      line += character;
      echo(character);
    }
  }
}
