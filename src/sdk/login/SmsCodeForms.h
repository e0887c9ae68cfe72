// What the SMS-code forms of the sign-in screens (registration by mobile,
// mobile binding) share: their reply-code tables, the length checks of a
// code and a password, and reading a field of a screen.
#pragma once

#include "sdk/core/Screens.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace sdk::smsforms {

inline constexpr std::size_t kCodeLength = 6;
inline constexpr long kCountdownSeconds = 60;

// The text of a reply code: 2, 3 and 4 as every request of the web API
// answers them, then the form's own rows, else `other`.
std::string replyText(std::int64_t code, std::initializer_list<std::pair<std::int64_t, const char*>> rows,
                      const std::string& other);
// `prefix` followed by the code in decimal ("...Error Code:" + "11").
std::string withCode(const std::string& prefix, std::int64_t code);

// An SMS code has exactly 6 UTF-16 units of any kind; a password 6 to 16.
bool isCodeLength(const std::string& code);
bool isPasswordLength(const std::string& password);

// The text of the screen's text field of that name ("" when it has none).
std::string fieldText(const ViewController& screen, const char* name);

} // namespace sdk::smsforms
