#pragma once

#include <string>

// Reads a whole run's output, screen by screen, and says what is wrong with
// it, if anything: a screen the program never draws, a board that loses or
// changes a mark, a turn out of order, a score that moves other than by one
// per won game. Empty when all holds.
std::string transcript_fault(const std::string& output, int status, bool input_exhausted);
