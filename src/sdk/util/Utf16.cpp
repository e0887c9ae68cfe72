/*
 * Converts between UTF-8, UTF-16 and code points, trims texts and splits them into the sequences a
 * reader sees as single characters. UTF-8 is read through next(), which moves its index past one
 * whole code point or reports a malformed one; UTF-16 is read through at(), which joins surrogate
 * pairs. The two converters from UTF-8 give up at the first malformed byte, while the length count
 * and the trimming step over it and go on. No state is kept between calls.
 */
#include "sdk/util/Utf16.h"

namespace sdk::utf {
namespace {

// One code point from UTF-8 at `i`; false on a malformed sequence.
bool next(std::string_view s, std::size_t& i, char32_t& cp)
{
    // The caller must pass an index inside the text. On false the index has not moved, so a caller
    // that wants to go on has to step past the bad byte itself.
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    }
    if ((b0 & 0xE0) == 0xC0) {
        cp = b0 & 0x1F;
        extra = 1;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        cp = b0 & 0x0F;
        extra = 2;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        cp = b0 & 0x07;
        extra = 3;
        min = 0x10000;
    } else {
        return false;
    }
    // Checked before the continuation bytes are read: a three-byte lead at index 4 needs index 6,
    // so a text of 6 bytes ends too early.
    if (i + extra >= s.size())
        return false;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // min is the smallest value that needs this length, so an overlong form such as C0 80 (value
    // 0, below 0x80) is refused. Leads F5 to F7 pass the mask above and are stopped by the upper
    // limit here.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    i += extra + 1;
    return true;
}

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

char32_t at(std::u16string_view u, std::size_t i, std::size_t& len)
{
    // A half without its partner comes back as it is, with len 1; fromUtf16() relies on
    // fromCodePoint() to turn it into U+FFFD.
    if (isHigh(u[i]) && i + 1 < u.size() && isLow(u[i + 1])) {
        len = 2;
        return 0x10000 + ((u[i] - 0xD800) << 10) + (u[i + 1] - 0xDC00);
    }
    len = 1;
    return u[i];
}

// Characters that stay with the one before them.
bool extends(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05BD) ||
           (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || (c >= 0x0E31 && c <= 0x0E3A && c != 0x0E32 && c != 0x0E33) ||
           (c >= 0x0E47 && c <= 0x0E4E) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           c == 0x200C || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0x302A && c <= 0x302F) ||
           (c >= 0x3099 && c <= 0x309A) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool regionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

} // namespace

std::optional<std::u32string> toCodePoints(std::string_view utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        if (!next(utf8, i, cp))
            return std::nullopt;
        out += cp;
    }
    return out;
}

std::optional<std::u16string> toUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        if (!next(utf8, i, cp))
            return std::nullopt;
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower
            // ten, 0x200, give DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

bool isValidUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        if (!next(bytes, i, cp))
            return false;
    }
    return true;
}

std::string fromCodePoint(char32_t cp)
{
    std::string out;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+4E16 splits into 4, 0x38 and 0x16 and comes out as E4 B8 96.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::string fromUtf16(std::u16string_view units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size();) {
        std::size_t len = 1;
        const char32_t cp = at(units, i, len);
        out += fromCodePoint(cp);
        i += len;
    }
    return out;
}

std::size_t utf16Length(std::string_view utf8)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        if (!next(utf8, i, cp)) {
            // next() leaves the index where it was, so without this step the loop would not end.
            ++i;
            ++n;
            continue;
        }
        n += cp >= 0x10000 ? 2 : 1;
    }
    return n;
}

bool isWhitespaceOrNewline(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trimWhitespaceAndNewlines(std::string_view utf8)
{
    // Walk code points; bytes that are not UTF-8 are never white space.
    std::size_t begin = 0, end = 0;
    bool seen = false;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t at = i;
        char32_t cp = 0;
        if (!next(utf8, i, cp)) {
            i = at + 1;
            // Stands in for the bad byte; any value that is not white space would do, since the
            // result is cut from the original bytes.
            cp = 0xFFFD;
        }
        if (!isWhitespaceOrNewline(cp)) {
            if (!seen)
                begin = at;
            seen = true;
            // Moves on with each character that is not white space, so inner blanks stay: " a b "
            // gives begin 1 and end 4, hence "a b".
            end = i;
        }
    }
    return seen ? std::string(utf8.substr(begin, end - begin)) : std::string();
}

std::vector<Sequence> composedSequences(std::u16string_view u)
{
    std::vector<Sequence> out;
    std::size_t i = 0;
    while (i < u.size()) {
        const std::size_t start = i;
        std::size_t len = 1;
        const char32_t base = at(u, i, len);
        i += len;
        // A carriage return with its line feed is one sequence of two units.
        if (base == '\r' && i < u.size() && u[i] == '\n') {
            ++i;
        } else if (regionalIndicator(base) && i < u.size()) {
            // Regional indicators are taken in pairs, so four in a row make two flags of four
            // units each and not one of eight.
            const char32_t second = at(u, i, len);
            if (regionalIndicator(second))
                i += len;
        }
        while (i < u.size()) {
            const char32_t c = at(u, i, len);
            if (c == 0x200D) {
                // A joiner keeps the character after it in the sequence.
                i += len;
                if (i < u.size()) {
                    // Called for the length alone, so that a surrogate pair after the joiner is
                    // taken whole: two such characters with a joiner between them make 2 + 1 + 2 =
                    // 5 units.
                    at(u, i, len);
                    i += len;
                }
            } else if (extends(c)) {
                i += len;
            } else {
                break;
            }
        }
        out.push_back({start, i - start});
    }
    return out;
}

} // namespace sdk::utf
