/*
 * Converts between bytes and Base64 text, sharing one alphabet: encode indexes it directly, decode
 * goes through a reverse table derived from it. Both work in groups of 24 bits, three bytes
 * against four characters, and treat a shorter last group separately.
 */
#include "sdk/util/Base64.h"

#include <array>
#include <cstdint>

namespace sdk::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

// Built on first use and kept for the life of the process.
const std::array<std::uint8_t, 256>& table()
{
    // Maps a character's byte value to its 6-bit value. Entries outside the alphabet keep
    // kInvalid, which cannot clash with a real value as those end at 63.
    static const std::array<std::uint8_t, 256> t = [] {
        std::array<std::uint8_t, 256> a{};
        a.fill(kInvalid);
        for (int i = 0; i < 64; ++i)
            a[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
        return a;
    }();
    return t;
}

bool skipped(unsigned char c) { return c == '=' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

std::string encode(std::string_view in)
{
    std::string out;
    // Exact output size, rounded up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        const std::uint32_t v = (static_cast<unsigned char>(in[i]) << 16) |
                                (static_cast<unsigned char>(in[i + 1]) << 8) | static_cast<unsigned char>(in[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = in.size() - i;
    // One byte fills 8 of 12 bits, the rest being zero: "A" (0x41) gives the values 16 and 16,
    // hence "QQ==".
    if (rest == 1) {
        const std::uint32_t v = static_cast<unsigned char>(in[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> decode(std::string_view text)
{
    const auto& t = table();
    std::string out;
    // The extra 2 covers the bytes of an incomplete last group: 7 characters give 3 + 2 = 5 bytes.
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t acc = 0;
    int have = 0;
    for (unsigned char c : text) {
        if (c >= 0x80)
            return std::nullopt;
        if (skipped(c))
            continue;
        const std::uint8_t v = t[c];
        if (v == kInvalid)
            return std::nullopt;
        acc = (acc << 6) | v;
        if (++have == 4) {
            out += static_cast<char>((acc >> 16) & 0xFF);
            out += static_cast<char>((acc >> 8) & 0xFF);
            out += static_cast<char>(acc & 0xFF);
            acc = 0;
            have = 0;
        }
    }
    // A single character carries 6 bits, too few for a byte.
    if (have == 1)
        return std::nullopt;
    // Two characters hold 12 bits, one byte and 4 fill bits; three hold 18, two bytes and 2 fill
    // bits. The shifts drop the fill.
    if (have == 2) {
        out += static_cast<char>((acc >> 4) & 0xFF);
    } else if (have == 3) {
        out += static_cast<char>((acc >> 10) & 0xFF);
        out += static_cast<char>((acc >> 2) & 0xFF);
    }
    return out;
}

} // namespace sdk::base64
