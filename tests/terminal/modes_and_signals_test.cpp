// The terminal's modes, and the signals a person or a shell sends: each
// way out gives the terminal back as it was found, each stop and continue
// hands it over and takes it again, and a hang-up is the end of key input.
#include "support/named_cases.h"
#include "terminal/terminal_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using named_cases::PrintTo;
using testing::StartsWith;

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int time = 0; time < times; ++time) {
    all += text;
  }
  return all;
}

TEST_F(on_terminal, three_closes_with_the_terminal_it_found) {
  ASSERT_TRUE(start());
  EXPECT_THAT(session.output, StartsWith(std::string(enter_alternate) + clear + "\r\n"));
  type(session, "3");
  expect_exit_with_terminal_found(0);
  EXPECT_EQ(occurrences_of(session.output, enter_alternate), 1u);
}

struct stop_case {
  const char* name;
  bool from_outside; // `kill -TSTP`, not Ctrl+Z
};

// Twice, so that the second stop finds the game as ready for it as the first.
class stops : public on_terminal, public testing::WithParamInterface<stop_case> {};

TEST_P(stops, and_continues_give_the_terminal_back_and_take_it_again_each_time) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  const std::string shown = last_screen();
  for (int round = 0; round < 2; ++round) {
    const std::size_t from = session.output.size();
    ASSERT_TRUE(stop_and_continue(GetParam().from_outside));
    ASSERT_TRUE(wait_for(session, std::string(enter_alternate) + shown)) << "round " << round;
    EXPECT_TRUE(wait_for_mode(session, keys_unechoed));
    EXPECT_TRUE(stays_quiet(session));
    // Drawn again once.
    EXPECT_EQ(session.output.substr(from), std::string(leave_alternate) + enter_alternate + shown)
        << "round " << round;
  }
  type(session, "5");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  end_with_ctrl_c();
}

INSTANTIATE_TEST_SUITE_P(ways, stops,
                         testing::Values(stop_case{"ctrl_z", false},
                                         stop_case{"stop_signal_from_outside", true}),
                         named_cases::by_name);

TEST_F(on_terminal, a_stop_from_outside_gets_key_mode_back_on_continue) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(stop_from_outside_and_continue_at_the_title());
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

// Started with Ctrl+Z's signal ignored, the game is never stopped by it.
TEST_F(on_terminal, a_stop_signal_ignored_at_start_stays_ignored) {
  ASSERT_TRUE(start({.ignore_stop = true}));
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  const std::size_t before = session.output.size();
  type(session, "\x1a");
  ASSERT_TRUE(keeps_running(session));
  EXPECT_EQ(session.output.substr(before), "");
  type(session, "5");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  end_with_ctrl_c();
  EXPECT_EQ(occurrences_of(session.output, leave_alternate), 1u);
}

// In the session's own group, as a terminal's command `sh -c 'tictactoe'`
// runs it, nothing could resume a stop: Ctrl+Z names nothing, and the game
// keeps its screen and the keys typed after it.
TEST_F(on_terminal, ctrl_z_names_nothing_in_the_sessions_own_group) {
  ASSERT_TRUE(start({.in_the_sessions_group = true}));
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "\x1a");
  type(session, "5");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  // Ctrl+C would end the session's leader too.
  kill(session.game, SIGTERM);
  expect_death_with_terminal_found(SIGTERM);
  EXPECT_EQ(occurrences_of(session.output, leave_alternate), 1u);
}

TEST_F(on_terminal, a_resize_draws_the_screen_again_once_wherever_a_key_is_awaited) {
  ASSERT_TRUE(start());
  expect_drawn_again_once([&] { resize(session, 30, 90); });
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "5");
  ASSERT_TRUE(wait_for_screen(session, marko_to_move));
  expect_drawn_again_once([&] { resize(session, 35, 95); });
  type(session, "1298");
  ASSERT_TRUE(wait_for_screen(session, play_again_end));
  expect_drawn_again_once([&] { resize(session, 40, 100); });
  type(session, "\x1c");
  expect_death_with_terminal_found(SIGQUIT);
}

TEST_F(on_terminal, a_stop_at_a_name_prompt_goes_on_with_the_name) {
  // Found without echo, the terminal shows whether the name read has its
  // own mode back.
  ASSERT_TRUE(start({.found_without_echo = true}));
  ASSERT_TRUE(choose_series("1"));
  ASSERT_TRUE(stop_and_continue());
  ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  // Typed with a mistake rubbed out: the game edits the line.
  type(session, "anx\x7f"
                "a\r");
  ASSERT_TRUE(wait_for(session, "anx\b \ba\r\n"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  end_with_ctrl_c();
}

// A stop that finds the shell already in front (it saw the rest of the job,
// a wrapper script, stop first) still gives the screen and the mode back,
// the kernel letting a game in the background set the mode it found.
TEST_F(on_terminal, a_stop_after_the_shell_took_the_front_still_gives_the_terminal_back) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  ASSERT_TRUE(take_the_front(session));
  kill(session.game, SIGTSTP);
  ASSERT_TRUE(wait_for_stop(session));
  EXPECT_TRUE(wait_for(session, leave_alternate));
  EXPECT_TRUE(same_mode(mode_of(session), found));
}

// A continue with no stop before it finds the game's own mode on the
// terminal, and takes nothing of it for the mode as found.
TEST_F(on_terminal, a_continue_without_a_stop_changes_nothing_of_the_mode_as_found) {
  ASSERT_TRUE(start());
  kill(session.game, SIGCONT);
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

// A mode set while the game was stopped (`stty erase ^X` between Ctrl+Z and
// fg) is the one the game takes its editing keys from and gives back.
TEST_F(on_terminal, a_mode_set_while_the_game_was_stopped_is_the_one_it_keeps_to) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose_series("1"));
  type(session, "\x1a");
  ASSERT_TRUE(wait_for_stop(session));
  termios changed = mode_of(session);
  changed.c_cc[VERASE] = 0x18; // Ctrl+X
  tcsetattr(session.slave, TCSANOW, &changed);
  found = mode_of(session);
  kill(session.game, SIGCONT);
  ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  type(session, "anx\x18"
                "a\r");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  type(session, "\x03");
  expect_death_with_terminal_found(SIGINT);
}

struct ending_case {
  const char* name;
  int signal_number;
  const char* typed = nullptr; // the key that sends it, or nothing: sent with kill
  // A crash that AddressSanitizer answers itself where the game is built
  // with it; the game then leaves the signal to it.
  bool sanitizer_answers = false;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool built_with_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool built_with_address_sanitizer = true;
#else
constexpr bool built_with_address_sanitizer = false;
#endif
#else
constexpr bool built_with_address_sanitizer = false;
#endif

class ending_signals : public on_terminal, public testing::WithParamInterface<ending_case> {
protected:
  // The crash signals dump a core where the limit allows; none is wanted.
  static void SetUpTestSuite() {
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) == 0) {
      core.rlim_cur = 0;
      setrlimit(RLIMIT_CORE, &core);
    }
  }
};

TEST_P(ending_signals, give_the_terminal_back_even_during_a_name_read) {
  if (GetParam().sanitizer_answers && built_with_address_sanitizer) {
    GTEST_SKIP() << "AddressSanitizer answers this signal in this build";
  }
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose_series("2"));
  if (GetParam().typed != nullptr) {
    type(session, GetParam().typed);
  } else {
    kill(session.game, GetParam().signal_number);
  }
  expect_death_with_terminal_found(GetParam().signal_number);
}

// The common ending signals, and those that only some platforms have, which
// a fixed list of handlers would miss.
std::vector<ending_case> ending_cases() {
  std::vector<ending_case> cases{
      {"ctrl_c", SIGINT, "\x03"},
      {"ctrl_backslash", SIGQUIT, "\x1c"},
      {"term", SIGTERM},
      {"hangup", SIGHUP},
      {"broken_pipe", SIGPIPE},
      {"user_1", SIGUSR1},
      {"user_2", SIGUSR2},
      {"alarm", SIGALRM},
      {"virtual_alarm", SIGVTALRM},
      {"profiling_alarm", SIGPROF},
      {"cpu_limit", SIGXCPU},
      {"file_size_limit", SIGXFSZ},
      {"segmentation_fault", SIGSEGV, nullptr, true},
      {"bus_error", SIGBUS, nullptr, true},
      {"arithmetic_error", SIGFPE, nullptr, true},
      {"illegal_instruction", SIGILL},
      {"abort", SIGABRT},
      {"trap", SIGTRAP},
      {"bad_system_call", SIGSYS},
  };
#if defined(__linux__)
  // The BSDs and macOS ignore it by default.
  cases.push_back({"input_output_possible", SIGIO});
#endif
#if defined(SIGPWR)
  cases.push_back({"power_failure", SIGPWR});
#endif
#if defined(SIGSTKFLT)
  cases.push_back({"coprocessor_stack_fault", SIGSTKFLT});
#endif
#if defined(SIGRTMIN)
  cases.push_back({"first_real_time", SIGRTMIN});
  cases.push_back({"third_after_the_first_real_time", SIGRTMIN + 3});
  cases.push_back({"last_real_time", SIGRTMAX});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(signals, ending_signals, testing::ValuesIn(ending_cases()), named_cases::by_name);

// A second ending signal while the first one's handler gives the terminal
// back waits for it: the restore always finishes, and the game dies of one of
// the two. Ctrl+S holds the handler in its write (the terminal's output
// stopped) while the second comes, from at once to a millisecond later, in
// both orders; Ctrl+Q lets the output go on.
TEST(on_terminal_many_times, a_second_ending_signal_waits_for_the_restore_of_the_first) {
  for (int round = 0; round < 10; ++round) {
    terminal_session session;
    start_on_terminal(session);
    ASSERT_TRUE(wait_for_screen(session, menu_end)) << "round " << round;
    ASSERT_TRUE(wait_for_mode(session, keys_unechoed)) << "round " << round;
    type(session, "\x13");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int first = round % 2 == 0 ? SIGTERM : SIGINT;
    const int second = round % 2 == 0 ? SIGINT : SIGTERM;
    kill(session.game, first);
    std::this_thread::sleep_for(std::chrono::microseconds(round / 2 * 250));
    kill(session.game, second);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    type(session, "\x11");
    const int status = wait_for_end(session);
    EXPECT_TRUE(killed_by(status, SIGTERM) || killed_by(status, SIGINT)) << "round " << round;
    EXPECT_TRUE(same_mode(mode_of(session), session.found)) << "round " << round;
    EXPECT_THAT(session.output, testing::EndsWith(leave_alternate)) << "round " << round;
  }
}

// Ctrl+S, SIGTERM from outside, then Ctrl+C: the Ctrl+C lets the output go
// on again, and must not cut the restore short.
TEST_F(on_terminal, ctrl_c_while_output_is_stopped_lets_an_ending_restore_finish) {
  ASSERT_TRUE(start());
  type(session, "\x13");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(session.game, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  type(session, "\x03");
  const int status = wait_for_end(session);
  EXPECT_TRUE(killed_by(status, SIGTERM) || killed_by(status, SIGINT));
  expect_terminal_found();
}

// Ctrl+S at the title, as Linux shows it: the terminal takes no more output.
bool output_stopped_by_ctrl_s(terminal_session& session) {
  type(session, "\x13");
#if defined(__linux__)
  for (int tries = 0; tries < 500; ++tries) {
    pollfd output{session.slave, POLLOUT, 0};
    if (poll(&output, 1, 0) == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
#else
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return true;
#endif
}

// Ctrl+S at the title, then SIGTERM from outside, and nobody lets the output
// go on: the restore must not wait for it for ever.
TEST_F(on_terminal, an_ending_signal_while_output_is_stopped_still_gives_the_terminal_back) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(output_stopped_by_ctrl_s(session));
  kill(session.game, SIGTERM);
  expect_death_with_terminal_found(SIGTERM);
}

struct found_without_signals_case {
  const char* name;
  const char* series; // the series chosen before Ctrl+C, or none: at the title
};

// As after `stty -isig`: the game turns the signal keys on for itself, and
// gives the terminal back without them.
class on_a_terminal_found_without_signal_keys
    : public on_terminal,
      public testing::WithParamInterface<found_without_signals_case> {};

TEST_P(on_a_terminal_found_without_signal_keys, ctrl_c_still_ends_the_game) {
  ASSERT_TRUE(start({.found_without_signals = true}));
  if (GetParam().series != nullptr) {
    ASSERT_TRUE(choose_series(GetParam().series));
  }
  end_with_ctrl_c();
}

INSTANTIATE_TEST_SUITE_P(places, on_a_terminal_found_without_signal_keys,
                         testing::Values(found_without_signals_case{"at_the_title", nullptr},
                                         found_without_signals_case{"at_a_name_prompt", "2"}),
                         named_cases::by_name);

TEST_F(on_terminal, hang_up_ends_the_run_with_status_one) {
  ASSERT_TRUE(start({.ignore_hangup = true}));
  hang_up(session);
  EXPECT_TRUE(exited_with(wait_for_end(session), 1));
}

// Started with SIGHUP ignored, as under nohup: the signal does not end the
// game, and the terminal hanging up is still the end of its key input.
TEST_F(on_terminal, a_hang_up_signal_ignored_at_start_stays_ignored) {
  ASSERT_TRUE(start({.ignore_hangup = true}));
  kill(session.game, SIGHUP);
  ASSERT_TRUE(keeps_running(session));
  type(session, "x");
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  hang_up(session);
  EXPECT_TRUE(exited_with(wait_for_end(session), 1));
}

#ifdef TIOCVHANGUP
TEST_F(on_terminal, a_terminal_hung_up_under_the_game_ends_its_key_input) {
  ASSERT_TRUE(start({.ignore_hangup = true}));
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
  ASSERT_TRUE(start({.nonblocking_input = true}));
  EXPECT_TRUE(stays_quiet(session));
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  end_with_ctrl_c();
}

// Keys typed on the terminal that the game has not read yet.
int unread_keys(const terminal_session& session) {
  int unread = 0;
  return ioctl(session.slave, FIONREAD, &unread) == 0 ? unread : 0;
}

// Nothing reads the terminal for a while: the game's writes are refused
// or cut short, and it waits and finishes each of them.
TEST_F(on_terminal, a_non_blocking_terminal_that_is_full_for_a_moment_is_waited_for) {
  ASSERT_TRUE(start({.nonblocking_output = true}));
  const std::string title = last_screen();
  const std::size_t from = session.output.size();
  // Each key that means nothing at the title draws it again. Typed one at a
  // time, unread, until the terminal holds no more and the game, waiting
  // for room, leaves the keys unread as well.
  bool full = false;
  for (int typed = 0; typed < 400 && !full; ++typed) {
    type(session, "x");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (unread_keys(session) > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      full = unread_keys(session) > 0;
    }
  }
  ASSERT_TRUE(full) << "the game never had to wait for room";
  ASSERT_TRUE(settles(session));
  // Whole titles only; those the waiting keys replaced went out unseen.
  const std::string shown = session.output.substr(from);
  const std::size_t titles = shown.size() / title.size();
  EXPECT_GE(titles, 2u);
  EXPECT_TRUE(same_transcript(shown, repeated(title, static_cast<int>(titles))));
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

TEST_F(on_terminal, a_hang_up_at_a_name_prompt_is_the_end_of_key_input) {
  ASSERT_TRUE(start({.ignore_hangup = true}));
  ASSERT_TRUE(choose_series("2"));
  type(session, "an");
  ASSERT_TRUE(wait_for(session, "an"));
  hang_up(session);
  EXPECT_TRUE(exited_with(wait_for_end(session), 1));
}

// The bytes the terminal still holds for a reader, once nobody reads them.
std::size_t bytes_left_in_terminal(const terminal_session& session) {
  termios mode = mode_of(session);
  // Without line mode a half-typed line is there to count too.
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  tcsetattr(session.slave, TCSANOW, &mode);
  int count = 0;
  ioctl(session.slave, FIONREAD, &count);
  return static_cast<std::size_t>(count);
}

struct signal_case {
  const char* name;
  int signal_number;
};

class signals_at_a_name : public on_terminal, public testing::WithParamInterface<signal_case> {};

TEST_P(signals_at_a_name, leave_nothing_typed_for_the_shell) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose_series("1"));
  type(session, "ane");
  ASSERT_TRUE(wait_for(session, "ane"));
  kill(session.game, GetParam().signal_number);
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
    ASSERT_TRUE(wait_for(session, std::string(enter_alternate) + clear + "\r\n Ime igraca: ane"));
    type(session, "\r");
    ASSERT_TRUE(wait_for_screen(session, " Ane          na potezu!\r\n"));
    end_with_ctrl_c();
  }
}

INSTANTIATE_TEST_SUITE_P(signals, signals_at_a_name,
                         testing::Values(signal_case{"term", SIGTERM}, signal_case{"hangup", SIGHUP},
                                         signal_case{"quit", SIGQUIT}, signal_case{"stop", SIGTSTP}),
                         named_cases::by_name);

// Keys that reach the terminal while the game cannot read them (stopped
// by SIGSTOP here) are the game's too: an ending signal leaves none of
// them for the shell's next line.
TEST_F(on_terminal, an_ending_signal_leaves_no_unread_key_for_the_shell) {
  ASSERT_TRUE(start());
  kill(session.game, SIGSTOP);
  ASSERT_TRUE(wait_for_stop(session));
  const std::string typed = "echo leaked\r";
  type(session, typed);
  for (int tries = 0; tries < 500 && unread_keys(session) < static_cast<int>(typed.size()); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(unread_keys(session), static_cast<int>(typed.size()));
  // Delivered before the game runs on, so that it never reads them.
  kill(session.game, SIGTERM);
  kill(session.game, SIGCONT);
  expect_death_with_terminal_found(SIGTERM);
  EXPECT_EQ(bytes_left_in_terminal(session), 0u);
}

struct keys_terminal_case {
  const char* name;
  bool controlling; // the terminal is the game's controlling one, as it is not under `setsid -w`
};

class closing : public on_terminal, public testing::WithParamInterface<keys_terminal_case> {};

// Keys as they come and unechoed, whoever reads the signal keys: on a
// terminal that is not its controlling one the game may read them itself.
bool keys_taken_unechoed(const termios& mode) { return (mode.c_lflag & (ICANON | ECHO)) == 0; }

// What follows the 3 in the same write is not the shell's next line.
TEST_P(closing, leaves_no_key_typed_past_it_for_the_shell) {
  start_on_terminal(session, {.without_controlling_terminal = !GetParam().controlling});
  found = session.found;
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  ASSERT_TRUE(wait_for_mode(session, keys_taken_unechoed));
  type(session, "3echo leaked\r");
  expect_exit_with_terminal_found(0);
  EXPECT_EQ(bytes_left_in_terminal(session), 0u);
}

INSTANTIATE_TEST_SUITE_P(keys_from, closing,
                         testing::Values(keys_terminal_case{"the_controlling_terminal", true},
                                         keys_terminal_case{"another_terminal", false}),
                         named_cases::by_name);

TEST_F(on_terminal, a_stop_from_outside_after_ctrl_z_still_gets_key_mode_back) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(stop_and_continue());
  ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  ASSERT_TRUE(settles(session));
  ASSERT_TRUE(stop_from_outside_and_continue_at_the_title());
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

TEST_F(on_terminal, a_hang_up_while_a_screen_is_written_is_the_end_of_key_input) {
  ASSERT_TRUE(start({.ignore_hangup = true}));
  // Each key redraws the title; unread, the screens fill the terminal and the
  // game waits in its write when the terminal goes.
  type(session, std::string(300, 'x'));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  hang_up(session);
  EXPECT_TRUE(exited_with(wait_for_end(session), 1));
}

// As after `stty -onlcr`: the game's own mode starts each line at the left,
// and the mode found goes back.
TEST_F(on_terminal, a_terminal_found_without_its_line_end_mapping_shows_the_screens_line_by_line) {
  ASSERT_TRUE(start({.found_without_onlcr = true}));
  ASSERT_TRUE(start_two_player_series("ana marko"));
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  end_with_ctrl_c();
}

// A key typed in the same write as the command that started the game
// waits on the terminal; setting the key mode must not throw it away.
TEST_F(on_terminal, a_key_typed_before_the_start_is_the_first_key_read) {
  start_on_terminal(session, {.typed_ahead = "2"});
  found = session.found;
  ASSERT_TRUE(wait_for_screen(session, first_name_prompt));
  type(session, "ana marko\r");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  end_with_ctrl_c();
}

// Keys typed ahead hold back the first screen, and with it the switch to
// the alternate screen; a resize meanwhile draws the screen again, and the
// switch must go with it. The window sizes change all through the start.
TEST_F(on_terminal, a_resize_while_keys_typed_ahead_are_read_still_takes_the_alternate_screen) {
  const std::string typed = std::string(2000, 'x') + "2";
  start_on_terminal(session, {.typed_ahead = typed.c_str()});
  found = session.found;
  std::atomic<bool> resizing{true};
  std::thread resizer([&] {
    for (unsigned short step = 0; resizing; ++step) {
      resize(session, static_cast<unsigned short>(30 + step % 10), 100);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const bool prompted = wait_for_screen(session, first_name_prompt).has_value();
  resizing = false;
  resizer.join();
  ASSERT_TRUE(prompted);
  const std::size_t first_screen = session.output.find(clear);
  EXPECT_EQ(occurrences_of(session.output.substr(0, first_screen), enter_alternate), 1u);
  EXPECT_THAT(session.output.substr(0, first_screen), testing::EndsWith(enter_alternate));
  end_with_ctrl_c();
  EXPECT_EQ(occurrences_of(session.output, enter_alternate), 1u);
}

// Ctrl+Z, then bg: the game runs on in the background, where a resize
// draws nothing on the shell's screen; fg brings its screen back once.
// Started with `&` and brought to the front with fg: the kernel stops the
// game before it touches the terminal, and the continue that fg sends is
// not a second drawing of the title it has not drawn yet.
TEST_F(on_terminal, a_game_started_in_the_background_draws_its_title_once_in_front) {
  start_on_terminal(session, {.started_in_background = true});
  found = session.found;
  ASSERT_TRUE(wait_for_stop(session));
  EXPECT_EQ(session.output, "");
  EXPECT_TRUE(same_mode(mode_of(session), found));
  ASSERT_TRUE(give_the_front_back(session));
  kill(session.game, SIGCONT);
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  type(session, "3");
  expect_exit_with_terminal_found(0);
  EXPECT_EQ(occurrences_of(session.output, menu_end), 1u);
}

TEST_F(on_terminal, a_resize_while_running_in_the_background_draws_nothing) {
  ASSERT_TRUE(start());
  const std::string shown = last_screen();
  type(session, "\x1a");
  ASSERT_TRUE(wait_for_stop(session));
  ASSERT_TRUE(wait_for(session, leave_alternate));
  ASSERT_TRUE(take_the_front(session));
  kill(session.game, SIGCONT);
  const std::size_t from = session.output.size();
  // Some after the continue has been answered, whenever that is.
  for (int resizes = 0; resizes < 10; ++resizes) {
    kill(session.game, SIGWINCH);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  EXPECT_TRUE(stays_quiet(session));
  ASSERT_TRUE(give_the_front_back(session));
  kill(session.game, SIGCONT);
  ASSERT_TRUE(wait_for(session, std::string(enter_alternate) + shown));
  EXPECT_EQ(session.output.substr(from), std::string(enter_alternate) + shown);
  ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  type(session, "3");
  expect_exit_with_terminal_found(0);
}

// Another process that reads the terminal, blocking in its read as less
// does, until it is killed; killed and reaped with the guard.
struct other_reader {
  pid_t pid = -1;
  explicit other_reader(const char* terminal_name) {
    pid = fork();
    if (pid == 0) {
      const int terminal = open(terminal_name, O_RDONLY | O_NOCTTY);
      char byte = 0;
      while (terminal >= 0 && read(terminal, &byte, 1) >= 0) {
      }
      _exit(0);
    }
  }
  other_reader(const other_reader&) = delete;
  other_reader& operator=(const other_reader&) = delete;
  ~other_reader() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// A second reader of the same terminal (the game piped into less, which
// reads its keys from the terminal too) takes some of the keys that the
// game was woken for, and the game's read finds nothing. The game waits on,
// and still answers a resize.
TEST_F(on_terminal, a_second_reader_on_the_terminal_neither_ends_the_game_nor_stops_its_redraws) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose_series("2"));
  {
    const other_reader reader(ptsname(session.master));
    ASSERT_GT(reader.pid, 0);
    // Ctrl+A, which a name drops, one at a time: each a race between the two.
    for (int typed = 0; typed < 300; ++typed) {
      type(session, "\x01");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  resize(session, 30, 90);
  ASSERT_TRUE(wait_for_screen(session, first_name_prompt));
  type(session, "ana marko\r");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  end_with_ctrl_c();
}

// On a terminal that is not the controlling one of the game's session (as
// under setsid, or with the session's own terminal elsewhere), the
// terminal's signal keys would signal the jobs of another session: the game
// takes them as keys, ends as their signals would, and gives the terminal
// back; the suspend key names nothing, since nothing on that terminal could
// resume the game. Under setsid the session reports the game's death by a
// signal as the shell does, 128 and the signal.
struct not_controlling_case {
  const char* name;
  const char* keys;
  int signal_number;               // the one the game dies of; 0: it closes with status 0
  bool session_terminal_elsewhere; // else under setsid, with no controlling terminal
};

class on_a_terminal_that_is_not_the_controlling_one
    : public on_terminal,
      public testing::WithParamInterface<not_controlling_case> {};

bool keys_and_signal_keys_taken_unechoed(const termios& mode) {
  return (mode.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

TEST_P(on_a_terminal_that_is_not_the_controlling_one,
       the_game_reads_the_signal_keys_and_gives_the_terminal_back) {
  const not_controlling_case& form = GetParam();
  start_on_terminal(session, {.without_controlling_terminal = !form.session_terminal_elsewhere,
                              .controlling_terminal_elsewhere = form.session_terminal_elsewhere});
  found = session.found;
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  ASSERT_TRUE(wait_for_mode(session, keys_and_signal_keys_taken_unechoed));
  type(session, form.keys);
  const int status = wait_for_end(session);
  if (form.signal_number == 0) {
    EXPECT_TRUE(exited_with(status, 0));
  } else if (form.session_terminal_elsewhere) {
    EXPECT_TRUE(killed_by(status, form.signal_number));
  } else {
    EXPECT_TRUE(exited_with(status, 128 + form.signal_number));
  }
  expect_terminal_found();
}

INSTANTIATE_TEST_SUITE_P(
    keys, on_a_terminal_that_is_not_the_controlling_one,
    testing::Values(not_controlling_case{"three_closes", "3", 0, false},
                    not_controlling_case{"ctrl_c_interrupts", "\x03", SIGINT, false},
                    not_controlling_case{"ctrl_backslash_quits", "\x1c", SIGQUIT, false},
                    not_controlling_case{"ctrl_z_names_nothing",
                                         "\x1a"
                                         "3",
                                         0, false},
                    not_controlling_case{"elsewhere_three_closes", "3", 0, true},
                    not_controlling_case{"elsewhere_ctrl_c_interrupts", "\x03", SIGINT, true},
                    not_controlling_case{"elsewhere_ctrl_backslash_quits", "\x1c", SIGQUIT, true},
                    // The shell on the session's own terminal could resume a
                    // stop, but nobody on this one would know to.
                    not_controlling_case{"elsewhere_ctrl_z_names_nothing",
                                         "\x1a"
                                         "3",
                                         0, true}),
    named_cases::by_name);

} // namespace
