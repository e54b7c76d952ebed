/*
 * Runs the command-line reader on made-up argument lists and compares the request, the exact
 * complaint and the mouse setting it returns. Tables hold the cases: one for what is asked for or
 * refused, one for the mouse alone. Further tests read several lists in a row, to show that a
 * refusal leaves nothing behind, and check the version and usage texts.
 */
#include "game/command_line.h"
#include "support/named_cases.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using named_cases::PrintTo;

// Takes the vector by value so that the program's name can go in front as argument 0 without
// changing the case's own list. The count includes that name: no arguments are passed as 1,
// {"--help"} as 2.
command_line read_arguments(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "tictactoe");
  return read_command_line(static_cast<int>(arguments.size()), arguments.data());
}

struct arguments_case {
  const char* name;
  std::vector<const char*> arguments;
  command_line_request request;
  // The whole text expected, byte for byte; empty when the arguments are accepted.
  std::string complaint;
};

class reading_the_command_line : public testing::TestWithParam<arguments_case> {};

TEST_P(reading_the_command_line, plays_only_without_arguments) {
  const command_line read_back = read_arguments(GetParam().arguments);
  EXPECT_EQ(read_back.request, GetParam().request);
  EXPECT_EQ(read_back.complaint, GetParam().complaint);
}

// Closes every refusal built by refused(); the leading space is part of it.
constexpr const char* hint = " (try 'tictactoe --help')";

// Builds a refusal from its middle part alone: "unknown option '-x'" becomes "tictactoe: unknown
// option '-x' (try 'tictactoe --help')".
arguments_case refused(const char* name, std::vector<const char*> arguments, const char* why) {
  return {name, std::move(arguments), command_line_request::not_understood,
          std::string("tictactoe: ") + why + hint};
}

// Options may be shortened, but a complaint about a value gives the full name: --vers=2 is
// reported as '--version'. An unknown option is reported without its value, so --colour=no gives
// '--colour'. One bad letter refuses the whole cluster, as in -hx, although -h alone is help.
// --no-mouse may be repeated or joined with --help, but two requests are too many. In complaints,
// control bytes are spelled out as text such as \x1b, including the C1 range both as a bare byte
// and as the pair 0xc2 0x9b, while the printable character 0xc3 0xa9 passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    arguments, reading_the_command_line,
    testing::Values(
        arguments_case{"none", {}, command_line_request::play, ""},
        arguments_case{"end_of_options", {"--"}, command_line_request::play, ""},
        arguments_case{"help", {"--help"}, command_line_request::help, ""},
        arguments_case{"help_short", {"-h"}, command_line_request::help, ""},
        arguments_case{"help_prefix", {"--he"}, command_line_request::help, ""},
        arguments_case{"version", {"--version"}, command_line_request::version, ""},
        arguments_case{"version_prefix", {"--vers"}, command_line_request::version, ""},
        arguments_case{"version_then_end", {"--version", "--"}, command_line_request::version, ""},
        arguments_case{"no_mouse", {"--no-mouse"}, command_line_request::play, ""},
        arguments_case{"no_mouse_prefix", {"--no"}, command_line_request::play, ""},
        arguments_case{"no_mouse_twice", {"--no-mouse", "--no-mouse"}, command_line_request::play, ""},
        arguments_case{"no_mouse_and_help", {"--no-mouse", "--help"}, command_line_request::help, ""},
        refused("unknown_long", {"--verbose"}, "unknown option '--verbose'"),
        refused("unknown_long_with_value", {"--colour=no"}, "unknown option '--colour'"),
        refused("unknown_short", {"-x"}, "unknown option '-x'"),
        refused("unknown_short_after_help", {"-hx"}, "unknown option '-x'"),
        refused("version_short", {"-v"}, "unknown option '-v'"),
        refused("value_for_help", {"--help=yes"}, "option '--help' takes no argument"),
        refused("value_for_version_prefix", {"--vers=2"}, "option '--version' takes no argument"),
        refused("value_for_no_mouse", {"--no-mouse=1"}, "option '--no-mouse' takes no argument"),
        refused("word_after_no_mouse", {"--no-mouse", "junk"}, "unexpected argument 'junk'"),
        refused("dash", {"-"}, "unexpected argument '-'"),
        refused("word_after_version", {"--version", "junk"}, "unexpected argument 'junk'"),
        refused("word_before_help", {"junk", "--help"}, "unexpected argument 'junk'"),
        // The first word ends the options: what follows it is never read as one.
        refused("word_before_an_unknown_option", {"foo", "--bogus"}, "unexpected argument 'foo'"),
        refused("option_after_end", {"--", "--help"}, "unexpected argument '--help'"),
        refused("two_requests", {"--help", "--version"}, "too many arguments"),
        // No byte of an argument may drive the terminal that shows the complaint.
        refused("escape_sequence_in_a_word", {"\x1b]2;title\x07"},
                "unexpected argument '\\x1b]2;title\\x07'"),
        refused("c1_controls_in_a_word",
                {"a\xc2\x9b"
                 "5m\x9d\xc3\xa9"},
                "unexpected argument 'a\\xc2\\x9b5m\\x9d\xc3\xa9'"),
        // Its last two bytes are in the C1 range, as the rest of a character.
        refused("three_byte_character_ending_in_c1_bytes", {"\xe3\x81\x82"},
                "unexpected argument '\xe3\x81\x82'"),
        refused("delete_in_a_word",
                {"a\x7f"
                 "b"},
                "unexpected argument 'a\\x7fb'"),
        refused("control_in_an_option", {"--bo\x1bgus"}, "unknown option '--bo\\x1bgus'"),
        refused("control_as_a_short_option", {"-\x1b"}, "unknown option '-\\x1b'")),
    named_cases::by_name);

struct mouse_case {
  const char* name;
  std::vector<const char*> arguments;
  bool mouse;
};

class the_mouse : public testing::TestWithParam<mouse_case> {};

// Looks only at the setting: the table above shows that --no-mouse by itself is still a request to
// play.
TEST_P(the_mouse, is_on_unless_no_mouse_asks_otherwise) {
  EXPECT_EQ(read_arguments(GetParam().arguments).console.mouse, GetParam().mouse);
}

// The default is on, and neither a shortened name nor a closing -- changes what --no-mouse does.
INSTANTIATE_TEST_SUITE_P(arguments, the_mouse,
                         testing::Values(mouse_case{"none", {}, true},
                                         mouse_case{"end_of_options", {"--"}, true},
                                         mouse_case{"no_mouse", {"--no-mouse"}, false},
                                         mouse_case{"no_mouse_prefix", {"--no-m"}, false},
                                         mouse_case{"no_mouse_then_end", {"--no-mouse", "--"}, false}),
                         named_cases::by_name);

// All three reads happen in one process, so any scan position kept between calls would show up in
// the second or third.
TEST(reading_the_command_line_again, starts_afresh_after_a_refusal_inside_a_cluster) {
  // The refusal of -x leaves the scan at the h of the same argument.
  ASSERT_EQ(read_arguments({"-xh"}).request, command_line_request::not_understood);
  // Has to be read from its own first character, not from where the refused cluster was left.
  EXPECT_EQ(read_arguments({"--version"}).request, command_line_request::version);
  // With no arguments there is nothing to scan, and no trace of the earlier refusal or version
  // request may remain.
  EXPECT_EQ(read_arguments({}).request, command_line_request::play);
}

TEST(command_line_texts, name_the_version_and_where_to_read_more) {
  // Adjacent literals are joined here, so TICTACTOE_VERSION must itself be a string literal.
  EXPECT_EQ(version_text(), "tictactoe " TICTACTOE_VERSION "\n");
  // rfind with position 0 can match only at the very start, so this tests how the text begins.
  EXPECT_EQ(usage_text().rfind("Usage: tictactoe [-h | --help | --version]\n", 0), 0U);
#ifdef _WIN32
  // The Windows text points to the README and must not mention a manual page; elsewhere it names
  // the page in section 6.
  EXPECT_NE(usage_text().find("README.txt"), std::string::npos);
  EXPECT_EQ(usage_text().find("man "), std::string::npos);
#else
  EXPECT_NE(usage_text().find("man 6 tictactoe"), std::string::npos);
#endif
  // The seven spaces are the width of "Usage: ", which lines the second form up under the first.
  EXPECT_NE(usage_text().find("\n       tictactoe [--no-mouse]\n"), std::string::npos);
  EXPECT_NE(usage_text().find("Shift"), std::string::npos);
  // Without a final newline the shell's prompt would follow on the same line.
  EXPECT_EQ(usage_text().back(), '\n');
}

} // namespace
