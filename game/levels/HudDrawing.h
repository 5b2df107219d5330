// What the levels, their overlays and the heads-up modules draw with: the alpha byte of a fade,
// the test of a fade under way, and the quads of their screen meshes.
#pragma once

#include <array>
#include <cstdint>

#include "ui/screens/ScreenLayered.h"

class C3DObject;

// The alpha byte of a fade value. A value from a profile may be anything, not a number
// included: it is held inside 0 to 1.
inline uint8_t AlphaByte(float value)
{
    const float held = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    return static_cast<uint8_t>(held * 255.0f);
}

// An element or a star with these flags and alpha is between shown and hidden.
inline bool IsFading(uint32_t flags, float alpha)
{
    return ((flags & ELEMENT_FADE_OUT) && alpha > 0.0f) || ((flags & ELEMENT_FADE_IN) && alpha < 1.0f);
}

struct QuadCorner {
    float x, y, u, v;
};
using QuadCorners = std::array<QuadCorner, 4>;

// The square of half side h around the origin, showing the picture from (u0, v0) to (u1, v1).
inline QuadCorners SquareCorners(float h, float u0, float v0, float u1, float v1)
{
    return {{{-h, -h, u0, v0}, {h, -h, u1, v0}, {-h, h, u0, v1}, {h, h, u1, v1}}};
}

// Group g of a locked mesh: the white quad of four corners from vertex 4g, drawn as one strip.
void SetQuad(C3DObject* mesh, int32_t group, const QuadCorners& corners);
