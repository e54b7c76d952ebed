#include "console.h"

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
  const int code = _getch();
  // With no console to read, _getch reports end of file.
  if (code == EOF || code == 0xffff) {
    return key_input_ended;
  }
  // Arrow and function keys come as two codes, the first 0 or 0xE0.
  if (code == 0 || code == 0xe0) {
    _getch();
    return key_unnamed;
  }
  return code;
}

void read_word(std::string& name) { std::cin >> name; }
