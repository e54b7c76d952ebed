// The real executable's answers to its command line, given before any
// game starts.
#include "support/named_cases.h"
#include "terminal/terminal_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using named_cases::PrintTo;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

struct command_line_case {
  std::vector<std::string> arguments;
  int status;
  // An empty string here means that nothing at all may be printed.
  const char* output_start; // what standard output starts with
  const char* error;        // all of standard error
};

// Named by its words: "--version junk" is long_version_junk.
std::string name_of(const command_line_case& line) {
  std::string name;
  for (const std::string& argument : line.arguments) {
    // The index equals the number of leading dashes; a bare "--" gives npos, so its word is
    // "dashes_".
    const std::size_t dashes = argument.find_first_not_of('-');
    std::string word = dashes == 0 ? "" : dashes == 1 ? "short_" : dashes == 2 ? "long_" : "dashes_";
    // Clamping npos to the size keeps substr from throwing: "--" leaves no letters, and {"--",
    // "--help"} is named dashes__long_help.
    for (const char letter : argument.substr(std::min(dashes, argument.size()))) {
      // GoogleTest takes only letters, digits and underscores in these names, so "--help=yes"
      // becomes long_help_yes.
      word += std::isalnum(static_cast<unsigned char>(letter)) != 0 ? letter : '_';
    }
    name += (name.empty() ? "" : "_") + word;
  }
  // GoogleTest rejects an empty name, which a case without arguments would otherwise get.
  return name.empty() ? "none" : name;
}

class command_lines : public testing::TestWithParam<command_line_case> {};

TEST_P(command_lines, answer_without_starting_the_game) {
  // Should the game start after all, the 3 closes it from the title, and its screens then fail the
  // output checks.
  const piped_run run = run_piped("3", {.arguments = GetParam().arguments});
  EXPECT_TRUE(exited_with(run.status, GetParam().status));
  EXPECT_THAT(run.output, StartsWith(GetParam().output_start));
  // StartsWith("") matches any text, so this line is what holds the refused command lines to an
  // empty standard output.
  EXPECT_EQ(run.output.empty(), std::string(GetParam().output_start).empty());
  EXPECT_THAT(run.output, Not(HasSubstr("\x1b")));
  EXPECT_EQ(run.errors, GetParam().error);
}

// Abbreviations such as --he must answer like the full option. With "--version junk" the stray
// word wins and no version is printed; after a bare "--", even --help counts as an argument.
INSTANTIATE_TEST_SUITE_P(
    arguments, command_lines,
    testing::Values(
        command_line_case{{"--help"}, 0, "Usage: tictactoe [-h | --help | --version]\n", ""},
        command_line_case{{"-h"}, 0, "Usage: tictactoe [-h | --help | --version]\n", ""},
        command_line_case{{"--he"}, 0, "Usage: tictactoe [-h | --help | --version]\n", ""},
        command_line_case{{"--version"}, 0, "tictactoe " TICTACTOE_VERSION "\n", ""},
        command_line_case{{"--vers"}, 0, "tictactoe " TICTACTOE_VERSION "\n", ""},
        command_line_case{{"-x"}, 2, "", "tictactoe: unknown option '-x' (try 'tictactoe --help')\n"},
        command_line_case{
            {"--help=yes"}, 2, "", "tictactoe: option '--help' takes no argument (try 'tictactoe --help')\n"},
        command_line_case{
            {"game"}, 2, "", "tictactoe: unexpected argument 'game' (try 'tictactoe --help')\n"},
        command_line_case{
            {"--version", "junk"}, 2, "", "tictactoe: unexpected argument 'junk' (try 'tictactoe --help')\n"},
        command_line_case{
            {"--", "--help"}, 2, "", "tictactoe: unexpected argument '--help' (try 'tictactoe --help')\n"}),
    named_cases::by_name);

// --no-mouse is no request: the game starts, and plays as without it.
TEST(no_mouse, plays_the_same_game) {
  // Ana wins the top row, goes back to the title and closes.
  const std::string keys = "2ana marko\n14253"
                           "2"
                           "3";
  // Same keys, no option: the reference for the comparison below.
  const piped_run plain = run_piped(keys, {});
  const piped_run without_mouse = run_piped(keys, {.arguments = {"--no-mouse"}});
  EXPECT_TRUE(exited_with(without_mouse.status, 0));
  // Shows that the title was really drawn; two empty outputs would also compare equal.
  EXPECT_THAT(without_mouse.output, HasSubstr("3. Zatvori"));
  EXPECT_EQ(without_mouse.output, plain.output);
  EXPECT_EQ(without_mouse.errors, "");
}

} // namespace
