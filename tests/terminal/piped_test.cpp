// The game with its keys or its screens on pipes and files, as a launcher
// or a script runs it, and the write errors that end a run.
#include "support/named_cases.h"
#include "terminal/terminal_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <set>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using named_cases::PrintTo;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

TEST(piped, end_of_input_ends_the_run_with_status_one) {
  const piped_run run = run_piped("2ana marko\n5");
  EXPECT_TRUE(exited_with(run.status, 1));
  EXPECT_THAT(run.output, EndsWith(" Marko        na potezu!\n"));
}

// Input that ends inside a keystroke ends the run all the same.
struct cut_key_case {
  const char* name;
  std::string input;
};

class piped_cut_short : public testing::TestWithParam<cut_key_case> {};

TEST_P(piped_cut_short, ends_the_run_with_status_one) {
  const piped_run run = run_piped(GetParam().input);
  EXPECT_TRUE(exited_with(run.status, 1));
  EXPECT_THAT(run.output, EndsWith("3. Zatvori\n"));
}

INSTANTIATE_TEST_SUITE_P(keys, piped_cut_short,
                         testing::Values(cut_key_case{"in_a_string", "\x1b]0;PWNED"},
                                         cut_key_case{"in_a_string_terminator", "\x1b]0;PWNED\x1b"},
                                         cut_key_case{"in_a_sequence", "\x1b[15"},
                                         cut_key_case{"in_a_utf8_character", "\xe2\x98"}),
                         named_cases::by_name);

TEST(piped, names_go_into_a_pipe_byte_for_byte_controls_and_all) {
  const piped_run run = run_piped("2ana\x1b]2;PWNED\a \x1b[5mmarko\n14253"
                                  "23");
  EXPECT_TRUE(exited_with(run.status, 0));
  EXPECT_THAT(run.output, HasSubstr("\n Ana\x1b]2;PWNED\a na potezu!\n"));
  EXPECT_THAT(run.output, HasSubstr("\n \x1b[5mmarko    na potezu!\n"));
}

TEST(piped, escape_prefixed_keys_name_no_cell) {
  const piped_run run = run_piped("2ana marko\n\x1b\x1b[15~\x1bO1;5P\x1b\x1bOP"
                                  "5");
  EXPECT_TRUE(exited_with(run.status, 1));
  EXPECT_EQ(occurrences_of(run.output, " Ana          na potezu!\n"), 4u);
  EXPECT_THAT(run.output, EndsWith("\n        |   X   |                       4   |   5   |   6\n"
                                   " _______|_______|_______             _______|_______|_______\n"
                                   "        |       |                           |       |\n"
                                   "        |       |                       7   |   8   |   9\n"
                                   "        |       |                           |       |\n"
                                   "\n"
                                   " Marko        na potezu!\n"));
}

TEST(piped, non_blocking_input_waits_for_its_bytes) {
  const piped_run run = run_piped("2ana marko\n5", {.nonblocking_input = true, .input_late = true});
  EXPECT_TRUE(exited_with(run.status, 1));
  EXPECT_THAT(run.output, EndsWith(" Marko        na potezu!\n"));
}

struct split_case {
  const char* name;
  std::size_t pause_after;
};

// Input that comes in two writes, with a pause between them, is read as if
// it had come at once.
class piped_in_two_parts : public testing::TestWithParam<split_case> {};

TEST_P(piped_in_two_parts, plays_as_piped_at_once) {
  const std::string input = "2ana marko\n59";
  const piped_run at_once = run_piped(input);
  const piped_run in_parts = run_piped(input, {.pause_after = GetParam().pause_after});
  EXPECT_TRUE(exited_with(in_parts.status, 1));
  EXPECT_THAT(in_parts.output, EndsWith(without_carriage_returns(ana_to_move)));
  EXPECT_TRUE(same_transcript(in_parts.output, at_once.output));
}

INSTANTIATE_TEST_SUITE_P(pauses, piped_in_two_parts,
                         testing::Values(split_case{"within_a_name", 3}, split_case{"between_two_keys", 12}),
                         named_cases::by_name);

TEST(piped, input_longer_than_one_read_is_played_byte_for_byte) {
  // Keys other than 1 and 2 at the play-again question are ignored unseen:
  // thousands of them carry the rest of the input past several reads.
  const std::string first_game = "2ana marko\n14253";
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
  for (int run = 0; run < 30; ++run) {
    const piped_run played = run_piped("1ana\n5167");
    ASSERT_TRUE(exited_with(played.status, 1));
    const std::string last = played.output.substr(played.output.rfind(piped_clear));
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
  EXPECT_GT(plain.output.size(), 2u * 4096u);
  EXPECT_TRUE(same_transcript(slow.output, plain.output));
}

TEST(piped, the_face_stays_a_byte_in_a_utf8_locale) {
  const piped_run run = run_piped("2ana marko\n14253", {.utf8_locale = true});
  EXPECT_TRUE(exited_with(run.status, 1));
  EXPECT_THAT(run.output, HasSubstr("\n Ana, cestitamo \x02\n"));
}

// As `tictactoe > file` in a UTF-8 locale: the file gets the byte, as a
// pipe does, and what a pipe gets byte for byte.
TEST_F(on_terminal, the_face_stays_a_byte_in_a_file_with_keys_from_a_utf8_terminal) {
  ASSERT_TRUE(start({.utf8_locale = true, .output = output_to::file}));
  type(session, "2ana marko\r14253"
                "23");
  EXPECT_TRUE(exited_with(wait_for_end(session), 0));
  const std::string written = file_output(session);
  EXPECT_THAT(written, HasSubstr("\n Ana, cestitamo \x02\n"));
  EXPECT_TRUE(same_transcript(written, run_piped("2ana marko\n14253"
                                                 "23",
                                                 {.utf8_locale = true})
                                           .output));
}

TEST_F(on_terminal, output_into_a_pipe_that_closes_gives_the_mode_back) {
  ASSERT_TRUE(start({.output = output_to::pipe}));
  // As `tictactoe | head -c1`: one byte read, then the reader is gone.
  char first = 0;
  ASSERT_EQ(read(session.output_pipe, &first, 1), 1);
  close(session.output_pipe);
  session.output_pipe = -1;
  type(session, "7");
  EXPECT_TRUE(killed_by(wait_for_end(session), SIGPIPE));
  EXPECT_TRUE(same_mode(mode_of(session), found));
}

// As `tictactoe > file` from a shell: keys from the terminal, the screens
// into the file as through a pipe, with no switch of screens.
TEST_F(on_terminal, output_into_a_file_holds_the_screens_without_the_alternate_screen) {
  ASSERT_TRUE(start({.output = output_to::file}));
  type(session, "x3");
  EXPECT_TRUE(exited_with(wait_for_end(session), 0));
  EXPECT_TRUE(same_mode(mode_of(session), found));
  EXPECT_EQ(session.output, "");
  const std::string written = file_output(session);
  EXPECT_THAT(written, Not(HasSubstr("\x1b[?1049")));
  EXPECT_TRUE(same_transcript(written, run_piped("x3").output));
}

// Ctrl+Z and fg with the screens going into a file: the game's mode goes
// and comes back on the terminal, and the file gets no screen of the
// terminal's, as if the stop had not been.
TEST_F(on_terminal, a_stop_and_continue_with_the_screens_into_a_file_adds_nothing_to_the_file) {
  ASSERT_TRUE(start({.output = output_to::file}));
  type(session, "\x1a");
  ASSERT_TRUE(wait_for_stop(session));
  EXPECT_TRUE(same_mode(mode_of(session), found));
  kill(session.game, SIGCONT);
  ASSERT_TRUE(wait_for_mode(session, keys_unechoed));
  type(session, "3");
  EXPECT_TRUE(exited_with(wait_for_end(session), 0));
  EXPECT_TRUE(same_mode(mode_of(session), found));
  EXPECT_EQ(session.output, "");
  const std::string written = file_output(session);
  EXPECT_THAT(written, Not(HasSubstr("\x1b[?1049")));
  EXPECT_TRUE(same_transcript(written, run_piped("3").output));
}

// As `cat | tictactoe` on a terminal: keys from a pipe that goes on, the
// screens to the terminal. Each screen shows before the game waits for the
// next key, not only once the keys end.
TEST_F(on_terminal, keys_from_a_pipe_that_goes_on_get_each_screen_before_the_next_key) {
  start_on_terminal(session, {.keys_from_pipe = true});
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  write_keys_pipe(session, "2ana marko\n");
  ASSERT_TRUE(wait_for_screen(session, ana_to_move));
  close_keys_pipe(session);
  EXPECT_TRUE(exited_with(wait_for_end(session), 1));
}

// As `cat | tictactoe &`: screens for a terminal on which the game is in
// the background wait until it is in front; the kernel stops the game
// before it has written anything.
TEST_F(on_terminal, screens_of_a_game_started_in_the_background_wait_for_the_front) {
  start_on_terminal(session, {.keys_from_pipe = true, .started_in_background = true});
  ASSERT_TRUE(wait_for_stop(session));
  EXPECT_EQ(session.output, "");
  ASSERT_TRUE(give_the_front_back(session));
  kill(session.game, SIGCONT);
  ASSERT_TRUE(wait_for_screen(session, menu_end));
  write_keys_pipe(session, "3");
  EXPECT_TRUE(exited_with(wait_for_end(session), 0));
}

struct keys_terminal_case {
  const char* name;
  bool controlling; // the terminal the keys come from is the game's controlling one
};

class a_failed_write : public on_terminal, public testing::WithParamInterface<keys_terminal_case> {};

// The line names the write's own error, whatever the calls that give the
// terminal back meet on the way (a terminal that is not the controlling one
// has no foreground to ask for).
TEST_P(a_failed_write, gives_the_mode_back_and_says_why) {
  start_on_terminal(
      session, {.without_controlling_terminal = !GetParam().controlling, .output = output_to::full_device});
  found = session.found;
  EXPECT_TRUE(exited_with(wait_for_end(session), 2));
  EXPECT_TRUE(same_mode(mode_of(session), found));
  EXPECT_EQ(without_carriage_returns(session.output),
            "tictactoe: cannot write to standard output: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(keys_from, a_failed_write,
                         testing::Values(keys_terminal_case{"the_controlling_terminal", true},
                                         keys_terminal_case{"another_terminal", false}),
                         named_cases::by_name);

struct write_error_case {
  const char* name;
  output_to output;
  const char* reason;
};

class write_errors : public testing::TestWithParam<write_error_case> {};

TEST_P(write_errors, end_the_run_with_status_two_and_one_line_saying_why) {
  const piped_run run = run_piped("3", {.ignore_broken_pipe = true, .output = GetParam().output});
  EXPECT_TRUE(exited_with(run.status, 2));
  EXPECT_EQ(run.errors,
            std::string("tictactoe: cannot write to standard output: ") + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    outputs, write_errors,
    testing::Values(write_error_case{"full_device", output_to::full_device, "No space left on device"},
                    write_error_case{"closed", output_to::closed, "Bad file descriptor"},
                    write_error_case{"broken_pipe", output_to::broken_pipe, "Broken pipe"},
                    write_error_case{"file_over_its_size_limit", output_to::size_limited_file,
                                     "File too large"}),
    named_cases::by_name);

TEST(piped, help_that_cannot_be_written_fails_too) {
  const piped_run run = run_piped("", {.arguments = {"--help"}, .output = output_to::full_device});
  EXPECT_TRUE(exited_with(run.status, 2));
  EXPECT_EQ(run.errors, "tictactoe: cannot write to standard output: No space left on device\n");
}

TEST(piped, a_broken_pipe_still_ends_the_run_by_its_signal) {
  const piped_run run = run_piped("3", {.output = output_to::broken_pipe});
  EXPECT_TRUE(killed_by(run.status, SIGPIPE));
  EXPECT_EQ(run.errors, "");
}

} // namespace
