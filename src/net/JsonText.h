// JSON texts of the game server's commands, written the way the server reads
// them: the property-tree JSON writer (Latin-1 kept, everything else \uXXXX).
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace netjson {

// {"cmdType": name, "context": context}, pretty-printed with its final line break.
std::wstring commandText(const std::wstring& cmdType, const std::wstring& context);

// {"key": key, "val": val}; pretty as commandText, or compact without spaces
// and without a final line break.
std::wstring keyValText(const std::wstring& key, const std::wstring& val, bool pretty);

// Parses text as one JSON object and copies the named members' texts (numbers
// as written). False, with nothing trusted, when the text is not JSON or a
// member is missing.
bool readMembers(const std::wstring& text, std::initializer_list<std::pair<const wchar_t*, std::wstring*>> members);

} // namespace netjson
