#include "command_line.h"
#include "title_menu.h"

#include "console/console.h"
#include "console/program.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A report asked for on the command line; the terminal is never touched.
int print(std::FILE* stream, const std::string& text, int status) {
  if (std::fputs(text.c_str(), stream) < 0 || std::fflush(stream) != 0) {
    (void)std::fprintf(stderr, "%s%s\n", write_failure, std::strerror(errno));
    return exit_failed;
  }
  return status;
}

} // namespace

int main(int argc, char** argv) {
  const command_line asked = read_command_line(argc, argv);
  switch (asked.request) {
  case command_line_request::help:
    return print(stdout, usage_text(), EXIT_SUCCESS);
  case command_line_request::version:
    return print(stdout, version_text(), EXIT_SUCCESS);
  case command_line_request::not_understood:
    return print(stderr, asked.complaint + "\n", exit_failed);
  case command_line_request::play:
    break;
  }
  // Seeded once from the clock, to its finest tick: the opponent's random
  // moves differ from run to run, even for runs started within one second,
  // and nothing about them needs to be unpredictable.
  const auto ticks =
      static_cast<unsigned long long>(std::chrono::system_clock::now().time_since_epoch().count());
  std::srand(static_cast<unsigned>(ticks ^ (ticks >> 32U))); // NOLINT(cert-msc32-c,cert-msc51-cpp)
  console_open(asked.console);
  player_names names;
  const int status = run_title_menu(names);
  console_close();
  return status;
}
