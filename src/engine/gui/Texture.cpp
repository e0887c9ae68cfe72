#include "engine/gui/Texture.h"

#include "engine/node/EnginePath.h"

#include <irrlicht.h>

using namespace irr;

Texture::Texture(video::IVideoDriver* driver) : driver_(driver) {}

bool Texture::load(const wchar_t* path)
{
    const std::string narrow = engine::toEnginePath(path);
    video::ITexture* found = (driver_ && !narrow.empty()) ? driver_->getTexture(narrow.c_str()) : nullptr;
    // Our own reference: another wrapper's release of the same path must not
    // leave this one pointing at a freed texture.
    if (found)
        found->grab();
    if (texture_)
        texture_->drop();
    texture_ = found;
    return texture_ != nullptr;
}

// Sizes are the picture's own: a driver without non-power-of-two textures
// pads the texture, but the engine's 2-D drawing measures in picture pixels.
void Texture::draw(int x, int y, int w, int h)
{
    if (!texture_ || !driver_)
        return;
    const core::dimension2d<u32> size = texture_->getOriginalSize();
    driver_->draw2DImage(texture_, core::rect<s32>(x, y, x + w, y + h),
                         core::rect<s32>(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)),
                         nullptr, nullptr, true);
}

void Texture::release()
{
    if (texture_ && driver_)
        driver_->removeTexture(texture_);
    delete this;
}

Texture::~Texture()
{
    if (texture_)
        texture_->drop();
}

void Texture::getSize(int* width, int* height)
{
    core::dimension2d<u32> size;
    if (texture_)
        size = texture_->getOriginalSize();
    if (width)
        *width = static_cast<int>(size.Width);
    if (height)
        *height = static_cast<int>(size.Height);
}
