// Runs a program on this console and writes to REPORT the console's output
// and input modes before and after it, and its exit code; a Ctrl+C meant
// for the program leaves this runner going.
// Usage: console_modes REPORT PROGRAM [ARGUMENT...]
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL WINAPI outlive_the_program(DWORD /*event*/) { return TRUE; }

struct console_modes {
  DWORD output = 0;
  DWORD input = 0;
};

console_modes current_modes() {
  console_modes modes;
  HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  (void)GetConsoleMode(output, &modes.output);
  (void)GetConsoleMode(input, &modes.input);
  CloseHandle(output);
  CloseHandle(input);
  return modes;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: console_modes REPORT PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  std::string command_line;
  for (int i = 2; i < argc; ++i) {
    command_line += std::string(i > 2 ? " " : "") + '"' + argv[i] + '"';
  }
  (void)SetConsoleCtrlHandler(outlive_the_program, TRUE);
  const console_modes before = current_modes();
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process) == 0) {
    std::fprintf(stderr, "console_modes: cannot start %s\n", command_line.c_str());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  (void)GetExitCodeProcess(process.hProcess, &exit_code);
  const console_modes after = current_modes();
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) {
    return 2;
  }
  std::fprintf(report, "output 0x%lx input 0x%lx before, output 0x%lx input 0x%lx after, exit code 0x%lx\n",
               before.output, before.input, after.output, after.input, exit_code);
  return std::fclose(report) == 0 ? 0 : 2;
}
