// Everything that runs in a signal handler, and the one global the
// handlers reach: what they share with the console (handler_shared.h),
// handed over by install_signal_handlers. Safe in a signal handler, and run
// in one: everything in the section so marked below (give_terminal_back
// with all it calls, stop_can_be_resumed, the handlers on_ending_signal,
// on_continue, on_resize and on_stop, and install and ask_for_redraw that
// they call; on_terminate, no signal handler,
// ends the run from an uncaught exception). They call only
// async-signal-safe functions and, of the shared state, write only its
// flags. write_all is safe as well, but waits for as long as output is
// stopped: no handler calls it. The rest (found_ignored, found_at_default,
// install_unless_ignored, ends_the_process_by_default and the section
// outside the handlers) runs outside them.
#include "signals.h"

#include "console/alternate_screen.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <exception>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// ---- runs in a signal handler ---------------------------------------------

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
bool set_terminal_mode(const termios& mode) {
  int result = 0;
  while ((result = tcsetattr(STDIN_FILENO, TCSANOW, &mode)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

bool is_key_mode(const handler_shared& shared, const termios& now) {
  const termios& mode = shared.key_mode;
  return now.c_iflag == mode.c_iflag && now.c_oflag == mode.c_oflag && now.c_lflag == mode.c_lflag &&
         now.c_cc[VMIN] == mode.c_cc[VMIN] && now.c_cc[VTIME] == mode.c_cc[VTIME];
}

namespace {

// The game's own mode is still on the terminal: nobody has set another since.
bool key_mode_on(const handler_shared& shared) {
  termios now{};
  return tcgetattr(STDIN_FILENO, &now) == 0 && is_key_mode(shared, now);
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
      const timespec pause{0, 10L * 1000 * 1000};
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
void leave_the_alternate_screen(const handler_shared& terminal) {
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  const bool made_nonblocking =
      flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0;
  std::string_view rest = terminal.mouse ? leave_alternate_screen_with_mouse : leave_alternate_screen;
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
void give_terminal_back(handler_shared& terminal) {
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
      leave_the_alternate_screen(terminal);
      terminal.alternate = 0;
    }
    if (in_front) {
      // Keys typed for the game are not the shell's next command.
      (void)tcflush(STDIN_FILENO, TCIFLUSH);
    }
    if (in_front || key_mode_on(terminal)) {
      (void)set_terminal_mode(terminal.found_mode);
    }
  }
  terminal.owned = 0;
  (void)sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool stop_can_be_resumed(const handler_shared& terminal) {
  return terminal.group_resumable && getppid() == terminal.parent;
}

namespace {

handler_shared* handled = nullptr;

// Every other signal waits while a handler runs, so that none cuts a
// restore short; only the stop handler lets in the continue that ends it.
enum class meanwhile { every_signal_waits, continue_comes_in };

void install(int signal_number, void (*handler)(int), int flags = SA_RESTART,
             meanwhile others = meanwhile::every_signal_waits) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  if (others == meanwhile::continue_comes_in) {
    sigdelset(&action.sa_mask, SIGCONT);
  }
  action.sa_flags = flags;
  (void)sigaction(signal_number, &action, nullptr);
}

// What the signal does as the game found it.
struct sigaction found_action(int signal_number) {
  struct sigaction current = {};
  (void)sigaction(signal_number, nullptr, &current);
  return current;
}

bool found_ignored(int signal_number) { return found_action(signal_number).sa_handler == SIG_IGN; }

// Nothing answers it: it is not ignored (nohup, say: it stays ignored), and
// no handler is in place (a sanitizer's, which reports a crash, stays). False
// for a signal that the platform refuses (one its C library keeps for itself).
bool found_at_default(int signal_number) {
  struct sigaction found = {};
  return sigaction(signal_number, nullptr, &found) == 0 && (found.sa_flags & SA_SIGINFO) == 0 &&
         found.sa_handler == SIG_DFL;
}

// A signal ignored at start (nohup, say) stays ignored.
void install_unless_ignored(int signal_number, void (*handler)(int),
                            meanwhile others = meanwhile::every_signal_waits) {
  if (!found_ignored(signal_number)) {
    install(signal_number, handler, SA_RESTART, others);
  }
}

// Whether the signal, left at its default, ends the process: all do but
// those that the default ignores, stops or continues. A table of those is
// the portable test, so that every signal the platform adds, its
// real-time ones with them, is answered.
bool ends_the_process_by_default(int signal_number) {
  switch (signal_number) {
  case SIGCHLD:
  case SIGCONT:
  case SIGURG:
  case SIGWINCH:
  case SIGTSTP:
  case SIGTTIN:
  case SIGTTOU:
  case SIGSTOP:
#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__) ||             \
    defined(__DragonFly__)
  // Ignored by default where the signals are BSD's (on Linux SIGIO ends).
  case SIGIO:
  case SIGINFO:
#endif
#if defined(SIGTHR)
  case SIGTHR:
#endif
#if defined(SIGLIBRT)
  case SIGLIBRT:
#endif
    return false;
  default:
    return true;
  }
}

// The input wait wakes at once and reports that the screen must be drawn
// again; the console takes the terminal again first, with the mode it finds
// there, where a stop gave it back.
void ask_for_redraw() {
  if (handled->redraw_pipe[1] >= 0) {
    // A full pipe already holds a request.
    const char byte = 1;
    const ssize_t asked = write(handled->redraw_pipe[1], &byte, 1);
    (void)asked;
  }
}

// Leaves the terminal as it was found, then dies of the same signal, before
// any other that came meanwhile is let in.
void on_ending_signal(int signal_number) {
  give_terminal_back(*handled);
  install(signal_number, SIG_DFL);
  sigset_t this_signal;
  sigemptyset(&this_signal);
  sigaddset(&this_signal, signal_number);
  (void)sigprocmask(SIG_UNBLOCK, &this_signal, nullptr);
  (void)raise(signal_number);
}

void on_continue(int /*signal_number*/) {
  const int saved_errno = errno;
  // A continue during the stop handler is that handler's to answer.
  if (handled->stopping == 0) {
    ask_for_redraw();
  }
  errno = saved_errno;
}

void on_resize(int /*signal_number*/) {
  const int saved_errno = errno;
  ask_for_redraw();
  errno = saved_errno;
}

void on_stop(int /*signal_number*/) {
  const int saved_errno = errno;
  // Where nothing could resume the game, a stop changes nothing.
  if (!stop_can_be_resumed(*handled)) {
    return;
  }
  handled->stopping = 1;
  give_terminal_back(*handled);
  install(SIGTSTP, SIG_DFL);
  // Pending while this handler runs; delivered when unblocked below.
  (void)kill(getpid(), SIGTSTP);
  sigset_t stop_signal;
  sigemptyset(&stop_signal);
  sigaddset(&stop_signal, SIGTSTP);
  // The process stops here, unless nothing could ever continue it (the
  // kernel discards the stop of an orphaned group); either way the game
  // takes its terminal back once it goes on.
  (void)sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr);
  install(SIGTSTP, on_stop, SA_RESTART, meanwhile::continue_comes_in);
  handled->stopping = 0;
  ask_for_redraw();
  errno = saved_errno;
}

// Not a signal handler, but as much a way out.
void on_terminate() {
  give_terminal_back(*handled);
  std::abort();
}

} // namespace

// ---- outside the handlers -------------------------------------------------

void open_redraw_pipe(handler_shared& terminal) {
  if (pipe(terminal.redraw_pipe.data()) != 0) {
    terminal.redraw_pipe = {-1, -1};
    return;
  }
  for (int end : terminal.redraw_pipe) {
    (void)fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    (void)fcntl(end, F_SETFD, FD_CLOEXEC);
  }
}

void install_signal_handlers(handler_shared& terminal, bool redraws_on_resize) {
  handled = &terminal;
  std::set_terminate(on_terminate);
  // Every signal whose default ends the process, from the platform's whole
  // range so that none is left out (SIGPIPE too: output piped into a reader
  // that quits must not leave the terminal without echo), and each only
  // where nothing answers it at start.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    // SIGKILL no handler can catch.
    if (signal_number != SIGKILL && ends_the_process_by_default(signal_number) &&
        found_at_default(signal_number)) {
      install(signal_number, on_ending_signal);
    }
  }
  install_unless_ignored(SIGTSTP, on_stop, meanwhile::continue_comes_in);
  // Not restarted: a read stopped in the background must come back to the
  // key wait, where the screen is drawn again.
  install(SIGCONT, on_continue, 0);
  if (redraws_on_resize) {
    install(SIGWINCH, on_resize);
  }
}

bool stop_signal_caught() { return !found_ignored(SIGTSTP); }

// The game's own handler answers the signal as its share of the stop.
void stop_the_job(handler_shared& terminal) {
  if (!stop_can_be_resumed(terminal)) {
    return;
  }
  give_terminal_back(terminal);
  (void)kill(0, SIGTSTP);
}

bool take_redraw_requests(const handler_shared& terminal) {
  std::array<char, 64> requests{};
  bool asked = false;
  while (terminal.redraw_pipe[0] >= 0 &&
         read(terminal.redraw_pipe[0], requests.data(), requests.size()) > 0) {
    asked = true;
  }
  return asked;
}
