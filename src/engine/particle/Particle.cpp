/*
 * Builds a particle system from a ParticleDesc: create adds the node, gives it a box emitter and a
 * fade-out, then places it and sets its material. stop takes the node out of the scene but leaves
 * the handle usable, so create may follow again.
 */
#include "engine/particle/Particle.h"

#include "engine/node/EnginePath.h"
#include "engine/particle/ParticleDesc.h"

#include <irrlicht.h>

using namespace irr;

Particle::Particle(EngineBlock& block) : BaseNodeImpl(block, nullptr) {}

bool Particle::create(const ParticleDesc* desc)
{
    scene::ISceneManager* smgr = sceneManager();
    if (!desc || !smgr)
        return false;
    // The first false leaves out the engine's default emitter, as one is made from the description
    // below.
    scene::IParticleSystemSceneNode* ps = smgr->addParticleSystemSceneNode(
        false, nullptr, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0), core::vector3df(1, 1, 1));
    bindNode(ps);
    if (!ps)
        return false;

    const core::aabbox3df box(static_cast<f32>(desc->boxMinX), static_cast<f32>(desc->boxMinY),
                              static_cast<f32>(desc->boxMinZ), static_cast<f32>(desc->boxMaxX),
                              static_cast<f32>(desc->boxMaxY), static_cast<f32>(desc->boxMaxZ));
    // Negative counts and lifetimes have no meaning to the engine's unsigned fields.
    const auto count = [](int v) { return static_cast<u32>(v < 0 ? 0 : v); };
    // minSize and maxSize each serve as width and height, so the particles are square. A count of
    // -5 goes in as 0.
    scene::IParticleEmitter* emitter = ps->createBoxEmitter(
        box, core::vector3df(desc->dirX, desc->dirY, desc->dirZ), count(desc->minPerSecond),
        count(desc->maxPerSecond), video::SColor(255, 0, 0, 0), video::SColor(255, 255, 255, 255),
        count(desc->minLifeMs), count(desc->maxLifeMs), desc->maxAngle,
        core::dimension2df(static_cast<f32>(desc->minSize), static_cast<f32>(desc->minSize)),
        core::dimension2df(static_cast<f32>(desc->maxSize), static_cast<f32>(desc->maxSize)));
    if (!emitter)
        return false;
    ps->setEmitter(emitter);
    // The system holds its own reference after setEmitter; ours from the create call is given
    // back. The affector below follows the same rule.
    emitter->drop();

    // Particles fade over the last 1000 ms of their life. The target is black, which adds nothing
    // under the additive material set below, so they vanish smoothly.
    scene::IParticleAffector* fade = ps->createFadeOutParticleAffector(video::SColor(0, 0, 0, 0), 1000);
    if (fade) {
        ps->addAffector(fade);
        fade->drop();
    }

    ps->setPosition(
        core::vector3df(static_cast<f32>(desc->x), static_cast<f32>(desc->y), static_cast<f32>(desc->z)));
    ps->setScale(core::vector3df(desc->scaleX, desc->scaleY, desc->scaleZ));
    ps->setMaterialFlag(video::EMF_LIGHTING, false);
    // Without depth writes the see-through particles do not hide one another or what is drawn
    // after them.
    ps->setMaterialFlag(video::EMF_ZWRITE_ENABLE, false);

    const std::string path = engine::toEnginePath(desc->texture);
    // A missing texture does not fail create: the effect is then drawn untextured.
    video::ITexture* tex = path.empty() ? nullptr : smgr->getVideoDriver()->getTexture(path.c_str());
    ps->setMaterialTexture(0, tex);
    ps->setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
    return true;
}

bool Particle::stop()
{
    if (node_) {
        // The node leaves the scene first, while our reference still keeps it valid; then that is
        // released. A second stop finds no node and does nothing.
        node_->remove();
        bindNode(nullptr);
    }
    return true;
}
