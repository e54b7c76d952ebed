#include "game/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct arguments_case {
  std::vector<const char*> arguments;
  command_line_request request;
  std::string complaint;
};

class reading_the_command_line : public testing::TestWithParam<arguments_case> {};

TEST_P(reading_the_command_line, plays_only_without_arguments) {
  std::vector<const char*> argv{"tictactoe"};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const command_line read = read_command_line(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(read.request, GetParam().request);
  EXPECT_EQ(read.complaint, GetParam().complaint);
}

constexpr const char* hint = " (try 'tictactoe --help')";

INSTANTIATE_TEST_SUITE_P(
    arguments, reading_the_command_line,
    testing::Values(arguments_case{{}, command_line_request::play, ""},
                    arguments_case{{"--help"}, command_line_request::help, ""},
                    arguments_case{{"-h"}, command_line_request::help, ""},
                    arguments_case{{"--version"}, command_line_request::version, ""},
                    arguments_case{{"--verbose"},
                                   command_line_request::not_understood,
                                   std::string("tictactoe: unknown option '--verbose'") + hint},
                    arguments_case{{"-"},
                                   command_line_request::not_understood,
                                   std::string("tictactoe: unexpected argument '-'") + hint},
                    arguments_case{{"--help", "--version"},
                                   command_line_request::not_understood,
                                   std::string("tictactoe: too many arguments") + hint}));

TEST(command_line_texts, name_the_version_and_the_manual_page) {
  EXPECT_EQ(version_text(), "tictactoe " TICTACTOE_VERSION "\n");
  EXPECT_NE(usage_text().find("man 6 tictactoe"), std::string::npos);
  EXPECT_EQ(usage_text().back(), '\n');
}

} // namespace
