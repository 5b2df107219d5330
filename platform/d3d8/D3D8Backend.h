// What the device front hands to a back end: the whole fixed-function state at a draw, the draw
// itself with its vertex and index memory and its pixel shader's tokens, clears, texture uploads,
// back-buffer reads, copies of the back buffer into a texture on the device and Present. The
// front has done every check by then (ranges, formats, shader tokens, lost state, scene bracket),
// so a back end only translates. D3D8GLBackend
// (D3D8GLBackend.h) draws with OpenGL and is the default; D3D8NullBackend draws nothing: it keeps
// a CPU back buffer that Clear fills, and counts calls, for tests without a display.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/d3d8/D3D8StateTable.h"
#include "platform/d3d8/D3D8Types.h"

inline constexpr DWORD kD3D8LightCount = 8;

struct D3D8LightSlot {
    D3DLIGHT8 light;
    bool defined;
    bool enabled;
};

// A texture as a back end sees it: an id for its cache and the CPU copy of level 0.
struct D3D8TextureView {
    uint32_t id;
    UINT width;
    UINT height;
    D3DFORMAT format;
    UINT pitch;
    const uint8_t* bits;
};

struct D3D8DeviceState {
    D3D8RenderStates renderStates;
    D3D8StageStates stageStates;
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
    std::array<D3DMATRIX, kD3D8StageCount> textureTransforms;
    D3DMATERIAL8 material;
    std::array<D3D8LightSlot, kD3D8LightCount> lights;
    D3DVIEWPORT8 viewport;                                 // depths already clamped to [0, 1]
    std::array<D3D8TextureView, kD3D8StageCount> textures; // id 0: nothing bound
    DWORD vertexShader;                                    // the FVF
    DWORD pixelShader;                                     // 0: fixed function
};

// The families of D3D8DeviceState, as D3D8DrawCall::changed names them.
enum : DWORD {
    kD3D8ChangedRenderStates = 1u << 0,
    kD3D8ChangedStageStates = 1u << 1,
    kD3D8ChangedWorld = 1u << 2,
    kD3D8ChangedView = 1u << 3,
    kD3D8ChangedProjection = 1u << 4,
    kD3D8ChangedTextureTransforms = 1u << 5,
    kD3D8ChangedMaterial = 1u << 6,
    kD3D8ChangedLights = 1u << 7,
    kD3D8ChangedViewport = 1u << 8,
    kD3D8ChangedTextures = 1u << 9,
    kD3D8ChangedShaders = 1u << 10, // the vertex and pixel shaders
    kD3D8ChangedAll = (1u << 11) - 1,
};

struct D3D8DrawCall {
    DWORD primitiveType;
    UINT primitiveCount;
    const uint8_t* vertices; // the first vertex of the stream (StartVertex applied for non-indexed draws)
    UINT stride;
    UINT vertexCount;       // vertices readable from `vertices`
    const uint8_t* indices; // null for a non-indexed draw; else the first index used
    UINT indexSize;         // 2 or 4
    INT baseVertexIndex;    // added to every index; the result lies within [0, vertexCount)
    // The set pixel shader's tokens, checked by D3D8PixelShader (version to end token); null for
    // the texture-stage combiner.
    const std::vector<DWORD>* pixelShader;
    // The families of the state that may differ from the state of the draw before, handed to this
    // back end: a family the front wrote a new value into since then. A family not named is as it
    // was; one named may still hold the same values.
    DWORD changed;
};

// Making one must be cheap (no window or context yet): the factory also answers caps queries.
class D3D8Backend {
public:
    virtual ~D3D8Backend() = default;

    // Creation and Reset: the back buffer, depth-stencil and window of these parameters.
    virtual HRESULT Open(const D3DPRESENT_PARAMETERS& parameters) = 0;
    virtual uint32_t MaxTextureSize() const = 0;
    virtual void Clear(DWORD flags, D3DCOLOR color, float z, DWORD stencil, const D3DVIEWPORT8& area) = 0;
    virtual void Draw(const D3D8DrawCall& call, const D3D8DeviceState& state) = 0;
    // After UnlockRect or a D3DX write; the bits stay valid until the next upload or ForgetTexture.
    virtual void UploadTexture(const D3D8TextureView& texture) = 0;
    virtual void ForgetTexture(uint32_t id) = 0;
    // Every draw so far included, in the back buffer's format, rows top-down at `pitch`.
    virtual bool ReadBackBuffer(uint8_t* bits, UINT pitch) = 0;
    // Copies a rectangle of the back buffer into one of the same size of the texture's level 0,
    // on the device, without passing through its CPU copy; with opaqueAlpha the copied texels'
    // alpha becomes 255. false when this back end cannot: the caller copies through memory.
    virtual bool CopyBackBufferToTexture(const RECT& source, const D3D8TextureView& texture, const RECT& target,
                                         bool opaqueAlpha);
    // The texture's level 0 as the device holds it, into the view's bits at its pitch: what a copy
    // on the device left there. false when it cannot be read.
    virtual bool ReadTexture(const D3D8TextureView& texture, uint8_t* bits);
    virtual HRESULT Present(const D3DGAMMARAMP& ramp) = 0;
};

using D3D8BackendFactory = std::function<std::unique_ptr<D3D8Backend>()>;

// The back end every new device gets; null restores the default (D3D8GLBackend).
void SetD3D8BackendFactory(D3D8BackendFactory factory);
std::unique_ptr<D3D8Backend> CreateD3D8Backend();

class D3D8NullBackend : public D3D8Backend {
public:
    struct Counts {
        uint32_t opens = 0;
        uint32_t clears = 0;
        uint32_t draws = 0;
        uint32_t uploads = 0;
        uint32_t forgets = 0;
        uint32_t reads = 0;
        uint32_t presents = 0;
    };

    // Counts shared by every null back end made since the last reset (tests).
    static Counts& SharedCounts();
    static D3D8DrawCall& LastDraw();
    static D3D8DeviceState& LastDrawState();

    HRESULT Open(const D3DPRESENT_PARAMETERS& parameters) override;
    uint32_t MaxTextureSize() const override { return 4096; }
    void Clear(DWORD flags, D3DCOLOR color, float z, DWORD stencil, const D3DVIEWPORT8& area) override;
    void Draw(const D3D8DrawCall& call, const D3D8DeviceState& state) override;
    void UploadTexture(const D3D8TextureView& texture) override;
    void ForgetTexture(uint32_t id) override;
    bool ReadBackBuffer(uint8_t* bits, UINT pitch) override;
    HRESULT Present(const D3DGAMMARAMP& ramp) override;

private:
    UINT m_width = 0;
    UINT m_height = 0;
    D3DFORMAT m_format = D3DFMT_X8R8G8B8;
    std::vector<D3DCOLOR> m_pixels; // ARGB, top-down
};
