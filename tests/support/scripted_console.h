#pragma once

#include <string>

// The console form that in-process tests link: keys and words come in order
// from one script, as they would from a pipe, and clear_screen writes a
// marker to standard output where the real forms clear the console.

inline constexpr char scripted_clear = '\f';

// Replaces whatever the script held, and forgets bytes read ahead.
void set_script(const std::string& input);

// True once a read has run into the end of the script.
bool script_exhausted();
