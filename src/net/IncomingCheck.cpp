#include "net/IncomingCheck.h"

#include "net/GbkCut.h"
#include "net/WireReader.h"

#include <cstring>

namespace {

// A count at offset 0 followed by `count` records of `size` bytes.
bool countFits(const char* p, int len, int size)
{
    WireReader r(p, len);
    const std::int64_t n = r.i32();
    return !r.bad() && n >= 0 && 4 + n * size <= len;
}

// Fixed minimum sizes of the catalogue, 0 where the message has its own rule
// or no size (the named message checks its own lengths).
int minimumSize(int id)
{
    switch (id) {
    case 5:
    case 29:
    case 136:
    case 158:
    case 159:
    case 165:
    case 177:
    case 181:
    case 210:
    case 231:
        return 4;
    case 129:
        return 1;
    case 130:
        return 6;
    case 133:
    case 164:
        return 20;
    case 138:
        return 23;
    case 139:
    case 169:
    case 163:
    case 168:
        return 12;
    case 140:
    case 157:
        return 16;
    case 143:
        return 21;
    case 156:
        return 44;
    case 161:
        return 20;
    case 170:
    case 184:
        return 84;
    case 173:
        return 89; // header and at least the text's NUL
    case 175:
        return 28;
    case 182:
        return 32;
    case 183:
        return 140;
    case 185:
        return 20;
    case 190:
        return 8;
    case 220:
        return 52;
    case 230:
        return 65;
    case 132:
        return 20;
    case 134:
        return 92;
    case 141:
    case 142:
    case 162:
    case 166:
    case 176:
    case 180:
        return 4;
    default:
        return 0;
    }
}

} // namespace

void terminateGbkField(char* field, int size)
{
    if (size <= 0 || std::memchr(field, 0, std::size_t(size)))
        return;
    field[gbkCutLength(field, std::size_t(size), std::size_t(size - 1))] = '\0';
}

bool checkIncoming(int id, char* p, int len)
{
    if (len < minimumSize(id))
        return false;
    switch (id) {
    case 141:
        return countFits(p, len, 32);
    case 142:
        return countFits(p, len, 23);
    case 166:
        return countFits(p, len, 44);
    case 176:
        return countFits(p, len, 28);
    case 162:
    case 180: {
        // n < 1 is a valid empty batch; a positive count must fit.
        WireReader r(p, len);
        const std::int32_t n = r.i32();
        return n < 1 || countFits(p, len, id == 162 ? 20 : 28);
    }
    case 185: {
        WireReader r(p, len);
        r.skip(16);
        const std::int64_t n = r.i32();
        return n >= 0 && 20 + n <= len;
    }
    case 134:
        terminateGbkField(p + 4, 32);
        return true;
    case 184:
        terminateGbkField(p + 4, 76);
        return true;
    case 173:
        terminateGbkField(p + 16, 64);
        terminateGbkField(p + 88, len - 88);
        return true;
    default:
        return true;
    }
}
