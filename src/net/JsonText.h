// JSON texts of the game server's commands, written the way the server reads
// them: the property-tree JSON writer (Latin-1 kept, everything else \uXXXX).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace netjson {

// {"cmdType": name, "context": context}, pretty-printed with its final line break.
std::wstring commandText(const std::wstring& cmdType, const std::wstring& context);

// {"key": key, "val": val}; pretty as commandText, or compact without spaces
// and without a final line break.
std::wstring keyValText(const std::wstring& key, const std::wstring& val, bool pretty);

// The deepest nesting of objects and arrays any command needs, with room to
// spare; deeper texts are refused before the recursive parser sees them.
constexpr int kMaxDepth = 64;

// True when no object or array in text is nested deeper than maxDepth
// (brackets inside strings do not count). A linear scan without recursion.
bool nestingWithin(std::wstring_view text, int maxDepth = kMaxDepth);
bool nestingWithin(std::string_view text, int maxDepth = kMaxDepth);

// Parses text as one JSON object and copies the named members' texts (numbers
// as written). False, with nothing trusted, when the text is not JSON, is
// nested deeper than kMaxDepth, or a member is missing.
bool readMembers(const std::wstring& text,
                 std::initializer_list<std::pair<const wchar_t*, std::wstring*>> members);

} // namespace netjson
