#pragma once

// The POSIX console's signal handlers and the redraw requests they leave
// for the key wait. Private to the POSIX form.

#include "terminal.h"

// What the handlers ask of the key wait; a later request outranks an
// earlier one, except that nothing outranks taking the terminal back.
enum class redraw_request : char {
  none,
  draw_again,         // after a resize
  take_terminal_back, // after a stop or a continue; a redraw follows
};

// The pipe the handlers write their requests into; none where it cannot be
// had, and then nothing is drawn again.
void open_redraw_pipe(terminal_state& terminal);

// Hands `terminal` to the handlers for the rest of the run and installs
// them: every ending signal, a stop, a continue, a resize where the game
// has the full screen, and an uncaught exception.
void install_signal_handlers(terminal_state& terminal);

// Whether SIGTSTP reaches the game's handler: it was not ignored at start.
bool stop_signal_caught();

// The suspend key as the game reads it: the terminal given back first, then
// the game's whole process group stopped (a wrapper script with it), as the
// terminal's own key would; nothing where nothing could resume the game.
void stop_the_job(terminal_state& terminal);

// What the handlers asked for since the last look.
redraw_request take_redraw_requests(const terminal_state& terminal);
