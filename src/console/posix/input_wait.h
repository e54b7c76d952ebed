#pragma once

// The POSIX console's wait for input: bytes read in blocks, from the
// terminal or from a pipe or a file. The wait reports what it saw and
// writes nothing; the console decides what to draw. Private to the POSIX
// form.

#include "handler_shared.h"

#include <cstddef>
#include <string>
#include <string_view>

// Bytes read but not yet used. A read takes all that is there, up to
// block_size, so that a paste costs a read a block and not one a byte.
struct input_block {
  static constexpr std::size_t block_size = 16384;
  std::string bytes;
  std::size_t next = 0;

  [[nodiscard]] bool empty() const { return next >= bytes.size(); }
  int take() { return static_cast<unsigned char>(bytes[next++]); }
  // What is left to use, the bytes already taken dropped.
  [[nodiscard]] std::string_view rest() const { return std::string_view(bytes).substr(next); }
};

// What a wait saw.
enum class input_event {
  bytes,      // the block holds new bytes
  no_bytes,   // nothing came in time
  ended,      // the end of input: end of file, a hung-up terminal, a read error
  draw_again, // a resize, a continue, or the front again: the screen must be drawn again
};

// A monotonic clock in milliseconds, for the deadline of the rest of a key.
long long now_ms();

// The bytes the terminal has now, without waiting: no_bytes where it has
// none, or where the game is away from the front, where a read would stop it.
// Where `watch_redraws`, a handler's request that is already there comes
// first, as draw_again: keys typed after a resize are taken at its width.
input_event read_terminal_now(handler_shared& terminal, int key_fd, input_block& block, bool watch_redraws);

// Waits for bytes from the terminal until `deadline_ms` (below 0: as long
// as it takes). Where `watch_redraws`, a handler's request ends the wait as
// draw_again, and so does coming back to the front after being put in the
// background while running: a shell's fg sends no continue to a job that
// runs.
input_event wait_for_terminal(handler_shared& terminal, int key_fd, input_block& block, long long deadline_ms,
                              bool watch_redraws);

// The next block of a pipe or a file; once ended it stays ended.
input_event read_stream(input_block& block, bool& ended);
