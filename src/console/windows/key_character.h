#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// A key's character in the console's input code page `code_page`, as
// _getch gives it; 0 for none, or for one that the code page has no single
// byte for. `convert` is WideCharToMultiByte, or a test's stand-in for it.
// Windows refuses a conversion to UTF-8 that is asked to report lost
// characters (wine does not), so there it is not asked: a character beyond
// ASCII takes more than one byte in UTF-8 anyway.
template <typename Convert> unsigned char key_character(UINT code_page, wchar_t character, Convert convert) {
  char byte = 0;
  BOOL lost = FALSE;
  const bool one_byte = character != 0 && convert(code_page, 0, &character, 1, &byte, 1, nullptr,
                                                  code_page == CP_UTF8 ? nullptr : &lost) == 1;
  return one_byte && lost == FALSE ? static_cast<unsigned char>(byte) : 0;
}

inline unsigned char key_character(UINT code_page, wchar_t character) {
  return key_character(code_page, character, WideCharToMultiByte);
}
