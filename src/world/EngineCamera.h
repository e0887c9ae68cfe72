// Where the engine's active camera stands, in engine units; false while there
// is no engine or no camera. The map, the updater and the edit queue all ask.
#pragma once

#include "core/EngineBlock.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"

inline bool engineCameraPosition(const EngineBlock* eb, float& x, float& y, float& z)
{
    I_Camera* cam = (eb && eb->engine) ? eb->engine->getCamera() : nullptr;
    if (!cam)
        return false;
    const irr::core::vector3df p = cam->getPosition();
    x = p.X;
    y = p.Y;
    z = p.Z;
    return true;
}
