/*
 * Checks how raw console bytes are grouped into keystrokes, words and mouse reports. A test hands
 * a scripted byte_source to the reader and compares what comes back. One input_state stays with
 * one source through all its reads, because a byte read past the end of a key, or a word left on a
 * line, waits there for the next call. Where a source lists no_byte, typing has paused;
 * key_input_ended is the end of input. The mouse cases run the same bytes with state.mouse_reports
 * on and off, since that flag decides how they are split.
 */
#include "console/key_grammar.h"
#include "console/line_editor.h"
#include "support/byte_source.h"
#include "support/named_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using named_cases::PrintTo;

// Collects keys until the end is reported and leaves the end itself out. std::ref makes the calls
// share one read position; a fresh copy for each call would begin again at the first byte. The
// state has to outlive the loop too, since a byte that broke off one key begins the next.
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

// Where a row ends in a digit, that digit must come out by itself, which shows where the key
// before it stopped. In broken_character 0xe2 asks for two more bytes and '8' is not one of them,
// so the half character is one key and '8' the next. "\x1b" and "52" are written apart because a
// hex escape takes in every hex digit that follows it. nul_byte states its length, 2, since a
// string made from the bare literal would stop at the NUL and be empty.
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
  // no_byte is a wait that ran out. The read that meets it uses it up, so the next call goes on
  // with '5'.
  byte_source source{{0x1b, no_byte, '5', 0x1b, '[', '2', no_byte, '6'}};
  input_state state;
  EXPECT_EQ(read_grouped_key(std::ref(source), state), 0x1b);
  EXPECT_EQ(read_grouped_key(std::ref(source), state), '5');
  // Here '[' and '2' had already come, so the cut sequence is key_unnamed and not 0x1b, and its
  // '2' does not count as a typed digit.
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_unnamed);
  EXPECT_EQ(read_grouped_key(std::ref(source), state), '6');
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_input_ended);
}

TEST(terminal_grouping, a_string_cut_short_by_a_pause_ends_there) {
  // The first string breaks off after '1', so '2' is a key and no longer part of it. In the second
  // the pause comes after an ESC that could have begun the closing ESC \; that ESC goes with the
  // string and is not reported as a key of its own.
  byte_source source{{0x1b, ']', '0', ';', '1', no_byte, '2', 0x1b, ']', '3', 0x1b, no_byte, '4'}};
  input_state state;
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_unnamed);
  EXPECT_EQ(read_grouped_key(std::ref(source), state), '2');
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_unnamed);
  EXPECT_EQ(read_grouped_key(std::ref(source), state), '4');
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_input_ended);
}

TEST(terminal_grouping, reports_the_end_after_a_key_it_cut_short) {
  // 0xc5 leads a two-byte character whose second byte never comes. The end met while looking for
  // it must not get lost: the first call answers with the cut key, and the next one still has to
  // report the end.
  byte_source source{{0xc5, key_input_ended}};
  input_state state;
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_unnamed);
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_input_ended);
}

TEST(terminal_grouping, an_escape_prefix_cut_short_is_one_key) {
  // Alt+Esc, and Alt+[ with nothing after it in time.
  byte_source source{{0x1b, 0x1b, no_byte, '7', 0x1b, 0x1b, '[', no_byte, '8'}};
  // Two escapes and a pause give one key_unnamed, not 0x1b twice. The digits show that the pause
  // closed each prefix and took nothing after it.
  input_state state;
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_unnamed);
  EXPECT_EQ(read_grouped_key(std::ref(source), state), '7');
  EXPECT_EQ(read_grouped_key(std::ref(source), state), key_unnamed);
  EXPECT_EQ(read_grouped_key(std::ref(source), state), '8');
}

// Names and keys from one stream, as a paste or a pipe gives them.
struct mixed_read {
  // The tests give only the source; the other members start from their defaults. key() and name()
  // share one state, which is how a byte held by the first reaches the second.
  byte_source source;
  input_state state{};
  std::string word = "before";

  int key() { return read_grouped_key(std::ref(source), state); }
  // Returns the word as it stands after the read. If the input ends before a word is found, the
  // read leaves it alone and the earlier value comes back, at first "before".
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
  // One byte for the '2', ten for the name line with its newline and two for '1' and '4' make 13.
  // Nothing further has been read, so the rest of the digits are still in the source.
  EXPECT_EQ(read.source.next, 13u);
}

TEST(line_words, a_byte_held_past_a_key_starts_the_name_line) {
  // The cut character leaves "a" held; it is the name's first letter.
  mixed_read read{piped("\xe2"
                        "ana\n")};
  EXPECT_EQ(read.key(), key_unnamed);
  // Were the held byte passed over and the name read straight from the source, it would be "na".
  EXPECT_EQ(read.name(), "ana");
}

// Blank lines are passed over in search of a word, and a last line needs no newline to count. The
// second ivo is not read again: the input is over and the word keeps its value.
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
  // The state must not remember the end met by the first read. If it did, this call would stop at
  // once and the word would stay "an".
  read_line_word(std::ref(source), state, word);
  EXPECT_EQ(word, "ivo");
}

// word_waiting looks only at the state, so bytes still in the source do not count. After ana,
// marko is left on the line; after marko only two blanks are, and a yes there would promise a name
// that has yet to be read from the next line.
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

// ---- mouse reports, where the terminal sends them -----------------------

// Each keystroke said in words: a report with its numbers, a key that names
// nothing, or the key's byte.
std::string described(int key, const input_state& state) {
  // The numbers are in the state and not in the key, so this has to be called before the next
  // read. Their order is buttons, column, row, as in "mouse 0,12,3 down".
  if (key == mouse_reported) {
    const mouse_report& report = state.report;
    return "mouse " + std::to_string(report.buttons) + "," + std::to_string(report.column) + "," +
           std::to_string(report.row) + (report.released ? " up" : " down");
  }
  if (key == key_unnamed) {
    return "unnamed";
  }
  return "byte " + std::to_string(key);
}

std::vector<std::string> keystrokes(byte_source source, bool mouse_reports) {
  input_state state;
  // Set before the first read, because it decides how far a key goes: after ESC [ M three more
  // bytes belong to it, or none.
  state.mouse_reports = mouse_reports;
  std::vector<std::string> keys;
  for (int key = read_grouped_key(std::ref(source), state); key != key_input_ended;
       key = read_grouped_key(std::ref(source), state)) {
    keys.push_back(described(key, state));
  }
  return keys;
}

struct report_case {
  const char* name;
  std::vector<int> bytes;
  std::vector<std::string> with_reports;    // the terminal reports the mouse
  std::vector<std::string> without_reports; // a pipe, or the mouse left alone
};

std::vector<int> bytes_of(const std::string& text) { return piped(text).bytes; }

class mouse_reports : public testing::TestWithParam<report_case> {};

TEST_P(mouse_reports, are_one_keystroke_each_where_the_terminal_sends_them) {
  EXPECT_EQ(keystrokes({GetParam().bytes}, true), GetParam().with_reports);
}

TEST_P(mouse_reports, are_sequences_as_before_elsewhere) {
  EXPECT_EQ(keystrokes({GetParam().bytes}, false), GetParam().without_reports);
}

// '5' is byte 53. At the end of a row it shows that the report took its own bytes and no more.
const std::string five = "byte 53";

// In the sgr rows ESC [ < 0;12;3 gives buttons, column and row, and a final M is a press, m a
// release. Anything but three filled numbers makes the whole sequence one key_unnamed, and a
// number too long stops at 9999999 instead of overflowing. In the old form each byte less 32 is a
// value: '1', '2' and '3' are 49, 50 and 51 and give 17, 18 and 19, while the bytes 27, 13 and 3
// give -5, -19 and -29. A button value of 3 there is a release.
INSTANTIATE_TEST_SUITE_P(
    forms, mouse_reports,
    testing::Values(
        report_case{"sgr_press", bytes_of("\x1b[<0;12;3M5"), {"mouse 0,12,3 down", five}, {"unnamed", five}},
        report_case{"sgr_release", bytes_of("\x1b[<0;12;3m5"), {"mouse 0,12,3 up", five}, {"unnamed", five}},
        report_case{"sgr_right_button_with_ctrl",
                    bytes_of("\x1b[<18;1;24M5"),
                    {"mouse 18,1,24 down", five},
                    {"unnamed", five}},
        report_case{
            "sgr_wheel", bytes_of("\x1b[<65;300;200M5"), {"mouse 65,300,200 down", five}, {"unnamed", five}},
        report_case{"sgr_numbers_beyond_any_screen",
                    bytes_of("\x1b[<0;99999999999999;7M5"),
                    {"mouse 0,9999999,7 down", five},
                    {"unnamed", five}},
        report_case{"sgr_with_two_numbers", bytes_of("\x1b[<0;1M5"), {"unnamed", five}, {"unnamed", five}},
        report_case{
            "sgr_with_four_numbers", bytes_of("\x1b[<0;1;2;3M5"), {"unnamed", five}, {"unnamed", five}},
        report_case{
            "sgr_with_an_empty_number", bytes_of("\x1b[<0;;2M5"), {"unnamed", five}, {"unnamed", five}},
        report_case{
            "sgr_with_another_final", bytes_of("\x1b[<0;1;2~5"), {"unnamed", five}, {"unnamed", five}},
        report_case{"sgr_cut_short",
                    bytes_of("\x1b[<0;1\n5"),
                    {"unnamed", "byte 10", five},
                    {"unnamed", "byte 10", five}},
        report_case{"alt_with_a_report",
                    bytes_of("\x1b\x1b[<0;2;2M5"),
                    {"mouse 0,2,2 down", five},
                    {"unnamed", five}},
        // The old form: each value plus 32, whatever byte that makes.
        report_case{"old_form_press",
                    bytes_of("\x1b[M !\"5"),
                    {"mouse 0,1,2 down", five},
                    {"unnamed", "byte 32", "byte 33", "byte 34", five}},
        report_case{"old_form_release",
                    bytes_of("\x1b[M#!!5"),
                    {"mouse 3,1,1 up", five},
                    {"unnamed", "byte 35", "byte 33", "byte 33", five}},
        report_case{"old_form_whose_bytes_are_digits",
                    bytes_of("\x1b[M123"),
                    {"mouse 17,18,19 down"},
                    {"unnamed", "byte 49", "byte 50", "byte 51"}},
        report_case{"old_form_whose_bytes_are_controls",
                    {0x1b, '[', 'M', 0x1b, '\r', 0x03, '5'},
                    {"mouse -5,-19,-29 down", five},
                    // ESC and Enter: Alt+Enter
                    {"unnamed", "unnamed", "byte 3", five}},
        report_case{"old_form_whose_bytes_begin_a_character",
                    {0x1b, '[', 'M', ' ', 0xe2, 0x98, '5'},
                    {"mouse 0,194,120 down", five},
                    {"unnamed", "byte 32", "unnamed", five}},
        report_case{"old_form_cut_short_by_the_end",
                    bytes_of("\x1b[M !"),
                    {"unnamed"},
                    {"unnamed", "byte 32", "byte 33"}},
        report_case{"arrow_as_before", bytes_of("\x1b[A5"), {"unnamed", five}, {"unnamed", five}},
        report_case{"linux_console_f1_as_before", bytes_of("\x1b[[A5"), {"unnamed", five}, {"unnamed", five}},
        report_case{"f5_as_before", bytes_of("\x1b[15~5"), {"unnamed", five}, {"unnamed", five}},
        report_case{"bracket_at_the_end", bytes_of("5\x1b["), {five, "unnamed"}, {five, "unnamed"}}),
    named_cases::by_name);

// A terminal hands over what was typed so far: a report that stops coming
// is one key that names nothing, and what follows the pause is a key.
TEST(mouse_reports_cut_by_a_pause, end_there) {
  // The pauses fall inside the numbers, after one and after two of the three old-form bytes, and
  // before the form is known. The '5' must not be taken for a value still missing.
  for (const std::vector<int>& cut : std::vector<std::vector<int>>{{0x1b, '[', '<', '0', ';', no_byte, '5'},
                                                                   {0x1b, '[', 'M', ' ', no_byte, '5'},
                                                                   {0x1b, '[', 'M', ' ', '!', no_byte, '5'},
                                                                   {0x1b, '[', no_byte, '5'}}) {
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(keystrokes({cut}, true), (std::vector<std::string>{"unnamed", five}))
        << testing::PrintToString(cut);
  }
}

// Every value of x and y that the old form can carry, and the byte after
// the report the next key.
TEST(mouse_reports_in_the_old_form, take_any_byte_for_either_place) {
  // The loop variables are raw bytes, so the places run from 0 - 32 = -32 to 255 - 32 = 223. Among
  // the 65536 pairs are ESC, Enter and UTF-8 lead bytes, none of which may end the report early.
  // ASSERT stops at the first bad pair instead of printing thousands.
  for (int column = 0; column < 256; ++column) {
    for (int row = 0; row < 256; ++row) {
      byte_source source{{0x1b, '[', 'M', ' ', column, row, '5'}};
      input_state state;
      state.mouse_reports = true;
      ASSERT_EQ(read_grouped_key(std::ref(source), state), mouse_reported) << column << " " << row;
      ASSERT_EQ(state.report.column, column - 32);
      ASSERT_EQ(state.report.row, row - 32);
      ASSERT_FALSE(state.report.released);
      ASSERT_EQ(read_grouped_key(std::ref(source), state), '5') << column << " " << row;
    }
  }
}

struct press_case {
  const char* name;
  mouse_report report;
  bool left_press;
};

class mouse_presses : public testing::TestWithParam<press_case> {};

TEST_P(mouse_presses, are_clicks_only_for_the_left_button_going_down) {
  EXPECT_EQ(is_left_press(GetParam().report), GetParam().left_press);
}

// Shift, alt and ctrl add 4, 8 and 16 and the press still counts as left, as with 8 | 16 = 24.
// Adding 32, 64 or 128 makes it something else, so the low two bits alone cannot decide: they are
// 0 in those values too. The -5 is what an ESC byte gives in the old form, 27 - 32.
INSTANTIATE_TEST_SUITE_P(
    buttons, mouse_presses,
    testing::Values(press_case{"left", {.buttons = 0, .column = 3, .row = 4}, true},
                    press_case{"left_with_shift", {.buttons = 4, .column = 3, .row = 4}, true},
                    press_case{"left_with_alt_and_ctrl", {.buttons = 8 | 16, .column = 3, .row = 4}, true},
                    press_case{
                        "left_released", {.buttons = 0, .column = 3, .row = 4, .released = true}, false},
                    press_case{"middle", {.buttons = 1, .column = 3, .row = 4}, false},
                    press_case{"right", {.buttons = 2, .column = 3, .row = 4}, false},
                    press_case{"old_form_release", {.buttons = 3, .column = 3, .row = 4}, false},
                    press_case{"motion_with_left_held", {.buttons = 32, .column = 3, .row = 4}, false},
                    press_case{"wheel_up", {.buttons = 64, .column = 3, .row = 4}, false},
                    press_case{"wheel_down", {.buttons = 65, .column = 3, .row = 4}, false},
                    press_case{"button_eight", {.buttons = 128, .column = 3, .row = 4}, false},
                    press_case{"old_form_control_byte", {.buttons = -5, .column = 3, .row = 4}, false}),
    named_cases::by_name);

// At a name prompt a report is read whole and enters nothing: no byte of
// it reaches the name or its echo, not even an old form's Enter or erase.
TEST(mouse_reports_at_a_name, enter_nothing) {
  // The three bytes after the first ESC [ M are \r, \n and \x7f, which here are button, column and
  // row. An sgr press, the letter a and an sgr release follow, and only the last \r is Enter.
  byte_source source = piped("an\x1b[M\r\n\x7f\x1b[<0;5;6Ma\x1b[<0;5;6m\r");
  input_state state;
  // With the flag off, ESC [ M would be a whole key, and the \r behind it would enter the name as
  // "an".
  state.mouse_reports = true;
  std::string line;
  std::string echo;
  const line_end end = read_edited_line(std::ref(source), state, line_editing_keys{}, line,
                                        [&echo](std::string_view text) { echo += text; });
  EXPECT_EQ(end, line_end::entered);
  EXPECT_EQ(line, "ana");
  EXPECT_EQ(echo, "ana\n");
  EXPECT_FALSE(source.ran_out);
}

} // namespace
