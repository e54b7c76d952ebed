#pragma once

// The POSIX console's two byte sources for the keystroke grammar: the
// terminal, byte by byte with the redraws answered while a key is awaited,
// and a pipe or a file, in blocks. Private to the POSIX form.

#include "frame_output.h"
#include "terminal.h"

#include "console/key_grammar.h"

#include <array>
#include <cstddef>
#include <string>

// A pipe's or a file's bytes read but not yet used.
struct block_reader {
  std::array<unsigned char, 4096> block{};
  std::size_t next = 0;
  std::size_t filled = 0;
  bool ended = false;
};

// The name being typed, which a redraw draws after the screen; it tells
// the name's editor that it did.
struct name_typing {
  std::string text;
  bool drawn_again = false;
};

// One byte from the terminal. The screen drawn since the last wait goes out
// before it; a redraw asked for meanwhile draws the name being typed after
// the screen.
int terminal_byte(terminal_state& terminal, frame_output& output, name_typing& typing, byte_wait wait);

// A pipe or a file: once it has ended it stays ended.
int stream_byte(block_reader& source);
