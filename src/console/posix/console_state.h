#pragma once

// The POSIX console's state, made once by console_open and handed by
// reference to everything that reads or changes it. Private to the POSIX
// form.

#include "console_mode.h"
#include "frame_output.h"
#include "handler_shared.h"
#include "input_wait.h"
#include "terminal.h"

#include "console/key_grammar.h"

#include <streambuf>
#include <string>

struct posix_console {
  console_mode mode;       // decided once, in console_open
  handler_shared terminal; // what the signal handlers share (signals.cpp reaches it)
  terminal_keys keys;      // the terminal as the console reads it
  frame_output output{mode, terminal};
  input_block block;                         // bytes read but not yet handed to the grammar
  bool stream_ended = false;                 // a pipe or a file has ended
  input_state pending;                       // a byte held back by the grammar, the words left on a name line
  std::string typed;                         // the name being typed, drawn after the screen again
  std::string echo_held;                     // a name's echo for the terminal, written before the next wait
  bool cursor_reported = true;               // the terminal answered where its cursor is, and is asked again
  int returns_to_front = 0;                  // the terminal taken again after the game gave it back (a stop)
  std::streambuf* standard_output = nullptr; // std::cout's own, given back at the close
};
