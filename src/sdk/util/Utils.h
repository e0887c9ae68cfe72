// `Utils`: the SDK's class-level helpers: hashes, Base64 and percent
// encoding, escapes, time texts, the local address, the advertising
// identifier and the orange and blue button looks.
#pragma once

#include "sdk/core/Controls.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

class Utils {
public:
    static std::string sha1(std::string_view text);
    static std::string getMD5(std::string_view text);

    // Every byte of the UTF-8 form but ASCII letters, digits, "-", "_" and
    // "." as "%XX" (upper-case hex).
    static std::string encodeToPercentEscapeString(std::string_view text);

    static std::string base64StringFromText(std::string_view text);
    // "" for ""; nothing for undecodable input or bytes that are not UTF-8.
    static std::optional<std::string> textFromBase64String(std::string_view text);
    static std::optional<std::string> dataWithBase64EncodedString(std::string_view text);
    static std::string base64EncodedStringFrom(std::string_view bytes);

    // Resolves "\u" escapes (and the other escapes of a quoted property-list
    // text), then turns each literal "\r\n" into a line feed.
    static std::string replaceUnicode(std::string_view text);

    // The present local time "yyyy-MM-dd HH:mm:ss", and whole seconds since 1970.
    static std::string getCurrentTime();
    static std::string getcurentTimer();

    // The IPv4 address of the configured interface; nothing when it has none.
    static std::optional<std::string> getIP();
    static std::string getCountryCode();
    static std::string getIDFA();

    static void createOrangeButton(Button& b);
    static void createBlueButton(Button& b);
    static ImagePtr createImageWithColor(const Color& c);
};

// Local time of seconds since 1970 in a strftime format.
std::string formatLocalTime(std::int64_t secondsSince1970, const char* format);

} // namespace sdk
