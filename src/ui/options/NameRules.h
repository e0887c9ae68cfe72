// The rules a player name follows on its way to the server: at most eight
// characters as typed, at most 16 GBK bytes when it has to be cut, and a
// fixed GBK field with its terminator inside. Cuts never split a character.
#pragma once

#include <cstddef>
#include <string>

namespace namerules {

constexpr std::size_t kMaxChars = 8;
constexpr std::size_t kCutBytes = 16;

// The longest prefix of `name` whose GBK form has at most maxBytes bytes;
// characters GBK cannot hold end the name there.
std::wstring cutToGbkBytes(const std::wstring& name, std::size_t maxBytes);

// The GBK form of `name` in a field of `size` bytes: cut on a character
// boundary so that at least one zero byte follows, the rest zero-filled.
void fillGbkField(const std::wstring& name, char* field, std::size_t size);

// The GBK bytes of `name` (no terminator), for byte-wise comparisons.
std::string gbkOf(const std::wstring& name);

// The text of a NUL-terminated GBK field of `size` bytes.
std::wstring fromGbkField(const char* field, std::size_t size);

} // namespace namerules
