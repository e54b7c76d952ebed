// The whole program, from the title screen, with an arbitrary byte string
// as all of its input: keys and words alike.
#include "fuzz/transcript_check.h"
#include "game/series.h"
#include "support/scripted_console.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::ostringstream output;
  std::streambuf* saved = std::cout.rdbuf(output.rdbuf());
  set_script(input);
  std::srand(1);
  player_names names;
  const int status = run_title_menu(names);
  const bool exhausted = script_exhausted();
  std::cout.rdbuf(saved);
  const std::string fault = transcript_fault(output.str(), status, exhausted);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
