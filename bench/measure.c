/* Runs one program once and reports what it cost, as the kernel counts it.

   measure [-c CPU] [-r CPU] [-i INPUT] [-o OUTPUT] PROGRAM [ARGUMENT...]

   The program's standard input is a pipe that already holds INPUT (the
   file's bytes, all written before the program starts, then the end);
   without -i it is at its end at once. Its standard output goes to the file
   OUTPUT, or without -o into a pipe that this program reads and throws
   away. -c pins the program to one CPU and -r the reader to another, so that
   the reader never takes the program's core. Prints one line:

   wall_us user_us system_us max_rss_kib voluntary_switches involuntary_switches output_bytes status

   The wall time runs from just before the fork to the reaping of the
   program with all its output read. The resident peak is the program's own:
   this launcher is smaller than any program it measures, and the kernel
   counts what the child held before its exec. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static void pin(int cpu) {
  if (cpu < 0) {
    return;
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) {
    perror("measure: sched_setaffinity");
    exit(2);
  }
}

static long long microseconds(const struct timeval* time) {
  return (long long)time->tv_sec * 1000000 + time->tv_usec;
}

static long long now_us(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

/* A pipe whose read end holds all of `path`, its write end closed. */
static int input_pipe(const char* path) {
  int ends[2];
  if (pipe(ends) != 0) {
    perror("measure: pipe");
    exit(2);
  }
  if (path != NULL) {
    int file = open(path, O_RDONLY);
    struct stat status;
    if (file < 0 || fstat(file, &status) != 0) {
      perror(path);
      exit(2);
    }
    if (status.st_size > 65536 && fcntl(ends[1], F_SETPIPE_SZ, (int)status.st_size) < 0) {
      perror("measure: the input does not fit in a pipe");
      exit(2);
    }
    char block[65536];
    ssize_t got;
    while ((got = read(file, block, sizeof block)) > 0) {
      if (write(ends[1], block, (size_t)got) != got) {
        perror("measure: input");
        exit(2);
      }
    }
    close(file);
  }
  close(ends[1]);
  return ends[0];
}

int main(int argc, char** argv) {
  int program_cpu = -1;
  int reader_cpu = -1;
  const char* input = NULL;
  const char* output = NULL;
  int option;
  while ((option = getopt(argc, argv, "+c:r:i:o:")) != -1) {
    switch (option) {
    case 'c':
      program_cpu = atoi(optarg);
      break;
    case 'r':
      reader_cpu = atoi(optarg);
      break;
    case 'i':
      input = optarg;
      break;
    case 'o':
      output = optarg;
      break;
    default:
      return 2;
    }
  }
  if (optind >= argc) {
    fprintf(stderr, "usage: measure [-c CPU] [-r CPU] [-i INPUT] [-o OUTPUT] PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  pin(reader_cpu);
  const int keys = input_pipe(input);
  int reader = -1;
  int out = -1;
  if (output != NULL) {
    out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
      perror(output);
      return 2;
    }
  } else {
    int ends[2];
    if (pipe(ends) != 0) {
      perror("measure: pipe");
      return 2;
    }
    reader = ends[0];
    out = ends[1];
  }

  const long long start = now_us();
  const pid_t child = fork();
  if (child < 0) {
    perror("measure: fork");
    return 2;
  }
  if (child == 0) {
    pin(program_cpu);
    dup2(keys, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    close(keys);
    close(out);
    if (reader >= 0) {
      close(reader);
    }
    execvp(argv[optind], argv + optind);
    perror(argv[optind]);
    _exit(127);
  }
  close(keys);
  close(out);
  long long bytes = 0;
  if (reader >= 0) {
    static char block[1 << 16];
    ssize_t got;
    while ((got = read(reader, block, sizeof block)) != 0) {
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        perror("measure: read");
        return 2;
      }
      bytes += got;
    }
  }
  int status = 0;
  struct rusage usage;
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      perror("measure: wait4");
      return 2;
    }
  }
  const long long wall = now_us() - start;
  if (output != NULL) {
    struct stat written;
    bytes = stat(output, &written) == 0 ? (long long)written.st_size : -1;
  }
  printf("%lld %lld %lld %ld %ld %ld %lld %d\n", wall, microseconds(&usage.ru_utime),
         microseconds(&usage.ru_stime), usage.ru_maxrss, usage.ru_nvcsw, usage.ru_nivcsw, bytes,
         WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}
