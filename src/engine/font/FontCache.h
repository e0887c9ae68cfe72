// The process-wide cache of GUI fonts, one face and font per pixel size, made
// on first use. Texts of one size share one font; the engine facade frees a
// size that nobody uses any more, and a device going away clears the cache.
#pragma once

namespace irr {
class IrrlichtDevice;
namespace gui {
class IGUIFont;
}
} // namespace irr

class CGUIFreetypeFont;
class CGUITTFace;

namespace fontcache {

// The font of `size` pixels on `device` (built on first use). A cache built
// for another device is cleared first. Null without a device or for size <= 0.
CGUIFreetypeFont* getFont(irr::IrrlichtDevice* device, int size);

// The cached face of that size, or null.
CGUITTFace* findFace(int size);

// Frees the face of `size` when it is cached, differs from `keepSize` and its
// font has no user besides the face. True when it was freed.
bool releaseFont(int size, int keepSize);

// Builds the font of `size` and makes it the GUI skin's default font.
irr::gui::IGUIFont* installSkinFont(irr::IrrlichtDevice* device, int size);

// Frees every cached face (before the device is dropped).
void clear();

} // namespace fontcache
