#pragma once

// How the POSIX console runs, decided once in console_open from what
// standard input and output are. Everything below reads these fields and
// asks nothing again. Private to the POSIX form.

// Where the typing of a name is shown.
enum class name_echo {
  none,         // keys come from a pipe or a file: nobody types
  with_screens, // on the full screen, with the frames
  to_terminal,  // straight to the terminal, while the screens go elsewhere
};

struct console_mode {
  bool keys_from_terminal = false;  // keys read unechoed from the terminal; else a pipe's or a file's bytes
  bool screens_to_terminal = false; // standard output is a terminal
  name_echo echo = name_echo::none;
  // Both of the above: the game takes the alternate screen, draws it again
  // after a resize or a return to the front, and edits names on it.
  bool full_screen = false;
  // On the full screen, unless the command line left the mouse alone:
  // clicks reported by the terminal read as keys.
  bool mouse = false;
  bool face_in_utf8 = false; // the smiling face sent as UTF-8
  // The terminal is not the controlling one of the game's session (setsid):
  // its interrupt and quit keys would signal another session's jobs, so the
  // game reads them itself, and its suspend key names nothing, since
  // nothing could resume the game.
  bool game_reads_signal_keys = false;
};
