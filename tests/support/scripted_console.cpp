#include "scripted_console.h"

#include "console/console.h"
#include "console/stream_input.h"

#include <iostream>

namespace {

std::string script;
std::size_t next = 0;
bool exhausted = false;
input_state input;

// Every byte is there at once, as through a pipe.
int script_byte(byte_wait /*wait*/) {
  if (next == script.size()) {
    exhausted = true;
    return key_input_ended;
  }
  return static_cast<unsigned char>(script[next++]);
}

} // namespace

void set_script(const std::string& bytes) {
  script = bytes;
  next = 0;
  exhausted = false;
  input = input_state{};
}

bool script_exhausted() { return exhausted; }

void console_open() {}

void console_close() {}

void clear_screen() { std::cout << scripted_clear; }

int read_key() { return read_grouped_key(script_byte, input); }

void read_word(std::string& name) { read_line_word(script_byte, input, name); }
