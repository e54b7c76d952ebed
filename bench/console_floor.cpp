// The least a Windows console program must do to answer a key with a
// screen: _getch, then one WriteConsoleW of a cleared screen of 16 lines
// that counts the keys. "q" ends it. Timed under wine against the game.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <conio.h>

#include <string>

int main() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  (void)GetConsoleMode(output, &mode);
  (void)SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  for (int keys = 0;; ++keys) {
    std::wstring screen = L"\x1b[H\x1b[2J";
    for (int line = 0; line < 16; ++line) {
      screen += L"line " + std::to_wstring(line) + L" after key " + std::to_wstring(keys) + L"\r\n";
    }
    DWORD written = 0;
    (void)WriteConsoleW(output, screen.data(), static_cast<DWORD>(screen.size()), &written, nullptr);
    if (_getch() == 'q') {
      break;
    }
  }
  return 0;
}
