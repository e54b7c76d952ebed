// The console on a POSIX terminal, or on whatever standard input and output
// are. On a terminal keys are read unechoed as they come; when both streams
// are the terminal the game takes the alternate screen, as full-screen
// programs do, reads names key by key with its own echo and editing, and
// draws its screen again after a resize or a return from the background.
// What the screens write goes out in one write before each wait for input;
// on the full screen a screen that a key already typed replaces does not.
// This file holds the seam's functions and the reading of names; the rooms
// beside it hold the terminal's modes (terminal), the signal handlers
// (signals), standard output (frame_output) and the byte sources (key_wait).
#include "frame_output.h"
#include "key_wait.h"
#include "locale_characters.h"
#include "signals.h"
#include "terminal.h"

#include "console/console.h"
#include "console/key_grammar.h"
#include "console/line_editor.h"

#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Home and erase. Into a pipe or a file the bytes are as they always were,
// scrollback erase included; a terminal's scrollback is the user's and stays.
constexpr std::string_view clear_on_terminal = "\x1b[H\x1b[2J";
constexpr std::string_view clear_elsewhere = "\x1b[H\x1b[2J\x1b[3J";

// The console's state: the terminal's (shared with the handlers), and what
// was read but not yet used: the block reader's buffer for a pipe or a
// file, the bytes and words that keys and names share, and the name line
// being typed on the terminal.
terminal_state terminal;

struct input_source {
  block_reader piped;
  input_state pending;
  name_typing typed;
};

input_source& input() {
  static input_source source;
  return source;
}

frame_output& screen_output() {
  static frame_output stream{terminal};
  return stream;
}
std::streambuf* standard_output = nullptr;
console_options asked; // kept for the mouse's switches

int input_byte(terminal_state& keys, frame_output& output, input_source& source, byte_wait wait) {
  return keys.keys_from_terminal ? terminal_byte(keys, output, source.typed, wait)
                                 : stream_byte(source.piped);
}

// The one byte source of keys, and of names from a pipe or a file.
int next_input_byte(byte_wait wait) { return input_byte(terminal, screen_output(), input(), wait); }

// The typing of a name goes with the screen; where the screens go elsewhere
// (into a file, say), straight to the terminal.
void echo_typing(const terminal_state& keys, frame_output& output, std::string_view text) {
  if (keys.full_screen) {
    output.echo(text);
  } else if (keys.echo_fd >= 0) {
    // The terminal shows what it can; a name is read all the same.
    const ssize_t shown = write(keys.echo_fd, text.data(), text.size());
    (void)shown;
  }
}

// The terminal's width, where it tells it.
int columns_of_terminal(int descriptor) {
  winsize size{};
  return ioctl(descriptor, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// Where a name typed now goes: after the prompt, the last line of the
// screen as it stands, at the terminal's width. Where the screens go
// elsewhere the echo starts at the left of its own line.
void place_name(const terminal_state& keys, const frame_output& output, name_screen& screen) {
  if (!keys.full_screen) {
    screen.width = keys.echo_fd >= 0 ? columns_of_terminal(keys.echo_fd) : 0;
    return;
  }
  screen.width = columns_of_terminal(STDOUT_FILENO);
  const std::string_view shown = output.shown();
  const std::size_t last_line = shown.rfind('\n');
  const std::string_view prompt = last_line == std::string_view::npos ? shown : shown.substr(last_line + 1);
  screen.start_column = place_after(prompt, {}, screen.width, keys.editing).column;
}

// A name read key by key and edited here, so that what the screen shows is
// what the name becomes. A name taken from a line typed earlier is shown
// after its prompt as if typed there.
void read_word_edited(terminal_state& keys, frame_output& output, input_source& source, std::string& name) {
  name_screen screen;
  const next_byte next = [&](byte_wait wait) {
    const int byte = terminal_byte(keys, output, source.typed, wait);
    if (source.typed.drawn_again) {
      source.typed.drawn_again = false;
      place_name(keys, output, screen);
      screen.drawn_again = true;
    }
    return byte;
  };
  const echo_text echo = [&](std::string_view text) { echo_typing(keys, output, text); };
  if (keys.full_screen) {
    screen.draw_again = [&](std::string_view line) { output.draw_again(false, line); };
  }
  if (source.pending.line_rest >> name) {
    echo(name + "\n");
    output.keep_on_screen(name + "\n");
    return;
  }
  std::string& typed = source.typed.text;
  while (!(source.pending.line_rest >> name)) {
    typed.clear();
    place_name(keys, output, screen);
    const line_end end = read_edited_line(next, source.pending, keys.editing, typed, echo, screen);
    if (end == line_end::ended) {
      // End-of-file typed at the prompt leaves the cursor on a fresh line.
      output.keep_on_screen(keys.gone != 0 ? "" : "\n");
      typed.clear();
      return;
    }
    output.keep_on_screen(typed + "\n");
    source.pending.line_rest.clear();
    source.pending.line_rest.str(typed);
    typed.clear();
  }
}

} // namespace

void console_open(const console_options& options) {
  asked = options;
  standard_output = std::cout.rdbuf(&screen_output());
  terminal.output_to_terminal = isatty(STDOUT_FILENO) != 0;
  terminal.keys_from_terminal =
      isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &terminal.found_mode) == 0;
  // The locale tells only how a terminal shows the face and how wide a
  // typed character is: between pipes and files it is never read.
  if (terminal.output_to_terminal || terminal.keys_from_terminal) {
    terminal.face_in_utf8 = take_users_locale() && terminal.output_to_terminal;
  }
  if (!terminal.keys_from_terminal) {
    return;
  }
  terminal.full_screen = terminal.output_to_terminal;
  const char* const terminal_name = ttyname(STDIN_FILENO);
  terminal.key_fd =
      terminal_name == nullptr ? -1 : open(terminal_name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (terminal.key_fd < 0) {
    terminal.key_fd = STDIN_FILENO;
  }
  terminal.reads_suspend_key = stop_signal_caught();
  take_mode_as_found(terminal, terminal.found_mode);
  if (!terminal.full_screen) {
    terminal.echo_fd = terminal_name == nullptr ? -1 : open(terminal_name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  }
  terminal.parent = getppid();
  terminal.group_resumable = group_can_be_resumed(terminal.parent);
  open_redraw_pipe(terminal);
  install_signal_handlers(terminal);
  // Started in the background, the game is stopped here by the kernel until
  // it is in front: nothing of the terminal changes before then.
  terminal.owned = 1;
  if (!apply(terminal.key_mode)) {
    terminal.owned = 0;
  }
  // A continue on the way here asked for nothing yet drawn.
  (void)take_redraw_requests(terminal);
  if (terminal.owned != 0 && terminal.full_screen) {
    // Travels with the first screen.
    screen_output().take_alternate_screen();
  }
}

void console_close() {
  screen_output().send();
  give_terminal_back(terminal);
  std::cout.rdbuf(standard_output);
}

void clear_screen() {
  screen_output().start_screen(terminal.output_to_terminal ? clear_on_terminal : clear_elsewhere);
}

int read_key() {
  // On the full screen the key wait sends the screen, unless a key is
  // already there to replace it.
  if (!terminal.full_screen) {
    screen_output().send();
  }
  return read_grouped_key(next_input_byte, input().pending);
}

void read_word(std::string& name) {
  // A name already typed is no wait: its prompt goes out with what follows.
  if (!word_waiting(input().pending)) {
    screen_output().send();
  }
  if (terminal.keys_from_terminal) {
    read_word_edited(terminal, screen_output(), input(), name);
  } else {
    read_line_word(next_input_byte, input().pending, name);
    // A terminal would act on a control in a name from a file; a pipe or a
    // file gets the name as it came.
    if (terminal.output_to_terminal) {
      drop_controls(name, characters_in_locale().utf8);
    }
  }
}
