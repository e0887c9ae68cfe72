/*
 * Hangs one box-emitter particle system under the active camera and takes it away again; start and
 * stop may be repeated, since active_ and node_ tell each what is left to do.
 */
#include "player/AirBubbles.h"

#include "base/Platform.h"

#include <irrlicht.h>

#include <string>

using namespace irr;

AirBubbles::AirBubbles(IrrlichtDevice* device) : device_(device) {}

AirBubbles::~AirBubbles() { stop(); }

int AirBubbles::start()
{
    if (active_)
        return 1;
    scene::ISceneManager* smgr = device_ ? device_->getSceneManager() : nullptr;
    // Leaving before active_ is set lets a later start try again once there is a scene manager.
    if (!smgr)
        return 1;
    active_ = true;
    scene::ICameraSceneNode* camera = smgr->getActiveCamera();
    node_ = smgr->addParticleSystemSceneNode(false, camera, -1, core::vector3df(0, 0, 100));
    if (!node_)
        return 1;
    // The scene holds its own reference; this second one keeps node_ valid even if the scene is
    // cleared first, and stop gives it back after the remove.
    node_->grab();
    scene::IParticleEmitter* em =
        node_->createBoxEmitter(core::aabbox3df(-70, 0, -70, 70, 10, 70), core::vector3df(0, 0.06f, 0), 2, 3,
                                video::SColor(0, 255, 255, 255), video::SColor(0, 255, 255, 255), 2000, 3000, 0,
                                core::dimension2df(20, 20), core::dimension2df(30, 30));
    node_->setEmitter(em);
    em->drop();
    scene::IParticleAffector* fade = node_->createFadeOutParticleAffector(video::SColor(0, 0, 0, 0), 1000);
    node_->addAffector(fade);
    fade->drop();
    node_->setScale(core::vector3df(2, 2, 2));
    node_->setMaterialFlag(video::EMF_LIGHTING, false);
    node_->setMaterialFlag(video::EMF_ZWRITE_ENABLE, false);
    const std::string picture = std::string(platform::resourceRoot()) + "media/icon/particle/airbubbles.jpg";
    node_->setMaterialTexture(0, device_->getVideoDriver()->getTexture(picture.c_str()));
    // With additive blending black adds nothing to the screen, which stands in for the alpha
    // channel a JPEG cannot have.
    node_->setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
    return 1;
}

int AirBubbles::stop()
{
    active_ = false;
    if (node_) {
        node_->remove();
        node_->drop();
        node_ = nullptr;
    }
    return 0;
}
