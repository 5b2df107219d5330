// The OpenGL back end of the Direct3D 8 layer: an SDL GL context (compatibility profile) on the
// device window, the back buffer as an FBO of the requested size (RGBA8 colour, D24S8
// depth-stencil), fixed-function GL for the vertex side, and small cached GLSL fragment programs
// for the texture-stage combiner, specular add and fog, or for the pixel shader in its place
// (D3D8GLPixelShader.h). The conventions (clip z, half pixel, culling, orientation) are those of
// D3D8GLTranslate.h. A back buffer without alpha reads its alpha as 1 in blending, whatever the
// target under it stores.
//
// A copy of the back buffer into a texture of an 8-bit RGB or RGBA format stays on the graphics
// card: a blit from the window or the FBO into the texture, which turns the rows over, since the
// frame buffer's run from the bottom and the texture's (uploaded top row first) from the top. The
// texture's CPU copy is read back only when the front needs it.
//
// Present blits the FBO into the window, scaled into the letterbox and through the gamma ramp.
// That copy is a whole extra pass for a software rasteriser, so while the window's own frame
// buffer is exactly the back buffer (same size, no letterbox, DISCARD or FLIP, identity ramp,
// depth 24 and stencil 8, alpha 8 for a back buffer with alpha) the frames are drawn straight into
// it and Present only swaps. The choice is made at Open and after each Present, never inside a
// frame; a ramp that stops being the identity is still applied to the frame drawn straight.
//
// Where it differs from what it stands in for:
// - a 16-bit back buffer is drawn in 8 bits per channel and converted when read;
// - a pixel shader whose program GL does not build is logged once, and the combiner draws instead;
// - texture transforms apply to 2D coordinates only (PROJECTED is refused by the front); point
//   scaling, clip planes, vertex blending and dithering are not translated; W, wrap and range-fog
//   states are ignored;
// - fog is linear in every mode (EXP and EXP2 too), and vertex fog is worked out per pixel;
// - under lighting, GL's one colour-material binding follows the first material source that
//   names a vertex colour;
// - Present pacing: when a display interval is asked for, Present holds each frame to one display
//   period, since neither Xvfb nor the offscreen driver waits at the swap;
// - textures are limited to 4096 texels a side (or less when the GL has less).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/d3d8/D3D8Backend.h"
#include "platform/d3d8/D3D8GLTranslate.h"
#include "platform/wgl/WinGL.h"

class D3D8GLBackend : public D3D8Backend {
public:
    D3D8GLBackend();
    ~D3D8GLBackend() override;
    D3D8GLBackend(const D3D8GLBackend&) = delete;
    D3D8GLBackend& operator=(const D3D8GLBackend&) = delete;

    HRESULT Open(const D3DPRESENT_PARAMETERS& parameters) override;
    uint32_t MaxTextureSize() const override;
    void Clear(DWORD flags, D3DCOLOR color, float z, DWORD stencil, const D3DVIEWPORT8& area) override;
    void Draw(const D3D8DrawCall& call, const D3D8DeviceState& state) override;
    void UploadTexture(const D3D8TextureView& texture) override;
    void ForgetTexture(uint32_t id) override;
    bool ReadBackBuffer(uint8_t* bits, UINT pitch) override;
    bool CopyBackBufferToTexture(const RECT& source, const D3D8TextureView& texture, const RECT& target,
                                 bool opaqueAlpha) override;
    bool ReadTexture(const D3D8TextureView& texture, uint8_t* bits) override;
    HRESULT Present(const D3DGAMMARAMP& ramp) override;

    // ---- Test seams ----
    // True when glClipControl keeps Direct3D's depth range; false with the projection fix-up.
    bool HasClipControl() const { return m_clipControl; }
    // True while frames go straight into the window's frame buffer rather than the FBO.
    bool DrawsIntoWindow() const { return m_direct; }
    size_t CombinerProgramCount() const { return m_programs.size(); }
    uint32_t DeviceCopyCount() const { return m_deviceCopies; }
    size_t PixelShaderProgramCount() const { return m_pixelPrograms.size(); }
    // Called in Present after the picture is in the window's frame buffer and before the swap,
    // with that frame buffer bound for reading and its drawable size.
    using PresentProbe = std::function<void(int drawableWidth, int drawableHeight)>;
    static void SetPresentProbe(PresentProbe probe);
    // Makes the next contexts ignore ARB_clip_control, to test the fix-up path.
    static void SetClipControlDisabled(bool disabled);
    // Keeps every frame in the FBO, to test that path on windows that could take the frames.
    static void SetWindowDrawingDisabled(bool disabled);
    // Refuses every copy on the device, so that the front copies through memory.
    static void SetDeviceCopyDisabled(bool disabled);
    // Makes the next contexts take at most this many texture coordinate sets, whatever GL has, to
    // test a GL with fewer; 0 takes what GL has.
    static void SetTextureCoordinateLimit(uint32_t limit);

private:
    struct TextureEntry {
        uint32_t name = 0;
        UINT width = 0;
        UINT height = 0;
        D3DFORMAT format = 0;
        uint32_t wrapS = 0, wrapT = 0, minFilter = 0, magFilter = 0;
    };
    struct Program {
        uint32_t name = 0;
        int32_t tfactorLocation = -1;
        uint64_t tfactor = ~0ull;
        bool factorFromCoordinates = false;
    };
    struct PixelProgram {
        uint32_t name = 0; // 0: GL did not build it
        uint32_t sampledStages = 0;
        uint32_t coordinateSets = 0;
    };
    struct KeyHash {
        size_t operator()(const D3D8GLCombinerKey& key) const;
    };
    // Where a client array was last pointed.
    struct ArrayPointer {
        const void* data = nullptr;
        int32_t stride = -1;
        int32_t size = 0;
    };
    // The GL state last sent; ~0 is "unknown", so the next draw sends it.
    struct Cache {
        uint64_t program = ~0ull, frameBuffer = ~0ull;
        uint64_t blend = ~0ull, blendSource = ~0ull, blendDestination = ~0ull, blendEquation = ~0ull;
        uint64_t alphaTest = ~0ull, alphaFunc = ~0ull, alphaRef = ~0ull;
        uint64_t depthTest = ~0ull, depthFunc = ~0ull, depthMask = ~0ull;
        uint64_t stencil = ~0ull, stencilFunc = ~0ull, stencilRef = ~0ull, stencilMask = ~0ull;
        uint64_t stencilWriteMask = ~0ull, stencilFail = ~0ull, stencilZFail = ~0ull, stencilPass = ~0ull;
        uint64_t cull = ~0ull, cullFace = ~0ull, fillMode = ~0ull, shadeModel = ~0ull, colorMask = ~0ull;
        uint64_t scissor[4] = {~0ull, ~0ull, ~0ull, ~0ull};
        uint64_t viewport[4] = {~0ull, ~0ull, ~0ull, ~0ull};
        uint64_t depthRange = ~0ull;
        uint64_t lighting = ~0ull, normalize = ~0ull, localViewer = ~0ull, ambient = ~0ull;
        uint64_t colorMaterial = ~0ull;
        uint64_t fogStart = ~0ull, fogEnd = ~0ull, fogColor = ~0ull, fogCoordSource = ~0ull;
        uint64_t depthClamp = ~0ull;
        uint64_t pointSize = ~0ull, pointSprite = ~0ull, factorUnitCoordReplace = ~0ull;
        uint64_t normalArray = ~0ull, colorArray = ~0ull, secondaryArray = ~0ull, fogCoordArray = ~0ull;
        uint64_t texCoordArray[kD3D8StageCount] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
        uint64_t boundTexture[kD3D8StageCount] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
        uint64_t activeUnit = ~0ull, clientUnit = ~0ull;
        // The current vertex attributes that a draw without the array reads. A draw with the array
        // enabled leaves its current value undefined, and so unknown here.
        uint64_t currentColor = ~0ull, currentSecondary = ~0ull, currentNormal = ~0ull, currentFogCoord = ~0ull;
        uint64_t currentTexCoord[kD3D8StageCount] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
        ArrayPointer vertexPointer, normalPointer, colorPointer, secondaryPointer, fogCoordPointer;
        ArrayPointer texCoordPointer[kD3D8StageCount];
        bool projectionKnown = false;
        D3DMATRIX projection{};
        bool modelviewKnown = false;
        bool modelviewIdentity = false;
        D3DMATRIX world{};
        D3DMATRIX view{};
        bool lightsKnown = false;
        D3DMATRIX lightView{};
        D3D8LightSlot lights[kD3D8LightCount]{};
        bool materialKnown = false;
        D3DMATERIAL8 material{};
        bool textureMatrixKnown[kD3D8StageCount] = {};
        D3DMATRIX textureMatrix[kD3D8StageCount]{};
    };

    // The state the last draw sent and what it made of the vertex arrays. A draw in the same state
    // sets only its arrays; anything else that touches GL forgets it.
    struct Drawn {
        bool known = false;
        D3D8DeviceState state{};
        D3D8VertexLayout layout{};
        bool pretransformed = false;
        bool normals = false;
        bool secondary = false;
        int32_t colorOffset = -1;
        int32_t texCoords[kD3D8StageCount] = {}; // offset of each unit's coordinates, -1 for none
        bool fogFromSpecular = false;            // the fog coordinates are the specular alphas
        const std::vector<DWORD>* pixelShader = nullptr;
        Program* program = nullptr; // the stage combiner's, null under a pixel shader
    };

    bool MakeCurrent();
    void DestroyTarget();
    bool CreateTarget(UINT width, UINT height);
    void InitContext();
    void BindTarget();
    uint32_t Target() const { return m_direct ? 0u : m_frameBuffer; }
    bool CanDrawIntoWindow(bool identityRamp) const;
    void SetActiveUnit(uint32_t unit);
    void SetClientUnit(uint32_t unit);
    // A unit's texture matrix, sent when it differs from the one GL holds.
    void SetTextureMatrix(uint32_t unit, const D3DMATRIX& matrix);
    void ApplyRasterState(const D3D8DeviceState& state);
    void ApplyTransforms(const D3D8DeviceState& state, bool pretransformed);
    void ApplyProjection(const D3D8DeviceState& state, bool pretransformed);
    // The world, view and lights; the lights go through the view.
    void ApplyModelview(const D3D8DeviceState& state, bool pretransformed);
    void ApplyLighting(const D3D8DeviceState& state, bool lit);
    void ApplyDepthClamp(bool clamp);
    // The fog coordinate's source and array; SetDrawArrays fills the array.
    void ApplyFogCoordinates(D3D8GLFogSource source, const D3D8VertexLayout& layout);
    Program& ProgramFor(const D3D8GLCombinerKey& key);
    const PixelProgram& PixelProgramFor(const std::vector<DWORD>& tokens, D3D8GLFogSource fog);
    TextureEntry* TextureFor(const D3D8TextureView& view);
    // The state of a draw, all but its arrays; false for a vertex format the layer does not draw.
    bool ApplyDrawState(const D3D8DrawCall& call, const D3D8DeviceState& state);
    void ApplyTextures(const D3D8DeviceState& state, uint32_t sampledStages, uint32_t coordinateSets,
                       const D3D8VertexLayout& layout);
    // The sprite state of a point draw; every other draw has it off.
    void ApplyPointState(const D3D8RenderStates& rs);
    void SetPointSprite(bool sprite);
    void ApplyTextureFactor(DWORD factor);
    // The families of `changed` in which `state` differs from the last draw's, taken into it; a
    // change of the texture factor alone is kTextureFactorChanged rather than the render states.
    DWORD TakeChanges(DWORD changed, const D3D8DeviceState& state);
    // After a draw: the current attributes whose arrays it read are no longer known.
    void ForgetCurrentAttributes();
    // True when the array must be pointed again.
    static bool Repoints(ArrayPointer& cached, const void* data, int32_t stride, int32_t size);
    // The base vertex GL is to add to the indices.
    int32_t SetDrawArrays(const D3D8DrawCall& call, const D3D8GLPrimitive& primitive);
    uint32_t GammaProgram();

    void* m_context = nullptr;
    HWND m_window = nullptr;
    UINT m_width = 0;
    UINT m_height = 0;
    D3DFORMAT m_format = D3DFMT_X8R8G8B8;
    bool m_clipControl = false;
    bool m_provokingFirst = false;
    uint32_t m_maxTextureSize = 4096;
    uint32_t m_coordinateSets = kD3D8StageCount; // texture coordinate sets GL has, at most one per stage
    uint32_t m_frameBuffer = 0;
    uint32_t m_copyFrameBuffer = 0; // draws into the texture a copy goes to
    uint32_t m_copyTexture = 0;     // the texture attached to it, 0 for none
    uint32_t m_deviceCopies = 0;
    uint32_t m_colorTexture = 0;
    uint32_t m_depthStencil = 0;
    uint32_t m_whiteTexture = 0;
    uint32_t m_rampTexture = 0;
    uint32_t m_gammaProgram = 0;
    bool m_gammaTried = false;
    bool m_vsync = false;
    bool m_discard = false;            // the swap effect leaves the back buffer undefined after Present
    bool m_windowDepthStencil = false; // the window's frame buffer has depth 24 and stencil 8
    bool m_windowAlpha = false;        // and alpha 8
    bool m_depthClampAvailable = false;
    bool m_baseVertexDraws = false; // glDrawElementsBaseVertex
    bool m_direct = false;
    WglFramePacer m_pacer;
    Cache m_cache;
    Drawn m_drawn;
    std::unordered_map<uint32_t, TextureEntry> m_textures;
    std::unordered_map<D3D8GLCombinerKey, Program, KeyHash> m_programs;
    std::map<std::pair<std::vector<DWORD>, D3D8GLFogSource>, PixelProgram> m_pixelPrograms; // by tokens and fog
    D3D8GLCombinerKey m_lastKey{};
    Program* m_lastProgram = nullptr;
    std::vector<float> m_positions; // pre-transformed positions as (x w, y w, z w, w)
    std::vector<float> m_fogCoords; // specular alphas as fog factors
    std::vector<uint8_t> m_readBack;
};
