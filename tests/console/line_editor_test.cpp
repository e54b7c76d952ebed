/*
 * Checks a name typed at a prompt: which characters are kept, what is echoed, and whether the
 * screen still shows the name afterwards. edit() runs read_edited_line over a scripted source and
 * gathers the ending, line, echo and held byte for the tests to compare. The editing keys, the
 * character set and the width of a character come in through line_editing_keys, so the tests
 * choose them freely. The margin tests play the echo on a model of a terminal and read the name
 * back from its cells. drop_controls, which cleans a name already read, is tested apart.
 */
#include "console/line_editor.h"
#include "support/byte_source.h"
#include "support/named_cases.h"
#include "support/terminal_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using named_cases::PrintTo;

struct edited {
  line_end end;
  std::string line;
  std::string echo;
  int held; // what the next read gets first
};

// Works on its own copy of the source, so the caller's stays unread. held is copied after the read
// has ended, when it shows a byte taken from the source but not used; no_byte there means none.
edited edit(byte_source source, const line_editing_keys& keys = {}) {
  input_state state;
  edited result{};
  result.end = read_edited_line(std::ref(source), state, keys, result.line,
                                [&result](std::string_view text) { result.echo += text; });
  result.held = state.held;
  return result;
}

struct editing_case {
  const char* name;
  std::string typed;
  line_end end;
  std::string line;
  std::string echo;
};

class line_editing : public testing::TestWithParam<editing_case> {};

TEST_P(line_editing, keeps_and_shows_what_the_name_becomes) {
  const edited result = edit(piped(GetParam().typed));
  EXPECT_EQ(result.end, GetParam().end);
  EXPECT_EQ(result.line, GetParam().line);
  EXPECT_EQ(result.echo, GetParam().echo);
}

// Erasing one cell echoes "\b \b": step back, overwrite with a blank, step back again. So "anx",
// delete, "a" shows as "anx\b \ba". The four bytes of one character go with a single erase, and
// erasing a word takes the blank behind it as well: "ana ivo " loses four cells and leaves "ana ".
// Bytes that form no valid UTF-8 character are neither kept nor echoed. Ctrl+D ends the read only
// on an empty line, and input that just ends echoes no newline.
INSTANTIATE_TEST_SUITE_P(
    keys, line_editing,
    testing::Values(
        editing_case{"enter_as_cr", "ana\r", line_end::entered, "ana", "ana\n"},
        editing_case{"enter_as_lf", "ana\n", line_end::entered, "ana", "ana\n"},
        editing_case{"delete_erases",
                     "anx\x7f"
                     "a\r",
                     line_end::entered, "ana", "anx\b \ba\n"},
        editing_case{"ctrl_h_erases",
                     "anx\b"
                     "a\r",
                     line_end::entered, "ana", "anx\b \ba\n"},
        editing_case{"erase_takes_a_whole_character", "a\xf0\x9f\x98\x80\x7f\r", line_end::entered, "a",
                     "a\xf0\x9f\x98\x80\b \b\n"},
        editing_case{"stray_bytes_are_no_utf8_characters", "a\xbf\xbf\x7f\r", line_end::entered, "",
                     "a\b \b\n"},
        editing_case{"an_overlong_form_is_no_utf8_character",
                     "a\xe0\x81\x81\xc1\xa1"
                     "b\r",
                     line_end::entered, "ab", "ab\n"},
        editing_case{"erase_stops_at_the_prompt",
                     "\x7f\x7f"
                     "a\r",
                     line_end::entered, "a", "a\n"},
        editing_case{"kill_clears_the_line", "ab\x15\r", line_end::entered, "", "ab\b \b\b \b\n"},
        editing_case{"word_erase_takes_the_last_word", "ana ivo \x17\r", line_end::entered, "ana ",
                     "ana ivo \b \b\b \b\b \b\b \b\n"},
        editing_case{"sequences_and_controls_are_dropped", "a\x1b[3~\x1b[[A\x1bOP\x01\x16n\r",
                     line_end::entered, "an", "an\n"},
        editing_case{"urxvt_ctrl_shift_f5_is_dropped_whole", "an\x1b[15@a\r", line_end::entered, "ana",
                     "ana\n"},
        editing_case{"strings_are_dropped_whole", "An\x1b]0;PWNED\aa\x1bP+q544e\x1b\\\r", line_end::entered,
                     "Ana", "Ana\n"},
        editing_case{"a_tab_parts_words_as_a_space", "ana\tivo\r", line_end::entered, "ana ivo", "ana ivo\n"},
        editing_case{"c1_controls_are_dropped", "a\x9b\xc2\x9bn\r", line_end::entered, "an", "an\n"},
        editing_case{"a_character_that_ends_in_0xbf",
                     "\xd0\xbf"
                     "a\xc3\xbf\r",
                     line_end::entered,
                     "\xd0\xbf"
                     "a\xc3\xbf",
                     "\xd0\xbf"
                     "a\xc3\xbf\n"},
        editing_case{"characters_led_by_0xc2_and_0xe0",
                     "\xc2\xab"
                     "a\xe0\xb8\x81\r",
                     line_end::entered,
                     "\xc2\xab"
                     "a\xe0\xb8\x81",
                     "\xc2\xab"
                     "a\xe0\xb8\x81\n"},
        editing_case{"a_lead_byte_alone_is_no_utf8_character", "Jos\xe9\r", line_end::entered, "Jos",
                     "Jos\n"},
        editing_case{"a_character_cut_short_later_is_dropped",
                     "a\xe2\x82"
                     "b\r",
                     line_end::entered, "ab", "ab\n"},
        editing_case{"end_of_file_on_an_empty_line", "\x04", line_end::ended, "", "\n"},
        editing_case{"end_of_file_after_letters_waits_on",
                     "an\x04"
                     "a\r",
                     line_end::entered, "ana", "ana\n"},
        editing_case{"end_of_input", "an", line_end::ended, "an", "an"}),
    named_cases::by_name);

TEST(line_editing_keys, come_from_the_terminal_as_found) {
  // A terminal with erase on Ctrl+X, kill on Ctrl+K, word erase and end of
  // file switched off.
  const line_editing_keys keys{.erase = 0x18, .kill = 0x0b, .word_erase = -1, .end_of_file = -1};
  // Ctrl+X takes the c, then Ctrl+K clears "abx" with three rub-outs. The \x17 and \x04 have no
  // editing meaning once their keys are -1, so they are dropped like other controls and "an" and
  // "a" join up.
  const edited result = edit(piped("abc\x18x\x0b"
                                   "an\x17\x04"
                                   "a\r"),
                             keys);
  EXPECT_EQ(result.line, "ana");
  EXPECT_EQ(result.echo, "abc\b \bx\b \b\b \b\b \bana\n");
}

// Two cells for a wide character, none for a combining mark.
int cells(char32_t character) {
  if (character == U'\u4e2d') {
    return 2;
  }
  return character == U'\u0301' ? 0 : 1;
}

TEST(line_editing_keys, erase_rubs_out_the_cells_a_character_took) {
  const line_editing_keys keys{.columns = cells};
  // The three bytes are U+4E2D, two cells wide by cells(), so one erase must echo "\b \b" twice. A
  // single one would leave half of the character on the screen.
  const edited wide = edit(piped("a\xe4\xb8\xad\x7f\r"), keys);
  EXPECT_EQ(wide.line, "a");
  EXPECT_EQ(wide.echo, "a\xe4\xb8\xad\b \b\b \b\n");
  // The accent goes with the letter it sits on.
  const edited accented = edit(piped("ana\xcc\x81\x7f\r"), keys);
  // One erase removes three bytes, the letter and the two of U+0301, but echoes one rub-out, since
  // the mark has no cell of its own.
  EXPECT_EQ(accented.line, "an");
  EXPECT_EQ(accented.echo, "ana\xcc\x81\b \b\n");
}

TEST(line_editing_keys, keep_no_mark_that_has_nothing_to_sit_on) {
  // First on the line the accent would land on the prompt, not in the name.
  const edited result = edit(piped("\xcc\x81"
                                   "ana\r"),
                             {.columns = cells});
  // The mark is missing from the echo as well as from the line, so the screen and the name agree.
  EXPECT_EQ(result.line, "ana");
  EXPECT_EQ(result.echo, "ana\n");
}

// ISO 8859-1 as its locale reads it: the C1 controls show nothing.
int latin1_cells(char32_t byte) { return byte >= 0x80 && byte < 0xa0 ? -1 : 1; }

TEST(line_editing_keys, in_a_single_byte_set_take_every_byte_as_a_character) {
  const line_editing_keys keys{.utf8 = false, .columns = latin1_cells};
  // What UTF-8 would call a character cut short, and a lead byte with its
  // continuation, are each two characters; erase takes one byte.
  const edited result = edit(piped("\xe7\xaa"
                                   "b\xe9\xe9"
                                   "a\xc5\xa1\x7f\x85\r"),
                             keys);
  // The erase took 0xa1 and left 0xc5, which as UTF-8 would have been one character. 0x85 lies in
  // the range where latin1_cells gives -1, so it is neither kept nor echoed.
  EXPECT_EQ(result.line, "\xe7\xaa"
                         "b\xe9\xe9"
                         "a\xc5");
  EXPECT_EQ(result.echo, "\xe7\xaa"
                         "b\xe9\xe9"
                         "a\xc5\xa1\b \b\n");
}

// As in the C locale: nothing beyond ASCII is known but a combining acute.
int ascii_and_an_accent(char32_t character) {
  if (character == U'\u0301') {
    return 0;
  }
  return character < 0x80 ? 1 : -1;
}

TEST(line_editing_keys, a_character_the_terminal_would_not_show_is_not_kept) {
  const line_editing_keys keys{.columns = ascii_and_an_accent};
  // \xcd\xb8 is U+0378, for which the width function gives -1, so it is left out of both line and
  // echo. The accent has width 0, not -1, and stays with its e until the erase takes both.
  const edited result = edit(piped("x\xcd\xb8"
                                   "e\xcc\x81\x7f"
                                   "y\r"),
                             keys);
  EXPECT_EQ(result.line, "xy");
  EXPECT_EQ(result.echo, "xe\xcc\x81\b \b"
                         "y\n");
}

struct controls_case {
  const char* name;
  bool utf8;
  std::string read;
  std::string kept;
};

class names_for_a_terminal : public testing::TestWithParam<controls_case> {};

TEST_P(names_for_a_terminal, lose_their_controls) {
  std::string name = GetParam().read;
  drop_controls(name, GetParam().utf8);
  EXPECT_EQ(name, GetParam().kept);
}

// In UTF-8 a C1 control is the pair 0xc2 and 0x80 to 0x9f, and both bytes must go. The byte 0x9b
// alone decides nothing: in \xc5\x9b it is the second half of a letter and stays. In a single-byte
// set 0x9b is itself the control, and 0xc2 is a character to keep. A final 0xc2 has no second byte
// to look at and is kept. Only the controls are removed, so the printable rest of an escape
// string, "]2;x", remains.
INSTANTIATE_TEST_SUITE_P(words, names_for_a_terminal,
                         testing::Values(controls_case{"c0_and_delete", true,
                                                       "\x1b]2;x\a"
                                                       "a\x7f"
                                                       "b\x01",
                                                       "]2;xab"},
                                         controls_case{"utf8_c1", true,
                                                       "a\xc2\x9b"
                                                       "5m\xc2\xa0"
                                                       "b\xc5\x9b",
                                                       "a5m\xc2\xa0"
                                                       "b\xc5\x9b"},
                                         controls_case{"single_byte_c1", false,
                                                       "a\x9b"
                                                       "5m\xc2\xa0"
                                                       "b",
                                                       "a5m\xc2\xa0"
                                                       "b"},
                                         controls_case{"a_c1_lead_at_the_end", true, "ab\xc2", "ab\xc2"}),
                         named_cases::by_name);

// A name typed after a prompt of 3 cells on a screen 10 wide, shown on a
// model of the terminal: by the echo alone, or drawn again from the prompt
// where erase goes back over the margin.
struct margin_case {
  const char* name;
  std::string typed;
  std::string line;
};

class names_at_the_margin : public testing::TestWithParam<margin_case> {
protected:
  // The prompt leaves 10 - 3 = 7 cells for the name on the first row; later rows have all 10.
  static constexpr int width = 10;
  static constexpr int prompt = 3;

  static terminal_screen screen_with_prompt() {
    terminal_screen screen;
    screen.width = width;
    // This text must be as many cells wide as prompt says, because shown() reads the name back
    // from that column.
    show(screen, "ab:");
    return screen;
  }

  std::string shown(bool drawn_again_from_the_prompt) {
    terminal_screen screen = screen_with_prompt();
    name_screen place{.width = width, .start_column = prompt, .draw_again = {}};
    if (drawn_again_from_the_prompt) {
      // Starts from a fresh screen with only the prompt on it, so nothing of the longer line can
      // be left behind.
      place.draw_again = [&screen](std::string_view line) {
        screen = screen_with_prompt();
        show(screen, line);
      };
    }
    // The typed text has no Enter, so the read ends with the input and no newline is echoed after
    // the name.
    byte_source source = piped(GetParam().typed);
    input_state state;
    std::string line;
    (void)read_edited_line(
        std::ref(source), state, {}, line, [&screen](std::string_view text) { show(screen, text); }, place);
    EXPECT_EQ(line, GetParam().line);
    EXPECT_EQ(screen.fault, "");
    return text_from(screen, 0, prompt);
  }

  // A blank at the end shows as nothing.
  static std::string visible(std::string line) { return line.erase(line.find_last_not_of(' ') + 1); }
};

// The expected line loses its trailing blanks, since on the screen they look like empty cells: "ab
// " is compared as "ab".
TEST_P(names_at_the_margin, show_the_line_by_their_echo_alone) {
  EXPECT_EQ(shown(false), visible(GetParam().line));
}

TEST_P(names_at_the_margin, show_the_line_drawn_again) { EXPECT_EQ(shown(true), visible(GetParam().line)); }

// With seven cells on the first row, "abcdefghij" puts hij on the second, and the fourth erase has
// to go back over the margin for the g. Twenty-five letters fill 7 + 10 + 8 cells, so erasing
// twenty crosses two margins and leaves five. "abcdefg" and "abcdef " fill the first row exactly,
// where the next letter belongs at the start of the second row.
INSTANTIATE_TEST_SUITE_P(
    rows, names_at_the_margin,
    testing::Values(margin_case{"erase_over_one_margin", "abcdefghij\x7f\x7f\x7f\x7f", "abcdef"},
                    margin_case{"exact_fit_then_erase_over_it",
                                "abcdefg\x7f\x7f"
                                "x",
                                "abcdex"},
                    margin_case{"exact_fit_then_erase_on_the_next_row",
                                "abcdefgh\x7f"
                                "x",
                                "abcdefgx"},
                    margin_case{"erase_over_two_margins", std::string(25, 'x') + std::string(20, '\x7f'),
                                "xxxxx"},
                    margin_case{"kill_over_three_rows",
                                std::string(25, 'x') + "\x15"
                                                       "ab",
                                "ab"},
                    margin_case{"word_erase_over_a_margin", "ab " + std::string(12, 'y') + "\x17", "ab "},
                    margin_case{"word_erase_back_to_a_line_that_fills_its_row",
                                "abcdef ghijklmnopqr\x17"
                                "x",
                                "abcdef x"}),
    named_cases::by_name);

TEST(line_editing_keys, leave_the_byte_after_a_cut_sequence_for_the_next_read) {
  // ESC and a lone "[" that timed out: Enter still ends the line.
  byte_source source = piped("a\x1b[");
  // The pause is added by hand, as an entry in the list of ints between the cut sequence and
  // Enter.
  source.bytes.push_back(no_byte);
  source.bytes.push_back('\r');
  const edited result = edit(source);
  EXPECT_EQ(result.end, line_end::entered);
  EXPECT_EQ(result.line, "a");
  // no_byte means that nothing is held: the \r was used to end the line and does not wait for a
  // later read.
  EXPECT_EQ(result.held, no_byte);
}

} // namespace
