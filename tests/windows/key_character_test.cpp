#include "console/windows/key_character.h"
#include "support/named_cases.h"

#include <gtest/gtest.h>

namespace {

using named_cases::PrintTo;

// A key's character in the console's input code page, as the system
// converts it.
struct character_case {
  const char* name;
  UINT code_page;
  wchar_t character;
  unsigned char key;
};

class key_characters : public testing::TestWithParam<character_case> {};

TEST_P(key_characters, come_as_getch_gives_them) {
  EXPECT_EQ(key_character(GetParam().code_page, GetParam().character), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(code_pages, key_characters,
                         testing::Values(character_case{"utf8_digit", CP_UTF8, L'5', '5'},
                                         character_case{"utf8_letter", CP_UTF8, L'x', 'x'},
                                         character_case{"utf8_ctrl_c", CP_UTF8, L'\x03', 3},
                                         character_case{"utf8_beyond_ascii_takes_two_bytes", CP_UTF8,
                                                        L'\x10d', 0},
                                         character_case{"utf8_no_character", CP_UTF8, L'\0', 0},
                                         character_case{"oem_437_digit", 437, L'9', '9'},
                                         character_case{"oem_852_c_caron", 852, L'\x10d', 0x9f},
                                         character_case{"oem_850_e_acute", 850, L'\xe9', 0x82}),
                         named_cases::by_name);

// UTF-8 (chcp 65001) as Windows converts to it: the call is refused when
// it asks for anything beyond invalid characters, a default character or a
// report of lost ones, as the documentation says (wine converts anyway, so
// only this stand-in shows it). A key would then give nothing.
int windows_to_utf8(UINT code_page, DWORD flags, const wchar_t* text, int length, char* bytes, int size,
                    const char* default_character, BOOL* lost) {
  if (code_page != CP_UTF8 || (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0 ||
      default_character != nullptr || lost != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WideCharToMultiByte(code_page, flags, text, length, bytes, size, nullptr, nullptr);
}

TEST(key_characters, in_utf8_are_converted_as_windows_allows) {
  for (const wchar_t character : {L'1', L'5', L'9', L'q'}) {
    EXPECT_EQ(key_character(CP_UTF8, character, windows_to_utf8), static_cast<unsigned char>(character));
  }
  EXPECT_EQ(key_character(CP_UTF8, L'\x10d', windows_to_utf8), 0);
}

} // namespace
