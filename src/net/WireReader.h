// Little-endian reads from a received payload. A read past the end answers
// zero and marks the reader bad; handlers check bad() once, after reading.
#pragma once

#include <cstdint>
#include <cstring>

class WireReader {
public:
    WireReader(const void* data, int len)
        : p_(static_cast<const unsigned char*>(data)), len_(data && len > 0 ? len : 0)
    {}

    std::int32_t i32() { return static_cast<std::int32_t>(uint(4)); }
    std::int16_t i16() { return static_cast<std::int16_t>(uint(2)); }
    std::uint8_t u8() { return static_cast<std::uint8_t>(uint(1)); }
    void skip(int n)
    {
        if (!fits(n))
            return;
        pos_ += n;
    }
    // A packed record copied out of the payload (zeroed when it does not fit).
    template <class T>
    T record()
    {
        T out{};
        if (fits(int(sizeof(T)))) {
            std::memcpy(static_cast<void*>(&out), p_ + pos_, sizeof(T));
            pos_ += int(sizeof(T));
        }
        return out;
    }

    int pos() const { return pos_; }
    int remaining() const { return len_ - pos_; }
    bool bad() const { return bad_; }

private:
    bool fits(int n)
    {
        if (n < 0 || n > len_ - pos_) {
            bad_ = true;
            pos_ = len_;
            return false;
        }
        return true;
    }
    std::uint32_t uint(int n)
    {
        if (!fits(n))
            return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= std::uint32_t(p_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }

    const unsigned char* p_;
    int len_;
    int pos_ = 0;
    bool bad_ = false;
};
