// Names typed on the terminal: the game echoes and edits them as the
// terminal's own line would, and shows what each name becomes.
#include "support/named_cases.h"
#include "support/terminal_screen.h"
#include "terminal/terminal_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace {

using named_cases::PrintTo;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

// Ctrl-D comes with nothing typed before it, so the first read ends with no name while the program
// goes on to ask for the second.
TEST_F(on_terminal, ctrl_d_at_a_name_ends_only_that_read) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose_series("2"));
  type(session, "\x04");
  ASSERT_TRUE(wait_for_screen(session, second_name_prompt));
  type(session, "marko\r");
  // The first name is empty, yet its turn prompt keeps its shape: one leading blank and twelve of
  // padding make the thirteen here, ahead of " na potezu!".
  ASSERT_TRUE(wait_for_screen(session, std::string(13, ' ') + " na potezu!\r\n"));
  // A move by the nameless player passes the turn, which proves that the second name was read in
  // full after the Ctrl-D.
  type(session, "5");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  end_with_ctrl_c();
}

// A name as a person types it, edited by the game: what the screen shows
// after the prompt is what the name becomes.
struct typed_name_case {
  // Names the test instance through named_cases::by_name, so it has to be unique within its suite.
  const char* name;
  std::string typed; // Enter included
  // Compared byte for byte, rubbing out included: a letter that takes one column is removed by "\b
  // \b", which steps back, blanks it and steps back again.
  std::string shown; // the echo, up to the line end
  // The turn prompt: a blank, the name padded with blanks to twelve bytes, then " na potezu!".
  // Padding goes by bytes, so the five-byte "\xc5\xa1" "ana" gets seven blanks though it fills
  // four columns.
  std::string prompt;
};

class names_typed_on_terminal : public on_terminal, public testing::WithParamInterface<typed_name_case> {};

TEST_P(names_typed_on_terminal, show_what_the_name_becomes) {
  ASSERT_TRUE(start());
  type(session, "1");
  // Keys sent before the terminal stops echoing would be echoed by the terminal itself, and the
  // exact bytes awaited below could come twice or without the rubbing out.
  ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  type(session, GetParam().typed);
  ASSERT_TRUE(wait_for(session, "\r\n Ime igraca: " + GetParam().shown + "\r\n"));
  ASSERT_TRUE(wait_for_screen(session, "\r\n\r\n" + GetParam().prompt + "\r\n"));
  end_with_ctrl_c();
}

// Each column rubbed out costs one "\b \b". \xc5\xa1 is two bytes but one column, so one; the
// fullwidth \xef\xbc\x81 is two columns, so two. In erase_a_word the first Ctrl-W takes "ivo"
// (three), the second the blank and "ana" (four), seven in all. With a single Ctrl-W the line
// becomes "ana eva", and the name is its first word. Literals are split after an escape like \x7f
// when a hex digit follows, because "\x7fa" would be read as one longer escape.
INSTANTIATE_TEST_SUITE_P(
    editing, names_typed_on_terminal,
    testing::Values(
        typed_name_case{"erase_with_delete",
                        "anx\x7f"
                        "a\r",
                        "anx\b \ba", " Ana          na potezu!"},
        typed_name_case{"erase_with_ctrl_h",
                        "anx\b"
                        "a\r",
                        "anx\b \ba", " Ana          na potezu!"},
        typed_name_case{"erase_a_whole_character",
                        "an\xc5\xa1\x7f"
                        "a\r",
                        "an\xc5\xa1\b \ba", " Ana          na potezu!"},
        typed_name_case{"erase_on_an_empty_line",
                        "\x7f"
                        "ana\r",
                        "ana", " Ana          na potezu!"},
        typed_name_case{"kill_the_line",
                        "ivo\x15"
                        "ana\r",
                        "ivo\b \b\b \b\b \bana", " Ana          na potezu!"},
        typed_name_case{"erase_a_word",
                        "ana ivo\x17\x17"
                        "eva\r",
                        "ana ivo\b \b\b \b\b \b\b \b\b \b\b \b\b \beva", " Eva          na potezu!"},
        typed_name_case{"keys_that_name_nothing", "a\x1b[Dn\x1b[C\x1b[3~\x1bOPa\r", "ana",
                        " Ana          na potezu!"},
        typed_name_case{"urxvt_ctrl_shift_f5_names_nothing", "an\x1b[15@a\r", "ana",
                        " Ana          na potezu!"},
        typed_name_case{"strings_name_nothing", "an\x1b]0;PWNED\a\x1bP$q5\x1b\\\x1b_7\x1b\\a\r", "ana",
                        " Ana          na potezu!"},
        typed_name_case{"a_tab_ends_the_word", "ana\tivo\r", "ana ivo", " Ana          na potezu!"},
        typed_name_case{"escape_typed_literally", "\x16\x1b[?1049lana\r", "ana", " Ana          na potezu!"},
        typed_name_case{"utf8_kept",
                        "\xc5\xa1"
                        "ana\n",
                        "\xc5\xa1"
                        "ana",
                        " \xc5\xa1"
                        "ana        na potezu!"},
        typed_name_case{"kill_takes_every_word",
                        "ana ivo\x15"
                        "eva\r",
                        "ana ivo\b \b\b \b\b \b\b \b\b \b\b \b\b \beva", " Eva          na potezu!"},
        typed_name_case{"word_erase_takes_one_word",
                        "ana ivo\x17"
                        "eva\r",
                        "ana ivo\b \b\b \b\b \beva", " Ana          na potezu!"},
        typed_name_case{"erase_a_fullwidth_character", "ana\xef\xbc\x81\x7f\r", "ana\xef\xbc\x81\b \b\b \b",
                        " Ana          na potezu!"},
        typed_name_case{"empty_lines_read_nothing", "\r\rana\r", "\r\n\r\nana", " Ana          na potezu!"}),
    named_cases::by_name);

// One Backspace removes all three bytes of the character, and the echo rubs out twice because it
// fills two columns. A single "\b \b" would leave half of it standing and the following "na" one
// column off.
TEST_F(on_terminal, erase_rubs_out_a_wide_character_on_a_utf8_terminal) {
  ASSERT_TRUE(start({.utf8_locale = true}));
  type(session, "1");
  ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  type(session, "a\xe4\xb8\xad\x7f"
                "na\r");
  ASSERT_TRUE(wait_for(session, "\r\n Ime igraca: a\xe4\xb8\xad\b \b\b \bna\r\n"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  end_with_ctrl_c();
}

TEST_F(on_terminal, in_a_single_byte_locale_every_byte_typed_is_a_character) {
  // The locale has to be made on the machine that runs the test; where that is impossible the test
  // is skipped instead of failing.
  if (!latin1_locale_ready()) {
    GTEST_SKIP() << "no ISO 8859-1 locale could be made (localedef and the locales' sources)";
  }
  ASSERT_TRUE(start({.latin1_locale = true}));
  ASSERT_TRUE(choose_series("2"));
  // Bytes that UTF-8 would take for a character cut short, a little apart.
  for (const char* letter : {"\xe7", "\xaa", "b"}) {
    type(session, letter);
    // The pause lets the bytes arrive in separate reads. \xe7 opens a three-byte character in
    // UTF-8 and \xaa could continue it, so a reader that waited for the rest, or dropped the pair
    // when "b" came, would be caught here.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  type(session, "\r");
  ASSERT_TRUE(wait_for(session, "\xe7\xaa"
                                "b\r\n2. Igrac: "));
  // Erase takes one byte; E9 E9 61 is kept as typed.
  type(session, "\xe9\xe9\xe9\x7f"
                "a\r");
  ASSERT_TRUE(wait_for(session, "\xe9\xe9\xe9\b \b"
                                "a\r\n"));
  // Three bytes are three characters in this locale, so nine blanks of padding follow, then the
  // one before "na". The first byte is shown as it was typed, not capitalised.
  ASSERT_TRUE(wait_for_screen(session, " \xe7\xaa"
                                       "b          na potezu!\r\n"));
  // The move brings up the second player's prompt, where the name left by the erase can be
  // checked.
  type(session, "5");
  ASSERT_TRUE(wait_for_screen(session, " \xe9\xe9"
                                       "a          na potezu!\r\n"));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, in_the_c_locale_erase_takes_a_combining_mark_with_its_letter) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose_series("1"));
  // An accent on the e, then Backspace: the terminal shows "xy".
  type(session, "xe\xcc\x81\x7f"
                "y\r");
  // The mark has no width of its own, so a single "\b \b" clears the column that the e and its
  // mark share. Erasing only the mark's two bytes would leave the e in the name, and it would
  // become "Xey".
  ASSERT_TRUE(wait_for(session, "xe\xcc\x81\b \b"
                                "y\r\n"));
  ASSERT_TRUE(wait_for_screen(session, " Xy           na potezu!\r\n"));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

// Only the control bytes are dropped, not the sequences they open: ESC and BEL go, while
// "]2;PWNED" stays as plain letters of the name. This differs from typed keys, where a whole
// sequence names nothing.
TEST_F(on_terminal, names_from_a_file_reach_the_terminal_without_their_controls) {
  // After the names come the moves 14253: the first player takes 1, 2 and 3, the second 4 and 5,
  // so the first one wins and is congratulated by name. The last two keys answer the questions
  // after the game, and the program ends by itself with status 0.
  start_on_terminal(session, {.input_file = "2ana\x1b]2;PWNED\a \x1b[5mmarko\x9b\n14253"
                                            "23"});
  EXPECT_TRUE(exited_with(wait_for_end(session), 0));
  // "Ana]2;PWNED" is eleven bytes, so one blank of padding and the one before "na" make the two
  // seen here.
  EXPECT_THAT(session.output, HasSubstr(" Ana]2;PWNED  na potezu!\r\n"));
  EXPECT_THAT(session.output, HasSubstr("\r\n Ana]2;PWNED, cestitamo "));
  // These look for whole sequences and not for a bare ESC, because the program writes escape
  // sequences of its own.
  EXPECT_THAT(session.output, Not(HasSubstr("\x1b]")));
  EXPECT_THAT(session.output, Not(HasSubstr("\x1b[5m")));
  EXPECT_THAT(session.output, Not(HasSubstr("\a")));
}

TEST_F(on_terminal, names_from_a_file_reach_a_single_byte_terminal_without_its_c1_controls) {
  if (!latin1_locale_ready()) {
    GTEST_SKIP() << "no ISO 8859-1 locale could be made (localedef and the locales' sources)";
  }
  // 0x9b is CSI to a terminal in an 8-bit set; the letters around it stay.
  start_on_terminal(session, {.latin1_locale = true,
                              .input_file = "2\xe9va\x9b"
                                            "5m\xc2\x9b"
                                            "b marko\n14253"
                                            "23"});
  EXPECT_TRUE(exited_with(wait_for_end(session), 0));
  // Both \x9b bytes are gone and \xc2 stays. In UTF-8 the pair \xc2\x9b would be one control
  // character, but here \xc2 is a letter by itself. Seven bytes remain, so five blanks of padding
  // and one more come before "na".
  EXPECT_THAT(session.output, HasSubstr(" \xe9va5m\xc2"
                                        "b      na potezu!\r\n"));
  EXPECT_THAT(session.output, Not(HasSubstr("\x9b")));
}

// A name typed on a narrow terminal, over its right margin: what the screen
// shows after the prompt, replayed as xterm shows it, is what the name is.
struct narrow_case {
  const char* name;
  std::string typed; // Enter not included
  std::string shown;
  // Starts the game in a UTF-8 locale and makes the replayed screen count U+4E2D as two columns;
  // the two have to agree for the wrapping to match.
  bool utf8 = false;
};

class names_over_the_margin : public on_terminal, public testing::WithParamInterface<narrow_case> {};

constexpr unsigned short narrow_rows = 8;
// The prompt "1. Igrac: " fills ten columns, so exactly ten letters fit beside it; the cases below
// are built around that number.
constexpr unsigned short narrow_columns = 20;

// Builds the prompt a name should give. The name must start with a letter from a to z, since
// subtracting 32 makes a capital of those only. "abcdefghiZ" is ten bytes and gets two blanks.
std::string padded_turn_prompt(std::string name) {
  name[0] = static_cast<char>(name[0] - 32);
  // The comparison comes first because the sizes are unsigned: 12 minus a longer size would wrap
  // round to a huge padding.
  const std::size_t padding = name.size() < 12 ? 12 - name.size() : 0;
  return " " + name + std::string(padding, ' ') + " na potezu!\r\n";
}

// The first name's screen once Enter has taken it, the second prompt left
// out: the echo as it stood when the whole line was typed.
std::string first_name_screen(const std::string& screen) {
  const std::string taken = std::string("\r\n") + second_name_prompt;
  // Cuts by length alone, so the screen passed in has to end with the line end and the second
  // prompt, as it does right after the wait for that prompt.
  return screen.substr(0, screen.size() - taken.size());
}

TEST_P(names_over_the_margin, show_what_the_name_becomes) {
  ASSERT_TRUE(start({.utf8_locale = GetParam().utf8}));
  // Resized before the name prompt is drawn, so the prompt and the echo are both laid out for
  // twenty columns.
  resize(session, narrow_rows, narrow_columns);
  ASSERT_TRUE(choose_series("2"));
  type(session, GetParam().typed + "\r");
  // The screen is kept as bytes and replayed below, because the echo over a margin may move the
  // cursor in more than one way; what counts is the picture it leaves.
  const auto typed = wait_for_screen(session, second_name_prompt);
  ASSERT_TRUE(typed);
  terminal_screen screen;
  screen.width = narrow_columns;
  screen.height = narrow_rows;
  if (GetParam().utf8) {
    screen.columns = [](char32_t character) { return character == U'\u4e2d' ? 2 : 1; };
  }
  show(screen, first_name_screen(*typed));
  EXPECT_EQ(screen.fault, "");
  // Row 0 is the blank line above the prompt, so the prompt starts in row 1. It has to stand there
  // even after a long name has scrolled the first rows away and been killed.
  EXPECT_EQ(text_from(screen, 1, 0), "1. Igrac: " + GetParam().shown);
  type(session, "marko\r");
  // The picture and the name are checked against the same string, so an erase that looked right
  // but left other letters in the name would fail here.
  ASSERT_TRUE(wait_for_screen(session, padded_turn_prompt(GetParam().shown)));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

// A tenth letter lands in the last column and the cursor waits there, so a plain "\b \b" would
// blank the ninth. Fifteen letters put five on the second row; seven erases take those and two
// from the first, leaving "abcdefgh". Thirty-five letters reach into a third row, and 400 need
// more rows than the eight there are. A wide character after nine letters finds one column free
// and wraps whole; once it is erased, the next letter has to go back into that column.
INSTANTIATE_TEST_SUITE_P(
    narrow, names_over_the_margin,
    testing::Values(narrow_case{"exact_fit_then_erase", "abcdefghij\x7fZ", "abcdefghiZ"},
                    narrow_case{"exact_fit_then_erase_twice", "abcdefghij\x7f\x7fyz", "abcdefghyz"},
                    narrow_case{"erase_back_over_the_margin", "abcdefghijklmno\x7f\x7f\x7f\x7f\x7f\x7f\x7f",
                                "abcdefgh"},
                    narrow_case{"kill_over_rows", std::string(35, 'x') + "\x15" + "ana", "ana"},
                    narrow_case{"kill_of_rows_scrolled_off", std::string(400, 'x') + "\x15" + "ana", "ana"},
                    narrow_case{"word_erase_over_rows", "ana " + std::string(30, 'x') + "\x17", "ana"},
                    narrow_case{"wide_character_at_the_margin",
                                "abcdefghi\xe4\xb8\xad\x7f"
                                "x",
                                "abcdefghix", true},
                    narrow_case{"wide_character_after_the_margin",
                                "abcdefghi\xe4\xb8\xad"
                                "x\x7f\x7f"
                                "y",
                                "abcdefghiy", true}),
    named_cases::by_name);

// The resize moves the margin under a name already typed. At 20 columns the 35 columns of prompt
// and letters leave 15 on the second row, at 30 only 5, so ten erases cross the margin in the new
// layout but would not in the old one.
TEST_F(on_terminal, a_name_over_the_margin_is_erased_right_after_a_resize) {
  ASSERT_TRUE(start());
  resize(session, narrow_rows, narrow_columns);
  ASSERT_TRUE(choose_series("2"));
  const std::string line = "1. Igrac: " + std::string(25, 'x');
  type(session, std::string(25, 'x'));
  // All the letters have to be echoed before the resize, or part of them would be laid out for the
  // new width from the start.
  ASSERT_TRUE(wait_for(session, std::string(25, 'x')));
  resize(session, narrow_rows, 30);
  ASSERT_TRUE(wait_for_screen(session, line));
  type(session, std::string(10, '\x7f') + "\r");
  const auto erased = wait_for_screen(session, second_name_prompt);
  ASSERT_TRUE(erased);
  terminal_screen screen;
  screen.width = 30;
  screen.height = narrow_rows;
  show(screen, first_name_screen(*erased));
  EXPECT_EQ(screen.fault, "");
  EXPECT_EQ(text_from(screen, 1, 0), "1. Igrac: " + std::string(15, 'x'))
      << testing::PrintToString(session.output.substr(session.output.find(first_name_prompt)));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

// With the screens in a file the terminal shows no prompt, only the echo. Twenty letters fill the
// first row and five the second; ten erases go back over the margin and leave fifteen, and "ab"
// follows them.
TEST_F(on_terminal, a_name_typed_while_the_screens_go_into_a_file_is_erased_over_the_margin) {
  ASSERT_TRUE(start({.output = output_to::file}));
  resize(session, narrow_rows, narrow_columns);
  type(session, "2");
  // The echo starts at the left of its own line; 25 letters take two rows.
  type(session, std::string(25, 'x') + std::string(10, '\x7f') + "ab");
  terminal_screen screen;
  const bool shown = wait_until(session, [&](const std::string& output) {
    // The condition runs again as output arrives and replays all of it, so it needs a fresh screen
    // each time. The screen itself is declared outside to be there for the checks after the wait.
    screen = terminal_screen{};
    screen.width = narrow_columns;
    // Skips whatever the game sent the terminal ahead of the echo, such as its question about the
    // cursor.
    const std::size_t echo = output.find('x');
    show(screen, echo == std::string::npos ? std::string{} : output.substr(echo));
    return text_from(screen, 0, 0) == std::string(15, 'x') + "ab";
  });
  EXPECT_TRUE(shown) << text_from(screen, 0, 0);
  EXPECT_EQ(screen.fault, "");
  type(session, "\x03");
  EXPECT_TRUE(killed_by(wait_for_end(session), SIGINT));
}

// Where the screens go elsewhere, only the terminal knows where its cursor
// is: the game asks it when the first key comes, takes the answer out of
// the keys that came with it, and starts the echo there.
TEST_F(on_terminal, a_name_typed_while_the_screens_go_into_a_file_starts_where_the_terminal_says) {
  ASSERT_TRUE(start({.output = output_to::file}));
  resize(session, narrow_rows, narrow_columns);
  // The x is the name's first key and sets off the question; it has to be echoed later, together
  // with the keys that follow the answer.
  type(session, "2x");
  ASSERT_TRUE(wait_for(session, "\x1b[6n"));
  const std::size_t echo_from = session.output.size();
  // The cursor at column 11 of row 3; 25 letters from there take two rows.
  type(session, "\x1b[3;11R" + std::string(24, 'x') + std::string(10, '\x7f') + "ab");
  terminal_screen screen;
  const bool shown = wait_until(session, [&](const std::string& output) {
    screen = terminal_screen{};
    screen.width = narrow_columns;
    // Ten dashes bring the replayed cursor to where the answer put it: column 11 counted from one
    // is index 10 here.
    show(screen, std::string(10, '-'));
    show(screen, output.substr(echo_from));
    return text_from(screen, 0, 10) == std::string(15, 'x') + "ab";
  });
  EXPECT_TRUE(shown) << text_from(screen, 0, 10);
  EXPECT_EQ(screen.fault, "");
  type(session, "\x03");
  EXPECT_TRUE(killed_by(wait_for_end(session), SIGINT));
}

// A terminal that never answers where its cursor is (this one) is asked
// once: the next name's first key does not wait for an answer again.
TEST_F(on_terminal, a_terminal_that_does_not_tell_its_cursor_is_asked_once) {
  ASSERT_TRUE(start({.output = output_to::file}));
  type(session, "2ana\r");
  // The echo has to come even though no answer does, so an unanswered question must not hold the
  // name up.
  ASSERT_TRUE(wait_for(session, "ana\r\n"));
  type(session, "marko\r");
  ASSERT_TRUE(wait_for(session, "marko\r\n"));
  type(session, "\x03");
  EXPECT_TRUE(killed_by(wait_for_end(session), SIGINT));
  // Counted once the program is dead and its output complete, so a question asked at the second
  // name could not be missed.
  EXPECT_EQ(occurrences_of(session.output, "\x1b[6n"), 1u);
}

TEST_F(on_terminal, enter_ends_a_name_without_the_terminal_mapping_it) {
  // Without ICRNL the terminal hands over Enter as a carriage return and not as a newline, so the
  // game itself has to take "\r" as the end of the line.
  ASSERT_TRUE(start({.found_without_icrnl = true}));
  ASSERT_TRUE(choose_series("1"));
  type(session, "ana\r");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  end_with_ctrl_c();
}

TEST_F(on_terminal, a_name_line_longer_than_the_terminal_holds_is_taken_whole) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose_series("2"));
  // In pieces, each echoed before the next, as a person's paste arrives.
  const std::string piece(1000, 'x');
  // Five pieces make 5000 letters, more than the 4096 bytes a Linux terminal keeps of a line it
  // edits itself.
  for (int round = 0; round < 5; ++round) {
    type(session, piece);
    ASSERT_TRUE(wait_for(session, piece));
  }
  // The blank ends the first name; "marko" stays behind and answers the second prompt without
  // another key.
  type(session, " marko\r");
  ASSERT_TRUE(wait_for_screen(session, second_name_prompt));
  // A name over twelve bytes is neither cut nor padded: the capital and 4999 letters are followed
  // at once by " na potezu!".
  ASSERT_TRUE(wait_for_screen(session, " X" + std::string(4999, 'x') + " na potezu!\r\n"));
  type(session, "5");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  end_with_ctrl_c();
}

TEST_F(on_terminal, a_redraw_during_a_name_shows_the_names_and_the_letters_typed) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose_series("2"));
  type(session, "anx");
  ASSERT_TRUE(wait_for(session, "anx"));
  expect_drawn_again_once([&] { resize(session, 30, 90); });
  // The Backspace comes after the redraw, so the letters typed before it must still be there to
  // edit: "anx" becomes "ana".
  type(session, "\x7f"
                "a\r");
  ASSERT_TRUE(wait_for_screen(session, second_name_prompt));
  type(session, "ma");
  ASSERT_TRUE(wait_for(session, "ma"));
  // The screen as it stands, the rubbed-out letter gone.
  resize(session, 35, 95);
  // A redraw writes the names as they now read. The first is plain "ana", not the "anx\b \ba" that
  // was echoed while it was typed.
  EXPECT_TRUE(wait_for(session, std::string(clear) + "\r\n1. Igrac: ana\r\n2. Igrac: ma"));
  EXPECT_TRUE(stays_quiet(session));
  // Completes the "ma" typed before the resize, which shows that the redraw did not end or restart
  // the read.
  type(session, "rko\r");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  end_with_ctrl_c();
}

TEST_F(on_terminal, a_resize_during_a_paste_shows_each_letter_once) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose_series("2"));
  std::string typed;
  // The resize lands while the paste is being echoed, now and then; each
  // round waits for its resize's redraw and the whole paste after it.
  for (unsigned short round = 0; round < 8; ++round) {
    // Counted before the resize, so the wait below can tell this round's redraw from earlier ones.
    const std::size_t redraws = occurrences_of(session.output, clear);
    type(session, std::string(1800, 'x'));
    typed += std::string(1800, 'x');
    // The height differs from round to round because setting a terminal to the size it already has
    // signals no change, and then no redraw would come.
    resize(session, static_cast<unsigned short>(30 + round), 90);
    const std::string whole = std::string(clear) + first_name_prompt + typed;
    ASSERT_TRUE(wait_until(session,
                           [&](const std::string& output) {
                             // Both halves are needed. The previous redraw followed by this
                             // round's echo already equals the expected text, so without the count
                             // the wait could end early and the late redraw would fall into the
                             // next round. The comparison catches letters lost or shown twice.
                             return occurrences_of(output, clear) > redraws &&
                                    output.substr(output.rfind(clear)) == whole;
                           }))
        << "round " << round << ": " << occurrences_of(last_screen(), "x") << " letters shown of "
        << typed.size();
  }
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, ctrl_d_then_a_redraw_shows_the_prompts_on_lines_of_their_own) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose_series("2"));
  type(session, "\x04");
  ASSERT_TRUE(wait_for_screen(session, second_name_prompt));
  expect_drawn_again_once([&] { resize(session, 30, 90); });
  // Ctrl-D is not followed by an Enter, so the redraw has to supply the line end after the empty
  // first name, or the second prompt would run on behind the first.
  EXPECT_EQ(last_screen(), std::string(clear) + "\r\n1. Igrac: \r\n2. Igrac: ");
  end_with_ctrl_c();
}

TEST_F(on_terminal, names_pasted_at_the_title_are_shown_when_taken) {
  ASSERT_TRUE(start());
  type(session, "2ana marko\r");
  // The keys came before any name prompt was up, so each prompt shows what was waiting when it
  // took its name: the whole line first, then the "marko" that was left of it.
  ASSERT_TRUE(
      wait_for(session, std::string(clear) + "\r\n1. Igrac: ana marko\r\n2. Igrac: marko\r\n" + clear));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  end_with_ctrl_c();
}

TEST_F(on_terminal, a_word_left_from_an_earlier_series_is_shown_after_the_prompt_that_takes_it) {
  ASSERT_TRUE(start());
  // Two names are needed and three are given, so "ivo" stays unread through the whole series.
  ASSERT_TRUE(start_two_player_series("ana marko ivo"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "14253");
  ASSERT_TRUE(wait_for_screen(session, play_again_end));
  type(session, "2");
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  type(session, "1");
  // No key is typed for this name: the waiting word is shown after the prompt with a line end, and
  // the next screen follows at once.
  ASSERT_TRUE(wait_for(session, std::string(clear) + single_name_prompt + "ivo\r\n" + clear));
  ASSERT_TRUE(wait_for_screen(session, " Ivo          na potezu!\r\n"));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, a_redraw_at_the_next_prompt_shows_a_name_taken_from_an_earlier_line) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose_series("1"));
  // One player needs one name, so "marko" is left over for the first prompt of the series started
  // further down.
  type(session, "ana marko\r");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "19");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "4");
  ASSERT_TRUE(wait_for_screen(session, play_again_end));
  type(session, "2");
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  type(session, "2");
  ASSERT_TRUE(wait_for_screen(session, second_name_prompt));
  // The first prompt was answered by the leftover word, so the second is reached with no name
  // typed, and the screen shows both on lines of their own.
  EXPECT_EQ(last_screen(), std::string(clear) + "\r\n1. Igrac: marko\r\n2. Igrac: ");
  expect_drawn_again_once([&] { resize(session, 30, 90); });
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, editing_keys_are_the_terminals_own) {
  ASSERT_TRUE(start({.other_editing_keys = true}));
  type(session, "1");
  ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  // Ctrl-K takes both letters of "xy", Ctrl-T the word "ivo", and Ctrl-X the single x. The line
  // ends as "ana eva", so the name is "Ana".
  type(session, "xy\x0b"
                "ana ivo\x14"
                "evx\x18"
                "a\r");
  ASSERT_TRUE(wait_for(session, "\r\n Ime igraca: xy\b \b\b \bana ivo\b \b\b \b\b \bevx\b \ba\r\n"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  end_with_ctrl_c();
}

struct name_case {
  const char* name;
  const char* typed;
  const char* prompt;
};

class names_on_terminal : public on_terminal, public testing::WithParamInterface<name_case> {};

TEST_P(names_on_terminal, are_capitalised_and_padded_in_the_prompt) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose_series("1"));
  type(session, std::string(GetParam().typed) + "\r");
  const std::string prompt = std::string(GetParam().prompt) + "\r\n";
  const auto shown = wait_for_screen(session, prompt);
  ASSERT_TRUE(shown);
  // The blank line right before the prompt shows that nothing else stands on the prompt's own
  // line, which a match of the prompt alone would let through.
  EXPECT_THAT(*shown, EndsWith("\r\n\r\n" + prompt));
  end_with_ctrl_c();
}

// The lengths go round the padding width of twelve: eleven letters get one blank, twelve get none,
// and thirteen push the rest of the prompt along instead of being cut.
INSTANTIATE_TEST_SUITE_P(
    names, names_on_terminal,
    testing::Values(name_case{"capitalised", "Zora", " Zora         na potezu!"},
                    name_case{"lower_case", "zora", " Zora         na potezu!"},
                    name_case{"eleven_letters", "jedanaestsl", " Jedanaestsl  na potezu!"},
                    name_case{"twelve_letters", "dvanaestslov", " Dvanaestslov na potezu!"},
                    name_case{"thirteen_letters", "trinaestslova", " Trinaestslova na potezu!"}),
    named_cases::by_name);

TEST_F(on_terminal, names_typed_while_the_screens_go_into_a_file_are_edited_and_echoed_on_the_terminal) {
  ASSERT_TRUE(start({.output = output_to::file}));
  type(session, "2");
  // The arrow key adds nothing to the name and the x is rubbed out again. The 5 sent along with
  // the line is the first move, which brings up Marko's turn.
  type(session, "an\x1b[Dx\x7f"
                "a marko\r5");
  // The terminal shows the typing, the file only the screens.
  ASSERT_TRUE(wait_for(session, "anx\b \ba marko\r\n"));
  std::string written;
  // The file is read again every 10 ms, for about five seconds at most, until Marko's prompt ends
  // it. Its lines end in a bare "\n" because the terminal's mapping to "\r\n" does not apply to a
  // file.
  for (int tries = 0; tries < 500 && !written.ends_with("\n Marko        na potezu!\n"); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    written = file_output(session);
  }
  type(session, "\x03");
  EXPECT_TRUE(killed_by(wait_for_end(session), SIGINT));
  // Looked at after the program has died of the signal, so it shows that the terminal's mode was
  // put back although the screens never went there.
  EXPECT_TRUE(same_mode(mode_of(session), found));
  EXPECT_THAT(written, HasSubstr("\n Ana          na potezu!\n"));
  EXPECT_THAT(written, EndsWith("\n Marko        na potezu!\n"));
  // The echo contained "anx" before the x was rubbed out, so finding it here would mean that the
  // typing had leaked into the file.
  EXPECT_THAT(written, Not(HasSubstr("anx")));
}

} // namespace
