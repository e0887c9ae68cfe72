/*
 * Declares the block copier, whose fields keep the rectangle from setRect until cover uses it;
 * zero sizes make cover do nothing.
 */
#pragma once

#include "engine/render/I_ImgCover.h"

class ImgCover : public I_ImgCover {
public:
    bool selfTest() override;
    void setRect(int destWidth, int destHeight, int blockWidth, int blockHeight, int x, int y) override;
    void cover(void* dest, const void* block) override;
    void release() override {}

private:
    int destWidth_ = 0;
    int destHeight_ = 0;
    int blockWidth_ = 0;
    int blockHeight_ = 0;
    int x_ = 0;
    int y_ = 0;
};
