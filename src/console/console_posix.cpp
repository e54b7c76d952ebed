// The console on a POSIX terminal, or on whatever standard input and output
// are. On a terminal keys are read unechoed as they come; when both streams
// are the terminal the game takes the alternate screen, as full-screen
// programs do, reads names key by key with its own echo and editing, and
// draws its screen again after a resize or a return from the background.
// What the screens write goes out in one write before each wait for input.
#include "console.h"
#include "key_grammar.h"
#include "line_editor.h"
#include "program.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <exception>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How long the rest of a keystroke may take to follow its first byte before
// what came counts as keys of its own. Esc means nothing to the game, so a
// generous wait costs nothing and holds over a slow link.
constexpr int rest_of_key_wait_ms = 100;

constexpr std::string_view enter_alternate_screen = "\x1b[?1049h";
constexpr std::string_view leave_alternate_screen = "\x1b[?1049l";
// Home and erase. Into a pipe or a file the bytes are as they always were,
// scrollback erase included; a terminal's scrollback is the user's and stays.
constexpr std::string_view clear_on_terminal = "\x1b[H\x1b[2J";
constexpr std::string_view clear_elsewhere = "\x1b[H\x1b[2J\x1b[3J";
// The byte the console of old draws as a smiling face, and the face itself
// for a terminal that speaks UTF-8 and shows nothing for that byte.
constexpr char smiling_face_byte = '\x02';
constexpr std::string_view smiling_face_utf8 = "\xe2\x98\xbb";

// ---- state ---------------------------------------------------------------

// The terminal as found, and what the game does with it. The fields above
// the line are set in console_open before any handler is installed and only
// read afterwards; the flags below it are shared with the handlers.
struct terminal_state {
  bool keys_from_terminal = false; // standard input is a terminal
  bool output_to_terminal = false; // standard output is one
  bool full_screen = false;        // both: alternate screen, redraws, names edited here
  bool face_in_utf8 = false;
  termios found_mode{};
  termios key_mode{};
  line_editing_keys editing{};
  // Where the typing of a name is shown while the screens go elsewhere.
  int echo_fd = -1;
  // Whether a stop can happen: a shell in the same session, the parent, can
  // resume the game. Without one the kernel discards a stop.
  pid_t parent = -1;
  bool parent_resumes = false;
  // A handler asks the key wait to draw again by writing here: 'r' after a
  // resize, 'c' after a stop or a continue, when the terminal must be taken
  // back first.
  std::array<int, 2> redraw_pipe{-1, -1};
  // ----
  volatile std::sig_atomic_t owned = 0;     // the game's mode is on the terminal
  volatile std::sig_atomic_t alternate = 0; // ... and its screen
  volatile std::sig_atomic_t stopping = 0;  // the stop handler is running
  volatile std::sig_atomic_t gone = 0;      // the terminal hung up
};
terminal_state terminal;

// What was read but not yet used: the block reader's buffer for a pipe or
// a file, the bytes and words that keys and names share, and the name line
// being typed on the terminal.
struct input_source {
  std::array<unsigned char, 4096> block{};
  std::size_t next = 0;
  std::size_t filled = 0;
  bool ended = false;
  input_state pending;
  std::string typed;
};

input_source& input() {
  static input_source source;
  return source;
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

// A terminal that is not the game's controlling one has no foreground: the
// game may always set its mode.
bool in_foreground() {
  const pid_t front = tcgetpgrp(STDIN_FILENO);
  return front == -1 || front == getpgrp();
}

// A terminal that has hung up takes no mode, and nothing is left to do then.
// A continue after a stop in the background interrupts the call.
bool apply(const termios& mode) {
  int result = 0;
  while ((result = tcsetattr(STDIN_FILENO, TCSANOW, &mode)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

// The screen and the mode as they were found. Safe in a signal handler. A
// game in the background gave them back when it stopped and must not touch
// them: the kernel would stop it again for that.
void give_terminal_back() {
  if (terminal.owned == 0) {
    return;
  }
  terminal.owned = 0;
  if (terminal.gone != 0 || !in_foreground()) {
    return;
  }
  if (terminal.alternate != 0) {
    terminal.alternate = 0;
    (void)write_all(leave_alternate_screen);
  }
  // Keys typed for the game are not the shell's next command.
  (void)tcflush(STDIN_FILENO, TCIFLUSH);
  (void)apply(terminal.found_mode);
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

// A terminal that hung up is the end of the game's input, not a failure:
// nobody is left to read the screens or a complaint.
void output_failed(int error) {
  if (terminal.output_to_terminal && error == EIO) {
    terminal.gone = 1;
    return;
  }
  fail_writing(error);
}

// Standard output, held until the game waits for input and then written at
// once: one write a screen. While the game has the full screen it also
// keeps what is on it, to draw it again.
class frame_output : public std::streambuf {
public:
  void start_screen() { shown_.clear(); }

  // Shown now but not part of the screen's own text: the typing of a name.
  void echo(std::string_view text) { pending_ += text; }

  // The alternate screen, taken with the next frame.
  void take_alternate_screen() {
    pending_ += enter_alternate_screen;
    terminal.alternate = 1;
  }
  void keep_on_screen(std::string_view text) {
    if (terminal.full_screen) {
      shown_ += text;
    }
  }

  void send() {
    if (!pending_.empty()) {
      write_frame(pending_);
      pending_.clear();
    }
  }

  // The screen as it stands, with the name being typed; after a stop the
  // alternate screen is taken again in the same write.
  void draw_again(bool take_alternate_screen) {
    std::string frame;
    if (take_alternate_screen) {
      frame = enter_alternate_screen;
      terminal.alternate = 1;
    }
    frame += shown_;
    frame += input().typed;
    write_frame(frame);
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
    std::string_view written{text, static_cast<std::size_t>(size)};
    if (terminal.face_in_utf8) {
      for (std::size_t face = written.find(smiling_face_byte); face != std::string_view::npos;
           face = written.find(smiling_face_byte)) {
        add(written.substr(0, face));
        add(smiling_face_utf8);
        written.remove_prefix(face + 1);
      }
    }
    add(written);
    return size;
  }

  // A flush of the stream writes nothing: bytes leave before a wait.
  int sync() override { return 0; }

private:
  // Nothing is written to a terminal that has gone.
  static void write_frame(std::string_view frame) {
    if (terminal.gone == 0 && !write_all(frame)) {
      output_failed(errno);
    }
  }

  void add(std::string_view bytes) {
    pending_ += bytes;
    keep_on_screen(bytes);
  }

  std::string pending_;
  std::string shown_;
};

frame_output& screen_output() {
  static frame_output stream;
  return stream;
}
std::streambuf* standard_output = nullptr;

// ---- signals -------------------------------------------------------------

void install(int signal_number, void (*handler)(int), int flags = SA_RESTART) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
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

void ask_for_redraw(char request) {
  if (terminal.redraw_pipe[1] >= 0) {
    // A full pipe already holds a request.
    const ssize_t asked = write(terminal.redraw_pipe[1], &request, 1);
    (void)asked;
  }
}

// Leaves the terminal as it was found, then dies of the same signal.
void on_ending_signal(int signal_number) {
  give_terminal_back();
  install(signal_number, SIG_DFL);
  (void)raise(signal_number);
}

// The game's mode back at once, before any key is read in the mode the
// shell left; the screen follows from the key wait. Safe in a signal handler.
void take_mode_back() {
  if (terminal.gone != 0 || !in_foreground()) {
    return;
  }
  terminal.owned = 1;
  (void)apply(terminal.key_mode);
  ask_for_redraw('c');
}

void on_continue(int /*signal_number*/) {
  const int saved_errno = errno;
  // A continue during the stop handler is that handler's to answer.
  if (terminal.stopping == 0) {
    take_mode_back();
  }
  errno = saved_errno;
}

void on_resize(int /*signal_number*/) {
  const int saved_errno = errno;
  ask_for_redraw('r');
  errno = saved_errno;
}

void on_stop(int /*signal_number*/) {
  const int saved_errno = errno;
  // Where nothing could resume the game, a stop changes nothing.
  if (!terminal.parent_resumes || getppid() != terminal.parent) {
    return;
  }
  terminal.stopping = 1;
  give_terminal_back();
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
  install(SIGTSTP, on_stop);
  terminal.stopping = 0;
  take_mode_back();
  errno = saved_errno;
}

void on_terminate() {
  give_terminal_back();
  std::abort();
}

// ---- reading -------------------------------------------------------------

// The game's mode and screen back on the terminal after a stop, once the
// game is in front again; in the background it waits for the next continue.
void take_terminal_again() {
  if (terminal.gone != 0 || !in_foreground()) {
    return;
  }
  if (!apply(terminal.key_mode)) {
    // In front, only a terminal that hung up refuses it.
    terminal.gone = errno == EIO ? 1 : 0;
    return;
  }
  terminal.owned = 1;
  if (terminal.full_screen) {
    screen_output().draw_again(true);
  }
}

// What the handlers asked for since the last look: nothing, a redraw ('r')
// or taking the terminal back ('c').
char take_redraw_requests() {
  std::array<char, 64> requests{};
  char asked = 0;
  for (ssize_t got = 0; terminal.redraw_pipe[0] >= 0 &&
                        (got = read(terminal.redraw_pipe[0], requests.data(), requests.size())) > 0;) {
    for (ssize_t at = 0; at < got; ++at) {
      asked = asked == 'c' ? asked : requests[static_cast<std::size_t>(at)];
    }
  }
  return asked;
}

void answer_redraw_requests() {
  const char asked = take_redraw_requests();
  if (asked == 'c') {
    take_terminal_again();
  } else if (asked == 'r' && terminal.owned != 0 && terminal.full_screen) {
    screen_output().draw_again(false);
  }
}

int milliseconds_since(const timespec& start) {
  timespec now{};
  (void)clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
}

// The byte that is there to read; no_byte where the read must wait again.
// Key mode never blocks in read (VMIN 0): what poll saw may have gone to a
// flush or to the shell, and the wait must go back to poll, where a redraw
// can be asked for. No bytes where poll saw a hang-up is the end.
int read_terminal_byte(short seen) {
  unsigned char byte = 0;
  const ssize_t got = read(STDIN_FILENO, &byte, 1);
  if (got == 1) {
    return byte;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
    return no_byte;
  }
  if (got == 0 && (seen & (POLLHUP | POLLERR)) == 0) {
    return no_byte;
  }
  terminal.gone = 1;
  return key_input_ended;
}

bool input_waiting() {
  pollfd ready{STDIN_FILENO, POLLIN, 0};
  return poll(&ready, 1, 0) > 0;
}

void wait_to_be_in_front() {
  constexpr int look_again_ms = 100;
  if (in_foreground()) {
    take_terminal_again();
    return;
  }
  pollfd request{terminal.redraw_pipe[0], POLLIN, 0};
  if (poll(&request, 1, look_again_ms) > 0) {
    answer_redraw_requests();
  }
}

// False where the wait must start over. In the background after bg, the
// game waits to be in front again: a shell's fg sends no continue to a job
// that runs, and a read now would only stop the game in the shell's mode.
// The echo of a name's typing goes out before the game waits; a paste is
// echoed whole.
bool ready_to_wait(bool redraws) {
  if (terminal.owned == 0 && redraws && terminal.parent_resumes) {
    wait_to_be_in_front();
    return false;
  }
  if (!input_waiting()) {
    screen_output().send();
  }
  return true;
}

// One byte at a time from the terminal. Waits in poll, so that a
// non-blocking descriptor waits too, and so that a redraw can be asked for
// while a key is awaited.
int terminal_byte(byte_wait wait) {
  timespec start{};
  (void)clock_gettime(CLOCK_MONOTONIC, &start);
  const bool redraws = wait != byte_wait::rest_of_key && terminal.redraw_pipe[0] >= 0;
  for (;;) {
    if (terminal.gone != 0) {
      return key_input_ended;
    }
    if (!ready_to_wait(redraws)) {
      continue;
    }
    const int timeout_ms =
        wait == byte_wait::rest_of_key ? rest_of_key_wait_ms - milliseconds_since(start) : -1;
    if (wait == byte_wait::rest_of_key && timeout_ms < 0) {
      return no_byte;
    }
    std::array<pollfd, 2> ready{{{STDIN_FILENO, POLLIN, 0}, {terminal.redraw_pipe[0], POLLIN, 0}}};
    const int count = poll(ready.data(), redraws ? 2 : 1, timeout_ms);
    if (count < 0 && errno != EINTR) {
      return key_input_ended;
    }
    if (count == 0) {
      return no_byte;
    }
    if (count < 0) {
      continue;
    }
    if (redraws && (ready[1].revents & POLLIN) != 0) {
      answer_redraw_requests();
      continue;
    }
    const int byte = read_terminal_byte(ready[0].revents);
    if (byte != no_byte) {
      return byte;
    }
  }
}

// A pipe or a file: read in blocks; once it has ended it stays ended.
int stream_byte(byte_wait /*wait*/) {
  input_source& source = input();
  while (source.next == source.filled) {
    if (source.ended) {
      return key_input_ended;
    }
    const ssize_t got = read(STDIN_FILENO, source.block.data(), source.block.size());
    if (got > 0) {
      source.next = 0;
      source.filled = static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{STDIN_FILENO, POLLIN, 0};
      (void)poll(&ready, 1, -1);
    } else {
      source.ended = true;
    }
  }
  return source.block[source.next++];
}

int input_byte(byte_wait wait) {
  return terminal.keys_from_terminal ? terminal_byte(wait) : stream_byte(wait);
}

// The typing of a name goes with the screen; where the screens go elsewhere
// (into a file, say), straight to the terminal.
void echo_typing(std::string_view text) {
  if (terminal.full_screen) {
    screen_output().echo(text);
  } else if (terminal.echo_fd >= 0) {
    // The terminal shows what it can; a name is read all the same.
    const ssize_t shown = write(terminal.echo_fd, text.data(), text.size());
    (void)shown;
  }
}

// A name read key by key and edited here, so that what the screen shows is
// what the name becomes.
void read_word_edited(std::string& name) {
  input_source& source = input();
  frame_output& output = screen_output();
  while (!(source.pending.line_rest >> name)) {
    source.typed.clear();
    const line_end end =
        read_edited_line(terminal_byte, source.pending, terminal.editing, source.typed, echo_typing);
    if (end == line_end::ended) {
      // End-of-file typed at the prompt leaves the cursor on a fresh line.
      output.keep_on_screen(terminal.gone != 0 ? "" : "\n");
      source.typed.clear();
      return;
    }
    output.keep_on_screen(source.typed + "\n");
    source.pending.line_rest.clear();
    source.pending.line_rest.str(source.typed);
    source.typed.clear();
  }
}

void open_redraw_pipe() {
  if (pipe(terminal.redraw_pipe.data()) != 0) {
    terminal.redraw_pipe = {-1, -1};
    return;
  }
  for (int end : terminal.redraw_pipe) {
    (void)fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    (void)fcntl(end, F_SETFD, FD_CLOEXEC);
  }
}

// The character set of the user's locale, which also tells how wide a
// character typed in a name is.
bool locale_speaks_utf8() {
  const bool named = std::setlocale(LC_CTYPE, "") != nullptr;
  return named && std::string_view(nl_langinfo(CODESET)) == "UTF-8";
}

// The cells a character takes, as the user's locale knows it.
int cells_in_locale(char32_t character) { return wcwidth(static_cast<wchar_t>(character)); }

// A control character as the terminal was found to have it, or -1.
int editing_key(cc_t key) { return key == _POSIX_VDISABLE ? -1 : key; }

} // namespace

void console_open() {
  standard_output = std::cout.rdbuf(&screen_output());
  terminal.output_to_terminal = isatty(STDOUT_FILENO) != 0;
  const bool utf8 = locale_speaks_utf8();
  terminal.face_in_utf8 = terminal.output_to_terminal && utf8;
  terminal.keys_from_terminal =
      isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &terminal.found_mode) == 0;
  if (!terminal.keys_from_terminal) {
    return;
  }
  terminal.full_screen = terminal.output_to_terminal;
  // Keys are taken unechoed as they come, even while a screen is drawn;
  // signals stay on so that Ctrl+C and Ctrl+Z work as usual.
  terminal.key_mode = terminal.found_mode;
  terminal.key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  terminal.key_mode.c_lflag |= ISIG;
  terminal.key_mode.c_cc[VMIN] = 0;
  terminal.key_mode.c_cc[VTIME] = 0;
  // The screens' line ends start their lines at the left, whatever was found.
  terminal.key_mode.c_oflag |= OPOST | ONLCR;
  terminal.editing = {.erase = editing_key(terminal.found_mode.c_cc[VERASE]),
                      .kill = editing_key(terminal.found_mode.c_cc[VKILL]),
                      .word_erase = editing_key(terminal.found_mode.c_cc[VWERASE]),
                      .end_of_file = editing_key(terminal.found_mode.c_cc[VEOF]),
                      .columns = cells_in_locale};
  if (!terminal.full_screen) {
    const char* name = ttyname(STDIN_FILENO);
    terminal.echo_fd = name == nullptr ? -1 : open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  }
  terminal.parent = getppid();
  terminal.parent_resumes = getsid(terminal.parent) == getsid(0) && getpgid(terminal.parent) != getpgrp();
  open_redraw_pipe();

  std::set_terminate(on_terminate);
  // SIGPIPE too: output piped into a reader that quits must not leave the
  // terminal without echo.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    install_unless_ignored(signal_number, on_ending_signal);
  }
  install_unless_ignored(SIGTSTP, on_stop);
  // Not restarted: a read stopped in the background must come back to the
  // key wait, where the screen is drawn again.
  install(SIGCONT, on_continue, 0);
  if (terminal.full_screen) {
    install(SIGWINCH, on_resize);
  }
  // Started in the background, the game is stopped here by the kernel until
  // it is in front: nothing of the terminal changes before then.
  terminal.owned = 1;
  if (!apply(terminal.key_mode)) {
    terminal.owned = 0;
  }
  // A continue on the way here asked for nothing yet drawn.
  (void)take_redraw_requests();
  if (terminal.owned != 0 && terminal.full_screen) {
    // Travels with the first screen.
    screen_output().take_alternate_screen();
  }
}

void console_close() {
  screen_output().send();
  give_terminal_back();
  std::cout.rdbuf(standard_output);
}

void clear_screen() {
  screen_output().start_screen();
  std::cout << (terminal.output_to_terminal ? clear_on_terminal : clear_elsewhere);
}

int read_key() {
  screen_output().send();
  return read_grouped_key(input_byte, input().pending);
}

void read_word(std::string& name) {
  // A name already typed is no wait: its prompt goes out with what follows.
  if (!word_waiting(input().pending)) {
    screen_output().send();
  }
  if (terminal.keys_from_terminal) {
    read_word_edited(name);
  } else {
    read_line_word(input_byte, input().pending, name);
  }
}
