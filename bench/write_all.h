/* The floors' one write loop: all of the bytes to standard output, as the
   game's own writes do. */
#ifndef WRITE_ALL_H
#define WRITE_ALL_H

#include <errno.h>
#include <stddef.h>
#include <unistd.h>

/* False when the output took no more. */
static int write_all(const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return 0;
    }
    bytes += written;
    size -= (size_t)written;
  }
  return 1;
}

#endif
