/*
 * Reads machine and kernel facts from uname, and a country code from the locale environment
 * variables.
 */
#include "platform/DeviceInfo.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdlib>

namespace platform {

SystemFacts systemFacts()
{
    SystemFacts f;
    struct utsname u {};
    if (::uname(&u) == 0) {
        f.model = u.machine;
        f.systemName = u.sysname;
        f.systemVersion = u.release;
    }
    return f;
}

std::string localeCountryCode()
{
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // The first variable that is set and not empty decides, even without a country: LC_ALL=C gives
    // an empty string although LANG is de_DE.
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (!v || !*v)
            continue;
        std::string locale = v;
        const auto under = locale.find('_');
        if (under == std::string::npos)
            return std::string();
        std::string country;
        // Stops at the first non-letter, so "zh_CN.UTF-8" gives "CN".
        for (std::size_t i = under + 1; i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])); ++i)
            country += static_cast<char>(std::toupper(static_cast<unsigned char>(locale[i])));
        return country;
    }
    return std::string();
}

} // namespace platform
