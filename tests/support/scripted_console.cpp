#include "scripted_console.h"

#include "console/console.h"
#include "console/stream_input.h"

#include <iostream>
#include <sstream>

namespace {

std::istringstream script;
std::istringstream name_line;
int held = no_byte;

} // namespace

void set_script(const std::string& input) {
  script.clear();
  script.str(input);
  name_line.clear();
  name_line.str("");
  held = no_byte;
}

bool script_exhausted() { return script.eof(); }

void console_open() {}

void console_close() {}

void clear_screen() { std::cout << scripted_clear; }

int read_key() { return read_stream_key(script, held); }

void read_word(std::string& name) { read_line_word(script, name_line, name); }
