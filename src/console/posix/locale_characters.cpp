#include "locale_characters.h"

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <string_view>

#include <langinfo.h>

namespace {

// ASCII is the same in every UTF-8 set: one cell a printable character,
// none shown for a control. Answered here, since a paste is mostly ASCII
// and the locale's answer costs a call into it each.
int cells_of_ascii(char32_t character) { return character >= 0x20 && character < 0x7f ? 1 : -1; }

int cells_in_locale(char32_t character) {
  return character < 0x80 ? cells_of_ascii(character) : wcwidth(static_cast<wchar_t>(character));
}

// A byte of a single-byte set, as the locale reads it.
int cells_of_byte(char32_t byte) {
  const wint_t character = btowc(static_cast<int>(byte));
  return character == WEOF ? -1 : wcwidth(static_cast<wchar_t>(character));
}

locale_t utf8_locale() {
  // Made once and kept; null where the system lacks C.UTF-8, and then only printable ASCII has a
  // width.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return utf8;
}

int cells_in_utf8(char32_t character) {
  if (character < 0x80) {
    return cells_of_ascii(character);
  }
  if (utf8_locale() == static_cast<locale_t>(nullptr)) {
    return -1;
  }
  const locale_t before = uselocale(utf8_locale());
  const int cells = wcwidth(static_cast<wchar_t>(character));
  (void)uselocale(before);
  return cells;
}

} // namespace

locale_characters characters_in_locale() {
  const std::string_view codeset = nl_langinfo(CODESET);
  if (codeset == "UTF-8") {
    return {.utf8 = true, .columns = cells_in_locale};
  }
  // The C locale is single-byte too, so its name is ruled out first; ISO-8859-1 passes, multibyte
  // EUC-JP falls through.
  if (codeset != "ANSI_X3.4-1968" && MB_CUR_MAX == 1) {
    return {.utf8 = false, .columns = cells_of_byte};
  }
  return {.utf8 = true, .columns = cells_in_utf8};
}

bool take_users_locale() {
  // A failed setlocale leaves the locale as it was.
  const bool named = std::setlocale(LC_CTYPE, "") != nullptr;
  return named && std::string_view(nl_langinfo(CODESET)) == "UTF-8";
}
