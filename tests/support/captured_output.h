#pragma once

#include "support/cout_capture.h"
#include "support/screen_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A test that reads what the program writes to standard output.
class captured_output : public testing::Test {
protected:
  std::string output() const { return capture_.text(); }
  void forget_output() { capture_.forget(); }

  // The screens, one per clear of the console.
  std::vector<std::string> screens() const { return split_at_clears(output()); }

private:
  cout_capture capture_;
};
