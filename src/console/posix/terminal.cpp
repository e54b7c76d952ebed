// The terminal's modes and handing it back. Safe in a signal handler, and
// called from one: give_terminal_back with all it calls (in_foreground,
// apply, key_mode_on and the bounded writes that leave the alternate
// screen), and stop_can_be_resumed. They call only async-signal-safe
// functions and touch only the state's shared flags. write_all is safe as
// well, but waits for as long as output is stopped: no handler calls it.
#include "terminal.h"

#include "locale_characters.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// A control character as the terminal was found to have it, or -1.
int editing_key(cc_t key) { return key == _POSIX_VDISABLE ? -1 : key; }

} // namespace

termios key_mode_from(const termios& found, bool reads_wait, bool suspend_read) {
  // Keys are taken unechoed as they come, even while a screen is drawn;
  // signals stay on so that Ctrl+C and Ctrl+Z work as usual.
  termios mode = found;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  mode.c_lflag |= ISIG;
  mode.c_cc[VMIN] = reads_wait ? 1 : 0;
  mode.c_cc[VTIME] = 0;
  if (suspend_read) {
    mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  }
  // The screens' line ends start their lines at the left, whatever was found.
  mode.c_oflag |= OPOST | ONLCR;
  return mode;
}

int suspend_key_from(const termios& found) { return editing_key(found.c_cc[VSUSP]); }

line_editing_keys editing_keys_from(const termios& found) {
  const locale_characters characters = characters_in_locale();
  return {.erase = editing_key(found.c_cc[VERASE]),
          .kill = editing_key(found.c_cc[VKILL]),
          .word_erase = editing_key(found.c_cc[VWERASE]),
          .end_of_file = editing_key(found.c_cc[VEOF]),
          .utf8 = characters.utf8,
          .columns = characters.columns};
}

bool write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd output{STDOUT_FILENO, POLLOUT, 0};
      (void)poll(&output, 1, -1);
      continue;
    }
    return false;
  }
  return true;
}

// A terminal that is not the game's controlling one has no foreground: the
// game may always set its mode.
bool in_foreground() {
  const pid_t front = tcgetpgrp(STDIN_FILENO);
  return front == -1 || front == getpgrp();
}

// A continue after a stop in the background interrupts the call.
bool apply(const termios& mode) {
  int result = 0;
  while ((result = tcsetattr(STDIN_FILENO, TCSANOW, &mode)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

namespace {

bool is_key_mode(const terminal_state& terminal, const termios& now) {
  const termios& mode = terminal.key_mode;
  return now.c_iflag == mode.c_iflag && now.c_oflag == mode.c_oflag && now.c_lflag == mode.c_lflag &&
         now.c_cc[VMIN] == mode.c_cc[VMIN] && now.c_cc[VTIME] == mode.c_cc[VTIME];
}

// The game's own mode is still on the terminal: nobody has set another since.
bool key_mode_on(const terminal_state& terminal) {
  termios now{};
  return tcgetattr(STDIN_FILENO, &now) == 0 && is_key_mode(terminal, now);
}

// How long the restore waits for output stopped by the stop character
// (Ctrl+S) to start again before it starts it itself: Ctrl+C or Ctrl+Q
// start it at once, and the terminal's own answer to that key goes out
// before the restore.
constexpr int stopped_output_wait_ms = 1000;
// How long it waits for the terminal to take the rest once it started it.
constexpr int restarted_output_wait_ms = 1000;

long milliseconds_until(const timespec& deadline) {
  timespec now{};
  (void)clock_gettime(CLOCK_MONOTONIC, &now);
  return (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
}

// As much of `bytes` as standard output takes within `milliseconds`, in
// non-blocking writes; false, with the rest left in `bytes`, where time ran
// out or a write failed.
bool write_within(std::string_view& bytes, int milliseconds) {
  timespec deadline{};
  (void)clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000;
  bool said_ready = false;
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      said_ready = false;
      continue;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    const bool refused_for_now = written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    const long left = milliseconds_until(deadline);
    if (!refused_for_now || left <= 0) {
      return false;
    }
    if (said_ready) {
      // A poll that calls the terminal ready while it takes nothing must
      // not make this a busy loop.
      const timespec pause{0, 10 * 1000000};
      (void)nanosleep(&pause, nullptr);
    }
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    said_ready = poll(&output, 1, static_cast<int>(left)) > 0;
  }
  return true;
}

// The restore must not wait without end for output that the user stopped
// (Ctrl+S) and nobody starts again: after a while the game starts it
// itself, where TCOON alone does not undo the stop character's stop (Linux)
// but TCOOFF first does. The writes are non-blocking for as long as this
// takes; every signal waits meanwhile.
void leave_the_alternate_screen() {
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  const bool made_nonblocking =
      flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0;
  std::string_view rest = leave_alternate_screen;
  if (!write_within(rest, stopped_output_wait_ms) && !rest.empty()) {
    (void)tcflow(STDOUT_FILENO, TCOOFF);
    (void)tcflow(STDOUT_FILENO, TCOON);
    (void)write_within(rest, restarted_output_wait_ms);
  }
  if (made_nonblocking) {
    (void)fcntl(STDOUT_FILENO, F_SETFL, flags);
  }
}

} // namespace

// Every signal waits until the restore is done, so that none cuts it short,
// and SIGTTOU with them: a shell that saw the job stop may already have
// taken the terminal from a game that still holds its screen and mode (a
// wrapper script stops at once), and the game undoes them all the same,
// unless someone has set a mode since. Its keys it leaves to whoever is in
// front.
void give_terminal_back(terminal_state& terminal) {
  if (terminal.owned == 0) {
    return;
  }
  sigset_t every_signal;
  sigset_t before;
  sigfillset(&every_signal);
  (void)sigprocmask(SIG_BLOCK, &every_signal, &before);
  if (terminal.gone == 0) {
    const bool in_front = in_foreground();
    if (terminal.alternate != 0) {
      leave_the_alternate_screen();
      terminal.alternate = 0;
    }
    if (in_front) {
      // Keys typed for the game are not the shell's next command.
      (void)tcflush(STDIN_FILENO, TCIFLUSH);
    }
    if (in_front || key_mode_on(terminal)) {
      (void)apply(terminal.found_mode);
    }
  }
  terminal.owned = 0;
  (void)sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool stop_can_be_resumed(const terminal_state& terminal) {
  return terminal.group_resumable && getppid() == terminal.parent;
}

// A stop can be undone unless the game's process group is orphaned: no
// member has its parent in another group of the same session, so nothing
// is there to continue it (and the kernel discards the stop). The game sees
// cheaply only its own parent, and decides from it:
// - in another group of the same session, it is the shell that started the
//   game as a job: not orphaned;
// - in the game's own group (a wrapper script, `sh -c`, a subshell), the
//   group is a shell's job unless it is the session's own group: a group
//   apart is made for a job by the shell whose child the wrapper is, while
//   the session's group (tmux's `sh -c 'game; echo'`, a terminal's command)
//   has nothing above it in the session;
// - in another session (the game leads its own, as under
//   `tmux new-session game` or setsid): orphaned.
bool group_can_be_resumed(pid_t parent) {
  const pid_t group = getpgrp();
  const pid_t session = getsid(0);
  if (getpgid(parent) == group) {
    return group != session;
  }
  return getsid(parent) == session;
}

void take_mode_as_found(terminal_state& terminal, const termios& found) {
  terminal.found_mode = found;
  terminal.suspend_key = terminal.reads_suspend_key ? suspend_key_from(found) : -1;
  terminal.key_mode = key_mode_from(found, terminal.key_fd != STDIN_FILENO, terminal.suspend_key >= 0);
  terminal.editing = editing_keys_from(found);
}

// Back in front, the mode on the terminal is the user's: the shell's, or
// one set while the game was away (`stty erase ^X`). The game's own still
// there means nothing changed (a continue without a stop). The handlers
// read the modes, so every signal waits while they change, but those that
// stop a game that has lost the front meanwhile: it must not set a mode.
bool take_terminal_again(terminal_state& terminal) {
  if (terminal.gone != 0 || !in_foreground()) {
    return false;
  }
  sigset_t held;
  sigset_t before;
  sigfillset(&held);
  sigdelset(&held, SIGTTOU);
  sigdelset(&held, SIGTTIN);
  (void)sigprocmask(SIG_BLOCK, &held, &before);
  termios now{};
  if (tcgetattr(STDIN_FILENO, &now) == 0 && !is_key_mode(terminal, now)) {
    take_mode_as_found(terminal, now);
  }
  const bool taken = apply(terminal.key_mode);
  // In front, only a terminal that hung up refuses it.
  const bool hung_up = !taken && errno == EIO;
  if (taken) {
    terminal.owned = 1;
  } else if (hung_up) {
    terminal.gone = 1;
  }
  (void)sigprocmask(SIG_SETMASK, &before, nullptr);
  return taken && terminal.full_screen;
}
