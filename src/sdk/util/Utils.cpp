/*
 * Gathers small stateless helpers: hashes, text encodings, time texts, device values and button
 * looks. Many of them pass straight on to the hash, Base64, platform or device identifier code;
 * the work done here is percent encoding, the resolving of escapes and the formatting of time.
 * Both time getters take their seconds from nowSeconds(), and both button looks build their
 * pressed picture with createImageWithColor(). Failures come back as an empty value or text rather
 * than as exceptions raised here.
 */
#include "sdk/util/Utils.h"

#include "core/util/high_resolution_timer.h"
#include "platform/DeviceInfo.h"
#include "platform/NetInfo.h"
#include "sdk/core/DeviceIDTool.h"
#include "sdk/util/Base64.h"
#include "sdk/util/StringHashes.h"
#include "sdk/util/Tools.h"
#include "sdk/util/Utf16.h"

#include <cstdio>
#include <ctime>

namespace sdk {
namespace {

std::int64_t nowSeconds()
{
    util::WallTime now;
    // A clock that cannot be read gives 0, so getCurrentTime() then shows the start of 1970 in
    // local time and getcurentTimer() gives "0".
    if (!util::readWallClock(now))
        return 0;
    return now.sec;
}

} // namespace

std::string formatLocalTime(std::int64_t secondsSince1970, const char* format)
{
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    if (!::localtime_r(&t, &local))
        return std::string();
    // strftime returns 0 when the result and its terminator do not fit, so a format that yields 64
    // characters or more gives an empty text.
    char out[64];
    const std::size_t n = std::strftime(out, sizeof out, format, &local);
    return std::string(out, n);
}

std::string Utils::sha1(std::string_view text) { return encrypto::sha1(text); }
std::string Utils::getMD5(std::string_view text) { return Extension::MD5(text); }

std::string Utils::encodeToPercentEscapeString(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The worst case, in which each byte becomes three characters.
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // Works byte by byte, so U+4E16 becomes "%E4%B8%96"; a space becomes "%20", not "+",
            // and "~" becomes "%7E".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Utils::base64StringFromText(std::string_view text) { return base64::encode(text); }

std::optional<std::string> Utils::textFromBase64String(std::string_view text)
{
    if (text.empty())
        return std::string();
    auto bytes = base64::decode(text);
    // The decoded bytes are promised as text, so they are checked here;
    // dataWithBase64EncodedString() hands them out unchecked.
    if (!bytes || !utf::isValidUtf8(*bytes))
        return std::nullopt;
    return bytes;
}

std::optional<std::string> Utils::dataWithBase64EncodedString(std::string_view text) { return base64::decode(text); }

std::string Utils::base64EncodedStringFrom(std::string_view bytes) { return base64::encode(bytes); }

std::string Utils::replaceUnicode(std::string_view text)
{
    const auto units = utf::toUtf16(text);
    // Text that is not valid UTF-8 is returned unchanged, with its escapes unresolved.
    if (!units)
        return std::string(text);
    const std::u16string& u = *units;
    std::u16string out;
    out.reserve(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
        // A backslash that ends the text has nothing to escape and stays.
        if (u[i] != '\\' || i + 1 == u.size()) {
            out += u[i];
            continue;
        }
        const char16_t e = u[++i];
        switch (e) {
        case 'u':
        case 'U': {
            // Up to four hex digits make one UTF-16 unit.
            unsigned value = 0;
            int digits = 0;
            while (digits < 4 && i + 1 < u.size() && hexDigitValue(u[i + 1]) >= 0) {
                value = value * 16 + static_cast<unsigned>(hexDigitValue(u[++i]));
                ++digits;
            }
            out += static_cast<char16_t>(value);
            break;
        }
        case 'a': out += u'\a'; break;
        case 'b': out += u'\b'; break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'v': out += u'\v'; break;
        default:
            if (e >= '0' && e <= '7') {
                unsigned value = static_cast<unsigned>(e - '0');
                // Takes at most two more octal digits: "\101" is 65, "A". Three digits can reach
                // 511, hence the mask to one byte below.
                for (int k = 0; k < 2 && i + 1 < u.size() && u[i + 1] >= '0' && u[i + 1] <= '7'; ++k)
                    value = value * 8 + static_cast<unsigned>(u[++i] - '0');
                out += static_cast<char16_t>(value & 0xFF);
            } else {
                out += e; // "\\", "\"" and any other character stand for themselves
            }
        }
    }
    std::string result = utf::fromUtf16(out);
    // These are four visible characters, which remain when the input had doubled backslashes;
    // single escapes have already become real control characters. The search goes on one past the
    // line feed just put in.
    static const std::string crlf = "\\r\\n";
    for (std::size_t at = result.find(crlf); at != std::string::npos; at = result.find(crlf, at + 1))
        result.replace(at, crlf.size(), "\n");
    return result;
}

std::string Utils::getCurrentTime() { return formatLocalTime(nowSeconds(), "%Y-%m-%d %H:%M:%S"); }

std::string Utils::getcurentTimer()
{
    char out[32];
    std::snprintf(out, sizeof out, "%llu", static_cast<unsigned long long>(nowSeconds()));
    return out;
}

std::optional<std::string> Utils::getIP() { return platform::localIPv4(); }

std::string Utils::getCountryCode() { return platform::localeCountryCode(); }

std::string Utils::getIDFA() { return DeviceIDTool::getIDFA(); }

void Utils::createOrangeButton(Button& b)
{
    b.cornerRadius = 4;
    b.clipsToBounds = true;
    // Only the highlighted state gets a picture; the other states keep what the caller has set.
    b.setBackgroundImage(createImageWithColor(Color::rgb255(201, 88, 13)), ControlState::Highlighted);
}

void Utils::createBlueButton(Button& b)
{
    b.cornerRadius = 4;
    b.clipsToBounds = true;
    b.setBackgroundImage(createImageWithColor(Color::rgb255(81, 155, 34)), ControlState::Highlighted);
}

ImagePtr Utils::createImageWithColor(const Color& c)
{
    auto image = std::make_shared<Image>();
    image->fill = c;
    // One unit of plain colour, given by fill and size; no picture file is loaded.
    image->size = {1, 1};
    return image;
}

} // namespace sdk
