#pragma once

#include <string>

#include <sys/types.h>
#include <termios.h>

// The real game on a pseudo-terminal of its own, started the way a shell
// starts a job: a session leader owns the terminal and the game runs in a
// foreground process group of its own, so that Ctrl+C and Ctrl+Z reach it.
struct terminal_session {
  int master = -1;
  int slave = -1; // kept open to read the terminal's mode at any time
  int report = -1;
  termios found{}; // the terminal's mode before the game started
  pid_t game = -1;
  std::string output; // everything the game printed so far
  std::size_t seen = 0;
};

struct start_options {
  bool ignore_hangup = false;
};

terminal_session start_on_terminal(start_options options = {});

void type(terminal_session& session, const std::string& bytes);

// Reads until `text` shows up after what an earlier wait found; true if it
// came within the time limit.
bool wait_for(terminal_session& session, const std::string& text);

// The game's wait status once it has ended.
int wait_for_end(terminal_session& session);

// Closes the master side: the terminal hangs up.
void hang_up(terminal_session& session);

termios mode_of(const terminal_session& session);
bool same_mode(const termios& left, const termios& right);

// Waits until the terminal's mode passes `test`.
bool wait_for_mode(const terminal_session& session, bool (*test)(const termios&));

// The process state letter from /proc, 'T' when stopped.
char state_of(pid_t pid);

struct piped_run {
  std::string output;
  int status = 0;
};

// The real game with its standard input a pipe holding `input`.
piped_run run_piped(const std::string& input);

std::string without_carriage_returns(std::string text);
