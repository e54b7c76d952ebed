/* The least a program must do to take a paste at a name prompt on a
   terminal: the terminal in the game's own key mode (keys unechoed as they
   come, signals and output processing on), the prompt written, then each
   read takes what is there, up to 64 KiB at once, and its echo goes out in
   one write. Ends once COUNT bytes are echoed, and gives the terminal back
   as it found it. Timed on a pseudo-terminal against the game.

   paste_floor COUNT */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "write_all.h"

static const char prompt[] = "\n1. Igrac: ";

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: paste_floor COUNT\n");
    return 2;
  }
  const long long count = atoll(argv[1]);
  struct termios found;
  if (tcgetattr(STDIN_FILENO, &found) != 0) {
    perror("paste_floor: tcgetattr");
    return 2;
  }
  struct termios keys = found;
  keys.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
  keys.c_lflag |= ISIG;
  keys.c_oflag |= OPOST | ONLCR;
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  (void)tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  static char block[1 << 16];
  long long echoed = 0;
  int fine = write_all(prompt, sizeof prompt - 1);
  while (fine && echoed < count) {
    const ssize_t got = read(STDIN_FILENO, block, sizeof block);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    fine = write_all(block, (size_t)got);
    echoed += got;
  }
  (void)tcsetattr(STDIN_FILENO, TCSANOW, &found);
  return fine && echoed >= count ? 0 : 1;
}
