#pragma once

// Standard output on POSIX: one write a screen, only while the terminal is
// the game's, the copy kept for redraws, the smiling face, and what a failed
// write does. Private to the POSIX form.

#include "console_mode.h"
#include "handler_shared.h"

#include <streambuf>
#include <string>
#include <string_view>

// Standard output, held until the game waits for input and then written at
// once: one write a screen. While the game has the full screen it also
// keeps what is on it, to draw it again, and writes only while the terminal
// is the game's: its mode on and the game in front. A frame held meanwhile
// goes out with the next.
class frame_output : public std::streambuf {
public:
  frame_output(const console_mode& mode, handler_shared& terminal) : mode_(mode), terminal_(terminal) {}

  // A new screen, starting with the bytes that clear the console. On the
  // full screen a screen that no wait sent is replaced unseen: a key was
  // already there for it. A screen that has shown typing still goes out,
  // before the next.
  void start_screen(std::string_view clear);

  // Shown now but not part of the screen's own text: the typing of a name.
  void echo(std::string_view text) {
    pending_ += text;
    echoed_ = true;
  }

  // The alternate screen, taken with the next frame, and with it the
  // mouse's reports where the game reads clicks.
  void take_alternate_screen();
  void keep_on_screen(std::string_view text) {
    if (mode_.full_screen) {
      shown_ += text;
    }
  }
  // What waits to go out, where the terminal is the game's.
  void send();
  // What is on the screen, where the game has it: the screen's text and
  // the names typed on it.
  [[nodiscard]] std::string_view shown() const { return shown_; }

  // The screen as it stands, with the name being typed after it, where the
  // terminal is the game's; after a stop the alternate screen is taken
  // again in the same write.
  void draw_again(std::string_view typed);

  // Whether frames may go out now: always into a pipe or a file; on the
  // full screen only while the game's mode is on and it is in front.
  [[nodiscard]] bool terminal_is_the_games() const;

protected:
  int_type overflow(int_type byte) override;
  std::streamsize xsputn(const char* text, std::streamsize size) override;
  // A flush of the stream writes nothing: bytes leave before a wait.
  int sync() override { return 0; }

private:
  void write_frame(std::string_view frame);
  [[nodiscard]] std::string_view alternate_screen() const;
  // Every byte of a screen passes here: kept inline.
  void add(std::string_view bytes) {
    pending_ += bytes;
    keep_on_screen(bytes);
  }

  const console_mode& mode_;
  handler_shared& terminal_;
  std::string pending_;
  // Where in pending_ the screen on show starts, while it is unsent.
  std::size_t screen_start_ = std::string::npos;
  bool echoed_ = false; // the screen on show has shown typing
  std::string shown_;
};
