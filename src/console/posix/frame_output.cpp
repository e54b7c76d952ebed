#include "frame_output.h"

#include "signals.h"
#include "terminal.h"

#include "console/alternate_screen.h"
#include "console/program.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// The byte the console of old draws as a smiling face, and the face itself
// for a terminal that speaks UTF-8 and shows nothing for that byte.
constexpr char smiling_face_byte = '\x02';
constexpr std::string_view smiling_face_utf8 = "\xe2\x98\xbb";

[[noreturn]] void fail_writing(handler_shared& terminal, int error) {
  give_terminal_back(terminal);
  std::string message = write_failure;
  message += std::strerror(error);
  message += '\n';
  const ssize_t reported = write(STDERR_FILENO, message.data(), message.size());
  (void)reported;
  _exit(exit_failed);
}

// A terminal that hung up is the end of the game's input, not a failure:
// nobody is left to read the screens or a complaint.
void output_failed(const console_mode& mode, handler_shared& terminal, int error) {
  if (mode.screens_to_terminal && error == EIO) {
    terminal.gone = 1;
    return;
  }
  fail_writing(terminal, error);
}

} // namespace

// The screen before is dropped only where it still stands whole at the end
// of what waits to go out.
void frame_output::start_screen(std::string_view clear) {
  shown_.clear();
  const bool unseen = mode_.full_screen && !echoed_ && screen_start_ < pending_.size() &&
                      pending_.compare(screen_start_, clear.size(), clear) == 0;
  if (unseen) {
    pending_.resize(screen_start_);
  }
  echoed_ = false;
  screen_start_ = pending_.size();
  add(clear);
}

std::string_view frame_output::alternate_screen() const {
  return mode_.mouse ? enter_alternate_screen_with_mouse : enter_alternate_screen;
}

void frame_output::take_alternate_screen() {
  pending_ += alternate_screen();
  terminal_.alternate = 1;
}

bool frame_output::terminal_is_the_games() const {
  return !mode_.full_screen || (terminal_.owned != 0 && in_foreground());
}

void frame_output::send() {
  if (!pending_.empty() && terminal_is_the_games()) {
    write_frame(pending_);
    pending_.clear();
    screen_start_ = std::string::npos;
  }
}

// What waits to go out is in the frame already (the screen's bytes, the
// typing's echo as `typed`), and would show twice. The alternate screen
// goes first where the game does not hold it now: after a stop, or before
// the first frame.
void frame_output::draw_again(std::string_view typed) {
  if (!terminal_is_the_games()) {
    return;
  }
  std::string frame;
  const bool alternate_first = terminal_.alternate == 0 || pending_.starts_with(alternate_screen());
  pending_.clear();
  screen_start_ = std::string::npos;
  if (alternate_first) {
    frame = alternate_screen();
    terminal_.alternate = 1;
  }
  frame += shown_;
  frame += typed;
  write_frame(frame);
}

frame_output::int_type frame_output::overflow(int_type byte) {
  if (!traits_type::eq_int_type(byte, traits_type::eof())) {
    const char text = traits_type::to_char_type(byte);
    (void)xsputn(&text, 1);
  }
  return traits_type::not_eof(byte);
}

std::streamsize frame_output::xsputn(const char* text, std::streamsize size) {
  std::string_view written{text, static_cast<std::size_t>(size)};
  if (mode_.face_in_utf8) {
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

// Nothing is written to a terminal that has gone.
void frame_output::write_frame(std::string_view frame) {
  if (terminal_.gone == 0 && !write_all(frame)) {
    output_failed(mode_, terminal_, errno);
  }
}
