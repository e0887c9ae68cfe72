#pragma once

#include "engine/node/BaseNodeImpl.h"
#include "engine/particle/I_Particle.h"

namespace irr { namespace scene { class ISceneManager; } }

// I_Particle on an engine particle system with a box emitter and a fade-out.
class Particle : public BaseNodeImpl<I_Particle> {
public:
    explicit Particle(irr::scene::ISceneManager* smgr);

    void* getEmitter() override { return nullptr; }
    bool create(const ParticleDesc* desc) override;
    bool stop() override;

private:
    irr::scene::ISceneManager* m_smgr;
};
