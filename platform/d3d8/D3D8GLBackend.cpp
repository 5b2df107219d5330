#include "platform/d3d8/D3D8GLBackend.h"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/d3d8/D3D8GLPixelShader.h"
#include "platform/d3d8/D3D8Log.h"
#include "platform/d3d8/D3DX8.h"
#include "platform/win32/WinNative.h"

namespace {

D3D8GLBackend::PresentProbe& Probe()
{
    static D3D8GLBackend::PresentProbe probe;
    return probe;
}

bool& ClipControlDisabled()
{
    static bool disabled = false;
    return disabled;
}

bool& WindowDrawingDisabled()
{
    static bool disabled = false;
    return disabled;
}

bool& DeviceCopyDisabled()
{
    static bool disabled = false;
    return disabled;
}

uint32_t& TextureCoordinateLimit()
{
    static uint32_t limit = 0;
    return limit;
}

// What the last context answered, for caps asked before any device is open.
uint32_t& KnownMaxTextureSize()
{
    static uint32_t size = 4096;
    return size;
}

template <class T> bool Differs(uint64_t& cached, T value)
{
    const uint64_t v = static_cast<uint64_t>(value);
    if (cached == v) {
        return false;
    }
    cached = v;
    return true;
}

// Takes every answer as an argument, so that each cached value is brought up to date.
template <class... Changes> bool AnyChanged(Changes... changed) { return (changed || ...); }

uint64_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool SameBytes(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

constexpr D3DMATRIX kIdentity = {
    {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

// Of the render states, only the texture factor changed: text and tinted sprites change it at every
// draw.
constexpr DWORD kTextureFactorChanged = 1u << 31;
// The families a draw can follow with its matrix and texture factor alone.
constexpr DWORD kMatrixFamilies = kD3D8ChangedWorld | kD3D8ChangedView;

void ToFloats(D3DCOLOR color, float out[4])
{
    out[0] = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(color & 0xFF) / 255.0f;
    out[3] = static_cast<float>(color >> 24) / 255.0f;
}

void ToFloats(const D3DCOLORVALUE& color, float out[4])
{
    out[0] = color.r;
    out[1] = color.g;
    out[2] = color.b;
    out[3] = color.a;
}

bool IsIdentityRamp(const D3DGAMMARAMP& ramp)
{
    for (int i = 0; i < 256; ++i) {
        if ((ramp.red[i] >> 8) != i || (ramp.green[i] >> 8) != i || (ramp.blue[i] >> 8) != i) {
            return false;
        }
    }
    return true;
}

GLuint CompileProgram(const char* source)
{
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        SDL_Log("d3d8: fragment program: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    glDeleteShader(shader); // stays alive while attached
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// How many vertices from the (base-adjusted) start a draw reads, at most `available`.
UINT UsedVertexCount(const D3D8DrawCall& call, uint32_t drawnVertices, UINT available)
{
    UINT used = drawnVertices;
    if (call.indices != nullptr) {
        used = 0;
        for (uint32_t i = 0; i < drawnVertices; ++i) {
            uint32_t index = 0;
            if (call.indexSize == 2) {
                uint16_t small = 0;
                std::memcpy(&small, call.indices + static_cast<size_t>(i) * 2, 2);
                index = small;
            } else {
                std::memcpy(&index, call.indices + static_cast<size_t>(i) * 4, 4);
            }
            used = std::max(used, index + 1);
        }
    }
    return std::min(used, available);
}

// Sampler "u_stageN" reads texture unit N; the program is in use.
void BindStageSamplers(GLuint program)
{
    for (uint32_t i = 0; i < kD3D8StageCount; ++i) {
        const std::string name = "u_stage" + std::to_string(i);
        const GLint location = glGetUniformLocation(program, name.c_str());
        if (location >= 0) {
            glUniform1i(location, static_cast<GLint>(i));
        }
    }
}

} // namespace

size_t D3D8GLBackend::KeyHash::operator()(const D3D8GLCombinerKey& key) const
{
    size_t hash = 1469598103934665603ull;
    for (uint8_t byte : key.bytes) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

void D3D8GLBackend::SetPresentProbe(PresentProbe probe) { Probe() = std::move(probe); }

void D3D8GLBackend::SetClipControlDisabled(bool disabled) { ClipControlDisabled() = disabled; }

void D3D8GLBackend::SetWindowDrawingDisabled(bool disabled) { WindowDrawingDisabled() = disabled; }

void D3D8GLBackend::SetDeviceCopyDisabled(bool disabled) { DeviceCopyDisabled() = disabled; }

void D3D8GLBackend::SetTextureCoordinateLimit(uint32_t limit) { TextureCoordinateLimit() = limit; }

bool D3D8GLBackend::CanDrawIntoWindow(bool identityRamp) const
{
    SDL_Window* native = GetNativeWindow(m_window);
    if (WindowDrawingDisabled() || !identityRamp || !m_discard || !m_windowDepthStencil || native == nullptr ||
        (D3D8GLFormatHasAlpha(m_format) && !m_windowAlpha)) {
        return false;
    }
    int x = 0, y = 0, width = 0, height = 0;
    GetPresentRect(m_window, &x, &y, &width, &height);
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(native, &drawableWidth, &drawableHeight);
    return x == 0 && y == 0 && width == static_cast<int>(m_width) && height == static_cast<int>(m_height) &&
           drawableWidth == width && drawableHeight == height;
}

D3D8GLBackend::D3D8GLBackend() = default;

D3D8GLBackend::~D3D8GLBackend()
{
    if (m_context == nullptr) {
        return;
    }
    if (MakeCurrent()) {
        for (auto& entry : m_textures) {
            glDeleteTextures(1, &entry.second.name);
        }
        for (auto& entry : m_programs) {
            if (entry.second.name != 0) {
                glDeleteProgram(entry.second.name);
            }
        }
        for (auto& entry : m_pixelPrograms) {
            if (entry.second.name != 0) {
                glDeleteProgram(entry.second.name);
            }
        }
        DestroyTarget();
        if (m_copyFrameBuffer != 0) {
            glDeleteFramebuffers(1, &m_copyFrameBuffer);
        }
        glDeleteTextures(1, &m_whiteTexture);
        if (m_rampTexture != 0) {
            glDeleteTextures(1, &m_rampTexture);
        }
        if (m_gammaProgram != 0) {
            glDeleteProgram(m_gammaProgram);
        }
    }
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

uint32_t D3D8GLBackend::MaxTextureSize() const
{
    return m_context != nullptr ? m_maxTextureSize : KnownMaxTextureSize();
}

bool D3D8GLBackend::MakeCurrent()
{
    if (m_context == nullptr) {
        return false;
    }
    if (SDL_GL_GetCurrentContext() == m_context) {
        return true;
    }
    SDL_Window* native = GetNativeWindow(m_window);
    return native != nullptr && SDL_GL_MakeCurrent(native, static_cast<SDL_GLContext>(m_context)) == 0;
}

void D3D8GLBackend::DestroyTarget()
{
    if (m_frameBuffer != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_frameBuffer);
        glDeleteTextures(1, &m_colorTexture);
        glDeleteRenderbuffers(1, &m_depthStencil);
    }
    m_frameBuffer = m_colorTexture = m_depthStencil = 0;
    m_cache.frameBuffer = ~0ull;
    m_drawn.known = false;
}

bool D3D8GLBackend::CreateTarget(UINT width, UINT height)
{
    DestroyTarget();
    glGenTextures(1, &m_colorTexture);
    glBindTexture(GL_TEXTURE_2D, m_colorTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &m_depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &m_frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colorTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        DestroyTarget();
        return false;
    }
    m_cache = Cache{};
    m_cache.frameBuffer = m_frameBuffer;
    // A new back buffer starts black, with depth 1 and stencil 0.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST); // always on: draws and clears keep to their rectangle
    m_cache = Cache{};
    return true;
}

void D3D8GLBackend::InitContext()
{
    m_clipControl = !ClipControlDisabled() && (GLEW_VERSION_4_5 || GLEW_ARB_clip_control) && glClipControl != nullptr;
    if (m_clipControl) {
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    }
    // Flat shading takes the first vertex's colour in Direct3D.
    m_provokingFirst = (GLEW_VERSION_3_2 || GLEW_ARB_provoking_vertex) && glProvokingVertex != nullptr;
    if (m_provokingFirst) {
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    }
    glFrontFace(GL_CCW);
    glEnable(GL_SCISSOR_TEST);
    m_depthClampAvailable = GLEW_VERSION_3_2 || GLEW_ARB_depth_clamp;
    m_baseVertexDraws = (GLEW_VERSION_3_2 || GLEW_ARB_draw_elements_base_vertex) && glDrawElementsBaseVertex != nullptr;
    int depth = 0, stencil = 0, alpha = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha);
    m_windowDepthStencil = depth >= 24 && stencil >= 8;
    m_windowAlpha = alpha >= 8;
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    m_maxTextureSize = std::min<uint32_t>(maxSize > 0 ? static_cast<uint32_t>(maxSize) : 64u, 4096u);
    KnownMaxTextureSize() = m_maxTextureSize;
    GLint coordinateSets = 0;
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &coordinateSets);
    m_coordinateSets =
        std::min<uint32_t>(coordinateSets > 0 ? static_cast<uint32_t>(coordinateSets) : 0u, kD3D8StageCount);
    if (TextureCoordinateLimit() != 0) {
        m_coordinateSets = std::min(m_coordinateSets, TextureCoordinateLimit());
    }
    // The texture-alpha blend ops of a stage with nothing bound read opaque white.
    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &m_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

HRESULT D3D8GLBackend::Open(const D3DPRESENT_PARAMETERS& parameters)
{
    SDL_Window* native = GetNativeWindow(parameters.hDeviceWindow);
    if (native == nullptr || (SDL_GetWindowFlags(native) & SDL_WINDOW_OPENGL) == 0) {
        D3D8LogOnce("device window has no GL surface", 0);
        return D3DERR_NOTAVAILABLE;
    }
    if (m_context == nullptr) {
        SDL_GLContext context = SDL_GL_CreateContext(native);
        if (context == nullptr) {
            return D3DERR_NOTAVAILABLE;
        }
        if (SDL_GL_MakeCurrent(native, context) != 0 || !WglLoadEntryPoints() ||
            !(GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object) || !(GLEW_VERSION_2_0)) {
            SDL_GL_DeleteContext(context);
            return D3DERR_NOTAVAILABLE;
        }
        m_context = context;
        m_window = parameters.hDeviceWindow;
        InitContext();
    } else if (SDL_GL_MakeCurrent(native, static_cast<SDL_GLContext>(m_context)) != 0) {
        // The same context moves to a re-created window; its textures and programs come along.
        return D3DERR_NOTAVAILABLE;
    }
    m_window = parameters.hDeviceWindow;
    if (!CreateTarget(parameters.BackBufferWidth, parameters.BackBufferHeight)) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    m_width = parameters.BackBufferWidth;
    m_height = parameters.BackBufferHeight;
    m_format = parameters.BackBufferFormat;
    m_lastProgram = nullptr;
    m_discard = parameters.SwapEffect == D3DSWAPEFFECT_DISCARD || parameters.SwapEffect == D3DSWAPEFFECT_FLIP;
    m_direct = CanDrawIntoWindow(true); // Reset puts the identity ramp back
    if (m_direct) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        m_cache.frameBuffer = 0;
    }
    const DWORD interval = parameters.Windowed != 0 ? (parameters.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC ? 1u : 0u)
                                                    : parameters.FullScreen_PresentationInterval;
    m_vsync = interval != D3DPRESENT_INTERVAL_IMMEDIATE && (parameters.Windowed == 0 || interval != 0);
    SDL_GL_SetSwapInterval(m_vsync ? 1 : 0);
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(native);
    const int rate = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                         ? mode.refresh_rate
                         : 60;
    m_pacer.SetPeriod(std::chrono::microseconds(1000000 / rate));
    m_pacer.Restart();
    return D3D_OK;
}

void D3D8GLBackend::BindTarget()
{
    if (Differs(m_cache.frameBuffer, Target())) {
        glBindFramebuffer(GL_FRAMEBUFFER, Target());
    }
}

bool D3D8GLBackend::Repoints(ArrayPointer& cached, const void* data, int32_t stride, int32_t size)
{
    if (cached.data == data && cached.stride == stride && cached.size == size) {
        return false;
    }
    cached = {data, stride, size};
    return true;
}

void D3D8GLBackend::SetTextureMatrix(uint32_t unit, const D3DMATRIX& matrix)
{
    if (m_cache.textureMatrixKnown[unit] && SameBytes(&matrix, &m_cache.textureMatrix[unit], sizeof matrix)) {
        return;
    }
    SetActiveUnit(unit);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(&matrix.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    m_cache.textureMatrix[unit] = matrix;
    m_cache.textureMatrixKnown[unit] = true;
}

void D3D8GLBackend::SetActiveUnit(uint32_t unit)
{
    if (Differs(m_cache.activeUnit, unit)) {
        glActiveTexture(GL_TEXTURE0 + unit);
    }
}

void D3D8GLBackend::SetClientUnit(uint32_t unit)
{
    if (Differs(m_cache.clientUnit, unit)) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
    }
}

void D3D8GLBackend::Clear(DWORD flags, D3DCOLOR color, float z, DWORD stencil, const D3DVIEWPORT8& area)
{
    if (!MakeCurrent() || m_frameBuffer == 0) {
        return;
    }
    m_drawn.known = false;
    BindTarget();
    const auto rect = D3D8GLFlipRect(area.X, area.Y, area.Width, area.Height, m_height);
    if (AnyChanged(Differs(m_cache.scissor[0], rect[0]), Differs(m_cache.scissor[1], rect[1]),
                   Differs(m_cache.scissor[2], rect[2]), Differs(m_cache.scissor[3], rect[3]))) {
        glScissor(rect[0], rect[1], rect[2], rect[3]);
    }
    // Clears ignore the write masks of the render states.
    GLbitfield bits = 0;
    if ((flags & D3DCLEAR_TARGET) != 0) {
        if (Differs(m_cache.colorMask, 0xF)) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        float c[4];
        ToFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_ZBUFFER) != 0) {
        if (Differs(m_cache.depthMask, 1)) {
            glDepthMask(GL_TRUE);
        }
        glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_STENCIL) != 0) {
        if (Differs(m_cache.stencilWriteMask, 0xFFFFFFFFu)) {
            glStencilMask(0xFFFFFFFFu);
        }
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits != 0) {
        glClear(bits);
    }
}

void D3D8GLBackend::ApplyRasterState(const D3D8DeviceState& state)
{
    const D3D8RenderStates& rs = state.renderStates;

    const bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    if (Differs(m_cache.blend, blend)) {
        blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    }
    if (blend) {
        D3D8GLBlend factors = D3D8GLBlendFactors(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND]);
        if (!D3D8GLFormatHasAlpha(m_format)) {
            factors = D3D8GLWithOpaqueDestination(factors);
        }
        if (AnyChanged(Differs(m_cache.blendSource, factors.source),
                       Differs(m_cache.blendDestination, factors.destination))) {
            glBlendFunc(factors.source, factors.destination);
        }
        if (Differs(m_cache.blendEquation, D3D8GLBlendEquation(rs[D3DRS_BLENDOP]))) {
            glBlendEquation(static_cast<GLenum>(m_cache.blendEquation));
        }
    }

    const bool alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
    if (Differs(m_cache.alphaTest, alphaTest)) {
        alphaTest ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
    }
    if (alphaTest && AnyChanged(Differs(m_cache.alphaFunc, D3D8GLCompareFunc(rs[D3DRS_ALPHAFUNC])),
                                Differs(m_cache.alphaRef, rs[D3DRS_ALPHAREF] & 0xFF))) {
        glAlphaFunc(static_cast<GLenum>(m_cache.alphaFunc), static_cast<float>(m_cache.alphaRef) / 255.0f);
    }

    const bool depth = rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    if (Differs(m_cache.depthTest, depth)) {
        depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    }
    if (depth) {
        if (Differs(m_cache.depthFunc, D3D8GLCompareFunc(rs[D3DRS_ZFUNC]))) {
            glDepthFunc(static_cast<GLenum>(m_cache.depthFunc));
        }
        if (Differs(m_cache.depthMask, rs[D3DRS_ZWRITEENABLE] != 0)) {
            glDepthMask(m_cache.depthMask != 0 ? GL_TRUE : GL_FALSE);
        }
    }

    const bool stencil = rs[D3DRS_STENCILENABLE] != 0;
    if (Differs(m_cache.stencil, stencil)) {
        stencil ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
    }
    if (stencil) {
        if (AnyChanged(Differs(m_cache.stencilFunc, D3D8GLCompareFunc(rs[D3DRS_STENCILFUNC])),
                       Differs(m_cache.stencilRef, rs[D3DRS_STENCILREF]),
                       Differs(m_cache.stencilMask, rs[D3DRS_STENCILMASK]))) {
            glStencilFunc(static_cast<GLenum>(m_cache.stencilFunc), static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF),
                          rs[D3DRS_STENCILMASK]);
        }
        if (AnyChanged(Differs(m_cache.stencilFail, D3D8GLStencilOp(rs[D3DRS_STENCILFAIL])),
                       Differs(m_cache.stencilZFail, D3D8GLStencilOp(rs[D3DRS_STENCILZFAIL])),
                       Differs(m_cache.stencilPass, D3D8GLStencilOp(rs[D3DRS_STENCILPASS])))) {
            glStencilOp(static_cast<GLenum>(m_cache.stencilFail), static_cast<GLenum>(m_cache.stencilZFail),
                        static_cast<GLenum>(m_cache.stencilPass));
        }
        if (Differs(m_cache.stencilWriteMask, rs[D3DRS_STENCILWRITEMASK])) {
            glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
        }
    }

    const D3D8GLCull cull = D3D8GLCullOf(rs[D3DRS_CULLMODE]);
    if (Differs(m_cache.cull, cull.enabled)) {
        cull.enabled ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    }
    if (cull.enabled && Differs(m_cache.cullFace, cull.face)) {
        glCullFace(cull.face);
    }
    if (Differs(m_cache.fillMode, D3D8GLFillMode(rs[D3DRS_FILLMODE]))) {
        glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(m_cache.fillMode));
    }
    if (Differs(m_cache.shadeModel, D3D8GLShadeModel(rs[D3DRS_SHADEMODE]))) {
        glShadeModel(static_cast<GLenum>(m_cache.shadeModel));
    }
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
    if (Differs(m_cache.colorMask, mask)) {
        glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    }

    const D3DVIEWPORT8& vp = state.viewport;
    const auto rect = D3D8GLFlipRect(vp.X, vp.Y, vp.Width, vp.Height, m_height);
    if (AnyChanged(Differs(m_cache.viewport[0], rect[0]), Differs(m_cache.viewport[1], rect[1]),
                   Differs(m_cache.viewport[2], rect[2]), Differs(m_cache.viewport[3], rect[3]))) {
        glViewport(rect[0], rect[1], rect[2], rect[3]);
    }
    // Nothing is drawn outside the viewport, wide points and lines included.
    if (AnyChanged(Differs(m_cache.scissor[0], rect[0]), Differs(m_cache.scissor[1], rect[1]),
                   Differs(m_cache.scissor[2], rect[2]), Differs(m_cache.scissor[3], rect[3]))) {
        glScissor(rect[0], rect[1], rect[2], rect[3]);
    }
    if (Differs(m_cache.depthRange, (FloatBits(vp.MinZ) << 32) | FloatBits(vp.MaxZ))) {
        glDepthRange(vp.MinZ, vp.MaxZ);
    }

    if (rs[D3DRS_FOGENABLE] != 0) {
        if (Differs(m_cache.fogStart, rs[D3DRS_FOGSTART])) {
            glFogf(GL_FOG_START, StateBitsToFloat(rs[D3DRS_FOGSTART]));
        }
        if (Differs(m_cache.fogEnd, rs[D3DRS_FOGEND])) {
            glFogf(GL_FOG_END, StateBitsToFloat(rs[D3DRS_FOGEND]));
        }
        if (Differs(m_cache.fogColor, rs[D3DRS_FOGCOLOR])) {
            float c[4];
            ToFloats(rs[D3DRS_FOGCOLOR], c);
            glFogfv(GL_FOG_COLOR, c);
        }
    }
}

void D3D8GLBackend::ApplyTransforms(const D3D8DeviceState& state, bool pretransformed)
{
    ApplyProjection(state, pretransformed);
    ApplyModelview(state, pretransformed);
}

void D3D8GLBackend::ApplyProjection(const D3D8DeviceState& state, bool pretransformed)
{
    D3DMATRIX projection;
    if (pretransformed) {
        projection = D3D8GLPretransformedProjection(state.viewport, !m_clipControl);
    } else {
        projection = D3D8GLMultiply(state.projection,
                                    D3D8GLClipFixup(state.viewport.Width, state.viewport.Height, !m_clipControl));
    }
    if (!m_cache.projectionKnown || !SameBytes(&projection, &m_cache.projection, sizeof projection)) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&projection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        m_cache.projection = projection;
        m_cache.projectionKnown = true;
    }
}

void D3D8GLBackend::ApplyModelview(const D3D8DeviceState& state, bool pretransformed)
{
    if (pretransformed) {
        if (!m_cache.modelviewKnown || !m_cache.modelviewIdentity) {
            glLoadIdentity();
            m_cache.modelviewKnown = true;
            m_cache.modelviewIdentity = true;
        }
        return;
    }
    const bool lit = state.renderStates[D3DRS_LIGHTING] != 0;
    const bool viewChanged = !m_cache.modelviewKnown || m_cache.modelviewIdentity ||
                             !SameBytes(&state.view, &m_cache.view, sizeof state.view);
    const bool worldChanged = !m_cache.modelviewKnown || m_cache.modelviewIdentity ||
                              !SameBytes(&state.world, &m_cache.world, sizeof state.world);
    bool lightsChanged = false;
    if (lit) {
        lightsChanged = !m_cache.lightsKnown || !SameBytes(&state.view, &m_cache.lightView, sizeof state.view) ||
                        !SameBytes(state.lights.data(), m_cache.lights, sizeof m_cache.lights);
    }
    if (!viewChanged && !worldChanged && !lightsChanged) {
        return;
    }
    if (lightsChanged) {
        // Light positions are in world space: GL takes them through the modelview of the moment.
        glLoadMatrixf(&state.view.m[0][0]);
        for (DWORD i = 0; i < kD3D8LightCount; ++i) {
            const D3D8LightSlot& slot = state.lights[i];
            const GLenum light = GL_LIGHT0 + i;
            if (!slot.enabled) {
                glDisable(light);
                continue;
            }
            glEnable(light);
            const D3DLIGHT8& l = slot.light;
            float c[4];
            ToFloats(l.Diffuse, c);
            glLightfv(light, GL_DIFFUSE, c);
            ToFloats(l.Specular, c);
            glLightfv(light, GL_SPECULAR, c);
            ToFloats(l.Ambient, c);
            glLightfv(light, GL_AMBIENT, c);
            if (l.Type == D3DLIGHT_DIRECTIONAL) {
                // GL wants the direction towards the light.
                const float direction[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
                glLightfv(light, GL_POSITION, direction);
                glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
                glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
                glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
                glLightf(light, GL_SPOT_CUTOFF, 180.0f);
            } else {
                const float position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
                glLightfv(light, GL_POSITION, position);
                const bool none = l.Attenuation0 == 0.0f && l.Attenuation1 == 0.0f && l.Attenuation2 == 0.0f;
                glLightf(light, GL_CONSTANT_ATTENUATION, none ? 1.0f : l.Attenuation0);
                glLightf(light, GL_LINEAR_ATTENUATION, l.Attenuation1);
                glLightf(light, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
                if (l.Type == D3DLIGHT_SPOT) {
                    const float direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
                    glLightfv(light, GL_SPOT_DIRECTION, direction);
                    glLightf(light, GL_SPOT_CUTOFF, std::min(90.0f, l.Phi * 0.5f * 57.29578f));
                    glLightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
                } else {
                    glLightf(light, GL_SPOT_CUTOFF, 180.0f);
                }
            }
        }
        std::memcpy(m_cache.lights, state.lights.data(), sizeof m_cache.lights);
        m_cache.lightView = state.view;
        m_cache.lightsKnown = true;
    }
    // world x view summed in the order GL's own product of the two would take.
    const D3DMATRIX modelview = D3D8GLMultiply(state.world, state.view);
    glLoadMatrixf(&modelview.m[0][0]);
    m_cache.view = state.view;
    m_cache.world = state.world;
    m_cache.modelviewKnown = true;
    m_cache.modelviewIdentity = false;
}

void D3D8GLBackend::ApplyLighting(const D3D8DeviceState& state, bool lit)
{
    const D3D8RenderStates& rs = state.renderStates;
    if (Differs(m_cache.lighting, lit)) {
        lit ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
    }
    if (!lit) {
        return;
    }
    if (Differs(m_cache.normalize, rs[D3DRS_NORMALIZENORMALS] != 0)) {
        m_cache.normalize != 0 ? glEnable(GL_NORMALIZE) : glDisable(GL_NORMALIZE);
    }
    if (Differs(m_cache.localViewer, rs[D3DRS_LOCALVIEWER] != 0)) {
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, m_cache.localViewer != 0 ? GL_TRUE : GL_FALSE);
    }
    if (Differs(m_cache.ambient, rs[D3DRS_AMBIENT])) {
        float c[4];
        ToFloats(rs[D3DRS_AMBIENT], c);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
    }
    if (!m_cache.materialKnown || !SameBytes(&state.material, &m_cache.material, sizeof state.material)) {
        const D3DMATERIAL8& m = state.material;
        float c[4];
        ToFloats(m.Diffuse, c);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
        ToFloats(m.Ambient, c);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
        ToFloats(m.Specular, c);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
        ToFloats(m.Emissive, c);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
        m_cache.material = m;
        m_cache.materialKnown = true;
        // glColorMaterial writes the material too: it must be set again after this.
        m_cache.colorMaterial = ~0ull;
    }
}

D3D8GLBackend::Program& D3D8GLBackend::ProgramFor(const D3D8GLCombinerKey& key)
{
    if (m_lastProgram != nullptr && key == m_lastKey) {
        return *m_lastProgram;
    }
    auto found = m_programs.find(key);
    if (found == m_programs.end()) {
        Program program;
        program.factorFromCoordinates = D3D8GLFactorFromCoordinates(key, m_coordinateSets);
        const std::string source = D3D8GLCombinerSource(key, program.factorFromCoordinates);
        program.name = CompileProgram(source.c_str());
        if (program.name == 0) {
            D3D8LogOnce("combiner program failed", key.bytes[0], key.bytes[2]);
        } else {
            glUseProgram(program.name);
            m_cache.program = program.name;
            program.tfactorLocation = glGetUniformLocation(program.name, "u_tfactor");
            BindStageSamplers(program.name);
        }
        found = m_programs.emplace(key, program).first;
    }
    m_lastKey = key;
    m_lastProgram = &found->second;
    return found->second;
}

const D3D8GLBackend::PixelProgram& D3D8GLBackend::PixelProgramFor(const std::vector<DWORD>& tokens, D3D8GLFogSource fog)
{
    const auto key = std::make_pair(tokens, fog);
    auto found = m_pixelPrograms.find(key);
    if (found == m_pixelPrograms.end()) {
        PixelProgram program;
        D3D8PixelShader shader;
        if (shader.Decode(tokens.data(), tokens.size())) {
            const D3D8GLPixelShader translated = D3D8GLTranslatePixelShader(shader, fog);
            program.name = CompileProgram(translated.source.c_str());
            program.sampledStages = translated.sampledStages;
            program.coordinateSets = translated.coordinateSets;
        }
        if (program.name == 0) {
            D3D8LogOnce("pixel shader program failed; the stages draw instead", static_cast<uint32_t>(tokens.size()));
        } else {
            glUseProgram(program.name);
            m_cache.program = program.name;
            BindStageSamplers(program.name);
        }
        found = m_pixelPrograms.emplace(key, program).first;
    }
    return found->second;
}

D3D8GLBackend::TextureEntry* D3D8GLBackend::TextureFor(const D3D8TextureView& view)
{
    auto found = m_textures.find(view.id);
    if (found == m_textures.end()) {
        UploadTexture(view); // bound before any upload: its CPU copy is the picture
        found = m_textures.find(view.id);
    }
    return found != m_textures.end() ? &found->second : nullptr;
}

void D3D8GLBackend::UploadTexture(const D3D8TextureView& texture)
{
    if (!MakeCurrent() || texture.id == 0 || texture.bits == nullptr) {
        return;
    }
    const D3D8GLTextureFormat format = D3D8GLTextureFormatOf(texture.format);
    if (!format.supported || texture.width == 0 || texture.height == 0 || texture.pitch % format.bytesPerTexel != 0) {
        return;
    }
    m_drawn.known = false;
    TextureEntry& entry = m_textures[texture.id];
    const bool fresh = entry.name == 0;
    if (fresh) {
        glGenTextures(1, &entry.name);
    }
    SetActiveUnit(0);
    glBindTexture(GL_TEXTURE_2D, entry.name);
    m_cache.boundTexture[0] = entry.name;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(texture.pitch / format.bytesPerTexel));
    if (fresh || entry.width != texture.width || entry.height != texture.height || entry.format != texture.format) {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat), static_cast<GLsizei>(texture.width),
                     static_cast<GLsizei>(texture.height), 0, format.format, format.type, texture.bits);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        entry.width = texture.width;
        entry.height = texture.height;
        entry.format = texture.format;
        entry.wrapS = entry.wrapT = entry.minFilter = entry.magFilter = 0;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(texture.width),
                        static_cast<GLsizei>(texture.height), format.format, format.type, texture.bits);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void D3D8GLBackend::ForgetTexture(uint32_t id)
{
    auto found = m_textures.find(id);
    if (found == m_textures.end()) {
        return;
    }
    m_drawn.known = false;
    if (MakeCurrent()) {
        for (uint64_t& bound : m_cache.boundTexture) {
            if (bound == found->second.name) {
                bound = ~0ull;
            }
        }
        if (m_copyTexture == found->second.name) {
            glBindFramebuffer(GL_FRAMEBUFFER, m_copyFrameBuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            m_cache.frameBuffer = ~0ull;
        }
        glDeleteTextures(1, &found->second.name);
    }
    if (m_copyTexture == found->second.name) {
        m_copyTexture = 0;
    }
    m_textures.erase(found);
}

void D3D8GLBackend::ApplyTextures(const D3D8DeviceState& state, uint32_t sampledStages, uint32_t coordinateSets,
                                  const D3D8VertexLayout& layout)
{
    // An upload binds on unit 0, so every texture of the draw is uploaded before any unit is bound.
    TextureEntry* entries[kD3D8StageCount] = {};
    for (uint32_t unit = 0; unit < kD3D8StageCount; ++unit) {
        const D3D8TextureView& view = state.textures[unit];
        if ((sampledStages & (1u << unit)) != 0 && view.id != 0) {
            entries[unit] = TextureFor(view);
        }
    }
    for (uint32_t unit = 0; unit < kD3D8StageCount; ++unit) {
        const bool sampled = (sampledStages & (1u << unit)) != 0;
        const bool fed = (coordinateSets & (1u << unit)) != 0;
        if (sampled) {
            TextureEntry* entry = entries[unit];
            const uint32_t name = entry != nullptr ? entry->name : m_whiteTexture;
            if (m_cache.boundTexture[unit] != name) {
                SetActiveUnit(unit);
                glBindTexture(GL_TEXTURE_2D, name);
                m_cache.boundTexture[unit] = name;
            }
            if (entry != nullptr) {
                const auto& ss = state.stageStates[unit];
                const uint32_t wrapS = D3D8GLAddressMode(ss[D3DTSS_ADDRESSU]);
                const uint32_t wrapT = D3D8GLAddressMode(ss[D3DTSS_ADDRESSV]);
                const uint32_t minFilter = D3D8GLMinFilter(ss[D3DTSS_MINFILTER], ss[D3DTSS_MAXANISOTROPY]);
                const uint32_t magFilter = D3D8GLMagFilter(ss[D3DTSS_MAGFILTER], ss[D3DTSS_MAXANISOTROPY]);
                if (entry->wrapS != wrapS || entry->wrapT != wrapT || entry->minFilter != minFilter ||
                    entry->magFilter != magFilter) {
                    SetActiveUnit(unit);
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapS));
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapT));
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
                    entry->wrapS = wrapS;
                    entry->wrapT = wrapT;
                    entry->minFilter = minFilter;
                    entry->magFilter = magFilter;
                }
            }
        }
        if (fed) {
            SetTextureMatrix(unit, D3D8GLTextureMatrix(state.textureTransforms[unit],
                                                       state.stageStates[unit][D3DTSS_TEXTURETRANSFORMFLAGS]));
        }
        // The coordinates of the set TEXCOORDINDEX names, when the vertex has it.
        const DWORD set = state.stageStates[unit][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        const bool coords = fed && set < layout.texCount;
        if (Differs(m_cache.texCoordArray[unit], coords)) {
            SetClientUnit(unit);
            coords ? glEnableClientState(GL_TEXTURE_COORD_ARRAY) : glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        m_drawn.texCoords[unit] = coords ? layout.texCoord[set] : -1;
        if (!coords && fed && Differs(m_cache.currentTexCoord[unit], 0)) {
            glMultiTexCoord4f(GL_TEXTURE0 + unit, 0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
}

void D3D8GLBackend::ApplyDepthClamp(bool clamp)
{
    if (m_depthClampAvailable && Differs(m_cache.depthClamp, clamp)) {
        clamp ? glEnable(GL_DEPTH_CLAMP) : glDisable(GL_DEPTH_CLAMP);
    }
}

void D3D8GLBackend::ApplyFogCoordinates(D3D8GLFogSource source, const D3D8VertexLayout& layout)
{
    const bool fromSpecular = source == D3D8GLFogSource::SpecularAlpha;
    if ((fromSpecular || source == D3D8GLFogSource::EyeDistance) &&
        Differs(m_cache.fogCoordSource, fromSpecular ? GL_FOG_COORD : GL_FRAGMENT_DEPTH)) {
        glFogi(GL_FOG_COORD_SRC, static_cast<GLint>(m_cache.fogCoordSource));
    }
    m_drawn.fogFromSpecular = fromSpecular && layout.specular >= 0;
    if (Differs(m_cache.fogCoordArray, m_drawn.fogFromSpecular)) {
        m_drawn.fogFromSpecular ? glEnableClientState(GL_FOG_COORD_ARRAY) : glDisableClientState(GL_FOG_COORD_ARRAY);
    }
    if (fromSpecular && !m_drawn.fogFromSpecular && Differs(m_cache.currentFogCoord, 0)) {
        glFogCoordf(0.0f); // a vertex without a specular colour has a black one, alpha 0 included
    }
}

bool D3D8GLBackend::ApplyDrawState(const D3D8DrawCall& call, const D3D8DeviceState& state)
{
    m_drawn.known = false;
    D3D8VertexLayout& layout = m_drawn.layout;
    if (!DescribeVertexFormat(state.vertexShader, &layout)) {
        return false;
    }
    const D3D8RenderStates& rs = state.renderStates;
    const bool pretransformed = layout.rhw >= 0;
    const bool lit = !pretransformed && rs[D3DRS_LIGHTING] != 0;
    ApplyRasterState(state);
    ApplyDepthClamp(D3D8GLDepthClamp(pretransformed, rs[D3DRS_ZENABLE]));
    ApplyTransforms(state, pretransformed);
    ApplyLighting(state, lit);

    // Every draw gets the pixel shader or else the stage cascade as a program; the alpha test
    // stays fixed function.
    const D3D8GLFogSource fog = D3D8GLFogSourceOf(rs[D3DRS_FOGENABLE] != 0, rs[D3DRS_FOGTABLEMODE],
                                                  rs[D3DRS_FOGVERTEXMODE], pretransformed, state.projection);
    const PixelProgram* shader = call.pixelShader != nullptr ? &PixelProgramFor(*call.pixelShader, fog) : nullptr;
    uint32_t sampledStages = 0;
    uint32_t coordinateSets = 0;
    m_drawn.program = nullptr;
    if (shader != nullptr && shader->name != 0) {
        if (Differs(m_cache.program, shader->name)) {
            glUseProgram(shader->name);
        }
        sampledStages = shader->sampledStages;
        coordinateSets = shader->coordinateSets;
    } else {
        std::array<bool, kD3D8StageCount> bound{};
        for (DWORD i = 0; i < kD3D8StageCount; ++i) {
            bound[i] = state.textures[i].id != 0;
        }
        const D3D8StageCascade cascade = ResolveStageCascade(state.stageStates, bound);
        const D3D8GLCombinerKey key = D3D8GLMakeCombinerKey(cascade, rs[D3DRS_SPECULARENABLE] != 0, fog);
        Program& program = ProgramFor(key);
        if (Differs(m_cache.program, program.name)) {
            glUseProgram(program.name);
        }
        m_drawn.program = &program;
        ApplyTextureFactor(rs[D3DRS_TEXTUREFACTOR]);
        sampledStages = coordinateSets = D3D8GLSampledStages(key);
    }

    m_drawn.pretransformed = pretransformed;
    m_drawn.normals = layout.normal >= 0 && lit;
    if (Differs(m_cache.normalArray, m_drawn.normals)) {
        m_drawn.normals ? glEnableClientState(GL_NORMAL_ARRAY) : glDisableClientState(GL_NORMAL_ARRAY);
    }
    if (!m_drawn.normals && lit && Differs(m_cache.currentNormal, 0)) {
        glNormal3f(0.0f, 0.0f, 0.0f);
    }

    // The colour array: the vertex diffuse unlit; under lighting, whichever vertex colour the
    // material follows.
    int32_t colorOffset = -1;
    uint32_t colorMaterial = 0;
    if (lit) {
        const D3D8GLColorMaterialSetup setup = D3D8GLColorMaterial(
            rs[D3DRS_DIFFUSEMATERIALSOURCE], rs[D3DRS_AMBIENTMATERIALSOURCE], rs[D3DRS_EMISSIVEMATERIALSOURCE],
            rs[D3DRS_SPECULARMATERIALSOURCE], rs[D3DRS_COLORVERTEX] != 0, layout.diffuse >= 0, layout.specular >= 0);
        colorMaterial = setup.mode;
        if (setup.mode != 0) {
            colorOffset = setup.fromSpecular ? layout.specular : layout.diffuse;
        }
    } else {
        colorOffset = layout.diffuse;
    }
    m_drawn.colorOffset = colorOffset;
    if (Differs(m_cache.colorMaterial, colorMaterial)) {
        if (colorMaterial != 0) {
            glColorMaterial(GL_FRONT_AND_BACK, colorMaterial);
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glDisable(GL_COLOR_MATERIAL);
        }
    }
    if (Differs(m_cache.colorArray, colorOffset >= 0)) {
        colorOffset >= 0 ? glEnableClientState(GL_COLOR_ARRAY) : glDisableClientState(GL_COLOR_ARRAY);
    }
    if (colorOffset < 0 && Differs(m_cache.currentColor, 0xFFFFFFFFu)) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f); // DIFFUSE without a vertex colour is white
    }
    m_drawn.secondary = !lit && layout.specular >= 0;
    if (Differs(m_cache.secondaryArray, m_drawn.secondary)) {
        m_drawn.secondary ? glEnableClientState(GL_SECONDARY_COLOR_ARRAY)
                          : glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    }
    if (!m_drawn.secondary && !lit && Differs(m_cache.currentSecondary, 0)) {
        glSecondaryColor3f(0.0f, 0.0f, 0.0f);
    }

    ApplyFogCoordinates(fog, layout);
    ApplyTextures(state, sampledStages, coordinateSets, layout);

    m_drawn.state = state;
    m_drawn.pixelShader = call.pixelShader;
    m_drawn.known = true;
    return true;
}

void D3D8GLBackend::ApplyTextureFactor(DWORD factor)
{
    Program* program = m_drawn.program;
    if (program != nullptr && program->factorFromCoordinates) {
        constexpr uint32_t unit = kD3D8GLFactorUnit;
        SetTextureMatrix(unit, kIdentity);
        // Tagged apart from the (0, 0, 0, 1) of a stage without coordinates.
        if (Differs(m_cache.currentTexCoord[unit], (1ull << 32) | factor)) {
            float c[4];
            ToFloats(factor, c);
            glMultiTexCoord4f(GL_TEXTURE0 + unit, c[0], c[1], c[2], c[3]);
        }
        return;
    }
    if (program != nullptr && program->tfactorLocation >= 0 && program->tfactor != factor) {
        float c[4];
        ToFloats(factor, c);
        glUniform4fv(program->tfactorLocation, 1, c);
        program->tfactor = factor;
    }
}

DWORD D3D8GLBackend::TakeChanges(DWORD changed, const D3D8DeviceState& state)
{
    D3D8DeviceState& drawn = m_drawn.state;
    DWORD differs = 0;
    const auto take = [&](DWORD family, auto& held, const auto& now) {
        if ((changed & family) != 0 && !SameBytes(&held, &now, sizeof now)) {
            held = now;
            differs |= family;
        }
    };
    if ((changed & kD3D8ChangedRenderStates) != 0) {
        constexpr size_t factor = D3DRS_TEXTUREFACTOR;
        constexpr size_t after = kD3D8RenderStateCount - factor - 1;
        const DWORD* held = drawn.renderStates.data();
        const DWORD* now = state.renderStates.data();
        if (!SameBytes(held, now, factor * sizeof(DWORD)) ||
            !SameBytes(held + factor + 1, now + factor + 1, after * sizeof(DWORD))) {
            differs |= kD3D8ChangedRenderStates;
        } else if (held[factor] != now[factor]) {
            differs |= kTextureFactorChanged;
        }
        if ((differs & (kD3D8ChangedRenderStates | kTextureFactorChanged)) != 0) {
            drawn.renderStates = state.renderStates;
        }
    }
    take(kD3D8ChangedStageStates, drawn.stageStates, state.stageStates);
    take(kD3D8ChangedWorld, drawn.world, state.world);
    take(kD3D8ChangedView, drawn.view, state.view);
    take(kD3D8ChangedProjection, drawn.projection, state.projection);
    take(kD3D8ChangedTextureTransforms, drawn.textureTransforms, state.textureTransforms);
    take(kD3D8ChangedMaterial, drawn.material, state.material);
    take(kD3D8ChangedLights, drawn.lights, state.lights);
    take(kD3D8ChangedViewport, drawn.viewport, state.viewport);
    take(kD3D8ChangedTextures, drawn.textures, state.textures);
    take(kD3D8ChangedShaders, drawn.vertexShader, state.vertexShader);
    take(kD3D8ChangedShaders, drawn.pixelShader, state.pixelShader);
    return differs;
}

void D3D8GLBackend::ForgetCurrentAttributes()
{
    if (m_cache.colorArray != 0) {
        m_cache.currentColor = ~0ull;
    }
    if (m_cache.secondaryArray != 0) {
        m_cache.currentSecondary = ~0ull;
    }
    if (m_cache.normalArray != 0) {
        m_cache.currentNormal = ~0ull;
    }
    if (m_cache.fogCoordArray != 0) {
        m_cache.currentFogCoord = ~0ull;
    }
    for (uint32_t unit = 0; unit < kD3D8StageCount; ++unit) {
        if (m_cache.texCoordArray[unit] != 0) {
            m_cache.currentTexCoord[unit] = ~0ull;
        }
    }
}

void D3D8GLBackend::SetPointSprite(bool sprite)
{
    if (!Differs(m_cache.pointSprite, sprite)) {
        return;
    }
    if (!sprite) {
        // COORD_REPLACE is each unit's texture environment, which this leaves as it is: so
        // factorUnitCoordReplace still says what GL holds and is not reset with the sprite state;
        // the next sprite sets the last unit only when its program needs the other value.
        glDisable(GL_POINT_SPRITE);
        return;
    }
    glEnable(GL_POINT_SPRITE);
    for (uint32_t unit = 0; unit < std::min(kD3D8GLFactorUnit, m_coordinateSets); ++unit) {
        SetActiveUnit(unit);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    }
}

void D3D8GLBackend::ApplyPointState(const D3D8RenderStates& rs)
{
    const float size =
        std::clamp(StateBitsToFloat(rs[D3DRS_POINTSIZE]), std::max(1.0f, StateBitsToFloat(rs[D3DRS_POINTSIZE_MIN])),
                   std::max(1.0f, StateBitsToFloat(rs[D3DRS_POINTSIZE_MAX])));
    if (Differs(m_cache.pointSize, FloatBits(size))) {
        glPointSize(size);
    }
    const bool sprite = rs[D3DRS_POINTSPRITEENABLE] != 0;
    SetPointSprite(sprite);
    // The last unit takes sprite coordinates only as a stage's; it may carry the texture factor.
    const bool replace = m_drawn.program == nullptr || !m_drawn.program->factorFromCoordinates;
    if (sprite && kD3D8GLFactorUnit < m_coordinateSets && Differs(m_cache.factorUnitCoordReplace, replace)) {
        SetActiveUnit(kD3D8GLFactorUnit);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, replace ? GL_TRUE : GL_FALSE);
    }
}

int32_t D3D8GLBackend::SetDrawArrays(const D3D8DrawCall& call, const D3D8GLPrimitive& primitive)
{
    const D3D8VertexLayout& layout = m_drawn.layout;
    const GLsizei stride = static_cast<GLsizei>(call.stride);
    // Indices are relative to the base vertex. GL adds it where it can, so that the groups of one
    // buffer (the glyphs of a text) draw from arrays pointed once; where the vertices are
    // converted here, or GL cannot, the arrays start at the base vertex.
    const uint8_t* vertices = call.vertices;
    UINT available = call.vertexCount;
    int32_t base = 0;
    if (call.indices != nullptr && call.baseVertexIndex > 0) {
        if (m_baseVertexDraws && !m_drawn.pretransformed && !m_drawn.fogFromSpecular) {
            base = call.baseVertexIndex;
        } else {
            vertices += static_cast<size_t>(call.baseVertexIndex) * call.stride;
            available -= static_cast<UINT>(call.baseVertexIndex);
        }
    }
    // Vertex data converted here covers the vertices the draw reads.
    const UINT used =
        m_drawn.pretransformed || m_drawn.fogFromSpecular ? UsedVertexCount(call, primitive.vertexCount, available) : 0;
    if (m_drawn.pretransformed) {
        m_positions.resize(static_cast<size_t>(used) * 4);
        for (UINT v = 0; v < used; ++v) {
            float p[4];
            std::memcpy(p, vertices + static_cast<size_t>(v) * call.stride, sizeof p);
            const float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
            float* out = &m_positions[static_cast<size_t>(v) * 4];
            out[0] = p[0] * w;
            out[1] = p[1] * w;
            out[2] = p[2] * w;
            out[3] = w;
        }
        if (Repoints(m_cache.vertexPointer, m_positions.data(), 0, 4)) {
            glVertexPointer(4, GL_FLOAT, 0, m_positions.data());
        }
    } else if (Repoints(m_cache.vertexPointer, vertices, stride, 3)) {
        glVertexPointer(3, GL_FLOAT, stride, vertices);
    }
    if (m_drawn.normals && Repoints(m_cache.normalPointer, vertices + layout.normal, stride, 3)) {
        glNormalPointer(GL_FLOAT, stride, vertices + layout.normal);
    }
    if (m_drawn.colorOffset >= 0 && Repoints(m_cache.colorPointer, vertices + m_drawn.colorOffset, stride, 4)) {
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, vertices + m_drawn.colorOffset);
    }
    if (m_drawn.secondary && Repoints(m_cache.secondaryPointer, vertices + layout.specular, stride, 4)) {
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, vertices + layout.specular);
    }
    for (uint32_t unit = 0; unit < kD3D8StageCount; ++unit) {
        if (m_drawn.texCoords[unit] < 0) {
            continue; // no coordinates: an offset of -1 would point before the vertices
        }
        const uint8_t* coords = vertices + m_drawn.texCoords[unit];
        if (Repoints(m_cache.texCoordPointer[unit], coords, stride, 2)) {
            SetClientUnit(unit);
            glTexCoordPointer(2, GL_FLOAT, stride, coords);
        }
    }
    if (m_drawn.fogFromSpecular) {
        const uint8_t* alpha = vertices + layout.specular + 3; // D3DCOLOR lies in memory as B, G, R, A
        m_fogCoords.resize(used);
        for (UINT v = 0; v < used; ++v) {
            m_fogCoords[v] = static_cast<float>(alpha[static_cast<size_t>(v) * call.stride]) / 255.0f;
        }
        if (Repoints(m_cache.fogCoordPointer, m_fogCoords.data(), 0, 1)) {
            glFogCoordPointer(GL_FLOAT, 0, m_fogCoords.data());
        }
    }
    return base;
}

void D3D8GLBackend::Draw(const D3D8DrawCall& call, const D3D8DeviceState& state)
{
    // The front hands each family's changes over once: a draw not made forgets what was drawn.
    const D3D8GLPrimitive primitive = D3D8GLPrimitiveOf(call.primitiveType, call.primitiveCount);
    if (!MakeCurrent() || m_frameBuffer == 0 || primitive.vertexCount == 0) {
        m_drawn.known = false;
        return;
    }
    BindTarget();
    // A run of draws in one state (the sprites of a screen, the glyphs of a text) sends GL that
    // state once; the draws after the first set only their arrays, and a draw that moves only
    // its matrix or its texture factor sends only those.
    const DWORD changed =
        m_drawn.known && m_drawn.pixelShader == call.pixelShader ? TakeChanges(call.changed, state) : kD3D8ChangedAll;
    if ((changed & ~(kMatrixFamilies | kTextureFactorChanged)) != 0) {
        if (!ApplyDrawState(call, state)) {
            return;
        }
    } else {
        if ((changed & kMatrixFamilies) != 0) {
            ApplyModelview(state, m_drawn.pretransformed);
        }
        if ((changed & kTextureFactorChanged) != 0) {
            ApplyTextureFactor(state.renderStates[D3DRS_TEXTUREFACTOR]);
        }
    }
    // Mesa hands the sprite's coordinates to triangles too while the sprite state is on.
    if (primitive.mode == GL_POINTS) {
        ApplyPointState(state.renderStates);
    } else {
        SetPointSprite(false);
    }
    const int32_t base = SetDrawArrays(call, primitive);
    if (call.indices != nullptr) {
        const GLenum type = call.indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        if (base != 0) {
            glDrawElementsBaseVertex(primitive.mode, static_cast<GLsizei>(primitive.vertexCount), type, call.indices,
                                     base);
        } else {
            glDrawElements(primitive.mode, static_cast<GLsizei>(primitive.vertexCount), type, call.indices);
        }
    } else {
        glDrawArrays(primitive.mode, 0, static_cast<GLsizei>(primitive.vertexCount));
    }
    ForgetCurrentAttributes();
}

bool D3D8GLBackend::ReadBackBuffer(uint8_t* bits, UINT pitch)
{
    if (!MakeCurrent() || m_frameBuffer == 0) {
        return false;
    }
    BindTarget();
    const size_t row = static_cast<size_t>(m_width) * 4;
    m_readBack.resize(row * m_height);
    // Reading waits for every draw so far.
    glReadPixels(0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), GL_BGRA, GL_UNSIGNED_BYTE,
                 m_readBack.data());
    const UINT texel = D3DXBytesPerTexel(m_format);
    for (UINT y = 0; y < m_height; ++y) {
        // GL's rows run from the bottom.
        const uint8_t* source = m_readBack.data() + row * (m_height - 1 - y);
        uint8_t* target = bits + static_cast<size_t>(y) * pitch;
        if (m_format == D3DFMT_A8R8G8B8) {
            std::memcpy(target, source, row);
            continue;
        }
        for (UINT x = 0; x < m_width; ++x) {
            D3DCOLOR color = 0;
            std::memcpy(&color, source + static_cast<size_t>(x) * 4, 4);
            D3DXWriteTexel(m_format, color | 0xFF000000u, target + static_cast<size_t>(x) * texel);
        }
    }
    return true;
}

bool D3D8GLBackend::CopyBackBufferToTexture(const RECT& source, const D3D8TextureView& texture, const RECT& target,
                                            bool opaqueAlpha)
{
    const uint32_t store = D3D8GLTextureFormatOf(texture.format).internalFormat;
    if (DeviceCopyDisabled() || (store != GL_RGB8 && store != GL_RGBA8) || !MakeCurrent() || m_frameBuffer == 0) {
        return false;
    }
    TextureEntry* entry = TextureFor(texture);
    if (entry == nullptr) {
        return false;
    }
    if (m_copyFrameBuffer == 0) {
        glGenFramebuffers(1, &m_copyFrameBuffer);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Target());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_copyFrameBuffer);
    // The texture stays attached until another one is copied into: attaching costs a validation.
    if (m_copyTexture != entry->name) {
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, entry->name, 0);
        m_copyTexture = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? entry->name : 0;
    }
    const bool complete = m_copyTexture != 0;
    if (complete) {
        // Blits keep to the scissor rectangle; some drivers follow the colour mask as well.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const auto height = static_cast<GLint>(m_height);
        glBlitFramebuffer(source.left, height - source.bottom, source.right, height - source.top, target.left,
                          target.bottom, target.right, target.top, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (opaqueAlpha && store == GL_RGBA8) {
            // A back buffer without alpha holds whatever the draws left there.
            glEnable(GL_SCISSOR_TEST);
            glScissor(target.left, target.top, target.right - target.left, target.bottom - target.top);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glEnable(GL_SCISSOR_TEST);
        ++m_deviceCopies;
    }
    m_cache.scissor[0] = m_cache.scissor[1] = m_cache.scissor[2] = m_cache.scissor[3] = ~0ull;
    m_cache.colorMask = ~0ull;
    m_cache.frameBuffer = ~0ull;
    m_drawn.known = false;
    BindTarget();
    return complete;
}

bool D3D8GLBackend::ReadTexture(const D3D8TextureView& texture, uint8_t* bits)
{
    const auto found = m_textures.find(texture.id);
    const D3D8GLTextureFormat format = D3D8GLTextureFormatOf(texture.format);
    if (found == m_textures.end() || !format.supported || bits == nullptr || !MakeCurrent()) {
        return false;
    }
    SetActiveUnit(0);
    glBindTexture(GL_TEXTURE_2D, found->second.name);
    m_cache.boundTexture[0] = found->second.name;
    m_drawn.known = false;
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(texture.pitch / format.bytesPerTexel));
    glGetTexImage(GL_TEXTURE_2D, 0, format.format, format.type, bits);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return true;
}

uint32_t D3D8GLBackend::GammaProgram()
{
    if (m_gammaProgram == 0 && !m_gammaTried) {
        m_gammaTried = true; // a program that does not build is not tried every frame
        static const char* kSource =
            "#version 120\n"
            "uniform sampler2D u_picture;\n"
            "uniform sampler2D u_ramp;\n"
            "void main()\n"
            "{\n"
            "    vec3 c = texture2D(u_picture, gl_TexCoord[0].st).rgb;\n"
            "    vec3 i = (floor(c * 255.0 + 0.5) + 0.5) / 256.0;\n"
            "    gl_FragColor = vec4(texture2D(u_ramp, vec2(i.r, 0.5)).r,\n"
            "                        texture2D(u_ramp, vec2(i.g, 0.5)).g,\n"
            "                        texture2D(u_ramp, vec2(i.b, 0.5)).b, 1.0);\n"
            "}\n";
        m_gammaProgram = CompileProgram(kSource);
        if (m_gammaProgram != 0) {
            glUseProgram(m_gammaProgram);
            glUniform1i(glGetUniformLocation(m_gammaProgram, "u_picture"), 0);
            glUniform1i(glGetUniformLocation(m_gammaProgram, "u_ramp"), 1);
        }
    }
    return m_gammaProgram;
}

HRESULT D3D8GLBackend::Present(const D3DGAMMARAMP& ramp)
{
    SDL_Window* native = GetNativeWindow(m_window);
    if (!MakeCurrent() || native == nullptr || m_frameBuffer == 0) {
        return D3DERR_INVALIDCALL;
    }
    m_drawn.known = false;
    int x = 0, y = 0, width = 0, height = 0;
    GetPresentRect(m_window, &x, &y, &width, &height);
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(native, &drawableWidth, &drawableHeight);
    const int bottom = drawableHeight - y - height;

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The bars and the picture are drawn over the whole drawable, whatever the draws left set.
    glViewport(0, 0, drawableWidth, drawableHeight);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (x > 0 || y > 0 || width < drawableWidth || height < drawableHeight) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT); // the letterbox bars
    }
    const bool scaled = width != static_cast<int>(m_width) || height != static_cast<int>(m_height);
    const bool identity = IsIdentityRamp(ramp);
    const bool ramped = !identity && GammaProgram() != 0;
    if (m_direct && !ramped) {
        // The frame is already in the window.
    } else if (!ramped) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frameBuffer);
        glBlitFramebuffer(0, 0, static_cast<GLint>(m_width), static_cast<GLint>(m_height), x, bottom, x + width,
                          bottom + height, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    } else {
        if (m_direct) {
            // The frame was drawn into the window: the ramp reads it from the FBO's texture.
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_frameBuffer);
            glBlitFramebuffer(0, 0, static_cast<GLint>(m_width), static_cast<GLint>(m_height), 0, 0,
                              static_cast<GLint>(m_width), static_cast<GLint>(m_height), GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        // The ramp as a 256 x 1 lookup of 16-bit channels.
        std::vector<uint16_t> table(256 * 3);
        for (int i = 0; i < 256; ++i) {
            table[i * 3] = ramp.red[i];
            table[i * 3 + 1] = ramp.green[i];
            table[i * 3 + 2] = ramp.blue[i];
        }
        glActiveTexture(GL_TEXTURE1);
        if (m_rampTexture == 0) {
            glGenTextures(1, &m_rampTexture);
            glBindTexture(GL_TEXTURE_2D, m_rampTexture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        } else {
            glBindTexture(GL_TEXTURE_2D, m_rampTexture);
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, table.data());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_colorTexture);
        glUseProgram(m_gammaProgram);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_POINT_SPRITE); // the last draw's sprite state would replace the pass's coordinates
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glViewport(x, bottom, width, height);
        glDepthRange(0.0, 1.0);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisableClientState(GL_VERTEX_ARRAY);
        glBegin(GL_TRIANGLE_STRIP);
        glMultiTexCoord2f(GL_TEXTURE0, 0.0f, 0.0f);
        glVertex2f(-1.0f, -1.0f);
        glMultiTexCoord2f(GL_TEXTURE0, 1.0f, 0.0f);
        glVertex2f(1.0f, -1.0f);
        glMultiTexCoord2f(GL_TEXTURE0, 0.0f, 1.0f);
        glVertex2f(-1.0f, 1.0f);
        glMultiTexCoord2f(GL_TEXTURE0, 1.0f, 1.0f);
        glVertex2f(1.0f, 1.0f);
        glEnd();
        glEnableClientState(GL_VERTEX_ARRAY);
        glBindTexture(GL_TEXTURE_2D, 0);
        // Everything above went around the cache.
        const uint64_t texCoords[kD3D8StageCount] = {
            m_cache.texCoordArray[0], m_cache.texCoordArray[1], m_cache.texCoordArray[2], m_cache.texCoordArray[3],
            m_cache.texCoordArray[4], m_cache.texCoordArray[5], m_cache.texCoordArray[6], m_cache.texCoordArray[7]};
        const uint64_t normal = m_cache.normalArray, color = m_cache.colorArray, second = m_cache.secondaryArray;
        const uint64_t fogCoords = m_cache.fogCoordArray;
        const uint64_t clientUnit = m_cache.clientUnit;
        m_cache = Cache{};
        // Client arrays were left alone.
        std::copy(std::begin(texCoords), std::end(texCoords), std::begin(m_cache.texCoordArray));
        m_cache.normalArray = normal;
        m_cache.colorArray = color;
        m_cache.secondaryArray = second;
        m_cache.fogCoordArray = fogCoords;
        m_cache.clientUnit = clientUnit;
        m_lastProgram = nullptr;
    }
    if (Probe()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        Probe()(drawableWidth, drawableHeight);
    }
    SDL_GL_SwapWindow(native);
    if (m_vsync) {
        m_pacer.Pace();
    }
    // The next frame goes where it can; the window's frame buffer has its new size after the swap.
    m_direct = CanDrawIntoWindow(identity);
    glEnable(GL_SCISSOR_TEST);
    // The cached viewport, scissor and colour mask no longer hold.
    m_cache.scissor[0] = m_cache.scissor[1] = m_cache.scissor[2] = m_cache.scissor[3] = ~0ull;
    m_cache.viewport[0] = m_cache.viewport[1] = m_cache.viewport[2] = m_cache.viewport[3] = ~0ull;
    m_cache.colorMask = ~0ull;
    m_cache.frameBuffer = ~0ull;
    return D3D_OK;
}
