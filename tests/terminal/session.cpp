#include "session.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int patience_ms = 5000;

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

[[noreturn]] void run_leader(int slave, int report, start_options options) {
  signal(SIGHUP, SIG_IGN);
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  int go[2];
  if (pipe(go) != 0) {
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
    for (int fd = 0; fd < 3; ++fd) {
      dup2(slave, fd);
    }
    closefrom(3);
    execl(TICTACTOE_PATH, "tictactoe", static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(game, game);
  tcsetpgrp(slave, game);
  write_all(go[1], "g", 1);
  write_all(report, &game, sizeof game);
  int status = 0;
  while (waitpid(game, &status, 0) < 0 && errno == EINTR) {
  }
  write_all(report, &status, sizeof status);
  _exit(0);
}

// True when something was read; false on a time-out or a closed terminal.
bool read_some(terminal_session& session, int timeout_ms) {
  pollfd ready{session.master, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) {
    return false;
  }
  char buffer[4096];
  const ssize_t got = read(session.master, buffer, sizeof buffer);
  if (got <= 0) {
    return false;
  }
  session.output.append(buffer, static_cast<std::size_t>(got));
  return true;
}

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
          .count());
}

} // namespace

terminal_session start_on_terminal(start_options options) {
  terminal_session session;
  winsize size{40, 100, 0, 0};
  if (openpty(&session.master, &session.slave, nullptr, nullptr, &size) != 0) {
    std::abort();
  }
  session.found = mode_of(session);
  int report[2];
  if (pipe(report) != 0) {
    std::abort();
  }
  if (fork() == 0) {
    close(session.master);
    close(report[0]);
    run_leader(session.slave, report[1], options);
  }
  close(report[1]);
  session.report = report[0];
  if (!read_all(session.report, &session.game, sizeof session.game)) {
    std::abort();
  }
  return session;
}

void type(terminal_session& session, const std::string& bytes) {
  write_all(session.master, bytes.data(), bytes.size());
}

bool wait_for(terminal_session& session, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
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

int wait_for_end(terminal_session& session) {
  // Drain what is left so that the game never blocks on a full terminal.
  int status = -1;
  for (;;) {
    pollfd ready[2]{{session.report, POLLIN, 0}, {session.master, POLLIN, 0}};
    if (poll(ready, session.master >= 0 ? 2 : 1, patience_ms) <= 0) {
      return -1;
    }
    if ((ready[1].revents & POLLIN) != 0) {
      read_some(session, 0);
      continue;
    }
    if ((ready[0].revents & (POLLIN | POLLHUP)) != 0) {
      if (!read_all(session.report, &status, sizeof status)) {
        return -1;
      }
      while (session.master >= 0 && read_some(session, 50)) {
      }
      return status;
    }
  }
}

void hang_up(terminal_session& session) {
  close(session.master);
  session.master = -1;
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

char state_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t after_name = all.rfind(')');
  return after_name == std::string::npos || after_name + 2 >= all.size() ? '?' : all[after_name + 2];
}

piped_run run_piped(const std::string& input) {
  signal(SIGPIPE, SIG_IGN);
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) {
    std::abort();
  }
  const pid_t game = fork();
  if (game == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    closefrom(3);
    execl(TICTACTOE_PATH, "tictactoe", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // The game reads as it writes; a writer thread keeps both pipes moving.
  std::thread writer([&] {
    write_all(in[1], input.data(), input.size());
    close(in[1]);
  });
  piped_run run;
  char buffer[4096];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      break;
    }
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  writer.join();
  close(out[0]);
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
