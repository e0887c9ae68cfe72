// The checks the SDK's forms make before sending. Each must hold for the
// whole text; lengths are counted in UTF-16 units, as the forms count them.
#pragma once

#include <string_view>

namespace sdk::Tools {

// Letters, digits and "._%+-", "@", a domain, "." and 2 to 4 letters.
bool validateEmail(std::string_view text);
// "1", one of 3 4 5 7 8 9, then nine digits: eleven in all.
bool isMobile(std::string_view text);
// 4 to 30 letters, digits or underscores, not all digits.
bool isVaildUserName(std::string_view text);
// 15 digits, or 17 digits and a digit or an upper-case "X" (no check digit).
bool isValidIdCardNUm(std::string_view text);
// 1 to 20 characters, each a Latin letter or from U+4E00 to U+9FA5.
bool isValidIdCardName(std::string_view text);
// A UTF-16 unit with a three-byte UTF-8 form (halves of surrogate pairs have
// none and do not count).
bool isChineseWord(std::string_view text);
// One 32-bit integer (sign allowed) and nothing else but white space around it.
bool isPureInt(std::string_view text);

} // namespace sdk::Tools
