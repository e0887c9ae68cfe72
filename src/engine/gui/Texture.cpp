#include "engine/gui/Texture.h"

#include "engine/node/EnginePath.h"

#include <irrlicht.h>

using namespace irr;

Texture::Texture(video::IVideoDriver* driver) : m_driver(driver) {}

bool Texture::load(const wchar_t* path)
{
    const std::string narrow = engine::toEnginePath(path);
    video::ITexture* found = (m_driver && !narrow.empty()) ? m_driver->getTexture(narrow.c_str()) : nullptr;
    // Our own reference: another wrapper's release of the same path must not
    // leave this one pointing at a freed texture.
    if (found)
        found->grab();
    if (m_texture)
        m_texture->drop();
    m_texture = found;
    return m_texture != nullptr;
}

// Sizes are the picture's own: a driver without non-power-of-two textures
// pads the texture, but the engine's 2-D drawing measures in picture pixels.
void Texture::draw(int x, int y, int w, int h)
{
    if (!m_texture || !m_driver)
        return;
    const core::dimension2d<u32> size = m_texture->getOriginalSize();
    m_driver->draw2DImage(m_texture, core::rect<s32>(x, y, x + w, y + h),
                          core::rect<s32>(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)),
                          nullptr, nullptr, true);
}

void Texture::release()
{
    if (m_texture && m_driver)
        m_driver->removeTexture(m_texture);
    delete this;
}

Texture::~Texture()
{
    if (m_texture)
        m_texture->drop();
}

void Texture::getSize(int* width, int* height)
{
    core::dimension2d<u32> size;
    if (m_texture)
        size = m_texture->getOriginalSize();
    if (width)
        *width = static_cast<int>(size.Width);
    if (height)
        *height = static_cast<int>(size.Height);
}
