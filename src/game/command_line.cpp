#include "command_line.h"

#include "console/program.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace {

// --version and --no-mouse have no short form; their codes are no character.
constexpr int help_option = 'h';
constexpr int version_option = 0x100;
constexpr int no_mouse_option = 0x101;

// The last line of --help: where to read more on this platform.
#ifdef _WIN32
constexpr const char* more_help = "More in README.txt, beside tictactoe.exe.\n";
#else
constexpr const char* more_help = "The manual page: man 6 tictactoe\n";
#endif

constexpr std::array<option, 4> long_options{{
    {"help", no_argument, nullptr, help_option},
    {"version", no_argument, nullptr, version_option},
    {"no-mouse", no_argument, nullptr, no_mouse_option},
    {nullptr, 0, nullptr, 0},
}};

// An argument as the complaint shows it: a control byte, which a terminal
// could act on (an escape sequence setting its title, say), is written as
// \xNN. C1 controls count too, as UTF-8 and as a byte of their own; the
// rest of a UTF-8 character stays as it is.
std::string shown(std::string_view argument) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string text;
  unsigned char before = 0;
  for (std::size_t at = 0; at < argument.size(); ++at) {
    const auto byte = static_cast<unsigned char>(argument[at]);
    const bool utf8_c1 = byte == 0xc2 && at + 1 < argument.size() &&
                         static_cast<unsigned char>(argument[at + 1]) >= 0x80 &&
                         static_cast<unsigned char>(argument[at + 1]) <= 0x9f;
    const bool lone_c1 = byte >= 0x80 && byte <= 0x9f && before < 0x80;
    if (byte < 0x20 || byte == 0x7f || utf8_c1 || lone_c1) {
      const int count = utf8_c1 ? 2 : 1;
      for (int each = 0; each < count; ++each) {
        const auto escaped = static_cast<unsigned char>(argument[at + static_cast<std::size_t>(each)]);
        text += "\\x";
        text += digits[escaped >> 4U];
        text += digits[escaped & 0xfU];
      }
      at += static_cast<std::size_t>(count - 1);
      before = 0;
      continue;
    }
    text += static_cast<char>(byte);
    before = byte;
  }
  return text;
}

command_line not_understood(const std::string& why) {
  return {.request = command_line_request::not_understood,
          .complaint =
              std::string(program_name) + ": " + why + " (try '" + std::string(program_name) + " --help')",
          .console = {}};
}

// What getopt_long refused: `argument` is the one it stopped in, `code`
// the refused short option, or the long option given an argument, or 0.
std::string refusal(std::string_view argument, int code) {
  if (!argument.starts_with("--")) {
    return "unknown option '-" + shown(std::string(1, static_cast<char>(code))) + "'";
  }
  const auto* known = std::find_if(long_options.begin(), long_options.end(), [code](const option& each) {
    return each.name != nullptr && each.val == code;
  });
  if (known != long_options.end()) {
    return "option '--" + std::string(known->name) + "' takes no argument";
  }
  return "unknown option '" + shown(argument.substr(0, argument.find('='))) + "'";
}

} // namespace

command_line read_command_line(int argc, const char* const* argv) {
  // getopt_long wants pointers it may reorder; it never writes into the
  // strings, so a copy of the pointers is all it needs.
  std::vector<char*> arguments;
  arguments.reserve(static_cast<std::size_t>(argc) + 1);
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(const_cast<char*>(argv[i]));
  }
  arguments.push_back(nullptr);
  // One line of our own instead of getopt's message; optind 0 starts a scan
  // afresh, even one that an earlier call left inside "-xh".
  opterr = 0;
  optind = 0;
  command_line_request request = command_line_request::play;
  console_options console;
  int requests = 0;
  // "+": the first word that is no option ends the options, as "--" does.
  for (;;) {
    const int code = getopt_long(argc, arguments.data(), "+h", long_options.data(), nullptr);
    if (code == -1) {
      break;
    }
    if (code == '?') {
      return not_understood(refusal(arguments[static_cast<std::size_t>(optind - 1)], optopt));
    }
    if (code == no_mouse_option) {
      console.mouse = false;
      continue;
    }
    request = code == help_option ? command_line_request::help : command_line_request::version;
    ++requests;
  }
  if (optind < argc) {
    return not_understood("unexpected argument '" + shown(arguments[static_cast<std::size_t>(optind)]) + "'");
  }
  if (requests > 1) {
    return not_understood("too many arguments");
  }
  return {.request = request, .complaint = {}, .console = console};
}

std::string usage_text() {
  return "Usage: " + std::string(program_name) +
         " [-h | --help | --version]\n"
         "       " +
         std::string(program_name) +
         " [--no-mouse]\n"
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
         "Where the terminal or console reports the mouse, a click on a cell or on\n"
         "a key of the guide, a choice or an answer acts as that key. --no-mouse\n"
         "leaves the mouse to the terminal's own selection of text (most terminals\n"
         "select with Shift held all the same).\n"
         "\n"
         "Exit status: 0 when closed with 3, 1 when key input ends, 2 when\n"
         "writing fails or the command line is not understood.\n"
         "\n" +
         std::string(more_help);
}

std::string version_text() { return std::string(program_name) + " " + std::string(program_version) + "\n"; }
