/*
 * Does all its work from event handlers registered in the constructor. The InWater event only
 * stores a flag; each later SceneDrawn event reads it and paints the overlay over the finished
 * scene. Both handlers answer false on every path, and a missing device, receiver or picture just
 * leaves out the part that needs it.
 */
#include "engine/MakeWater.h"

#include "engine/I_EventReceiver.h"
#include "engine/UserEvents.h"
#include "base/Platform.h"

#include <irrlicht.h>

#include <string>

using namespace irr;

MakeWater::MakeWater(IrrlichtDevice* device, I_EventReceiver* receiver)
    : device_(device), driver_(device ? device->getVideoDriver() : nullptr),
      sceneManager_(device ? device->getSceneManager() : nullptr)
{
    // The handlers capture this and stay registered as long as the receiver, so this object has to
    // outlive event delivery.
    if (receiver) {
        receiver->regKeyEvent([this](const xEvent::xKeyInput& k) { return onKey(k); });
        receiver->regUserEvent([this](int id, int value) { return onUserEvent(id, value); });
    }
    loadOverlay();
}

void MakeWater::loadOverlay()
{
    if (!driver_)
        return;
    std::string path = std::string(platform::resourceRoot()) + "media/water.png";
    // Ask the file system first: the texture cache logs an error for every miss,
    // and a missing overlay is asked for again every drawn frame.
    if (!device_->getFileSystem()->existFile(path.c_str()))
        return;
    overlay_ = driver_->getTexture(path.c_str());
}

bool MakeWater::onUserEvent(int id, int value)
{
    if (id == userevent::InWater) {
        underWater_ = value != 0;
    } else if (id == userevent::SceneDrawn && underWater_ && driver_) {
        if (!overlay_)
            loadOverlay();
        if (overlay_) {
            const core::dimension2du screen = driver_->getScreenSize();
            // The top-left 256 x 256 texels are stretched to the whole screen, so 1280 x 720
            // enlarges them 5 times across and about 2.8 times down. The final true applies the
            // texture's alpha, which lets the scene show through.
            driver_->draw2DImage(
                overlay_, core::rect<s32>(0, 0, static_cast<s32>(screen.Width), static_cast<s32>(screen.Height)),
                core::rect<s32>(0, 0, 256, 256), nullptr, nullptr, true);
        }
    }
    return false;
}

bool MakeWater::onKey(const xEvent::xKeyInput& key)
{
    if (key.Key != KEY_KEY_X || !key.PressedDown || !key.Control || !sceneManager_)
        return false;
    scene::ICameraSceneNode* camera = sceneManager_->getActiveCamera();
    core::vector3df at = camera ? camera->getAbsolutePosition() : core::vector3df();
    scene::ILightSceneNode* light =
        sceneManager_->addLightSceneNode(nullptr, at, video::SColorf(6.7f, 1.7f, 1.7f, 0.f), 500.f, -1);
    if (light)
        light->setLightType(video::ELT_POINT);
    return false;
}
