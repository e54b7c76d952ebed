#pragma once

// What the tests of the real executable share: the screens' texts, the
// checks of exit statuses and transcripts, and the fixture that runs the
// game on a pseudo-terminal as a shell starts a job.
#include "terminal/session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <string>

#include <sys/wait.h>
#include <termios.h>

// On the alternate screen a clear leaves the scrollback alone.
inline constexpr const char* clear = "\x1b[H\x1b[2J";
inline constexpr const char* piped_clear = "\x1b[H\x1b[2J\x1b[3J";
// The alternate screen, and with it the mouse's reports (button presses in
// the SGR form), unless --no-mouse leaves the mouse alone.
inline constexpr const char* enter_alternate = "\x1b[?1049h\x1b[?1000h\x1b[?1006h";
inline constexpr const char* leave_alternate = "\x1b[?1006l\x1b[?1000l\x1b[?1049l";
inline constexpr const char* enter_alternate_alone = "\x1b[?1049h";
inline constexpr const char* leave_alternate_alone = "\x1b[?1049l";
inline constexpr const char* any_mouse_switch = "\x1b[?100";

// The last line of each screen, where the game waits for a key or a name.
inline constexpr const char* menu_end = "3. Zatvori\r\n";
inline constexpr const char* single_name_prompt = "\r\n Ime igraca: ";
inline constexpr const char* first_name_prompt = "\r\n1. Igrac: ";
inline constexpr const char* second_name_prompt = "2. Igrac: ";
inline constexpr const char* ana_to_move = " Ana          na potezu!\r\n";
inline constexpr const char* marko_to_move = " Marko        na potezu!\r\n";
inline constexpr const char* play_again_end = "\r\n               2. Ne\r\n";

inline bool keys_unechoed(const termios& mode) {
  return (mode.c_lflag & (ICANON | ECHO)) == 0 && (mode.c_lflag & ISIG) != 0;
}

inline std::size_t occurrences_of(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// Equal, or else where the two first differ, briefly: a transcript runs to
// thousands of lines.
inline testing::AssertionResult same_transcript(const std::string& actual, const std::string& expected) {
  if (actual == expected) {
    return testing::AssertionSuccess();
  }
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin());
  const std::size_t from = at < 40 ? 0 : at - 40;
  return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                     << " were expected; from byte " << from
                                     << " on: " << testing::PrintToString(actual.substr(from, 120))
                                     << " instead of " << testing::PrintToString(expected.substr(from, 120));
}

inline bool exited_with(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
inline bool killed_by(int status, int signal_number) {
  return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

// The fixture's steps that a test cannot go on without return whether they
// worked, for the test to assert: an assertion inside a helper would end
// only the helper, and the test would run on into a wait for every screen.
class on_terminal : public testing::Test {
protected:
  [[nodiscard]] testing::AssertionResult start(start_options options = {}) {
    start_on_terminal(session, options);
    found = session.found;
    if (options.output == output_to::terminal && !wait_for_screen(session, menu_end)) {
      return testing::AssertionFailure() << "no title screen";
    }
    if (!wait_for_mode(session, keys_unechoed)) {
      return testing::AssertionFailure() << "the terminal never went into key mode";
    }
    return testing::AssertionSuccess();
  }

  // Chooses a series at the title and waits for its first name prompt; the
  // terminal stays in key mode, the game echoes the name itself.
  [[nodiscard]] testing::AssertionResult choose_series(const char* key) {
    type(session, key);
    if (!wait_for_screen(session, key == std::string("1") ? single_name_prompt : first_name_prompt)) {
      return testing::AssertionFailure() << "no name prompt after " << key;
    }
    if (!wait_for_mode(session, keys_unechoed)) {
      return testing::AssertionFailure() << "the terminal left key mode at the name prompt";
    }
    return testing::AssertionSuccess();
  }

  [[nodiscard]] testing::AssertionResult start_two_player_series(const std::string& names) {
    testing::AssertionResult chosen = choose_series("2");
    if (chosen) {
      type(session, names + "\r");
    }
    return chosen;
  }

  // What the screen shows now: the bytes from the last clear on.
  std::string last_screen() const { return session.output.substr(session.output.rfind(clear)); }

  // Does `act`, then checks that the screen on show was drawn again exactly
  // once, byte for byte.
  template <typename Act> void expect_drawn_again_once(Act act) {
    const std::string shown = last_screen();
    const std::size_t from = session.output.size();
    act();
    EXPECT_TRUE(wait_for(session, shown));
    EXPECT_TRUE(stays_quiet(session));
    EXPECT_EQ(session.output.substr(from), shown);
  }

  void expect_terminal_found() {
    EXPECT_TRUE(same_mode(mode_of(session), found));
    EXPECT_THAT(session.output, testing::EndsWith(leave_alternate));
  }
  void expect_exit_with_terminal_found(int code) {
    EXPECT_TRUE(exited_with(wait_for_end(session), code));
    expect_terminal_found();
  }
  void expect_death_with_terminal_found(int signal_number) {
    EXPECT_TRUE(killed_by(wait_for_end(session), signal_number));
    expect_terminal_found();
  }
  // Ctrl+C, the way out of a test that played on: the game dies of it and
  // leaves the terminal as it was found.
  void end_with_ctrl_c() {
    type(session, "\x03");
    expect_death_with_terminal_found(SIGINT);
  }

  // SIGSTOP, which no handler sees, while the shell puts its own mode back;
  // then the continue.
  [[nodiscard]] testing::AssertionResult stop_from_outside_and_continue_at_the_title() {
    kill(session.game, SIGSTOP);
    if (!wait_for_stop(session)) {
      return testing::AssertionFailure() << "not stopped by SIGSTOP";
    }
    tcsetattr(session.slave, TCSANOW, &found);
    kill(session.game, SIGCONT);
    EXPECT_TRUE(wait_for_mode(session, keys_unechoed));
    if (!wait_for_screen(session, menu_end)) {
      return testing::AssertionFailure() << "no title screen after the continue";
    }
    return testing::AssertionSuccess();
  }

  // Ctrl+Z, or its signal sent from outside (`kill -TSTP`); the terminal
  // seen given back as found, then the continue. The shell sees the stop of
  // Ctrl+Z, not that of SIGSTOP, whichever way it came.
  [[nodiscard]] testing::AssertionResult stop_and_continue(bool from_outside = false) {
    if (from_outside) {
      kill(session.game, SIGTSTP);
    } else {
      type(session, "\x1a");
    }
    if (!wait_for_stop(session)) {
      return testing::AssertionFailure() << "not stopped by " << (from_outside ? "SIGTSTP" : "Ctrl+Z");
    }
    EXPECT_EQ(session.stop_signal, SIGTSTP);
    EXPECT_TRUE(same_mode(mode_of(session), found));
    EXPECT_TRUE(wait_for(session, leave_alternate));
    EXPECT_TRUE(stays_quiet(session));
    kill(session.game, SIGCONT);
    return testing::AssertionSuccess();
  }

  terminal_session session;
  termios found{};
};
