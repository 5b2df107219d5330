/*
 * Keeps one rule row per Direct3D 8 render and texture-stage state and answers from those rows
 * which states exist, how they start and which values they take. Compile-time position tables turn
 * a state number into its row, and two exported arrays restate the rows so that setters can test a
 * value inline. What that quick test refuses goes to the Check functions, which accept the value,
 * rewrite it or name a default to hold instead. The other functions are pure: they turn held
 * states, vertex formats and primitive counts into what a draw uses.
 */
#include "platform/d3d8/D3D8StateTable.h"

#include <array>
#include <cstring>

namespace {

// Selects the value test. Range and Bool go through the same inclusive low..high comparison, so a
// Bool row takes only 0 and 1: a 2 is refused, not turned into 1.
enum class Kind : uint8_t { Any, Range, Bool };

// One render state with its starting value and the values it takes. The state number indexes
// arrays of kD3D8RenderStateCount entries, so it must stay below 256; low and high count for
// nothing when kind is Any.
struct Rule {
    DWORD state;
    DWORD defaultValue;
    Kind kind;
    DWORD low;
    DWORD high;
};

// Float-valued states are held as IEEE bit patterns. Their defaults are spelled as bits because
// FloatToStateBits is not constexpr and could not fill a constexpr table.
constexpr DWORD kOne = 0x3F800000u;      // 1.0f
constexpr DWORD kPointMax = 0x42C80000u; // 100.0f

constexpr Rule kRenderRules[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE, Kind::Range, 0, 2},
    {D3DRS_FILLMODE, D3DFILL_SOLID, Kind::Range, 1, 3},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD, Kind::Range, 1, 3},
    {D3DRS_ZWRITEENABLE, 1, Kind::Bool, 0, 1},
    {D3DRS_ALPHATESTENABLE, 0, Kind::Bool, 0, 1},
    {D3DRS_LASTPIXEL, 1, Kind::Bool, 0, 1},
    {D3DRS_SRCBLEND, D3DBLEND_ONE, Kind::Range, 1, 13},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO, Kind::Range, 1, 13},
    {D3DRS_CULLMODE, D3DCULL_CCW, Kind::Range, 0, 3},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL, Kind::Range, 1, 8},
    {D3DRS_ALPHAREF, 0, Kind::Any, 0, 0}, // kept whole; the test compares its low byte
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS, Kind::Range, 1, 8},
    {D3DRS_DITHERENABLE, 0, Kind::Bool, 0, 1},
    {D3DRS_ALPHABLENDENABLE, 0, Kind::Bool, 0, 1},
    {D3DRS_FOGENABLE, 0, Kind::Bool, 0, 1},
    {D3DRS_SPECULARENABLE, 0, Kind::Bool, 0, 1},
    {D3DRS_FOGCOLOR, 0, Kind::Any, 0, 0},
    {D3DRS_FOGTABLEMODE, D3DFOG_NONE, Kind::Range, 0, 3},
    {D3DRS_FOGSTART, 0, Kind::Any, 0, 0},
    {D3DRS_FOGEND, kOne, Kind::Any, 0, 0},
    {D3DRS_FOGDENSITY, kOne, Kind::Any, 0, 0},
    {D3DRS_RANGEFOGENABLE, 0, Kind::Bool, 0, 1},
    {D3DRS_STENCILENABLE, 0, Kind::Bool, 0, 1},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP, Kind::Range, 1, 8},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP, Kind::Range, 1, 8},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP, Kind::Range, 1, 8},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS, Kind::Range, 1, 8},
    {D3DRS_STENCILREF, 0, Kind::Any, 0, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFFu, Kind::Any, 0, 0},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu, Kind::Any, 0, 0},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu, Kind::Any, 0, 0},
    {D3DRS_WRAP0, 0, Kind::Range, 0, 15},
    {D3DRS_WRAP0 + 1, 0, Kind::Range, 0, 15},
    {D3DRS_WRAP0 + 2, 0, Kind::Range, 0, 15},
    {D3DRS_WRAP0 + 3, 0, Kind::Range, 0, 15},
    {D3DRS_WRAP0 + 4, 0, Kind::Range, 0, 15},
    {D3DRS_WRAP0 + 5, 0, Kind::Range, 0, 15},
    {D3DRS_WRAP0 + 6, 0, Kind::Range, 0, 15},
    {D3DRS_WRAP7, 0, Kind::Range, 0, 15},
    {D3DRS_CLIPPING, 1, Kind::Bool, 0, 1},
    {D3DRS_LIGHTING, 1, Kind::Bool, 0, 1},
    {D3DRS_AMBIENT, 0, Kind::Any, 0, 0},
    {D3DRS_FOGVERTEXMODE, D3DFOG_NONE, Kind::Range, 0, 3},
    {D3DRS_COLORVERTEX, 1, Kind::Bool, 0, 1},
    {D3DRS_LOCALVIEWER, 1, Kind::Bool, 0, 1},
    {D3DRS_NORMALIZENORMALS, 0, Kind::Bool, 0, 1},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1, Kind::Range, 0, 2},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2, Kind::Range, 0, 2},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL, Kind::Range, 0, 2},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL, Kind::Range, 0, 2},
    {D3DRS_VERTEXBLEND, 0, Kind::Range, 0, 0},
    {D3DRS_CLIPPLANEENABLE, 0, Kind::Any, 0, 0},
    {D3DRS_POINTSIZE, kOne, Kind::Any, 0, 0},
    {D3DRS_POINTSIZE_MIN, 0, Kind::Any, 0, 0},
    {D3DRS_POINTSPRITEENABLE, 0, Kind::Bool, 0, 1},
    {D3DRS_POINTSCALEENABLE, 0, Kind::Bool, 0, 1},
    {D3DRS_POINTSCALE_A, kOne, Kind::Any, 0, 0},
    {D3DRS_POINTSCALE_B, 0, Kind::Any, 0, 0},
    {D3DRS_POINTSCALE_C, 0, Kind::Any, 0, 0},
    {D3DRS_POINTSIZE_MAX, kPointMax, Kind::Any, 0, 0},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, 0, Kind::Bool, 0, 1},
    {D3DRS_COLORWRITEENABLE, 0xF, Kind::Range, 0, 0xF},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD, Kind::Range, 1, 5},
};

// Arguments: a selector of 0..5 with the COMPLEMENT and ALPHAREPLICATE modifiers.
bool IsStageArgument(DWORD value) { return D3D8IsStageArgument(value); }

// Has no default value, because some stage defaults depend on the stage number; DefaultStageState
// supplies them. When argument is true, the value is judged by its selector and modifier bits, and
// kind, low and high are not consulted.
struct StageRule {
    DWORD type;
    Kind kind;
    DWORD low;
    DWORD high;
    bool argument;
};

// A new row also needs a case in DefaultStageState unless its default is 0. TEXCOORDINDEX stops at
// 7, so a value with flag bits above the set number, such as 0x10000, is refused and replaced by
// the stage's own number.
constexpr StageRule kStageRules[] = {
    {D3DTSS_COLOROP, Kind::Range, 1, 26, false},
    {D3DTSS_COLORARG1, Kind::Any, 0, 0, true},
    {D3DTSS_COLORARG2, Kind::Any, 0, 0, true},
    {D3DTSS_ALPHAOP, Kind::Range, 1, 26, false},
    {D3DTSS_ALPHAARG1, Kind::Any, 0, 0, true},
    {D3DTSS_ALPHAARG2, Kind::Any, 0, 0, true},
    {D3DTSS_TEXCOORDINDEX, Kind::Range, 0, 7, false},
    {D3DTSS_ADDRESSU, Kind::Range, 1, 4, false},
    {D3DTSS_ADDRESSV, Kind::Range, 1, 4, false},
    {D3DTSS_MAGFILTER, Kind::Range, 1, 3, false},
    {D3DTSS_MINFILTER, Kind::Range, 1, 3, false},
    {D3DTSS_MIPFILTER, Kind::Range, 0, 3, false},
    {D3DTSS_MAXANISOTROPY, Kind::Range, 1, 16, false},
    {D3DTSS_TEXTURETRANSFORMFLAGS, Kind::Range, 0, 4, false}, // COUNT1..4; PROJECTED is not drawn
    {D3DTSS_ADDRESSW, Kind::Range, 1, 4, false},
    {D3DTSS_COLORARG0, Kind::Any, 0, 0, true},
    {D3DTSS_ALPHAARG0, Kind::Any, 0, 0, true},
    {D3DTSS_RESULTARG, Kind::Any, 0, 0, true},
};

// Each rule's position by its state, -1 for unknown states: every state set of every draw looks
// its rule up.
template <size_t Slots, class RuleType, size_t Count, class Key>
constexpr std::array<int16_t, Slots> PositionsOf(const RuleType (&rules)[Count], Key key)
{
    std::array<int16_t, Slots> positions{};
    // 0 is a real row position, so empty slots need a negative mark, which the Find functions test
    // for.
    positions.fill(-1);
    for (size_t i = 0; i < Count; ++i) {
        // ZENABLE is state 7 in row 0, so positions[7] becomes 0; FILLMODE then gives positions[8]
        // = 1. Both tables are constant expressions, so a state number of Slots or more stops the
        // build instead of writing past the array.
        positions[key(rules[i])] = static_cast<int16_t>(i);
    }
    return positions;
}

constexpr auto kRenderRulePositions =
    PositionsOf<kD3D8RenderStateCount>(kRenderRules, [](const Rule& rule) { return rule.state; });
constexpr auto kStageRulePositions =
    PositionsOf<kD3D8StageStateCount>(kStageRules, [](const StageRule& rule) { return rule.type; });

// A low above high marks a state with no row. D3D8StoresAsIs tests that order first; without it,
// high - low would wrap to 0xFFFFFFFF and every value would pass.
constexpr D3D8StoredAsIs kUnknown{1, 0, false};

// Any rows carry 0..0 as filler, so their range is widened to all 32-bit values; copied as it
// stands, it would let only 0 through the quick test.
constexpr D3D8StoredAsIs StoredAsIs(Kind kind, DWORD low, DWORD high)
{
    return kind == Kind::Any ? D3D8StoredAsIs{0, 0xFFFFFFFFu, false} : D3D8StoredAsIs{low, high, false};
}

const Rule* FindRenderRule(DWORD state)
{
    // The bound is tested before the number is used as an index, and a position of -1 must not
    // reach kRenderRules either.
    if (state >= kD3D8RenderStateCount || kRenderRulePositions[state] < 0) {
        return nullptr;
    }
    return &kRenderRules[kRenderRulePositions[state]];
}

const StageRule* FindStageRule(DWORD type)
{
    // A number inside the table can still be unknown: type 7 is below 29 but has no row, so its
    // position is -1 and the result is null.
    if (type >= kD3D8StageStateCount || kStageRulePositions[type] < 0) {
        return nullptr;
    }
    return &kStageRules[kStageRulePositions[type]];
}

bool InRange(Kind kind, DWORD low, DWORD high, DWORD value)
{
    return kind == Kind::Any || (value >= low && value <= high);
}

// A stage without a texture whose op reads TEXTURE acts as disabled: the current colour passes on.
void PassCurrentIfTextureRead(DWORD* op, DWORD args[3])
{
    for (uint32_t i = 0; i < 3; ++i) {
        // Only arguments the op reads count: SELECTARG2 with TEXTURE in argument 1 stays as it is.
        // Masking drops the modifiers, so TEXTURE with COMPLEMENT (0x12) matches too.
        if (StageOpUsesArgument(*op, i) && (args[i] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) {
            *op = D3DTOP_SELECTARG1;
            // The whole argument is replaced, so a modifier on it goes as well. Arguments 0 and 2
            // can stay, since SELECTARG1 does not read them.
            args[1] = D3DTA_CURRENT;
            return;
        }
    }
}

} // namespace

const std::array<D3D8StoredAsIs, kD3D8RenderStateCount> kD3D8RenderStatesStoredAsIs = [] {
    std::array<D3D8StoredAsIs, kD3D8RenderStateCount> table{};
    // A zeroed entry would mean the range 0..0 and let the value 0 through for states that do not
    // exist.
    table.fill(kUnknown);
    for (const Rule& rule : kRenderRules) {
        table[rule.state] = StoredAsIs(rule.kind, rule.low, rule.high);
    }
    // The rule's own range starts at 0; raising low to 1 makes 0 fail the quick test, so that it
    // reaches CheckRenderState and is rewritten there.
    table[D3DRS_CULLMODE].low = D3DCULL_NONE; // 0 is stored as NONE
    return table;
}();

const std::array<D3D8StoredAsIs, kD3D8StageStateCount> kD3D8StageStatesStoredAsIs = [] {
    std::array<D3D8StoredAsIs, kD3D8StageStateCount> table{};
    table.fill(kUnknown);
    for (const StageRule& rule : kStageRules) {
        table[rule.type] = rule.argument ? D3D8StoredAsIs{0, 0, true} : StoredAsIs(rule.kind, rule.low, rule.high);
    }
    return table;
}();

bool IsKnownRenderState(DWORD state) { return FindRenderRule(state) != nullptr; }

bool IsKnownStageState(DWORD type) { return FindStageRule(type) != nullptr; }

// A result of 0 does not tell an unknown state from one whose default is 0; IsKnownRenderState
// does.
DWORD DefaultRenderState(DWORD state)
{
    const Rule* rule = FindRenderRule(state);
    return rule != nullptr ? rule->defaultValue : 0;
}

// The stage number matters only for the two ops and TEXCOORDINDEX, and it is not checked here.
// Types without a case give 0, whether known (TEXTURETRANSFORMFLAGS) or not.
DWORD DefaultStageState(DWORD stage, DWORD type)
{
    switch (type) {
    case D3DTSS_COLOROP:
        // Only stage 0 starts enabled, so the default cascade has one stage: TEXTURE times
        // CURRENT, which stage 0 reads as DIFFUSE.
        return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    case D3DTSS_ALPHAOP:
        return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    case D3DTSS_COLORARG1:
    case D3DTSS_ALPHAARG1:
        return D3DTA_TEXTURE;
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_RESULTARG:
        return D3DTA_CURRENT;
    case D3DTSS_TEXCOORDINDEX:
        return stage;
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_ADDRESSW:
        return D3DTADDRESS_WRAP;
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
        return D3DTEXF_POINT;
    case D3DTSS_MIPFILTER:
        return D3DTEXF_NONE;
    case D3DTSS_MAXANISOTROPY:
        return 1;
    default:
        return 0;
    }
}

// Slots with no rule stay 0, the same answer DefaultRenderState gives for them.
D3D8RenderStates DefaultRenderStates()
{
    D3D8RenderStates states{};
    for (const Rule& rule : kRenderRules) {
        states[rule.state] = rule.defaultValue;
    }
    return states;
}

D3D8StageStates DefaultStageStates()
{
    D3D8StageStates states{};
    for (DWORD stage = 0; stage < kD3D8StageCount; ++stage) {
        for (DWORD type = 0; type < kD3D8StageStateCount; ++type) {
            states[stage][type] = DefaultStageState(stage, type);
        }
    }
    return states;
}

// Writes *stored on every path, so the pointer must be valid. SRCBLEND 14, for example, is above
// 13: the answer is UnknownValue and the default ONE (2) is written.
D3D8StateCheck CheckRenderState(DWORD state, DWORD value, DWORD* stored)
{
    const Rule* rule = FindRenderRule(state);
    if (rule == nullptr) {
        *stored = 0;
        return D3D8StateCheck::UnknownState;
    }
    // Has to come before the range test: the row's range 0..3 admits 0, which would then be stored
    // unchanged.
    if (state == D3DRS_CULLMODE && value == 0) {
        *stored = D3DCULL_NONE;
        return D3D8StateCheck::Accepted;
    }
    if (!InRange(rule->kind, rule->low, rule->high, value)) {
        *stored = rule->defaultValue;
        return D3D8StateCheck::UnknownValue;
    }
    *stored = value;
    return D3D8StateCheck::Accepted;
}

D3D8StateCheck CheckStageState(DWORD stage, DWORD type, DWORD value, DWORD* stored)
{
    const StageRule* rule = FindStageRule(type);
    // The stage is checked here because DefaultStageState, used below, accepts any number. A stage
    // of 8 or more is reported as an unknown state.
    if (rule == nullptr || stage >= kD3D8StageCount) {
        *stored = 0;
        return D3D8StateCheck::UnknownState;
    }
    // As an argument, 0x12 (TEXTURE with COMPLEMENT) passes, 6 fails because its selector is above
    // TEMP, and 0x42 fails on the bit 0x40.
    const bool valid = rule->argument ? IsStageArgument(value) : InRange(rule->kind, rule->low, rule->high, value);
    if (!valid) {
        *stored = DefaultStageState(stage, type);
        return D3D8StateCheck::UnknownValue;
    }
    *stored = value;
    return D3D8StateCheck::Accepted;
}

DWORD FloatToStateBits(float value)
{
    DWORD bits = 0;
    // Copying the bytes keeps the pattern exact and avoids the aliasing breach of a pointer cast;
    // 1.0f gives 0x3F800000.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float StateBitsToFloat(DWORD bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// DISABLE gets no special answer and counts as reading arguments 1 and 2, so ResolveStageCascade
// deals with it before asking. An index above 2 is answered like 2.
bool StageOpUsesArgument(DWORD op, uint32_t index)
{
    switch (index) {
    case 0:
        return op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP;
    case 1:
        return op != D3DTOP_SELECTARG2;
    default:
        return op != D3DTOP_SELECTARG1;
    }
}

DWORD EffectiveCullMode(DWORD cullMode)
{
    return cullMode == D3DCULL_CW || cullMode == D3DCULL_CCW ? cullMode : D3DCULL_NONE;
}

DWORD EffectiveTextureFilter(DWORD filter, DWORD maxAnisotropy)
{
    if (filter == D3DTEXF_ANISOTROPIC) {
        return maxAnisotropy <= 1 ? D3DTEXF_LINEAR : D3DTEXF_ANISOTROPIC;
    }
    return filter == D3DTEXF_LINEAR ? D3DTEXF_LINEAR : D3DTEXF_POINT;
}

DWORD EffectiveMipFilter(DWORD filter)
{
    if (filter == D3DTEXF_ANISOTROPIC) {
        return D3DTEXF_LINEAR;
    }
    // An unrecognised value turns mipmapping off here, whereas EffectiveTextureFilter falls back
    // to POINT.
    return filter == D3DTEXF_POINT || filter == D3DTEXF_LINEAR ? filter : D3DTEXF_NONE;
}

float ClampViewportDepth(float z)
{
    // The comparison is negated because NaN fails every comparison: testing z <= 0.0f would let it
    // through to the return below.
    if (!(z > 0.0f)) { // also NaN
        return 0.0f;
    }
    return z > 1.0f ? 1.0f : z;
}

// The rewrites run in a fixed order: alpha DISABLE, unbound texture, then CURRENT in stage 0. The
// last must follow the others because both can write CURRENT. With default states and no texture,
// stage 0 goes from MODULATE(TEXTURE, CURRENT) to SELECTARG1(CURRENT) to SELECTARG1(DIFFUSE).
D3D8StageCascade ResolveStageCascade(const D3D8StageStates& states, const std::array<bool, kD3D8StageCount>& bound)
{
    D3D8StageCascade cascade{};
    for (DWORD stage = 0; stage < kD3D8StageCount; ++stage) {
        const auto& s = states[stage];
        // Ends the cascade rather than skipping a stage: later stages are dropped even if their
        // COLOROP is enabled.
        if (s[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
            break;
        }
        D3D8StageSetup setup{};
        setup.colorOp = s[D3DTSS_COLOROP];
        setup.colorArg[0] = s[D3DTSS_COLORARG0];
        setup.colorArg[1] = s[D3DTSS_COLORARG1];
        setup.colorArg[2] = s[D3DTSS_COLORARG2];
        setup.alphaOp = s[D3DTSS_ALPHAOP];
        setup.alphaArg[0] = s[D3DTSS_ALPHAARG0];
        setup.alphaArg[1] = s[D3DTSS_ALPHAARG1];
        setup.alphaArg[2] = s[D3DTSS_ALPHAARG2];
        if (setup.alphaOp == D3DTOP_DISABLE) {
            setup.alphaOp = D3DTOP_SELECTARG1;
            setup.alphaArg[1] = D3DTA_CURRENT;
        }
        // Colour and alpha are judged apart, so one can fall back to CURRENT while the other keeps
        // its op.
        if (!bound[stage]) {
            PassCurrentIfTextureRead(&setup.colorOp, setup.colorArg);
            PassCurrentIfTextureRead(&setup.alphaOp, setup.alphaArg);
        }
        if (stage == 0) {
            for (DWORD* arg : {&setup.colorArg[0], &setup.colorArg[1], &setup.colorArg[2], &setup.alphaArg[0],
                               &setup.alphaArg[1], &setup.alphaArg[2]}) {
                // Only the selector bits change, so modifiers survive: CURRENT with COMPLEMENT
                // (0x11) becomes DIFFUSE with COMPLEMENT (0x10).
                if ((*arg & D3DTA_SELECTMASK) == D3DTA_CURRENT) {
                    *arg = (*arg & ~D3DTA_SELECTMASK) | D3DTA_DIFFUSE;
                }
            }
        }
        setup.texCoordIndex = s[D3DTSS_TEXCOORDINDEX];
        setup.textureBound = bound[stage];
        // Since the loop stops at the first disabled stage, count equals the stage number here and
        // stages[i] is always device stage i.
        cascade.stages[cascade.count++] = setup;
    }
    return cascade;
}

// Fields are laid out in the fixed FVF order, each present one advancing offset. XYZRHW, DIFFUSE
// and TEX1 (0x144) give rhw 12, diffuse 16, texture set 20 and stride 28. On false, *layout is
// left untouched.
bool DescribeVertexFormat(DWORD fvf, D3D8VertexLayout* layout)
{
    D3D8VertexLayout out{};
    out.position = out.rhw = out.normal = out.diffuse = out.specular = -1;
    for (int32_t& offset : out.texCoord) {
        offset = -1;
    }
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    const DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK;
    // The position bits form one number, hence the equality tests. Refusing bits outside known
    // also refuses the high bits that give texture sets another size, which is why each set below
    // can take 8 bytes, two floats.
    if ((position != D3DFVF_XYZ && position != D3DFVF_XYZRHW) || (fvf & ~known) != 0) {
        return false;
    }
    // The four-bit field can hold up to 15, but texCoord has 8 entries, so the count is checked
    // before it drives the loop.
    const uint32_t texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (texCount > 8) {
        return false;
    }
    uint32_t offset = 0;
    out.position = 0;
    offset += 12;
    if (position == D3DFVF_XYZRHW) {
        out.rhw = static_cast<int32_t>(offset);
        offset += 4;
    }
    if ((fvf & D3DFVF_NORMAL) != 0) {
        if (position == D3DFVF_XYZRHW) {
            return false; // pre-transformed vertices are never lit
        }
        out.normal = static_cast<int32_t>(offset);
        offset += 12;
    }
    if ((fvf & D3DFVF_DIFFUSE) != 0) {
        out.diffuse = static_cast<int32_t>(offset);
        offset += 4;
    }
    if ((fvf & D3DFVF_SPECULAR) != 0) {
        out.specular = static_cast<int32_t>(offset);
        offset += 4;
    }
    out.texCount = texCount;
    for (uint32_t i = 0; i < texCount; ++i) {
        out.texCoord[i] = static_cast<int32_t>(offset);
        offset += 8;
    }
    out.stride = offset;
    *layout = out;
    return true;
}

uint64_t VerticesForPrimitives(DWORD type, uint64_t primitiveCount)
{
    // Strips and fans add a constant, so without this test zero triangles would ask for 2
    // vertices. Five triangles need 15 vertices as a list and 7 as a strip.
    if (primitiveCount == 0) {
        return 0;
    }
    switch (type) {
    case D3DPT_POINTLIST:
        return primitiveCount;
    case D3DPT_LINELIST:
        return primitiveCount * 2;
    case D3DPT_LINESTRIP:
        return primitiveCount + 1;
    case D3DPT_TRIANGLELIST:
        return primitiveCount * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return primitiveCount + 2;
    default:
        return 0;
    }
}
