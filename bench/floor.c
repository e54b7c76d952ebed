/* The least a program that draws whole screens must do to print a
   transcript: one write per screen, each starting at its clear. The
   transcript is read in blocks into one buffer as the screens go out, as a
   program reads its keys, so that the floor holds no more of it at once
   than a few screens: a copy of the whole file first would cost it more
   than the game spends on reading its keys. Written in C, so that no
   language runtime's start counts against the game. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "write_all.h"

static const char clear[] = "\x1b[H\x1b[2J";
enum { block_size = 1 << 16 };

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: floor TRANSCRIPT\n");
    return 2;
  }
  const int file = open(argv[1], O_RDONLY);
  if (file < 0) {
    perror(argv[1]);
    return 2;
  }
  /* The screen being gathered sits at the buffer's start; a block is read
     after it. The buffer grows only for a screen longer than a block. */
  size_t capacity = 2 * block_size;
  char* buffer = malloc(capacity);
  size_t held = 0;
  int at_end = 0;
  while (buffer != NULL && (!at_end || held > 0)) {
    if (!at_end) {
      if (capacity - held < block_size) {
        capacity *= 2;
        buffer = realloc(buffer, capacity);
        if (buffer == NULL) {
          break;
        }
      }
      const ssize_t got = read(file, buffer + held, block_size);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        perror(argv[1]);
        return 2;
      }
      at_end = got == 0;
      held += (size_t)got;
    }
    /* Every screen whose end is known goes out; at the end, the last too. */
    const char* start = buffer;
    const char* end = buffer + held;
    while (start < end) {
      const char* next = memmem(start + 1, (size_t)(end - start - 1), clear, sizeof clear - 1);
      if (next == NULL && !at_end) {
        break;
      }
      next = next == NULL ? end : next;
      if (!write_all(start, (size_t)(next - start))) {
        return 1;
      }
      start = next;
    }
    held = (size_t)(end - start);
    memmove(buffer, start, held);
  }
  if (buffer == NULL) {
    perror("floor");
    return 2;
  }
  return 0;
}
