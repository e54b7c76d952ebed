#pragma once

#include <string_view>

// The terminal's alternate screen, which full-screen programs take so that
// the user's own screen and scrollback come back whole when they end. Both
// the POSIX and the Windows forms send these.
inline constexpr std::string_view enter_alternate_screen = "\x1b[?1049h";
inline constexpr std::string_view leave_alternate_screen = "\x1b[?1049l";
