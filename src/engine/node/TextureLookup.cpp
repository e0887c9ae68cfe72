#include "engine/node/TextureLookup.h"

#include <utility>

namespace engine {

namespace {
TextureLookup& lookupSlot()
{
    static TextureLookup slot;
    return slot;
}
} // namespace

void setTextureLookup(TextureLookup lookup)
{
    lookupSlot() = std::move(lookup);
}

irr::video::ITexture* engineTextureOf(I_Texture* texture)
{
    auto& lookup = lookupSlot();
    if (!texture || !lookup)
        return nullptr;
    return lookup(texture);
}

} // namespace engine
