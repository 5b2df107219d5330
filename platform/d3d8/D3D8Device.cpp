/*
 * Stands between the program and a back end: it checks calls, keeps the fixed-function state in
 * m_state and passes on draws whose data is in range. CreateDevice opens a back end and hands it
 * to the device. State setters that take part in blocks write to m_state or, between
 * BeginStateBlock and EndStateBlock, to m_recording, which ApplyStateBlock later plays back.
 * m_changed gathers the families touched since the last draw handed over, and that draw clears it.
 * Once m_cooperation leaves operational, only a successful Reset brings it back; until then, valid
 * draws and clears succeed without effect.
 */
#include "platform/d3d8/D3D8Device.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/d3d8/D3D8Log.h"
#include "platform/d3d8/D3D8PixelShader.h"
#include "platform/d3d8/D3DX8.h"
#include "platform/win32/WinDisplay.h"
#include "platform/win32/WinWindow.h"

namespace {

// With lengths capped here, a buffer's vertex count fits in 32 bits, and so does a base vertex
// that has passed the range check of an indexed draw.
constexpr UINT kMaxBufferLength = 256u * 1024u * 1024u;
constexpr size_t kMaxPixelShaderTokens = 4096;

// Pairs of device type and behaviour flags that CreateDevice must refuse. The whole flags word has
// to match, so one extra flag makes a pair that is not listed.
std::set<std::pair<DWORD, DWORD>>& FailingCreations()
{
    static std::set<std::pair<DWORD, DWORD>> failing;
    return failing;
}

std::optional<D3DPRESENT_PARAMETERS>& LastParameters()
{
    static std::optional<D3DPRESENT_PARAMETERS> last;
    return last;
}

// A state set while recording: a slot set again keeps its place and takes the new value.
template <class Key, class Value>
void Record(std::vector<std::pair<Key, Value>>& recorded, const Key& key, const Value& value)
{
    // One entry per key means that playing the block back writes each slot once, with the last
    // value recorded. The search is linear, which suits the short lists a block holds.
    for (auto& entry : recorded) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    recorded.emplace_back(key, value);
}

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) {
        m.m[i][i] = 1.0f;
    }
    return m;
}

// White directional light shining along +z. ResetState puts it in each slot as undefined, and
// ApplyLightEnable makes it the real light of a slot that is enabled or disabled before SetLight.
D3DLIGHT8 DefaultLight()
{
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
    return light;
}

bool IsColorBackBufferFormat(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5 ||
           format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

// Shared by CreateDevice and Reset, which both fill in a missing window first. A null window still
// passes here, but a handle that is not null must name an existing window.
bool ValidParameters(const D3DPRESENT_PARAMETERS& p)
{
    // A count of 0 or 1 back buffers is accepted, as there is only the one surface that the device
    // makes; multisampling is refused outright.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0 || p.BackBufferWidth > 16384 || p.BackBufferHeight > 16384 ||
        p.BackBufferCount > 1 || p.MultiSampleType != 0) {
        return false;
    }
    if (!IsColorBackBufferFormat(p.BackBufferFormat)) {
        return false;
    }
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC) {
        return false;
    }
    if (p.EnableAutoDepthStencil != 0 && p.AutoDepthStencilFormat != D3DFMT_D24S8) {
        return false;
    }
    // A windowed device may only ask for the default interval; the full-screen intervals are not
    // restricted here.
    if (p.Windowed != 0 && p.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT) {
        return false;
    }
    return p.hDeviceWindow == nullptr || IsWindow(p.hDeviceWindow) != 0;
}

// For a full-screen device this decides between operational and lost: a minimised window, or one
// that is not in the foreground, counts as inactive.
bool WindowActive(HWND window)
{
    return window != nullptr && IsWindow(window) != 0 && IsIconic(window) == 0 && GetForegroundWindow() == window;
}

} // namespace

// ---- Caps ----

D3DCAPS8 MakeD3D8Caps(DWORD deviceType, uint32_t maxTextureSize)
{
    D3DCAPS8 caps{};
    caps.DeviceType = deviceType;
    caps.AdapterOrdinal = D3DADAPTER_DEFAULT;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps.RasterCaps = D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG;
    caps.ZCmpCaps = 0xFF;
    caps.AlphaCmpCaps = 0xFF;
    caps.SrcBlendCaps = 0x1FFF;
    caps.DestBlendCaps = 0x1FFF;
    // The limit comes from the back end, the same source CreateTexture checks against, so a
    // texture size allowed by the caps is not refused there for being too large.
    caps.MaxTextureWidth = maxTextureSize;
    caps.MaxTextureHeight = maxTextureSize;
    caps.MaxAnisotropy = 1;
    caps.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                       D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    // Stage and light counts use the constants that size the state arrays and bound the setters,
    // so a program that keeps to the caps stays within both.
    caps.MaxTextureBlendStages = kD3D8StageCount;
    caps.MaxSimultaneousTextures = kD3D8StageCount;
    caps.MaxActiveLights = kD3D8LightCount;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    // SetStreamSource accepts stream 0 only, which is what this figure promises.
    caps.MaxStreams = 1;
    caps.MaxStreamStride = 255;
    caps.PixelShaderVersion = 0xFFFF0104u;
    caps.MaxPointSize = 100.0f;
    return caps;
}

// ---- Factory ----

IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    return new IDirect3D8();
}

HRESULT IDirect3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) const
{
    if (adapter != D3DADAPTER_DEFAULT || mode == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    DEVMODEW current{};
    // EnumDisplaySettingsW needs the structure's size filled in before the call.
    current.dmSize = sizeof current;
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &current) == 0) {
        return D3DERR_NOTAVAILABLE;
    }
    mode->Width = current.dmPelsWidth;
    mode->Height = current.dmPelsHeight;
    mode->RefreshRate = current.dmDisplayFrequency;
    // Only a 16-bit desktop is told apart; any other depth is reported as X8R8G8B8.
    mode->Format = current.dmBitsPerPel == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT IDirect3D8::GetDeviceCaps(UINT adapter, DWORD deviceType, D3DCAPS8* caps) const
{
    if (adapter != D3DADAPTER_DEFAULT || caps == nullptr ||
        (deviceType != D3DDEVTYPE_HAL && deviceType != D3DDEVTYPE_REF)) {
        return D3DERR_INVALIDCALL;
    }
    *caps = MakeD3D8Caps(deviceType, CreateD3D8Backend()->MaxTextureSize());
    return D3D_OK;
}

HRESULT IDirect3D8::CreateDevice(UINT adapter, DWORD deviceType, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device)
{
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *device = nullptr;
    constexpr DWORD kVertexProcessing =
        D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;
    // Comparing the masked bits with each single flag accepts exactly one kind of vertex
    // processing: none of them, or two combined, matches no comparison and is refused.
    const DWORD processing = behaviorFlags & kVertexProcessing;
    if (adapter != D3DADAPTER_DEFAULT || parameters == nullptr ||
        (deviceType != D3DDEVTYPE_HAL && deviceType != D3DDEVTYPE_REF) ||
        (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
         processing != D3DCREATE_MIXED_VERTEXPROCESSING)) {
        return D3DERR_INVALIDCALL;
    }
    // The focus window is filled into a copy, so the caller's structure stays as it was passed.
    D3DPRESENT_PARAMETERS p = *parameters;
    if (p.hDeviceWindow == nullptr) {
        p.hDeviceWindow = focusWindow;
    }
    if (!ValidParameters(p)) {
        return D3DERR_INVALIDCALL;
    }
    // The test hook acts only after validation, so bad arguments still give D3DERR_INVALIDCALL
    // even for a pair set to fail.
    if (FailingCreations().contains({deviceType, behaviorFlags})) {
        return D3DERR_NOTAVAILABLE;
    }
    std::unique_ptr<D3D8Backend> backend = CreateD3D8Backend();
    if (backend == nullptr) {
        return D3DERR_NOTAVAILABLE;
    }
    // The back end is opened before the device exists. If that fails, the unique_ptr frees it, the
    // caller's pointer stays null and the factory object gains no reference.
    const HRESULT opened = backend->Open(p);
    if (FAILED(opened)) {
        return opened;
    }
    *device = new IDirect3DDevice8(this, deviceType, behaviorFlags, p, std::move(backend));
    // Noted only after success, with the window filled in, so a refused creation leaves the
    // previous record.
    LastParameters() = p;
    return D3D_OK;
}

// ---- Device ----

IDirect3DDevice8::IDirect3DDevice8(IDirect3D8* d3d, DWORD deviceType, DWORD behaviorFlags,
                                   const D3DPRESENT_PARAMETERS& parameters, std::unique_ptr<D3D8Backend> backend)
    : m_d3d(d3d), m_deviceType(deviceType), m_behaviorFlags(behaviorFlags), m_parameters(parameters),
      m_backend(std::move(backend))
{
    // The device keeps its factory object alive until the destructor releases it.
    m_d3d->AddRef();
    m_backBuffer = std::make_unique<IDirect3DSurface8>(
        this, this, nullptr, parameters.BackBufferWidth, parameters.BackBufferHeight, parameters.BackBufferFormat, 0,
        D3DPOOL_DEFAULT, (parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
    // Reads m_parameters for the viewport size and the depth setting, so the initialiser list must
    // have stored them by now.
    ResetState();
}

IDirect3DDevice8::~IDirect3DDevice8()
{
    // Every resource holds a reference, so none is left by now.
    m_d3d->Release();
}

// The bindings and the state blocks hold plain pointers without a reference, so a texture that
// goes away has to be taken out of all of them: the stages, the stored blocks and a block still
// being recorded.
void IDirect3DDevice8::ForgetTexture(IDirect3DTexture8* texture)
{
    for (DWORD stage = 0; stage < kD3D8StageCount; ++stage) {
        if (m_textures[stage] == texture) {
            // Going through ApplyTexture also empties the stage's view, which holds the texture's
            // bits pointer, and marks the textures changed for the next draw.
            ApplyTexture(stage, nullptr);
        }
    }
    auto forget = [texture](StateBlock& block) {
        for (std::optional<IDirect3DTexture8*>& recorded : block.textures) {
            if (recorded == texture) {
                // The entry becomes a recorded null, not an empty optional: applying the block
                // then unbinds the stage, where an empty entry would leave whatever texture is
                // bound.
                recorded = nullptr;
            }
        }
    };
    for (BlockSlot& slot : m_blocks) {
        forget(slot.block);
    }
    if (m_recording != nullptr) {
        forget(*m_recording);
    }
}

// The stream and index bindings hold no reference either. Their stride and base vertex are cleared
// along with them, and draws that need the buffer fail on the null pointer.
void IDirect3DDevice8::ForgetBuffer(const D3D8Buffer* buffer)
{
    if (m_stream == buffer) {
        m_stream = nullptr;
        m_streamStride = 0;
    }
    if (m_indices == buffer) {
        m_indices = nullptr;
        m_baseVertexIndex = 0;
    }
}

// Puts m_state and the gamma ramp back to their starting values, for the constructor and for
// Reset. It does not touch m_textures, the stream or the indices: Reset unbinds those first
// through UnbindAll.
void IDirect3DDevice8::ResetState()
{
    m_state.renderStates = DefaultRenderStates();
    m_state.stageStates = DefaultStageStates();
    // Without a depth buffer there is nothing to test against, so the default is overridden and
    // depth testing starts off.
    if (m_parameters.EnableAutoDepthStencil == 0) {
        m_state.renderStates[D3DRS_ZENABLE] = D3DZB_FALSE;
    }
    m_state.world = Identity();
    m_state.view = Identity();
    m_state.projection = Identity();
    m_state.textureTransforms.fill(Identity());
    m_state.material = D3DMATERIAL8{};
    for (D3D8LightSlot& slot : m_state.lights) {
        slot = D3D8LightSlot{DefaultLight(), false, false};
    }
    m_state.viewport = D3DVIEWPORT8{0, 0, m_parameters.BackBufferWidth, m_parameters.BackBufferHeight, 0.0f, 1.0f};
    m_state.textures.fill(D3D8TextureView{});
    // An FVF of 0 marks that no vertex format is set, and CheckDraw refuses draws until
    // SetVertexShader supplies one.
    m_state.vertexShader = 0;
    m_state.pixelShader = 0;
    // The back end may still hold state from before a Reset, so the next draw has to name all
    // families.
    m_changed = kD3D8ChangedAll;
    for (int i = 0; i < 256; ++i) {
        // Multiplying by 257 spreads 0 to 255 over the full 16-bit range as a straight line: 0
        // stays 0, 128 becomes 32896 and 255 becomes 65535.
        const WORD level = static_cast<WORD>(i * 257);
        m_gamma.red[i] = level;
        m_gamma.green[i] = level;
        m_gamma.blue[i] = level;
    }
}

// Clears the pointers themselves as well as the texture views, so the getters and the state passed
// to draws agree that nothing is bound.
void IDirect3DDevice8::UnbindAll()
{
    for (DWORD stage = 0; stage < kD3D8StageCount; ++stage) {
        ApplyTexture(stage, nullptr);
    }
    SetStreamSource(0, nullptr, 0);
    SetIndices(nullptr, 0);
}

// A forced level holds until another call changes it or a Reset succeeds, and while it holds the
// window is not consulted.
void IDirect3DDevice8::ForceCooperativeLevel(HRESULT level)
{
    if (level == D3DERR_DEVICELOST) {
        m_forced = Cooperation::Lost;
        m_cooperation = Cooperation::Lost;
    } else if (level == D3DERR_DEVICENOTRESET) {
        m_forced = Cooperation::NotReset;
        m_cooperation = Cooperation::NotReset;
    } else {
        // Lifting the force does not make the device operational. After a forced loss, the next
        // UpdateCooperation finds an active window and moves only as far as not reset.
        m_forced.reset();
    }
}

void IDirect3DDevice8::UpdateCooperation()
{
    if (m_forced.has_value()) {
        m_cooperation = *m_forced;
        return;
    }
    // Only a forced loss puts a windowed device there; its window never holds it lost. Nor does a
    // full-screen window that is gone: the program is moving the device to a new one with Reset.
    const HWND window = m_parameters.hDeviceWindow;
    // IsWindow tells a destroyed window from one that is merely in the background; only the latter
    // costs the device.
    const bool windowGone = window != nullptr && IsWindow(window) == 0;
    const bool active = m_parameters.Windowed != 0 || windowGone || WindowActive(window);
    if (!active) {
        // Loss can follow from any level, but the way back goes one step at a time: an active
        // window turns lost into not reset, and that level stays until Reset. An operational
        // device with an active window is left alone.
        m_cooperation = Cooperation::Lost;
    } else if (m_cooperation == Cooperation::Lost) {
        m_cooperation = Cooperation::NotReset;
    }
}

HRESULT IDirect3DDevice8::TestCooperativeLevel()
{
    // The window is polled on each call, so a program that waits in a loop sees the change from
    // lost to not reset without handling any window message.
    UpdateCooperation();
    switch (m_cooperation) {
    case Cooperation::Lost:
        return D3DERR_DEVICELOST;
    case Cooperation::NotReset:
        return D3DERR_DEVICENOTRESET;
    default:
        return D3D_OK;
    }
}

HRESULT IDirect3DDevice8::GetDeviceCaps(D3DCAPS8* caps)
{
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *caps = MakeD3D8Caps(m_deviceType, m_backend->MaxTextureSize());
    return D3D_OK;
}

HRESULT IDirect3DDevice8::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    // Refused while a block is being recorded, because the block would otherwise span two sets of
    // state.
    if (parameters == nullptr || m_recording != nullptr) {
        return D3DERR_INVALIDCALL;
    }
    D3DPRESENT_PARAMETERS p = *parameters;
    if (p.hDeviceWindow == nullptr) {
        p.hDeviceWindow = m_parameters.hDeviceWindow;
    }
    if (!ValidParameters(p)) {
        return D3DERR_INVALIDCALL;
    }
    // Brings the level up to date first, so a window that has just come back to the foreground can
    // be reset without a TestCooperativeLevel call in between.
    UpdateCooperation();
    if (m_cooperation == Cooperation::Lost) {
        return D3DERR_DEVICELOST;
    }
    // A full-screen target must be active for the reset to hold, as it must be on Windows.
    if (!m_forced.has_value() && p.Windowed == 0 && !WindowActive(p.hDeviceWindow)) {
        m_cooperation = Cooperation::Lost;
        return D3DERR_DEVICELOST;
    }
    const HRESULT opened = m_backend->Open(p);
    if (FAILED(opened)) {
        // The old parameters and state stay in place, but the device counts as not reset, so draws
        // and clears do nothing until a later Reset succeeds.
        m_cooperation = Cooperation::NotReset;
        return opened;
    }
    // Must come before ResetState, which empties only the views in m_state: skipping it would
    // leave m_textures and the buffer bindings pointing at the old resources.
    UnbindAll();
    // ResetState takes the viewport size and the depth setting from here, so the new parameters
    // have to be stored before it runs.
    m_parameters = p;
    m_backBuffer->Reshape(p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat,
                          (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
    ResetState();
    // A scene left open by the loss is dropped, so the program can call BeginScene straight away.
    m_inScene = false;
    m_forced.reset();
    m_cooperation = Cooperation::Operational;
    LastParameters() = p;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::BeginScene()
{
    if (m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::EndScene()
{
    if (!m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = false;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                                  const void* dirtyRegion)
{
    if (sourceRect != nullptr || destRect != nullptr || destWindowOverride != nullptr || dirtyRegion != nullptr) {
        D3D8LogOnce("Present arguments ignored", 0);
    }
    if (m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    UpdateCooperation();
    // A device that waits for Reset is reported as lost here too; TestCooperativeLevel is the call
    // that tells the two apart.
    if (m_cooperation != Cooperation::Operational) {
        return D3DERR_DEVICELOST;
    }
    return m_backend->Present(m_gamma);
}

HRESULT IDirect3DDevice8::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    constexpr DWORD kKnown = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    if ((flags & ~kKnown) != 0) {
        return D3DERR_INVALIDCALL;
    }
    // Asking for depth or stencil without such a buffer fails the whole call, the colour part
    // included.
    if (m_parameters.EnableAutoDepthStencil == 0 && (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0) {
        return D3DERR_INVALIDCALL;
    }
    // The level is read as last updated, not polled here. A program that goes on clearing and
    // drawing after a loss gets success and learns of it from Present or TestCooperativeLevel.
    if (m_cooperation != Cooperation::Operational) {
        return D3D_OK;
    }
    const float depth = ClampViewportDepth(z);
    const D3DVIEWPORT8& vp = m_state.viewport;
    // No rectangles is the whole viewport, whatever the count says; rectangles counted 0 are none.
    if (rects == nullptr) {
        m_backend->Clear(flags, color, depth, stencil, vp);
        return D3D_OK;
    }
    for (DWORD i = 0; i < count; ++i) {
        // Rectangles are in back-buffer coordinates and are cut to the viewport: with X 100 and
        // Width 200, a rectangle from 50 to 150 clears 100 to 150, passed on as X 100, Width 50.
        // The 64-bit type takes signed edges and unsigned sizes without wrapping.
        const int64_t x1 = std::max<int64_t>(rects[i].x1, vp.X);
        const int64_t y1 = std::max<int64_t>(rects[i].y1, vp.Y);
        const int64_t x2 = std::min<int64_t>(rects[i].x2, static_cast<int64_t>(vp.X) + vp.Width);
        const int64_t y2 = std::min<int64_t>(rects[i].y2, static_cast<int64_t>(vp.Y) + vp.Height);
        // A rectangle that is inverted or wholly outside the viewport leaves nothing and is
        // skipped without an error.
        if (x1 < x2 && y1 < y2) {
            const D3DVIEWPORT8 area{static_cast<DWORD>(x1),
                                    static_cast<DWORD>(y1),
                                    static_cast<DWORD>(x2 - x1),
                                    static_cast<DWORD>(y2 - y1),
                                    vp.MinZ,
                                    vp.MaxZ};
            m_backend->Clear(flags, color, depth, stencil, area);
        }
    }
    return D3D_OK;
}

// ---- State cache ----

// A mesh sets some forty states at every draw: the usual value of a known state goes straight in,
// and only the rest takes the checked way with its logging and recording.
HRESULT IDirect3DDevice8::SetRenderState(DWORD state, DWORD value)
{
    // The range test must come first, since the state number indexes the table next. While
    // recording, the short way is closed, because it writes to m_state and not to the block.
    if (state < kD3D8RenderStateCount && m_recording == nullptr &&
        D3D8StoresAsIs(kD3D8RenderStatesStoredAsIs[state], value)) {
        Store(m_state.renderStates[state], value, kD3D8ChangedRenderStates);
        return D3D_OK;
    }
    return CheckAndSetRenderState(state, value);
}

HRESULT IDirect3DDevice8::CheckAndSetRenderState(DWORD state, DWORD value)
{
    DWORD stored = 0;
    const D3D8StateCheck check = CheckRenderState(state, value, &stored);
    // An unknown state is logged and reported as success, with nothing stored and nothing
    // recorded.
    if (check == D3D8StateCheck::UnknownState) {
        D3D8LogOnce("unknown render state", state, value);
        return D3D_OK;
    }
    // An unknown value does not stop the call: what the check left in stored is kept below, and
    // that is what GetRenderState returns later.
    if (check == D3D8StateCheck::UnknownValue) {
        D3D8LogOnce("unknown render state value", state, value);
    }
    // The checked value is recorded, so ApplyStateBlock can write it without checking again.
    if (m_recording != nullptr) {
        Record(m_recording->states, state, stored);
    } else {
        m_state.renderStates[state] = stored;
        m_changed |= kD3D8ChangedRenderStates;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderState(DWORD state, DWORD* value) const
{
    if (value == nullptr || state >= kD3D8RenderStateCount) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_state.renderStates[state];
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTextureStageState(DWORD stage, DWORD type, DWORD value)
{
    if (stage < kD3D8StageCount && type < kD3D8StageStateCount && m_recording == nullptr &&
        D3D8StoresAsIs(kD3D8StageStatesStoredAsIs[type], value)) {
        Store(m_state.stageStates[stage][type], value, kD3D8ChangedStageStates);
        return D3D_OK;
    }
    return CheckAndSetStageState(stage, type, value);
}

HRESULT IDirect3DDevice8::CheckAndSetStageState(DWORD stage, DWORD type, DWORD value)
{
    if (stage >= kD3D8StageCount) {
        return D3DERR_INVALIDCALL;
    }
    DWORD stored = 0;
    const D3D8StateCheck check = CheckStageState(stage, type, value, &stored);
    if (check == D3D8StateCheck::UnknownState) {
        D3D8LogOnce("unknown texture stage state", type, value);
        return D3D_OK;
    }
    if (check == D3D8StateCheck::UnknownValue) {
        D3D8LogOnce("unknown texture stage state value", type, value);
    }
    if (m_recording != nullptr) {
        // Render and stage states share one list: stage keys start after the last render state.
        // Stage 1, type 2 becomes kD3D8RenderStateCount + kD3D8StageStateCount + 2; taking off the
        // first term and dividing by kD3D8StageStateCount gives back 1, remainder 2.
        Record(m_recording->states, kD3D8RenderStateCount + stage * kD3D8StageStateCount + type, stored);
    } else {
        m_state.stageStates[stage][type] = stored;
        m_changed |= kD3D8ChangedStageStates;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetTextureStageState(DWORD stage, DWORD type, DWORD* value) const
{
    if (value == nullptr || stage >= kD3D8StageCount || type >= kD3D8StageStateCount) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_state.stageStates[stage][type];
    return D3D_OK;
}

// Keeps the two records of a binding together: the pointer for GetTexture and capture, and the
// view for the back end. Changing one without the other would let them disagree.
void IDirect3DDevice8::ApplyTexture(DWORD stage, IDirect3DTexture8* texture)
{
    m_textures[stage] = texture;
    m_changed |= kD3D8ChangedTextures;
    if (texture != nullptr) {
        const IDirect3DSurface8& level = texture->Level();
        // The view is a snapshot taken at binding time, pointer to the bits included, so it relies
        // on the level keeping its memory and size for as long as it is bound.
        m_state.textures[stage] =
            D3D8TextureView{texture->Id(), level.Width(), level.Height(), level.Format(), level.Pitch(), level.Bits()};
    } else {
        m_state.textures[stage] = D3D8TextureView{};
    }
}

HRESULT IDirect3DDevice8::SetTexture(DWORD stage, IDirect3DTexture8* texture)
{
    if (stage >= kD3D8StageCount) {
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        // A recorded null counts as a value and unbinds the stage when applied, unlike a stage
        // that was not set during the recording.
        m_recording->textures[stage] = texture;
    } else {
        ApplyTexture(stage, texture);
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetTexture(DWORD stage, IDirect3DTexture8** texture)
{
    if (texture == nullptr || stage >= kD3D8StageCount) {
        return D3DERR_INVALIDCALL;
    }
    *texture = m_textures[stage];
    // The caller receives a reference of its own and has to release it, although the binding
    // itself holds none.
    if (*texture != nullptr) {
        (*texture)->AddRef();
    }
    return D3D_OK;
}

D3DMATRIX* IDirect3DDevice8::TransformSlot(DWORD type)
{
    switch (type) {
    case D3DTS_WORLD:
        return &m_state.world;
    case D3DTS_VIEW:
        return &m_state.view;
    case D3DTS_PROJECTION:
        return &m_state.projection;
    default:
        // Texture transforms are numbered in a row from D3DTS_TEXTURE0, so the difference is the
        // stage. Other numbers give null, which callers turn into an error.
        if (type >= D3DTS_TEXTURE0 && type < D3DTS_TEXTURE0 + kD3D8StageCount) {
            return &m_state.textureTransforms[type - D3DTS_TEXTURE0];
        }
        return nullptr;
    }
}

void IDirect3DDevice8::Store(DWORD& held, DWORD value, DWORD family)
{
    // A value equal to the held one leaves the family unmarked, which spares the back end from
    // looking at a family that repeated calls have not altered.
    if (held != value) {
        held = value;
        m_changed |= family;
    }
}

// Must name the family that TransformSlot's matrix belongs to. Its default covers the texture
// transforms and relies on the type having been accepted by TransformSlot already.
DWORD IDirect3DDevice8::TransformFamily(DWORD type)
{
    switch (type) {
    case D3DTS_WORLD:
        return kD3D8ChangedWorld;
    case D3DTS_VIEW:
        return kD3D8ChangedView;
    case D3DTS_PROJECTION:
        return kD3D8ChangedProjection;
    default:
        return kD3D8ChangedTextureTransforms;
    }
}

HRESULT IDirect3DDevice8::SetTransform(DWORD type, const D3DMATRIX* matrix)
{
    D3DMATRIX* slot = TransformSlot(type);
    if (matrix == nullptr || slot == nullptr) {
        D3D8LogOnce("unknown transform", type);
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        Record(m_recording->transforms, type, *matrix);
    } else {
        *slot = *matrix;
        // Matrices are not compared with the old value, so setting the same one again still marks
        // the family.
        m_changed |= TransformFamily(type);
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetTransform(DWORD type, D3DMATRIX* matrix) const
{
    // TransformSlot is not const because the setter writes through it; here the slot is only read.
    D3DMATRIX* slot = const_cast<IDirect3DDevice8*>(this)->TransformSlot(type);
    if (matrix == nullptr || slot == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *matrix = *slot;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetMaterial(const D3DMATERIAL8* material)
{
    if (material == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        m_recording->material = *material;
    } else {
        m_state.material = *material;
        m_changed |= kD3D8ChangedMaterial;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetMaterial(D3DMATERIAL8* material) const
{
    if (material == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *material = m_state.material;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetLight(DWORD index, const D3DLIGHT8* light)
{
    if (light == nullptr || index >= kD3D8LightCount ||
        (light->Type != D3DLIGHT_POINT && light->Type != D3DLIGHT_SPOT && light->Type != D3DLIGHT_DIRECTIONAL)) {
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        Record(m_recording->lights, index, *light);
    } else {
        m_state.lights[index].light = *light;
        // Setting a light defines the slot but leaves its enabled flag as it was, so a new light
        // stays dark until LightEnable.
        m_state.lights[index].defined = true;
        m_changed |= kD3D8ChangedLights;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetLight(DWORD index, D3DLIGHT8* light) const
{
    // A slot that neither SetLight nor LightEnable has touched since the last state reset has no
    // light to report, and the call fails.
    if (light == nullptr || index >= kD3D8LightCount || !m_state.lights[index].defined) {
        return D3DERR_INVALIDCALL;
    }
    *light = m_state.lights[index].light;
    return D3D_OK;
}

void IDirect3DDevice8::ApplyLightEnable(DWORD index, bool enable)
{
    D3D8LightSlot& slot = m_state.lights[index];
    m_changed |= kD3D8ChangedLights;
    // Switching a light that was not set defines it with the default light, and switching it off
    // does so too, so GetLight and GetLightEnable succeed afterwards.
    if (!slot.defined) {
        slot.light = DefaultLight();
        slot.defined = true;
    }
    slot.enabled = enable;
}

HRESULT IDirect3DDevice8::LightEnable(DWORD index, BOOL enable)
{
    if (index >= kD3D8LightCount) {
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        m_recording->lightEnables[index] = enable != 0;
    } else {
        ApplyLightEnable(index, enable != 0);
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetLightEnable(DWORD index, BOOL* enable) const
{
    if (enable == nullptr || index >= kD3D8LightCount || !m_state.lights[index].defined) {
        return D3DERR_INVALIDCALL;
    }
    *enable = m_state.lights[index].enabled ? 1 : 0;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetViewport(const D3DVIEWPORT8* viewport)
{
    // The viewport must lie wholly inside the back buffer. The sums are made in 64 bits, because a
    // huge X plus a small Width would wrap in 32 bits and pass.
    if (viewport == nullptr || viewport->Width == 0 || viewport->Height == 0 ||
        static_cast<uint64_t>(viewport->X) + viewport->Width > m_parameters.BackBufferWidth ||
        static_cast<uint64_t>(viewport->Y) + viewport->Height > m_parameters.BackBufferHeight) {
        return D3DERR_INVALIDCALL;
    }
    D3DVIEWPORT8 clamped = *viewport;
    clamped.MinZ = ClampViewportDepth(viewport->MinZ);
    clamped.MaxZ = ClampViewportDepth(viewport->MaxZ);
    if (m_recording != nullptr) {
        m_recording->viewport = clamped;
    } else {
        m_state.viewport = clamped;
        m_changed |= kD3D8ChangedViewport;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetViewport(D3DVIEWPORT8* viewport) const
{
    if (viewport == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *viewport = m_state.viewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp)
{
    if (ramp == nullptr || flags != D3DSGR_NO_CALIBRATION) {
        return D3DERR_INVALIDCALL;
    }
    // The ramp is only stored here and reaches the back end with the next Present. It is not part
    // of a state block, so it is set at once even while one is recorded.
    m_gamma = *ramp;
    return D3D_OK;
}

void IDirect3DDevice8::GetGammaRamp(D3DGAMMARAMP* ramp) const
{
    if (ramp != nullptr) {
        *ramp = m_gamma;
    }
}

// ---- State blocks ----

HRESULT IDirect3DDevice8::BeginStateBlock()
{
    if (m_recording != nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // From here on, the setters that honour m_recording leave m_state alone, and draws are refused
    // until EndStateBlock.
    m_recording = std::make_unique<StateBlock>();
    return D3D_OK;
}

HRESULT IDirect3DDevice8::EndStateBlock(DWORD* token)
{
    if (token == nullptr || m_recording == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Deleted slots are used again before the list grows. A new slot goes through the free list as
    // well, so both cases are taken from it in the same way.
    if (m_freeBlocks.empty()) {
        // The low 16 bits of a token hold the index plus one. With at most 0xFFFF slots the
        // largest is 0xFFFF, which still fits. On this failure the recording stays open.
        if (m_blocks.size() >= 0xFFFF) {
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        m_freeBlocks.push_back(static_cast<uint16_t>(m_blocks.size()));
        m_blocks.emplace_back();
    }
    const uint16_t index = m_freeBlocks.back();
    m_freeBlocks.pop_back();
    // The token joins the slot's generation and its index plus one: slot 2 in generation 2 gives
    // 0x00020003. Adding one keeps 0 from being a token.
    BlockSlot& slot = m_blocks[index];
    slot.block = std::move(*m_recording);
    slot.live = true;
    m_recording.reset();
    *token = static_cast<DWORD>(slot.generation) << 16 | (index + 1u);
    return D3D_OK;
}

IDirect3DDevice8::StateBlock* IDirect3DDevice8::FindBlock(DWORD token)
{
    // A token of 0 wraps to 0xFFFFFFFF here and fails the size test. The generation test turns
    // away a token whose slot has been deleted and filled again.
    const DWORD index = (token & 0xFFFF) - 1;
    if (index >= m_blocks.size() || !m_blocks[index].live || m_blocks[index].generation != token >> 16) {
        return nullptr;
    }
    return &m_blocks[index].block;
}

HRESULT IDirect3DDevice8::ApplyStateBlock(DWORD token)
{
    const StateBlock* block = FindBlock(token);
    if (block == nullptr || m_recording != nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // A mesh applies its block at every draw, mostly over the values it left: only a new value
    // marks its family changed.
    for (const auto& [slot, value] : block->states) {
        // Undoes the shared numbering of CheckAndSetStageState: keys below kD3D8RenderStateCount
        // are render states, and the rest split into stage and type by division and remainder.
        if (slot < kD3D8RenderStateCount) {
            Store(m_state.renderStates[slot], value, kD3D8ChangedRenderStates);
        } else {
            const DWORD stage = slot - kD3D8RenderStateCount;
            Store(m_state.stageStates[stage / kD3D8StageStateCount][stage % kD3D8StageStateCount], value,
                  kD3D8ChangedStageStates);
        }
    }
    for (DWORD stage = 0; stage < kD3D8StageCount; ++stage) {
        // Only stages set during the recording carry a value; the others keep their present
        // texture.
        if (block->textures[stage].has_value()) {
            ApplyTexture(stage, *block->textures[stage]);
        }
    }
    for (const auto& [type, matrix] : block->transforms) {
        *TransformSlot(type) = matrix;
        m_changed |= TransformFamily(type);
    }
    if (block->material.has_value()) {
        m_state.material = *block->material;
        m_changed |= kD3D8ChangedMaterial;
    }
    for (const auto& [index, light] : block->lights) {
        // As with SetLight, the light and its defined flag are written here, while the enabled
        // flag follows only from a recorded LightEnable.
        m_state.lights[index].light = light;
        m_state.lights[index].defined = true;
        m_changed |= kD3D8ChangedLights;
    }
    for (DWORD index = 0; index < kD3D8LightCount; ++index) {
        if (block->lightEnables[index].has_value()) {
            ApplyLightEnable(index, *block->lightEnables[index]);
        }
    }
    if (block->viewport.has_value()) {
        m_state.viewport = *block->viewport;
        m_changed |= kD3D8ChangedViewport;
    }
    if (block->vertexShader.has_value()) {
        m_state.vertexShader = *block->vertexShader;
        m_changed |= kD3D8ChangedShaders;
    }
    if (block->pixelShader.has_value()) {
        // The shader may have been deleted since the block was recorded or captured. Falling back
        // to 0, the fixed function, keeps the rule that m_state names an existing shader, on which
        // DrawChecked depends.
        m_state.pixelShader = m_pixelShaders.contains(*block->pixelShader) ? *block->pixelShader : 0;
        m_changed |= kD3D8ChangedShaders;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CaptureStateBlock(DWORD token)
{
    StateBlock* block = FindBlock(token);
    if (block == nullptr || m_recording != nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Capturing refreshes the values of what the block already holds and adds no new entries: a
    // block recorded with two render states still has just those two afterwards.
    for (auto& [slot, value] : block->states) {
        if (slot < kD3D8RenderStateCount) {
            value = m_state.renderStates[slot];
        } else {
            const DWORD stage = slot - kD3D8RenderStateCount;
            value = m_state.stageStates[stage / kD3D8StageStateCount][stage % kD3D8StageStateCount];
        }
    }
    for (DWORD stage = 0; stage < kD3D8StageCount; ++stage) {
        if (block->textures[stage].has_value()) {
            // The stage is known to be recorded, so an unbound stage is captured as a recorded
            // null, and applying the block will unbind it.
            block->textures[stage] = m_textures[stage];
        }
    }
    for (auto& [type, matrix] : block->transforms) {
        matrix = *TransformSlot(type);
    }
    if (block->material.has_value()) {
        block->material = m_state.material;
    }
    for (auto& [index, light] : block->lights) {
        light = m_state.lights[index].light;
    }
    for (DWORD index = 0; index < kD3D8LightCount; ++index) {
        if (block->lightEnables[index].has_value()) {
            block->lightEnables[index] = m_state.lights[index].enabled;
        }
    }
    if (block->viewport.has_value()) {
        block->viewport = m_state.viewport;
    }
    if (block->vertexShader.has_value()) {
        block->vertexShader = m_state.vertexShader;
    }
    if (block->pixelShader.has_value()) {
        block->pixelShader = m_state.pixelShader;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DeleteStateBlock(DWORD token)
{
    if (FindBlock(token) == nullptr || m_recording != nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const auto index = static_cast<uint16_t>((token & 0xFFFF) - 1);
    BlockSlot& slot = m_blocks[index];
    // Replacing the block frees its lists now, since the slot itself stays in the vector for
    // reuse.
    slot.block = StateBlock{};
    slot.live = false;
    // Makes the old token stale: if 0x00020003 is deleted, the slot's next block is handed out as
    // 0x00030003, and FindBlock refuses the former.
    ++slot.generation;
    m_freeBlocks.push_back(index);
    return D3D_OK;
}

// ---- Resources ----

HRESULT IDirect3DDevice8::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, DWORD pool,
                                        IDirect3DTexture8** texture)
{
    if (texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    const uint32_t limit = m_backend->MaxTextureSize();
    // Levels 0 and 1 are both accepted and the number is not passed on to the texture. A texel
    // size of 0 stands for a format that cannot be stored.
    if (width == 0 || height == 0 || width > limit || height > limit || levels > 1 || D3DXBytesPerTexel(format) == 0 ||
        pool > D3DPOOL_SYSTEMMEM) {
        return D3DERR_INVALIDCALL;
    }
    *texture = new IDirect3DTexture8(this, NextTextureId(), width, height, format, usage, pool);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, DWORD pool,
                                             IDirect3DVertexBuffer8** buffer)
{
    if (buffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = nullptr;
    D3D8VertexLayout layout{};
    // The vertex format is optional: 0 leaves it open, and any other value must be one that
    // DescribeVertexFormat accepts. The layout is filled only for this test and then dropped.
    if (length == 0 || length > kMaxBufferLength || pool > D3DPOOL_SYSTEMMEM ||
        (fvf != 0 && !DescribeVertexFormat(fvf, &layout))) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new IDirect3DVertexBuffer8(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, DWORD pool,
                                            IDirect3DIndexBuffer8** buffer)
{
    if (buffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = nullptr;
    if (length == 0 || length > kMaxBufferLength || pool > D3DPOOL_SYSTEMMEM ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new IDirect3DIndexBuffer8(this, length, usage, format, pool);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderTarget(IDirect3DSurface8** surface)
{
    if (surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The device owns the back buffer, so the reference is taken on the device: while the caller
    // holds it, neither of the two can go.
    AddRef();
    *surface = m_backBuffer.get();
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetBackBuffer(UINT index, DWORD type, IDirect3DSurface8** surface)
{
    if (index != 0 || type != 0) {
        // A caller that ignores the error finds null in its pointer and not an old value.
        if (surface != nullptr) {
            *surface = nullptr;
        }
        return D3DERR_INVALIDCALL;
    }
    return GetRenderTarget(surface);
}

HRESULT IDirect3DDevice8::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    // A buffer needs a stride above 0, because the draws divide the buffer's length by it. Without
    // a buffer the stride is stored as 0.
    if (stream != 0 || (buffer != nullptr && stride == 0)) {
        return D3DERR_INVALIDCALL;
    }
    m_stream = buffer;
    m_streamStride = buffer != nullptr ? stride : 0;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex)
{
    m_indices = buffer;
    m_baseVertexIndex = baseVertexIndex;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetVertexShader(DWORD handle)
{
    D3D8VertexLayout layout{};
    // A handle is accepted only as a vertex format the layer can describe; the layout itself is
    // not kept, only the handle.
    if (!DescribeVertexFormat(handle, &layout)) {
        D3D8LogOnce("unsupported vertex shader", handle);
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        m_recording->vertexShader = handle;
    } else {
        m_state.vertexShader = handle;
        m_changed |= kD3D8ChangedShaders;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetVertexShader(DWORD* handle) const
{
    if (handle == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *handle = m_state.vertexShader;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CreatePixelShader(const DWORD* function, DWORD* handle)
{
    if (function == nullptr || handle == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *handle = 0;
    D3D8PixelShader shader;
    // Decoding walks the tokens up to the fixed limit, so a function without an end token is not
    // read without bound.
    if (!shader.Decode(function, kMaxPixelShaderTokens)) {
        D3D8LogOnce(("pixel shader refused: " + shader.Error() + " at token").c_str(),
                    static_cast<uint32_t>(shader.ErrorOffset()));
        return D3DERR_INVALIDCALL;
    }
    // The counter may wrap after many creations. 0 is passed over because it means the fixed
    // function, and handles still in use are passed over so that none is given out twice.
    while (m_nextPixelShader == 0 || m_pixelShaders.contains(m_nextPixelShader)) {
        ++m_nextPixelShader;
    }
    *handle = m_nextPixelShader++;
    // The tokens are copied up to the length the decoder found, so the caller may free its array
    // after the call.
    m_pixelShaders.emplace(*handle, std::vector<DWORD>(function, function + shader.Length()));
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetPixelShader(DWORD handle)
{
    if (handle != 0 && !m_pixelShaders.contains(handle)) {
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        m_recording->pixelShader = handle;
    } else {
        m_state.pixelShader = handle;
        m_changed |= kD3D8ChangedShaders;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetPixelShader(DWORD* handle) const
{
    if (handle == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *handle = m_state.pixelShader;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DeletePixelShader(DWORD handle)
{
    if (m_pixelShaders.erase(handle) == 0) {
        return D3DERR_INVALIDCALL;
    }
    // The current state must not name an erased shader, as DrawChecked looks it up with at().
    // Blocks may keep the handle; ApplyStateBlock tests it when they are applied.
    if (m_state.pixelShader == handle) {
        m_state.pixelShader = 0;
        m_changed |= kD3D8ChangedShaders;
    }
    return D3D_OK;
}

// ---- Draws ----

HRESULT IDirect3DDevice8::CheckDraw() const
{
    // SetVertexShader takes only formats the layer draws, so a format is set when it is not the
    // 0 that creation and Reset leave.
    if (!m_inScene || m_recording != nullptr || m_state.vertexShader == 0) {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DrawChecked(DWORD type, UINT primitiveCount, const uint8_t* vertices, UINT stride,
                                      uint64_t vertexCount, const uint8_t* indices, UINT indexSize, INT baseVertex)
{
    // The callers have checked their arguments by now, so a wrong call still fails on a lost
    // device, while a right one succeeds without reaching the back end.
    if (m_cooperation != Cooperation::Operational || primitiveCount == 0) {
        return D3D_OK;
    }
    D3D8DrawCall call{};
    call.primitiveType = type;
    call.primitiveCount = primitiveCount;
    call.vertices = vertices;
    call.stride = stride;
    call.vertexCount = static_cast<UINT>(vertexCount);
    call.indices = indices;
    call.indexSize = indexSize;
    call.baseVertexIndex = baseVertex;
    if (m_state.pixelShader != 0) {
        // Points into the device's own map, so the tokens remain there for the length of the draw
        // without a copy.
        call.pixelShader = &m_pixelShaders.at(m_state.pixelShader);
    }
    call.changed = m_changed;
    m_backend->Draw(call, m_state);
    // Cleared only once the back end has seen the marks. Draws that return early keep them, and
    // the next draw handed over still names those families.
    m_changed = 0;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DrawPrimitive(DWORD type, UINT startVertex, UINT primitiveCount)
{
    const HRESULT checked = CheckDraw();
    if (FAILED(checked)) {
        return checked;
    }
    const uint64_t needed = VerticesForPrimitives(type, primitiveCount);
    // Needing no vertices for a nonzero count means the primitive type was not recognised, while a
    // count of 0 is let through and draws nothing.
    if (m_stream == nullptr || (needed == 0 && primitiveCount != 0)) {
        return D3DERR_INVALIDCALL;
    }
    // Only whole vertices count: 320 bytes at a stride of 32 give 10. A draw that needs 6 passes
    // from start vertex 4, as 4 + 6 = 10, and fails from 5.
    const uint64_t available = m_stream->Length() / m_streamStride;
    if (static_cast<uint64_t>(startVertex) + needed > available) {
        return D3DERR_INVALIDCALL;
    }
    const uint8_t* first = m_stream->Data() + static_cast<size_t>(startVertex) * m_streamStride;
    // The pointer has moved on to the start vertex, so the number of readable vertices shrinks by
    // the same amount; the check above keeps the difference from going below zero.
    return DrawChecked(type, primitiveCount, first, m_streamStride, available - startVertex, nullptr, 0, 0);
}

HRESULT IDirect3DDevice8::DrawIndexedPrimitive(DWORD type, UINT minIndex, UINT numVertices, UINT startIndex,
                                               UINT primitiveCount)
{
    (void)minIndex;
    (void)numVertices; // hints only: every index is checked below
    const HRESULT checked = CheckDraw();
    if (FAILED(checked)) {
        return checked;
    }
    const uint64_t needed = VerticesForPrimitives(type, primitiveCount);
    if (m_stream == nullptr || m_indices == nullptr || (needed == 0 && primitiveCount != 0)) {
        return D3DERR_INVALIDCALL;
    }
    const UINT indexSize = m_indices->IndexSize();
    const uint64_t indexCount = m_indices->Length() / indexSize;
    // The index range is settled before the loop, which then reads exactly the needed indices and
    // stays inside the buffer.
    if (static_cast<uint64_t>(startIndex) + needed > indexCount) {
        return D3DERR_INVALIDCALL;
    }
    const uint64_t available = m_stream->Length() / m_streamStride;
    const uint8_t* first = m_indices->Data() + static_cast<size_t>(startIndex) * indexSize;
    for (uint64_t i = 0; i < needed; ++i) {
        uint32_t index = 0;
        if (indexSize == 2) {
            uint16_t small = 0;
            // Copying the bytes avoids reading index values through a cast pointer, with the
            // alignment and aliasing rules that would bring.
            std::memcpy(&small, first + i * 2, 2);
            index = small;
        } else {
            std::memcpy(&index, first + i * 4, 4);
        }
        // The base vertex is added in 64 bits so that the sum cannot wrap. With 10 vertices and a
        // base of 4, index 5 reaches vertex 9 and passes, while index 6 is refused before anything
        // is drawn.
        if (static_cast<uint64_t>(index) + m_baseVertexIndex >= available) {
            return D3DERR_INVALIDCALL;
        }
    }
    // The vertex pointer stays at the start of the buffer and the base vertex goes along
    // separately, so the back end still has to add it to each index.
    return DrawChecked(type, primitiveCount, m_stream->Data(), m_streamStride, available, first, indexSize,
                       static_cast<INT>(m_baseVertexIndex));
}

HRESULT IDirect3DDevice8::DrawPrimitiveUP(DWORD type, UINT primitiveCount, const void* vertexData, UINT stride)
{
    const HRESULT checked = CheckDraw();
    if (FAILED(checked)) {
        return checked;
    }
    const uint64_t needed = VerticesForPrimitives(type, primitiveCount);
    if (vertexData == nullptr || stride == 0 || (needed == 0 && primitiveCount != 0)) {
        return D3DERR_INVALIDCALL;
    }
    // Drawing from the caller's memory leaves stream 0 unbound, so a later DrawPrimitive fails
    // until SetStreamSource is called again.
    SetStreamSource(0, nullptr, 0);
    return DrawChecked(type, primitiveCount, static_cast<const uint8_t*>(vertexData), stride, needed, nullptr, 0, 0);
}

// ---- Test hooks ----

void D3D8FailCreateDevice(DWORD deviceType, DWORD behaviorFlags)
{
    FailingCreations().emplace(deviceType, behaviorFlags);
}

std::optional<D3DPRESENT_PARAMETERS> D3D8LastPresentParameters() { return LastParameters(); }

void D3D8ResetTestHooks()
{
    // Returns the hooks to their starting point between tests: no creation is set to fail, no
    // parameters are on record, and messages logged once can appear again.
    FailingCreations().clear();
    LastParameters().reset();
    ResetD3D8LogOnce();
}
