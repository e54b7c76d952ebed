#include "command_line.h"

#include <string_view>

command_line read_command_line(int argc, const char* const* argv) {
  if (argc <= 1) {
    return {};
  }
  const std::string_view first = argv[1];
  if (argc == 2 && (first == "--help" || first == "-h")) {
    return {.request = command_line_request::help, .complaint = {}};
  }
  if (argc == 2 && first == "--version") {
    return {.request = command_line_request::version, .complaint = {}};
  }
  std::string complaint = "tictactoe: ";
  if (argc > 2) {
    complaint += "too many arguments";
  } else if (first.starts_with('-') && first != "-") {
    complaint += "unknown option '" + std::string(first) + "'";
  } else {
    complaint += "unexpected argument '" + std::string(first) + "'";
  }
  complaint += " (try 'tictactoe --help')";
  return {.request = command_line_request::not_understood, .complaint = complaint};
}

std::string usage_text() {
  return "Usage: tictactoe [--help | --version]\n"
         "\n"
         "Noughts and crosses for the text console, in Serbo-Croatian without\n"
         "diacritics. The title screen offers a series against the computer (1),\n"
         "a series of two players sharing the keyboard (2), or closing (3).\n"
         "\n"
         "Keys act at once, without Enter: 1 to 9 place a mark, laid out like the\n"
         "board (1 top left, 9 bottom right); after each game 1 plays on and 2\n"
         "goes back to the title. Names are one word each, ended with Enter.\n"
         "Ctrl+C quits at any time.\n"
         "\n"
         "Exit status: 0 when closed with 3, 1 when key input ends, 2 when\n"
         "writing fails or the command line is not understood.\n"
         "\n"
         "The manual page: man 6 tictactoe\n";
}

std::string version_text() { return "tictactoe " TICTACTOE_VERSION "\n"; }
