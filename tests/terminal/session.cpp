#include "session.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Generous, for a loaded machine; a passing test never waits this long.
constexpr int patience_ms = 5000;
constexpr int quiet_ms = 300;
// A piped run that goes on this long, or prints this much, has run away.
constexpr int piped_run_limit_ms = 6 * patience_ms;
constexpr std::size_t piped_output_limit = 4U << 20U;

// Every screen starts with the cursor sent home and the screen erased.
constexpr std::string_view screen_start = "\x1b[H\x1b[2J";

using clock_type = std::chrono::steady_clock;

void write_all(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

bool read_all(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

void close_fd(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

int milliseconds_until(clock_type::time_point deadline) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count());
}

clock_type::time_point after_ms(int milliseconds) {
  return clock_type::now() + std::chrono::milliseconds(milliseconds);
}

// ---- processes -------------------------------------------------------------

// Leaves only standard input, output and error open for the game.
void close_the_rest() {
  for (int fd = 3; fd < 256; ++fd) {
    close(fd);
  }
}

// Every signal at its default and none blocked, as an interactive shell
// starts a job, whatever the test itself was started with: a background
// job of a script, say, has SIGINT and SIGQUIT ignored, and the game would
// rightly keep them so. A test that wants a signal found ignored sets it
// after this.
void take_the_signals_a_shell_gives_a_job() {
  for (int number = 1; number < NSIG; ++number) {
    if (number != SIGKILL && number != SIGSTOP) {
      (void)signal(number, SIG_DFL);
    }
  }
  sigset_t none{};
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Where `failed_write` is above 0 the game runs under strace, which makes
// that write of the game's to its terminal fail as a full device refuses
// it; writes elsewhere (a sanitizer's to its own pipes) are not counted.
[[noreturn]] void exec_game(const std::vector<std::string>& arguments = {}, int failed_write = 0) {
  std::vector<std::string> strace;
  if (failed_write > 0) {
    strace = {"strace",
              "-o",
              "/dev/null",
              "-e",
              "trace=write",
              "-e",
              "inject=write:error=ENOSPC:when=" + std::to_string(failed_write)};
    if (const char* terminal = ttyname(STDOUT_FILENO); terminal != nullptr) {
      strace.insert(strace.end(), {"-P", terminal});
    }
    strace.insert(strace.end(), {"--", TICTACTOE_PATH});
  }
  std::vector<char*> argv;
  for (std::string& word : strace) {
    argv.push_back(word.data());
  }
  if (strace.empty()) {
    argv.push_back(const_cast<char*>("tictactoe"));
  }
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  if (strace.empty()) {
    execv(TICTACTOE_PATH, argv.data());
  } else {
    execvp("strace", argv.data());
  }
  _exit(127);
}

// Waits for `child` until the deadline; then kills its process group and
// waits for it whatever it does. The wait status.
int reap(pid_t child, clock_type::time_point deadline) {
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) {
      return status;
    }
    if (milliseconds_until(deadline) <= 0) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(-child, SIGKILL);
  kill(child, SIGKILL);
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// ---- where standard output goes --------------------------------------------

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A file of no name, in the temporary folder; read back with pread.
int open_output_file() {
  const char* folder = std::getenv("TMPDIR");
  std::string name =
      std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/tictactoe-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd >= 0) {
    unlink(name.c_str());
  }
  return fd;
}

std::string contents_of(int fd) {
  std::string contents;
  std::array<char, 4096> buffer{};
  for (off_t at = 0;;) {
    const ssize_t got = pread(fd, buffer.data(), buffer.size(), at);
    if (got <= 0) {
      return contents;
    }
    contents.append(buffer.data(), static_cast<std::size_t>(got));
    at += got;
  }
}

// The size limit and its signal for output_to::size_limited_file: the
// write that reaches the limit is cut short, the next one fails.
void limit_file_size() {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{output_file_limit, output_file_limit};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// Points standard output where the options say; the terminal, the pipe's
// write end and the file are given for the forms that use them.
void redirect_output(output_to output, int terminal, int pipe_end, int file) {
  switch (output) {
  case output_to::terminal:
    dup2(terminal, STDOUT_FILENO);
    break;
  case output_to::pipe:
    dup2(pipe_end, STDOUT_FILENO);
    break;
  case output_to::full_device: {
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    break;
  }
  case output_to::closed:
    close(STDOUT_FILENO);
    break;
  case output_to::broken_pipe: {
    std::array<int, 2> ends{};
    if (pipe(ends.data()) == 0) {
      close(ends[0]);
      dup2(ends[1], STDOUT_FILENO);
    }
    break;
  }
  case output_to::size_limited_file:
    limit_file_size();
    dup2(file, STDOUT_FILENO);
    break;
  case output_to::file:
    dup2(file, STDOUT_FILENO);
    break;
  }
}

bool to_a_file(output_to output) {
  return output == output_to::file || output == output_to::size_limited_file;
}

// ---- the terminal session --------------------------------------------------

// A single-byte locale of the game's own, made once for the whole run.
constexpr const char* latin1_locale_folder = TICTACTOE_LOCALE_FOLDER;
constexpr const char* latin1_locale_name = "en_US.ISO-8859-1";

struct leader_ends {
  int slave = -1;
  const char* slave_name = nullptr;
  int report = -1;
  int output_pipe = -1;
  int output_file = -1;
  int keys_pipe = -1; // the read end, for keys_from_pipe
};

[[noreturn]] void exec_game_on_terminal(leader_ends ends, int go, const start_options& options) {
  if (!options.in_the_sessions_group) {
    setpgid(0, 0);
  }
  char ready = 0;
  if (read(go, &ready, 1) != 1) {
    _exit(121);
  }
  take_the_signals_a_shell_gives_a_job();
  signal(SIGHUP, options.ignore_hangup ? SIG_IGN : SIG_DFL);
  signal(SIGPIPE, options.ignore_broken_pipe ? SIG_IGN : SIG_DFL);
  signal(SIGTSTP, options.ignore_stop ? SIG_IGN : SIG_DFL);
  dup2(ends.slave, STDIN_FILENO);
  dup2(ends.slave, STDERR_FILENO);
  int terminal = ends.slave;
  if (options.nonblocking_output) {
    // A description of its own, so that only the output is non-blocking.
    terminal = open(ends.slave_name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  redirect_output(options.output, terminal, ends.output_pipe, ends.output_file);
  if (options.nonblocking_input) {
    set_nonblocking(STDIN_FILENO);
  }
  if (options.input_file != nullptr) {
    FILE* input = tmpfile();
    if (input == nullptr) {
      _exit(122);
    }
    fputs(options.input_file, input);
    fflush(input);
    dup2(fileno(input), STDIN_FILENO);
    lseek(STDIN_FILENO, 0, SEEK_SET);
  }
  if (options.keys_from_pipe) {
    dup2(ends.keys_pipe, STDIN_FILENO);
  }
  if (options.latin1_locale) {
    setenv("LOCPATH", latin1_locale_folder, 1);
    setenv("LC_ALL", latin1_locale_name, 1);
  } else {
    setenv("LC_ALL", options.utf8_locale ? "C.UTF-8" : "C", 1);
  }
  close_the_rest();
  if (options.without_controlling_terminal) {
    // A session of its own, as a launcher may start it: the terminal is
    // only its standard streams. The leader follows this process, which
    // ends as the game does.
    const pid_t game = fork();
    if (game == 0) {
      setsid();
      exec_game(options.arguments, options.failed_write);
    }
    int status = 0;
    while (waitpid(game, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  exec_game(options.arguments, options.failed_write);
}

int leader_terminal = -1;
pid_t leader_game = -1;

void take_the_front_for_the_leader(int /*signal_number*/) { tcsetpgrp(leader_terminal, getpgrp()); }
void give_the_front_to_the_game(int /*signal_number*/) { tcsetpgrp(leader_terminal, leader_game); }

[[noreturn]] void run_leader(leader_ends ends, const start_options& options) {
  signal(SIGHUP, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  setsid();
  int controlling = ends.slave;
  if (options.controlling_terminal_elsewhere) {
    // Held open for as long as the leader runs: a master closed would hang
    // the session's terminal up.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    const char* name =
        master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ? nullptr : ptsname(master);
    controlling = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY);
    if (controlling < 0) {
      _exit(123);
    }
  }
  ioctl(controlling, TIOCSCTTY, 0);
  std::array<int, 2> go{};
  if (pipe(go.data()) != 0) {
    _exit(120);
  }
  const pid_t game = fork();
  if (game == 0) {
    close(go[1]);
    exec_game_on_terminal(ends, go[0], options);
  }
  if (!options.in_the_sessions_group) {
    setpgid(game, game);
  }
  if (!options.started_in_background) {
    tcsetpgrp(controlling, getpgid(game));
  }
  // Set after the fork: the game inherits none of it.
  leader_terminal = controlling;
  leader_game = game;
  signal(SIGTTOU, SIG_IGN);
  signal(SIGUSR1, take_the_front_for_the_leader);
  signal(SIGUSR2, give_the_front_to_the_game);
  write_all(go[1], "g", 1);
  write_all(ends.report, &game, sizeof game);
  for (;;) {
    int status = 0;
    if (waitpid(game, &status, WUNTRACED | WCONTINUED) < 0) {
      if (errno == EINTR) {
        continue;
      }
      _exit(0);
    }
    write_all(ends.report, &status, sizeof status);
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      _exit(0);
    }
  }
}

// True when something was read; false on a time-out or a closed terminal.
bool read_some(terminal_session& session, int timeout_ms) {
  if (session.master < 0) {
    return false;
  }
  pollfd ready{session.master, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) {
    return false;
  }
  std::array<char, 4096> buffer{};
  const ssize_t got = read(session.master, buffer.data(), buffer.size());
  if (got <= 0) {
    return false;
  }
  session.output.append(buffer.data(), static_cast<std::size_t>(got));
  return true;
}

// The leader's next report within `timeout_ms`, reading the terminal
// meanwhile so that the game never blocks on a full terminal.
bool next_report(terminal_session& session, int& status, int timeout_ms = patience_ms) {
  const auto deadline = after_ms(timeout_ms);
  for (;;) {
    const int left = milliseconds_until(deadline);
    if (left <= 0) {
      return false;
    }
    std::array<pollfd, 2> ready{{{session.report, POLLIN, 0}, {session.master, POLLIN, 0}}};
    if (poll(ready.data(), session.master >= 0 ? 2 : 1, left) <= 0) {
      return false;
    }
    if ((ready[1].revents & POLLIN) != 0) {
      read_some(session, 0);
      continue;
    }
    if ((ready[0].revents & (POLLIN | POLLHUP)) != 0) {
      return read_all(session.report, &status, sizeof status);
    }
    if ((ready[1].revents & (POLLHUP | POLLERR)) != 0) {
      // A hung-up master: only the leader's reports are left to read.
      pollfd report{session.report, POLLIN, 0};
      if (poll(&report, 1, left) <= 0) {
        return false;
      }
      return read_all(session.report, &status, sizeof status);
    }
  }
}

bool has_ended(int status) { return WIFEXITED(status) || WIFSIGNALED(status); }

// ---- the piped run ---------------------------------------------------------

struct piped_game {
  pid_t pid = -1;
  int input = -1;  // the write end of its standard input
  int output = -1; // the read end of its standard output, when a pipe
  int errors = -1; // the read end of its standard error
  int file = -1;   // its standard output, when a file
};

std::array<int, 2> make_pipe() {
  std::array<int, 2> ends{};
  if (pipe(ends.data()) != 0) {
    std::abort();
  }
  return ends;
}

piped_game start_piped_game(const piped_options& options) {
  const std::array<int, 2> in = make_pipe();
  const std::array<int, 2> err = make_pipe();
  std::array<int, 2> out{-1, -1};
  if (options.output == output_to::pipe) {
    out = make_pipe();
#ifdef F_SETPIPE_SZ
    if (options.read_slowly) {
      fcntl(out[0], F_SETPIPE_SZ, 4096);
    }
#endif
  }
  piped_game game{.input = in[1], .output = out[0], .errors = err[0]};
  if (to_a_file(options.output)) {
    game.file = open_output_file();
  }
  game.pid = fork();
  if (game.pid == 0) {
    // A group of its own, so that whatever it starts is killed with it.
    setpgid(0, 0);
    take_the_signals_a_shell_gives_a_job();
    signal(SIGPIPE, options.ignore_broken_pipe ? SIG_IGN : SIG_DFL);
    dup2(in[0], STDIN_FILENO);
    redirect_output(options.output, -1, out[1], game.file);
    dup2(err[1], STDERR_FILENO);
    if (options.nonblocking_input) {
      set_nonblocking(STDIN_FILENO);
    }
    if (options.nonblocking_output) {
      set_nonblocking(STDOUT_FILENO);
    }
    setenv("LC_ALL", options.utf8_locale ? "C.UTF-8" : "C", 1);
    close_the_rest();
    exec_game(options.arguments);
  }
  setpgid(game.pid, game.pid);
  close(in[0]);
  close(err[1]);
  if (out[1] >= 0) {
    close(out[1]);
  }
  return game;
}

// The game reads as it writes; a writer thread keeps both pipes moving.
std::thread feed_input(int fd, const std::string& input, const piped_options& options) {
  return std::thread([fd, &input, &options] {
    if (options.input_late) {
      std::this_thread::sleep_for(std::chrono::milliseconds(quiet_ms));
    }
    const std::size_t first = std::min(options.pause_after, input.size());
    write_all(fd, input.data(), first);
    if (first < input.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(quiet_ms));
      write_all(fd, input.data() + first, input.size() - first);
    }
    close(fd);
  });
}

// Reads standard output and error until both end; false if the game went
// quiet for too long, ran too long or printed too much.
bool collect_output(const piped_game& game, const piped_options& options, piped_run& run) {
  std::array<pollfd, 2> streams{{{game.output, POLLIN, 0}, {game.errors, POLLIN, 0}}};
  const std::array<std::string*, 2> into{&run.output, &run.errors};
  const std::size_t chunk = options.read_slowly ? 256 : 4096;
  const auto deadline = after_ms(piped_run_limit_ms);
  while (streams[0].fd >= 0 || streams[1].fd >= 0) {
    if (milliseconds_until(deadline) <= 0 || run.output.size() > piped_output_limit ||
        poll(streams.data(), streams.size(), patience_ms) <= 0) {
      return false;
    }
    for (std::size_t stream = 0; stream < streams.size(); ++stream) {
      if (streams[stream].fd < 0 || streams[stream].revents == 0) {
        continue;
      }
      std::array<char, 4096> buffer{};
      const ssize_t got = read(streams[stream].fd, buffer.data(), chunk);
      if (got > 0) {
        into[stream]->append(buffer.data(), static_cast<std::size_t>(got));
      } else if (!(got < 0 && errno == EINTR)) {
        streams[stream].fd = -1;
      }
    }
    if (options.read_slowly) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

} // namespace

// ---- terminal sessions -----------------------------------------------------

terminal_session::~terminal_session() {
  if (game > 0 && end_status == -1) {
    kill(-game, SIGKILL);
    kill(game, SIGKILL);
  }
  close_fd(master);
  close_fd(report);
  close_fd(output_pipe);
  close_fd(output_file);
  close_fd(keys_pipe);
  if (leader > 0) {
    // It ends once it has seen the game end.
    reap(leader, after_ms(patience_ms));
  }
  close_fd(slave);
}

bool latin1_locale_ready() {
  static const bool ready = [] {
    const std::string folder = latin1_locale_folder;
    const std::string made = folder + "/" + latin1_locale_name;
    // Made aside and moved into place whole: tests run side by side.
    const std::string command = "mkdir -p '" + folder + "' && aside=$(mktemp -d '" + folder +
                                "/making.XXXXXX') && localedef -i en_US -f ISO-8859-1 \"$aside/made\" "
                                ">/dev/null 2>&1; mv -T \"$aside/made\" '" +
                                made + "' 2>/dev/null; rm -rf \"$aside\"";
    if (access((made + "/LC_CTYPE").c_str(), R_OK) != 0) {
      (void)std::system(command.c_str());
    }
    return access((made + "/LC_CTYPE").c_str(), R_OK) == 0;
  }();
  return ready;
}

bool strace_can_trace() {
  static const bool can = std::system("strace -o /dev/null true >/dev/null 2>&1") == 0;
  return can;
}

void start_on_terminal(terminal_session& session, start_options options) {
  session.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (session.master < 0 || grantpt(session.master) != 0 || unlockpt(session.master) != 0) {
    std::abort();
  }
  const char* name = ptsname(session.master);
  const std::string slave_name = name == nullptr ? "" : name;
  session.slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  if (session.slave < 0) {
    std::abort();
  }
  resize(session, 40, 100);
  termios mode = mode_of(session);
  if (options.found_without_echo) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  }
  if (options.found_without_signals) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  if (options.other_editing_keys) {
    mode.c_cc[VERASE] = 0x18;  // Ctrl+X
    mode.c_cc[VKILL] = 0x0b;   // Ctrl+K
    mode.c_cc[VWERASE] = 0x14; // Ctrl+T
  }
  if (options.found_without_icrnl) {
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  }
  if (options.found_without_onlcr) {
    mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  }
  tcsetattr(session.slave, TCSANOW, &mode);
  session.found = mode_of(session);
  if (options.typed_ahead != nullptr) {
    type(session, options.typed_ahead);
  }
  std::array<int, 2> report = make_pipe();
  std::array<int, 2> output{-1, -1};
  if (options.output == output_to::pipe) {
    output = make_pipe();
  }
  if (to_a_file(options.output)) {
    session.output_file = open_output_file();
  }
  std::array<int, 2> keys{-1, -1};
  if (options.keys_from_pipe) {
    keys = make_pipe();
  }
  session.leader = fork();
  if (session.leader == 0) {
    close(session.master);
    close(report[0]);
    if (output[0] >= 0) {
      close(output[0]);
    }
    close_fd(keys[1]);
    run_leader({session.slave, slave_name.c_str(), report[1], output[1], session.output_file, keys[0]},
               options);
  }
  close_fd(keys[0]);
  session.keys_pipe = keys[1];
  close(report[1]);
  if (output[1] >= 0) {
    close(output[1]);
  }
  session.report = report[0];
  session.output_pipe = output[0];
  if (!read_all(session.report, &session.game, sizeof session.game)) {
    // The leader failed; every wait fails and the destructor reaps it.
    session.game = -1;
  }
}

void type(terminal_session& session, const std::string& bytes) {
  write_all(session.master, bytes.data(), bytes.size());
}

void write_keys_pipe(terminal_session& session, const std::string& bytes) {
  // A game that has ended fails the test, not the test's process.
  signal(SIGPIPE, SIG_IGN);
  write_all(session.keys_pipe, bytes.data(), bytes.size());
}

void close_keys_pipe(terminal_session& session) { close_fd(session.keys_pipe); }

bool wait_for(terminal_session& session, const std::string& text) {
  const auto deadline = after_ms(patience_ms);
  for (;;) {
    const std::size_t found = session.output.find(text, session.seen);
    if (found != std::string::npos) {
      session.seen = found + text.size();
      return true;
    }
    const int left = milliseconds_until(deadline);
    if (left <= 0 || !read_some(session, left)) {
      return false;
    }
  }
}

bool wait_until(terminal_session& session, const std::function<bool(const std::string& output)>& done) {
  const auto deadline = after_ms(patience_ms);
  while (!done(session.output)) {
    const int left = milliseconds_until(deadline);
    if (left <= 0 || !read_some(session, left)) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> wait_for_screen(terminal_session& session, const std::string& ending) {
  if (!wait_for(session, ending)) {
    return std::nullopt;
  }
  // A screen may have begun before what an earlier wait found, as the
  // second name prompt follows the first name.
  const std::size_t end = session.seen;
  const std::size_t start = session.output.rfind(screen_start, end - ending.size());
  const std::size_t from = start == std::string::npos ? 0 : start;
  return session.output.substr(from, end - from);
}

bool settles(terminal_session& session) {
  const auto deadline = after_ms(patience_ms);
  while (!stays_quiet(session)) {
    if (milliseconds_until(deadline) <= 0) {
      return false;
    }
  }
  return true;
}

bool stays_quiet(terminal_session& session) {
  const std::size_t before = session.output.size();
  const auto deadline = after_ms(quiet_ms);
  for (int left = quiet_ms; left > 0; left = milliseconds_until(deadline)) {
    read_some(session, left);
  }
  return session.output.size() == before;
}

bool wait_for_stop(terminal_session& session) {
  for (int status = 0; next_report(session, status);) {
    if (WIFSTOPPED(status)) {
      session.stop_signal = WSTOPSIG(status);
      return true;
    }
    if (has_ended(status)) {
      session.end_status = status;
      return false;
    }
  }
  return false;
}

bool keeps_running(terminal_session& session) {
  const auto deadline = after_ms(quiet_ms);
  for (int left = quiet_ms; left > 0; left = milliseconds_until(deadline)) {
    int status = 0;
    if (!next_report(session, status, left)) {
      continue;
    }
    if (has_ended(status)) {
      session.end_status = status;
      return false;
    }
    if (WIFSTOPPED(status)) {
      return false;
    }
  }
  return session.end_status == -1;
}

int wait_for_end(terminal_session& session) {
  if (session.end_status != -1) {
    return session.end_status;
  }
  for (int status = 0; next_report(session, status);) {
    if (has_ended(status)) {
      session.end_status = status;
      while (read_some(session, 50)) {
      }
      return status;
    }
  }
  return -1;
}

bool take_the_front(terminal_session& session) {
  kill(session.leader, SIGUSR1);
  for (int tries = 0; tries < patience_ms / 10; ++tries) {
    // The master may ask for the terminal's foreground.
    pid_t front = -1;
    if (ioctl(session.master, TIOCGPGRP, &front) == 0 && front == session.leader) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool give_the_front_back(terminal_session& session) {
  kill(session.leader, SIGUSR2);
  for (int tries = 0; tries < patience_ms / 10; ++tries) {
    pid_t front = -1;
    if (ioctl(session.master, TIOCGPGRP, &front) == 0 && front == session.game) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void hang_up(terminal_session& session) { close_fd(session.master); }

void resize(terminal_session& session, unsigned short rows, unsigned short columns) {
  const winsize size{rows, columns, 0, 0};
  ioctl(session.master, TIOCSWINSZ, &size);
}

termios mode_of(const terminal_session& session) {
  termios mode{};
  tcgetattr(session.slave, &mode);
  return mode;
}

bool same_mode(const termios& left, const termios& right) {
  return left.c_iflag == right.c_iflag && left.c_oflag == right.c_oflag && left.c_cflag == right.c_cflag &&
         left.c_lflag == right.c_lflag && std::equal(left.c_cc, left.c_cc + NCCS, right.c_cc);
}

bool wait_for_mode(const terminal_session& session, bool (*test)(const termios&)) {
  for (int tries = 0; tries < patience_ms / 10; ++tries) {
    if (test(mode_of(session))) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string file_output(const terminal_session& session) { return contents_of(session.output_file); }

// ---- piped runs ------------------------------------------------------------

piped_run run_piped(const std::string& input, piped_options options) {
  signal(SIGPIPE, SIG_IGN);
  piped_game game = start_piped_game(options);
  std::thread writer = feed_input(game.input, input, options);
  piped_run run;
  const bool ended = collect_output(game, options, run);
  run.status = reap(game.pid, ended ? after_ms(patience_ms) : clock_type::now());
  // The writer ends once nothing reads its pipe.
  writer.join();
  close_fd(game.output);
  close_fd(game.errors);
  if (game.file >= 0) {
    run.output = contents_of(game.file);
    close_fd(game.file);
  }
  return run;
}

std::string without_carriage_returns(std::string text) {
  std::string plain;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) {
      plain += text[at];
    }
  }
  return plain;
}
