// Where each of the sky box's six pictures hangs around the viewer, in the
// engine's world axes (x right, y up, z ahead at no turn). The engine's sky
// box stretches picture (u, v), both 0..1 from the upper left corner, over
//   normal + across * (2u - 1) + down * (2v - 1)
// so a sky drawn as a function of the direction joins at every edge.
#pragma once

#include <cmath>

namespace sky {

struct Vec {
    float x, y, z;
};

inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator*(Vec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec normalised(Vec a) { return a * (1.0f / std::sqrt(dot(a, a))); }

struct Face {
    const char* file;
    Vec normal, across, down;
};

// The sides are upright pictures seen from inside; the top has its right
// edge towards the front, the down face its right edge towards the front too.
// clang-format off
inline constexpr Face kFaces[6] = {
    {"top.jpg",   {0, 1, 0},  {0, 0, -1}, {1, 0, 0}},
    {"down.jpg",  {0, -1, 0}, {0, 0, -1}, {-1, 0, 0}},
    {"left.jpg",  {1, 0, 0},  {0, 0, -1}, {0, -1, 0}},
    {"right.jpg", {-1, 0, 0}, {0, 0, 1},  {0, -1, 0}},
    {"front.jpg", {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
    {"back.jpg",  {0, 0, 1},  {1, 0, 0},  {0, -1, 0}},
};
// clang-format on

// The unit direction of picture point (u, v) on the face.
inline Vec direction(const Face& f, float u, float v)
{
    return normalised(f.normal + f.across * (2 * u - 1) + f.down * (2 * v - 1));
}

// Where the direction meets the face's plane, as (u, v); false when it points
// away from the face. The point may lie beyond the picture's edge.
inline bool project(const Face& f, Vec d, float& u, float& v)
{
    const float n = dot(d, f.normal);
    if (n <= 1e-4f)
        return false;
    const Vec p = d * (1.0f / n);
    u = (dot(p, f.across) + 1) / 2;
    v = (dot(p, f.down) + 1) / 2;
    return true;
}

} // namespace sky
