#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The terminal's alternate screen, which full-screen programs take so that
// the user's own screen and scrollback come back whole when they end. Both
// the POSIX and the Windows forms send these.
inline constexpr std::string_view enter_alternate_screen = "\x1b[?1049h";
inline constexpr std::string_view leave_alternate_screen = "\x1b[?1049l";

// A terminal's mouse reporting, which travels with the alternate screen
// where the game reads clicks: button presses and releases reported (1000),
// in the SGR form of their report (1006), and both undone in turn.
inline constexpr std::string_view mouse_reports_on = "\x1b[?1000h\x1b[?1006h";
inline constexpr std::string_view mouse_reports_off = "\x1b[?1006l\x1b[?1000l";

namespace alternate_screen_detail {

// Two escapes as one, built at compile time, so that a signal handler
// writes them in one go.
template <std::size_t size> struct joined {
  std::array<char, size> bytes{};
  [[nodiscard]] constexpr std::string_view view() const { return {bytes.data(), size}; }
};

template <const std::string_view& first, const std::string_view& second>
constexpr joined<first.size() + second.size()> join() {
  joined<first.size() + second.size()> both;
  std::size_t at = 0;
  for (const char byte : first) {
    both.bytes.at(at++) = byte;
  }
  for (const char byte : second) {
    both.bytes.at(at++) = byte;
  }
  return both;
}

inline constexpr auto entered_with_mouse = join<enter_alternate_screen, mouse_reports_on>();
inline constexpr auto left_with_mouse = join<mouse_reports_off, leave_alternate_screen>();

} // namespace alternate_screen_detail

// The alternate screen taken with the mouse's reports, and left without them.
inline constexpr std::string_view enter_alternate_screen_with_mouse =
    alternate_screen_detail::entered_with_mouse.view();
inline constexpr std::string_view leave_alternate_screen_with_mouse =
    alternate_screen_detail::left_with_mouse.view();
