/*
 * Checks how input bytes are grouped into keys: a plain byte is a key by itself, while an escape
 * sequence or a multi-byte character counts as one key_unnamed. One group of tests reads a string
 * stream, where the next byte is there at once or the input is over; the other uses a source that
 * can also report a pause. A byte that was read but did not belong to the key waits in held for
 * the next call, so one held has to serve a whole run.
 */
#include "console/stream_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

namespace {

// Keys as read from a pipe: every byte is there, nothing waits.
std::vector<int> stream_keys(const std::string& bytes) {
  std::istringstream in(bytes);
  // Has to outlive the single call. In the bytes 0xe2 '8' the 8 is read as the rest of a
  // character, proves not to belong to it, and must come back as the next key.
  int held = no_byte;
  std::vector<int> keys;
  // The end marker stops the loop without being stored, so the expected lists leave it out.
  for (int key = read_stream_key(in, held); key != key_input_ended; key = read_stream_key(in, held)) {
    keys.push_back(key);
  }
  return keys;
}

struct grouping_case {
  const char* name;
  // A std::string because nul_byte needs an explicit length to keep its zero byte. Some literals
  // are split after an escape, since a hex escape swallows every hex digit behind it: "\x1b52" in
  // one piece would be a single escape, not three bytes.
  std::string bytes;
  // Bytes appear as 0 to 255, so 0xff is expected as 255 and not as a negative char.
  std::vector<int> keys;
};

class stream_grouping : public testing::TestWithParam<grouping_case> {};

TEST_P(stream_grouping, makes_one_key_of_each_keystroke) {
  EXPECT_EQ(stream_keys(GetParam().bytes), GetParam().keys);
}

// A digit behind a sequence shows where the key ended: stopping too early would leave extra keys,
// too late would swallow the digit. In cut_sequence the newline breaks off "\x1b[1" and is still a
// key itself. Esc stays 0x1b at the end of input, but Esc and 5 together make one unnamed key. The
// case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(keystrokes, stream_grouping,
                         testing::Values(grouping_case{"digits", "159", {'1', '5', '9'}},
                                         grouping_case{"f5_then_digit", "\x1b[15~3", {key_unnamed, '3'}},
                                         grouping_case{
                                             "f1_f3", "\x1b[11~\x1b[13~", {key_unnamed, key_unnamed}},
                                         grouping_case{"arrow", "\x1b[A7", {key_unnamed, '7'}},
                                         grouping_case{"modified_arrow", "\x1b[1;5C2", {key_unnamed, '2'}},
                                         grouping_case{"ss3_function_key", "\x1bOP4", {key_unnamed, '4'}},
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
                                         grouping_case{"nul_byte",
                                                       std::string("\0"
                                                                   "1",
                                                                   2),
                                                       {0, '1'}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal hands over what was typed so far; the rest of a key may not come.
struct timed_source {
  // A no_byte among them stands for a pause in which nothing more arrived.
  std::vector<int> bytes;
  std::size_t next = 0;
  // Ignores its argument, and once the bytes are used up reports the end on each further call.
  int operator()(bool) { return next < bytes.size() ? bytes[next++] : key_input_ended; }
};

TEST(terminal_grouping, takes_escape_alone_when_nothing_follows_in_time) {
  // The first pause leaves Esc alone, the second cuts "\x1b[2" short. Each is used up with the key
  // it ends, so 5 and 6 follow without an empty key between.
  timed_source source{{0x1b, no_byte, '5', 0x1b, '[', '2', no_byte, '6'}};
  int held = no_byte;
  // std::ref keeps this one source behind all the calls; a copy would not move next forward here.
  EXPECT_EQ(read_grouped_key(std::ref(source), held), 0x1b);
  EXPECT_EQ(read_grouped_key(std::ref(source), held), '5');
  EXPECT_EQ(read_grouped_key(std::ref(source), held), key_unnamed);
  EXPECT_EQ(read_grouped_key(std::ref(source), held), '6');
  EXPECT_EQ(read_grouped_key(std::ref(source), held), key_input_ended);
}

TEST(terminal_grouping, reports_the_end_after_a_key_it_cut_short) {
  // 0xc5 opens a two-byte character whose second byte does not come. The end met there must
  // neither hide the key already begun nor get lost.
  timed_source source{{0xc5, key_input_ended}};
  int held = no_byte;
  EXPECT_EQ(read_grouped_key(std::ref(source), held), key_unnamed);
  EXPECT_EQ(read_grouped_key(std::ref(source), held), key_input_ended);
}

} // namespace
