#pragma once

// The POSIX console's signal handlers, what they call, and the redraw
// requests they leave for the input wait. Private to the POSIX form.

#include "handler_shared.h"

#include <string_view>

#include <termios.h>

// ---- safe in a signal handler, and called from one -----------------------

// All of the bytes to standard output, or false with errno set. It waits
// for as long as output is stopped (Ctrl+S), so no handler calls it.
bool write_all(std::string_view bytes);
// The game's process group is in front on the terminal, or the terminal
// is no controlling one and has no front.
bool in_foreground();
// A terminal that has hung up takes no mode, and nothing is left to do then.
bool set_terminal_mode(const termios& mode);
// The game's own mode is `now`: nobody has set another since.
bool is_key_mode(const handler_shared& shared, const termios& now);
// The screen and the mode as they were found, where the game holds them: in
// front, or just put behind by a shell that saw its job stop. Never waits
// without end: output stopped (Ctrl+S) is started again after a while.
void give_terminal_back(handler_shared& terminal);
// A stop is honoured: the game's group was resumable when it started, and
// its parent has not gone since (a game handed to init is orphaned).
bool stop_can_be_resumed(const handler_shared& terminal);

// ---- outside the handlers -------------------------------------------------

// The pipe the handlers write into when the screen must be drawn again
// (after a resize, a stop or a continue); none where it cannot be had, and
// then nothing is drawn again.
void open_redraw_pipe(handler_shared& terminal);

// Hands `terminal` to the handlers for the rest of the run and installs
// them: every ending signal, a stop, a continue, a resize where the game
// redraws on one, and an uncaught exception.
void install_signal_handlers(handler_shared& terminal, bool redraws_on_resize);

// Whether SIGTSTP reaches the game's handler: it was not ignored at start.
bool stop_signal_caught();

// The suspend key as the game reads it: the terminal given back first, then
// the game's whole process group stopped (a wrapper script with it), as the
// terminal's own key would; nothing where nothing could resume the game.
void stop_the_job(handler_shared& terminal);

// Whether a handler asked for a redraw since the last look; the requests
// are taken.
bool take_redraw_requests(const handler_shared& terminal);
