#include "session.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int patience_ms = 5000;
constexpr int quiet_ms = 300;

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

// Leaves only standard input, output and error open for the game.
void close_the_rest() {
  for (int fd = 3; fd < 256; ++fd) {
    close(fd);
  }
}

[[noreturn]] void exec_game(const std::vector<std::string>& arguments = {}) {
  std::vector<char*> argv{const_cast<char*>("tictactoe")};
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  execv(TICTACTOE_PATH, argv.data());
  _exit(127);
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Points standard output where the options say; the pipe's write end is
// given for output_to::pipe.
void redirect_output(output_to output, int terminal, int pipe_end) {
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
  }
}

[[noreturn]] void run_leader(int slave, int report, int output_end, start_options options) {
  signal(SIGHUP, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  std::array<int, 2> go{};
  if (pipe(go.data()) != 0) {
    _exit(120);
  }
  const pid_t game = fork();
  if (game == 0) {
    setpgid(0, 0);
    close(go[1]);
    char ready = 0;
    if (read(go[0], &ready, 1) != 1) {
      _exit(121);
    }
    signal(SIGHUP, options.ignore_hangup ? SIG_IGN : SIG_DFL);
    signal(SIGPIPE, options.ignore_broken_pipe ? SIG_IGN : SIG_DFL);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDERR_FILENO);
    redirect_output(options.output, slave, output_end);
    if (options.nonblocking_input) {
      set_nonblocking(STDIN_FILENO);
    }
    setenv("LC_ALL", options.utf8_locale ? "C.UTF-8" : "C", 1);
    close_the_rest();
    exec_game();
  }
  setpgid(game, game);
  tcsetpgrp(slave, game);
  write_all(go[1], "g", 1);
  write_all(report, &game, sizeof game);
  for (;;) {
    int status = 0;
    if (waitpid(game, &status, WUNTRACED | WCONTINUED) < 0) {
      if (errno == EINTR) {
        continue;
      }
      _exit(0);
    }
    write_all(report, &status, sizeof status);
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

int milliseconds_until(clock_type::time_point deadline) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count());
}

// The leader's next report, reading the terminal meanwhile so that the game
// never blocks on a full terminal.
bool next_report(terminal_session& session, int& status) {
  const auto deadline = clock_type::now() + std::chrono::milliseconds(patience_ms);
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

} // namespace

terminal_session::~terminal_session() {
  if (game > 0 && end_status == -1) {
    kill(game, SIGKILL);
  }
  close_fd(master);
  close_fd(report);
  close_fd(output_pipe);
  if (leader > 0) {
    int status = 0;
    while (waitpid(leader, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close_fd(slave);
}

void start_on_terminal(terminal_session& session, start_options options) {
  session.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (session.master < 0 || grantpt(session.master) != 0 || unlockpt(session.master) != 0) {
    std::abort();
  }
  const char* slave_name = ptsname(session.master);
  session.slave = slave_name == nullptr ? -1 : open(slave_name, O_RDWR | O_NOCTTY);
  if (session.slave < 0) {
    std::abort();
  }
  resize(session, 40, 100);
  termios mode = mode_of(session);
  if (options.found_without_echo) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  }
  if (options.found_without_icrnl) {
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  }
  tcsetattr(session.slave, TCSANOW, &mode);
  session.found = mode_of(session);
  std::array<int, 2> report{};
  std::array<int, 2> output{-1, -1};
  if (pipe(report.data()) != 0 || (options.output == output_to::pipe && pipe(output.data()) != 0)) {
    std::abort();
  }
  session.leader = fork();
  if (session.leader == 0) {
    close(session.master);
    close(report[0]);
    if (output[0] >= 0) {
      close(output[0]);
    }
    run_leader(session.slave, report[1], output[1], options);
  }
  close(report[1]);
  if (output[1] >= 0) {
    close(output[1]);
  }
  session.report = report[0];
  session.output_pipe = output[0];
  if (!read_all(session.report, &session.game, sizeof session.game)) {
    std::abort();
  }
}

void type(terminal_session& session, const std::string& bytes) {
  write_all(session.master, bytes.data(), bytes.size());
}

bool wait_for(terminal_session& session, const std::string& text) {
  const auto deadline = clock_type::now() + std::chrono::milliseconds(patience_ms);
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

bool stays_quiet(terminal_session& session) {
  const std::size_t before = session.output.size();
  const auto deadline = clock_type::now() + std::chrono::milliseconds(quiet_ms);
  for (int left = quiet_ms; left > 0; left = milliseconds_until(deadline)) {
    read_some(session, left);
  }
  return session.output.size() == before;
}

bool wait_for_stop(terminal_session& session) {
  for (int status = 0; next_report(session, status);) {
    if (WIFSTOPPED(status)) {
      return true;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      session.end_status = status;
      return false;
    }
  }
  return false;
}

int wait_for_end(terminal_session& session) {
  if (session.end_status != -1) {
    return session.end_status;
  }
  for (int status = 0; next_report(session, status);) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      session.end_status = status;
      while (read_some(session, 50)) {
      }
      return status;
    }
  }
  return -1;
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

piped_run run_piped(const std::string& input, piped_options options) {
  signal(SIGPIPE, SIG_IGN);
  std::array<int, 2> in{};
  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if (pipe(in.data()) != 0 || pipe(out.data()) != 0 || pipe(err.data()) != 0) {
    std::abort();
  }
  const pid_t game = fork();
  if (game == 0) {
    signal(SIGPIPE, options.ignore_broken_pipe ? SIG_IGN : SIG_DFL);
    dup2(in[0], STDIN_FILENO);
    redirect_output(options.output, -1, out[1]);
    dup2(err[1], STDERR_FILENO);
    if (options.nonblocking_input) {
      set_nonblocking(STDIN_FILENO);
    }
    close_the_rest();
    exec_game(options.arguments);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // The game reads as it writes; a writer thread keeps both pipes moving.
  std::thread writer([&] {
    if (options.input_late) {
      std::this_thread::sleep_for(std::chrono::milliseconds(quiet_ms));
    }
    write_all(in[1], input.data(), input.size());
    close(in[1]);
  });
  piped_run run;
  std::array<pollfd, 2> streams{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  std::array<std::string*, 2> into{&run.output, &run.errors};
  while (streams[0].fd >= 0 || streams[1].fd >= 0) {
    if (poll(streams.data(), streams.size(), patience_ms) <= 0) {
      break;
    }
    for (std::size_t stream = 0; stream < streams.size(); ++stream) {
      if (streams[stream].fd < 0 || streams[stream].revents == 0) {
        continue;
      }
      std::array<char, 4096> buffer{};
      const ssize_t got = read(streams[stream].fd, buffer.data(), buffer.size());
      if (got > 0) {
        into[stream]->append(buffer.data(), static_cast<std::size_t>(got));
      } else if (!(got < 0 && errno == EINTR)) {
        close(streams[stream].fd);
        streams[stream].fd = -1;
      }
    }
  }
  for (const pollfd& stream : streams) {
    if (stream.fd >= 0) {
      close(stream.fd);
      kill(game, SIGKILL);
    }
  }
  writer.join();
  waitpid(game, &run.status, 0);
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
