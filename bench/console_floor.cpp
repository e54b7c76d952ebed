// The least a Windows console program must do to answer a key with a
// screen: one read of the console's input, then the next of the screens in
// SCREENS (the game's own, as UTF-8, each ended by a form feed). With
// virtual-terminal output (the default) that is one WriteConsoleW holding
// the clear, on the alternate screen as the game draws; with "console-api" the clear is one fill of the
// buffer and a cursor move, then one WriteConsoleW. It ends at the key after the last screen. Timed under
// wine against the game's two forms. Usage: console_floor SCREENS [console-api]
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Waits for the next key pressed.
void next_key(HANDLE input) {
  for (;;) {
    INPUT_RECORD record{};
    DWORD count = 0;
    if (ReadConsoleInputW(input, &record, 1, &count) == 0 ||
        (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != 0 &&
         record.Event.KeyEvent.uChar.UnicodeChar != 0)) {
      return;
    }
  }
}

// A screen as the console is to show it: UTF-16, line ends with carriage
// returns, the face byte as the face.
std::wstring console_text(std::string_view screen) {
  std::string lines;
  for (const char byte : screen) {
    if (byte == '\n') {
      lines += '\r';
    }
    lines += byte;
  }
  std::wstring text(lines.size(), L'\0');
  text.resize(static_cast<std::size_t>(MultiByteToWideChar(
      CP_UTF8, 0, lines.data(), static_cast<int>(lines.size()), text.data(), static_cast<int>(text.size()))));
  for (wchar_t& character : text) {
    character = character == L'\x02' ? L'\x263b' : character;
  }
  return text;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    return 2;
  }
  const bool console_api = argc > 2 && std::string_view(argv[2]) == "console-api";
  std::ifstream file(argv[1], std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::wstring> screens;
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = std::min(all.find('\f', start), all.size());
    screens.push_back((console_api ? L"" : L"\x1b[H\x1b[2J") +
                      console_text(std::string_view(all).substr(start, end - start)));
    start = end + 1;
  }
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  (void)GetConsoleMode(output, &mode);
  CONSOLE_SCREEN_BUFFER_INFO buffer{};
  if (console_api) {
    (void)GetConsoleScreenBufferInfo(output, &buffer);
  } else {
    (void)SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  const DWORD cells = static_cast<DWORD>(buffer.dwSize.X) * static_cast<DWORD>(buffer.dwSize.Y);
  if (!console_api && !screens.empty()) {
    // The game draws on the alternate screen.
    screens.front().insert(0, L"\x1b[?1049h");
  }
  for (const std::wstring& screen : screens) {
    DWORD done = 0;
    if (console_api) {
      (void)FillConsoleOutputCharacterW(output, L' ', cells, COORD{0, 0}, &done);
      (void)SetConsoleCursorPosition(output, COORD{0, 0});
    }
    (void)WriteConsoleW(output, screen.data(), static_cast<DWORD>(screen.size()), &done, nullptr);
    next_key(input);
  }
  return 0;
}
