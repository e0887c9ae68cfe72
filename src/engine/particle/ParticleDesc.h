// The description of one particle effect: emitter box, rates, lifetimes,
// sizes, direction, node placement and texture. The caller fills every field.
#pragma once

struct ParticleDesc {
    int id;
    int minPerSecond, maxPerSecond;
    int minLifeMs, maxLifeMs;
    int minSize, maxSize;
    int maxAngle;
    int boxMinX, boxMaxX, boxMinY, boxMaxY, boxMinZ, boxMaxZ;
    int x, y, z;
    float dirX, dirY, dirZ;
    float scaleX, scaleY, scaleZ;
    const wchar_t* texture;
};
