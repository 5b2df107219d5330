// The Direct3D 8 to OpenGL translation as small pure functions: blend, compare, stencil, primitive,
// cull, fill, filter and address values, texture formats, the clip-space fix-ups and the combiner
// key. They need no context, so they are tested without a display. GL values are returned as plain
// numbers (the GL enums). An unknown Direct3D value is logged once and answers a safe default.
//
// Conventions the back end draws with, decided here once:
// - clip control is GL_LOWER_LEFT with GL_ZERO_TO_ONE, so Direct3D's clip z of [0, w] is kept as
//   is; without ARB_clip_control the projection is post-multiplied by z' = 2z - w instead;
// - the back buffer is an FBO in GL's own orientation (row 0 at the bottom), so the viewport and
//   scissor are flipped from Direct3D's top-left rectangles, and reads flip the rows back;
// - Direct3D puts pixel centres at integer coordinates and GL at half-integers: every position is
//   moved half a pixel right and down in clip space, which is what Direct3D shows (by a hair less
//   both ways, so that whole-pixel edges and vertices keep Direct3D's top-left rule);
// - culling: Direct3D decides the winding as the triangle looks on screen. NDC y = +1 is the top
//   row in both APIs and GL's window y runs up where the screen's runs down, so the picture in the
//   FBO is upright and a triangle that looks clockwise on screen is clockwise to GL too. With
//   glFrontFace(GL_CCW), D3DCULL_CW culls GL's back faces and D3DCULL_CCW its front faces.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/d3d8/D3D8StateTable.h"
#include "platform/d3d8/D3D8Types.h"

struct D3D8GLBlend {
    uint32_t source;
    uint32_t destination;
};
// Both factors, since the BOTHSRCALPHA modes set the two at once.
D3D8GLBlend D3D8GLBlendFactors(DWORD sourceBlend, DWORD destinationBlend);
// A back buffer without alpha reads its alpha as 1, whatever the GL target stores there.
bool D3D8GLFormatHasAlpha(D3DFORMAT format);
D3D8GLBlend D3D8GLWithOpaqueDestination(D3D8GLBlend blend);
uint32_t D3D8GLBlendFactor(DWORD blend);
uint32_t D3D8GLBlendEquation(DWORD blendOp);
uint32_t D3D8GLCompareFunc(DWORD compare);
uint32_t D3D8GLStencilOp(DWORD op);
uint32_t D3D8GLFillMode(DWORD fillMode);
uint32_t D3D8GLShadeModel(DWORD shadeMode);

struct D3D8GLPrimitive {
    uint32_t mode;        // 0xFFFFFFFF for an unknown type
    uint32_t vertexCount; // 0 for an unknown type
};
D3D8GLPrimitive D3D8GLPrimitiveOf(DWORD primitiveType, UINT primitiveCount);

struct D3D8GLCull {
    bool enabled;
    uint32_t face; // GL_FRONT or GL_BACK, with glFrontFace(GL_CCW)
};
D3D8GLCull D3D8GLCullOf(DWORD cullMode);

uint32_t D3D8GLAddressMode(DWORD address);
// Filters after EffectiveTextureFilter / EffectiveMipFilter; a texture has one level, so a mip
// filter only matters for which GL minification filter is named.
uint32_t D3D8GLMagFilter(DWORD magFilter, DWORD maxAnisotropy);
uint32_t D3D8GLMinFilter(DWORD minFilter, DWORD maxAnisotropy);

// How a D3DFORMAT's level 0 is uploaded as it lies in memory.
struct D3D8GLTextureFormat {
    bool supported;
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    uint32_t bytesPerTexel;
};
D3D8GLTextureFormat D3D8GLTextureFormatOf(D3DFORMAT format);

// A row-vector matrix applied after the projection: the half-pixel move for a viewport of this
// size, and z' = 2z - w when there is no clip control.
// Whole-pixel edges would fall exactly on GL's sample rows, where GL keeps the bottom edge of the
// upright picture and Direct3D's top-left rule the top one; the downward move stops this part of a
// pixel short (rasterisers snap positions to 1/256 pixel or coarser). The move to the right stops
// as short, so that a sample on a vertex lies a hair right of it as well as below: the top vertex
// of a triangle whose two sides slant is then left out, as the top-left rule leaves it.
inline constexpr float kD3D8GLRowBias = 1.0f / 64.0f;

D3DMATRIX D3D8GLClipFixup(UINT viewportWidth, UINT viewportHeight, bool depthFixup);
// The projection of pre-transformed (XYZRHW) vertices: screen pixels of the render target, fed as
// (x w, y w, z w, w) with w = 1 / rhw, to clip space for this viewport, half-pixel move and depth
// fix-up included.
D3DMATRIX D3D8GLPretransformedProjection(const D3DVIEWPORT8& viewport, bool depthFixup);
D3DMATRIX D3D8GLMultiply(const D3DMATRIX& a, const D3DMATRIX& b);
// The GL texture matrix of a stage's transform. Direct3D pads 2D coordinates to (u, v, 1, 0), so
// its translation sits in the third row; GL pads them to (u, v, 0, 1). Identity when the flags
// are DISABLE.
D3DMATRIX D3D8GLTextureMatrix(const D3DMATRIX& transform, DWORD flags);
// The GL viewport (or scissor) of a Direct3D rectangle in a back buffer of this height: y from below.
std::array<int32_t, 4> D3D8GLFlipRect(DWORD x, DWORD y, DWORD width, DWORD height, UINT backBufferHeight);
// Pre-transformed vertices are not clipped at z below 0 or above 1 while the z test is off.
bool D3D8GLDepthClamp(bool pretransformed, DWORD zEnable);

// Where a draw's fog factor comes from. Table fog works in the eye distance, or in the projected z
// under an orthographic projection; vertex fog in the eye distance; with both modes off, and for
// pre-transformed vertices under vertex fog, the vertex's specular alpha is the factor.
enum class D3D8GLFogSource : uint8_t {
    None,
    EyeDistance,   // linear from FOGSTART to FOGEND, gl_FogFragCoord being the eye distance
    ProjectedZ,    // the same over the fragment's depth
    SpecularAlpha, // the fog coordinate holds the factor
};
D3D8GLFogSource D3D8GLFogSourceOf(bool fogEnable, DWORD tableMode, DWORD vertexMode, bool pretransformed,
                                  const D3DMATRIX& projection);

// What a fragment program depends on: the enabled stages' ops and arguments, specular add and the
// fog source. Two draws with equal keys share one program.
struct D3D8GLCombinerKey {
    std::array<uint8_t, 2 + kD3D8StageCount * 8> bytes{};
    bool operator==(const D3D8GLCombinerKey& other) const { return bytes == other.bytes; }
};
D3D8GLCombinerKey D3D8GLMakeCombinerKey(const D3D8StageCascade& cascade, bool specularAdd, D3D8GLFogSource fog);
// Which texture units the key samples (a bit per stage).
uint32_t D3D8GLSampledStages(const D3D8GLCombinerKey& key);
// The texture factor reaches the program as the current coordinates of this unit, unless a stage
// samples it or the GL has fewer coordinate sets (GL_MAX_TEXTURE_COORDS) than that unit needs: a
// new factor at every draw (text and its shadow) is a cheap current attribute in Mesa, where a new
// uniform value costs far more.
inline constexpr uint32_t kD3D8GLFactorUnit = kD3D8StageCount - 1;
bool D3D8GLFactorFromCoordinates(const D3D8GLCombinerKey& key, uint32_t coordinateSets);
// The GLSL 1.20 fragment program of a key: samplers "u_stage0"..; the texture factor from
// gl_TexCoord[kD3D8GLFactorUnit] when it comes from the coordinates, else "u_tfactor"; fog from
// gl_Fog.
std::string D3D8GLCombinerSource(const D3D8GLCombinerKey& key, bool factorFromCoordinates);
// The fog every fragment program ends with: the statements that take the colour `current` towards
// the fog colour; none without fog.
std::string D3D8GLFogStatements(D3D8GLFogSource source);

// GL has one colour-material binding: which material colours follow a vertex colour under
// lighting, and which vertex colour (COLOR1 the diffuse, COLOR2 the specular) they follow. The
// diffuse source decides first, then ambient, emissive, specular; a source naming a colour the
// vertex lacks takes the material, as Direct3D does.
struct D3D8GLColorMaterialSetup {
    uint32_t mode;     // 0: no colour material
    bool fromSpecular; // the vertex specular colour feeds it
};
D3D8GLColorMaterialSetup D3D8GLColorMaterial(DWORD diffuseSource, DWORD ambientSource, DWORD emissiveSource,
                                             DWORD specularSource, bool colorVertex, bool hasDiffuse, bool hasSpecular);
