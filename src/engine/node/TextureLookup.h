// How a node wrapper reaches the driver texture behind an I_Texture handle:
// the handle's own engine texture, unless a test installs another lookup.
#pragma once

#include <functional>

class I_Texture;
namespace irr {
namespace video {
class ITexture;
}
} // namespace irr

namespace engine {

using TextureLookup = std::function<irr::video::ITexture*(I_Texture*)>;

void setTextureLookup(TextureLookup lookup);
irr::video::ITexture* engineTextureOf(I_Texture* texture);

} // namespace engine
