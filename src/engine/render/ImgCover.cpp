/*
 * Copies a block of 4-byte pixels into a destination picture, reversing the order of its rows.
 * setRect stores the sizes and position that cover later applies to its two buffers, so it must
 * run first: with the initial zero sizes cover writes nothing.
 */
#include "engine/render/ImgCover.h"

#include "core/plug/Plug.h"

#include <cstdint>
#include <cstring>
#include <vector>

PLUG_REGISTER_MODULE(ImgCover, I_ImgCover)

bool ImgCover::selfTest()
{
    std::vector<std::uint32_t> dest(858u * 481u), block(293u * 216u);
    setRect(858, 481, 293, 216, 100, 100);
    cover(dest.data(), block.data());
    return true;
}

void ImgCover::setRect(int destWidth, int destHeight, int blockWidth, int blockHeight, int x, int y)
{
    destWidth_ = destWidth;
    destHeight_ = destHeight;
    blockWidth_ = blockWidth;
    blockHeight_ = blockHeight;
    x_ = x;
    y_ = y;
}

void ImgCover::cover(void* dest, const void* block)
{
    if (!dest || !block || blockWidth_ <= 0 || blockHeight_ <= 0 || destWidth_ <= 0 || destHeight_ <= 0)
        return;
    // The atlas and the pictures come from files: clip to the destination
    // rather than trust the caller's arithmetic.
    const int j0 = x_ < 0 ? -x_ : 0;
    // For a 293-wide block at x_ = 800 in an 858-wide destination, j1 is 58.
    const int j1 = x_ + blockWidth_ > destWidth_ ? destWidth_ - x_ : blockWidth_;
    if (j1 <= j0)
        return;
    auto* d = static_cast<std::uint8_t*>(dest);
    const auto* s = static_cast<const std::uint8_t*>(block);
    for (int i = 0; i < blockHeight_; ++i) {
        const int row = y_ + i;
        if (row < 0 || row >= destHeight_)
            continue;
        // The block is read from its last row back: in a 216-row block, i = 0 reads row 215.
        const std::uint8_t* from =
            s + (std::size_t(blockHeight_ - 1 - i) * std::size_t(blockWidth_) + std::size_t(j0)) * 4;
        std::uint8_t* to = d + (std::size_t(row) * std::size_t(destWidth_) + std::size_t(x_ + j0)) * 4;
        std::memcpy(to, from, std::size_t(j1 - j0) * 4);
    }
}
