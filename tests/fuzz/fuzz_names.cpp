// The name editor and the keystroke grammar, with arbitrary bytes as what
// the terminal sends. The first byte chooses the screen (its width, the
// prompt's length, whether the editor may draw it again) and the character
// set (UTF-8 or single-byte), and whether mouse reports are read as such;
// the rest is typed. After every keystroke the
// echo, replayed on a model of the terminal's screen, must show exactly the
// line kept, and nothing but the echo's own controls may reach it. In UTF-8,
// where neither is a character, 0xff stands for a pause (the rest of a key
// came too late) and 0xfe for a resize, which draws the screen again. The
// game answers a resize only while it waits for a new key, so a resize that
// comes inside a key is answered at the next such wait, as there.
#include "console/key_grammar.h"
#include "console/line_editor.h"
#include "support/terminal_screen.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Two cells for CJK and full-width forms, none for combining marks, and no
// show at all for C1 controls and one unassigned character.
int cells_in_utf8(char32_t character) {
  if (character >= 0x80 && character < 0xa0) {
    return -1;
  }
  if (character == 0x378 || character > 0x10ffff) {
    return -1;
  }
  if (character >= 0x300 && character < 0x370) {
    return 0;
  }
  const bool wide =
      (character >= 0x4e00 && character < 0xa000) || (character >= 0xff01 && character < 0xff61);
  return wide ? 2 : 1;
}

int cells_of_byte(char32_t byte) { return byte >= 0x80 && byte < 0xa0 ? -1 : 1; }

constexpr std::array<int, 4> widths{3, 7, 13, 80};
constexpr int pause_byte = 0xff;
constexpr int resize_byte = 0xfe;

struct run {
  line_editing_keys keys;
  name_screen place;
  terminal_screen screen;
  std::string line;
  int prompt = 0;
  int width_choice = 0;
};

void fail(const char* what, const run& state) {
  std::fprintf(stderr, "%s: line of %zu bytes at width %d after a prompt of %d\n", what, state.line.size(),
               state.screen.width, state.prompt);
  std::abort();
}

std::string visible(std::string line) { return line.erase(line.find_last_not_of(' ') + 1); }

// The screen from the prompt on, as the game draws it again.
void draw_from_the_prompt(run& state, std::string_view line) {
  const int width = state.screen.width;
  state.screen = terminal_screen{};
  state.screen.width = width;
  state.screen.utf8 = state.keys.utf8;
  state.screen.columns = state.keys.columns;
  show(state.screen, std::string(static_cast<std::size_t>(state.prompt), ':'));
  show(state.screen, line);
}

// The next width; the editor draws the screen again at it once it hears
// of it (draw_again_now), which the console tells only while new input is
// awaited.
void take_the_next_width(run& state) {
  state.width_choice = (state.width_choice + 1) % static_cast<int>(widths.size());
  state.screen.width = widths[static_cast<std::size_t>(state.width_choice)];
  state.prompt = state.prompt % (state.screen.width + 1);
  state.place.width = state.screen.width;
  state.place.start_column = state.prompt;
}

void check(const run& state) {
  if (!state.screen.fault.empty()) {
    fail(state.screen.fault.c_str(), state);
  }
  if (text_from(state.screen, 0, state.prompt) != visible(state.line)) {
    fail("the screen shows other than the line kept", state);
  }
}

// A mouse report's numbers as the grammar can give them: the old form's
// bytes less 32, the SGR form's numbers held below ten million.
bool report_in_range(const mouse_report& report) {
  const auto in_range = [](int number) { return number >= -32 && number < 10000000; };
  return in_range(report.buttons) && in_range(report.column) && in_range(report.row);
}

// The grammar alone over the same bytes, with the mouse's reports read as
// a terminal that reports the mouse sends them and as bytes from elsewhere:
// it ends, and every key is a byte, Esc, a key that names nothing, a mouse
// report (only where they are read) or the end.
void group_keys(const std::uint8_t* data, std::size_t size, bool mouse_reports) {
  std::size_t next = 0;
  const next_byte source = [&](byte_wait /*wait*/) { return next < size ? data[next++] : key_input_ended; };
  input_state state;
  state.mouse_reports = mouse_reports;
  for (std::size_t keys = 0; keys <= size; ++keys) {
    const int key = read_grouped_key(source, state);
    if (key == key_input_ended) {
      return;
    }
    if (key == mouse_reported) {
      if (!mouse_reports || !report_in_range(state.report)) {
        std::fprintf(stderr, "a mouse report where none is read, or out of range\n");
        std::abort();
      }
      continue;
    }
    if (key != key_unnamed && (key < 0 || key > 0xff)) {
      std::abort();
    }
  }
  std::fprintf(stderr, "more keys than bytes\n");
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  group_keys(data + 1, size - 1, false);
  group_keys(data + 1, size - 1, true);
  const unsigned choice = data[0];
  run state;
  state.keys.utf8 = (choice & 1U) == 0;
  state.keys.columns = state.keys.utf8 ? cells_in_utf8 : cells_of_byte;
  state.width_choice = static_cast<int>((choice >> 1U) % widths.size());
  const bool drawn_again = (choice & 8U) != 0;
  state.screen.width = widths[static_cast<std::size_t>(state.width_choice)];
  // From no prompt to one that fills its row exactly.
  state.prompt = static_cast<int>((choice >> 4U) % static_cast<unsigned>(state.screen.width + 1));
  state.place.width = state.screen.width;
  state.place.start_column = state.prompt;
  if (drawn_again) {
    state.place.draw_again = [&state](std::string_view line) { draw_from_the_prompt(state, line); };
  }
  std::size_t next = 1;
  int resizes_held = 0;
  const next_byte source = [&](byte_wait wait) {
    for (;;) {
      if (wait == byte_wait::new_input) {
        if (resizes_held > 0) {
          for (; resizes_held > 0; --resizes_held) {
            take_the_next_width(state);
          }
          return draw_again_now;
        }
        check(state);
      }
      if (next == size) {
        return key_input_ended;
      }
      const int byte = data[next++];
      if (state.keys.utf8 && byte == pause_byte) {
        return no_byte;
      }
      if (!(state.keys.utf8 && byte == resize_byte)) {
        return byte;
      }
      if (drawn_again && wait == byte_wait::new_input) {
        take_the_next_width(state);
        return draw_again_now;
      }
      if (drawn_again) {
        ++resizes_held;
      }
    }
  };
  input_state pending;
  // Mouse reports at the prompt, as the full screen reads them: they enter
  // nothing, whatever bytes they carry.
  pending.mouse_reports = (choice & 4U) != 0;
  for (;;) {
    state.line.clear();
    draw_from_the_prompt(state, "");
    const line_end end = read_edited_line(
        source, pending, state.keys, state.line,
        [&state](std::string_view text) { show(state.screen, text); }, state.place);
    if (end == line_end::ended && next == size) {
      check(state);
      return 0;
    }
  }
}
