// Runs a program on this console and writes to REPORT the console's output
// and input modes before and after it, and its exit code; a Ctrl+C meant
// for the program leaves this runner going. Before the program starts, it
// can set the console's input mode (as another program may have left it)
// and its code pages; once the file KEY_FILE exists, it turns the console's
// processing of Ctrl+C off and puts a Ctrl+C into its input, which then
// arrives as the character 3. Each time the file MODE_FILE exists and is
// empty, it writes the console's input mode of that moment into it. Once the file TEXT_FILE
// exists, it types the UTF-8 text it holds into the console's input as key
// records: a character beyond ASCII with AltGr held, as a keyboard layout
// that puts it there gives it, one outside the BMP as its two halves, as
// the emoji panel gives it, a line end as Enter. Once the file GROW_FILE
// exists, it makes the screen buffer 120 columns wide and 40 rows high, as
// a larger window does, and writes "left from before" on its row 35. Each
// time the file CLICK_FILE exists, it puts the mouse reports it names into
// the console's input, one line each, as "WHAT ROW COLUMN" (0-based, from
// the window's top left): "left" and "right" a press and release of that
// button, "press" and "release" the left button's alone, "wheel" a turn of
// the wheel, "move" a move with no button down and "drag" one with the left
// button down, and "mark" writes "not drawn again" there, before the
// reports. Once the program has read them all (and a focus report put after
// them, so that it has answered the last one), or after ten seconds, it
// removes the file. The code pages are put back.
// Usage: console_modes [--input-mode HEX] [--code-page N] [--ctrl-c-key-on KEY_FILE]
//                      [--input-mode-to MODE_FILE] [--type-on TEXT_FILE] [--grow-buffer-on GROW_FILE]
//                      [--click-on CLICK_FILE] REPORT PROGRAM [ARGUMENT...]
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

BOOL WINAPI outlive_the_program(DWORD /*event*/) { return TRUE; }

HANDLE open_console(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

struct console_modes {
  DWORD output = 0;
  DWORD input = 0;
};

console_modes current_modes() {
  console_modes modes;
  HANDLE output = open_console(L"CONOUT$");
  HANDLE input = open_console(L"CONIN$");
  (void)GetConsoleMode(output, &modes.output);
  (void)GetConsoleMode(input, &modes.input);
  CloseHandle(output);
  CloseHandle(input);
  return modes;
}

// Ctrl+C pressed and released, as the keyboard gives it, on a console that
// from now on passes it on as a key: with Ctrl+C processed it would become
// a control event.
void type_ctrl_c() {
  INPUT_RECORD records[2]{};
  for (INPUT_RECORD& record : records) {
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = 'C';
    record.Event.KeyEvent.wVirtualScanCode = 0x2e;
    record.Event.KeyEvent.uChar.UnicodeChar = 3;
    record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
  }
  records[0].Event.KeyEvent.bKeyDown = TRUE;
  HANDLE input = open_console(L"CONIN$");
  DWORD mode = 0;
  (void)GetConsoleMode(input, &mode);
  (void)SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
  DWORD written = 0;
  (void)WriteConsoleInputW(input, records, 2, &written);
  CloseHandle(input);
}

// One key pressed and released, typing `character`.
void add_key(std::vector<INPUT_RECORD>& records, wchar_t character, WORD virtual_key, DWORD held) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = held;
  record.Event.KeyEvent.bKeyDown = TRUE;
  records.push_back(record);
  record.Event.KeyEvent.bKeyDown = FALSE;
  records.push_back(record);
}

void type_text(const char* file) {
  std::ifstream stream(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<std::size_t>(MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), static_cast<int>(wide.size()))));
  std::vector<INPUT_RECORD> records;
  for (const wchar_t character : wide) {
    if (character == L'\n') {
      add_key(records, L'\r', VK_RETURN, 0);
    } else if (character >= 0xd800 && character < 0xe000) {
      add_key(records, character, VK_PACKET, 0);
    } else if (character >= 0x80) {
      add_key(records, character, 0, RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED);
    } else {
      add_key(records, character, 0, 0);
    }
  }
  HANDLE input = open_console(L"CONIN$");
  DWORD written = 0;
  (void)WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written);
  CloseHandle(input);
}

void grow_buffer() {
  HANDLE output = open_console(L"CONOUT$");
  (void)SetConsoleScreenBufferSize(output, COORD{120, 40});
  SMALL_RECT window{0, 0, 119, 39};
  (void)SetConsoleWindowInfo(output, TRUE, &window);
  constexpr std::wstring_view old_line = L"left from before";
  DWORD written = 0;
  (void)WriteConsoleOutputCharacterW(output, old_line.data(), static_cast<DWORD>(old_line.size()),
                                     COORD{1, 34}, &written);
  CloseHandle(output);
}

// One mouse report at the buffer's cell `at`.
INPUT_RECORD mouse_report(COORD at, DWORD buttons, DWORD flags) {
  INPUT_RECORD record{};
  record.EventType = MOUSE_EVENT;
  record.Event.MouseEvent.dwMousePosition = at;
  record.Event.MouseEvent.dwButtonState = buttons;
  record.Event.MouseEvent.dwEventFlags = flags;
  return record;
}

void click(const char* file) {
  HANDLE output = open_console(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO buffer{};
  (void)GetConsoleScreenBufferInfo(output, &buffer);
  std::ifstream stream(file);
  std::vector<INPUT_RECORD> records;
  std::string line;
  while (std::getline(stream, line)) {
    std::istringstream words(line);
    std::string what;
    int row = 0;
    int column = 0;
    if (!(words >> what >> row >> column)) {
      continue;
    }
    const COORD at{static_cast<SHORT>(buffer.srWindow.Left + column),
                   static_cast<SHORT>(buffer.srWindow.Top + row)};
    constexpr DWORD left = FROM_LEFT_1ST_BUTTON_PRESSED;
    if (what == "left" || what == "press") {
      records.push_back(mouse_report(at, left, 0));
    }
    if (what == "left" || what == "release") {
      records.push_back(mouse_report(at, 0, 0));
    }
    if (what == "right") {
      records.push_back(mouse_report(at, RIGHTMOST_BUTTON_PRESSED, 0));
      records.push_back(mouse_report(at, 0, 0));
    }
    if (what == "wheel") {
      records.push_back(mouse_report(at, 0x780000U, MOUSE_WHEELED)); // the wheel turned towards the user
    }
    if (what == "move") {
      records.push_back(mouse_report(at, 0, MOUSE_MOVED));
    }
    if (what == "drag") {
      records.push_back(mouse_report(at, left, MOUSE_MOVED));
    }
    if (what == "mark") {
      constexpr std::wstring_view mark = L"not drawn again";
      DWORD written = 0;
      (void)WriteConsoleOutputCharacterW(output, mark.data(), static_cast<DWORD>(mark.size()), at, &written);
    }
  }
  stream.close();
  CloseHandle(output);
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  focus.Event.FocusEvent.bSetFocus = TRUE;
  records.push_back(focus);
  HANDLE input = open_console(L"CONIN$");
  DWORD written = 0;
  (void)WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written);
  DWORD waiting = 1;
  for (int tries = 0; tries < 200 && GetNumberOfConsoleInputEvents(input, &waiting) != 0 && waiting != 0;
       ++tries) {
    Sleep(50);
  }
  CloseHandle(input);
  (void)DeleteFileA(file);
}

} // namespace

int main(int argc, char** argv) {
  int next = 1;
  const char* input_mode = nullptr;
  const char* code_page = nullptr;
  const char* key_file = nullptr;
  const char* mode_file = nullptr;
  const char* text_file = nullptr;
  const char* grow_file = nullptr;
  const char* click_file = nullptr;
  for (; next + 1 < argc && std::string_view(argv[next]).starts_with("--"); next += 2) {
    const std::string_view option = argv[next];
    (option == "--input-mode"       ? input_mode
     : option == "--code-page"      ? code_page
     : option == "--ctrl-c-key-on"  ? key_file
     : option == "--type-on"        ? text_file
     : option == "--grow-buffer-on" ? grow_file
     : option == "--click-on"       ? click_file
                                    : mode_file) = argv[next + 1];
  }
  if (argc - next < 2) {
    std::fprintf(stderr, "usage: console_modes [--input-mode HEX] [--code-page N] [--ctrl-c-key-on KEY_FILE] "
                         "[--input-mode-to MODE_FILE] [--type-on TEXT_FILE] [--grow-buffer-on GROW_FILE] "
                         "[--click-on CLICK_FILE] REPORT PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  std::string command_line;
  for (int i = next + 1; i < argc; ++i) {
    command_line += std::string(i > next + 1 ? " " : "") + '"' + argv[i] + '"';
  }
  (void)SetConsoleCtrlHandler(outlive_the_program, TRUE);
  if (input_mode != nullptr) {
    HANDLE input = open_console(L"CONIN$");
    (void)SetConsoleMode(input, static_cast<DWORD>(std::strtoul(input_mode, nullptr, 16)));
    CloseHandle(input);
  }
  const UINT found_input_page = GetConsoleCP();
  const UINT found_output_page = GetConsoleOutputCP();
  if (code_page != nullptr) {
    (void)SetConsoleCP(static_cast<UINT>(std::strtoul(code_page, nullptr, 10)));
    (void)SetConsoleOutputCP(static_cast<UINT>(std::strtoul(code_page, nullptr, 10)));
  }
  const console_modes before = current_modes();
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process) == 0) {
    std::fprintf(stderr, "console_modes: cannot start %s\n", command_line.c_str());
    return 2;
  }
  const auto exists = [](const char* file) {
    return file != nullptr && GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES;
  };
  const auto empty = [](const char* file) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return file != nullptr && GetFileAttributesExA(file, GetFileExInfoStandard, &data) != 0 &&
           data.nFileSizeLow == 0 && data.nFileSizeHigh == 0;
  };
  while ((key_file != nullptr || mode_file != nullptr || text_file != nullptr || grow_file != nullptr ||
          click_file != nullptr) &&
         WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    if (exists(key_file)) {
      type_ctrl_c();
      key_file = nullptr;
    }
    if (empty(mode_file)) {
      if (std::FILE* file = std::fopen(mode_file, "w"); file != nullptr) {
        std::fprintf(file, "input 0x%lx\n", current_modes().input);
        (void)std::fclose(file);
      }
    }
    if (exists(text_file)) {
      type_text(text_file);
      text_file = nullptr;
    }
    if (exists(grow_file)) {
      grow_buffer();
      grow_file = nullptr;
    }
    if (exists(click_file)) {
      click(click_file);
    }
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  (void)GetExitCodeProcess(process.hProcess, &exit_code);
  const console_modes after = current_modes();
  (void)SetConsoleCP(found_input_page);
  (void)SetConsoleOutputCP(found_output_page);
  std::FILE* report = std::fopen(argv[next], "w");
  if (report == nullptr) {
    return 2;
  }
  std::fprintf(report, "output 0x%lx input 0x%lx before, output 0x%lx input 0x%lx after, exit code 0x%lx\n",
               before.output, before.input, after.output, after.input, exit_code);
  return std::fclose(report) == 0 ? 0 : 2;
}
