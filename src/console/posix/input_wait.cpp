#include "input_wait.h"

#include "signals.h"

#include <array>
#include <cerrno>
#include <ctime>

#include <poll.h>
#include <unistd.h>

namespace {

// One read into an empty block: what it got, as read(2) says.
ssize_t read_into(int descriptor, input_block& block) {
  block.bytes.resize(input_block::block_size);
  block.next = 0;
  const ssize_t got = read(descriptor, block.bytes.data(), block.bytes.size());
  block.bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return got;
}

// Stopped by the suspend key or a signal and not yet back in front: a read
// now would stop the game again, in the shell's mode.
bool away_from_the_front(const handler_shared& terminal) {
  return terminal.owned == 0 && stop_can_be_resumed(terminal);
}

// What one read gave. The game's reads never block (terminal.h, key_fd):
// what poll saw may have gone to a flush or to the shell, and the wait
// must go back to poll. No bytes where poll saw a hang-up is the end.
input_event read_block(handler_shared& terminal, int key_fd, input_block& block, short seen) {
  const ssize_t got = read_into(key_fd, block);
  if (got > 0) {
    return input_event::bytes;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
    return input_event::no_bytes;
  }
  if (got == 0 && (seen & (POLLHUP | POLLERR)) == 0) {
    return input_event::no_bytes;
  }
  terminal.gone = 1;
  return input_event::ended;
}

// Away from the front, the game looks for it again every tenth of a
// second, and wakes at once for a handler's request.
input_event wait_to_be_in_front(const handler_shared& terminal) {
  constexpr int look_again_ms = 100;
  if (in_foreground()) {
    (void)take_redraw_requests(terminal);
    return input_event::draw_again;
  }
  pollfd request{terminal.redraw_pipe[0], POLLIN, 0};
  if (poll(&request, 1, look_again_ms) > 0) {
    (void)take_redraw_requests(terminal);
    return input_event::draw_again;
  }
  return input_event::no_bytes;
}

} // namespace

long long now_ms() {
  timespec now{};
  (void)clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

input_event read_terminal_now(handler_shared& terminal, int key_fd, input_block& block, bool watch_redraws) {
  if (away_from_the_front(terminal)) {
    return input_event::no_bytes;
  }
  pollfd request{terminal.redraw_pipe[0], POLLIN, 0};
  if (watch_redraws && request.fd >= 0 && poll(&request, 1, 0) > 0) {
    (void)take_redraw_requests(terminal);
    return input_event::draw_again;
  }
  return read_block(terminal, key_fd, block, 0);
}

namespace {

// One poll of the keys, and of the handlers' requests where `redraws`, for
// `left_ms` (below 0: as long as it takes): no_bytes where it must be
// asked again.
input_event poll_once(handler_shared& terminal, int key_fd, input_block& block, long long left_ms,
                      bool redraws) {
  std::array<pollfd, 2> ready{{{key_fd, POLLIN, 0}, {terminal.redraw_pipe[0], POLLIN, 0}}};
  const int count = poll(ready.data(), redraws ? 2 : 1, static_cast<int>(left_ms));
  if (count < 0) {
    return errno == EINTR ? input_event::no_bytes : input_event::ended;
  }
  if (count == 0) {
    return input_event::no_bytes;
  }
  if (redraws && (ready[1].revents & POLLIN) != 0) {
    (void)take_redraw_requests(terminal);
    return input_event::draw_again;
  }
  return read_block(terminal, key_fd, block, ready[0].revents);
}

} // namespace

// Waits in poll, so that a non-blocking descriptor waits too, and so that a
// handler's request ends the wait.
input_event wait_for_terminal(handler_shared& terminal, int key_fd, input_block& block, long long deadline_ms,
                              bool watch_redraws) {
  const bool redraws = watch_redraws && terminal.redraw_pipe[0] >= 0;
  for (;;) {
    if (terminal.gone != 0) {
      return input_event::ended;
    }
    const long long left_ms = deadline_ms < 0 ? -1 : deadline_ms - now_ms();
    if (deadline_ms >= 0 && left_ms < 0) {
      return input_event::no_bytes;
    }
    // Away from the front the rest of a key does not come, and a wait for
    // new keys waits to be in front again.
    const bool away = away_from_the_front(terminal);
    if (away && !watch_redraws) {
      return input_event::no_bytes;
    }
    const input_event event =
        away ? wait_to_be_in_front(terminal) : poll_once(terminal, key_fd, block, left_ms, redraws);
    if (event != input_event::no_bytes) {
      return event;
    }
  }
}

input_event read_stream(input_block& block, bool& ended) {
  while (!ended) {
    const ssize_t got = read_into(STDIN_FILENO, block);
    if (got > 0) {
      return input_event::bytes;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{STDIN_FILENO, POLLIN, 0};
      (void)poll(&ready, 1, -1);
      continue;
    }
    ended = true;
  }
  return input_event::ended;
}
