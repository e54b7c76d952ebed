// The terminal's modes and handing it back. write_all, in_foreground, apply
// and give_terminal_back run in signal handlers too: they call only
// async-signal-safe functions and touch only the state's shared flags.
#include "terminal.h"

#include <cerrno>
#include <csignal>
#include <cwchar>

#include <poll.h>
#include <unistd.h>

namespace {

// A control character as the terminal was found to have it, or -1.
int editing_key(cc_t key) { return key == _POSIX_VDISABLE ? -1 : key; }

// The cells a character takes, as the user's locale knows it.
int cells_in_locale(char32_t character) { return wcwidth(static_cast<wchar_t>(character)); }

} // namespace

termios key_mode_from(const termios& found) {
  // Keys are taken unechoed as they come, even while a screen is drawn;
  // signals stay on so that Ctrl+C and Ctrl+Z work as usual.
  termios mode = found;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  mode.c_lflag |= ISIG;
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  // The screens' line ends start their lines at the left, whatever was found.
  mode.c_oflag |= OPOST | ONLCR;
  return mode;
}

line_editing_keys editing_keys_from(const termios& found) {
  return {.erase = editing_key(found.c_cc[VERASE]),
          .kill = editing_key(found.c_cc[VKILL]),
          .word_erase = editing_key(found.c_cc[VWERASE]),
          .end_of_file = editing_key(found.c_cc[VEOF]),
          .columns = cells_in_locale};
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

// Every signal waits until the restore is done, so that none cuts it short.
// A game in the background gave the terminal back when it stopped and must
// not touch it: the kernel would stop it again for that.
void give_terminal_back(terminal_state& terminal) {
  if (terminal.owned == 0) {
    return;
  }
  sigset_t every_signal;
  sigset_t before;
  sigfillset(&every_signal);
  (void)sigprocmask(SIG_BLOCK, &every_signal, &before);
  if (terminal.gone == 0 && in_foreground()) {
    if (terminal.alternate != 0) {
      (void)write_all(leave_alternate_screen);
      terminal.alternate = 0;
    }
    // Keys typed for the game are not the shell's next command.
    (void)tcflush(STDIN_FILENO, TCIFLUSH);
    (void)apply(terminal.found_mode);
  }
  terminal.owned = 0;
  (void)sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool take_terminal_again(terminal_state& terminal) {
  if (terminal.gone != 0 || !in_foreground()) {
    return false;
  }
  if (!apply(terminal.key_mode)) {
    // In front, only a terminal that hung up refuses it.
    terminal.gone = errno == EIO ? 1 : 0;
    return false;
  }
  terminal.owned = 1;
  return terminal.full_screen;
}
