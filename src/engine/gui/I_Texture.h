// A driver texture loaded from a file, for GUI images and direct 2-D drawing.
// Made empty by the engine facade's createTexture; ends with release().
#pragma once

namespace irr {
namespace video {
class ITexture;
}
} // namespace irr

class I_Texture {
public:
    virtual bool load(const wchar_t* path) = 0;
    virtual void draw(int x, int y, int w, int h) = 0;
    virtual void release() = 0;
    virtual void getSize(int* width, int* height) = 0;
    virtual ~I_Texture() = default;

    // The engine texture (null until a successful load).
    irr::video::ITexture* engineTexture() const { return texture_; }

protected:
    irr::video::ITexture* texture_ = nullptr;
};
