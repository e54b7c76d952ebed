#include "../console/console.h"
#include "series.h"

#include <cstdlib>
#include <ctime>

int main() {
  // Seeded once from the clock: the opponent's random moves differ from run
  // to run, and nothing about them needs to be unpredictable.
  std::srand(static_cast<unsigned>(std::time(nullptr))); // NOLINT(cert-msc32-c,cert-msc51-cpp)
  console_open();
  player_names names;
  const int status = run_title_menu(names);
  console_close();
  return status;
}
