// The Direct3D 8 factory and device: creation, present parameters, caps, the state cache and its
// state blocks, draws checked against their buffers, Present, Reset and the lost-device state.
//
// Where they differ from what they stand in for:
// - one adapter, whose mode is the desktop's; HAL and REF devices are the same back end, and the
//   behaviour flags are only recorded;
// - a full-screen device is lost (D3DERR_DEVICELOST) while its window is minimised or not in the
//   foreground, and waits for Reset (D3DERR_DEVICENOTRESET) once it is active again. Windowed
//   devices are never lost. Reset is refused while lost. A test hook forces either state;
// - while lost, draws and clears succeed and do nothing, and Present fails;
// - Reset may move the device to a new window; it keeps every resource and state block, unbinds
//   textures, stream and indices, and returns every state to the creation defaults;
// - an unknown render or stage state, or an unknown value, is logged once and the state keeps
//   (or takes) its default; unknown transforms are refused;
// - lights 0..7 only; LightEnable on a light never set defines the default white directional one;
// - viewport depths are clamped to [0, 1];
// - draws are checked against the bound buffers: a draw that would read outside them is refused
//   with D3DERR_INVALIDCALL and nothing is drawn;
// - bindings (textures, stream, indices) and state blocks hold no references: a resource
//   released while bound is unbound. Resources hold the device and the device cannot hold them
//   back, so releasing the device first and its resources after never leaves a cycle;
// - state-block and pixel-shader handles are small non-zero ids from a table, never addresses;
// - pixel shaders are taken as far as D3D8PixelShader takes them, and kept as token streams that
//   each draw hands to the back end; their constants come from def only (there is no
//   SetPixelShaderConstant), the others read 0.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/d3d8/D3D8Backend.h"
#include "platform/d3d8/D3D8Resource.h"
#include "platform/d3d8/D3D8StateTable.h"
#include "platform/d3d8/D3D8Types.h"

struct D3DRECT {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

class IDirect3D8;

class IDirect3DDevice8 : public D3D8Unknown {
public:
    IDirect3DDevice8(IDirect3D8* d3d, DWORD deviceType, DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& parameters,
                     std::unique_ptr<D3D8Backend> backend);

    HRESULT TestCooperativeLevel();
    HRESULT GetDeviceCaps(D3DCAPS8* caps);
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const void* dirtyRegion);
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);

    HRESULT SetRenderState(DWORD state, DWORD value);
    HRESULT GetRenderState(DWORD state, DWORD* value) const;
    HRESULT SetTextureStageState(DWORD stage, DWORD type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, DWORD type, DWORD* value) const;
    HRESULT SetTexture(DWORD stage, IDirect3DTexture8* texture);
    HRESULT GetTexture(DWORD stage, IDirect3DTexture8** texture);
    HRESULT SetTransform(DWORD type, const D3DMATRIX* matrix);
    HRESULT GetTransform(DWORD type, D3DMATRIX* matrix) const;
    HRESULT SetMaterial(const D3DMATERIAL8* material);
    HRESULT GetMaterial(D3DMATERIAL8* material) const;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light);
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) const;
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT GetLightEnable(DWORD index, BOOL* enable) const;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport);
    HRESULT GetViewport(D3DVIEWPORT8* viewport) const;
    HRESULT SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp);
    void GetGammaRamp(D3DGAMMARAMP* ramp) const;

    HRESULT BeginStateBlock();
    HRESULT EndStateBlock(DWORD* token);
    HRESULT ApplyStateBlock(DWORD token);
    HRESULT CaptureStateBlock(DWORD token);
    HRESULT DeleteStateBlock(DWORD token);

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, DWORD pool,
                          IDirect3DTexture8** texture);
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, DWORD pool, IDirect3DVertexBuffer8** buffer);
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, DWORD pool, IDirect3DIndexBuffer8** buffer);
    HRESULT GetRenderTarget(IDirect3DSurface8** surface);
    HRESULT GetBackBuffer(UINT index, DWORD type, IDirect3DSurface8** surface);

    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride);
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex);
    HRESULT SetVertexShader(DWORD handle);
    HRESULT GetVertexShader(DWORD* handle) const;
    HRESULT CreatePixelShader(const DWORD* function, DWORD* handle);
    HRESULT SetPixelShader(DWORD handle);
    HRESULT GetPixelShader(DWORD* handle) const;
    HRESULT DeletePixelShader(DWORD handle);

    HRESULT DrawPrimitive(DWORD type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawIndexedPrimitive(DWORD type, UINT minIndex, UINT numVertices, UINT startIndex, UINT primitiveCount);
    HRESULT DrawPrimitiveUP(DWORD type, UINT primitiveCount, const void* vertexData, UINT stride);

    // ---- The layer's own access ----
    D3D8Backend& Backend() { return *m_backend; }
    const D3D8DeviceState& State() const { return m_state; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return m_parameters; }
    DWORD DeviceType() const { return m_deviceType; }
    DWORD BehaviorFlags() const { return m_behaviorFlags; }
    bool InScene() const { return m_inScene; }
    uint32_t NextTextureId() { return m_nextTextureId++; }
    // A resource on its way out: every binding and state block lets go of it.
    void ForgetTexture(IDirect3DTexture8* texture);
    void ForgetBuffer(const D3D8Buffer* buffer);
    // Test hook: D3DERR_DEVICELOST or D3DERR_DEVICENOTRESET holds the device in that state whatever
    // its window does (a forced NOTRESET ends at the next Reset); D3D_OK hands it back to the window.
    void ForceCooperativeLevel(HRESULT level);

protected:
    ~IDirect3DDevice8() override;

private:
    enum class Cooperation { Operational, Lost, NotReset };

    // The states set while recording. Render and stage states, the bulk of every mesh's block, share
    // one flat list of (slot, value) in the order first set, a render state at its own number and a
    // stage state after all of them; textures and light enables have a place for every stage and
    // light. A mesh applies its block at every draw, and a walk over a few dozen adjacent entries is
    // what keeps that cheap.
    template <class Key, class Value> using Recorded = std::vector<std::pair<Key, Value>>;
    struct StateBlock {
        Recorded<DWORD, DWORD> states;
        std::array<std::optional<IDirect3DTexture8*>, kD3D8StageCount> textures;
        std::array<std::optional<bool>, kD3D8LightCount> lightEnables;
        Recorded<DWORD, D3DMATRIX> transforms;
        std::optional<D3DMATERIAL8> material;
        Recorded<DWORD, D3DLIGHT8> lights;
        std::optional<D3DVIEWPORT8> viewport;
        std::optional<DWORD> vertexShader;
        std::optional<DWORD> pixelShader;
    };
    // Blocks live in slots; a handle is the slot's number plus one in its low 16 bits and the slot's
    // generation above them, so that a deleted block's handle stays refused when its slot is reused.
    struct BlockSlot {
        StateBlock block;
        uint16_t generation = 0;
        bool live = false;
    };

    // The setters' way for what is not stored as it comes: unknown states and values, recording.
    // Rare, and kept out of the setters so that theirs stays a few instructions.
    [[gnu::cold]] HRESULT CheckAndSetRenderState(DWORD state, DWORD value);
    [[gnu::cold]] HRESULT CheckAndSetStageState(DWORD stage, DWORD type, DWORD value);
    void UpdateCooperation();
    void ResetState();
    void UnbindAll();
    D3DMATRIX* TransformSlot(DWORD type);
    // A state value, its family marked changed only when the value is new.
    void Store(DWORD& held, DWORD value, DWORD family);
    static DWORD TransformFamily(DWORD type);
    void ApplyTexture(DWORD stage, IDirect3DTexture8* texture);
    void ApplyLightEnable(DWORD index, bool enable);
    HRESULT CheckDraw() const;
    StateBlock* FindBlock(DWORD token);
    HRESULT DrawChecked(DWORD type, UINT primitiveCount, const uint8_t* vertices, UINT stride, uint64_t vertexCount,
                        const uint8_t* indices, UINT indexSize, INT baseVertex);

    IDirect3D8* m_d3d;
    DWORD m_deviceType;
    DWORD m_behaviorFlags;
    D3DPRESENT_PARAMETERS m_parameters;
    std::unique_ptr<D3D8Backend> m_backend;
    D3D8DeviceState m_state{};
    DWORD m_changed = kD3D8ChangedAll; // the families written since the last draw the back end saw
    std::array<IDirect3DTexture8*, kD3D8StageCount> m_textures{};
    IDirect3DVertexBuffer8* m_stream = nullptr;
    UINT m_streamStride = 0;
    IDirect3DIndexBuffer8* m_indices = nullptr;
    UINT m_baseVertexIndex = 0;
    std::unique_ptr<IDirect3DSurface8> m_backBuffer;
    D3DGAMMARAMP m_gamma{};
    bool m_inScene = false;
    Cooperation m_cooperation = Cooperation::Operational;
    std::optional<Cooperation> m_forced;
    std::vector<BlockSlot> m_blocks;
    std::vector<uint16_t> m_freeBlocks; // slots of deleted blocks
    std::unique_ptr<StateBlock> m_recording;
    std::map<DWORD, std::vector<DWORD>> m_pixelShaders;
    DWORD m_nextPixelShader = 1;
    uint32_t m_nextTextureId = 1;
};

class IDirect3D8 : public D3D8Unknown {
public:
    UINT GetAdapterCount() const { return 1; }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) const;
    HRESULT GetDeviceCaps(UINT adapter, DWORD deviceType, D3DCAPS8* caps) const;
    HRESULT CreateDevice(UINT adapter, DWORD deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device);

protected:
    ~IDirect3D8() override = default;
};

// Null for any other SDK version.
IDirect3D8* Direct3DCreate8(UINT sdkVersion);

// The caps every device reports for a back end with this texture limit.
D3DCAPS8 MakeD3D8Caps(DWORD deviceType, uint32_t maxTextureSize);

// ---- Test hooks ----
// Makes every CreateDevice attempt with this device type and these behaviour flags fail.
void D3D8FailCreateDevice(DWORD deviceType, DWORD behaviorFlags);
// The parameters of the last CreateDevice or Reset that succeeded.
std::optional<D3DPRESENT_PARAMETERS> D3D8LastPresentParameters();
// Forgets the hooks above and the logged warnings.
void D3D8ResetTestHooks();
