// The layer's state tables and the small pure rules both halves share: which render and
// texture-stage states exist, their creation defaults and accepted values, and the effective
// values a back end draws with (cull 0, the stage cascade, the filters, FVF layouts, viewport depth).
#pragma once

#include <array>
#include <cstdint>

#include "platform/d3d8/D3D8Types.h"

inline constexpr DWORD kD3D8RenderStateCount = 256;
inline constexpr DWORD kD3D8StageCount = 8;
inline constexpr DWORD kD3D8StageStateCount = 29;

using D3D8RenderStates = std::array<DWORD, kD3D8RenderStateCount>;
using D3D8StageStates = std::array<std::array<DWORD, kD3D8StageStateCount>, kD3D8StageCount>;

enum class D3D8StateCheck { Accepted, UnknownState, UnknownValue };

bool IsKnownRenderState(DWORD state);
bool IsKnownStageState(DWORD type);

// The value a device holds after creation and after Reset (0 for unknown states).
DWORD DefaultRenderState(DWORD state);
DWORD DefaultStageState(DWORD stage, DWORD type);
D3D8RenderStates DefaultRenderStates();
D3D8StageStates DefaultStageStates();

// Checks a value for a known state. An accepted value may still be rewritten (a cull mode of 0
// becomes NONE); an unknown value is replaced by the state's default.
D3D8StateCheck CheckRenderState(DWORD state, DWORD value, DWORD* stored);
D3D8StateCheck CheckStageState(DWORD stage, DWORD type, DWORD value, DWORD* stored);

// The values each state stores as they come, for the setters, which see a few dozen states at every
// draw: a known state and a value of its range that is not rewritten. A state outside the tables,
// or any other value, goes through the Check functions above.
struct D3D8StoredAsIs {
    DWORD low; // range; low > high for an unknown state
    DWORD high;
    bool argument; // a stage argument: a selector with its modifiers, whatever the range says
};
extern const std::array<D3D8StoredAsIs, kD3D8RenderStateCount> kD3D8RenderStatesStoredAsIs;
extern const std::array<D3D8StoredAsIs, kD3D8StageStateCount> kD3D8StageStatesStoredAsIs;

inline bool D3D8IsStageArgument(DWORD value)
{
    return (value & D3DTA_SELECTMASK) <= D3DTA_TEMP &&
           (value & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0;
}

inline bool D3D8StoresAsIs(const D3D8StoredAsIs& rule, DWORD value)
{
    return rule.argument ? D3D8IsStageArgument(value)
                         : rule.low <= rule.high && value - rule.low <= rule.high - rule.low;
}

// Float states travel as their bit pattern.
DWORD FloatToStateBits(float value);
float StateBitsToFloat(DWORD bits);

// ---- Effective values for drawing ----

DWORD EffectiveCullMode(DWORD cullMode); // NONE, CW or CCW
// Magnification and minification: ANISOTROPIC with MAXANISOTROPY <= 1 is LINEAR; NONE is POINT.
DWORD EffectiveTextureFilter(DWORD filter, DWORD maxAnisotropy);
// Textures have one level, so the mip filter only tells NONE from the others; ANISOTROPIC is LINEAR.
DWORD EffectiveMipFilter(DWORD filter);
float ClampViewportDepth(float z);

// One enabled stage of the combiner, as the back end evaluates it.
struct D3D8StageSetup {
    DWORD colorOp;
    DWORD colorArg[3]; // arg0, arg1, arg2
    DWORD alphaOp;
    DWORD alphaArg[3];
    DWORD texCoordIndex;
    bool textureBound;
};

struct D3D8StageCascade {
    uint32_t count;
    D3D8StageSetup stages[kD3D8StageCount];
};

// Whether a stage op reads its argument 0 (COLORARG0 / ALPHAARG0), 1 or 2.
bool StageOpUsesArgument(DWORD op, uint32_t index);

// The stages up to the first with COLOROP DISABLE. ALPHAOP DISABLE under an enabled COLOROP becomes
// SELECTARG1(CURRENT), and so does an op that reads TEXTURE in a stage with no texture bound;
// CURRENT in stage 0 reads DIFFUSE.
D3D8StageCascade ResolveStageCascade(const D3D8StageStates& states, const std::array<bool, kD3D8StageCount>& bound);

// Byte offsets of the vertex fields of a fixed-function FVF; -1 for an absent field.
struct D3D8VertexLayout {
    uint32_t stride;
    int32_t position;
    int32_t rhw;
    int32_t normal;
    int32_t diffuse;
    int32_t specular;
    uint32_t texCount;
    int32_t texCoord[8];
};

// False for formats the layer does not draw (no position, blend weights, more than 8 sets).
bool DescribeVertexFormat(DWORD fvf, D3D8VertexLayout* layout);

// Vertices a primitive count needs; 0 for an unknown type.
uint64_t VerticesForPrimitives(DWORD type, uint64_t primitiveCount);
