#pragma once

// What the signal handlers share with the rest of the POSIX console: the
// modes they give back or compare, what tells them whether a stop can be
// resumed, the pipe they leave their requests in, and the flags they set.
// Private to the POSIX form.

#include <array>
#include <csignal>

#include <sys/types.h>
#include <termios.h>

// The fields above the line are set in console_open before any handler is
// installed; the modes change again only in take_terminal_again, with the
// handlers held off. The flags below the line are written by the handlers.
struct handler_shared {
  termios found_mode{}; // given back on every way out
  termios key_mode{};   // the game's own, told apart from a mode set since
  // The parent the game was started by, and whether its process group is a
  // job that something can resume after a stop (group_can_be_resumed).
  pid_t parent = -1;
  bool group_resumable = false;
  // The terminal reports the mouse while the game's alternate screen is on
  // (console_mode::mouse), and stops with it.
  bool mouse = false;
  // A handler asks the input wait to report that the screen must be drawn
  // again (the terminal taken again first, after a stop) by writing here.
  std::array<int, 2> redraw_pipe{-1, -1};
  // ----
  volatile std::sig_atomic_t owned = 0;     // the game's mode is on the terminal
  volatile std::sig_atomic_t alternate = 0; // ... and its screen
  volatile std::sig_atomic_t stopping = 0;  // the stop handler is running
  volatile std::sig_atomic_t gone = 0;      // the terminal hung up
};
