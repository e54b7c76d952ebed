// The mouse on the full screen: its reports switched on with the game's
// screen and off at every way out, a left-button click the key of what it
// lands on, every other report no key at all, and nothing of it where the
// screens or the keys are not the terminal's, or with --no-mouse.
#include "support/named_cases.h"
#include "terminal/terminal_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <termios.h>

namespace {

using named_cases::PrintTo;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr const char* mouse_on = "\x1b[?1000h\x1b[?1006h";
constexpr const char* mouse_off = "\x1b[?1006l\x1b[?1000l";

// A place on the terminal's screen as a report gives it: from 1 at the top
// left.
struct place {
  int column;
  int row;
};

// A terminal's report of a left-button press there and of its release, in
// the SGR form or in the old one (each value plus 32 in a byte).
enum class report_form { sgr, old };

std::string report(report_form form, int buttons, place at, bool released = false) {
  if (form == report_form::sgr) {
    return "\x1b[<" + std::to_string(buttons) + ";" + std::to_string(at.column) + ";" +
           std::to_string(at.row) + (released ? "m" : "M");
  }
  const int code = released ? 3 : buttons;
  return std::string("\x1b[M") + static_cast<char>(32 + code) + static_cast<char>(32 + at.column) +
         static_cast<char>(32 + at.row);
}

// A click as a terminal sends it: the press, then the release.
std::string click(report_form form, place at) { return report(form, 0, at) + report(form, 0, at, true); }

// Where `text` starts on the screen shown from its clear on: its row and
// its column, counted as the terminal does.
place place_of(const std::string& screen, const std::string& text) {
  const std::string drawn = screen.substr(std::string(clear).size());
  const std::size_t at = drawn.find(text);
  const std::size_t line_start = drawn.rfind('\n', at);
  const std::size_t column = line_start == std::string::npos ? at : at - line_start - 1;
  const auto rows = static_cast<int>(std::count(drawn.begin(), drawn.begin() + static_cast<long>(at), '\n'));
  return {static_cast<int>(column) + 1, rows + 1};
}

// The line of the board's row `row` (0 to 2) that holds its marks, as the
// play screen draws it with `marks` (nine cells, a space where empty).
std::string marks_line(const std::string& marks, int row) {
  const auto at = static_cast<std::size_t>(3 * row);
  return std::string("\r\n    ") + marks[at] + "   |   " + marks[at + 1] + "   |   " + marks[at + 2];
}

class mouse : public on_terminal {
protected:
  // A two-player series at its first play screen, Ana to move.
  [[nodiscard]] testing::AssertionResult at_the_board(start_options options = {}) {
    if (testing::AssertionResult started = start(options); !started) {
      return started;
    }
    if (testing::AssertionResult series = start_two_player_series("ana marko"); !series) {
      return series;
    }
    if (!wait_for_screen(session, ana_to_move)) {
      return testing::AssertionFailure() << "no play screen";
    }
    return testing::AssertionSuccess();
  }

  // What `bytes` typed now bring: no output at all.
  void expect_nothing_drawn_after(const std::string& bytes) {
    const std::size_t from = session.output.size();
    type(session, bytes);
    EXPECT_TRUE(stays_quiet(session));
    EXPECT_EQ(session.output.substr(from), "");
  }
};

// ---- the switches ---------------------------------------------------------

struct way_out_case {
  const char* name;
  const char* typed;     // the keys that end the game, or nothing
  int signal_number = 0; // ... or the signal sent from outside
  bool at_the_board = false;
};

class ways_out : public mouse, public testing::WithParamInterface<way_out_case> {};

// Switched on once, in the same write as the alternate screen, and off just
// before it is left, whatever the way out.
TEST_P(ways_out, switch_the_mouse_off_with_the_alternate_screen) {
  if (GetParam().at_the_board) {
    ASSERT_TRUE(at_the_board());
  } else {
    ASSERT_TRUE(start());
  }
  EXPECT_THAT(session.output, StartsWith(std::string("\x1b[?1049h") + mouse_on + clear));
  if (GetParam().typed != nullptr) {
    type(session, GetParam().typed);
  } else {
    kill(session.game, GetParam().signal_number);
  }
  EXPECT_NE(wait_for_end(session), -1);
  EXPECT_TRUE(same_mode(mode_of(session), found));
  EXPECT_THAT(session.output, EndsWith(std::string(mouse_off) + "\x1b[?1049l"));
  EXPECT_EQ(occurrences_of(session.output, mouse_on), 1u);
  EXPECT_EQ(occurrences_of(session.output, mouse_off), 1u);
}

INSTANTIATE_TEST_SUITE_P(each, ways_out,
                         testing::Values(way_out_case{"three", "3"}, way_out_case{"ctrl_c", "\x03"},
                                         way_out_case{"ctrl_c_at_the_board", "\x03", 0, true},
                                         way_out_case{"ctrl_backslash", "\x1c"},
                                         way_out_case{"term", nullptr, SIGTERM},
                                         way_out_case{"term_at_the_board", nullptr, SIGTERM, true},
                                         way_out_case{"hangup_signal", nullptr, SIGHUP}),
                         named_cases::by_name);

struct stop_case {
  const char* name;
  bool from_outside; // SIGTSTP sent, not Ctrl+Z typed
};

class stops_with_the_mouse : public mouse, public testing::WithParamInterface<stop_case> {};

// Off with the alternate screen at the stop, on again with it after fg,
// twice over.
TEST_P(stops_with_the_mouse, switch_it_off_and_on_again_after_fg) {
  ASSERT_TRUE(at_the_board());
  const std::string shown = last_screen();
  for (int round = 0; round < 2; ++round) {
    const std::size_t from = session.output.size();
    ASSERT_TRUE(stop_and_continue(GetParam().from_outside));
    ASSERT_TRUE(wait_for(session, std::string("\x1b[?1049h") + mouse_on + shown)) << "round " << round;
    EXPECT_TRUE(stays_quiet(session));
    EXPECT_EQ(session.output.substr(from),
              std::string(mouse_off) + "\x1b[?1049l" + "\x1b[?1049h" + mouse_on + shown)
        << "round " << round;
  }
  // The clicks work again.
  type(session, click(report_form::sgr, {12, 6}));
  const auto played = wait_for_screen(session, marko_to_move);
  ASSERT_TRUE(played);
  EXPECT_THAT(*played, HasSubstr(marks_line("    X    ", 1)));
  end_with_ctrl_c();
  EXPECT_EQ(occurrences_of(session.output, mouse_on), 3u);
  EXPECT_EQ(occurrences_of(session.output, mouse_off), 3u);
}

INSTANTIATE_TEST_SUITE_P(ways, stops_with_the_mouse,
                         testing::Values(stop_case{"ctrl_z", false},
                                         stop_case{"stop_signal_from_outside", true}),
                         named_cases::by_name);

// A write that fails ends the run with status 2; the mouse is switched off
// with the screen all the same. The second write is the name prompt's.
TEST_F(mouse, a_failed_write_switches_it_off_with_the_alternate_screen) {
  if (!strace_can_trace()) {
    GTEST_SKIP() << "strace is missing or may not trace here";
  }
  ASSERT_TRUE(start({.failed_write = 2}));
  type(session, "2");
  EXPECT_TRUE(exited_with(wait_for_end(session), 2));
  EXPECT_TRUE(same_mode(mode_of(session), found));
  EXPECT_THAT(session.output,
              HasSubstr(std::string(mouse_off) + "\x1b[?1049l" +
                        "tictactoe: cannot write to standard output: No space left on device"));
  EXPECT_EQ(occurrences_of(session.output, mouse_off), 1u);
}

// Nothing of the mouse where the game has no full screen, nor with
// --no-mouse: a report is then a key that names nothing, as before.
TEST_F(mouse, no_mouse_leaves_it_alone) {
  ASSERT_TRUE(at_the_board({.arguments = {"--no-mouse"}}));
  EXPECT_THAT(session.output, StartsWith(std::string(enter_alternate_alone) + clear));
  expect_drawn_again_once([&] { type(session, report(report_form::sgr, 0, {12, 6})); });
  type(session, "3");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  type(session, "\x03");
  EXPECT_TRUE(killed_by(wait_for_end(session), SIGINT));
  EXPECT_TRUE(same_mode(mode_of(session), found));
  EXPECT_THAT(session.output, EndsWith(leave_alternate_alone));
  EXPECT_THAT(session.output, Not(HasSubstr(any_mouse_switch)));
}

TEST_F(mouse, screens_into_a_file_switch_nothing) {
  start_on_terminal(session, {.output = output_to::file});
  ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  type(session, "3");
  EXPECT_TRUE(exited_with(wait_for_end(session), 0));
  EXPECT_THAT(file_output(session), Not(HasSubstr(any_mouse_switch)));
  EXPECT_THAT(session.output, Not(HasSubstr(any_mouse_switch)));
}

// Through a pipe a report is a key that names nothing, as an arrow is.
TEST(mouse_in_a_pipe, is_switched_on_nowhere_and_a_report_names_nothing) {
  const std::string before = "2ana marko\n";
  const piped_run with_report = run_piped(before + "\x1b[<0;12;6M" + "53");
  const piped_run with_arrow = run_piped(before + "\x1b[A" + "53");
  EXPECT_THAT(with_report.output, Not(HasSubstr(any_mouse_switch)));
  EXPECT_EQ(with_report.output, with_arrow.output);
  EXPECT_TRUE(exited_with(with_report.status, 1));
}

// ---- clicks ---------------------------------------------------------------

// The board's cells as drawn: rows 2-3, 5-6 and 8-10, columns 2-8, 10-16
// and 18-24 (the rule lines and the bars between excepted); the key guide's
// digits at rows 3, 6 and 9, columns 41, 49 and 57.
struct cell_case {
  const char* name;
  place at;
  int cell; // 0 to 8
};

struct form_case {
  const char* name;
  report_form form;
};

std::vector<cell_case> cell_cases() {
  return {
      {"cell_1_top_left", {2, 2}, 0},
      {"cell_2_bottom_right", {16, 3}, 1},
      {"cell_3_top_right", {24, 2}, 2},
      {"cell_4_bottom_left", {2, 6}, 3},
      {"cell_5_middle", {12, 6}, 4},
      {"cell_6_bottom_right", {24, 6}, 5},
      {"cell_7_last_line", {2, 10}, 6},
      {"cell_8_top", {10, 8}, 7},
      {"cell_9_last_line_right", {24, 10}, 8},
      {"guide_1", {41, 3}, 0},
      {"guide_2", {49, 3}, 1},
      {"guide_3", {57, 3}, 2},
      {"guide_4", {41, 6}, 3},
      {"guide_5", {49, 6}, 4},
      {"guide_6", {57, 6}, 5},
      {"guide_7", {41, 9}, 6},
      {"guide_8", {49, 9}, 7},
      {"guide_9", {57, 9}, 8},
  };
}

struct click_case {
  cell_case cell;
  form_case form;
  std::string name;
};

std::vector<click_case> click_cases() {
  std::vector<click_case> cases;
  for (const form_case form : {form_case{"sgr", report_form::sgr}, form_case{"old_form", report_form::old}}) {
    for (const cell_case& cell : cell_cases()) {
      cases.push_back({cell, form, std::string(cell.name) + "_" + form.name});
    }
  }
  return cases;
}

class clicks_at_the_board : public mouse, public testing::WithParamInterface<click_case> {};

TEST_P(clicks_at_the_board, play_the_cell_they_land_on) {
  ASSERT_TRUE(at_the_board());
  type(session, click(GetParam().form.form, GetParam().cell.at));
  const auto played = wait_for_screen(session, marko_to_move);
  ASSERT_TRUE(played);
  std::string marks(9, ' ');
  marks[static_cast<std::size_t>(GetParam().cell.cell)] = 'X';
  const int row = GetParam().cell.cell / 3;
  EXPECT_THAT(*played, HasSubstr(marks_line(marks, row)));
  // The release that followed the press names nothing: no screen after it.
  EXPECT_TRUE(stays_quiet(session));
  EXPECT_EQ(session.output.substr(session.output.size() - played->size()), *played);
  end_with_ctrl_c();
}

INSTANTIATE_TEST_SUITE_P(each, clicks_at_the_board, testing::ValuesIn(click_cases()),
                         [](const testing::TestParamInfo<click_case>& info) { return info.param.name; });

// Where a click lands on nothing that is a key, and every report that is
// no click: no key at all, not even the redraw of a key that names nothing.
struct no_click_case {
  const char* name;
  std::string bytes;
};

class reports_that_name_nothing : public mouse, public testing::WithParamInterface<no_click_case> {};

TEST_P(reports_that_name_nothing, draw_nothing_and_leave_the_board_alone) {
  ASSERT_TRUE(at_the_board());
  expect_nothing_drawn_after(GetParam().bytes);
  type(session, "1");
  const auto played = wait_for_screen(session, marko_to_move);
  ASSERT_TRUE(played);
  EXPECT_THAT(*played, HasSubstr(marks_line("X        ", 0)));
  EXPECT_THAT(*played, HasSubstr(marks_line("         ", 1)));
  EXPECT_THAT(*played, HasSubstr(marks_line("         ", 2)));
  end_with_ctrl_c();
}

INSTANTIATE_TEST_SUITE_P(
    at_the_board, reports_that_name_nothing,
    testing::Values(no_click_case{"bar_between_cells", click(report_form::sgr, {9, 6})},
                    no_click_case{"rule_line", click(report_form::sgr, {12, 4})},
                    no_click_case{"left_of_the_board", click(report_form::sgr, {1, 6})},
                    no_click_case{"line_above_the_board", click(report_form::sgr, {12, 1})},
                    no_click_case{"score", click(report_form::sgr, {29, 3})},
                    no_click_case{"guide_bar", click(report_form::sgr, {45, 6})},
                    no_click_case{"guide_blank", click(report_form::sgr, {43, 5})},
                    no_click_case{"turn_prompt", click(report_form::sgr, {2, 12})},
                    no_click_case{"below_everything", click(report_form::sgr, {12, 20})},
                    no_click_case{"far_right", click(report_form::sgr, {200, 6})},
                    no_click_case{"old_form_on_a_bar", click(report_form::old, {9, 6})},
                    no_click_case{"release_on_a_cell", report(report_form::sgr, 0, {12, 6}, true)},
                    no_click_case{"old_form_release_on_a_cell", report(report_form::old, 0, {12, 6}, true)},
                    no_click_case{"middle_button_on_a_cell", report(report_form::sgr, 1, {12, 6})},
                    no_click_case{"right_button_on_a_cell", report(report_form::sgr, 2, {12, 6})},
                    no_click_case{"old_form_right_button_on_a_cell", report(report_form::old, 2, {12, 6})},
                    no_click_case{"wheel_up_on_a_cell", report(report_form::sgr, 64, {12, 6})},
                    no_click_case{"wheel_down_on_a_cell", report(report_form::sgr, 65, {12, 6})},
                    no_click_case{"old_form_wheel_on_a_cell", report(report_form::old, 64, {12, 6})},
                    no_click_case{"motion_over_a_cell", report(report_form::sgr, 32, {12, 6})},
                    no_click_case{"button_eight_on_a_cell", report(report_form::sgr, 128, {12, 6})}),
    named_cases::by_name);

// The old form's bytes for x and y, every value the terminal passes on as
// it came (the signal and flow keys apart), each a release, so
// that none may act: not one of them is read as a key.
TEST_F(mouse, no_byte_of_an_old_form_report_is_a_key) {
  ASSERT_TRUE(at_the_board());
  // The signal keys act wherever they come, as the terminal's own do (the
  // game reads the suspend key in its place), and the flow keys never
  // reach the game.
  const std::vector<int> taken_by_the_terminal{found.c_cc[VINTR], found.c_cc[VQUIT], found.c_cc[VSUSP],
                                               found.c_cc[VSTART], found.c_cc[VSTOP]};
  std::string reports;
  for (int value = 0; value < 256; ++value) {
    if (std::find(taken_by_the_terminal.begin(), taken_by_the_terminal.end(), value) !=
        taken_by_the_terminal.end()) {
      continue;
    }
    const char byte = static_cast<char>(value);
    reports += std::string("\x1b[M#") + byte + "&";
    reports += std::string("\x1b[M#&") + byte;
  }
  expect_nothing_drawn_after(reports);
  type(session, "5");
  const auto played = wait_for_screen(session, marko_to_move);
  ASSERT_TRUE(played);
  EXPECT_THAT(*played, HasSubstr(marks_line("    X    ", 1)));
  end_with_ctrl_c();
}

struct title_case {
  const char* name;
  const char* choice; // its text on the title
  int past_its_start; // where on it the click lands
  const char* next;   // the screen's end it leads to, or nothing: the game ends
};

class clicks_at_the_title : public mouse, public testing::WithParamInterface<title_case> {};

TEST_P(clicks_at_the_title, choose_what_they_land_on) {
  ASSERT_TRUE(start());
  place at = place_of(last_screen(), GetParam().choice);
  at.column += GetParam().past_its_start;
  type(session, click(report_form::sgr, at));
  if (GetParam().next == nullptr) {
    expect_exit_with_terminal_found(0);
    return;
  }
  ASSERT_TRUE(wait_for_screen(session, GetParam().next));
  end_with_ctrl_c();
}

INSTANTIATE_TEST_SUITE_P(
    each, clicks_at_the_title,
    testing::Values(title_case{"against_the_computer_at_its_end", "1. Protiv C++", 12, single_name_prompt},
                    title_case{"two_players_at_its_start", "2. Protiv igraca", 0, first_name_prompt},
                    title_case{"close", "3. Zatvori", 4, nullptr}),
    named_cases::by_name);

TEST_F(mouse, clicks_beside_the_title_choices_name_nothing) {
  ASSERT_TRUE(start());
  const place first = place_of(last_screen(), "1. Protiv C++");
  const place last = place_of(last_screen(), "3. Zatvori");
  expect_nothing_drawn_after(click(report_form::sgr, {first.column + 13, first.row}) +
                             click(report_form::sgr, {first.column, first.row - 1}) +
                             click(report_form::sgr, {first.column, first.row - 5}) +
                             click(report_form::sgr, {last.column + 10, last.row}) +
                             click(report_form::sgr, {last.column, last.row + 1}));
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

// A click lands on the screen as the terminal shows it: on a terminal
// narrower than the title's banner each of its eleven lines takes two rows,
// so that the choices stand eleven rows lower than drawn.
TEST_F(mouse, clicks_find_the_choices_below_a_banner_that_wraps) {
  ASSERT_TRUE(start());
  resize(session, 30, 60);
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  // Where the second choice would be, were nothing wrapped: the banner.
  expect_nothing_drawn_after(click(report_form::sgr, {1, 15}));
  type(session, click(report_form::sgr, {1, 26}));
  ASSERT_TRUE(wait_for_screen(session, first_name_prompt));
  end_with_ctrl_c();
}

// On a terminal shorter than the title its top rows have scrolled away:
// seventeen rows, the last the cursor's, on twelve.
TEST_F(mouse, clicks_find_the_choices_on_a_screen_that_scrolled) {
  ASSERT_TRUE(start());
  resize(session, 12, 80);
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  expect_nothing_drawn_after(click(report_form::sgr, {1, 16}));
  type(session, click(report_form::sgr, {1, 11}));
  expect_exit_with_terminal_found(0);
}

// The play-again answers; the board above them names nothing.
TEST_F(mouse, clicks_answer_the_play_again_question) {
  ASSERT_TRUE(at_the_board());
  type(session, "1425");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "3");
  const auto final_screen = wait_for_screen(session, play_again_end);
  ASSERT_TRUE(final_screen);
  const place yes = place_of(*final_screen, "1. Da");
  const place no = place_of(*final_screen, "2. Ne");
  expect_nothing_drawn_after(click(report_form::sgr, {12, 6}) +
                             click(report_form::sgr, {yes.column - 1, yes.row}) +
                             click(report_form::sgr, {no.column + 5, no.row}));
  type(session, click(report_form::old, {yes.column + 4, yes.row}));
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  type(session, "1425");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  type(session, "3");
  ASSERT_TRUE(wait_for_screen(session, play_again_end));
  type(session, click(report_form::sgr, no));
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

// At a name prompt a click does nothing: no byte of it is echoed or kept,
// not even an old form's bytes that read as Enter or an erase.
TEST_F(mouse, a_click_at_a_name_prompt_enters_nothing) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose_series("1"));
  type(session, "an");
  ASSERT_TRUE(wait_for(session, "an"));
  expect_nothing_drawn_after(click(report_form::sgr, {12, 2}) + std::string("\x1b[M \x7f\n") +
                             click(report_form::old, {3, 2}));
  type(session, "a\r");
  const auto shown = wait_for_screen(session, ana_to_move);
  ASSERT_TRUE(shown);
  end_with_ctrl_c();
}

} // namespace
