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
struct line_editing_keys {
  int erase = 0x7f;
  int kill = 0x15;
  int word_erase = 0x17;
  int end_of_file = 0x04;
};

enum class line_end { entered, ended };

namespace line_editor_detail {

inline constexpr std::string_view rub_out = "\b \b";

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

template <typename Echo> void erase_character(std::string& line, Echo& echo) {
  if (line.empty()) {
    return;
  }
  line.resize(line.size() - last_character_size(line));
  echo(rub_out);
}

template <typename Echo> void erase_word(std::string& line, Echo& echo) {
  while (!line.empty() && line.back() == ' ') {
    erase_character(line, echo);
  }
  while (!line.empty() && line.back() != ' ') {
    erase_character(line, echo);
  }
}

// A printable byte, or a UTF-8 character whose rest follows in time; empty
// for a character cut short, whose bytes are dropped.
template <typename NextByte> std::string whole_character(NextByte& next, input_state& state, int first) {
  using namespace stream_input_detail;
  std::string character(1, static_cast<char>(first));
  for (int rest = utf8_continuations(first); rest > 0; --rest) {
    const int byte = take(next, state, byte_wait::rest_of_key);
    if (byte < 0x80 || byte > 0xbf) {
      keep(byte, state);
      return {};
    }
    character += static_cast<char>(byte);
  }
  return character;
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
      erase_character(line, echo);
    } else if (byte == keys.kill) {
      while (!line.empty()) {
        erase_character(line, echo);
      }
    } else if (byte == keys.word_erase) {
      erase_word(line, echo);
    } else if (byte == escape) {
      (void)escape_key(next, state);
    } else if (byte >= first_printable) {
      const std::string character = whole_character(next, state, byte);
      line += character;
      echo(character);
    }
  }
}
