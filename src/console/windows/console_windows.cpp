// The console on Windows. Keys come as _getch's codes, made from the
// console's input records; names as words typed on the console, in its own
// characters, or else from standard input as bytes. What the
// screens write is held and goes out in one write just before the game
// waits, so that each screen appears whole. Where the console takes
// virtual-terminal output the game draws on the alternate screen, as on a
// POSIX terminal, and the console's contents come back afterwards; on an
// older console it is cleared through the console functions; into a file or
// a pipe nothing is cleared. On a console, a click is the key of what it
// lands on, read from the screen as last drawn.
#include "console/alternate_screen.h"
#include "console/console.h"
#include "console/program.h"
#include "console/screen_clicks.h"
#include "console/windows/ending.h"
#include "console/windows/getch_input.h"
#include "console/windows/key_character.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <conio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view clear_alternate_screen = "\x1b[H\x1b[2J";

// A console that does not process Ctrl+C gives it as a key.
constexpr int ctrl_c = 3;
// The console's OEM code pages draw the byte 0x02 as this face; a console
// with virtual-terminal output would take the byte for a control code.
constexpr char face_byte = '\x02';
constexpr wchar_t smiling_face = L'\x263b';

enum class output_form {
  redirected,       // a file or a pipe
  console_api,      // a console cleared through its functions
  virtual_terminal, // a console that takes escape sequences
};

// ---- state ---------------------------------------------------------------

// What the console form knows, in one place. Set in console_open before the
// control handler is installed; the handler runs on a thread of its own and
// touches the console only while holding `lock`.
struct console_state {
  HANDLE output = INVALID_HANDLE_VALUE; // standard output
  HANDLE input = INVALID_HANDLE_VALUE;  // the console's own input, which _getch reads
  output_form form = output_form::redirected;
  std::optional<DWORD> found_output_mode;    // none when standard output is no console
  std::optional<DWORD> found_input_mode;     // none without a console
  bool handed_back = true;                   // the console is as it was found
  bool names_typed = false;                  // standard input is the console: names are typed on it
  typed_lines typed;                         // what the console handed over for names, still unread
  UINT text_code_page = CP_UTF8;             // the game's text: UTF-8 when names are typed on the
                                             // console, else the console's output code page
  UINT input_code_page = CP_UTF8;            // the console's input code page, the one keys come in
  bool cells_coloured = false;               // every cell has the console's colours
  int held_key_code = -1;                    // the second of a key's two codes, still to give
  bool mouse_on = false;                     // the console reports clicks: its input and the screens
                                             // are the console's, and the mouse was not declined
  DWORD buttons_held = 0;                    // the mouse's buttons down at its last report
  std::streambuf* standard_output = nullptr; // std::cout's own buffer, put back at the close
  // Held by whoever writes to the console or gives it back.
  CRITICAL_SECTION lock{};
};

console_state console;

// ---- writing -------------------------------------------------------------

// All of `text`, however many calls `write_some(data, size, &written)`
// takes; a call that writes nothing is a failure.
template <typename Char, typename WriteSome>
bool write_whole(std::basic_string_view<Char> text, WriteSome write_some) {
  while (!text.empty()) {
    DWORD written = 0;
    if (write_some(text.data(), static_cast<DWORD>(text.size()), &written) == 0) {
      return false;
    }
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

bool write_bytes(std::string_view bytes) {
  return write_whole(bytes, [](const char* data, DWORD size, DWORD* written) {
    return WriteFile(console.output, data, size, written, nullptr);
  });
}

// The frame as UTF-16, with the face drawn as the character it stands for.
// Its text is ASCII but for the names: UTF-8 when they were typed on the
// console, otherwise bytes taken to be in the console's output code page,
// asked for once: nothing changes it while the game runs, and each round
// trip to the console counts (writing the bytes would ask for it at every
// write).
bool write_wide(std::string_view bytes) {
  const UINT code_page = console.text_code_page;
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  if (length == 0) {
    return write_bytes(bytes);
  }
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  (void)MultiByteToWideChar(code_page, 0, bytes.data(), size, text.data(), length);
  std::replace(text.begin(), text.end(), static_cast<wchar_t>(face_byte), smiling_face);
  return write_whole(std::wstring_view(text), [](const wchar_t* data, DWORD size, DWORD* written) {
    return WriteConsoleW(console.output, data, size, written, nullptr);
  });
}

// The console as it was found. Safe to call more than once, and from the
// control handler. The alternate screen is left before the mode that reads
// the escape sequence is taken back. The input mode is set even where the
// game never changed it: a handler may run while _getch holds it raw.
void give_console_back() {
  if (console.handed_back) {
    return;
  }
  console.handed_back = true;
  if (console.form == output_form::virtual_terminal) {
    (void)write_bytes(leave_alternate_screen);
  }
  if (console.found_output_mode) {
    (void)SetConsoleMode(console.output, *console.found_output_mode);
  }
  if (console.found_input_mode) {
    (void)SetConsoleMode(console.input, *console.found_input_mode);
  }
}

std::string system_reason(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length != 0 ? std::string(text, length) : "error " + std::to_string(error);
  LocalFree(text);
  // One line, worded like the POSIX system's reasons: no line end, no full stop.
  while (!reason.empty() &&
         (std::isspace(static_cast<unsigned char>(reason.back())) != 0 || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

[[noreturn]] void fail_writing(DWORD error) {
  give_console_back();
  const std::string message = write_failure + system_reason(error) + "\r\n";
  DWORD written = 0;
  (void)WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.data(), static_cast<DWORD>(message.size()),
                  &written, nullptr);
  ExitProcess(exit_failed);
}

// Standard output, held until the game waits. A flush asks for nothing:
// every wait sends what is held, so each screen goes out in one write.
// Line ends are the console's, as the C runtime's text mode writes them.
class held_output : public std::streambuf {
public:
  void add(std::string_view text) {
    drawn_ += text;
    for (const char byte : text) {
      if (byte == '\n') {
        held_ += '\r';
      }
      held_ += byte;
    }
  }

  // The screen's text from its clear on, as a click is read against it.
  void start_screen() { drawn_.clear(); }
  const std::string& drawn() const { return drawn_; }

  void send() {
    EnterCriticalSection(&console.lock);
    if (!held_.empty()) {
      const bool sent = console.form == output_form::redirected ? write_bytes(held_) : write_wide(held_);
      if (!sent) {
        fail_writing(GetLastError());
      }
      held_.clear();
    }
    LeaveCriticalSection(&console.lock);
  }

protected:
  int_type overflow(int_type byte) override {
    if (!traits_type::eq_int_type(byte, traits_type::eof())) {
      const char text = traits_type::to_char_type(byte);
      add({&text, 1});
    }
    return traits_type::not_eof(byte);
  }

  std::streamsize xsputn(const char* text, std::streamsize size) override {
    add({text, static_cast<std::size_t>(size)});
    return size;
  }

  int sync() override { return 0; }

private:
  std::string held_;
  std::string drawn_;
};

held_output& screen_output() {
  static held_output stream;
  return stream;
}

// ---- ways out ------------------------------------------------------------

// The steps of an end from outside, on this console.
struct ending_console {
  static bool try_lock() { return TryEnterCriticalSection(&console.lock) != 0; }
  static void wait_a_slice() { Sleep(lock_slice_milliseconds); }
  static void give_back() { give_console_back(); }
  // The status that Windows' own handler ends a program with on any
  // control event, never the status of "3".
  [[noreturn]] static void end_process() {
    (void)TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    ExitProcess(STATUS_CONTROL_C_EXIT);
  }
};

// Ctrl+C as a key, and every control event: Ctrl+C, Ctrl+Break, a closed
// window, a logoff, a shutdown.
[[noreturn]] void end_as_interrupted() {
  ending_console steps;
  end_from_outside(steps);
  ending_console::end_process();
}

BOOL WINAPI on_console_event(DWORD /*event*/) { end_as_interrupted(); }

void on_terminate() {
  EnterCriticalSection(&console.lock);
  give_console_back();
  std::abort();
}

// Names are typed with echo and line editing, and Ctrl+C works while they
// are; escape sequences for the arrow keys would land in a name.
DWORD name_mode(DWORD found) {
  return (found | ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT) &
         ~ENABLE_VIRTUAL_TERMINAL_INPUT;
}

// The game's input mode: the name mode, with the mouse reported where it
// is wanted. A console in quick edit mode keeps clicks for its selection,
// so quick edit is off meanwhile (an extended flag, set only with
// ENABLE_EXTENDED_FLAGS; insert mode stays as found).
DWORD game_mode(DWORD found, bool mouse) {
  if (!mouse) {
    return name_mode(found);
  }
  return (name_mode(found) | ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS) & ~ENABLE_QUICK_EDIT_MODE;
}

// The key of a mouse report: a press of the left button, newly down, on
// what names a key on the screen as last drawn. A release, another button,
// a wheel, a move or a double click's second press names nothing. The
// console reports its buffer's cells: a screen drawn with escape sequences
// starts at the window's top left, one cleared through the console
// functions at the buffer's.
std::optional<int> key_of_mouse(const MOUSE_EVENT_RECORD& event) {
  const DWORD held_before = std::exchange(console.buttons_held, event.dwButtonState);
  const bool left_pressed = event.dwEventFlags == 0 &&
                            (event.dwButtonState & FROM_LEFT_1ST_BUTTON_PRESSED) != 0 &&
                            (held_before & FROM_LEFT_1ST_BUTTON_PRESSED) == 0;
  if (!console.mouse_on || !left_pressed) {
    return std::nullopt;
  }
  COORD origin{0, 0};
  CONSOLE_SCREEN_BUFFER_INFO buffer{};
  if (console.form == output_form::virtual_terminal &&
      GetConsoleScreenBufferInfo(console.output, &buffer) != 0) {
    origin = {buffer.srWindow.Left, buffer.srWindow.Top};
  }
  return key_of_click(screen_output().drawn(), event.dwMousePosition.Y - origin.Y,
                      event.dwMousePosition.X - origin.X);
}

bool take_virtual_terminal() {
#ifdef TICTACTOE_NO_VIRTUAL_TERMINAL
  // Built to play as on a console that has no virtual-terminal output.
  return false;
#else
  return SetConsoleMode(console.output, *console.found_output_mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#endif
}

std::optional<DWORD> found_mode(HANDLE handle) {
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
    return std::nullopt;
  }
  return mode;
}

// The whole buffer blanked, the cursor home, in as few round trips to the
// console as it takes: a fill runs on from row to row and stops at the
// buffer's end, so a count as large as any buffer blanks the buffer as it
// is now, after any resize, with no size asked for. The game writes in the
// console's colours, so once every cell has them only the characters need
// blanking (the console gives the cells that a resize adds the colours in
// use).
void clear_through_console_api() {
  constexpr DWORD any_buffer = DWORD{SHRT_MAX} * DWORD{SHRT_MAX};
  const COORD home{0, 0};
  DWORD done = 0;
  if (!console.cells_coloured) {
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    console.cells_coloured =
        GetConsoleScreenBufferInfo(console.output, &buffer) != 0 &&
        FillConsoleOutputAttribute(console.output, buffer.wAttributes, any_buffer, home, &done) != 0;
  }
  (void)FillConsoleOutputCharacterW(console.output, L' ', any_buffer, home, &done);
  (void)SetConsoleCursorPosition(console.output, home);
}

// Appends to `rest` what the console hands over for a name: a line as it
// was edited on the console, or a part of a long one. A read cut short by
// Ctrl+C or Ctrl+Break is read again: the control handler is ending the
// process meanwhile, and the name must not look ended before it does.
bool read_console_text(std::u16string& rest) {
  std::array<wchar_t, 512> buffer{};
  for (;;) {
    DWORD count = 0;
    SetLastError(ERROR_SUCCESS);
    const bool read =
        ReadConsoleW(console.input, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr) != 0;
    if (read && count != 0) {
      rest.append(buffer.begin(), buffer.begin() + count);
      return true;
    }
    if (GetLastError() != ERROR_OPERATION_ABORTED) {
      return false;
    }
  }
}

// The next code of a key, as _getch gives it, read through the console's
// own input functions. _getch reads with the console raw, and a console
// may then pass Ctrl+C on neither as a key nor as an event (wine 10's
// does neither); read here, with Ctrl+C processed as the name mode has it,
// Ctrl+C is always an event. It also saves round trips to the console on
// each key: _getch asks for the mode, sets it and sets it back, and the
// byte form of the read asks for the code page. Without a console, _getch
// says so.
int next_key_code() {
  if (console.held_key_code >= 0) {
    return std::exchange(console.held_key_code, -1);
  }
  if (!console.found_input_mode) {
    return _getch();
  }
  for (;;) {
    INPUT_RECORD record{};
    DWORD count = 0;
    if (ReadConsoleInputW(console.input, &record, 1, &count) == 0 || count == 0) {
      return EOF;
    }
    if (record.EventType == MOUSE_EVENT) {
      if (const std::optional<int> key = key_of_mouse(record.Event.MouseEvent)) {
        return *key;
      }
      continue;
    }
    if (record.EventType != KEY_EVENT) {
      continue;
    }
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    const key_codes codes = codes_of_key({
        .pressed = event.bKeyDown != 0,
        .character = key_character(console.input_code_page, event.uChar.UnicodeChar),
        .virtual_key = event.wVirtualKeyCode,
        .scan_code = event.wVirtualScanCode,
        .alt = (event.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
        .ctrl = (event.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
    });
    if (codes.count == 2) {
      console.held_key_code = codes.codes[1];
    }
    if (codes.count != 0) {
      return codes.codes[0];
    }
  }
}

} // namespace

void console_open(const console_options& options) {
  InitializeCriticalSection(&console.lock);
  console.output = GetStdHandle(STD_OUTPUT_HANDLE);
  console.input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  console.found_output_mode = found_mode(console.output);
  console.found_input_mode = found_mode(console.input);
  console.names_typed = console.found_input_mode && found_mode(GetStdHandle(STD_INPUT_HANDLE));
  if (console.found_output_mode) {
    console.form = take_virtual_terminal() ? output_form::virtual_terminal : output_form::console_api;
    console.text_code_page = console.names_typed ? CP_UTF8 : GetConsoleOutputCP();
  }
  if (console.found_input_mode) {
    console.input_code_page = GetConsoleCP();
  }
  console.handed_back = false;
  console.mouse_on = options.mouse && console.found_input_mode && console.form != output_form::redirected;
  if (console.found_input_mode) {
    const DWORD mode = game_mode(*console.found_input_mode, console.mouse_on);
    if (mode != *console.found_input_mode) {
      (void)SetConsoleMode(console.input, mode);
    }
  }
  std::set_terminate(on_terminate);
  (void)SetConsoleCtrlHandler(on_console_event, TRUE);
  console.standard_output = std::cout.rdbuf(&screen_output());
  if (console.form == output_form::virtual_terminal) {
    // Goes out with the first screen.
    screen_output().add(enter_alternate_screen);
  }
}

void console_close() {
  screen_output().send();
  EnterCriticalSection(&console.lock);
  give_console_back();
  LeaveCriticalSection(&console.lock);
  std::cout.rdbuf(console.standard_output);
}

void clear_screen() {
  switch (console.form) {
  case output_form::virtual_terminal:
    screen_output().add(clear_alternate_screen);
    break;
  case output_form::console_api:
    // What was written before the clear is shown before it.
    screen_output().send();
    clear_through_console_api();
    break;
  case output_form::redirected:
    break;
  }
  screen_output().start_screen();
}

int read_key() {
  screen_output().send();
  const int key = key_from_codes(next_key_code);
  if (key == ctrl_c) {
    end_as_interrupted();
  }
  return key;
}

void read_word(std::string& name) {
  screen_output().send();
  if (console.names_typed) {
    read_typed_word(read_console_text, console.typed, name);
    // The console's line editing passed over the mouse's reports meanwhile,
    // among them the release of a click that chose this prompt: the next
    // press is new.
    console.buttons_held = 0;
  } else {
    read_stream_word(std::cin, name);
  }
}
