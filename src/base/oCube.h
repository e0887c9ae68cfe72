// One cube record of a chunk: 5 bytes, exactly as the chunk formats carry it.
//   byte 0: bit 0 present, 1 hasExtra, 2 directBeam, 3 reserved, 4 opaque, 5-7 direction
//   bytes 1-2: type (little-endian)
//   bytes 3-4: data word (little-endian): bits 0-3 subId, 4-7 reserved,
//              8-11 skyLight, 12-15 blockLight
#pragma once

#include <cstdint>

struct oCube {
    std::uint8_t b[5];

    enum : std::uint8_t {
        Present = 0x01,
        HasExtra = 0x02,
        DirectBeam = 0x04,
        Reserved = 0x08,
        Opaque = 0x10,
    };

    bool present() const { return b[0] & Present; }
    bool hasExtra() const { return b[0] & HasExtra; }
    bool directBeam() const { return b[0] & DirectBeam; }
    bool opaque() const { return b[0] & Opaque; }
    int direction() const { return b[0] >> 5; }
    void setFlag(std::uint8_t flag, bool on) { b[0] = on ? (b[0] | flag) : (b[0] & ~flag); }
    void setDirection(int d) { b[0] = std::uint8_t((b[0] & 0x1F) | ((d & 7) << 5)); }

    int type() const { return b[1] | (b[2] << 8); }
    void setType(int t)
    {
        b[1] = std::uint8_t(t);
        b[2] = std::uint8_t(t >> 8);
    }

    std::uint16_t data() const { return std::uint16_t(b[3] | (b[4] << 8)); }
    void setData(std::uint16_t d)
    {
        b[3] = std::uint8_t(d);
        b[4] = std::uint8_t(d >> 8);
    }
    int subId() const { return b[3] & 0x0F; }
    void setSubId(int s) { b[3] = std::uint8_t((b[3] & 0xF0) | (s & 0x0F)); }
    int skyLight() const { return b[4] & 0x0F; }
    int blockLight() const { return b[4] >> 4; }
    void setSkyLight(int v) { b[4] = std::uint8_t((b[4] & 0xF0) | (v & 0x0F)); }
    void setBlockLight(int v) { b[4] = std::uint8_t((b[4] & 0x0F) | ((v & 0x0F) << 4)); }
};

static_assert(sizeof(oCube) == 5, "a cube record is 5 bytes");
static_assert(alignof(oCube) == 1, "cube records are packed");
