// What the device tells about itself in the SDK's device description: the
// kind of machine and its system, never its host name or user.
#pragma once

#include <string>

namespace platform {

struct SystemFacts {
    std::string model;         // the machine (uname: "x86_64")
    std::string systemName;    // "Linux"
    std::string systemVersion; // the kernel release
};

SystemFacts systemFacts();

// The country of the current locale (LC_ALL, else LC_MESSAGES, else LANG:
// "zh_CN.UTF-8" gives "CN"); "" when the locale names none.
std::string localeCountryCode();

} // namespace platform
