// The console on a POSIX terminal, or on whatever standard input and output
// are. How it runs is decided once, in console_open (console_mode.h): keys
// from the terminal, read unechoed as they come, or bytes from a pipe or a
// file; screens to the terminal or elsewhere; where both are the terminal
// the game takes the alternate screen, as full-screen programs do, reads
// names key by key with its own echo and editing, draws its screen again
// after a resize or a return to the front, and reads a click as the key of
// what it lands on (unless --no-mouse). The input wait reports what it saw;
// this file decides what to draw. What the screens write goes
// out in one write before each wait for input; on the full screen a screen
// that a key already typed replaces does not, and nothing goes out while
// the terminal is not the game's. Beside this file: the terminal's modes
// (terminal), everything that runs in a signal handler (signals), standard
// output (frame_output) and the wait for input (input_wait).
#include "console_state.h"
#include "cursor_column.h"
#include "locale_characters.h"
#include "signals.h"

#include "console/console.h"
#include "console/key_grammar.h"
#include "console/line_editor.h"
#include "console/program.h"
#include "console/screen_clicks.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Home and erase. Into a pipe or a file the bytes are as they always were,
// scrollback erase included; a terminal's scrollback is the user's and stays.
constexpr std::string_view clear_on_terminal = "\x1b[H\x1b[2J";
constexpr std::string_view clear_elsewhere = "\x1b[H\x1b[2J\x1b[3J";

// How long the rest of a keystroke may take to follow before what came
// counts as keys of its own. Esc means nothing to the game, so a generous
// wait costs nothing and holds over a slow link.
constexpr long long rest_of_key_wait_ms = 100;

// The seam's functions take no parameters: they reach the state that
// console_open made through this one pointer, and hand it on by reference.
posix_console* console = nullptr;

// ---- deciding the mode ----------------------------------------------------

void decide_mode(posix_console& state, const console_options& options) {
  console_mode& mode = state.mode;
  mode.screens_to_terminal = isatty(STDOUT_FILENO) != 0;
  mode.keys_from_terminal =
      isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &state.terminal.found_mode) == 0;
  mode.full_screen = mode.keys_from_terminal && mode.screens_to_terminal;
  mode.mouse = mode.full_screen && options.mouse;
  state.pending.mouse_reports = mode.mouse;
  if (mode.keys_from_terminal) {
    mode.echo = mode.full_screen ? name_echo::with_screens : name_echo::to_terminal;
    mode.game_reads_signal_keys = tcgetsid(STDIN_FILENO) != getsid(0);
  }
  // The locale tells only how a terminal shows the face and how wide a
  // typed character is: between pipes and files it is never read.
  if (mode.screens_to_terminal || mode.keys_from_terminal) {
    mode.face_in_utf8 = take_users_locale() && mode.screens_to_terminal;
  }
}

// ---- taking the terminal --------------------------------------------------

// A game in the background of a terminal it cannot be brought in front of
// (its group orphaned: nobody is left to bring it) writes nothing on the
// screen; it says why on standard error and ends.
[[noreturn]] void end_where_the_front_never_comes() {
  std::string message{program_name};
  message += ": the terminal's screen is another job's, and nothing can bring the game in front of it\n";
  const ssize_t said = write(STDERR_FILENO, message.data(), message.size());
  (void)said;
  _exit(exit_input_ended);
}

// Screens for a terminal on which the game is in the background wait until
// it is in front: the kernel stops a background job that sets a terminal's
// mode until the shell brings it there, and refuses a group that can never
// come there with EIO.
void wait_for_the_front_of_the_screens() {
  termios now{};
  if (tcgetattr(STDOUT_FILENO, &now) != 0) {
    return;
  }
  int result = 0;
  while ((result = tcsetattr(STDOUT_FILENO, TCSANOW, &now)) != 0 && errno == EINTR) {
  }
  if (result != 0 && errno == EIO) {
    end_where_the_front_never_comes();
  }
}

int open_terminal(const char* name, int flags) {
  return name == nullptr ? -1 : open(name, flags | O_NOCTTY | O_CLOEXEC);
}

void open_terminal_for_keys(posix_console& state) {
  const char* const terminal_name = ttyname(STDIN_FILENO);
  state.keys.key_fd = open_terminal(terminal_name, O_RDONLY | O_NONBLOCK);
  if (state.keys.key_fd < 0) {
    state.keys.key_fd = STDIN_FILENO;
  }
  if (state.mode.echo == name_echo::to_terminal) {
    state.keys.echo_fd = open_terminal(terminal_name, O_WRONLY);
  }
  state.keys.reads_suspend_key = stop_signal_caught();
  take_mode_as_found(state.mode, state.terminal, state.keys, state.terminal.found_mode);
}

void prepare_the_handlers(posix_console& state) {
  state.terminal.parent = getppid();
  state.terminal.group_resumable = group_can_be_resumed(state.terminal.parent);
  state.terminal.mouse = state.mode.mouse;
  open_redraw_pipe(state.terminal);
  install_signal_handlers(state.terminal, state.mode.full_screen);
}

// Started in the background, the game is stopped here by the kernel until
// it is in front: nothing of the terminal changes before then. A hung-up
// terminal refuses the mode too, with no front to be in.
void take_the_terminal(posix_console& state) {
  state.terminal.owned = 1;
  if (!set_terminal_mode(state.terminal.key_mode)) {
    if (errno == EIO && !in_foreground()) {
      end_where_the_front_never_comes();
    }
    state.terminal.owned = 0;
  }
  // A continue on the way here asked for nothing yet drawn.
  (void)take_redraw_requests(state.terminal);
  if (state.terminal.owned != 0 && state.mode.full_screen) {
    // Travels with the first screen.
    state.output.take_alternate_screen();
  }
}

// ---- before a wait --------------------------------------------------------

// A name's echo for the terminal, while the screens go elsewhere: what a
// block of keys showed, in one write. The terminal shows what it can; a
// name is read all the same.
void write_held_echo(posix_console& state) {
  if (!state.echo_held.empty() && state.keys.echo_fd >= 0) {
    const ssize_t shown = write(state.keys.echo_fd, state.echo_held.data(), state.echo_held.size());
    (void)shown;
  }
  state.echo_held.clear();
}

void send_before_waiting(posix_console& state) {
  state.output.send();
  write_held_echo(state);
}

// ---- the bytes of keys and names ------------------------------------------

// What the wait saw. What the terminal has already is taken without a
// wait, so that nothing goes out that a key typed meanwhile replaces.
input_event wait_for_keys(posix_console& state, byte_wait wait, long long deadline_ms) {
  const input_event now =
      read_terminal_now(state.terminal, state.keys.key_fd, state.block, wait == byte_wait::new_input);
  if (now != input_event::no_bytes) {
    return now;
  }
  send_before_waiting(state);
  return wait_for_terminal(state.terminal, state.keys.key_fd, state.block, deadline_ms,
                           wait == byte_wait::new_input);
}

// The terminal taken again where it is the game's to take; true where the
// screen is the game's to draw.
bool take_back_to_draw(posix_console& state) {
  const bool given_back = state.terminal.owned == 0;
  if (take_terminal_again(state.mode, state.terminal, state.keys) && given_back) {
    ++state.returns_to_front;
  }
  return state.mode.full_screen && state.output.terminal_is_the_games();
}

// The signal keys that the game reads are no keys: the suspend key stops
// the game, and the interrupt and quit keys end it as their signals would,
// through its handler (where the signal was ignored at start, the key names
// nothing). True where `byte` was one.
bool took_signal_key(posix_console& state, int byte) {
  if (byte == state.keys.suspend_key) {
    stop_the_job(state.terminal);
    return true;
  }
  const bool interrupt = byte == state.keys.interrupt_key;
  if (interrupt || byte == state.keys.quit_key) {
    (void)raise(interrupt ? SIGINT : SIGQUIT);
    return true;
  }
  return false;
}

// The next byte typed. The signal keys that the game reads are none: the
// suspend key stops the game, which then waits again, and the interrupt and
// quit keys end it.
int next_terminal_byte(posix_console& state, byte_wait wait) {
  const long long deadline_ms = wait == byte_wait::rest_of_key ? now_ms() + rest_of_key_wait_ms : -1;
  for (;;) {
    if (!state.block.empty()) {
      const int byte = state.block.take();
      if (!took_signal_key(state, byte)) {
        return byte;
      }
      continue;
    }
    switch (wait_for_keys(state, wait, deadline_ms)) {
    case input_event::bytes:
      break;
    case input_event::no_bytes:
      if (wait == byte_wait::rest_of_key) {
        return no_byte;
      }
      break;
    case input_event::ended:
      return key_input_ended;
    case input_event::draw_again:
      if (take_back_to_draw(state)) {
        return draw_again_now;
      }
      break;
    }
  }
}

int next_stream_byte(posix_console& state) {
  if (state.block.empty() && read_stream(state.block, state.stream_ended) == input_event::ended) {
    return key_input_ended;
  }
  return state.block.take();
}

int next_byte_of(posix_console& state, byte_wait wait) {
  return state.mode.keys_from_terminal ? next_terminal_byte(state, wait) : next_stream_byte(state);
}

// ---- names typed on the terminal ------------------------------------------

void echo_typing(posix_console& state, std::string_view text) {
  if (state.mode.echo == name_echo::with_screens) {
    state.output.echo(text);
  } else if (state.mode.echo == name_echo::to_terminal) {
    state.echo_held += text;
  }
}

// The terminal's width, where it tells it.
int columns_of_terminal(int descriptor) {
  winsize size{};
  return ioctl(descriptor, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// Where a name typed now goes: on the full screen after the prompt, the
// last line of the screen as it stands, at the terminal's width; where the
// screens go elsewhere, where the terminal's cursor is (column_from_terminal),
// at the left until it says.
void place_name(const posix_console& state, name_screen& screen) {
  if (state.mode.echo == name_echo::to_terminal) {
    screen.width = state.keys.echo_fd >= 0 ? columns_of_terminal(state.keys.echo_fd) : 0;
    screen.start_column = 0;
    return;
  }
  screen.width = columns_of_terminal(STDOUT_FILENO);
  const std::string_view shown = state.output.shown();
  const std::size_t last_line = shown.rfind('\n');
  const std::string_view prompt = last_line == std::string_view::npos ? shown : shown.substr(last_line + 1);
  screen.start_column = place_after(prompt, {}, screen.width, state.keys.editing).column;
}

// Where the editor has left the terminal's cursor: after the line so far,
// in the last column where it fills its row, as a terminal reports it.
int column_after_line(const posix_console& state, const name_screen& screen) {
  const echo_place end =
      place_after(state.typed, {.row = 0, .column = screen.start_column}, screen.width, state.keys.editing);
  return screen.width > 0 ? std::min(end.column, screen.width - 1) : end.column;
}

// Where the screens go elsewhere, the echo's start is asked of the
// terminal when the line's first key comes: by then whatever shows the
// prompt (a tee) has shown it. The key waits behind the report, and the
// editor lays the line out again from the start it now has. Back from a
// stop, it is asked again at the next key: where the shell has moved the
// cursor, the line so far is shown there anew, as a shell's line is. A
// terminal that did not answer once is not asked again.
next_byte column_from_terminal(posix_console& state, name_screen& screen) {
  bool column_unknown = state.cursor_reported;
  bool back_from_a_stop = false;
  int returns_seen = state.returns_to_front;
  return [&state, &screen, column_unknown, back_from_a_stop, returns_seen](byte_wait wait) mutable {
    const int byte = next_terminal_byte(state, wait);
    if (returns_seen != state.returns_to_front) {
      returns_seen = state.returns_to_front;
      column_unknown = state.cursor_reported;
      back_from_a_stop = true;
    }
    if (!column_unknown || byte < 0 || wait != byte_wait::new_input) {
      return byte;
    }
    column_unknown = false;
    keep_byte(byte, state.pending);
    const int column = ask_cursor_column(state.terminal, state.keys, state.block);
    state.cursor_reported = column >= 0;
    if (state.cursor_reported) {
      const int reported = screen.width > 0 ? column % screen.width : column;
      const bool moved = back_from_a_stop && reported != column_after_line(state, screen);
      if (!back_from_a_stop || moved) {
        screen.start_column = reported;
      }
      if (moved) {
        echo_typing(state, state.typed);
      }
    }
    back_from_a_stop = false;
    return draw_again_now;
  };
}

// A name read key by key and edited here, so that what the screen shows is
// what the name becomes. A name taken from a line typed earlier is shown
// after its prompt as if typed there.
void read_word_edited(posix_console& state, std::string& name) {
  name_screen screen;
  const next_byte next = [&state](byte_wait wait) { return next_terminal_byte(state, wait); };
  const echo_text echo = [&state](std::string_view text) { echo_typing(state, text); };
  if (state.mode.full_screen) {
    screen.draw_again = [&state, &screen](std::string_view line) {
      place_name(state, screen);
      state.output.draw_again(line);
    };
  }
  if (state.pending.line_rest >> name) {
    echo(name + "\n");
    state.output.keep_on_screen(name + "\n");
    return;
  }
  std::string& typed = state.typed;
  while (!(state.pending.line_rest >> name)) {
    typed.clear();
    place_name(state, screen);
    const next_byte next_of_line =
        state.mode.echo == name_echo::to_terminal ? column_from_terminal(state, screen) : next;
    const line_end end =
        read_edited_line(next_of_line, state.pending, state.keys.editing, typed, echo, screen);
    if (end == line_end::ended) {
      // End-of-file typed at the prompt leaves the cursor on a fresh line.
      state.output.keep_on_screen(state.terminal.gone != 0 ? "" : "\n");
      typed.clear();
      return;
    }
    state.output.keep_on_screen(typed + "\n");
    state.pending.line_rest.clear();
    state.pending.line_rest.str(typed);
    typed.clear();
  }
}

} // namespace

void console_open(const console_options& options) {
  static posix_console state;
  console = &state;
  state.standard_output = std::cout.rdbuf(&state.output);
  decide_mode(state, options);
  if (!state.mode.keys_from_terminal) {
    if (state.mode.screens_to_terminal) {
      wait_for_the_front_of_the_screens();
    }
    return;
  }
  open_terminal_for_keys(state);
  prepare_the_handlers(state);
  take_the_terminal(state);
}

void console_close() {
  send_before_waiting(*console);
  give_terminal_back(console->terminal);
  std::cout.rdbuf(console->standard_output);
}

void clear_screen() {
  console->output.start_screen(console->mode.screens_to_terminal ? clear_on_terminal : clear_elsewhere);
}

namespace {

// The screen's text as the terminal's rows show it, a row a line: a line
// wider than the terminal goes on in the rows below it (a line of names
// counted by the cells its characters take), and a screen taller than the
// terminal has scrolled its top rows away. Where the terminal tells no
// size, the text as drawn.
std::string rows_on_the_terminal(std::string_view screen, const line_editing_keys& keys) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return std::string(screen);
  }
  const std::size_t width = size.ws_col;
  std::vector<std::string_view> rows;
  for (std::size_t start = 0; start <= screen.size();) {
    const std::size_t end = std::min(screen.find('\n', start), screen.size());
    const std::string_view line = screen.substr(start, end - start);
    const bool ascii = std::all_of(line.begin(), line.end(),
                                   [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
    if (ascii) {
      // A line that fills its last row leaves the cursor there: no row more.
      for (std::size_t from = 0; from == 0 || from < line.size(); from += width) {
        rows.push_back(line.substr(from, width));
      }
    } else {
      const int taken = place_after(line, {}, static_cast<int>(width), keys).row + 1;
      rows.push_back(line);
      rows.insert(rows.end(), static_cast<std::size_t>(taken - 1), std::string_view{});
    }
    start = end + 1;
  }
  const std::size_t height = size.ws_row;
  const std::size_t scrolled = height > 0 && rows.size() > height ? rows.size() - height : 0;
  std::string shown;
  for (std::size_t row = scrolled; row < rows.size(); ++row) {
    shown += rows[row];
    shown += row + 1 < rows.size() ? "\n" : "";
  }
  return shown;
}

// The key of what a click lands on, on the screen as the terminal shows it;
// none for every other report, and where the click names nothing.
std::optional<int> key_of_report(const posix_console& state) {
  const mouse_report& report = state.pending.report;
  if (!is_left_press(report)) {
    return std::nullopt;
  }
  std::string_view screen = state.output.shown();
  if (screen.starts_with(clear_on_terminal)) {
    screen.remove_prefix(clear_on_terminal.size());
  }
  return key_of_click(rows_on_the_terminal(screen, state.keys.editing), report.row - 1, report.column - 1);
}

} // namespace

// A mouse report that names no key is no keystroke: the wait goes on.
int read_key() {
  posix_console& state = *console;
  // Pipes and files get every screen; on the full screen the wait sends it,
  // unless a key is already there to replace it.
  if (!state.mode.full_screen) {
    state.output.send();
  }
  const next_byte next = [&state](byte_wait wait) { return next_byte_of(state, wait); };
  for (;;) {
    const int key = read_grouped_key(next, state.pending);
    if (key == mouse_reported) {
      if (const std::optional<int> clicked = key_of_report(state)) {
        return *clicked;
      }
    } else if (key != draw_again_now) {
      return key;
    } else {
      state.output.draw_again("");
    }
  }
}

void read_word(std::string& name) {
  posix_console& state = *console;
  // A name already typed is no wait: its prompt goes out with what follows.
  if (!word_waiting(state.pending)) {
    state.output.send();
  }
  if (state.mode.keys_from_terminal) {
    read_word_edited(state, name);
    return;
  }
  const next_byte next = [&state](byte_wait wait) { return next_byte_of(state, wait); };
  read_line_word(next, state.pending, name);
  // A terminal would act on a control in a name from a file; a pipe or a
  // file gets the name as it came.
  if (state.mode.screens_to_terminal) {
    drop_controls(name, characters_in_locale().utf8);
  }
}
