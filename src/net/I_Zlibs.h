// One-call zlib compression and inflation of whole buffers (RFC 1950 streams),
// used by the protocol clients for chunk data and compressed records.
#pragma once

class I_Zlibs {
public:
    virtual bool init() = 0;
    // *dstLen: capacity of dst on entry, the produced length on success.
    // On failure *dstLen keeps its value and dst holds nothing useful.
    virtual bool compress(void* dst, int* dstLen, const void* src, int srcLen) = 0;
    virtual bool uncompress(void* dst, int* dstLen, const void* src, int srcLen) = 0;

protected:
    // The module's free function deletes the concrete class.
    ~I_Zlibs() = default;
};
