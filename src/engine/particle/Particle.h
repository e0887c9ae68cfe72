#pragma once

#include "engine/node/BaseNodeImpl.h"
#include "engine/particle/I_Particle.h"

// I_Particle on an engine particle system with a box emitter and a fade-out,
// in the scene of the engine block's device.
class Particle : public engine::BaseNodeImpl<I_Particle> {
public:
    explicit Particle(EngineBlock& block);

    void* getEmitter() override { return nullptr; }
    bool create(const ParticleDesc* desc) override;
    bool stop() override;
};
