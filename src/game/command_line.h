#pragma once

#include "console/console.h"

#include <string>

// With no arguments the game starts. Anything else is a request to be
// answered before the terminal is touched.
enum class command_line_request { play, help, version, not_understood };

struct command_line {
  command_line_request request = command_line_request::play;
  std::string complaint; // for not_understood: one line saying why
  console_options console;
};

command_line read_command_line(int argc, const char* const* argv);

// What --help and --version print.
std::string usage_text();
std::string version_text();
