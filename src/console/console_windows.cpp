#include "console.h"
#include "getch_input.h"

#include <conio.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

void console_open() {}

void console_close() {}

void clear_screen() {
  std::cout.flush();
  // The console's own "cls" is how a Windows console is cleared; the
  // command is a fixed string.
  (void)std::system("cls"); // NOLINT(cert-env33-c)
}

int read_key() {
  return key_from_codes([] { return _getch(); });
}

void read_word(std::string& name) { read_stream_word(std::cin, name); }
