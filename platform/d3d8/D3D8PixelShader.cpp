/*
 * Turns a ps.1.0 to ps.1.4 token stream into a list of checked instructions, stopping at the first
 * rule it breaks. Decode walks the tokens once, unpacks each instruction into a local record and
 * has CheckInstruction apply the rules for its kind; only a record that passes is appended. Those
 * rules lean on state that builds up in stream order (version, phase seen, arithmetic seen, first
 * v read) and on the instruction just before, so an instruction cannot be checked alone or out of
 * order. Every refusal goes through Fail, which empties the list and keeps the reason and offset.
 */
#include "platform/d3d8/D3D8PixelShader.h"

#include <cstring>
#include <utility>

namespace {

struct OpcodeName {
    DWORD opcode;
    const char* name;
};

// Instructions that are recognised only so that Decode can refuse them by name. Opcodes 80, 81 and
// 88 are left out because they are cnd, def and cmp; 78 and 79 are in neither place, so Decode
// reports them as unknown.
constexpr OpcodeName kTextureAddressOpcodes[] = {
    {67, "texbem"},       {68, "texbeml"},    {69, "texreg2ar"},  {70, "texreg2gb"},    {71, "texm3x2pad"},
    {72, "texm3x2tex"},   {73, "texm3x3pad"}, {74, "texm3x3tex"}, {75, "texm3x3diff"},  {76, "texm3x3spec"},
    {77, "texm3x3vspec"}, {82, "texreg2rgb"}, {83, "texdp3tex"},  {84, "texm3x2depth"}, {85, "texdp3"},
    {86, "texm3x3"},      {87, "texdepth"},   {89, "bem"},
};

// The co-issue rules ask this of both halves of a pair, so nop, def, phase and texture
// instructions can be neither. An arithmetic opcode added to Decode has to be added here as well,
// or its co-issued form is refused.
bool IsArithmetic(DWORD opcode)
{
    switch (opcode) {
    case D3DSIO_MOV:
    case D3DSIO_ADD:
    case D3DSIO_SUB:
    case D3DSIO_MAD:
    case D3DSIO_MUL:
    case D3DSIO_DP3:
    case D3DSIO_DP4:
    case D3DSIO_LRP:
    case D3DSIO_CND:
    case D3DSIO_CMP:
        return true;
    default:
        return false;
    }
}

bool IsTexture(DWORD opcode) { return opcode == D3DSIO_TEX || opcode == D3DSIO_TEXCOORD || opcode == D3DSIO_TEXKILL; }

// The default stands for the t registers: CheckRegister asks for a letter only once the register
// count has proved non-zero, so types 4 to 7 do not get here.
char RegisterLetter(DWORD type)
{
    switch (type) {
    case D3DSPR_TEMP:
        return 'r';
    case D3DSPR_INPUT:
        return 'v';
    case D3DSPR_CONST:
        return 'c';
    default:
        return 't';
    }
}

std::string VersionName(DWORD minor) { return "ps.1." + std::to_string(minor); }

} // namespace

// The switch names what Decode accepts, the table what it refuses by name. Code that builds a
// std::string from the result must know that the opcode is in one of the two, because a string
// cannot be made from null.
const char* D3D8PixelShaderMnemonic(DWORD opcode, DWORD minorVersion)
{
    switch (opcode) {
    case D3DSIO_NOP:
        return "nop";
    case D3DSIO_MOV:
        return "mov";
    case D3DSIO_ADD:
        return "add";
    case D3DSIO_SUB:
        return "sub";
    case D3DSIO_MAD:
        return "mad";
    case D3DSIO_MUL:
        return "mul";
    case D3DSIO_DP3:
        return "dp3";
    case D3DSIO_DP4:
        return "dp4";
    case D3DSIO_LRP:
        return "lrp";
    case D3DSIO_TEXCOORD:
        return minorVersion == 4 ? "texcrd" : "texcoord";
    case D3DSIO_TEXKILL:
        return "texkill";
    case D3DSIO_TEX:
        return minorVersion == 4 ? "texld" : "tex";
    case D3DSIO_CND:
        return "cnd";
    case D3DSIO_DEF:
        return "def";
    case D3DSIO_CMP:
        return "cmp";
    case D3DSIO_PHASE:
        return "phase";
    default:
        for (const OpcodeName& entry : kTextureAddressOpcodes) {
            if (entry.opcode == opcode) {
                return entry.name;
            }
        }
        return nullptr;
    }
}

bool IsD3D8TextureAddressOpcode(DWORD opcode)
{
    for (const OpcodeName& entry : kTextureAddressOpcodes) {
        if (entry.opcode == opcode) {
            return true;
        }
    }
    return false;
}

// The zero for an unknown type is what lets CheckRegister tell a wrong type from an index that is
// too high.
DWORD D3D8PixelShaderRegisterCount(DWORD type, DWORD minorVersion)
{
    switch (type) {
    case D3DSPR_TEMP:
        return minorVersion == 4 ? 6 : 2;
    case D3DSPR_INPUT:
        return 2;
    case D3DSPR_CONST:
        return 8;
    case D3DSPR_TEXTURE:
        return minorVersion == 4 ? 6 : 4;
    default:
        return 0;
    }
}

// Returns false so that a check can end with "return Fail(...)". A caller has to return at once:
// clearing the list leaves the previous-instruction pointer held by the checks dangling. The minor
// version and the phase flag keep their values from the partial decode.
bool D3D8PixelShader::Fail(size_t offset, std::string reason)
{
    m_error = std::move(reason);
    m_errorOffset = offset;
    m_instructions.clear();
    m_length = 0;
    return false;
}

// Starts from a fresh object, so one instance can decode several streams and nothing of an earlier
// result or error remains.
bool D3D8PixelShader::Decode(const DWORD* tokens, size_t available)
{
    *this = D3D8PixelShader{};
    if (tokens == nullptr || available == 0) {
        return Fail(0, "no version token");
    }
    // The mask drops the minor version, so 0xFFFF0104 compares as 0xFFFF0100 and passes with minor
    // 4, while 0xFFFF0105 fails the second test and a vertex shader's 0xFFFE version token the
    // first.
    if ((tokens[0] & 0xFFFFFF00u) != D3DPS_VERSION(1, 0) || (tokens[0] & 0xFFu) > 4) {
        return Fail(0, "not the version token of ps.1.0 to ps.1.4");
    }
    m_minor = tokens[0] & 0xFFu;
    size_t at = 1;
    for (;;) {
        if (at >= available) {
            return Fail(at, "no end token");
        }
        const DWORD token = tokens[at];
        // The whole token is compared, not just the opcode bits: 0xFFFF with the co-issue bit set
        // is no end token and falls through to the unknown instructions.
        if (token == D3DPS_END) {
            m_length = at + 1;
            return true;
        }
        const DWORD opcode = token & D3DSI_OPCODE_MASK;
        // A comment's length occupies bits 16 to 30, which overlap the co-issue bit, so comments
        // have to be taken out before the test for stray bits below.
        if (opcode == D3DSIO_COMMENT && (token & D3DSP_PARAMETER) == 0) {
            const size_t size = (token & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT;
            // Written as a subtraction because at is already known to be below available, so
            // nothing can wrap. With 4 tokens left, the comment token included, a size of 3 still
            // fits and 4 does not.
            if (size >= available - at) {
                return Fail(at, "a comment runs past the stream");
            }
            at += 1 + size;
            continue;
        }
        if ((token & ~(D3DSI_OPCODE_MASK | D3DSI_COISSUE)) != 0) {
            return Fail(at, "not an instruction token");
        }

        Instruction instruction{};
        instruction.opcode = opcode;
        instruction.coissue = (token & D3DSI_COISSUE) != 0;
        instruction.offset = at;
        // Read before CheckInstruction sets the flag, so the phase instruction itself still counts
        // as phase 0 and the one after it as phase 1.
        instruction.phase = m_hasPhase ? 1 : 0;
        bool destination = true;
        uint32_t sources = 0;
        uint32_t constants = 0;
        switch (opcode) {
        case D3DSIO_NOP:
        case D3DSIO_PHASE:
            destination = false;
            break;
        case D3DSIO_MOV:
            sources = 1;
            break;
        case D3DSIO_ADD:
        case D3DSIO_SUB:
        case D3DSIO_MUL:
        case D3DSIO_DP3:
        case D3DSIO_DP4:
            sources = 2;
            break;
        case D3DSIO_MAD:
        case D3DSIO_LRP:
        case D3DSIO_CND:
        case D3DSIO_CMP:
            sources = 3;
            break;
        case D3DSIO_TEX:
        case D3DSIO_TEXCOORD:
            // Before ps.1.4 the t register is both coordinate input and result, so there is no
            // source token; ps.1.4 names the source separately.
            sources = m_minor == 4 ? 1 : 0;
            break;
        // The register texkill tests sits in the destination slot, so it has a destination and no
        // sources.
        case D3DSIO_TEXKILL:
            break;
        case D3DSIO_DEF:
            constants = 4;
            break;
        default:
            if (IsD3D8TextureAddressOpcode(opcode)) {
                // The mnemonic cannot be null here, since the opcode was just found in the table
                // that the name comes from.
                return Fail(at, std::string(D3D8PixelShaderMnemonic(opcode, m_minor)) +
                                    ": texture-address instructions are not supported");
            }
            return Fail(at, "unknown instruction " + std::to_string(opcode));
        }
        const size_t parameters = (destination ? 1 : 0) + sources + constants;
        // Checked once for the whole instruction, so the parameter loops below need no bounds test
        // of their own. A mad has 1 + 3 = 4 parameters and needs at least 5 tokens left, its own
        // included.
        if (parameters >= available - at) {
            return Fail(at, "an instruction runs past the stream");
        }
        size_t p = at + 1;
        if (destination) {
            const DWORD t = tokens[p];
            Destination& d = instruction.destination;
            d.type = (t & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT;
            d.index = t & D3DSP_REGNUM_MASK;
            d.mask = (t & D3DSP_WRITEMASK_ALL) >> D3DSP_WRITEMASK_SHIFT;
            d.shift = (t & D3DSP_DSTSHIFT_MASK) >> D3DSP_DSTSHIFT_SHIFT;
            d.saturate = (t & D3DSPDM_SATURATE) != 0;
            // Bit 31 marks a parameter token, so a missing parameter shows up here when the next
            // instruction token stands in its place. Bits 13 to 15 must be clear, and saturate is
            // the only result modifier let through.
            if ((t & D3DSP_PARAMETER) == 0 || (t & 0xE000u) != 0 || (t & D3DSP_DSTMOD_MASK & ~D3DSPDM_SATURATE) != 0) {
                return Fail(p, "not a destination parameter");
            }
            if (d.mask == 0) {
                return Fail(p, "an empty write mask");
            }
            if (d.shift != 0 && d.shift != D3DSP_SHIFT_X2 && d.shift != D3DSP_SHIFT_X4 && d.shift != D3DSP_SHIFT_D2) {
                return Fail(p, "a result shift other than _x2, _x4 and _d2");
            }
            ++p;
        }
        for (uint32_t i = 0; i < sources; ++i, ++p) {
            const DWORD t = tokens[p];
            Source& s = instruction.sources[i];
            s.type = (t & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT;
            s.index = t & D3DSP_REGNUM_MASK;
            s.swizzle = (t & D3DSP_SWIZZLE_MASK) >> D3DSP_SWIZZLE_SHIFT;
            s.modifier = (t & D3DSP_SRCMOD_MASK) >> D3DSP_SRCMOD_SHIFT;
            if ((t & D3DSP_PARAMETER) == 0 || (t & 0xE000u) != 0) {
                return Fail(p, "not a source parameter");
            }
            // The accepted modifiers are numbered 0 to 6 without a gap, so one comparison is
            // enough.
            if (s.modifier > D3DSPSM_COMP) {
                return Fail(p, "a source modifier other than -, 1-, _bias and _bx2");
            }
        }
        for (uint32_t i = 0; i < constants; ++i, ++p) {
            // The token holds the bit pattern of a float; copying the bytes keeps it, where a cast
            // would convert the integer's value.
            std::memcpy(&instruction.constant[i], &tokens[p], sizeof(float));
        }
        instruction.sourceCount = sources;
        // The pointer to the last instruction is good only until the push_back below, which may
        // move the list.
        if (!CheckInstruction(instruction, m_instructions.empty() ? nullptr : &m_instructions.back())) {
            return false;
        }
        m_instructions.push_back(instruction);
        // p has passed exactly the parameters read, so it now stands on the next instruction
        // token.
        at = p;
    }
}

bool D3D8PixelShader::CheckRegister(size_t offset, DWORD type, DWORD index)
{
    const DWORD count = D3D8PixelShaderRegisterCount(type, m_minor);
    if (count == 0) {
        return Fail(offset, "register type " + std::to_string(type) + " is not a pixel shader register");
    }
    if (index >= count) {
        const char letter = RegisterLetter(type);
        return Fail(offset, letter + std::to_string(index) + " is out of range for " + VersionName(m_minor) + " (" +
                                letter + "0 to " + letter + std::to_string(count - 1) + ")");
    }
    return true;
}

bool D3D8PixelShader::CheckInstruction(const Instruction& instruction, const Instruction* previous)
{
    const size_t at = instruction.offset;
    const std::string name = D3D8PixelShaderMnemonic(instruction.opcode, m_minor);
    // Tested ahead of the switch so that nop, def and phase are covered too.
    if (instruction.coissue && !IsArithmetic(instruction.opcode)) {
        return Fail(at, name + " cannot be co-issued");
    }
    switch (instruction.opcode) {
    case D3DSIO_DEF: {
        const Destination& d = instruction.destination;
        // Looking one instruction back is enough: each def needs a def or nothing before it, so
        // all of them stand together at the front. Even a nop ahead of a def is refused, whereas
        // comments do not count because they are never stored.
        if (previous != nullptr && previous->opcode != D3DSIO_DEF) {
            return Fail(at, "def comes before every other instruction");
        }
        if (d.type != D3DSPR_CONST || d.mask != 0xF || d.shift != 0 || d.saturate) {
            return Fail(at, "def sets a whole c register");
        }
        return CheckRegister(at, d.type, d.index);
    }
    case D3DSIO_PHASE:
        if (m_minor != 4) {
            return Fail(at, "phase needs ps.1.4");
        }
        if (m_hasPhase) {
            return Fail(at, "a second phase");
        }
        // Whether a v read came too early is known only once a phase turns up, so the error points
        // back at that read. Offset 0 can mean "none" because the version token is there.
        if (m_firstInputRead != 0) {
            return Fail(m_firstInputRead, "v registers are read only after phase");
        }
        m_hasPhase = true;
        // The second phase may open with texture instructions again.
        m_arithmeticInPhase = false;
        return true;
    case D3DSIO_NOP:
        return true;
    default:
        return IsTexture(instruction.opcode) ? CheckTexture(instruction) : CheckArithmetic(instruction, previous);
    }
}

bool D3D8PixelShader::CheckTexture(const Instruction& instruction)
{
    const size_t at = instruction.offset;
    const std::string name = D3D8PixelShaderMnemonic(instruction.opcode, m_minor);
    const Destination& d = instruction.destination;
    // The flag is set by CheckArithmetic and cleared only by phase, so the rule holds separately
    // within each phase.
    if (m_arithmeticInPhase) {
        return Fail(at, name + " after an arithmetic instruction: texture instructions come first");
    }
    if (d.shift != 0 || d.saturate) {
        return Fail(at, name + " takes no result modifier");
    }
    if (m_minor < 4) {
        if (d.type != D3DSPR_TEXTURE || d.mask != 0xF) {
            return Fail(at, name + " takes a whole t register");
        }
        return CheckRegister(at, d.type, d.index);
    }
    if (instruction.opcode == D3DSIO_TEXKILL) {
        if ((d.type != D3DSPR_TEMP && d.type != D3DSPR_TEXTURE) || d.mask != 0xF) {
            return Fail(at, "texkill takes a whole r or t register");
        }
        return CheckRegister(at, d.type, d.index);
    }
    if (d.type != D3DSPR_TEMP) {
        return Fail(at, name + " writes an r register");
    }
    if (!CheckRegister(at, d.type, d.index)) {
        return false;
    }
    const Source& s = instruction.sources[0];
    if (s.swizzle != D3DSP_NOSWIZZLE || s.modifier != D3DSPSM_NONE) {
        return Fail(at, name + " takes its source without a selector or modifier");
    }
    if (instruction.opcode == D3DSIO_TEX) {
        if (d.mask != 0xF) {
            return Fail(at, "texld writes a whole register");
        }
        // Reading an r register as the coordinate is a dependent read, which needs a value
        // computed in the first phase.
        if (s.type != D3DSPR_TEXTURE && !(s.type == D3DSPR_TEMP && m_hasPhase)) {
            return Fail(at, "texld reads a t register, or an r register after phase");
        }
    } else {
        if (d.mask != 0x3 && d.mask != 0x7 && d.mask != 0xF) {
            return Fail(at, "texcrd writes .xy, .xyz or the whole register");
        }
        if (s.type != D3DSPR_TEXTURE) {
            return Fail(at, "texcrd reads a t register");
        }
    }
    return CheckRegister(at, s.type, s.index);
}

// Checks the destination, then each source, then the rules of cnd and of co-issued pairs. It also
// records the state that CheckTexture and the phase check rely on.
bool D3D8PixelShader::CheckArithmetic(const Instruction& instruction, const Instruction* previous)
{
    const size_t at = instruction.offset;
    const std::string name = D3D8PixelShaderMnemonic(instruction.opcode, m_minor);
    const Destination& d = instruction.destination;
    m_arithmeticInPhase = true;
    if ((instruction.opcode == D3DSIO_DP4 || instruction.opcode == D3DSIO_CMP) && m_minor < 2) {
        return Fail(at, name + " needs ps.1.2 or later");
    }
    if (d.type != D3DSPR_TEMP && !(d.type == D3DSPR_TEXTURE && m_minor < 4)) {
        return Fail(at, name + (m_minor < 4 ? " writes an r or t register" : " writes an r register"));
    }
    if (!CheckRegister(at, d.type, d.index)) {
        return false;
    }
    // ps.1.4 takes any mask here; the empty one was already refused by Decode.
    if (m_minor < 4 && d.mask != 0xF && d.mask != 0x7 && d.mask != 0x8) {
        return Fail(at, "a write mask other than .rgba, .rgb and .a before ps.1.4");
    }
    for (uint32_t i = 0; i < instruction.sourceCount; ++i) {
        const Source& s = instruction.sources[i];
        // Has to come before CheckRegister, which would accept t0 to t5 in ps.1.4.
        if (s.type == D3DSPR_TEXTURE && m_minor == 4) {
            return Fail(at, "t registers are read by texld and texcrd only in ps.1.4");
        }
        if (!CheckRegister(at, s.type, s.index)) {
            return false;
        }
        // The choice grows with the version: ps.1.0 has the plain order and alpha, ps.1.1 adds
        // blue, and ps.1.4 adds red and green.
        const bool selector = s.swizzle == D3DSP_NOSWIZZLE || s.swizzle == D3DSP_REPLICATEALPHA ||
                              (s.swizzle == D3DSP_REPLICATEBLUE && m_minor >= 1) ||
                              ((s.swizzle == D3DSP_REPLICATERED || s.swizzle == D3DSP_REPLICATEGREEN) && m_minor == 4);
        if (!selector) {
            return Fail(at, "a source selector " + VersionName(m_minor) + " does not have");
        }
        if (s.type == D3DSPR_INPUT && m_minor == 4 && !m_hasPhase && m_firstInputRead == 0) {
            m_firstInputRead = at;
        }
    }
    if (instruction.opcode == D3DSIO_CND && m_minor < 4) {
        const Source& condition = instruction.sources[0];
        if (condition.type != D3DSPR_TEMP || condition.index != 0 || condition.swizzle != D3DSP_REPLICATEALPHA ||
            condition.modifier != D3DSPSM_NONE) {
            return Fail(at, "cnd takes r0.a as its condition before ps.1.4");
        }
    }
    if (instruction.coissue) {
        // Refusing a co-issued predecessor keeps groups to two instructions.
        if (previous == nullptr || previous->coissue || !IsArithmetic(previous->opcode)) {
            return Fail(at, "a co-issued instruction follows an arithmetic one that is not co-issued");
        }
        const DWORD a = previous->destination.mask;
        const DWORD b = d.mask;
        // One half must write alpha alone and the other no alpha, in either order. Masks 0x7 and
        // 0x8 pair up; 0xF with 0x8 does not, as both would write alpha.
        if (!((a == 0x8 && (b & 0x8) == 0) || (b == 0x8 && (a & 0x8) == 0))) {
            return Fail(at, "a co-issued pair writes colour in one instruction and alpha in the other");
        }
    }
    return true;
}
