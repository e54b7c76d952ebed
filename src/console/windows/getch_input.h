#pragma once

#include "console/console.h"

#include <cstdio>
#include <istream>
#include <string>

// Input as the Windows console gives it: keys through _getch, names as words
// from standard input. Kept apart from the console itself so that a test can
// feed it.

// An arrow, function or Alt key comes as two codes, the first 0 or 0xE0;
// the second is often a digit's code (Alt+N gives 0 and '1'), so the pair
// is one key that names nothing. With no console to read, _getch gives EOF
// or 0xFFFF. `next_code()` gives the next code as _getch would.
template <typename NextCode> int key_from_codes(NextCode next_code) {
  const int code = next_code();
  if (code == EOF || code == 0xffff) {
    return key_input_ended;
  }
  if (code == 0 || code == 0xe0) {
    (void)next_code();
    return key_unnamed;
  }
  return code;
}

// One whitespace-delimited word; what follows it on the line stays in the
// stream for the next read. When the input ends first, the name keeps what
// it held.
inline void read_stream_word(std::istream& input, std::string& name) {
  std::string word;
  if (input >> word) {
    name = word;
  }
}
