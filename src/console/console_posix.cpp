#include "console.h"
#include "stream_input.h"

#include <cerrno>
#include <csignal>
#include <iostream>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How long the rest of an escape sequence may take to follow its ESC before
// the ESC counts as a key of its own.
constexpr int rest_of_key_wait_ms = 40;

bool on_terminal = false;
int held = no_byte;

// Written only before the handlers are installed, read by them afterwards.
termios found_mode{};
termios key_mode{};
termios line_mode{};
volatile std::sig_atomic_t reading_line = 0;

// A terminal that has hung up takes no mode, and nothing is left to do then.
void apply(const termios& mode) { (void)tcsetattr(STDIN_FILENO, TCSANOW, &mode); }

void apply_current_mode() { apply(reading_line != 0 ? line_mode : key_mode); }

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  (void)sigaction(signal_number, &action, nullptr);
}

// Leaves the terminal as it was found, then dies of the same signal.
void on_ending_signal(int signal_number) {
  apply(found_mode);
  install(signal_number, SIG_DFL);
  (void)raise(signal_number);
}

void on_continue(int /*signal_number*/) {
  const int saved_errno = errno;
  apply_current_mode();
  errno = saved_errno;
}

void on_stop(int /*signal_number*/) {
  const int saved_errno = errno;
  apply(found_mode);
  install(SIGTSTP, SIG_DFL);
  // Pending while this handler runs; delivered when unblocked below.
  (void)kill(getpid(), SIGTSTP);
  sigset_t stop_signal;
  sigemptyset(&stop_signal);
  sigaddset(&stop_signal, SIGTSTP);
  // The process stops here, and goes on from here after SIGCONT.
  (void)sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr);
  install(SIGTSTP, on_stop);
  apply_current_mode();
  errno = saved_errno;
}

// A signal ignored at start (nohup, say) stays ignored.
void install_unless_ignored(int signal_number, void (*handler)(int)) {
  struct sigaction current {};
  if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
    return;
  }
  install(signal_number, handler);
}

int terminal_byte(bool rest_of_key) {
  if (rest_of_key) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = 0;
    do {
      ready = poll(&input, 1, rest_of_key_wait_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
      return no_byte;
    }
  }
  for (;;) {
    unsigned char byte = 0;
    const ssize_t count = read(STDIN_FILENO, &byte, 1);
    if (count == 1) {
      return byte;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    return key_input_ended;
  }
}

} // namespace

void console_open() {
  on_terminal = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &found_mode) == 0;
  if (!on_terminal) {
    return;
  }
  // Keys are taken unechoed as they come, even while a screen is drawn;
  // signals stay on so that Ctrl+C and Ctrl+Z work as usual.
  key_mode = found_mode;
  key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key_mode.c_lflag |= ISIG;
  key_mode.c_cc[VMIN] = 1;
  key_mode.c_cc[VTIME] = 0;
  line_mode = found_mode;
  line_mode.c_lflag |= ICANON | ECHO | ISIG;

  // SIGPIPE too: output piped into a reader that quits must not leave the
  // terminal without echo.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    install_unless_ignored(signal_number, on_ending_signal);
  }
  install_unless_ignored(SIGTSTP, on_stop);
  install(SIGCONT, on_continue);
  apply(key_mode);
}

void console_close() {
  if (on_terminal) {
    apply(found_mode);
  }
}

void clear_screen() {
  // Home, erase the screen, erase the scrollback. The first line written
  // after it flushes it.
  std::cout << "\x1b[H\x1b[2J\x1b[3J";
}

int read_key() {
  if (on_terminal) {
    return read_grouped_key(terminal_byte, held);
  }
  return read_stream_key(std::cin, held);
}

void read_word(std::string& name) {
  // The rest of the line that the last word came from.
  static std::istringstream name_line;
  std::cout.flush();
  if (!on_terminal) {
    read_line_word(std::cin, name_line, name);
    return;
  }
  // Names are typed with echo and line editing, as the terminal does it.
  reading_line = 1;
  apply(line_mode);
  read_line_word(std::cin, name_line, name);
  reading_line = 0;
  apply(key_mode);
}
