// The console on a POSIX terminal, or on whatever standard input and output
// are. On a terminal keys are read unechoed as they come, names with echo
// and line editing; when both streams are the terminal the game takes the
// alternate screen, as full-screen programs do, and draws its screen again
// after a resize or a return from the background.
#include "console.h"
#include "stream_input.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How long the rest of an escape sequence may take to follow its ESC before
// the ESC counts as a key of its own.
constexpr int rest_of_key_wait_ms = 40;

constexpr std::string_view enter_alternate_screen = "\x1b[?1049h";
constexpr std::string_view leave_alternate_screen = "\x1b[?1049l";
// Home and erase; on the main screen the scrollback too. The alternate
// screen has none, and erasing it there would take the shell's.
constexpr std::string_view clear_main_screen = "\x1b[H\x1b[2J\x1b[3J";
constexpr std::string_view clear_alternate_screen = "\x1b[H\x1b[2J";

// ---- state ---------------------------------------------------------------
// Written before the signal handlers are installed, read by them afterwards.

bool on_terminal = false; // standard input is a terminal
bool full_screen = false; // ... and standard output is the same kind
termios found_mode{};
termios key_mode{};
termios line_mode{};
volatile std::sig_atomic_t reading_line = 0;
// A signal handler asks for the screen to be drawn again by writing here;
// the key wait reads the other end.
std::array<int, 2> redraw_pipe{-1, -1};

// What was read but not yet used, by keys and names alike.
input_state& pending_input() {
  static input_state state;
  return state;
}

// ---- writing -------------------------------------------------------------

// Safe in a signal handler: write(2) only.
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

// A terminal that has hung up takes no mode, and nothing is left to do then.
void apply(const termios& mode) { (void)tcsetattr(STDIN_FILENO, TCSANOW, &mode); }

void apply_current_mode() { apply(reading_line != 0 ? line_mode : key_mode); }

// The screen and the mode as they were found. Safe in a signal handler.
void give_terminal_back() {
  if (full_screen) {
    (void)write_all(leave_alternate_screen);
  }
  if (on_terminal) {
    apply(found_mode);
  }
}

[[noreturn]] void fail_writing(int error) {
  give_terminal_back();
  std::string message = write_failure;
  message += std::strerror(error);
  message += '\n';
  const ssize_t reported = write(STDERR_FILENO, message.data(), message.size());
  (void)reported;
  _exit(exit_failed);
}

// Standard output with every failure seen: the game cannot go on unseen.
// While the game has the full screen it also keeps what was written since
// the last clear, to draw it again.
class checked_output : public std::streambuf {
public:
  void start_screen() { shown_.clear(); }
  void add_to_screen(std::string_view text) {
    if (full_screen) {
      shown_ += text;
    }
  }
  void draw_again() {
    (void)sync();
    if (!write_all(shown_)) {
      fail_writing(errno);
    }
  }

protected:
  int_type overflow(int_type byte) override {
    if (!traits_type::eq_int_type(byte, traits_type::eof())) {
      const char text = traits_type::to_char_type(byte);
      (void)xsputn(&text, 1);
    }
    return traits_type::not_eof(byte);
  }

  std::streamsize xsputn(const char* text, std::streamsize size) override {
    pending_.append(text, static_cast<std::size_t>(size));
    add_to_screen({text, static_cast<std::size_t>(size)});
    return size;
  }

  int sync() override {
    if (!pending_.empty() && !write_all(pending_)) {
      fail_writing(errno);
    }
    pending_.clear();
    return 0;
  }

private:
  std::string pending_;
  std::string shown_;
};

checked_output& screen_output() {
  static checked_output stream;
  return stream;
}
std::streambuf* standard_output = nullptr;

// ---- signals -------------------------------------------------------------

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  (void)sigaction(signal_number, &action, nullptr);
}

// A signal ignored at start (nohup, say) stays ignored.
void install_unless_ignored(int signal_number, void (*handler)(int)) {
  struct sigaction current {};
  if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
    return;
  }
  install(signal_number, handler);
}

void ask_for_redraw() {
  if (redraw_pipe[1] >= 0) {
    // A full pipe already holds a request.
    const ssize_t asked = write(redraw_pipe[1], "r", 1);
    (void)asked;
  }
}

// Leaves the terminal as it was found, then dies of the same signal.
void on_ending_signal(int signal_number) {
  give_terminal_back();
  install(signal_number, SIG_DFL);
  (void)raise(signal_number);
}

void on_continue(int /*signal_number*/) {
  const int saved_errno = errno;
  apply_current_mode();
  if (full_screen) {
    (void)write_all(enter_alternate_screen);
  }
  ask_for_redraw();
  errno = saved_errno;
}

void on_resize(int /*signal_number*/) {
  const int saved_errno = errno;
  ask_for_redraw();
  errno = saved_errno;
}

void on_stop(int /*signal_number*/) {
  const int saved_errno = errno;
  give_terminal_back();
  install(SIGTSTP, SIG_DFL);
  // Pending while this handler runs; delivered when unblocked below.
  (void)kill(getpid(), SIGTSTP);
  sigset_t stop_signal;
  sigemptyset(&stop_signal);
  sigaddset(&stop_signal, SIGTSTP);
  // The process stops here; SIGCONT's handler puts the game's terminal
  // back, and the process goes on from here.
  (void)sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr);
  install(SIGTSTP, on_stop);
  errno = saved_errno;
}

void on_terminate() {
  give_terminal_back();
  std::abort();
}

// ---- reading -------------------------------------------------------------

int milliseconds_since(const timespec& start) {
  timespec now{};
  (void)clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
}

void empty_redraw_pipe() {
  std::array<char, 64> requests{};
  while (read(redraw_pipe[0], requests.data(), requests.size()) > 0) {
  }
}

// One byte at a time, so that what follows a name line stays in the
// terminal for the keys. Waits in poll, so that a non-blocking descriptor
// waits too, and so that a redraw can be asked for while a key is awaited.
int terminal_byte(byte_wait wait) {
  timespec start{};
  (void)clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int timeout_ms = -1;
    if (wait == byte_wait::rest_of_key) {
      timeout_ms = rest_of_key_wait_ms - milliseconds_since(start);
      if (timeout_ms < 0) {
        return no_byte;
      }
    }
    std::array<pollfd, 2> ready{{{STDIN_FILENO, POLLIN, 0}, {redraw_pipe[0], POLLIN, 0}}};
    const nfds_t watched = wait != byte_wait::rest_of_key && redraw_pipe[0] >= 0 ? 2 : 1;
    const int count = poll(ready.data(), watched, timeout_ms);
    if (count < 0 && errno != EINTR) {
      return key_input_ended;
    }
    if (count == 0) {
      return no_byte;
    }
    if (count < 0) {
      continue;
    }
    if (watched == 2 && (ready[1].revents & POLLIN) != 0) {
      empty_redraw_pipe();
      screen_output().draw_again();
      continue;
    }
    unsigned char byte = 0;
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) {
      return byte;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      continue;
    }
    // No bytes: the end of a file, a hung-up terminal, or Ctrl+D at a name.
    return key_input_ended;
  }
}

// A pipe or a file: read in blocks; once it has ended it stays ended.
int stream_byte(byte_wait /*wait*/) {
  static std::array<unsigned char, 4096> buffer{};
  static std::size_t next = 0;
  static std::size_t filled = 0;
  static bool ended = false;
  while (next == filled) {
    if (ended) {
      return key_input_ended;
    }
    const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got > 0) {
      next = 0;
      filled = static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{STDIN_FILENO, POLLIN, 0};
      (void)poll(&ready, 1, -1);
    } else {
      ended = true;
    }
  }
  return buffer[next++];
}

int input_byte(byte_wait wait) { return on_terminal ? terminal_byte(wait) : stream_byte(wait); }

void open_redraw_pipe() {
  if (pipe(redraw_pipe.data()) != 0) {
    redraw_pipe = {-1, -1};
    return;
  }
  for (int end : redraw_pipe) {
    (void)fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    (void)fcntl(end, F_SETFD, FD_CLOEXEC);
  }
}

} // namespace

void console_open() {
  standard_output = std::cout.rdbuf(&screen_output());
  on_terminal = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &found_mode) == 0;
  if (!on_terminal) {
    return;
  }
  full_screen = isatty(STDOUT_FILENO) != 0;
  // Keys are taken unechoed as they come, even while a screen is drawn;
  // signals stay on so that Ctrl+C and Ctrl+Z work as usual.
  key_mode = found_mode;
  key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key_mode.c_lflag |= ISIG;
  key_mode.c_cc[VMIN] = 1;
  key_mode.c_cc[VTIME] = 0;
  line_mode = found_mode;
  line_mode.c_lflag |= ICANON | ECHO | ISIG;

  std::set_terminate(on_terminate);
  // SIGPIPE too: output piped into a reader that quits must not leave the
  // terminal without echo.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    install_unless_ignored(signal_number, on_ending_signal);
  }
  install_unless_ignored(SIGTSTP, on_stop);
  install(SIGCONT, on_continue);
  if (full_screen) {
    open_redraw_pipe();
    install(SIGWINCH, on_resize);
    if (!write_all(enter_alternate_screen)) {
      fail_writing(errno);
    }
  }
  apply(key_mode);
}

void console_close() {
  std::cout.flush();
  give_terminal_back();
  std::cout.rdbuf(standard_output);
}

void clear_screen() {
  // The first line written after it flushes it.
  screen_output().start_screen();
  std::cout << (full_screen ? clear_alternate_screen : clear_main_screen);
}

int read_key() { return read_grouped_key(input_byte, pending_input()); }

void read_word(std::string& name) {
  std::cout.flush();
  if (!on_terminal) {
    read_line_word(input_byte, pending_input(), name);
    return;
  }
  // Names are typed with echo and line editing, as the terminal does it.
  reading_line = 1;
  apply(line_mode);
  std::string line;
  read_line_word(
      [&line](byte_wait wait) {
        const int byte = terminal_byte(wait);
        if (byte >= 0) {
          line += static_cast<char>(byte);
        }
        return byte;
      },
      pending_input(), name);
  // The terminal echoed the line; a redraw shows it as it stood.
  screen_output().add_to_screen(line);
  reading_line = 0;
  apply(key_mode);
}
