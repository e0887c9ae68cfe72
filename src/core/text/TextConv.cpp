/*
 * Converts text between wchar_t, UTF-8 and GBK through iconv, with one helper doing the work for
 * every public function. The pointer forms check the caller's byte count, measure the input and
 * pass both on. The string forms allocate a buffer for the longest possible result and read it
 * back up to the first null, so text after an embedded null is dropped. Each call opens and closes
 * its own descriptor, and no state is kept between calls.
 */
#include "core/text/TextConv.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <vector>

namespace {

// Converts `inBytes` bytes into `out`, keeping `reserve` bytes at the end for
// the terminator. Returns the number of bytes written.
size_t convert(const char* to, const char* from, const void* in, size_t inBytes, void* out, size_t outBytes,
               size_t reserve)
{
    if (!out || outBytes == 0)
        return 0;
    // The zero fill is what terminates the result: the reserved tail is never written, and every
    // early return below leaves an empty string.
    std::memset(out, 0, outBytes);
    if (!in || outBytes <= reserve)
        return 0;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0;
    // iconv takes a non-const pointer to the input but only advances it.
    char* inPtr = const_cast<char*>(static_cast<const char*>(in));
    size_t inLeft = inBytes;
    char* outPtr = static_cast<char*>(out);
    size_t outLeft = outBytes - reserve;
    // The result is ignored on purpose of the stopping rules: on bad input or a full buffer iconv
    // has already advanced the pointers past the converted part, which is kept.
    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    return (outBytes - reserve) - outLeft;
}

// A usable size for a wide buffer: whole wchar_t cells, one kept for the terminator.
size_t wideReserve(int outBytes) { return sizeof(wchar_t) + static_cast<size_t>(outBytes) % sizeof(wchar_t); }

} // namespace

void gbkToWcsRaw(const char* gbk, wchar_t* out, int outBytes)
{
    // Must come before the size becomes a size_t, where a negative count would turn into a huge
    // one.
    if (outBytes <= 0)
        return;
    size_t len = gbk ? std::strlen(gbk) + 1 : 0;
    // With a 4-byte wchar_t and outBytes of 10, the reserve is 4 + 2 = 6, so one character fits
    // and a whole zero cell follows it.
    convert("WCHAR_T", "GBK", gbk, len, out, outBytes, wideReserve(outBytes));
}

void wcsToGbkRaw(const wchar_t* wide, char* out, int outBytes)
{
    if (outBytes <= 0)
        return;
    size_t len = wide ? (std::wcslen(wide) + 1) * sizeof(wchar_t) : 0;
    convert("GBK", "WCHAR_T", wide, len, out, outBytes, 1);
}

int gbkToWcs(const char* gbk, wchar_t* out, int outBytes)
{
    gbkToWcsRaw(gbk, out, outBytes);
    // The result is 1 whatever happened, so it tells callers nothing about truncation or failure.
    return 1;
}

int wcsToGbk(const wchar_t* wide, char* out, int outBytes)
{
    wcsToGbkRaw(wide, out, outBytes);
    return 1;
}

int utf8ToWcs(const char* utf8, int count, wchar_t* out, int outBytes)
{
    if (outBytes <= 0)
        return 1;
    // The count is in bytes and the input needs no terminator; a null pointer or a count of 0 or
    // less gives an empty result.
    size_t len = (utf8 && count > 0) ? static_cast<size_t>(count) : 0;
    convert("WCHAR_T", "UTF-8", utf8, len, out, outBytes, wideReserve(outBytes));
    return 1;
}

void wcsToUtf8(const wchar_t* wide, char* out, int outBytes)
{
    if (outBytes <= 0)
        return;
    size_t len = wide ? (std::wcslen(wide) + 1) * sizeof(wchar_t) : 0;
    convert("UTF-8", "WCHAR_T", wide, len, out, outBytes, 1);
}

std::wstring utf8ToWide(const std::string& utf8)
{
    // Each character takes at least one byte in UTF-8, so one cell per byte plus the terminator is
    // enough.
    std::vector<wchar_t> buf(utf8.size() + 1);
    convert("WCHAR_T", "UTF-8", utf8.data(), utf8.size(), buf.data(), buf.size() * sizeof(wchar_t),
            sizeof(wchar_t));
    return std::wstring(buf.data());
}

std::string wideToUtf8(const std::wstring& wide)
{
    // A character takes at most 4 bytes in UTF-8: 3 wide characters get 13 bytes, terminator
    // included.
    std::vector<char> buf(wide.size() * 4 + 1);
    convert("UTF-8", "WCHAR_T", wide.data(), wide.size() * sizeof(wchar_t), buf.data(), buf.size(), 1);
    return std::string(buf.data());
}

std::wstring gbkToWide(const std::string& gbk)
{
    std::vector<wchar_t> buf(gbk.size() + 1);
    convert("WCHAR_T", "GBK", gbk.data(), gbk.size(), buf.data(), buf.size() * sizeof(wchar_t), sizeof(wchar_t));
    return std::wstring(buf.data());
}

std::string wideToGbk(const std::wstring& wide)
{
    // GBK uses at most 2 bytes per character, so 3 wide characters get 7 bytes.
    std::vector<char> buf(wide.size() * 2 + 1);
    convert("GBK", "WCHAR_T", wide.data(), wide.size() * sizeof(wchar_t), buf.data(), buf.size(), 1);
    return std::string(buf.data());
}
