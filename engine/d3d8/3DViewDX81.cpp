/*
 * Copies the world's view settings to the Direct3D device. Apply3D and Apply2D each load a
 * projection and view pair, so the last one called decides how later geometry is placed.
 * ApplyGamma and SetViewport work apart from them, and without a device the calls send nothing and
 * report no error.
 */
#include "engine/d3d8/3DViewDX81.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/d3d8/3DEngineDX81.h"

namespace {

constexpr float ONE_255 = 0.003921569f;

// The world's matrices are already in the row-vector memory order of Direct3D.
void SetMatrix(IDirect3DDevice8* device, DWORD type, const CMatrix4& matrix)
{
    D3DMATRIX m;
    std::memcpy(m.m, matrix.m, sizeof m.m);
    device->SetTransform(type, &m);
}

void BuildChannel(int32_t sum, WORD* out)
{
    // A sum of 0 would give ln 0, and one above 255 an exponent below 0, so pow(0, e) = inf.
    const float x = std::min(static_cast<float>(std::clamp(sum, 1, 255)) * ONE_255, 1.0f);
    // The exponent is chosen so that an input of one half comes out as x. A sum of 128 gives an
    // exponent near 1 and an almost straight ramp; 64 gives about 2, so the middle entry falls to
    // about a quarter; 255 gives 0, which makes all entries full.
    const float exponent = std::log(x) / std::log(0.5f);
    for (int i = 0; i < 256; ++i) {
        const float value = 65535.0f * std::pow(static_cast<float>(i) * ONE_255, exponent);
        out[i] = static_cast<WORD>(std::clamp(value, 0.0f, 65535.0f));
    }
}

DWORD NonNegative(int32_t value) { return value < 0 ? 0u : static_cast<DWORD>(value); }

} // namespace

void BuildGammaRampDX81(const int32_t gamma[4], D3DGAMMARAMP* ramp)
{
    // With gamma {128, 10, 0, -10} the channel sums are 138 for red, 128 for green and 118 for
    // blue.
    BuildChannel(gamma[0] + gamma[1], ramp->red);
    BuildChannel(gamma[0] + gamma[2], ramp->green);
    BuildChannel(gamma[0] + gamma[3], ramp->blue);
}

void C3DViewDX81::Apply3D()
{
    if (IDirect3DDevice8* device = DeviceDX81(m_pWorldData)) {
        SetMatrix(device, D3DTS_PROJECTION, m_pWorldData->m_matProjection3D);
        SetMatrix(device, D3DTS_VIEW, m_pWorldData->m_matView3D);
    }
}

void C3DViewDX81::Apply2D()
{
    if (IDirect3DDevice8* device = DeviceDX81(m_pWorldData)) {
        SetMatrix(device, D3DTS_PROJECTION, m_pWorldData->m_matProjection2D);
        SetMatrix(device, D3DTS_VIEW, m_pWorldData->m_matView2D);
    }
}

RESULT C3DViewDX81::ApplyGamma()
{
    // The ramp is rebuilt even without a device, so m_GammaRamp follows the world's settings.
    BuildGammaRampDX81(m_pWorldData->m_anGamma, &m_GammaRamp);
    if (IDirect3DDevice8* device = DeviceDX81(m_pWorldData))
        device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &m_GammaRamp);
    return 0;
}

RESULT C3DViewDX81::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    IDirect3DDevice8* device = DeviceDX81(m_pWorldData);
    if (!device)
        return 0;
    D3DVIEWPORT8 viewport{};
    // The viewport fields are unsigned, so a negative value passed straight through would become a
    // huge one.
    viewport.X = NonNegative(x);
    viewport.Y = NonNegative(y);
    viewport.Width = NonNegative(width);
    viewport.Height = NonNegative(height);
    // Direct3D 8 defines depths on [0, 1]; the world's distances are far outside it.
    viewport.MinZ = ClampViewportDepth(m_pWorldData->m_fViewNear);
    viewport.MaxZ = ClampViewportDepth(m_pWorldData->m_fViewFar);
    device->SetViewport(&viewport);
    return 0;
}
