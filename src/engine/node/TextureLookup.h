// How a node wrapper reaches the driver texture behind an I_Texture handle.
// The texture wrapper installs the lookup; until then a handle resolves to no
// texture (the layer is cleared).
#pragma once

#include <functional>

class I_Texture;
namespace irr { namespace video { class ITexture; } }

namespace engine {

using TextureLookup = std::function<irr::video::ITexture*(I_Texture*)>;

void setTextureLookup(TextureLookup lookup);
irr::video::ITexture* engineTextureOf(I_Texture* texture);

} // namespace engine
