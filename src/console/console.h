#pragma once

#include <string>

// The one seam between the game and the platform. A POSIX and a Windows
// form are chosen at build time; in-process tests link a scripted form.
// The platform's forms hold what the game writes to standard output until
// it next reads a key or a word, and send it in one write.

// A key that names nothing: an escape sequence, a function or arrow key,
// a multi-byte character.
inline constexpr int key_unnamed = 256;
// Key input is over: end of file, a hung-up terminal, a read error.
inline constexpr int key_input_ended = -1;

// What the command line asks of the console.
struct console_options {
  // A click reads as the key of what it lands on, where the console
  // reports the mouse; off, the mouse is left to the console's own use.
  bool mouse = true;
};

// Takes over the terminal for the whole run; console_close gives it back
// as it was found. A write that fails ends the program with exit_failed.
void console_open(const console_options& options);
void console_close();

// Clears the console; what is written next starts at the top left.
void clear_screen();

// One keystroke, unechoed and without Enter: a character code,
// key_unnamed or key_input_ended.
int read_key();

// One whitespace-delimited word from standard input, typed with echo;
// the rest of the line waits for the next read. At the end of input the
// name keeps what it held.
void read_word(std::string& name);
