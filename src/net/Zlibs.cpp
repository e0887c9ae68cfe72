/*
 * Registers a module that wraps zlib's one-shot calls, where *dstLen carries the capacity of dst
 * in and, only on success, the number of bytes written out.
 */
#include "net/Zlibs.h"

#include "core/plug/ModuleRegistrar.h"

#include <zlib.h>

namespace {
void* createZlibs() { return static_cast<I_Zlibs*>(new Zlibs()); }
// Undoes the casts of createZlibs in reverse, since a void* must return to the exact pointer type
// it came from.
void freeZlibs(void* p) { delete static_cast<Zlibs*>(static_cast<I_Zlibs*>(p)); }
ModuleRegistrar zlibsRegistrar("Zlibs", &createZlibs, &freeZlibs, &typeid(I_Zlibs));

// Lengths come from the wire: a negative one is refused before zlib sees it.
bool lengthsUsable(void* dst, const int* dstLen, const void* src, int srcLen)
{
    return dst && dstLen && *dstLen >= 0 && srcLen >= 0 && (src || srcLen == 0);
}
} // namespace

bool Zlibs::init() { return true; }

bool Zlibs::compress(void* dst, int* dstLen, const void* src, int srcLen)
{
    if (!lengthsUsable(dst, dstLen, src, srcLen))
        return false;
    uLongf out = static_cast<uLongf>(*dstLen);
    static const Bytef empty = 0;
    const Bytef* in = src ? static_cast<const Bytef*>(src) : &empty;
    // Level 1 favours speed over size. A dst that is too small fails here and leaves *dstLen
    // unchanged.
    if (::compress2(static_cast<Bytef*>(dst), &out, in, static_cast<uLong>(srcLen), 1) != Z_OK)
        return false;
    *dstLen = static_cast<int>(out);
    return true;
}

bool Zlibs::uncompress(void* dst, int* dstLen, const void* src, int srcLen)
{
    if (!lengthsUsable(dst, dstLen, src, srcLen))
        return false;
    uLongf out = static_cast<uLongf>(*dstLen);
    static const Bytef empty = 0;
    const Bytef* in = src ? static_cast<const Bytef*>(src) : &empty;
    // Empty input passes the length check but is no complete zlib stream, so it returns false.
    if (::uncompress(static_cast<Bytef*>(dst), &out, in, static_cast<uLong>(srcLen)) != Z_OK)
        return false;
    *dstLen = static_cast<int>(out);
    return true;
}
