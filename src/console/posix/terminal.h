#pragma once

// The terminal as the POSIX console reads it: the mode the game sets on it,
// made from the mode found, the keys that mode leaves to the game, and
// taking the terminal again after a stop. Private to the POSIX form. What
// runs in a signal handler (giving it back) is in signals.cpp.

#include "console_mode.h"
#include "handler_shared.h"

#include "console/line_editor.h"

#include <sys/types.h>
#include <termios.h>

// What the console reads the terminal through, set in console_open; the
// keys change again with the mode found on each return to the front.
struct terminal_keys {
  // Where keys are read: the terminal opened again, non-blocking for the
  // game alone, so that the key mode can let a read wait for a key (VMIN 1)
  // as a shell that reads in it before the game gives it back expects;
  // standard input where it cannot be had, and then no read waits (VMIN 0).
  int key_fd = -1;
  // Where the typing of a name is written while the screens go elsewhere.
  int echo_fd = -1;
  // The terminal's suspend key (Ctrl+Z), read by the game itself where it
  // catches SIGTSTP, so that it gives the terminal back before the rest of
  // its job (a wrapper script) stops and the shell takes over; -1 where the
  // terminal sends the signal itself.
  int suspend_key = -1;
  bool reads_suspend_key = false;
  // The interrupt and quit keys of the mode found, where the game reads
  // them (console_mode::game_reads_signal_keys); -1 elsewhere.
  int interrupt_key = -1;
  int quit_key = -1;
  line_editing_keys editing{};
};

// What the key mode leaves to the terminal and what it leaves to the game.
struct key_mode_choices {
  bool reads_wait = false;   // a read waits for a key (see key_fd)
  bool suspend_read = false; // the game reads the suspend key
  bool signals_read = false; // the game reads every signal key: the terminal sends none
};

// Keys unechoed as they come, signals on but those the game reads.
termios key_mode_from(const termios& found, key_mode_choices choices);
// The suspend key of the mode as found, or -1.
int suspend_key_from(const termios& found);
// The editing keys of the mode as found.
line_editing_keys editing_keys_from(const termios& found);
// Whether anything can continue the game's process group once it stops.
bool group_can_be_resumed(pid_t parent);

// `found` as the mode the game gives back, and what it makes of it: the
// key mode, the editing keys and the signal keys the game reads.
void take_mode_as_found(const console_mode& mode, handler_shared& shared, terminal_keys& keys,
                        const termios& found);

// The game's mode back on the terminal after a stop, once the game is in
// front again, made from the mode it finds there; in the background it
// waits for the next continue. True where the game has the terminal again.
bool take_terminal_again(const console_mode& mode, handler_shared& shared, terminal_keys& keys);
