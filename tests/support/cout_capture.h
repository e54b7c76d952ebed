#pragma once

#include <iostream>
#include <sstream>
#include <string>

// Sends what the program writes to std::cout into a string for as long as
// it lives.
class cout_capture {
public:
  cout_capture() : saved_(std::cout.rdbuf(text_.rdbuf())) {}
  ~cout_capture() { std::cout.rdbuf(saved_); }
  cout_capture(const cout_capture&) = delete;
  cout_capture& operator=(const cout_capture&) = delete;

  std::string text() const { return text_.str(); }
  void forget() { text_.str(""); }

private:
  std::ostringstream text_;
  std::streambuf* saved_;
};
