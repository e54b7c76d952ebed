#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <termios.h>

// Where the game's standard output goes.
// A broken pipe is one whose reader has gone; a size-limited file takes
// `output_file_limit` bytes and refuses the rest (as under `ulimit -f`).
enum class output_to { terminal, pipe, full_device, closed, broken_pipe, file, size_limited_file };

inline constexpr std::size_t output_file_limit = 200;

struct start_options {
  std::vector<std::string> arguments{}; // the game's command line, after its name
  bool ignore_hangup = false;
  bool ignore_broken_pipe = false;
  bool ignore_stop = false; // SIGTSTP ignored, as some launchers leave it
  bool nonblocking_input = false;
  // Standard output a description of the terminal of its own, non-blocking.
  bool nonblocking_output = false;
  bool found_without_echo = false;    // as after `stty -echo`
  bool found_without_signals = false; // as after `stty -isig`
  bool found_without_icrnl = false;   // as after `stty -icrnl`: Enter arrives as CR
  bool found_without_onlcr = false;   // as after `stty -onlcr`: a line end is sent as it is
  bool utf8_locale = false;           // the user's locale speaks UTF-8; otherwise the C locale
  bool latin1_locale = false;         // ... or a single-byte one, ISO 8859-1 (latin1_locale_ready())
  // Standard input a file holding these bytes instead of the terminal.
  const char* input_file = nullptr;
  // Standard input a pipe that the test writes into (keys_pipe), as with
  // `cat | tictactoe`: input that goes on, from no terminal.
  bool keys_from_pipe = false;
  bool other_editing_keys = false; // erase, kill and word erase on Ctrl+X, Ctrl+K, Ctrl+T
  bool without_controlling_terminal = false;
  // The game's session has a controlling terminal, but another one: as
  // `tictactoe </dev/pts/5 >/dev/pts/5` typed in a shell on another
  // terminal. The game's group is that shell's job, which can be resumed.
  bool controlling_terminal_elsewhere = false;
  // The game in the session's own group, beside the session's leader, as
  // a terminal's command `sh -c 'tictactoe; echo'` runs it: nothing in the
  // session could resume it after a stop.
  bool in_the_sessions_group = false;
  // Started as a job in the background (`&`): the leader keeps the front.
  bool started_in_background = false;
  // Typed before the game starts, in the write that ran its command: the
  // keys wait on the terminal, in the mode it was found in.
  const char* typed_ahead = nullptr;
  output_to output = output_to::terminal;
  // Where above 0, that write of the game's to the terminal (counted from
  // 1) fails with ENOSPC: the game runs under strace, which must be able
  // to trace here (strace_can_trace()).
  int failed_write = 0;
};

// Whether strace is installed and may trace (a container may forbid it).
bool strace_can_trace();

// The real game on a pseudo-terminal of its own, started the way a shell
// starts a job: a session leader owns the terminal and the game runs in a
// foreground process group of its own, so that Ctrl+C and Ctrl+Z reach it.
// The leader reports each change of the game's state. Ending the session
// kills the game's process group if it is still running, reaps the leader
// (killing it too if it does not end) and closes every descriptor.
struct terminal_session {
  int master = -1;
  int slave = -1;       // kept open to read the terminal's mode at any time
  int report = -1;      // the leader's reports: the game's pid, then wait statuses
  int output_pipe = -1; // the game's output when it goes to a pipe
  int output_file = -1; // ... or to a file
  int keys_pipe = -1;   // the write end of the game's standard input, when a pipe
  pid_t leader = -1;
  pid_t game = -1;
  termios found{};    // the terminal's mode before the game started
  std::string output; // everything the game printed on the terminal so far
  std::size_t seen = 0;
  int end_status = -1;
  int stop_signal = 0; // the signal of the last stop seen

  terminal_session() = default;
  terminal_session(const terminal_session&) = delete;
  terminal_session& operator=(const terminal_session&) = delete;
  ~terminal_session();
};

void start_on_terminal(terminal_session& session, start_options options = {});

// Whether a single-byte locale could be made for the game (with localedef,
// into the build folder): false where the system has no locale sources.
bool latin1_locale_ready();

void type(terminal_session& session, const std::string& bytes);

// Writes into the game's standard input (keys_from_pipe), and closes it.
void write_keys_pipe(terminal_session& session, const std::string& bytes);
void close_keys_pipe(terminal_session& session);

// Reads until `text` shows up after what an earlier wait found; true if it
// came within the time limit. Tests wait for whole screens; this is for
// what is no screen, such as a mode switch's bytes.
bool wait_for(terminal_session& session, const std::string& text);

// Reads until a whole screen has been drawn after what an earlier wait
// found: `ending` is the screen's last line (or prompt), at which the game
// waits for a key. Gives the screen from its clear through `ending`, or
// nothing if none came within the time limit.
std::optional<std::string> wait_for_screen(terminal_session& session, const std::string& ending);

// Reads until `done` holds for everything read so far; false if it did not
// within the time limit. For a screen that only a model of the terminal
// can read, such as an echo over the right margin.
bool wait_until(terminal_session& session, const std::function<bool(const std::string& output)>& done);

// Reads until nothing more is printed for a short while; false if the
// output never settled within the time limit.
bool settles(terminal_session& session);

// Reads for a short while; true if nothing more was printed.
bool stays_quiet(terminal_session& session);

// True once the game has been stopped.
bool wait_for_stop(terminal_session& session);

// Watches for a short while, reading the terminal meanwhile; true if the
// game was neither stopped nor ended.
bool keeps_running(terminal_session& session);

// The game's wait status once it has ended; -1 if it did not end in time.
int wait_for_end(terminal_session& session);

// The session leader makes its own group the terminal's foreground, as a
// shell takes the terminal back when it sees its job stop; true once it is.
bool take_the_front(terminal_session& session);

// The session leader gives the terminal's foreground back to the game's
// group, as a shell's fg does before its continue; true once it has.
bool give_the_front_back(terminal_session& session);

// Closes the master side: the terminal hangs up.
void hang_up(terminal_session& session);

// A new window size, as a terminal emulator sets it when its window changes.
void resize(terminal_session& session, unsigned short rows, unsigned short columns);

termios mode_of(const terminal_session& session);
bool same_mode(const termios& left, const termios& right);

// Waits until the terminal's mode passes `test`.
bool wait_for_mode(const terminal_session& session, bool (*test)(const termios&));

// What the game wrote into its output file (output_to::file).
std::string file_output(const terminal_session& session);

struct piped_options {
  std::vector<std::string> arguments{};
  bool ignore_broken_pipe = false;
  bool nonblocking_input = false;
  bool input_late = false; // the input is written only after a pause
  // The input is written in two parts, with a pause after this many bytes.
  std::size_t pause_after = std::string::npos;
  // Standard output non-blocking; with read_slowly, a pipe of one page that
  // is read a little at a time, so that it is full most of the run.
  bool nonblocking_output = false;
  bool read_slowly = false;
  bool utf8_locale = false; // the user's locale speaks UTF-8; otherwise the C locale
  output_to output = output_to::pipe;
};

struct piped_run {
  std::string output; // from the pipe, or the file, that was standard output
  std::string errors;
  int status = 0; // killed by SIGKILL when the game did not end in time
};

// The real game with its standard input a pipe holding `input`.
piped_run run_piped(const std::string& input, piped_options options = {});

std::string without_carriage_returns(std::string text);
