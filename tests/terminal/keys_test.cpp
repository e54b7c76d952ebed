// Keys on the terminal as a person types them: one key a keystroke however
// its bytes arrive, and whole series played key by key.
#include "support/named_cases.h"
#include "terminal/terminal_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using named_cases::PrintTo;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

TEST_F(on_terminal, keys_are_unechoed_and_names_echoed) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(start_two_player_series("ana marko"));
  const auto names = wait_for_screen(session, second_name_prompt);
  ASSERT_TRUE(names);
  EXPECT_THAT(*names, HasSubstr("ana marko\r\n2. Igrac: "));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  const std::size_t before_key = session.output.size();
  type(session, "5");
  const auto played = wait_for_screen(session, marko_to_move);
  ASSERT_TRUE(played);
  EXPECT_EQ(session.output.substr(before_key), *played);
  EXPECT_THAT(*played, HasSubstr("\r\n        |   X   |    "));
  end_with_ctrl_c();
}

struct keystroke_case {
  const char* name;
  const char* bytes;
};

// Each keystroke that names nothing draws the play screen again exactly once
// and leaves the board as it was.
class keystrokes_that_name_nothing : public on_terminal,
                                     public testing::WithParamInterface<keystroke_case> {};

TEST_P(keystrokes_that_name_nothing, redraw_the_play_screen_once) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  expect_drawn_again_once([&] { type(session, GetParam().bytes); });
}

// Typed with a move in one write, the keystroke takes none of the move's bytes.
TEST_P(keystrokes_that_name_nothing, leave_a_move_in_the_same_write_to_act) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, std::string(GetParam().bytes) + "5");
  const auto played = wait_for_screen(session, marko_to_move);
  ASSERT_TRUE(played);
  EXPECT_THAT(*played, HasSubstr("\r\n        |   X   |    "));
  end_with_ctrl_c();
}

INSTANTIATE_TEST_SUITE_P(
    keys, keystrokes_that_name_nothing,
    testing::Values(
        keystroke_case{"f5", "\x1b[15~"}, keystroke_case{"arrow_up", "\x1b[A"},
        keystroke_case{"urxvt_ctrl_shift_f5", "\x1b[15@"},
        keystroke_case{"alt_f5_as_an_escape_prefix", "\x1b\x1b[15~"},
        keystroke_case{"ctrl_f1_in_the_ss3_form", "\x1bO1;5P"}, keystroke_case{"alt_f1", "\x1b\x1bOP"},
        keystroke_case{"alt_5", "\x1b"
                                "5"},
        keystroke_case{"two_byte_character", "\xc5\xa1"},
        keystroke_case{"alt_two_byte_character", "\x1b\xc5\xa1"},
        keystroke_case{"linux_console_f1", "\x1b[[A"}, keystroke_case{"linux_console_f5", "\x1b[[E"},
        keystroke_case{"fullwidth_digit", "\xef\xbc\x93"}, keystroke_case{"osc_title_to_bell", "\x1b]0;5\a"},
        keystroke_case{"osc_52_to_string_terminator", "\x1b]52;c;NQ==\x1b\\"},
        keystroke_case{"dcs", "\x1bP1;5\x1b\\"}, keystroke_case{"apc", "\x1b_5\x1b\\"},
        keystroke_case{"pm", "\x1b^5\x1b\\"}, keystroke_case{"sos", "\x1bX5\x1b\\"}),
    named_cases::by_name);

TEST_F(on_terminal, an_escape_sequence_that_arrives_in_pieces_is_one_key) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  expect_drawn_again_once([&] {
    type(session, "\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    type(session, "[15~");
  });
  // A lone Esc is a key of its own once nothing follows it.
  type(session, "\x1b");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "9");
  const auto played = wait_for_screen(session, marko_to_move);
  ASSERT_TRUE(played);
  EXPECT_THAT(*played, HasSubstr("\r\n        |       |   X                   7"));
}

TEST_F(on_terminal, a_series_pasted_at_the_title_is_played_key_by_key) {
  ASSERT_TRUE(start());
  type(session, "2ana marko\r1425369");
  const auto won = wait_for_screen(session, play_again_end);
  ASSERT_TRUE(won);
  EXPECT_THAT(*won, HasSubstr("    X   |   X   |   X       1 - 0       \r\n"));
  EXPECT_THAT(*won, HasSubstr("\r\n Ana, cestitamo \x02\r\n"));
  // The last two keys of the paste met the play-again question.
  EXPECT_TRUE(stays_quiet(session));
  type(session, "2");
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  // Nothing of the paste is left over for the next series' names.
  ASSERT_TRUE(start_two_player_series("ivo ena"));
  ASSERT_TRUE(wait_for_screen(session, " Ivo          na potezu!\r\n"));
  end_with_ctrl_c();
}

TEST_F(on_terminal, an_escape_sequence_slowed_on_the_wire_is_still_one_key) {
  ASSERT_TRUE(start());
  // Delete, its ESC and the rest 50 ms apart: "3" must not close the game.
  expect_drawn_again_once([&] {
    type(session, "\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    type(session, "[3~");
  });
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

// A resize during the wait for a keystroke's rest neither ends the wait nor
// starts it over: F5 with its ESC 40 ms ahead, a resize between, is one key
// that places nothing (its "1" and "5" taken as keys would place two marks).
TEST_F(on_terminal, a_resize_during_the_wait_for_a_keystrokes_rest_does_not_cut_it) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  resize(session, 30, 90);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  type(session, "[15~");
  // The resize's redraw, and nothing after it for the key.
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "9");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  const std::string board = last_screen();
  EXPECT_EQ(occurrences_of(board, "X"), 1u);
  EXPECT_EQ(occurrences_of(board, "O"), 0u);
  EXPECT_THAT(board, HasSubstr("\r\n        |       |   X                   7"));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, a_digit_well_after_a_lone_escape_acts) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  type(session, "9");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  EXPECT_THAT(last_screen(), HasSubstr("\r\n        |       |   X                   7"));
  end_with_ctrl_c();
}

TEST_F(on_terminal, a_utf8_terminal_shows_the_smiling_face) {
  ASSERT_TRUE(start({.utf8_locale = true}));
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "14253");
  ASSERT_TRUE(wait_for(
      session, "\r\n Ana, cestitamo \xe2\x98\xbb\r\n\r\n Igrati dalje: 1. Da\r\n               2. Ne\r\n"));
  // The redraw shows it the same way.
  expect_drawn_again_once([&] { resize(session, 30, 90); });
  end_with_ctrl_c();
}

// Only what a key waits on reaches the terminal: keys typed ahead replace
// the screens before them unseen.
TEST_F(on_terminal, keys_typed_ahead_leave_only_the_screen_the_game_waits_on) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  const std::size_t from = session.output.size();
  type(session, "1425");
  const auto played = wait_for_screen(session, ana_to_move);
  ASSERT_TRUE(played);
  EXPECT_TRUE(stays_quiet(session));
  EXPECT_EQ(session.output.substr(from), *played);
  EXPECT_THAT(*played, HasSubstr("\r\n    X   |   X   |       "));
  EXPECT_THAT(*played, HasSubstr("\r\n    O   |   O   |       "));
  end_with_ctrl_c();
}

// What was typed is never skipped: the names' screen goes out with their
// echo, and of the moves typed after them only the last screen.
TEST_F(on_terminal, names_typed_ahead_are_shown_before_the_screens_that_replace_them) {
  ASSERT_TRUE(start());
  const std::size_t from = session.output.size();
  type(session, "2ana marko\r1425");
  const auto played = wait_for_screen(session, ana_to_move);
  ASSERT_TRUE(played);
  EXPECT_TRUE(stays_quiet(session));
  const std::string shown = session.output.substr(from);
  EXPECT_EQ(occurrences_of(shown, clear), 2u);
  EXPECT_THAT(shown, StartsWith(std::string(clear) + "\r\n1. Igrac: ana marko\r\n2. Igrac: "));
  EXPECT_THAT(shown, EndsWith(*played));
  EXPECT_THAT(*played, HasSubstr("\r\n    O   |   O   |       "));
  end_with_ctrl_c();
}

TEST_F(on_terminal, a_series_prints_what_the_same_series_prints_through_a_pipe) {
  // Each step draws one screen: in "86x1" the play-again question ignores
  // all but the "1". The last key closes the game.
  const std::vector<std::string> steps{"5",    "9", "\x1b[15~", "1", "3", "7", "2", "4",
                                       "86x1", "1", "4",        "2", "5", "3", "2"};
  std::string keys;
  for (const std::string& step : steps) {
    keys += step;
  }
  const piped_run piped = run_piped("2ana marko\n" + keys + "3");
  ASSERT_TRUE(exited_with(piped.status, 0));
  EXPECT_THAT(piped.output, Not(HasSubstr("\x1b[?1049")));
  std::string expected = piped.output;
  for (std::size_t at = expected.find(piped_clear); at != std::string::npos;
       at = expected.find(piped_clear, at)) {
    expected.replace(at, std::string(piped_clear).size(), clear);
  }
  std::vector<std::string> screens;
  for (std::size_t at = expected.rfind(clear); screens.size() < steps.size();
       at = expected.rfind(clear, at - 1)) {
    std::string screen = expected.substr(at, expected.find(clear, at + 1) - at);
    for (std::size_t line_end = screen.find('\n'); line_end != std::string::npos;
         line_end = screen.find('\n', line_end + 2)) {
      screen.insert(line_end, 1, '\r');
    }
    screens.insert(screens.begin(), screen);
  }

  ASSERT_TRUE(start());
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  // On a terminal a key typed ahead replaces the screen before it unseen:
  // each step goes in once the screen before it is drawn.
  for (std::size_t step = 0; step < steps.size(); ++step) {
    type(session, steps[step]);
    ASSERT_TRUE(wait_for(session, screens[step])) << "no screen after step " << step;
  }
  type(session, "3");
  ASSERT_TRUE(exited_with(wait_for_end(session), 0));
  std::string shown = without_carriage_returns(session.output);
  const std::size_t echo = shown.find("ana marko\n");
  ASSERT_NE(echo, std::string::npos);
  shown.erase(echo, 10);
  // The second name, taken from that line, is shown after its prompt.
  const std::size_t taken = shown.find("2. Igrac: marko\n");
  ASSERT_NE(taken, std::string::npos);
  shown.erase(taken + 10, 6);
  // The terminal's run is the piped one on the alternate screen.
  EXPECT_EQ(shown, enter_alternate + expected + leave_alternate);
}

TEST_F(on_terminal, series_against_the_computer_is_won_lost_and_left) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose_series("1"));
  type(session, "ana\r");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "1879");
  const auto won = wait_for_screen(session, play_again_end);
  ASSERT_TRUE(won);
  EXPECT_THAT(*won, HasSubstr("   O       1 - 0       \r\n"));
  EXPECT_THAT(*won, HasSubstr("\r\n Ana, cestitamo \x02\r\n"));
  type(session, "1");
  const auto next = wait_for_screen(session, ana_to_move);
  ASSERT_TRUE(next);
  EXPECT_THAT(*next, HasSubstr("           1 - 0       1   |   2   |   3\r\n"));
  type(session, "134");
  const auto lost = wait_for_screen(session, play_again_end);
  ASSERT_TRUE(lost);
  EXPECT_THAT(*lost, HasSubstr("   X       1 - 1       \r\n"));
  EXPECT_THAT(*lost, HasSubstr("\r\n C++, cestitamo \x02\r\n"));
  type(session, "2");
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

} // namespace
