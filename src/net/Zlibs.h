/*
 * Declares a final implementation of the I_Zlibs interface, overriding its init, compress and
 * uncompress.
 */
#pragma once

#include "net/I_Zlibs.h"

class Zlibs final : public I_Zlibs {
public:
    bool init() override;
    bool compress(void* dst, int* dstLen, const void* src, int srcLen) override;
    bool uncompress(void* dst, int* dstLen, const void* src, int srcLen) override;
};
