#include "line_editor.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace {

bool is_continuation(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value >= 0x80 && value <= 0xbf;
}

// The bytes of the character that starts at `at`: a whole UTF-8 character,
// or one byte in a single-byte set. A line holds whole characters only.
std::size_t character_size_at(std::string_view text, std::size_t at, bool utf8) {
  if (!utf8) {
    return 1;
  }
  const auto size = static_cast<std::size_t>(utf8_continuations(static_cast<unsigned char>(text[at]))) + 1;
  return at + size <= text.size() ? size : 1;
}

std::size_t last_character_size(std::string_view line, bool utf8) {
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

// A sequence that spells its character in more bytes than it needs is no
// UTF-8; a terminal shows it as something else.
bool is_shortest_form(std::string_view character) {
  constexpr std::array<char32_t, 4> least{0, 0x80, 0x800, 0x10000};
  return code_point(character) >= least.at(character.size() - 1);
}

int columns_of(const line_editing_keys& keys, std::string_view character) {
  if (keys.columns == nullptr) {
    return 1;
  }
  const int columns = keys.columns(code_point(character));
  return columns < 0 ? 1 : columns;
}

bool is_control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

// C1 controls, as a byte of their own or as UTF-8: a terminal may act on
// them as on an escape sequence.
bool is_c1_control(char32_t character) { return character >= 0x80 && character <= 0x9f; }

// A printable byte, or a UTF-8 character whose rest follows in time; in
// UTF-8 nothing else is a character, and what is cut short is dropped, the
// byte that cut it read next. Nothing where the terminal would show nothing.
std::string whole_character(const next_byte& next, input_state& state, const line_editing_keys& keys,
                            int first) {
  std::string character(1, static_cast<char>(first));
  if (first >= 0x20 && first < 0x7f) {
    // Printable ASCII, shown in every set: most of what is typed or pasted.
    return character;
  }
  if (keys.utf8 && (first >= 0x80 && utf8_continuations(first) == 0)) {
    return {};
  }
  if (keys.utf8 && (!read_utf8_rest(next, state, first, character) || !is_shortest_form(character))) {
    return {};
  }
  const char32_t code = code_point(character);
  const bool shown = keys.columns != nullptr ? keys.columns(code) >= 0 : !is_c1_control(code);
  return shown ? character : std::string{};
}

// The line being edited, and where its echo has left the cursor.
struct edit {
  const line_editing_keys& keys;
  const echo_text& echo;
  name_screen& screen;
  std::string& line;
  echo_place at{};
};

echo_place start_of(const name_screen& screen) { return {.row = 0, .column = screen.start_column}; }

void lay_out_afresh(edit& editing) {
  editing.at = place_after(editing.line, start_of(editing.screen), editing.screen.width, editing.keys);
}

// A character of `cells` cells written at `at`: it wraps first where it
// does not fit on the row (a mark, of no cells, never does).
void step_over(echo_place& at, int cells, int width) {
  if (width > 0 && cells > 0 && at.column + cells > width) {
    at = {.row = at.row + 1, .column = 0};
  }
  at.column += cells;
}

void show(edit& editing, const std::string& character, int cells) {
  editing.line += character;
  editing.echo(character);
  step_over(editing.at, cells, editing.screen.width);
}

int cells_of(const edit& editing, std::string_view text) {
  int cells = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = character_size_at(text, at, editing.keys.utf8);
    cells += columns_of(editing.keys, text.substr(at, size));
    at += size;
  }
  return cells;
}

std::string up_to(echo_place from, echo_place to) {
  return from.row > to.row ? "\x1b[" + std::to_string(from.row - to.row) + "A" : std::string{};
}

// Where the cursor goes once the line is cut back: just after its last
// character, or at the start of the next row where that character filled
// its row (the cursor never waits at the margin after an erase).
echo_place end_of_line(const edit& editing) {
  const echo_place end =
      place_after(editing.line, start_of(editing.screen), editing.screen.width, editing.keys);
  if (editing.screen.width > 0 && end.column >= editing.screen.width) {
    return {.row = end.row + 1, .column = 0};
  }
  return end;
}

// The one erase within the cursor's row, as a terminal's line mode does it:
// each cell rubbed out with a backspace, a space and a backspace, which needs
// no knowledge of where the row starts.
void erase_on_this_row(edit& editing, int cells) {
  for (int cell = 0; cell < cells; ++cell) {
    editing.echo("\b \b");
  }
  editing.at.column -= cells;
}

// The one erase across the rows of a wrapped line, and from the right
// margin, where a backspace is not the same on every terminal: the cursor
// put where the line now ends and everything after it cleared. Back up over
// a row, the screen is drawn again where it can be, since the cursor reaches
// no row that has scrolled off the screen.
void erase_back_to(edit& editing, echo_place end) {
  if (end.row < editing.at.row && editing.screen.draw_again) {
    editing.screen.draw_again(editing.line);
    lay_out_afresh(editing);
    return;
  }
  editing.echo(up_to(editing.at, end) + "\x1b[" + std::to_string(end.column + 1) + "G\x1b[J");
  editing.at = end;
}

// The line cut back to `size` bytes, and its echo rubbed out: on the row of
// the cursor where what was cut lies on it alone (and leaves no row empty
// after a wide character that went to it for want of room), else across
// the rows.
void cut_back_to(edit& editing, std::size_t size) {
  const int cells = cells_of(editing, std::string_view(editing.line).substr(size));
  editing.line.erase(size);
  if (cells == 0) {
    return;
  }
  const int row_start = editing.at.row == 0 ? editing.screen.start_column : 0;
  const bool at_margin = editing.screen.width > 0 && editing.at.column >= editing.screen.width;
  const int left_on_row = editing.at.column - cells - row_start;
  if (!at_margin && (left_on_row > 0 || (left_on_row == 0 && editing.at.row == 0))) {
    erase_on_this_row(editing, cells);
    return;
  }
  erase_back_to(editing, end_of_line(editing));
}

// Erase takes the last character with the combining marks on it.
std::size_t before_last_character(const edit& editing, std::size_t size) {
  int columns = 0;
  while (size > 0 && columns == 0) {
    const std::string_view kept = std::string_view(editing.line).substr(0, size);
    const std::size_t last = last_character_size(kept, editing.keys.utf8);
    columns = columns_of(editing.keys, kept.substr(size - last));
    size -= last;
  }
  return size;
}

std::size_t before_last_word(const edit& editing) {
  std::size_t size = editing.line.size();
  while (size > 0 && editing.line[size - 1] == ' ') {
    --size;
  }
  while (size > 0 && editing.line[size - 1] != ' ') {
    size = before_last_character(editing, size);
  }
  return size;
}

// A mark goes on the character before it on the screen's row; with none
// there, the terminal would put it nowhere.
void type_character(edit& editing, const std::string& character) {
  if (character.empty()) {
    return;
  }
  const int row_start = editing.at.row == 0 ? editing.screen.start_column : 0;
  const int cells = columns_of(editing.keys, character);
  if (cells > 0 || editing.at.column > row_start) {
    show(editing, character, cells);
  }
}

// Where a key ends the read: Enter (CR or LF), the end of input, and
// end-of-file, which as in the terminal's line mode ends it only on an
// empty line.
std::optional<line_end> end_of_read(const edit& editing, int byte) {
  if (byte == key_input_ended) {
    return line_end::ended;
  }
  if (byte == '\r' || byte == '\n') {
    editing.echo("\n");
    return line_end::entered;
  }
  if (byte == editing.keys.end_of_file && editing.line.empty()) {
    editing.echo("\n");
    return line_end::ended;
  }
  return std::nullopt;
}

// What a key that does not end the read does to the line and its echo.
void edit_with_key(edit& editing, const next_byte& next, input_state& state, int byte) {
  constexpr int delete_byte = 0x7f;
  constexpr int first_printable = 0x20;
  const line_editing_keys& keys = editing.keys;
  if (byte == draw_again_now) {
    if (editing.screen.draw_again) {
      editing.screen.draw_again(editing.line);
    }
    lay_out_afresh(editing);
  } else if (byte == keys.end_of_file) {
    // On a line that holds text it names nothing.
  } else if (byte == keys.erase || byte == delete_byte || byte == '\b') {
    cut_back_to(editing, before_last_character(editing, editing.line.size()));
  } else if (byte == keys.kill) {
    cut_back_to(editing, 0);
  } else if (byte == keys.word_erase) {
    cut_back_to(editing, before_last_word(editing));
  } else if (byte == escape) {
    (void)read_escape_key(next, state);
  } else if (byte == '\t') {
    // A Tab parts words as a space does, on the screen too.
    show(editing, " ", 1);
  } else if (byte >= first_printable) {
    type_character(editing, whole_character(next, state, keys, byte));
  }
}

} // namespace

echo_place place_after(std::string_view text, echo_place from, int width, const line_editing_keys& keys) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = character_size_at(text, at, keys.utf8);
    step_over(from, columns_of(keys, text.substr(at, size)), width);
    at += size;
  }
  return from;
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

// The line is edited through `editing`, which cppcheck 2.17 does not follow.
line_end read_edited_line(const next_byte& next, input_state& state, const line_editing_keys& keys,
                          // cppcheck-suppress constParameterReference
                          std::string& line, const echo_text& echo, name_screen& screen) {
  edit editing{.keys = keys, .echo = echo, .screen = screen, .line = line};
  lay_out_afresh(editing);
  for (;;) {
    const int byte = take_byte(next, state, byte_wait::new_input);
    if (const std::optional<line_end> end = end_of_read(editing, byte)) {
      return *end;
    }
    edit_with_key(editing, next, state, byte);
  }
}
