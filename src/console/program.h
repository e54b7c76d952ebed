#pragma once

#include <algorithm>
#include <array>
#include <string_view>

// The program as the system sees it: the name it signs its messages with,
// its version and its exit statuses. They live in the console layer, the
// lowest that needs them: a failed write is reported and ends the run there,
// and the game answers the command line above it; the rules have no use for
// them.

inline constexpr std::string_view program_name = "tictactoe";

// Given by the build, from the project's version.
inline constexpr std::string_view program_version = TICTACTOE_VERSION;

inline constexpr int exit_closed = 0;      // "3" at the title screen
inline constexpr int exit_input_ended = 1; // key input ended
inline constexpr int exit_failed = 2;      // a write failed, or the command line was not understood

namespace program_detail {

constexpr std::string_view cannot_write = ": cannot write to standard output: ";

// The program's name and the message, as one string with its terminating
// null, built at compile time.
constexpr auto write_failure_text = [] {
  std::array<char, program_name.size() + cannot_write.size() + 1> text{};
  std::copy(cannot_write.begin(), cannot_write.end(),
            std::copy(program_name.begin(), program_name.end(), text.begin()));
  return text;
}();

} // namespace program_detail

// Starts the one line on standard error that says a write failed; the
// system's reason follows.
inline constexpr const char* write_failure = program_detail::write_failure_text.data();
