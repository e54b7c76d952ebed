/* The least a program that draws whole screens must do to print a
   transcript: the file read at once, then one write per screen, each
   starting at its clear. Written in C, so that no language runtime's start
   counts against the game. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char clear[] = "\x1b[H\x1b[2J";

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: floor TRANSCRIPT\n");
    return 2;
  }
  const int file = open(argv[1], O_RDONLY);
  struct stat status;
  if (file < 0 || fstat(file, &status) != 0) {
    perror(argv[1]);
    return 2;
  }
  const size_t size = (size_t)status.st_size;
  char* text = malloc(size + 1);
  if (text == NULL || read(file, text, size) != (ssize_t)size) {
    perror(argv[1]);
    return 2;
  }
  const char* start = text;
  const char* end = text + size;
  while (start < end) {
    const char* next = memmem(start + 1, (size_t)(end - start - 1), clear, sizeof clear - 1);
    next = next == NULL ? end : next;
    if (write(STDOUT_FILENO, start, (size_t)(next - start)) < 0) {
      return 1;
    }
    start = next;
  }
  return 0;
}
