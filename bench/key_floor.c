/* The least a program must do to answer a key with a screen on a terminal:
   its keys unechoed as they come, then for each key one write of the next
   screen from a file that holds the game's own answers (each a 4-byte
   little-endian length, then its bytes). Ends when the screens run out, and
   gives the terminal back as it found it. Timed on a pseudo-terminal against
   the game. */
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: key_floor SCREENS\n");
    return 2;
  }
  FILE* file = fopen(argv[1], "rb");
  if (file == NULL) {
    perror(argv[1]);
    return 2;
  }
  struct termios found;
  if (tcgetattr(STDIN_FILENO, &found) != 0) {
    perror("key_floor: tcgetattr");
    return 2;
  }
  struct termios keys = found;
  keys.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  (void)tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  unsigned char length[4];
  while (fread(length, 1, sizeof length, file) == sizeof length) {
    const size_t size =
        (size_t)length[0] | (size_t)length[1] << 8 | (size_t)length[2] << 16 | (size_t)length[3] << 24;
    char* screen = malloc(size);
    if (screen == NULL || fread(screen, 1, size, file) != size) {
      break;
    }
    char key;
    if (read(STDIN_FILENO, &key, 1) != 1 || write(STDOUT_FILENO, screen, size) != (ssize_t)size) {
      break;
    }
    free(screen);
  }
  (void)tcsetattr(STDIN_FILENO, TCSANOW, &found);
  return 0;
}
