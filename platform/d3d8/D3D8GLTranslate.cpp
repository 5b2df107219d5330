/*
 * Maps Direct3D 8 state to GL enum numbers, matrices and GLSL text without calling GL; the GL
 * header serves for its constants. For the texture stages, D3D8GLMakeCombinerKey packs a cascade
 * into bytes, D3D8GLSampledStages finds the textures those bytes need, and D3D8GLCombinerSource
 * writes the program from the same bytes, so whatever changes the program text must be in the key
 * or be passed beside it. Matrices take row vectors, so in D3D8GLMultiply the left one acts first.
 * The one thing that outlives a call is the record D3D8LogOnce keeps of values already reported.
 */
#include "platform/d3d8/D3D8GLTranslate.h"

#include <GL/glew.h>

#include "platform/d3d8/D3D8Log.h"

namespace {

// Zero could not mark a missing mode, because GL_POINTS is 0.
constexpr uint32_t kNoMode = 0xFFFFFFFFu;

// Lets through 2 to 21 and 24 to 26. That leaves out 1 (DISABLE) and the bump-mapping ops 22 and
// 23, while 17 (PREMODULATE) passes and ends in OpSource's default.
bool IsKnownOp(DWORD op) { return (op >= D3DTOP_SELECTARG1 && op <= 21) || (op >= 24 && op <= D3DTOP_LERP); }

// An arg as GLSL: a vec4 expression of its selector, then its modifiers.
std::string ArgSource(uint8_t arg, int stage)
{
    // The stage matters only to a texture argument: stage 1 gives "t1", a variable
    // D3D8GLCombinerSource declares only when D3D8GLSampledStages has that stage's bit.
    std::string base;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        base = "diffuse";
        break;
    case D3DTA_CURRENT:
        base = "current";
        break;
    case D3DTA_TEXTURE:
        base = "t" + std::to_string(stage);
        break;
    case D3DTA_TFACTOR:
        base = "tfactor";
        break;
    case D3DTA_SPECULAR:
        base = "specular";
        break;
    default:
        base = "temp";
        break;
    }
    // Replication comes before the complement, so both together on stage 1's texture give
    // "(vec4(1.0) - vec4(t1.a))". Each form stays a vec4 that a swizzle can follow directly, which
    // OpSource relies on.
    if ((arg & D3DTA_ALPHAREPLICATE) != 0) {
        base = "vec4(" + base + ".a)";
    }
    if ((arg & D3DTA_COMPLEMENT) != 0) {
        base = "(vec4(1.0) - " + base + ")";
    }
    return base;
}

// One op over three args of the given swizzle (".rgb" or ".a").
std::string OpSource(uint8_t op, const std::string a[3], const std::string& sw, int stage)
{
    // The operands are names, calls or bracketed terms, so they can be pasted into products
    // without more brackets. The result is not clamped here; D3D8GLCombinerSource does that once
    // for colour and alpha together.
    std::string a0 = a[0] + sw;
    std::string a1 = a[1] + sw;
    std::string a2 = a[2] + sw;
    const std::string t = "t" + std::to_string(stage);
    switch (op) {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return a1 + " * " + a2;
    case D3DTOP_MODULATE2X:
        return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X:
        return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD:
        return a1 + " + " + a2;
    case 8: // ADDSIGNED
        return a1 + " + " + a2 + " - 0.5";
    case 9: // ADDSIGNED2X
        return "2.0 * (" + a1 + " + " + a2 + " - 0.5)";
    case 10: // SUBTRACT
        return a1 + " - " + a2;
    case 11: // ADDSMOOTH
        return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case 12: // BLENDDIFFUSEALPHA
        // The blend ops weight argument 1 by the alpha and argument 2 by the rest, hence the
        // swapped order in mix: alpha 1 gives a1, alpha 0 gives a2.
        return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case 13: // BLENDTEXTUREALPHA
        return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
    case 14: // BLENDFACTORALPHA
        return "mix(" + a2 + ", " + a1 + ", tfactor.a)";
    case 15: // BLENDTEXTUREALPHAPM
        // Argument 1 counts as already multiplied by its alpha, so it is added whole and only
        // argument 2 is scaled.
        return a1 + " + " + a2 + " * (1.0 - " + t + ".a)";
    case 16: // BLENDCURRENTALPHA
        return "mix(" + a2 + ", " + a1 + ", current.a)";
    case 18: // MODULATEALPHA_ADDCOLOR
        // Ops 18 to 21 mix alpha into colour, so they reach past the swizzle to a[1]'s own alpha.
        // In the alpha channel they just pass argument 1.
        return sw == ".a" ? a1 : a1 + " + " + a[1] + ".a * " + a2;
    case 19: // MODULATECOLOR_ADDALPHA
        return sw == ".a" ? a1 : a1 + " * " + a2 + " + " + a[1] + ".a";
    case 20: // MODULATEINVALPHA_ADDCOLOR
        return sw == ".a" ? a1 : "(1.0 - " + a[1] + ".a) * " + a2 + " + " + a1;
    case 21: // MODULATEINVCOLOR_ADDALPHA
        return sw == ".a" ? a1 : "(vec3(1.0) - " + a1 + ") * " + a2 + " + " + a[1] + ".a";
    case 24: // DOTPRODUCT3
        // Arguments hold signed components stored around 0.5. Two components of 1.0 give 0.5 * 0.5
        // * 4 = 1, and 1.0 with 0.0 gives -1, which the stage clamp turns into 0. Even as an alpha
        // op it reads the rgb of its arguments.
        return sw == ".a" ? "dot(" + a[1] + ".rgb - 0.5, " + a[2] + ".rgb - 0.5) * 4.0"
                          : "vec3(dot(" + a1 + " - 0.5, " + a2 + " - 0.5) * 4.0)";
    case D3DTOP_MULTIPLYADD:
        return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP:
        // Argument 0 is the weight, per component: 1 gives argument 1 and 0 gives argument 2.
        return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: // PREMODULATE and the bump-mapping ops: modulate is the nearest picture
        return a1 + " * " + a2;
    }
}

// These two ops read the stage's texture alpha even when no argument names the texture. Without
// this test the program would use a t variable that was never declared.
bool OpSamplesTexture(uint8_t op) { return op == 13 || op == 15; }

// The fog factor as GLSL, 1 for no fog and 0 for the fog colour; empty without fog.
std::string FogFactorSource(D3D8GLFogSource source)
{
    switch (source) {
    case D3D8GLFogSource::EyeDistance:
        // gl_Fog.scale is 1 / (end - start). With start 10 and end 20, a distance of 15 gives (20
        // - 15) * 0.1 = 0.5.
        return "clamp((gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale, 0.0, 1.0)";
    case D3D8GLFogSource::ProjectedZ:
        return "clamp((gl_Fog.end - gl_FragCoord.z) * gl_Fog.scale, 0.0, 1.0)";
    case D3D8GLFogSource::SpecularAlpha:
        return "clamp(gl_FogFragCoord, 0.0, 1.0)";
    default:
        return {};
    }
}

} // namespace

// Translates one factor alone. The BOTH modes 12 and 13 stand for a pair, so they land in the
// default here and have to go through D3D8GLBlendFactors.
uint32_t D3D8GLBlendFactor(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case 3:
        return GL_SRC_COLOR;
    case 4:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case 7:
        return GL_DST_ALPHA;
    case 8:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case 10:
        return GL_ONE_MINUS_DST_COLOR;
    case 11:
        return GL_SRC_ALPHA_SATURATE;
    default:
        D3D8LogOnce("blend factor not translated", blend);
        return GL_ONE;
    }
}

D3D8GLBlend D3D8GLBlendFactors(DWORD sourceBlend, DWORD destinationBlend)
{
    // A BOTH mode in the source sets the pair by itself, and destinationBlend is not looked at.
    if (sourceBlend == 12) { // BOTHSRCALPHA
        return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
    if (sourceBlend == D3DBLEND_BOTHINVSRCALPHA) {
        return {GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA};
    }
    D3D8GLBlend blend{D3D8GLBlendFactor(sourceBlend), D3D8GLBlendFactor(destinationBlend)};
    // As a destination, a BOTH mode has no meaning of its own. D3D8GLBlendFactor has answered
    // GL_ONE for it, which would add the old picture, so GL_ZERO replaces that. The message
    // matches the one logged there, so D3D8LogOnce writes it once.
    if (destinationBlend == 12 || destinationBlend == D3DBLEND_BOTHINVSRCALPHA) {
        D3D8LogOnce("blend factor not translated", destinationBlend);
        blend.destination = GL_ZERO;
    }
    return blend;
}

bool D3D8GLFormatHasAlpha(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5; }

// Puts a destination alpha of 1 into the factors: GL_DST_ALPHA with GL_ONE_MINUS_DST_ALPHA becomes
// GL_ONE with GL_ZERO, a plain overwrite.
D3D8GLBlend D3D8GLWithOpaqueDestination(D3D8GLBlend blend)
{
    // SRCALPHASAT is min(As, 1 - Ad) in colour: 0 under an opaque destination.
    auto opaque = [](uint32_t factor) -> uint32_t {
        switch (factor) {
        case GL_DST_ALPHA:
            return GL_ONE;
        case GL_ONE_MINUS_DST_ALPHA:
        case GL_SRC_ALPHA_SATURATE:
            return GL_ZERO;
        default:
            return factor;
        }
    };
    return {opaque(blend.source), opaque(blend.destination)};
}

uint32_t D3D8GLBlendEquation(DWORD blendOp)
{
    switch (blendOp) {
    case D3DBLENDOP_ADD:
        return GL_FUNC_ADD;
    // Both APIs agree on the order: 2 is source minus destination, 3 is destination minus source.
    case 2:
        return GL_FUNC_SUBTRACT;
    case 3:
        return GL_FUNC_REVERSE_SUBTRACT;
    case 4:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        D3D8LogOnce("blend op not translated", blendOp);
        return GL_FUNC_ADD;
    }
}

uint32_t D3D8GLCompareFunc(DWORD compare)
{
    // Indexed by distance from D3DCMP_NEVER, so the order must follow the D3DCMP values:
    // D3DCMP_LESSEQUAL is 4, index 3, GL_LEQUAL.
    static constexpr uint32_t kFuncs[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                          GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    if (compare >= D3DCMP_NEVER && compare <= D3DCMP_ALWAYS) {
        return kFuncs[compare - D3DCMP_NEVER];
    }
    D3D8LogOnce("compare function not translated", compare);
    return GL_ALWAYS;
}

uint32_t D3D8GLStencilOp(DWORD op)
{
    // D3D's INCRSAT / DECRSAT clamp as GL's INCR / DECR do; its INCR / DECR wrap.
    static constexpr uint32_t kOps[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                        GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    // The same indexing as for compares: INCRSAT is 4 and takes entry 3, GL_INCR, while the
    // wrapping INCR is 7 and takes entry 6, GL_INCR_WRAP.
    if (op >= D3DSTENCILOP_KEEP && op <= D3DSTENCILOP_DECR) {
        return kOps[op - D3DSTENCILOP_KEEP];
    }
    D3D8LogOnce("stencil op not translated", op);
    return GL_KEEP;
}

uint32_t D3D8GLFillMode(DWORD fillMode)
{
    switch (fillMode) {
    case D3DFILL_POINT:
        return GL_POINT;
    case D3DFILL_WIREFRAME:
        return GL_LINE;
    case D3DFILL_SOLID:
        return GL_FILL;
    default:
        D3D8LogOnce("fill mode not translated", fillMode);
        return GL_FILL;
    }
}

// Anything but flat is drawn smooth, and unknown values are not logged.
uint32_t D3D8GLShadeModel(DWORD shadeMode) { return shadeMode == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH; }

D3D8GLPrimitive D3D8GLPrimitiveOf(DWORD primitiveType, UINT primitiveCount)
{
    // Counted in 64 bits but returned in 32, so primitiveCount must be small enough for its vertex
    // count to fit.
    const uint64_t count = VerticesForPrimitives(primitiveType, primitiveCount);
    switch (primitiveType) {
    case D3DPT_POINTLIST:
        return {GL_POINTS, static_cast<uint32_t>(count)};
    case D3DPT_LINELIST:
        return {GL_LINES, static_cast<uint32_t>(count)};
    case D3DPT_LINESTRIP:
        return {GL_LINE_STRIP, static_cast<uint32_t>(count)};
    case D3DPT_TRIANGLELIST:
        return {GL_TRIANGLES, static_cast<uint32_t>(count)};
    case D3DPT_TRIANGLESTRIP:
        return {GL_TRIANGLE_STRIP, static_cast<uint32_t>(count)};
    case D3DPT_TRIANGLEFAN:
        return {GL_TRIANGLE_FAN, static_cast<uint32_t>(count)};
    default:
        D3D8LogOnce("primitive type not translated", primitiveType);
        return {kNoMode, 0};
    }
}

D3D8GLCull D3D8GLCullOf(DWORD cullMode)
{
    switch (EffectiveCullMode(cullMode)) {
    case D3DCULL_CCW:
        return {true, GL_FRONT};
    case D3DCULL_CW:
        return {true, GL_BACK};
    // The face is a valid enum even when culling is off, but it means nothing unless enabled is
    // true.
    default:
        return {false, GL_BACK};
    }
}

uint32_t D3D8GLAddressMode(DWORD address)
{
    switch (address) {
    case D3DTADDRESS_WRAP:
        return GL_REPEAT;
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        // Clamping to the edge keeps the border colour out of linear filtering, which plain
        // GL_CLAMP would let in.
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    default:
        D3D8LogOnce("address mode not translated", address);
        return GL_REPEAT;
    }
}

uint32_t D3D8GLMagFilter(DWORD magFilter, DWORD maxAnisotropy)
{
    // Everything but point filtering comes out linear, anisotropic included; the degree of
    // anisotropy is not part of the result.
    return EffectiveTextureFilter(magFilter, maxAnisotropy) == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR;
}

uint32_t D3D8GLMinFilter(DWORD minFilter, DWORD maxAnisotropy)
{
    // One level: a mipmapped GL filter would make the texture incomplete.
    return EffectiveTextureFilter(minFilter, maxAnisotropy) == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR;
}

D3D8GLTextureFormat D3D8GLTextureFormatOf(D3DFORMAT format)
{
    // The internal format decides which channels are kept, while format and type describe the
    // texel as it lies in memory. The two must be changed together with bytesPerTexel.
    switch (format) {
    case D3DFMT_A8R8G8B8: // bytes B, G, R, A
        return {true, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
    case D3DFMT_X8R8G8B8: // an RGB store drops the X byte, so alpha samples as 1
        return {true, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
    case D3DFMT_R8G8B8:
        return {true, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3};
    case D3DFMT_R5G6B5:
        return {true, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
    case D3DFMT_X1R5G5B5:
        // The _REV type with GL_BGRA puts blue in the low five bits and the spare bit on top, so
        // 0x7C00 is full red. The RGB store drops that top bit; the A1 format below keeps it as
        // alpha.
        return {true, GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2};
    case D3DFMT_A1R5G5B5:
        return {true, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2};
    case D3DFMT_A4R4G4B4:
        return {true, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2};
    case D3DFMT_A8L8: // bytes L, A
        return {true, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2};
    case D3DFMT_L8:
        return {true, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1};
    case D3DFMT_A8:
        // An alpha-only texture samples its colour as 0, so a stage that wants a visible colour
        // takes it from another argument.
        return {true, GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, 1};
    default:
        D3D8LogOnce("texture format not translated", format);
        // The zeros are not usable GL enums, so supported has to be checked before the other
        // fields are used.
        return {false, 0, 0, 0, 0};
    }
}

// A row vector times the result goes through a first, then b. The product is built in a separate
// matrix, so the result may be assigned back to either input.
D3DMATRIX D3D8GLMultiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX out{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // From the first term on, as GL sums its own product: a zero keeps its sign.
            float sum = a.m[r][0] * b.m[0][c];
            for (int k = 1; k < 4; ++k) {
                sum += a.m[r][k] * b.m[k][c];
            }
            out.m[r][c] = sum;
        }
    }
    return out;
}

D3DMATRIX D3D8GLTextureMatrix(const D3DMATRIX& transform, DWORD flags)
{
    D3DMATRIX m{};
    if (flags == D3DTTFF_DISABLE) {
        for (int i = 0; i < 4; ++i) {
            m.m[i][i] = 1.0f;
        }
        return m;
    }
    // Rows 2 and 3 change places because the constant 1 sits in the third coordinate in Direct3D
    // and the fourth in GL. A shift of 0.25 in transform.m[2][0] lands in m.m[3][0], giving u' = u
    // + 0.25 either way. Columns stay put, and the combiner reads only the first two. Of the
    // flags, only DISABLE makes a difference here.
    for (int c = 0; c < 4; ++c) {
        m.m[0][c] = transform.m[0][c];
        m.m[1][c] = transform.m[1][c];
        m.m[2][c] = transform.m[3][c];
        m.m[3][c] = transform.m[2][c];
    }
    return m;
}

D3DMATRIX D3D8GLClipFixup(UINT viewportWidth, UINT viewportHeight, bool depthFixup)
{
    // Row vectors: x' = x + w / width (half a pixel right), y' = y - w / height (half a pixel
    // down), both short by the row bias; z' = 2z - w without clip control.
    D3DMATRIX m{};
    m.m[0][0] = 1.0f;
    m.m[1][1] = 1.0f;
    m.m[2][2] = depthFixup ? 2.0f : 1.0f;
    m.m[3][3] = 1.0f;
    // Being in the w row, the offset is multiplied by w and survives the perspective divide
    // unchanged. At width 640 it is 0.96875 / 640 in NDC; times 320 pixels per NDC unit that is
    // 0.484375, which is half a pixel less 1/64. An empty viewport gets no offset instead of a
    // division by zero.
    m.m[3][0] = viewportWidth != 0 ? (1.0f - 2.0f * kD3D8GLRowBias) / static_cast<float>(viewportWidth) : 0.0f;
    m.m[3][1] = viewportHeight != 0 ? -(1.0f - 2.0f * kD3D8GLRowBias) / static_cast<float>(viewportHeight) : 0.0f;
    // With the 2 in the z row this sends z = 0 to -w and z = w to w, the depth range GL clips to
    // by default.
    m.m[3][2] = depthFixup ? -1.0f : 0.0f;
    return m;
}

D3DMATRIX D3D8GLPretransformedProjection(const D3DVIEWPORT8& viewport, bool depthFixup)
{
    // Pixel (x, y) of the render target to the viewport's clip space, with w carried through:
    // x_ndc = 2 (x - X) / W - 1, y_ndc = 1 - 2 (y - Y) / H; then the half-pixel move.
    const float w = static_cast<float>(viewport.Width != 0 ? viewport.Width : 1);
    const float h = static_cast<float>(viewport.Height != 0 ? viewport.Height : 1);
    D3DMATRIX m{};
    m.m[0][0] = 2.0f / w;
    m.m[1][1] = -2.0f / h;
    m.m[2][2] = 1.0f;
    // The offsets sit in the w row because x and y arrive already multiplied by w. With X = 100
    // and W = 200, pixel 200 gives 2 - 1 - 1 = 0, the middle of the viewport.
    m.m[3][0] = -2.0f * static_cast<float>(viewport.X) / w - 1.0f;
    m.m[3][1] = 2.0f * static_cast<float>(viewport.Y) / h + 1.0f;
    m.m[3][3] = 1.0f;
    // The fix-up must come second, since its offsets are in clip space; put first, it would act on
    // pixel coordinates and be scaled down with them.
    return D3D8GLMultiply(m, D3D8GLClipFixup(viewport.Width, viewport.Height, depthFixup));
}

std::array<int32_t, 4> D3D8GLFlipRect(DWORD x, DWORD y, DWORD width, DWORD height, UINT backBufferHeight)
{
    // In a buffer 600 high, y = 100 and height 200 give 600 - 100 - 200 = 300. Signed 64-bit
    // arithmetic lets a rectangle that hangs below the buffer come out negative instead of
    // wrapping: y = 500 gives -100.
    const int64_t bottom = static_cast<int64_t>(backBufferHeight) - static_cast<int64_t>(y) - height;
    return {static_cast<int32_t>(x), static_cast<int32_t>(bottom), static_cast<int32_t>(width),
            static_cast<int32_t>(height)};
}

bool D3D8GLDepthClamp(bool pretransformed, DWORD zEnable) { return pretransformed && zEnable == D3DZB_FALSE; }

D3D8GLFogSource D3D8GLFogSourceOf(bool fogEnable, DWORD tableMode, DWORD vertexMode, bool pretransformed,
                                  const D3DMATRIX& projection)
{
    if (!fogEnable) {
        return D3D8GLFogSource::None;
    }
    // Table fog is tested first, so it wins over vertex fog and applies to pre-transformed
    // vertices too.
    if (tableMode != D3DFOG_NONE) {
        // A fourth column of 0, 0, 0, 1 leaves w at 1 for every vertex, so w says nothing about
        // distance. The comparison is exact: any other column counts as perspective.
        const bool orthographic = projection.m[0][3] == 0.0f && projection.m[1][3] == 0.0f &&
                                  projection.m[2][3] == 0.0f && projection.m[3][3] == 1.0f;
        return orthographic ? D3D8GLFogSource::ProjectedZ : D3D8GLFogSource::EyeDistance;
    }
    // The condition is the whole "vertex fog on and not pre-transformed"; failing either half
    // gives the specular alpha.
    return vertexMode != D3DFOG_NONE && !pretransformed ? D3D8GLFogSource::EyeDistance : D3D8GLFogSource::SpecularAlpha;
}

D3D8GLCombinerKey D3D8GLMakeCombinerKey(const D3D8StageCascade& cascade, bool specularAdd, D3D8GLFogSource fog)
{
    // Byte 0 is the stage count; byte 1 has specular add in bit 0 and the fog source above it, so
    // specular add with EyeDistance is 1 | (1 << 1) = 3. Eight bytes per stage follow: colour op,
    // its arguments 0 to 2, alpha op, its arguments 0 to 2. Unused stages stay zero, so leftover
    // stage settings cannot make equal draws differ.
    D3D8GLCombinerKey key{};
    key.bytes[0] = static_cast<uint8_t>(cascade.count);
    key.bytes[1] = static_cast<uint8_t>((specularAdd ? 1 : 0) | (static_cast<uint8_t>(fog) << 1));
    for (uint32_t i = 0; i < cascade.count && i < kD3D8StageCount; ++i) {
        const D3D8StageSetup& s = cascade.stages[i];
        uint8_t* out = &key.bytes[2 + i * 8];
        DWORD colorOp = s.colorOp;
        DWORD alphaOp = s.alphaOp;
        // Replaced before the arguments are chosen, so that the arguments kept are those of the op
        // that is really emitted.
        if (!IsKnownOp(colorOp)) {
            D3D8LogOnce("stage op not translated", colorOp);
            colorOp = D3DTOP_MODULATE;
        }
        if (!IsKnownOp(alphaOp)) {
            D3D8LogOnce("stage op not translated", alphaOp);
            alphaOp = D3DTOP_MODULATE;
        }
        // Arguments an op ignores are left out, so that they do not split the cache.
        out[0] = static_cast<uint8_t>(colorOp);
        // A left-out argument is 0, which reads as D3DTA_DIFFUSE: a valid selector, and one that
        // does not make D3D8GLSampledStages ask for a texture.
        out[1] = static_cast<uint8_t>(StageOpUsesArgument(colorOp, 0) ? s.colorArg[0] : 0);
        out[2] = static_cast<uint8_t>(StageOpUsesArgument(colorOp, 1) ? s.colorArg[1] : 0);
        out[3] = static_cast<uint8_t>(StageOpUsesArgument(colorOp, 2) ? s.colorArg[2] : 0);
        out[4] = static_cast<uint8_t>(alphaOp);
        out[5] = static_cast<uint8_t>(StageOpUsesArgument(alphaOp, 0) ? s.alphaArg[0] : 0);
        out[6] = static_cast<uint8_t>(StageOpUsesArgument(alphaOp, 1) ? s.alphaArg[1] : 0);
        out[7] = static_cast<uint8_t>(StageOpUsesArgument(alphaOp, 2) ? s.alphaArg[2] : 0);
    }
    return key;
}

uint32_t D3D8GLSampledStages(const D3D8GLCombinerKey& key)
{
    uint32_t mask = 0;
    for (uint32_t i = 0; i < key.bytes[0] && i < kD3D8StageCount; ++i) {
        const uint8_t* s = &key.bytes[2 + i * 8];
        bool sampled = OpSamplesTexture(s[0]) || OpSamplesTexture(s[4]);
        // The argument bytes; 0 and 4 are skipped because they hold ops, whose numbers could pass
        // for a texture selector.
        for (int a : {1, 2, 3, 5, 6, 7}) {
            sampled = sampled || (s[a] & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
        }
        if (sampled) {
            mask |= 1u << i;
        }
    }
    return mask;
}

std::string D3D8GLFogStatements(D3D8GLFogSource source)
{
    // The statements need a vec4 named current in scope and declare a variable named fog, so they
    // go into main once, after the colour is final. Alpha is left as it is.
    const std::string fog = FogFactorSource(source);
    if (fog.empty()) {
        return {};
    }
    return "    float fog = " + fog +
           ";\n"
           "    current.rgb = mix(gl_Fog.color.rgb, current.rgb, fog);\n";
}

bool D3D8GLFactorFromCoordinates(const D3D8GLCombinerKey& key, uint32_t coordinateSets)
{
    // The comparison is strict because unit n exists only when there are at least n + 1 coordinate
    // sets.
    return kD3D8GLFactorUnit < coordinateSets && (D3D8GLSampledStages(key) & (1u << kD3D8GLFactorUnit)) == 0;
}

std::string D3D8GLCombinerSource(const D3D8GLCombinerKey& key, bool factorFromCoordinates)
{
    const uint32_t sampled = D3D8GLSampledStages(key);
    // u_tfactor is declared even when the factor comes from coordinates. Nothing reads it then, so
    // GL may report no location for it.
    std::string src = "#version 120\nuniform vec4 u_tfactor;\n";
    for (uint32_t i = 0; i < key.bytes[0]; ++i) {
        if ((sampled & (1u << i)) != 0) {
            src += "uniform sampler2D u_stage" + std::to_string(i) + ";\n";
        }
    }
    src +=
        "void main()\n{\n"
        "    vec4 diffuse = gl_Color;\n"
        "    vec4 specular = gl_SecondaryColor;\n"
        "    vec4 current = diffuse;\n"
        "    vec4 temp = vec4(0.0);\n";
    src += factorFromCoordinates ? "    vec4 tfactor = gl_TexCoord[" + std::to_string(kD3D8GLFactorUnit) + "];\n"
                                 : std::string("    vec4 tfactor = u_tfactor;\n");
    // Stages run in order, each reading the current left by the one before. With no stages the
    // loop writes nothing and the vertex diffuse colour goes through.
    for (uint32_t i = 0; i < key.bytes[0]; ++i) {
        const uint8_t* s = &key.bytes[2 + i * 8];
        const int stage = static_cast<int>(i);
        const std::string n = std::to_string(i);
        // Declared outside the stage's own braces and before its ops, because both the colour and
        // the alpha expression may read it.
        if ((sampled & (1u << i)) != 0) {
            src += "    vec4 t" + n + " = texture2D(u_stage" + n + ", gl_TexCoord[" + n + "].st);\n";
        }
        const std::string color[3] = {ArgSource(s[1], stage), ArgSource(s[2], stage), ArgSource(s[3], stage)};
        const std::string alpha[3] = {ArgSource(s[5], stage), ArgSource(s[6], stage), ArgSource(s[7], stage)};
        // Colour and alpha go into locals first, so that both ops see the previous stage's
        // current; writing current.rgb directly could feed the new colour to an alpha op such as
        // DOTPRODUCT3. The braces let every stage reuse the names c and a. Modulating texture by
        // diffuse in stage 0 gives "vec3 c = t0.rgb * diffuse.rgb;".
        src += "    {\n        vec3 c = " + OpSource(s[0], color, ".rgb", stage) + ";\n";
        src += "        float a = " + OpSource(s[4], alpha, ".a", stage) + ";\n";
        // Clamped after each stage, not just at the end: MODULATE2X of 0.8 and 0.8 is 1.28 and
        // must enter the next stage as 1.
        src += "        current = clamp(vec4(c, a), 0.0, 1.0);\n    }\n";
    }
    // Specular is added after the last stage and before fog, so that fog covers the highlight as
    // well; alpha does not change.
    if ((key.bytes[1] & 1) != 0) {
        src += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    }
    // The shift drops the specular bit, undoing the packing in D3D8GLMakeCombinerKey.
    src += D3D8GLFogStatements(static_cast<D3D8GLFogSource>(key.bytes[1] >> 1));
    src += "    gl_FragColor = current;\n}\n";
    return src;
}

D3D8GLColorMaterialSetup D3D8GLColorMaterial(DWORD diffuseSource, DWORD ambientSource, DWORD emissiveSource,
                                             DWORD specularSource, bool colorVertex, bool hasDiffuse, bool hasSpecular)
{
    if (!colorVertex) {
        return {0, false};
    }
    // A source counts only if the vertex really carries that colour, so D3DMCS_MATERIAL never
    // does.
    auto present = [&](DWORD source) {
        return (source == D3DMCS_COLOR1 && hasDiffuse) || (source == D3DMCS_COLOR2 && hasSpecular);
    };
    if (present(diffuseSource)) {
        // Ambient joins only when it names the same vertex colour. With diffuse from COLOR1 and
        // ambient from COLOR2, the single binding goes to GL_DIFFUSE and ambient keeps the
        // material.
        const bool ambientToo = ambientSource == diffuseSource;
        return {ambientToo ? static_cast<uint32_t>(GL_AMBIENT_AND_DIFFUSE) : static_cast<uint32_t>(GL_DIFFUSE),
                diffuseSource == D3DMCS_COLOR2};
    }
    // Reached only when diffuse follows no vertex colour. From here on the first match takes the
    // binding alone, even if later sources name the same colour.
    if (present(ambientSource)) {
        return {GL_AMBIENT, ambientSource == D3DMCS_COLOR2};
    }
    if (present(emissiveSource)) {
        return {GL_EMISSION, emissiveSource == D3DMCS_COLOR2};
    }
    if (present(specularSource)) {
        return {GL_SPECULAR, specularSource == D3DMCS_COLOR2};
    }
    return {0, false};
}
