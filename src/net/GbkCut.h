// Cutting GBK text without splitting a character.
#pragma once

#include <cstddef>

// The length of the longest prefix of the len bytes at s that is at most
// maxBytes long and ends on a character boundary.
std::size_t gbkCutLength(const char* s, std::size_t len, std::size_t maxBytes);
