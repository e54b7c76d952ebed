/*
 * Serves the console calls from one in-memory script, with key and word reads sharing its position
 * and read-ahead state.
 */
#include "scripted_console.h"

#include "console/console.h"
#include "console/key_grammar.h"
#include "support/byte_source.h"

#include <functional>
#include <iostream>

namespace {

byte_source script;
input_state input;

} // namespace

void set_script(const std::string& bytes) {
  script = piped(bytes);
  input = input_state{};
}

bool script_exhausted() { return script.ran_out; }

void console_open(const console_options& /*options*/) {}

void console_close() {}

void clear_screen() { std::cout << scripted_clear; }

// std::ref makes each read advance script itself rather than a copy of it.
int read_key() { return read_grouped_key(std::ref(script), input); }

void read_word(std::string& name) { read_line_word(std::ref(script), input, name); }
