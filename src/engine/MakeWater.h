// The underwater tint: while the player is in water (user event 11 non-zero)
// every frame stretches "media/water.png" over the screen between the scene
// and the GUI (user event 1). Control+X drops a reddish point light at the
// camera, a lighting test aid. Made by the engine when its window opens.
#pragma once

#include "engine/xEvent.h"

namespace irr {
class IrrlichtDevice;
namespace video {
class IVideoDriver;
class ITexture;
} // namespace video
namespace scene {
class ISceneManager;
}
} // namespace irr

class I_EventReceiver;

class MakeWater {
public:
    MakeWater(irr::IrrlichtDevice* device, I_EventReceiver* receiver);

    bool underWater() const { return underWater_; }
    irr::video::ITexture* overlay() const { return overlay_; }

private:
    bool onUserEvent(int id, int value);
    bool onKey(const xEvent::xKeyInput& key);
    void loadOverlay();

    irr::IrrlichtDevice* device_;
    irr::video::IVideoDriver* driver_;
    irr::scene::ISceneManager* sceneManager_;
    irr::video::ITexture* overlay_ = nullptr;
    bool underWater_ = false;
};
