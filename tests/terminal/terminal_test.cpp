// The real executable on a pseudo-terminal and on pipes, as a person plays
// it and as a launcher or a shell starts it.
#include "terminal/session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ostream>
#include <set>
#include <thread>

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// On the alternate screen a clear leaves the scrollback alone.
constexpr const char* clear = "\x1b[H\x1b[2J";
// This begins with the same bytes as `clear`, so a search for `clear` finds it too. Code that
// tells the two apart or swaps one for the other has to match this longer form first.
constexpr const char* piped_clear = "\x1b[H\x1b[2J\x1b[3J";
constexpr const char* enter_alternate = "\x1b[?1049h";
constexpr const char* leave_alternate = "\x1b[?1049l";

// The last line of each screen, where the game waits for a key or a name.
constexpr const char* menu_end = "3. Zatvori\r\n";
// The line end in front is part of the text, so the prompt is matched at the start of its own line
// and not inside other output.
constexpr const char* single_name_prompt = "\r\n Ime igraca: ";
constexpr const char* first_name_prompt = "\r\n1. Igrac: ";
// There is no line end in front here: what stands before it depends on how the first name was
// entered, for instance the echo of "ana marko" and its Enter.
constexpr const char* second_name_prompt = "2. Igrac: ";
// The name is padded to twelve columns and one space follows, so "Ana" has ten spaces after it and
// "Marko" eight. A change of that width breaks these two texts and the cases of names_on_terminal.
constexpr const char* ana_to_move = " Ana          na potezu!\r\n";
constexpr const char* marko_to_move = " Marko        na potezu!\r\n";
constexpr const char* play_again_end = "\r\n               2. Ne\r\n";

bool keys_unechoed(const termios& mode) {
  return (mode.c_lflag & (ICANON | ECHO)) == 0 && (mode.c_lflag & ISIG) != 0;
}

// The search goes on one byte after the last match, so overlapping matches count as well: "aa" is
// found twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int time = 0; time < times; ++time) {
    all += text;
  }
  return all;
}

// Equal, or else where the two first differ, briefly: a transcript runs to
// thousands of lines.
testing::AssertionResult same_transcript(const std::string& actual, const std::string& expected) {
  if (actual == expected) {
    return testing::AssertionSuccess();
  }
  // With both ends given, std::mismatch stops at the end of the shorter text. For "abc" against
  // "abcd" it gives 3, the length of the shorter one, so a text that was merely cut short is
  // reported at its cut.
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin());
  // The test against 40 keeps the unsigned subtraction from wrapping round. A difference at byte
  // 100 is shown from byte 60 on, one at byte 10 from the start. As `from` is never past the end
  // of the shorter text, both substr calls below stay in range.
  const std::size_t from = at < 40 ? 0 : at - 40;
  return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                     << " were expected; from byte " << from
                                     << " on: " << testing::PrintToString(actual.substr(from, 120))
                                     << " instead of " << testing::PrintToString(expected.substr(from, 120));
}

// The exit code means something only after WIFEXITED, so that is asked first. The -1 that
// wait_for_end gives for a game that did not end has the low bits of neither an exit nor a death
// by signal on Linux, so a timeout fails both of these checks.
bool exited_with(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
bool killed_by(int status, int signal_number) {
  return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

// Every parameterised case carries its name, so that its test's name is
// the same in every run and says what the case is.
struct case_name {
  // A template, so that one functor serves the case structs that have a `name`. GoogleTest accepts
  // letters, digits and underscores in these names and wants them unique within a suite, which
  // binds whoever adds a case.
  template <typename Case> std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

// GoogleTest builds a new fixture for each test, so a test has a game and a pseudo-terminal of its
// own, and the session's destructor ends a game that a failed test left running. The helpers that
// use ASSERT_ macros return void because such a macro leaves its function with a bare return.
class on_terminal : public testing::Test {
protected:
  void start(start_options options = {}) {
    start_on_terminal(session, options);
    found = session.found;
    // With its output sent elsewhere the game draws no title on the terminal, and a wait for one
    // would run into the time limit. The change to key mode is then the sign that the game is
    // ready for keys.
    if (options.output == output_to::terminal) {
      ASSERT_TRUE(wait_for_screen(session, menu_end));
    }
    ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  }

  // Chooses a series at the title and waits for its first name prompt; the
  // terminal stays in key mode, the game echoes the name itself.
  void choose_series(const char* key) {
    type(session, key);
    // The comparison goes through std::string because comparing two `const char*` would compare
    // addresses and not the characters. "1", the game against the computer, asks for one name, and
    // another key is taken to lead to the two-player prompt.
    ASSERT_TRUE(wait_for_screen(session, key == std::string("1") ? single_name_prompt : first_name_prompt));
    ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  }

  // Both names can come on one line. From "ana marko" the first prompt takes ana and the second
  // takes marko without any more typing, so the game goes straight on to the play screen. Nothing
  // is awaited after the Enter: the caller waits for the screen it needs.
  void start_two_player_series(const std::string& names) {
    choose_series("2");
    type(session, names + "\r");
  }

  // What the screen shows now: the bytes from the last clear on.
  std::string last_screen() const { return session.output.substr(session.output.rfind(clear)); }

  // Does `act`, then checks that the screen on show was drawn again exactly
  // once, byte for byte.
  template <typename Act> void expect_drawn_again_once(Act act) {
    // The screen and the size of the output are both taken before `act`, because the output grows
    // with what it causes. The caller must have waited for the screen to be complete, or its last
    // bytes would be counted as part of the redraw.
    const std::string shown = last_screen();
    const std::size_t from = session.output.size();
    act();
    EXPECT_TRUE(wait_for(session, shown));
    // The wait before this ends at the first redraw. A second one would come after it, so the
    // output has to stay quiet before the comparison below can show that there was exactly one.
    EXPECT_TRUE(stays_quiet(session));
    EXPECT_EQ(session.output.substr(from), shown);
  }

  void expect_terminal_found() {
    // The mode can still be read after the game has ended because the session keeps its own
    // descriptor of the terminal's slave side.
    EXPECT_TRUE(same_mode(mode_of(session), found));
    // Ending with the switch back, and not merely containing it, shows that nothing was printed
    // after the normal screen had returned.
    EXPECT_THAT(session.output, EndsWith(leave_alternate));
  }
  void expect_exit_with_terminal_found(int code) {
    EXPECT_TRUE(exited_with(wait_for_end(session), code));
    expect_terminal_found();
  }
  void expect_death_with_terminal_found(int signal_number) {
    EXPECT_TRUE(killed_by(wait_for_end(session), signal_number));
    expect_terminal_found();
  }

  // SIGSTOP, which no handler sees, while the shell puts its own mode back;
  // then the continue.
  void stop_from_outside_and_continue_at_the_title() {
    // SIGSTOP cannot be caught, so the game has no chance to give the terminal back and its key
    // mode is still set while it is stopped. Putting `found` in place before the continue is what
    // gives the wait for key mode a meaning: without it the old mode would still be there and the
    // wait would pass at once.
    kill(session.game, SIGSTOP);
    ASSERT_TRUE(wait_for_stop(session));
    tcsetattr(session.slave, TCSANOW, &found);
    kill(session.game, SIGCONT);
    EXPECT_TRUE(wait_for_mode(session, keys_unechoed));
    ASSERT_TRUE(wait_for_screen(session, menu_end));
  }

  void stop_and_continue() {
    // Ctrl+Z as a byte: the terminal turns it into SIGTSTP for the foreground process group, so
    // this goes the way a person's key goes.
    type(session, "\x1a");
    ASSERT_TRUE(wait_for_stop(session));
    // The mode is compared while the game is stopped, since after the continue it takes key mode
    // again. The quiet awaited further down keeps output from before the stop apart from what the
    // continue draws. The redraw itself is left for the caller to wait for.
    EXPECT_TRUE(same_mode(mode_of(session), found));
    EXPECT_TRUE(wait_for(session, leave_alternate));
    EXPECT_TRUE(stays_quiet(session));
    kill(session.game, SIGCONT);
  }

  terminal_session session;
  termios found{};
};

TEST_F(on_terminal, three_closes_with_the_terminal_it_found) {
  start();
  // The order matters: the switch comes before the first clear, so that the clear falls on the
  // alternate screen and the person's normal screen keeps its contents.
  EXPECT_THAT(session.output, StartsWith(std::string(enter_alternate) + clear + "\r\n"));
  type(session, "3");
  expect_exit_with_terminal_found(0);
  EXPECT_EQ(count_of(session.output, enter_alternate), 1u);
}

TEST_F(on_terminal, keys_are_unechoed_and_names_echoed) {
  start();
  start_two_player_series("ana marko");
  const auto names = wait_for_screen(session, second_name_prompt);
  ASSERT_TRUE(names);
  EXPECT_THAT(*names, HasSubstr("ana marko\r\n2. Igrac: "));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  const std::size_t before_key = session.output.size();
  type(session, "5");
  const auto played = wait_for_screen(session, marko_to_move);
  ASSERT_TRUE(played);
  // Comparing everything since the key with the one screen proves that the key was not echoed. An
  // echoed "5" would stand in front of the screen's clear and make the two differ.
  EXPECT_EQ(session.output.substr(before_key), *played);
  EXPECT_THAT(*played, HasSubstr("\r\n        |   X   |    "));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

struct keystroke_case {
  const char* name;
  // Where a hex escape is followed by a character that is itself a hex digit, the literal is split
  // in two. "\x1b5" would be read as one escape with three digits, while "\x1b" "5" is Esc and
  // then the digit. The same goes for the "\x7f" "a" further down.
  const char* bytes;
};
// GoogleTest finds this by the argument's type and shows the case's name in its messages instead
// of the struct's raw bytes. It has to stay in the namespace of the struct.
void PrintTo(const keystroke_case& keystroke, std::ostream* out) { *out << keystroke.name; }

// Each keystroke that names nothing draws the play screen again exactly once
// and leaves the board as it was.
class keystrokes_that_name_nothing : public on_terminal,
                                     public testing::WithParamInterface<keystroke_case> {};

// Several of these keys contain digits that are moves by themselves. F5 is "\x1b[15~": read byte
// by byte it would play cells 1 and 5, and the screen drawn next would differ from the one before.
TEST_P(keystrokes_that_name_nothing, redraw_the_play_screen_once) {
  start();
  start_two_player_series("ana marko");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  expect_drawn_again_once([&] { type(session, GetParam().bytes); });
}

INSTANTIATE_TEST_SUITE_P(keys, keystrokes_that_name_nothing,
                         testing::Values(keystroke_case{"f5", "\x1b[15~"},
                                         keystroke_case{"arrow_up", "\x1b[A"},
                                         keystroke_case{"alt_f5_as_an_escape_prefix", "\x1b\x1b[15~"},
                                         keystroke_case{"ctrl_f1_in_the_ss3_form", "\x1bO1;5P"},
                                         keystroke_case{"alt_f1", "\x1b\x1bOP"},
                                         keystroke_case{"alt_5", "\x1b"
                                                                 "5"},
                                         keystroke_case{"two_byte_character", "\xc5\xa1"},
                                         keystroke_case{"alt_two_byte_character", "\x1b\xc5\xa1"},
                                         keystroke_case{"linux_console_f1", "\x1b[[A"},
                                         keystroke_case{"linux_console_f5", "\x1b[[E"},
                                         keystroke_case{"fullwidth_digit", "\xef\xbc\x93"}),
                         case_name{});

TEST_F(on_terminal, an_escape_sequence_that_arrives_in_pieces_is_one_key) {
  start();
  start_two_player_series("ana marko");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  expect_drawn_again_once([&] {
    type(session, "\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    type(session, "[15~");
  });
  // A lone Esc is a key of its own once nothing follows it.
  type(session, "\x1b");
  // The redraw has to be seen before the 9 is typed. Sent too soon, Esc and 9 would look like
  // Alt+9, which like the alt_5 case names no cell.
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "9");
  const auto played = wait_for_screen(session, marko_to_move);
  ASSERT_TRUE(played);
  EXPECT_THAT(*played, HasSubstr("\r\n        |       |   X                   7"));
}

TEST_F(on_terminal, a_series_pasted_at_the_title_is_played_key_by_key) {
  start();
  // The 2 chooses the series, the line gives both names, and 1 4 2 5 3 gives Ana the top row with
  // 1, 2 and 3 on the fifth move. That leaves 6 and 9, which come to the play-again question and
  // are no answer to it.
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
  start_two_player_series("ivo ena");
  ASSERT_TRUE(wait_for_screen(session, " Ivo          na potezu!\r\n"));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, stop_and_continue_give_the_terminal_back_and_take_it_again) {
  start();
  start_two_player_series("ana marko");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  const std::string shown = last_screen();
  // A second round shows that the game can be stopped again after a continue, and that the screen
  // drawn on return is the same one again.
  for (int round = 0; round < 2; ++round) {
    stop_and_continue();
    ASSERT_TRUE(wait_for(session, std::string(enter_alternate) + shown)) << "round " << round;
    EXPECT_TRUE(wait_for_mode(session, keys_unechoed));
    EXPECT_TRUE(stays_quiet(session));
  }
  type(session, "5");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, a_stop_from_outside_gets_key_mode_back_on_continue) {
  start();
  stop_from_outside_and_continue_at_the_title();
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

// Started with Ctrl+Z's signal ignored, the game is never stopped by it.
TEST_F(on_terminal, a_stop_signal_ignored_at_start_stays_ignored) {
  start({.ignore_stop = true});
  start_two_player_series("ana marko");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  const std::size_t before = session.output.size();
  type(session, "\x1a");
  ASSERT_TRUE(keeps_running(session));
  EXPECT_EQ(session.output.substr(before), "");
  type(session, "5");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
  // One switch back, the one at the end: the ignored Ctrl+Z must not have made the game leave the
  // alternate screen on its way.
  EXPECT_EQ(count_of(session.output, leave_alternate), 1u);
}

TEST_F(on_terminal, a_resize_draws_the_screen_again_once_wherever_a_key_is_awaited) {
  start();
  // A window size different from the last one is used for each resize, because Linux sends
  // SIGWINCH only when the size really changes.
  expect_drawn_again_once([&] { resize(session, 30, 90); });
  start_two_player_series("ana marko");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "5");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  expect_drawn_again_once([&] { resize(session, 35, 95); });
  // After Ana's 5 these keys are Marko 1, Ana 2, Marko 9, Ana 8. Ana then holds the middle column,
  // 2, 5 and 8, so the series stands at the play-again question for the third resize.
  type(session, "1298");
  ASSERT_TRUE(wait_for_screen(session, play_again_end));
  expect_drawn_again_once([&] { resize(session, 40, 100); });
  type(session, "\x1c");
  expect_death_with_terminal_found(SIGQUIT);
}

TEST_F(on_terminal, a_stop_at_a_name_prompt_goes_on_with_the_name) {
  // Found without echo, the terminal shows whether the name read has its
  // own mode back.
  start({.found_without_echo = true});
  choose_series("1");
  stop_and_continue();
  ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  // Typed with a mistake rubbed out: the game edits the line.
  type(session, "anx\x7f"
                "a\r");
  // Rubbing out is a step back, a space over the letter and another step back. "anx", Delete and
  // "a" therefore appear as these bytes, and the name taken is ana.
  ASSERT_TRUE(wait_for(session, "anx\b \ba\r\n"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, ctrl_d_at_a_name_ends_only_that_read) {
  start();
  choose_series("2");
  type(session, "\x04");
  ASSERT_TRUE(wait_for_screen(session, second_name_prompt));
  type(session, "marko\r");
  // The first name is empty after Ctrl+D, so this line has the leading space and the twelve
  // columns of padding, thirteen spaces, before " na potezu!".
  ASSERT_TRUE(wait_for_screen(session, std::string(13, ' ') + " na potezu!\r\n"));
  type(session, "5");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

struct ending_case {
  const char* name;
  int signal_number;
  const char* typed; // the key that sends it, or nothing: sent with kill
};
void PrintTo(const ending_case& ending, std::ostream* out) { *out << ending.name; }

class ending_signals : public on_terminal, public testing::WithParamInterface<ending_case> {};

TEST_P(ending_signals, give_the_terminal_back_even_during_a_name_read) {
  start();
  choose_series("2");
  // A typed key tests the way through the terminal, which has to be in a mode that turns it into a
  // signal. SIGTERM, SIGHUP and SIGPIPE have no key and are sent to the game directly.
  if (GetParam().typed != nullptr) {
    type(session, GetParam().typed);
  } else {
    kill(session.game, GetParam().signal_number);
  }
  // The game has to die of the signal and not exit with a code, so that the shell that waits for
  // it sees what ended it.
  expect_death_with_terminal_found(GetParam().signal_number);
}

INSTANTIATE_TEST_SUITE_P(signals, ending_signals,
                         testing::Values(ending_case{"ctrl_c", SIGINT, "\x03"},
                                         ending_case{"ctrl_backslash", SIGQUIT, "\x1c"},
                                         ending_case{"term", SIGTERM, nullptr},
                                         ending_case{"hangup", SIGHUP, nullptr},
                                         ending_case{"broken_pipe", SIGPIPE, nullptr}),
                         case_name{});

struct found_without_signals_case {
  const char* name;
  const char* series; // the series chosen before Ctrl+C, or none: at the title
};
void PrintTo(const found_without_signals_case& where, std::ostream* out) { *out << where.name; }

// As after `stty -isig`: the game turns the signal keys on for itself, and
// gives the terminal back without them.
class on_a_terminal_found_without_signal_keys
    : public on_terminal,
      public testing::WithParamInterface<found_without_signals_case> {};

TEST_P(on_a_terminal_found_without_signal_keys, ctrl_c_still_ends_the_game) {
  // start() already waits for a mode with ISIG on, so getting past it shows that the game switched
  // the signal keys on. The check at the end compares with the mode found, in which they are off.
  start({.found_without_signals = true});
  if (GetParam().series != nullptr) {
    choose_series(GetParam().series);
  }
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

INSTANTIATE_TEST_SUITE_P(places, on_a_terminal_found_without_signal_keys,
                         testing::Values(found_without_signals_case{"at_the_title", nullptr},
                                         found_without_signals_case{"at_a_name_prompt", "2"}),
                         case_name{});

TEST_F(on_terminal, hang_up_ends_the_run_with_status_one) {
  start({.ignore_hangup = true});
  // Closing the master makes the kernel send SIGHUP, which would kill the game before it saw its
  // input end, hence the ignored signal in the options. With the master gone the terminal's output
  // can no longer be read, so the exit status is what gets checked.
  hang_up(session);
  EXPECT_TRUE(exited_with(wait_for_end(session), 1));
}

// Started with SIGHUP ignored, as under nohup: the signal does not end the
// game, and the terminal hanging up is still the end of its key input.
TEST_F(on_terminal, a_hang_up_signal_ignored_at_start_stays_ignored) {
  start({.ignore_hangup = true});
  kill(session.game, SIGHUP);
  ASSERT_TRUE(keeps_running(session));
  // A key that means nothing at the title draws it again. This shows that the game still reads
  // keys after the signal, not merely that its process still exists.
  type(session, "x");
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  hang_up(session);
  EXPECT_TRUE(exited_with(wait_for_end(session), 1));
}

#ifdef TIOCVHANGUP
TEST_F(on_terminal, a_terminal_hung_up_under_the_game_ends_its_key_input) {
  start({.ignore_hangup = true});
  // Reads then give no bytes at all; that is the end, not a key. Only the
  // administrator may hang a terminal up while its master stays open.
  if (ioctl(session.slave, TIOCVHANGUP, 0) != 0) {
    GTEST_SKIP() << "TIOCVHANGUP refused (" << std::strerror(errno)
                 << "); hang_up_ends_the_run_with_status_one hangs up by closing the master";
  }
  EXPECT_TRUE(exited_with(wait_for_end(session), 1));
}
#endif

TEST_F(on_terminal, non_blocking_input_waits_for_keys) {
  start({.nonblocking_input = true});
  // On a non-blocking terminal a read with no key waiting fails with EAGAIN. Taken for a key it
  // would redraw the title, and taken for the end of input it would end the run; the quiet here
  // rules out the first and the play that follows the second.
  EXPECT_TRUE(stays_quiet(session));
  start_two_player_series("ana marko");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

// Nothing reads the terminal for a while: the game's writes are refused
// or cut short, and it waits and finishes each of them.
TEST_F(on_terminal, a_non_blocking_terminal_that_is_full_for_a_moment_is_waited_for) {
  start({.nonblocking_output = true});
  const std::string title = last_screen();
  const std::size_t from = session.output.size();
  // Each key that means nothing at the title draws it again: far more
  // than the terminal holds unread.
  constexpr int redraws = 200;
  type(session, std::string(redraws, 'x'));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(settles(session));
  // Neither a lost nor a doubled byte gets past this: two hundred copies of the title, each from
  // its clear to its last line, have to follow one another exactly.
  EXPECT_TRUE(same_transcript(session.output.substr(from), repeated(title, redraws)));
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

TEST_F(on_terminal, output_into_a_pipe_that_closes_gives_the_mode_back) {
  start({.output = output_to::pipe});
  // As `tictactoe | head -c1`: one byte read, then the reader is gone.
  char first = 0;
  ASSERT_EQ(read(session.output_pipe, &first, 1), 1);
  close(session.output_pipe);
  // Marked as closed, so that the session does not close this number a second time when it ends.
  // By then it could belong to another descriptor.
  session.output_pipe = -1;
  // A key that draws the title again makes the game write, and the write into a pipe without a
  // reader raises SIGPIPE.
  type(session, "7");
  EXPECT_TRUE(killed_by(wait_for_end(session), SIGPIPE));
  EXPECT_TRUE(same_mode(mode_of(session), found));
}

// As `tictactoe > file` from a shell: keys from the terminal, the screens
// into the file as through a pipe, with no switch of screens.
TEST_F(on_terminal, output_into_a_file_holds_the_screens_without_the_alternate_screen) {
  start({.output = output_to::file});
  type(session, "x3");
  EXPECT_TRUE(exited_with(wait_for_end(session), 0));
  EXPECT_TRUE(same_mode(mode_of(session), found));
  EXPECT_EQ(session.output, "");
  const std::string written = file_output(session);
  EXPECT_THAT(written, Not(HasSubstr("\x1b[?1049")));
  // The x draws the title a second time and the 3 closes, so the comparison covers two screens.
  // Output into a file has to match output into a pipe byte for byte.
  EXPECT_TRUE(same_transcript(written, run_piped("x3").output));
}

TEST_F(on_terminal, names_typed_while_the_screens_go_into_a_file_are_edited_and_echoed_on_the_terminal) {
  start({.output = output_to::file});
  type(session, "2");
  type(session, "an\x1b[Dx\x7f"
                "a marko\r5");
  // The terminal shows the typing, the file only the screens.
  ASSERT_TRUE(wait_for(session, "anx\b \ba marko\r\n"));
  std::string written;
  // A file gives no sign when something is added to it, so it is read again every 10 ms, for about
  // five seconds at most. The text ends in a bare line feed because no terminal turns it into CR
  // and LF on its way into the file.
  for (int tries = 0; tries < 500 && !written.ends_with("\n Marko        na potezu!\n"); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    written = file_output(session);
  }
  type(session, "\x03");
  EXPECT_TRUE(killed_by(wait_for_end(session), SIGINT));
  EXPECT_TRUE(same_mode(mode_of(session), found));
  EXPECT_THAT(written, HasSubstr("\n Ana          na potezu!\n"));
  EXPECT_THAT(written, EndsWith("\n Marko        na potezu!\n"));
  EXPECT_THAT(written, Not(HasSubstr("anx")));
}

TEST_F(on_terminal, a_failed_write_gives_the_mode_back_and_says_why) {
  // start() is not used here: the first write fails and ends the game, so there is no title or key
  // mode to wait for. The message goes to standard error, which is the terminal, and that is why
  // its carriage returns have to be removed.
  start_on_terminal(session, {.output = output_to::full_device});
  found = session.found;
  EXPECT_TRUE(exited_with(wait_for_end(session), 2));
  EXPECT_TRUE(same_mode(mode_of(session), found));
  EXPECT_EQ(without_carriage_returns(session.output),
            "tictactoe: cannot write to standard output: No space left on device\n");
}

struct name_case {
  const char* name;
  const char* typed;
  const char* prompt;
};
void PrintTo(const name_case& typed, std::ostream* out) { *out << typed.name; }

class names_on_terminal : public on_terminal, public testing::WithParamInterface<name_case> {};

TEST_P(names_on_terminal, are_capitalised_and_padded_in_the_prompt) {
  start();
  choose_series("1");
  type(session, std::string(GetParam().typed) + "\r");
  const std::string prompt = std::string(GetParam().prompt) + "\r\n";
  const auto shown = wait_for_screen(session, prompt);
  ASSERT_TRUE(shown);
  // The blank line in front pins the start of the prompt, so extra text before the name would be
  // noticed as well as wrong padding after it.
  EXPECT_THAT(*shown, EndsWith("\r\n\r\n" + prompt));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

// Twelve columns are a minimum and not a limit. Eleven letters get one space of padding and the
// one that always follows, twelve letters get just that one, and thirteen are neither cut nor run
// into the next word.
INSTANTIATE_TEST_SUITE_P(
    names, names_on_terminal,
    testing::Values(name_case{"capitalised", "Zora", " Zora         na potezu!"},
                    name_case{"lower_case", "zora", " Zora         na potezu!"},
                    name_case{"eleven_letters", "jedanaestsl", " Jedanaestsl  na potezu!"},
                    name_case{"twelve_letters", "dvanaestslov", " Dvanaestslov na potezu!"},
                    name_case{"thirteen_letters", "trinaestslova", " Trinaestslova na potezu!"}),
    case_name{});

TEST_F(on_terminal, a_series_prints_what_the_same_series_prints_through_a_pipe) {
  // Ana takes 5, 1, 7 and 4 and wins the first game with the left column on the seventh move; the
  // F5 after the 9 is a redraw on the way. So 8, 6 and x reach the play-again question and are
  // ignored there. 1 starts another game, 14253 wins it with the top row, 2 declines and 3 closes.
  const std::string keys = "5"
                           "9\x1b[15~"
                           "1"
                           "3"
                           "7"
                           "2"
                           "4"
                           "8"
                           "6"
                           "x1"
                           "14253"
                           "2"
                           "3";
  const piped_run piped = run_piped("2ana marko\n" + keys);
  ASSERT_TRUE(exited_with(piped.status, 0));
  EXPECT_THAT(piped.output, Not(HasSubstr("\x1b[?1049")));

  start();
  start_two_player_series("ana marko");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, keys);
  ASSERT_TRUE(exited_with(wait_for_end(session), 0));
  std::string shown = without_carriage_returns(session.output);
  // The terminal shows the typed names and the pipe does not. The ten bytes taken out are the nine
  // of "ana marko" and its line end, which leaves the two runs comparable.
  const std::size_t echo = shown.find("ana marko\n");
  ASSERT_NE(echo, std::string::npos);
  shown.erase(echo, 10);
  // The terminal's run is the piped one on the alternate screen.
  std::string expected = piped.output;
  for (std::size_t at = expected.find(piped_clear); at != std::string::npos;
       at = expected.find(piped_clear, at)) {
    // The shorter text put in does not contain the one searched for, so looking again from the
    // same place moves on to the next clear and the loop comes to an end.
    expected.replace(at, std::string(piped_clear).size(), clear);
  }
  EXPECT_EQ(shown, enter_alternate + expected + leave_alternate);
}

TEST_F(on_terminal, series_against_the_computer_is_won_lost_and_left) {
  start();
  choose_series("1");
  type(session, "ana\r");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  // These are Ana's moves alone; the computer answers between them without a key. 8, 7 and 9 make
  // the bottom row, so the test counts on the computer giving the same answers in every run and
  // leaving those cells free.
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
  // The computer plays under the name C++, and the score goes on across games: 1 - 0 after Ana's
  // win, 1 - 1 after this loss.
  EXPECT_THAT(*lost, HasSubstr("\r\n C++, cestitamo \x02\r\n"));
  type(session, "2");
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

TEST(piped, end_of_input_ends_the_run_with_status_one) {
  const piped_run run = run_piped("2ana marko\n5");
  EXPECT_TRUE(exited_with(run.status, 1));
  EXPECT_THAT(run.output, EndsWith(" Marko        na potezu!\n"));
}

TEST(piped, escape_prefixed_keys_name_no_cell) {
  const piped_run run = run_piped("2ana marko\n\x1b\x1b[15~\x1bO1;5P\x1b\x1bOP"
                                  "5");
  EXPECT_TRUE(exited_with(run.status, 1));
  // One screen when play begins and one redraw for each of the three escape sequences make four. A
  // sequence split into its bytes would have played the 1 or the 5 inside it and changed both this
  // count and the board below.
  EXPECT_EQ(count_of(run.output, " Ana          na potezu!\n"), 4u);
  EXPECT_THAT(run.output, EndsWith("\n        |   X   |                       4   |   5   |   6\n"
                                   " _______|_______|_______             _______|_______|_______\n"
                                   "        |       |                           |       |\n"
                                   "        |       |                       7   |   8   |   9\n"
                                   "        |       |                           |       |\n"
                                   "\n"
                                   " Marko        na potezu!\n"));
}

TEST(piped, non_blocking_input_waits_for_its_bytes) {
  // The pipe is open but still empty when the game first reads it. That read fails with EAGAIN,
  // unlike the end of input, which gives zero bytes, and the game has to wait in the first case
  // and end in the second.
  const piped_run run = run_piped("2ana marko\n5", {.nonblocking_input = true, .input_late = true});
  EXPECT_TRUE(exited_with(run.status, 1));
  EXPECT_THAT(run.output, EndsWith(" Marko        na potezu!\n"));
}

struct split_case {
  const char* name;
  std::size_t pause_after;
};
void PrintTo(const split_case& split, std::ostream* out) { *out << split.name; }

// Input that comes in two writes, with a pause between them, is read as if
// it had come at once.
class piped_in_two_parts : public testing::TestWithParam<split_case> {};

TEST_P(piped_in_two_parts, plays_as_piped_at_once) {
  const std::string input = "2ana marko\n59";
  const piped_run at_once = run_piped(input);
  const piped_run in_parts = run_piped(input, {.pause_after = GetParam().pause_after});
  EXPECT_TRUE(exited_with(in_parts.status, 1));
  // Two moves were made, Marko's 9 being the second, so the run has to end with Ana's turn. This
  // shows that the byte after the pause was played too.
  EXPECT_THAT(in_parts.output, EndsWith(without_carriage_returns(ana_to_move)));
  EXPECT_TRUE(same_transcript(in_parts.output, at_once.output));
}

// After 3 bytes the game has "2an" and the name is unfinished. After 12 it has "2ana marko\n5", so
// the pause falls between the two moves.
INSTANTIATE_TEST_SUITE_P(pauses, piped_in_two_parts,
                         testing::Values(split_case{"within_a_name", 3}, split_case{"between_two_keys", 12}),
                         case_name{});

TEST(piped, input_longer_than_one_read_is_played_byte_for_byte) {
  // Keys other than 1 and 2 at the play-again question are ignored unseen:
  // thousands of them carry the rest of the input past several reads.
  const std::string first_game = "2ana marko\n14253";
  // The 1 accepts another game, which Marko begins, as the players take turns at starting. After
  // 5, 8 and 9 it is Ana's move when the input ends, which is what the last line of the output has
  // to say.
  const std::string second_game = "1589";
  const piped_run plain = run_piped(first_game + second_game);
  const piped_run padded = run_piped(first_game + std::string(9000, '7') + second_game);
  EXPECT_TRUE(exited_with(padded.status, 1));
  EXPECT_THAT(padded.output, EndsWith(without_carriage_returns(ana_to_move)));
  EXPECT_TRUE(same_transcript(padded.output, plain.output));
}

// After 5 1 6 7 no rule of the computer's decides, and it draws one of the
// two free cells, 2 or 8.
TEST(piped, the_computers_random_answer_differs_from_run_to_run) {
  std::set<std::string> answers;
  // With even odds for the two cells, thirty equal answers would come about once in five hundred
  // million runs of this test.
  for (int run = 0; run < 30; ++run) {
    const piped_run played = run_piped("1ana\n5167");
    ASSERT_TRUE(exited_with(played.status, 1));
    const std::string last = played.output.substr(played.output.rfind(piped_clear));
    // Ana holds 1, 5, 6 and 7 and the computer 3, 4 and 9 before its last move. The outer cells of
    // the top and bottom rows are therefore X and O already, and the middle one tells where it
    // went. The score stands beside the top row and the 7 of the key guide beside the bottom one,
    // which keeps the two rows apart.
    if (last.find("    X   |   O   |   O       0 - 0") != std::string::npos) {
      answers.insert("2");
    } else if (last.find("    X   |   O   |   O                   7") != std::string::npos) {
      answers.insert("8");
    } else {
      ADD_FAILURE() << "neither 2 nor 8 taken:\n" << last;
    }
  }
  // Two runs that agree by chance are as likely as heads; thirty are not.
  EXPECT_EQ(answers, (std::set<std::string>{"2", "8"}));
}

// The whole transcript of three games and the way out, written through a
// non-blocking pipe that is full most of the time.
TEST(piped, output_into_a_full_non_blocking_pipe_is_waited_for_and_finished) {
  const std::string input = "2ana marko\n"
                            "14253" // each player's top row in turn
                            "1"
                            "14253"
                            "1"
                            "14253"
                            "23";
  const piped_run plain = run_piped(input);
  const piped_run slow = run_piped(input, {.nonblocking_output = true, .read_slowly = true});
  EXPECT_TRUE(exited_with(slow.status, 0));
  EXPECT_EQ(slow.errors, "");
  // The run has to be longer than two pages of 4096 bytes. A shorter one could fit into the
  // one-page pipe with little waiting, and the test would then prove nothing.
  EXPECT_GT(plain.output.size(), 2u * 4096u);
  EXPECT_TRUE(same_transcript(slow.output, plain.output));
}

struct write_error_case {
  const char* name;
  output_to output;
  const char* reason;
};
void PrintTo(const write_error_case& error, std::ostream* out) { *out << error.name; }

class write_errors : public testing::TestWithParam<write_error_case> {};

TEST_P(write_errors, end_the_run_with_status_two_and_one_line_saying_why) {
  // With SIGPIPE ignored, a write without a reader fails with EPIPE and can be reported like the
  // other errors. Left at its default, the signal would kill the game before it could print a
  // line.
  const piped_run run = run_piped("3", {.ignore_broken_pipe = true, .output = GetParam().output});
  EXPECT_TRUE(exited_with(run.status, 2));
  EXPECT_EQ(run.errors,
            std::string("tictactoe: cannot write to standard output: ") + GetParam().reason + "\n");
}

// The reasons are the system's own texts for ENOSPC, EBADF, EPIPE and EFBIG. A write past a file's
// size limit also raises SIGXFSZ, whose default is to kill, so the last case passes only if the
// game gets as far as seeing the error.
INSTANTIATE_TEST_SUITE_P(
    outputs, write_errors,
    testing::Values(write_error_case{"full_device", output_to::full_device, "No space left on device"},
                    write_error_case{"closed", output_to::closed, "Bad file descriptor"},
                    write_error_case{"broken_pipe", output_to::broken_pipe, "Broken pipe"},
                    write_error_case{"file_over_its_size_limit", output_to::size_limited_file,
                                     "File too large"}),
    case_name{});

TEST(piped, help_that_cannot_be_written_fails_too) {
  const piped_run run = run_piped("", {.arguments = {"--help"}, .output = output_to::full_device});
  EXPECT_TRUE(exited_with(run.status, 2));
  EXPECT_EQ(run.errors, "tictactoe: cannot write to standard output: No space left on device\n");
}

TEST(piped, a_broken_pipe_still_ends_the_run_by_its_signal) {
  // The counterpart of the broken_pipe case above: here the signal is not ignored, so the game
  // dies of it, as is usual for the left side of a shell pipeline, and prints no message.
  const piped_run run = run_piped("3", {.output = output_to::broken_pipe});
  EXPECT_TRUE(killed_by(run.status, SIGPIPE));
  EXPECT_EQ(run.errors, "");
}

struct command_line_case {
  std::vector<std::string> arguments;
  int status;
  const char* output_start; // what standard output starts with
  const char* error;        // all of standard error
};

// Named by its words: "--version junk" is long_version_junk.
std::string name_of(const std::vector<std::string>& arguments) {
  std::string name;
  for (const std::string& argument : arguments) {
    // The number of leading dashes, or npos if there is nothing else in the argument. So "-h"
    // gives 1, "--help" gives 2, and "--" gives npos, which falls through to "dashes_" in the next
    // line.
    const std::size_t dashes = argument.find_first_not_of('-');
    std::string word = dashes == 0 ? "" : dashes == 1 ? "short_" : dashes == 2 ? "long_" : "dashes_";
    // For "--" the position is npos, which substr would answer with an exception. The smaller of
    // the two values is the argument's length, which gives an empty rest.
    for (const char letter : argument.substr(std::min(dashes, argument.size()))) {
      // The cast is needed because isalnum is undefined for negative values, which a plain char
      // can hold. Other characters become underscores to suit GoogleTest: "--help=yes" is named
      // long_help_yes.
      word += std::isalnum(static_cast<unsigned char>(letter)) != 0 ? letter : '_';
    }
    name += (name.empty() ? "" : "_") + word;
  }
  return name.empty() ? "none" : name;
}
void PrintTo(const command_line_case& line, std::ostream* out) { *out << name_of(line.arguments); }

class command_lines : public testing::TestWithParam<command_line_case> {};

TEST_P(command_lines, answer_without_starting_the_game) {
  // The 3 is there for a game that starts by mistake: it would draw its title and close. The check
  // for escape bytes below would catch that title.
  const piped_run run = run_piped("3", {.arguments = GetParam().arguments});
  EXPECT_TRUE(exited_with(run.status, GetParam().status));
  EXPECT_THAT(run.output, StartsWith(GetParam().output_start));
  // Every text starts with the empty string, so the check before this one says nothing for the
  // cases that expect no output. Comparing the emptiness of both sides closes that gap.
  EXPECT_EQ(run.output.empty(), std::string(GetParam().output_start).empty());
  EXPECT_THAT(run.output, Not(HasSubstr("\x1b")));
  EXPECT_EQ(run.errors, GetParam().error);
}

// "--he" and "--vers" show that a shortened long option is taken, and "--" that what follows it is
// an argument even if it looks like an option. With "--version junk" the error wins and no version
// is printed. TICTACTOE_VERSION has to be a string literal, since it is joined to its neighbours
// at compile time.
INSTANTIATE_TEST_SUITE_P(
    arguments, command_lines,
    testing::Values(
        command_line_case{{"--help"}, 0, "Usage: tictactoe [-h | --help | --version]\n", ""},
        command_line_case{{"-h"}, 0, "Usage: tictactoe [-h | --help | --version]\n", ""},
        command_line_case{{"--he"}, 0, "Usage: tictactoe [-h | --help | --version]\n", ""},
        command_line_case{{"--version"}, 0, "tictactoe " TICTACTOE_VERSION "\n", ""},
        command_line_case{{"--vers"}, 0, "tictactoe " TICTACTOE_VERSION "\n", ""},
        command_line_case{{"-x"}, 2, "", "tictactoe: unknown option '-x' (try 'tictactoe --help')\n"},
        command_line_case{
            {"--help=yes"}, 2, "", "tictactoe: option '--help' takes no argument (try 'tictactoe --help')\n"},
        command_line_case{
            {"game"}, 2, "", "tictactoe: unexpected argument 'game' (try 'tictactoe --help')\n"},
        command_line_case{
            {"--version", "junk"}, 2, "", "tictactoe: unexpected argument 'junk' (try 'tictactoe --help')\n"},
        command_line_case{
            {"--", "--help"}, 2, "", "tictactoe: unexpected argument '--help' (try 'tictactoe --help')\n"}),
    [](const testing::TestParamInfo<command_line_case>& info) { return name_of(info.param.arguments); });

// A name as a person types it, edited by the game: what the screen shows
// after the prompt is what the name becomes.
struct typed_name_case {
  const char* name;
  std::string typed; // Enter included
  std::string shown; // the echo, up to the line end
  std::string prompt;
};

void PrintTo(const typed_name_case& typed, std::ostream* out) { *out << typed.name; }

class names_typed_on_terminal : public on_terminal, public testing::WithParamInterface<typed_name_case> {};

TEST_P(names_typed_on_terminal, show_what_the_name_becomes) {
  start();
  // choose_series is not used because it would wait for the prompt. wait_for looks only past what
  // an earlier wait found, and the text awaited below begins with that prompt.
  type(session, "1");
  ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  type(session, GetParam().typed);
  ASSERT_TRUE(wait_for(session, "\r\n Ime igraca: " + GetParam().shown + "\r\n"));
  ASSERT_TRUE(wait_for_screen(session, "\r\n\r\n" + GetParam().prompt + "\r\n"));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

// One "\b \b" stands for one column rubbed out. Killing "ivo" takes three, and two word erases on
// "ana ivo" take seven: three for ivo, four for ana and its space. In the C locale a character of
// several bytes counts as one column here, though the padding counts bytes: the two-byte letter
// and "ana" make five, so seven spaces fill the twelve. After Ctrl+V the whole sequence up to its
// final l is dropped, which leaves "ana".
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
        typed_name_case{"keys_that_name_nothing", "a\x1b[Dn\x1b[C\x1b[3~\x1bOP\ta\r", "ana",
                        " Ana          na potezu!"},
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
        typed_name_case{"erase_a_fullwidth_character", "ana\xef\xbc\x81\x7f\r", "ana\xef\xbc\x81\b \b",
                        " Ana          na potezu!"},
        typed_name_case{"empty_lines_read_nothing", "\r\rana\r", "\r\n\r\nana", " Ana          na potezu!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(on_terminal, erase_rubs_out_a_wide_character_on_a_utf8_terminal) {
  start({.utf8_locale = true});
  type(session, "1");
  ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  type(session, "a\xe4\xb8\xad\x7f"
                "na\r");
  // In a UTF-8 locale this character is two columns wide, so one Delete sends two rub-outs. The C
  // locale cases above expect a single one for a character of three bytes.
  ASSERT_TRUE(wait_for(session, "\r\n Ime igraca: a\xe4\xb8\xad\b \b\b \bna\r\n"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, enter_ends_a_name_without_the_terminal_mapping_it) {
  start({.found_without_icrnl = true});
  choose_series("1");
  // Without ICRNL the terminal passes Enter on as CR, so the game has to take that byte as the end
  // of the line itself.
  type(session, "ana\r");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, a_name_line_longer_than_the_terminal_holds_is_taken_whole) {
  start();
  choose_series("2");
  // In pieces, each echoed before the next, as a person's paste arrives.
  const std::string piece(1000, 'x');
  // Five pieces make 5000 letters, more than the 4096 bytes that Linux holds for a line in line
  // mode. The name shown is a capital X and the other 4999, so nothing may be cut off, and marko
  // from the end of the same line still has to reach the second prompt.
  for (int round = 0; round < 5; ++round) {
    type(session, piece);
    ASSERT_TRUE(wait_for(session, piece));
  }
  type(session, " marko\r");
  ASSERT_TRUE(wait_for_screen(session, second_name_prompt));
  ASSERT_TRUE(wait_for_screen(session, " X" + std::string(4999, 'x') + " na potezu!\r\n"));
  type(session, "5");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, a_redraw_during_a_name_shows_the_names_and_the_letters_typed) {
  start();
  choose_series("2");
  type(session, "anx");
  ASSERT_TRUE(wait_for(session, "anx"));
  // The redraw has to include the unfinished "anx" after the prompt, although no Enter has made a
  // name of it yet.
  expect_drawn_again_once([&] { resize(session, 30, 90); });
  type(session, "\x7f"
                "a\r");
  ASSERT_TRUE(wait_for_screen(session, second_name_prompt));
  type(session, "ma");
  ASSERT_TRUE(wait_for(session, "ma"));
  // The screen as it stands, the rubbed-out letter gone.
  resize(session, 35, 95);
  // The helper for redraws does not fit here, as it compares with the bytes printed before. Those
  // still contain "anx" and its rub-out, while the new screen is written with the plain result,
  // "ana".
  EXPECT_TRUE(wait_for(session, std::string(clear) + "\r\n1. Igrac: ana\r\n2. Igrac: ma"));
  EXPECT_TRUE(stays_quiet(session));
  type(session, "rko\r");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, ctrl_d_then_a_redraw_shows_the_prompts_on_lines_of_their_own) {
  start();
  choose_series("2");
  type(session, "\x04");
  ASSERT_TRUE(wait_for_screen(session, second_name_prompt));
  expect_drawn_again_once([&] { resize(session, 30, 90); });
  // No Enter was typed after the first prompt, so the line end between the two prompts has to come
  // from the game.
  EXPECT_EQ(last_screen(), std::string(clear) + "\r\n1. Igrac: \r\n2. Igrac: ");
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, names_pasted_at_the_title_are_shown_when_taken) {
  start();
  type(session, "2ana marko\r");
  // The clear at the end belongs to the play screen. Its place right after the second prompt shows
  // that this name was taken from the pasted line with nothing printed in between.
  ASSERT_TRUE(wait_for(session, std::string(clear) + "\r\n1. Igrac: ana marko\r\n2. Igrac: " + clear));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, a_hang_up_at_a_name_prompt_is_the_end_of_key_input) {
  start({.ignore_hangup = true});
  choose_series("2");
  type(session, "an");
  ASSERT_TRUE(wait_for(session, "an"));
  hang_up(session);
  // A half-typed name must not keep the game waiting for an Enter that can no longer come.
  EXPECT_TRUE(exited_with(wait_for_end(session), 1));
}

// The bytes the terminal still holds for a reader, once nobody reads them.
std::size_t bytes_left_in_terminal(const terminal_session& session) {
  termios mode = mode_of(session);
  // Without line mode a half-typed line is there to count too.
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  // The change takes effect without discarding unread input, which is what is to be counted. It
  // also leaves the terminal in a mode that is not the one found, so the mode has to be checked
  // before this function is called, and put back before a stopped game goes on.
  tcsetattr(session.slave, TCSANOW, &mode);
  int count = 0;
  ioctl(session.slave, FIONREAD, &count);
  return static_cast<std::size_t>(count);
}

struct signal_case {
  const char* name;
  int signal_number;
};

void PrintTo(const signal_case& sent, std::ostream* out) { *out << sent.name; }

class signals_at_a_name : public on_terminal, public testing::WithParamInterface<signal_case> {};

TEST_P(signals_at_a_name, leave_nothing_typed_for_the_shell) {
  start();
  choose_series("1");
  type(session, "ane");
  ASSERT_TRUE(wait_for(session, "ane"));
  kill(session.game, GetParam().signal_number);
  // SIGTSTP leaves the game alive and stopped, so waiting for its end would run into the time
  // limit. In both branches the count below is taken when the game can no longer read, so what it
  // finds is what a shell would get.
  if (GetParam().signal_number == SIGTSTP) {
    ASSERT_TRUE(wait_for_stop(session));
  } else {
    EXPECT_TRUE(killed_by(wait_for_end(session), GetParam().signal_number));
  }
  EXPECT_EQ(bytes_left_in_terminal(session), 0u);
  if (GetParam().signal_number == SIGTSTP) {
    // What was typed stayed with the game.
    tcsetattr(session.slave, TCSANOW, &found);
    kill(session.game, SIGCONT);
    // The letters come from the game's own memory, as the terminal was just found to hold none.
    // Together with the Enter they still make the name Ane.
    ASSERT_TRUE(wait_for(session, std::string(enter_alternate) + clear + "\r\n Ime igraca: ane"));
    type(session, "\r");
    ASSERT_TRUE(wait_for_screen(session, " Ane          na potezu!\r\n"));
    type(session, "\x03");
    expect_death_with_terminal_found(SIGINT);
  }
}

INSTANTIATE_TEST_SUITE_P(signals, signals_at_a_name,
                         testing::Values(signal_case{"term", SIGTERM}, signal_case{"hangup", SIGHUP},
                                         signal_case{"quit", SIGQUIT}, signal_case{"stop", SIGTSTP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(on_terminal, an_escape_sequence_slowed_on_the_wire_is_still_one_key) {
  start();
  // Delete, its ESC and the rest 50 ms apart: "3" must not close the game.
  expect_drawn_again_once([&] {
    type(session, "\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    type(session, "[3~");
  });
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

TEST_F(on_terminal, a_digit_well_after_a_lone_escape_acts) {
  start();
  start_two_player_series("ana marko");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "\x1b");
  // The test above counts bytes 50 ms apart as one key. 400 ms is meant to be well past that
  // limit, so the Esc is finished and the 9 is a move, not Alt+9.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  type(session, "9");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  EXPECT_THAT(last_screen(), HasSubstr("\r\n        |       |   X                   7"));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, a_utf8_terminal_shows_the_smiling_face) {
  start({.utf8_locale = true});
  start_two_player_series("ana marko");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "14253");
  // In a UTF-8 locale the terminal gets the character U+263B in three bytes where the C locale's
  // output has the single byte 0x02.
  ASSERT_TRUE(wait_for(
      session, "\r\n Ana, cestitamo \xe2\x98\xbb\r\n\r\n Igrati dalje: 1. Da\r\n               2. Ne\r\n"));
  // The redraw shows it the same way.
  expect_drawn_again_once([&] { resize(session, 30, 90); });
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, editing_keys_are_the_terminals_own) {
  start({.other_editing_keys = true});
  type(session, "1");
  ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  type(session, "xy\x0b"
                "ana ivo\x14"
                "evx\x18"
                "a\r");
  // Ctrl+K takes both letters of "xy", Ctrl+T the three of "ivo" and Ctrl+X the x of "evx". The
  // line becomes "ana eva", of which the prompt for a single name takes the first word.
  ASSERT_TRUE(wait_for(session, "\r\n Ime igraca: xy\b \b\b \bana ivo\b \b\b \b\b \bevx\b \ba\r\n"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

TEST_F(on_terminal, keys_typed_past_the_close_never_reach_the_shell) {
  start();
  type(session, "3echo leaked\r");
  expect_exit_with_terminal_found(0);
  // This comes after the check of the mode, since counting the bytes changes it. The rest of the
  // typed line, with its Enter, would otherwise be run as a command by the shell.
  EXPECT_EQ(bytes_left_in_terminal(session), 0u);
}

TEST_F(on_terminal, a_stop_from_outside_after_ctrl_z_still_gets_key_mode_back) {
  start();
  stop_and_continue();
  ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  // The continue after Ctrl+Z draws the title again, and stop_and_continue does not wait for that.
  // The redraw has to be read in full here, so that the next stop does not cut into it.
  ASSERT_TRUE(settles(session));
  stop_from_outside_and_continue_at_the_title();
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

TEST_F(on_terminal, a_hang_up_while_a_screen_is_written_is_the_end_of_key_input) {
  start({.ignore_hangup = true});
  // Each key redraws the title; unread, the screens fill the terminal and the
  // game waits in its write when the terminal goes.
  type(session, std::string(300, 'x'));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  hang_up(session);
  EXPECT_TRUE(exited_with(wait_for_end(session), 1));
}

TEST_F(on_terminal, a_terminal_that_is_not_the_controlling_one_is_given_back_too) {
  start({.without_controlling_terminal = true});
  // Signal keys work through the controlling terminal, which the game does not have here, so the
  // test leaves through the menu and not with Ctrl+C.
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

TEST(piped, the_face_stays_a_byte_in_a_utf8_locale) {
  const piped_run run = run_piped("2ana marko\n14253", {.utf8_locale = true});
  EXPECT_TRUE(exited_with(run.status, 1));
  // Through a pipe the locale makes no difference to the face: it stays the byte 0x02, so that a
  // transcript is the same for every user.
  EXPECT_THAT(run.output, HasSubstr("\n Ana, cestitamo \x02\n"));
}

} // namespace
