// The signal handlers, and the one global they reach: the terminal's state,
// handed over by install_signal_handlers. Safe in a signal handler, and run
// in one: the handlers on_ending_signal, on_continue, on_resize and on_stop,
// and install, ask_for_redraw and ask_to_take_the_terminal that they call
// (on_terminate, no signal handler, ends the run from an uncaught
// exception). They call only async-signal-safe functions. The rest
// (found_ignored, found_at_default, install_unless_ignored,
// ends_the_process_by_default and the functions of signals.h) runs outside
// the handlers.
#include "signals.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <exception>

#include <fcntl.h>
#include <unistd.h>

namespace {

terminal_state* handled = nullptr;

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

void ask_for_redraw(redraw_request request) {
  if (handled->redraw_pipe[1] >= 0) {
    // A full pipe already holds a request.
    const char byte = static_cast<char>(request);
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

// The key wait takes the terminal again, with the mode it finds there, and
// draws the screen; the wait wakes at once, before it reads a key.
void ask_to_take_the_terminal() { ask_for_redraw(redraw_request::take_terminal_back); }

void on_continue(int /*signal_number*/) {
  const int saved_errno = errno;
  // A continue during the stop handler is that handler's to answer.
  if (handled->stopping == 0) {
    ask_to_take_the_terminal();
  }
  errno = saved_errno;
}

void on_resize(int /*signal_number*/) {
  const int saved_errno = errno;
  ask_for_redraw(redraw_request::draw_again);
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
  ask_to_take_the_terminal();
  errno = saved_errno;
}

// Not a signal handler, but as much a way out.
void on_terminate() {
  give_terminal_back(*handled);
  std::abort();
}

} // namespace

void open_redraw_pipe(terminal_state& terminal) {
  if (pipe(terminal.redraw_pipe.data()) != 0) {
    terminal.redraw_pipe = {-1, -1};
    return;
  }
  for (int end : terminal.redraw_pipe) {
    (void)fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    (void)fcntl(end, F_SETFD, FD_CLOEXEC);
  }
}

void install_signal_handlers(terminal_state& terminal) {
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
  if (terminal.full_screen) {
    install(SIGWINCH, on_resize);
  }
}

bool stop_signal_caught() { return !found_ignored(SIGTSTP); }

// The game's own handler answers the signal as its share of the stop.
void stop_the_job(terminal_state& terminal) {
  if (!stop_can_be_resumed(terminal)) {
    return;
  }
  give_terminal_back(terminal);
  (void)kill(0, SIGTSTP);
}

redraw_request take_redraw_requests(const terminal_state& terminal) {
  std::array<char, 64> requests{};
  auto asked = redraw_request::none;
  for (ssize_t got = 0; terminal.redraw_pipe[0] >= 0 &&
                        (got = read(terminal.redraw_pipe[0], requests.data(), requests.size())) > 0;) {
    for (ssize_t at = 0; at < got; ++at) {
      if (asked != redraw_request::take_terminal_back) {
        asked = static_cast<redraw_request>(requests[static_cast<std::size_t>(at)]);
      }
    }
  }
  return asked;
}
