// The material of one primitive group, in the Direct3D 8 order.
#pragma once

struct C3DMaterial {
    float m_afDiffuse[4]; // r, g, b, a
    float m_afAmbient[4];
    float m_afSpecular[4];
    float m_afEmissive[4];
    float m_fPower;
};

static_assert(sizeof(C3DMaterial) == 68);

// What every new group starts with.
inline constexpr C3DMaterial DEFAULT_MATERIAL = {
    {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 20.0f};
