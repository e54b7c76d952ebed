#pragma once

// How the bytes of a name make characters, as the user's locale has it.
// Private to the POSIX form.

#include "console/line_editor.h"

// The characters of the locale in force for LC_CTYPE, which the caller has
// taken from the environment: in a single-byte set every byte is a
// character; otherwise characters are UTF-8, with their widths from the
// locale where it speaks UTF-8. The C locale names no character set beyond
// ASCII, while the terminal of today speaks UTF-8: there the widths are
// UTF-8's own where the system has them, and a character of unknown width
// is taken for one the terminal would not show.
struct locale_characters {
  bool utf8 = true;
  int (*columns)(char32_t character) = nullptr;
};

locale_characters characters_in_locale();

// LC_CTYPE taken from the environment; true where it speaks UTF-8, as a
// terminal needs to know to show the face.
bool take_users_locale();
