// The rules a player name follows on its way to the server: at most eight
// characters as typed, at most 16 GBK bytes when it has to be cut, and a
// fixed GBK field with its terminator inside. Cuts never split a character.
// Also what renaming (options dialog) and registering (new player) say about
// a name and how they take the server's answer to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace namerules {

// A name field's states, by the codes both dialogs keep; each dialog adds its own.
enum FieldState : int {
    NoState = 0,
    NoName = 1,
    NameTaken = 2,
    TooLong = 3,
    Accepted = 4,
    Sending = 5,
    Ready = 7,
};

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

// The text of a "set." key in the player's language; without a table entry
// the key's last part, which is still readable.
std::wstring localText(const wchar_t* key);

// The tip both dialogs show for NoName, NameTaken, TooLong and Sending;
// empty for every other state.
std::wstring stateTip(int state);

// The result code of the server's answer to a name ("改名结果", "注册结果"):
// its first four bytes. False, and result untouched, when it holds fewer.
bool readResult(const void* data, int length, std::int32_t& result);

// Writes an accepted name into the local player's record (its GBK field);
// the rest of the record stays.
void keepName(const std::wstring& name);

} // namespace namerules
