// A particle effect in the 3-D scene (a furnace flame, for example), built
// from a ParticleDesc. Made by the engine facade; ends with remove().
#pragma once

#include "engine/node/I_BaseNode.h"

struct ParticleDesc;

class I_Particle : public I_BaseNode {
public:
    virtual void* getEmitter() = 0;
    virtual bool create(const ParticleDesc* desc) = 0;
    virtual bool stop() = 0;

protected:
    ~I_Particle() = default;
};
