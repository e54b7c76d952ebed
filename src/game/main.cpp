#include "../console/console.h"
#include "series.h"

#include <cstdlib>
#include <ctime>

int main() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  console_open();
  player_names names;
  const int status = run_title_menu(names);
  console_close();
  return status;
}
