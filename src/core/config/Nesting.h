// Depth checks run before a text reaches boost's property-tree readers. The XML
// reader recurses once per element and every tree is copied and destroyed
// recursively, so a file of a few hundred kilobytes nested thousands deep would
// overflow the stack: such a file is refused as malformed instead.
#pragma once

#include <cstddef>
#include <string_view>

namespace datafiles {

// Deepest nesting any table or option file of ours may use.
constexpr std::size_t kMaxNesting = 64;

// Null when the XML text opens no more than kMaxNesting elements inside one
// another, as the reader would see them (comments, CDATA, processing
// instructions, DOCTYPE and quoted attribute values do not count); otherwise
// why the text is refused. The count follows the reader's own tokens, so a
// text it would reject may be refused here too.
const char* xmlNestingProblem(std::string_view text);

// The same for the INFO format ("global.txt", "strings.txt"): braces outside
// quoted strings and ";" comments. A "#" directive is refused as well: an
// included file would escape the check, and its name resolves against the
// working folder rather than the resource tree.
const char* infoNestingProblem(std::wstring_view text);

} // namespace datafiles
