#include "console/key_grammar.h"
#include "support/byte_source.h"
#include "support/named_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

namespace {

using named_cases::PrintTo;

std::vector<int> stream_keys(const std::string& bytes) {
  byte_source source = piped(bytes);
  input_state state;
  std::vector<int> keys;
  for (int key = read_grouped_key(std::ref(source), state); key != key_input_ended;
       key = read_grouped_key(std::ref(source), state)) {
    keys.push_back(key);
  }
  return keys;
}

struct grouping_case {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

class stream_grouping : public testing::TestWithParam<grouping_case> {};

TEST_P(stream_grouping, makes_one_key_of_each_keystroke) {
  EXPECT_EQ(stream_keys(GetParam().bytes), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    keystrokes, stream_grouping,
    testing::Values(grouping_case{"digits", "159", {'1', '5', '9'}},
                    grouping_case{"f5_then_digit", "\x1b[15~3", {key_unnamed, '3'}},
                    grouping_case{"f1_f3", "\x1b[11~\x1b[13~", {key_unnamed, key_unnamed}},
                    grouping_case{"arrow", "\x1b[A7", {key_unnamed, '7'}},
                    grouping_case{"linux_console_f1", "\x1b[[A7", {key_unnamed, '7'}},
                    grouping_case{"linux_console_cut_short",
                                  "\x1b[["
                                  "5",
                                  {key_unnamed, '5'}},
                    grouping_case{"modified_arrow", "\x1b[1;5C2", {key_unnamed, '2'}},
                    grouping_case{"ss3_function_key", "\x1bOP4", {key_unnamed, '4'}},
                    grouping_case{"ss3_with_parameters", "\x1bO1;5P6", {key_unnamed, '6'}},
                    grouping_case{"alt_f5", "\x1b\x1b[15~3", {key_unnamed, '3'}},
                    grouping_case{"alt_ss3_key", "\x1b\x1bO1;5P2", {key_unnamed, '2'}},
                    grouping_case{"alt_escape_then_digit",
                                  "\x1b\x1b"
                                  "4",
                                  {key_unnamed, '4'}},
                    grouping_case{"alt_two_byte_character",
                                  "\x1b\xc5\xa1"
                                  "9",
                                  {key_unnamed, '9'}},
                    grouping_case{"csi_with_intermediate", "\x1b[ q1", {key_unnamed, '1'}},
                    // urxvt's Ctrl+Shift+F5 ends in the lowest final byte, "@".
                    grouping_case{"urxvt_ctrl_shift_f5", "\x1b[15@3", {key_unnamed, '3'}},
                    grouping_case{"alt_digit",
                                  "\x1b"
                                  "52",
                                  {key_unnamed, '2'}},
                    grouping_case{"lone_escape_at_end", "1\x1b", {'1', 0x1b}},
                    grouping_case{"cut_sequence", "\x1b[1\n5", {key_unnamed, '\n', '5'}},
                    grouping_case{"two_byte_character",
                                  "\xc5\xa1"
                                  "6",
                                  {key_unnamed, '6'}},
                    grouping_case{"four_byte_character",
                                  "\xf0\x9f\x98\x80"
                                  "8",
                                  {key_unnamed, '8'}},
                    grouping_case{"broken_character",
                                  "\xe2"
                                  "8",
                                  {key_unnamed, '8'}},
                    grouping_case{"stray_byte",
                                  "\x80\xff"
                                  "1",
                                  {0x80, 0xff, '1'}},
                    grouping_case{"osc_to_bell", "\x1b]0;PWNED\a5", {key_unnamed, '5'}},
                    grouping_case{"osc_to_string_terminator", "\x1b]2;1234\x1b\\6", {key_unnamed, '6'}},
                    grouping_case{"osc_52_clipboard", "\x1b]52;c;MTIzNDU2Nzg5\a7", {key_unnamed, '7'}},
                    grouping_case{"dcs_apc_pm_sos",
                                  "\x1bP1$r0m\x1b\\\x1b_1\x1b\\\x1b^2\x1b\\\x1bX3\x1b\\4",
                                  {key_unnamed, key_unnamed, key_unnamed, key_unnamed, '4'}},
                    grouping_case{
                        "string_ended_by_a_sequence_takes_it_along", "\x1b]0;12\x1b[A3", {key_unnamed, '3'}},
                    grouping_case{"nul_byte",
                                  std::string("\0"
                                              "1",
                                              2),
                                  {0, '1'}}),
    named_cases::by_name);

// A terminal hands over what was typed so far; the rest of a key may not come.
TEST(terminal_grouping, takes_escape_alone_when_nothing_follows_in_time) {
  byte_source source{{0x1b, no_byte, '5', 0x1b, '[', '2', no_byte, '6'}};
  input_state state;
  EXPECT_EQ(read_grouped_key(std::ref(source), state), 0x1b);
  EXPECT_EQ(read_grouped_key(std::ref(source), state), '5');
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_unnamed);
  EXPECT_EQ(read_grouped_key(std::ref(source), state), '6');
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_input_ended);
}

TEST(terminal_grouping, a_string_cut_short_by_a_pause_ends_there) {
  byte_source source{{0x1b, ']', '0', ';', '1', no_byte, '2', 0x1b, ']', '3', 0x1b, no_byte, '4'}};
  input_state state;
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_unnamed);
  EXPECT_EQ(read_grouped_key(std::ref(source), state), '2');
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_unnamed);
  EXPECT_EQ(read_grouped_key(std::ref(source), state), '4');
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_input_ended);
}

TEST(terminal_grouping, reports_the_end_after_a_key_it_cut_short) {
  byte_source source{{0xc5, key_input_ended}};
  input_state state;
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_unnamed);
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_input_ended);
}

TEST(terminal_grouping, an_escape_prefix_cut_short_is_one_key) {
  // Alt+Esc, and Alt+[ with nothing after it in time.
  byte_source source{{0x1b, 0x1b, no_byte, '7', 0x1b, 0x1b, '[', no_byte, '8'}};
  input_state state;
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_unnamed);
  EXPECT_EQ(read_grouped_key(std::ref(source), state), '7');
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_unnamed);
  EXPECT_EQ(read_grouped_key(std::ref(source), state), '8');
}

// Names and keys from one stream, as a paste or a pipe gives them.
struct mixed_read {
  byte_source source;
  input_state state{};
  std::string word = "before";

  int key() { return read_grouped_key(std::ref(source), state); }
  std::string name() {
    read_line_word(std::ref(source), state, word);
    return word;
  }
};

TEST(line_words, a_name_line_leaves_what_follows_it_to_the_keys) {
  mixed_read read{piped("2ana marko\n1425\n3")};
  EXPECT_EQ(read.key(), '2');
  EXPECT_EQ(read.name(), "ana");
  EXPECT_EQ(read.name(), "marko");
  EXPECT_EQ(read.key(), '1');
  EXPECT_EQ(read.key(), '4');
  EXPECT_EQ(read.source.next, 13u);
}

TEST(line_words, a_byte_held_past_a_key_starts_the_name_line) {
  // The cut character leaves "a" held; it is the name's first letter.
  mixed_read read{piped("\xe2"
                        "ana\n")};
  EXPECT_EQ(read.key(), key_unnamed);
  EXPECT_EQ(read.name(), "ana");
}

TEST(line_words, the_end_of_input_keeps_the_name_and_a_last_line_counts) {
  mixed_read ended{piped("  \n\n")};
  EXPECT_EQ(ended.name(), "before");
  EXPECT_EQ(ended.name(), "before");
  mixed_read last_line{piped("\n ivo")};
  EXPECT_EQ(last_line.name(), "ivo");
  EXPECT_EQ(last_line.name(), "ivo");
}

TEST(line_words, an_ended_read_leaves_a_later_one_free_to_wait_again) {
  // A terminal ends one read on Ctrl+D and then gives bytes again.
  byte_source source{{'a', 'n', key_input_ended, 'i', 'v', 'o', '\n'}};
  input_state state;
  std::string word;
  read_line_word(std::ref(source), state, word);
  EXPECT_EQ(word, "an");
  read_line_word(std::ref(source), state, word);
  EXPECT_EQ(word, "ivo");
}

TEST(line_words, a_word_left_on_the_line_is_waiting_and_blanks_are_not) {
  byte_source source = piped("ana marko  \nivo\n");
  input_state state;
  std::string word;
  EXPECT_FALSE(word_waiting(state));
  read_line_word(std::ref(source), state, word);
  EXPECT_TRUE(word_waiting(state));
  read_line_word(std::ref(source), state, word);
  EXPECT_EQ(word, "marko");
  EXPECT_FALSE(word_waiting(state));
  read_line_word(std::ref(source), state, word);
  EXPECT_EQ(word, "ivo");
  EXPECT_FALSE(word_waiting(state));
}

} // namespace
