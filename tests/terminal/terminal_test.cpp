// The real executable on a pseudo-terminal, as a person plays it.
#include "terminal/session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>

namespace {

using testing::HasSubstr;
using testing::StartsWith;

constexpr const char* clear = "\x1b[H\x1b[2J\x1b[3J";
constexpr const char* menu_end = "3. Zatvori\r\n";

bool keys_unechoed(const termios& mode) {
  return (mode.c_lflag & (ICANON | ECHO)) == 0 && (mode.c_lflag & ISIG) != 0;
}
bool names_echoed(const termios& mode) {
  return (mode.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG);
}

class on_terminal : public testing::Test {
protected:
  void start(start_options options = {}) {
    session = start_on_terminal(options);
    found = session.found;
    ASSERT_TRUE(wait_for(session, menu_end));
    ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  }

  // Starts a two-player series and types the names once the terminal echoes.
  void start_two_player_series(const std::string& names) {
    type(session, "2");
    ASSERT_TRUE(wait_for(session, "\r\n1. Igrac: "));
    ASSERT_TRUE(wait_for_mode(session, names_echoed));
    type(session, names + "\r");
  }

  void expect_ended_with_mode_found(int status) {
    EXPECT_EQ(wait_for_end(session), status);
    EXPECT_TRUE(same_mode(mode_of(session), found));
  }

  terminal_session session;
  termios found{};
};

TEST_F(on_terminal, three_closes_with_the_mode_it_found) {
  start();
  EXPECT_THAT(session.output, StartsWith(std::string(clear) + "\r\n"));
  type(session, "3");
  expect_ended_with_mode_found(0);
}

TEST_F(on_terminal, keys_are_unechoed_and_names_echoed) {
  start();
  start_two_player_series("ana marko");
  ASSERT_TRUE(wait_for(session, "ana marko\r\n2. Igrac: "));
  ASSERT_TRUE(wait_for(session, " Ana          na potezu!\r\n"));
  const std::size_t before_key = session.output.size();
  type(session, "5");
  ASSERT_TRUE(wait_for(session, " Marko        na potezu!\r\n"));
  EXPECT_THAT(session.output.substr(before_key), StartsWith(clear));
  EXPECT_THAT(session.output.substr(before_key), HasSubstr("\r\n        |   X   |    "));
  type(session, "\x03");
  expect_ended_with_mode_found(SIGINT);
}

TEST_F(on_terminal, escape_sequences_are_single_keys_that_name_nothing) {
  start();
  // F1 and F3 at the title, a lone Esc, then F5 and an arrow on the play screen.
  type(session, "\x1b[11~\x1b[13~");
  ASSERT_TRUE(wait_for(session, menu_end));
  ASSERT_TRUE(wait_for(session, menu_end));
  type(session, "\x1b");
  ASSERT_TRUE(wait_for(session, menu_end));
  start_two_player_series("ana marko");
  ASSERT_TRUE(wait_for(session, " Ana          na potezu!\r\n"));
  type(session, "\x1b[15~");
  ASSERT_TRUE(wait_for(session, " Ana          na potezu!\r\n"));
  type(session, "\x1b[A");
  ASSERT_TRUE(wait_for(session, " Ana          na potezu!\r\n"));
  type(session, "9");
  ASSERT_TRUE(wait_for(session, " Marko        na potezu!\r\n"));
  const std::string board = session.output.substr(session.output.rfind(clear));
  EXPECT_THAT(board, HasSubstr("\r\n        |       |           0 - 0"));
  EXPECT_THAT(board, HasSubstr("\r\n        |       |   X                   7"));
  type(session, "\x1c");
  expect_ended_with_mode_found(SIGQUIT);
}

TEST_F(on_terminal, stop_gives_the_terminal_back_until_continued) {
  start();
  type(session, "\x1a");
  for (int tries = 0; tries < 500 && state_of(session.game) != 'T'; ++tries) {
    usleep(10000);
  }
  ASSERT_EQ(state_of(session.game), 'T');
  EXPECT_TRUE(same_mode(mode_of(session), found));
  kill(session.game, SIGCONT);
  EXPECT_TRUE(wait_for_mode(session, keys_unechoed));
  type(session, "3");
  expect_ended_with_mode_found(0);
}

TEST_F(on_terminal, termination_restores_the_mode_even_while_a_name_is_read) {
  start();
  type(session, "2");
  ASSERT_TRUE(wait_for_mode(session, names_echoed));
  kill(session.game, SIGTERM);
  expect_ended_with_mode_found(SIGTERM);
}

TEST_F(on_terminal, end_of_input_at_a_name_keeps_the_keys_coming) {
  start();
  type(session, "1");
  ASSERT_TRUE(wait_for_mode(session, names_echoed));
  type(session, "\x04");
  ASSERT_TRUE(wait_for(session, std::string(13, ' ') + " na potezu!\r\n"));
  type(session, "5");
  ASSERT_TRUE(wait_for(session, "   O                   7"));
  type(session, "\x04");
  ASSERT_TRUE(wait_for(session, std::string(13, ' ') + " na potezu!\r\n"));
  type(session, "\x03");
  expect_ended_with_mode_found(SIGINT);
}

TEST_F(on_terminal, hang_up_ends_the_run_with_status_one) {
  start({.ignore_hangup = true});
  hang_up(session);
  const int status = wait_for_end(session);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(on_terminal, a_series_prints_what_the_same_series_prints_through_a_pipe) {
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
  ASSERT_TRUE(WIFEXITED(piped.status));
  EXPECT_EQ(WEXITSTATUS(piped.status), 0);

  start();
  start_two_player_series("ana marko");
  ASSERT_TRUE(wait_for(session, " Ana          na potezu!\r\n"));
  type(session, keys);
  const int status = wait_for_end(session);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string shown = without_carriage_returns(session.output);
  const std::size_t echo = shown.find("ana marko\n");
  ASSERT_NE(echo, std::string::npos);
  shown.erase(echo, 10);
  EXPECT_EQ(shown, piped.output);
}

TEST_F(on_terminal, series_against_the_computer_is_won_lost_and_left) {
  start();
  type(session, "1");
  ASSERT_TRUE(wait_for(session, "\r\n Ime igraca: "));
  ASSERT_TRUE(wait_for_mode(session, names_echoed));
  type(session, "ana\r");
  ASSERT_TRUE(wait_for(session, " Ana          na potezu!\r\n"));
  type(session, "1879");
  ASSERT_TRUE(wait_for(session, "   O       1 - 0       \r\n"));
  ASSERT_TRUE(wait_for(session, "\r\n Ana, cestitamo \x02\r\n"));
  type(session, "1");
  ASSERT_TRUE(wait_for(session, "           1 - 0       1   |   2   |   3\r\n"));
  type(session, "134");
  ASSERT_TRUE(wait_for(session, "   X       1 - 1       \r\n"));
  ASSERT_TRUE(wait_for(session, "\r\n C++, cestitamo \x02\r\n"));
  type(session, "2");
  ASSERT_TRUE(wait_for(session, menu_end));
  type(session, "3");
  expect_ended_with_mode_found(0);
}

TEST(piped, end_of_input_ends_the_run_with_status_one) {
  const piped_run run = run_piped("2ana marko\n5");
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 1);
  EXPECT_THAT(run.output, testing::EndsWith(" Marko        na potezu!\n"));
}

} // namespace
