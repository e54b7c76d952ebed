#pragma once

// The terminal as the POSIX console found it, the mode the game sets on it,
// and handing it back. Private to the POSIX form.

#include "console/line_editor.h"

#include <array>
#include <csignal>
#include <string_view>

#include <sys/types.h>
#include <termios.h>

inline constexpr std::string_view enter_alternate_screen = "\x1b[?1049h";
inline constexpr std::string_view leave_alternate_screen = "\x1b[?1049l";

// The terminal as found, and what the game does with it. The fields above
// the line are set in console_open before any handler is installed; the
// modes and the keys made from them change again only in
// take_terminal_again, with the handlers held off. The flags below the line
// are shared with the handlers.
struct terminal_state {
  bool keys_from_terminal = false; // standard input is a terminal
  bool output_to_terminal = false; // standard output is one
  bool full_screen = false;        // both: alternate screen, redraws, names edited here
  bool face_in_utf8 = false;
  termios found_mode{};
  termios key_mode{};
  // Where keys are read: the terminal opened again, non-blocking for the
  // game alone, so that the key mode can let a read wait for a key (VMIN 1)
  // as a shell that reads in it before the game gives it back expects;
  // standard input where it cannot be had, and then no read waits (VMIN 0).
  int key_fd = -1;
  // The terminal's suspend key (Ctrl+Z), read by the game itself where it
  // catches SIGTSTP, so that it gives the terminal back before the rest of
  // its job (a wrapper script) stops and the shell takes over; -1 where the
  // terminal sends the signal itself.
  int suspend_key = -1;
  bool reads_suspend_key = false;
  line_editing_keys editing{};
  // Where the typing of a name is shown while the screens go elsewhere.
  int echo_fd = -1;
  // The parent the game was started by, and whether its process group is a
  // job that something can resume after a stop (group_can_be_resumed).
  pid_t parent = -1;
  bool group_resumable = false;
  // A handler asks the key wait to draw again, or to take the terminal back
  // first, by writing a redraw_request here.
  std::array<int, 2> redraw_pipe{-1, -1};
  // ----
  volatile std::sig_atomic_t owned = 0;     // the game's mode is on the terminal
  volatile std::sig_atomic_t alternate = 0; // ... and its screen
  volatile std::sig_atomic_t stopping = 0;  // the stop handler is running
  volatile std::sig_atomic_t gone = 0;      // the terminal hung up
};

// ---- safe in a signal handler --------------------------------------------

// All of the bytes to standard output, or false with errno set. It waits
// for as long as output is stopped (Ctrl+S), so no handler calls it.
bool write_all(std::string_view bytes);
bool in_foreground();
// A terminal that has hung up takes no mode, and nothing is left to do then.
bool apply(const termios& mode);
// The screen and the mode as they were found, where the game holds them: in
// front, or just put behind by a shell that saw its job stop. Never waits
// without end: output stopped (Ctrl+S) is started again after a while.
void give_terminal_back(terminal_state& terminal);
// A stop is honoured: the game's group was resumable when it started, and
// its parent has not gone since (a game handed to init is orphaned).
bool stop_can_be_resumed(const terminal_state& terminal);

// ---- outside the handlers -------------------------------------------------

// Keys unechoed as they come, signals on but the suspend key where the game
// reads it (`suspend_read`); a read waits for a key only where `reads_wait`
// (see key_fd).
termios key_mode_from(const termios& found, bool reads_wait, bool suspend_read);
// The suspend key of the mode as found, or -1.
int suspend_key_from(const termios& found);
// The editing keys of the mode as found.
line_editing_keys editing_keys_from(const termios& found);
// Whether anything can continue the game's process group once it stops.
bool group_can_be_resumed(pid_t parent);

// `found` as the mode the game gives back, and what it makes of it: the
// key mode, the editing keys and the suspend key.
void take_mode_as_found(terminal_state& terminal, const termios& found);

// The game's mode back on the terminal after a stop, once the game is in
// front again, made from the mode it finds there; in the background it
// waits for the next continue. True when the caller must draw the screen
// again (the alternate screen with it).
bool take_terminal_again(terminal_state& terminal);
