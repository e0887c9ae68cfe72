/*
 * Finds the driver texture of a handle through one replaceable, process-wide function. An empty
 * function brings back the handle's own engineTexture(), and a null handle gives null without
 * asking either.
 */
#include "engine/node/TextureLookup.h"

#include "engine/gui/I_Texture.h"

#include <utility>

namespace engine {

namespace {
TextureLookup& lookupSlot()
{
    static TextureLookup slot;
    return slot;
}
} // namespace

void setTextureLookup(TextureLookup lookup) { lookupSlot() = std::move(lookup); }

irr::video::ITexture* engineTextureOf(I_Texture* texture)
{
    auto& lookup = lookupSlot();
    if (!texture)
        return nullptr;
    return lookup ? lookup(texture) : texture->engineTexture();
}

} // namespace engine
