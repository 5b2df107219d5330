/*
 * Picks the back end for a new device and implements the one that draws nothing. CreateD3D8Backend
 * calls the installed factory, or makes a D3D8GLBackend when none is set. In the null back end,
 * Open sizes the pixel array that Clear fills and ReadBackBuffer converts, while the counters and
 * the last draw are statics shared by its instances.
 */
#include "platform/d3d8/D3D8Backend.h"

#include <algorithm>

#include "platform/d3d8/D3D8GLBackend.h"
#include "platform/d3d8/D3DX8.h"

namespace {

D3D8BackendFactory& Factory()
{
    // Built on the first call, so a factory can be installed from another file's static
    // initialiser whatever the initialisation order.
    static D3D8BackendFactory factory;
    return factory;
}

} // namespace

void SetD3D8BackendFactory(D3D8BackendFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<D3D8Backend> CreateD3D8Backend()
{
    if (Factory()) {
        return Factory()();
    }
    return std::make_unique<D3D8GLBackend>();
}

D3D8NullBackend::Counts& D3D8NullBackend::SharedCounts()
{
    static Counts counts;
    return counts;
}

D3D8DrawCall& D3D8NullBackend::LastDraw()
{
    static D3D8DrawCall call{};
    return call;
}

D3D8DeviceState& D3D8NullBackend::LastDrawState()
{
    static D3D8DeviceState state{};
    return state;
}

HRESULT D3D8NullBackend::Open(const D3DPRESENT_PARAMETERS& parameters)
{
    ++SharedCounts().opens;
    m_width = parameters.BackBufferWidth;
    m_height = parameters.BackBufferHeight;
    m_format = parameters.BackBufferFormat;
    m_pixels.assign(static_cast<size_t>(m_width) * m_height, 0xFF000000u);
    return D3D_OK;
}

void D3D8NullBackend::Clear(DWORD flags, D3DCOLOR color, float z, DWORD stencil, const D3DVIEWPORT8& area)
{
    (void)z;
    (void)stencil;
    ++SharedCounts().clears;
    // Depth or stencil clears are counted above but leave the colour array as it was.
    if ((flags & D3DCLEAR_TARGET) == 0) {
        return;
    }
    const UINT right = std::min<UINT>(m_width, area.X + area.Width);
    const UINT bottom = std::min<UINT>(m_height, area.Y + area.Height);
    for (UINT y = area.Y; y < bottom; ++y) {
        for (UINT x = area.X; x < right; ++x) {
            m_pixels[static_cast<size_t>(y) * m_width + x] = color;
        }
    }
}

void D3D8NullBackend::Draw(const D3D8DrawCall& call, const D3D8DeviceState& state)
{
    ++SharedCounts().draws;
    // Only the pointers in the call are copied: the vertices, indices and shader tokens still
    // belong to whoever drew and may be gone after the draw.
    LastDraw() = call;
    LastDrawState() = state;
}

void D3D8NullBackend::UploadTexture(const D3D8TextureView& texture)
{
    (void)texture;
    ++SharedCounts().uploads;
}

void D3D8NullBackend::ForgetTexture(uint32_t id)
{
    (void)id;
    ++SharedCounts().forgets;
}

bool D3D8NullBackend::ReadBackBuffer(uint8_t* bits, UINT pitch)
{
    ++SharedCounts().reads;
    const UINT texel = D3DXBytesPerTexel(m_format);
    for (UINT y = 0; y < m_height; ++y) {
        for (UINT x = 0; x < m_width; ++x) {
            // The array holds ARGB whatever the format, so conversion waits until here. Rows step
            // by the caller's pitch, which may exceed width times texel size.
            D3DXWriteTexel(m_format, m_pixels[static_cast<size_t>(y) * m_width + x],
                           bits + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * texel);
        }
    }
    return true;
}

HRESULT D3D8NullBackend::Present(const D3DGAMMARAMP& ramp)
{
    (void)ramp;
    ++SharedCounts().presents;
    return D3D_OK;
}

bool D3D8Backend::CopyBackBufferToTexture(const RECT&, const D3D8TextureView&, const RECT&, bool) { return false; }

bool D3D8Backend::ReadTexture(const D3D8TextureView&, uint8_t*) { return false; }
