// Copies a block of 32-bit pixels into a larger picture at a position, the
// block read bottom-up. The chunk scene node uses a fresh instance for every
// dig-crack update, to put a cube's own picture into the atlas's crack cell.
#pragma once

class I_ImgCover {
public:
    // Always true; a self-check on scratch pictures that nothing else calls.
    virtual bool selfTest() = 0;
    // Destination size, block size and where the block's first row and column land.
    virtual void setRect(int destWidth, int destHeight, int blockWidth, int blockHeight, int x, int y) = 0;
    // Rows are width x 4 bytes, one after another. Only the part of the block
    // that lies inside the destination is written.
    virtual void cover(void* dest, const void* block) = 0;
    virtual void release() = 0;
    virtual ~I_ImgCover() = default;
};
