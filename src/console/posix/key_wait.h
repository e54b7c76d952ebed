#pragma once

// The POSIX console's two byte sources for the keystroke grammar: the
// terminal, byte by byte with the redraws answered while a key is awaited,
// and a pipe or a file, in blocks. Private to the POSIX form.

#include "frame_output.h"
#include "terminal.h"

#include "console/key_grammar.h"

#include <array>
#include <cstddef>
#include <string_view>

// A pipe's or a file's bytes read but not yet used.
struct block_reader {
  std::array<unsigned char, 4096> block{};
  std::size_t next = 0;
  std::size_t filled = 0;
  bool ended = false;
};

// One byte from the terminal. The screen drawn since the last wait goes out
// before it; a redraw asked for meanwhile draws `typed`, the name being
// typed, after the screen.
int terminal_byte(terminal_state& terminal, frame_output& output, std::string_view typed, byte_wait wait);

// A pipe or a file: once it has ended it stays ended.
int stream_byte(block_reader& source);
