#include "key_wait.h"

#include "signals.h"

#include <cerrno>
#include <ctime>

#include <poll.h>
#include <unistd.h>

namespace {

// How long the rest of a keystroke may take to follow its first byte before
// what came counts as keys of its own. Esc means nothing to the game, so a
// generous wait costs nothing and holds over a slow link.
constexpr int rest_of_key_wait_ms = 100;

void draw_again(frame_output& output, bool take_alternate_screen, name_typing& typing) {
  output.draw_again(take_alternate_screen, typing.text);
  typing.drawn_again = true;
}

void answer_redraw_requests(terminal_state& terminal, frame_output& output, name_typing& typing) {
  const redraw_request asked = take_redraw_requests(terminal);
  if (asked == redraw_request::take_terminal_back) {
    if (take_terminal_again(terminal)) {
      draw_again(output, true, typing);
    }
  } else if (asked == redraw_request::draw_again && terminal.owned != 0 && terminal.full_screen) {
    draw_again(output, false, typing);
  }
}

int milliseconds_since(const timespec& start) {
  timespec now{};
  (void)clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
}

// The byte that is there to read; no_byte where the read must wait again.
// The game's reads never block (terminal.h, key_fd): what poll saw may have
// gone to a flush or to the shell, and the wait must go back to poll, where
// a redraw can be asked for. No bytes where poll saw a hang-up is the end.
// The suspend key is no key: it stops the game, which then waits again.
int read_terminal_byte(terminal_state& terminal, short seen) {
  unsigned char byte = 0;
  const ssize_t got = read(terminal.key_fd, &byte, 1);
  if (got == 1 && byte == terminal.suspend_key) {
    stop_the_job(terminal);
    return no_byte;
  }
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

bool input_waiting(const terminal_state& terminal) {
  pollfd ready{terminal.key_fd, POLLIN, 0};
  return poll(&ready, 1, 0) > 0;
}

void wait_to_be_in_front(terminal_state& terminal, frame_output& output, name_typing& typing) {
  constexpr int look_again_ms = 100;
  if (in_foreground()) {
    // The continue's request is answered here.
    (void)take_redraw_requests(terminal);
    if (take_terminal_again(terminal)) {
      draw_again(output, true, typing);
    }
    return;
  }
  pollfd request{terminal.redraw_pipe[0], POLLIN, 0};
  if (poll(&request, 1, look_again_ms) > 0) {
    answer_redraw_requests(terminal, output, typing);
  }
}

// False where the wait must start over. In the background after bg, the
// game waits to be in front again: a shell's fg sends no continue to a job
// that runs, and a read now would only stop the game in the shell's mode.
// What was written goes out before the game waits, and not while a key is
// already there: a paste is echoed whole, and on the full screen a screen
// that a waiting key replaces never goes out.
bool ready_to_wait(terminal_state& terminal, frame_output& output, name_typing& typing, bool redraws) {
  if (terminal.owned == 0 && redraws && stop_can_be_resumed(terminal)) {
    wait_to_be_in_front(terminal, output, typing);
    return false;
  }
  if (!input_waiting(terminal)) {
    output.send();
  }
  return true;
}

} // namespace

// Waits in poll, so that a non-blocking descriptor waits too, and so that a
// redraw can be asked for while a key is awaited.
int terminal_byte(terminal_state& terminal, frame_output& output, name_typing& typing, byte_wait wait) {
  timespec start{};
  (void)clock_gettime(CLOCK_MONOTONIC, &start);
  const bool redraws = wait != byte_wait::rest_of_key && terminal.redraw_pipe[0] >= 0;
  for (;;) {
    if (terminal.gone != 0) {
      return key_input_ended;
    }
    if (!ready_to_wait(terminal, output, typing, redraws)) {
      continue;
    }
    const int timeout_ms =
        wait == byte_wait::rest_of_key ? rest_of_key_wait_ms - milliseconds_since(start) : -1;
    if (wait == byte_wait::rest_of_key && timeout_ms < 0) {
      return no_byte;
    }
    std::array<pollfd, 2> ready{{{terminal.key_fd, POLLIN, 0}, {terminal.redraw_pipe[0], POLLIN, 0}}};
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
      answer_redraw_requests(terminal, output, typing);
      continue;
    }
    const int byte = read_terminal_byte(terminal, ready[0].revents);
    if (byte != no_byte) {
      return byte;
    }
  }
}

int stream_byte(block_reader& source) {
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
