#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Catches what the program writes to standard output.
class captured_output : public testing::Test {
protected:
  void SetUp() override { saved_ = std::cout.rdbuf(text_.rdbuf()); }
  void TearDown() override { std::cout.rdbuf(saved_); }

  std::string output() const { return text_.str(); }
  void forget_output() { text_.str(""); }

  // The output cut at each clear of the console; whatever came before the
  // first clear is dropped.
  std::vector<std::string> screens(char clear) const {
    std::vector<std::string> pieces;
    const std::string all = output();
    for (std::size_t at = all.find(clear); at != std::string::npos;) {
      const std::size_t next = all.find(clear, at + 1);
      pieces.push_back(all.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
      at = next;
    }
    return pieces;
  }

private:
  std::ostringstream text_;
  std::streambuf* saved_ = nullptr;
};
