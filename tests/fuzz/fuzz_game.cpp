// The whole program, from the title screen, with an arbitrary byte string
// as all of its input: keys and words alike.
#include "fuzz/transcript_check.h"
#include "game/title_menu.h"
#include "support/cout_capture.h"
#include "support/scripted_console.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string output;
  int status = 0;
  {
    const cout_capture capture;
    set_script(input);
    std::srand(1);
    player_names names;
    status = run_title_menu(names);
    output = capture.text();
  }
  const std::string fault = transcript_fault(output, status, script_exhausted());
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
