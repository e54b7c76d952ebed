#include "console/windows/ending.h"
#include "console/windows/getch_input.h"
#include "support/named_cases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using named_cases::PrintTo;

// Codes in the order _getch would give them; EOF once they run out.
std::vector<int> keys_from(const std::vector<int>& codes) {
  std::size_t next = 0;
  // key_from_codes takes this lambda by value, but `next` is captured by reference, so the place
  // in the list carries over from one key to the next.
  const auto next_code = [&] { return next < codes.size() ? codes[next++] : EOF; };
  std::vector<int> keys;
  // The end marker stops the loop and is not stored. Since next_code repeats EOF for good once the
  // list is used up, the loop finishes for any list.
  for (int key = key_from_codes(next_code); key != key_input_ended; key = key_from_codes(next_code)) {
    keys.push_back(key);
  }
  return keys;
}

struct codes_case {
  const char* name;
  std::vector<int> codes;
  std::vector<int> keys;
};

class getch_codes : public testing::TestWithParam<codes_case> {};

TEST_P(getch_codes, make_one_key_of_each_keystroke) {
  EXPECT_EQ(keys_from(GetParam().codes), GetParam().keys);
}

// In "end_after_a_first_code" the EOF is swallowed as the second half of the pair, so 0xe0 still
// makes an unnamed key; the next call meets EOF again and ends. In "no_console" the '1' is never
// reached.
INSTANTIATE_TEST_SUITE_P(
    keystrokes, getch_codes,
    testing::Values(codes_case{"digits", {'1', '5', '9'}, {'1', '5', '9'}},
                    // Alt+N and Alt+M: a zero, then the codes of "1" and "2".
                    codes_case{"alt_n_and_alt_m", {0, '1', 0, '2', '3'}, {key_unnamed, key_unnamed, '3'}},
                    codes_case{"f1", {0, 0x3b, '4'}, {key_unnamed, '4'}},
                    codes_case{"arrows", {0xe0, 0x48, 0xe0, 0x4b, '7'}, {key_unnamed, key_unnamed, '7'}},
                    codes_case{"escape_and_enter", {0x1b, '\r', '8'}, {0x1b, '\r', '8'}},
                    codes_case{"no_console", {0xffff, '1'}, {}}, codes_case{"end_of_file", {EOF, '1'}, {}},
                    codes_case{"end_after_a_first_code", {'6', 0xe0}, {'6', key_unnamed}}),
    named_cases::by_name);

// Key records as the console gives them for one keystroke each, and the
// codes _getch would make of them.
struct record_case {
  const char* name;
  console_key key;
  std::vector<int> codes;
};

class key_records : public testing::TestWithParam<record_case> {};

TEST_P(key_records, give_getch_codes) {
  const key_codes codes = codes_of_key(GetParam().key);
  // The array holds two codes whatever the key, so only the first `count` are compared; a release
  // has count 0 and gives an empty vector.
  EXPECT_EQ(std::vector<int>(codes.codes.begin(), codes.codes.begin() + codes.count), GetParam().codes);
}

// Windows numbers the letter keys by their capital's ASCII code.
constexpr int vk_c = 'C';

// Alt with "1" expects the scan code 2, not the character, because the Alt branch comes before the
// character test. AltGr sets ctrl as well, which skips that branch and lets the backslash through.
INSTANTIATE_TEST_SUITE_P(
    keystrokes, key_records,
    testing::Values(
        record_case{"digit", {.pressed = true, .character = '5', .virtual_key = '5', .scan_code = 6}, {'5'}},
        record_case{"release", {.pressed = false, .character = '5', .virtual_key = '5', .scan_code = 6}, {}},
        record_case{"ctrl_c_unprocessed",
                    {.pressed = true, .character = 3, .virtual_key = vk_c, .scan_code = 0x2e, .ctrl = true},
                    {3}},
        record_case{
            "ctrl_alone", {.pressed = true, .virtual_key = 0x11, .scan_code = 0x1d, .ctrl = true}, {}},
        record_case{"shift_alone", {.pressed = true, .virtual_key = 0x10, .scan_code = 0x2a}, {}},
        record_case{"alt_and_a_digit",
                    {.pressed = true, .character = '1', .virtual_key = '1', .scan_code = 2, .alt = true},
                    {0, 2}},
        record_case{"altgr_types_a_character",
                    {.pressed = true,
                     .character = '\\',
                     .virtual_key = 'Q',
                     .scan_code = 0x10,
                     .alt = true,
                     .ctrl = true},
                    {'\\'}},
        record_case{"up_arrow", {.pressed = true, .virtual_key = 0x26, .scan_code = 0x48}, {0xe0, 0x48}},
        record_case{"f1", {.pressed = true, .virtual_key = 0x70, .scan_code = 0x3b}, {0xe0, 0x3b}},
        record_case{"character_beyond_ascii",
                    {.pressed = true, .character = 0xa7, .virtual_key = 0, .scan_code = 0},
                    {0xa7}}),
    named_cases::by_name);

// The names successive reads leave, starting from "before".
std::vector<std::string> names_from(const std::string& typed, int reads) {
  // One stream serves all the reads, so "marko" is still waiting after "ana" is taken from the
  // same line.
  std::istringstream input(typed);
  // The name is kept between reads, so a read that finds no word shows up as the earlier value
  // repeated.
  std::string name = "before";
  std::vector<std::string> names;
  for (int i = 0; i < reads; ++i) {
    read_stream_word(input, name);
    names.push_back(name);
  }
  return names;
}

struct words_case {
  const char* name;
  std::string typed;
  std::vector<std::string> names;
};

class stream_words : public testing::TestWithParam<words_case> {};

TEST_P(stream_words, give_one_word_a_read) {
  // The length of the expected list sets the number of reads: three names for "ana" mean one read
  // that stores it and two that fail and leave it alone.
  EXPECT_EQ(names_from(GetParam().typed, static_cast<int>(GetParam().names.size())), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(name_lines, stream_words,
                         testing::Values(words_case{"two_words_on_one_line", "ana marko\n", {"ana", "marko"}},
                                         words_case{"empty_lines_first", "\n\n   ivo\n", {"ivo"}},
                                         words_case{"nothing_typed", "", {"before", "before"}},
                                         words_case{"only_blanks", " \n\t\n", {"before"}},
                                         words_case{"input_ends_after_a_word", "ana", {"ana", "ana", "ana"}}),
                         named_cases::by_name);

// Names typed on a console: what the console hands over, read after read
// (a line as edited, or a part of a long one), and the names successive
// reads leave, starting from "before", with how many times the console was
// asked for more.
struct typed_case {
  const char* name;
  std::vector<std::u16string> handed;
  std::vector<std::string> names;
  std::size_t asked;
};

class typed_words : public testing::TestWithParam<typed_case> {};

TEST_P(typed_words, give_one_word_a_read_in_utf8) {
  const typed_case& typed = GetParam();
  std::size_t asked = 0;
  const auto read_more = [&](std::u16string& rest) {
    if (++asked > typed.handed.size()) {
      return false;
    }
    rest += typed.handed[asked - 1];
    return true;
  };
  typed_lines lines;
  std::string name = "before";
  std::vector<std::string> names;
  for (std::size_t i = 0; i < typed.names.size(); ++i) {
    read_typed_word(read_more, lines, name);
    names.push_back(name);
  }
  EXPECT_EQ(names, typed.names);
  EXPECT_EQ(asked, typed.asked);
}

INSTANTIATE_TEST_SUITE_P(
    console_lines, typed_words,
    testing::Values(
        // The second word is taken without asking the console again.
        typed_case{"two_names_on_one_line", {u"čćžšđ Đorđe\r\n"}, {"čćžšđ", "Đorđe"}, 1},
        typed_case{"three_byte_character", {u"€uro\r\n"}, {"€uro"}, 1},
        typed_case{"pair_of_halves_is_one_character", {u"ana\xd83d\xde00x\r\n"}, {"ana\xf0\x9f\x98\x80x"}, 1},
        typed_case{"pair_split_between_reads", {u"ana\xd83d", u"\xde00x\r\n"}, {"ana\xf0\x9f\x98\x80x"}, 2},
        typed_case{
            "half_without_its_other_half", {u"a\xdc00 b\xd83d\r\n"}, {"a\xef\xbf\xbd", "b\xef\xbf\xbd"}, 1},
        typed_case{"word_split_between_reads", {u"mar", u"ko ana\r\n"}, {"marko", "ana"}, 2},
        typed_case{"empty_lines_first", {u"\r\n", u" \t\r\n", u"ivo\r\n"}, {"ivo"}, 3},
        // Ctrl+Z ends the input for good; a word before it on its line counts.
        typed_case{"ctrl_z_alone", {u"\x1a\r\n", u"ivo\r\n"}, {"before", "before"}, 1},
        typed_case{"ctrl_z_after_a_word", {u"ana\x1a marko\r\n", u"ivo\r\n"}, {"ana", "ana"}, 1},
        typed_case{"input_fails", {}, {"before", "before"}, 1},
        typed_case{"input_fails_after_a_word", {u"ana"}, {"ana", "ana"}, 2}),
    named_cases::by_name);

// The end from outside, step by step: the lock tried in slices for a
// bounded time, the console given back even without it, and the process
// ended outright.
struct recording_console {
  int free_at_try = 0; // 0 for never
  int tries = 0;
  std::vector<std::string> steps;

  bool try_lock() {
    steps.emplace_back("try lock");
    ++tries;
    // A lock that is never free lets an unbounded wait go in the end, so
    // that the test fails instead of hanging.
    return tries == free_at_try || tries > 100 * lock_tries;
  }
  void wait_a_slice() { steps.emplace_back("wait"); }
  void give_back() { steps.emplace_back("give back"); }
  void end_process() { steps.emplace_back("end"); }
};

// `tries` tries of the lock with a slice's wait between them, then the
// console given back and the process ended.
std::vector<std::string> steps_for(int tries) {
  std::vector<std::string> steps{"try lock"};
  for (int i = 1; i < tries; ++i) {
    steps.insert(steps.end(), {"wait", "try lock"});
  }
  steps.insert(steps.end(), {"give back", "end"});
  return steps;
}

TEST(end_from_outside, gives_the_console_back_with_its_lock_and_ends) {
  recording_console console;
  console.free_at_try = 1;
  end_from_outside(console);
  EXPECT_EQ(console.steps, steps_for(1));
}

TEST(end_from_outside, waits_for_a_lock_held_by_a_write) {
  recording_console console;
  console.free_at_try = 3;
  end_from_outside(console);
  EXPECT_EQ(console.steps, steps_for(3));
}

TEST(end_from_outside, gives_the_console_back_after_a_bounded_wait_for_a_lock_never_free) {
  recording_console console;
  console.free_at_try = 0;
  end_from_outside(console);
  EXPECT_EQ(console.steps, steps_for(lock_tries));
}

} // namespace
