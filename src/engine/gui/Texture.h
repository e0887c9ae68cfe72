/*
 * Draws a picture from the driver's cache, stretched to a given rectangle.
 */
#pragma once

#include "engine/gui/I_Texture.h"

namespace irr {
namespace video {
class IVideoDriver;
}
} // namespace irr

// I_Texture on the driver's texture cache.
class Texture : public I_Texture {
public:
    explicit Texture(irr::video::IVideoDriver* driver);
    ~Texture() override;

    bool load(const wchar_t* path) override;
    void draw(int x, int y, int w, int h) override;
    // Also takes the texture out of the driver's cache, then deletes the object, which must come
    // from new.
    void release() override;
    void getSize(int* width, int* height) override;

private:
    irr::video::IVideoDriver* driver_;
};
