// The least a program that draws whole screens must do to print a
// transcript: one write per screen, each starting at its clear, nothing else.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor TRANSCRIPT\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  constexpr std::string_view clear = "\x1b[H\x1b[2J";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(clear, start + 1);
    end = end == std::string::npos ? text.size() : end;
    if (write(STDOUT_FILENO, text.data() + start, end - start) < 0) {
      return 1;
    }
    start = end;
  }
  return 0;
}
