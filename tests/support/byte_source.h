#pragma once

#include "console/key_grammar.h"

#include <cstddef>
#include <string>
#include <vector>

// Bytes for the keystroke grammar, handed over in order. Besides bytes the
// list may hold no_byte, where the rest of a key came too late, and
// key_input_ended, where one read ended: what a terminal gives. After the
// last entry the input has ended.
struct byte_source {
  std::vector<int> bytes;
  std::size_t next = 0;
  bool ran_out = false; // a read went past the last entry

  int operator()(byte_wait /*wait*/) {
    if (next == bytes.size()) {
      ran_out = true;
      return key_input_ended;
    }
    return bytes[next++];
  }
};

// Every byte of `text` at once, as through a pipe.
inline byte_source piped(const std::string& text) {
  byte_source source;
  for (const char byte : text) {
    source.bytes.push_back(static_cast<unsigned char>(byte));
  }
  return source;
}
