#include "net/GbkCut.h"

std::size_t gbkCutLength(const char* s, std::size_t len, std::size_t maxBytes)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    std::size_t pos = 0;
    while (pos < len) {
        std::size_t width = 1;
        if (p[pos] >= 0x81 && p[pos] <= 0xFE) {
            // Two bytes, or four when the second is a digit (GB18030 extension).
            width = (pos + 1 < len && p[pos + 1] >= 0x30 && p[pos + 1] <= 0x39) ? 4 : 2;
        }
        if (pos + width > maxBytes || pos + width > len)
            break;
        pos += width;
    }
    return pos;
}
