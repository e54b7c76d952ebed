/*
 * Writes one line through iostream, flushed by std::endl, and returns 0.
 */
#include <iostream>

int main() { std::cout << "Hello, world!" << std::endl; }
