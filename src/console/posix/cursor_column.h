#pragma once

// Where the terminal's cursor stands, asked of the terminal itself, for a
// name's echo where the screens go elsewhere (a pipe that a `tee` shows on
// the terminal, a file): only the terminal knows what is on it then.
// Private to the POSIX form.

#include "handler_shared.h"
#include "input_wait.h"
#include "terminal.h"

// The cursor's column, counted from 0, from the terminal's cursor position
// report (ESC [ 6 n, answered ESC [ row ; column R); -1 where no report came
// in time. The report is taken out of the input; the keys that came with
// it wait in `block` behind those already there.
int ask_cursor_column(handler_shared& terminal, const terminal_keys& keys, input_block& block);
