// Pixel shaders of versions ps.1.0 to ps.1.4 as Direct3D 8 token streams: the token layout under
// its Windows names, and D3D8PixelShader, which decodes a stream and checks it against the rules
// of its version. CreatePixelShader refuses what Decode refuses, the assembler reports it, and the
// GL back end translates only what it accepts.
//
// Where it differs from what it stands in for:
// - the texture-address instructions (texbem, texm3x3pad and their kin, bem) are refused;
// - of the ps.1.4 extras only texld, texcrd and phase are taken: the shifts _x8, _d4 and _d8, the
//   source modifiers _x2, _dz and _dw and the .xyz / .xyw source selectors are refused;
// - instruction slot counts are not checked; the stream is bounded by the caller instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d8/D3D8Types.h"

// ---- The token layout ----

inline constexpr DWORD D3DPS_VERSION(DWORD major, DWORD minor) { return 0xFFFF0000u | (major << 8) | minor; }
inline constexpr DWORD D3DPS_END = 0x0000FFFFu;

// Instruction tokens: the opcode in bits 0..15, co-issue in bit 30.
inline constexpr DWORD D3DSI_OPCODE_MASK = 0x0000FFFFu;
inline constexpr DWORD D3DSI_COISSUE = 0x40000000u;
inline constexpr DWORD D3DSI_COMMENTSIZE_SHIFT = 16;
inline constexpr DWORD D3DSI_COMMENTSIZE_MASK = 0x7FFF0000u;

inline constexpr DWORD D3DSIO_NOP = 0;
inline constexpr DWORD D3DSIO_MOV = 1;
inline constexpr DWORD D3DSIO_ADD = 2;
inline constexpr DWORD D3DSIO_SUB = 3;
inline constexpr DWORD D3DSIO_MAD = 4;
inline constexpr DWORD D3DSIO_MUL = 5;
inline constexpr DWORD D3DSIO_DP3 = 8;
inline constexpr DWORD D3DSIO_DP4 = 9;
inline constexpr DWORD D3DSIO_LRP = 18;
inline constexpr DWORD D3DSIO_TEXCOORD = 64; // texcrd in ps.1.4
inline constexpr DWORD D3DSIO_TEXKILL = 65;
inline constexpr DWORD D3DSIO_TEX = 66; // texld in ps.1.4
inline constexpr DWORD D3DSIO_CND = 80;
inline constexpr DWORD D3DSIO_DEF = 81;
inline constexpr DWORD D3DSIO_CMP = 88;
inline constexpr DWORD D3DSIO_PHASE = 0xFFFD;
inline constexpr DWORD D3DSIO_COMMENT = 0xFFFE;

// Parameter tokens: bit 31 set, the register number in bits 0..12, its type in bits 28..30.
inline constexpr DWORD D3DSP_PARAMETER = 0x80000000u;
inline constexpr DWORD D3DSP_REGNUM_MASK = 0x00001FFFu;
inline constexpr DWORD D3DSP_REGTYPE_SHIFT = 28;
inline constexpr DWORD D3DSP_REGTYPE_MASK = 0x70000000u;
inline constexpr DWORD D3DSPR_TEMP = 0;    // r
inline constexpr DWORD D3DSPR_INPUT = 1;   // v
inline constexpr DWORD D3DSPR_CONST = 2;   // c
inline constexpr DWORD D3DSPR_TEXTURE = 3; // t

// Destination parameters: write mask, result modifier and shift.
inline constexpr DWORD D3DSP_WRITEMASK_SHIFT = 16;
inline constexpr DWORD D3DSP_WRITEMASK_ALL = 0x000F0000u;
inline constexpr DWORD D3DSP_DSTMOD_SHIFT = 20;
inline constexpr DWORD D3DSP_DSTMOD_MASK = 0x00F00000u;
inline constexpr DWORD D3DSPDM_SATURATE = 0x00100000u;
inline constexpr DWORD D3DSP_DSTSHIFT_SHIFT = 24;
inline constexpr DWORD D3DSP_DSTSHIFT_MASK = 0x0F000000u;
// The shift as a signed 4-bit number of doublings: _x2 1, _x4 2, _d2 -1 (0xF).
inline constexpr DWORD D3DSP_SHIFT_X2 = 1;
inline constexpr DWORD D3DSP_SHIFT_X4 = 2;
inline constexpr DWORD D3DSP_SHIFT_D2 = 0xF;

// Source parameters: a selector of two bits per component, and a modifier.
inline constexpr DWORD D3DSP_SWIZZLE_SHIFT = 16;
inline constexpr DWORD D3DSP_SWIZZLE_MASK = 0x00FF0000u;
inline constexpr DWORD D3DSP_NOSWIZZLE = 0xE4; // x y z w
inline constexpr DWORD D3DSP_REPLICATERED = 0x00;
inline constexpr DWORD D3DSP_REPLICATEGREEN = 0x55;
inline constexpr DWORD D3DSP_REPLICATEBLUE = 0xAA;
inline constexpr DWORD D3DSP_REPLICATEALPHA = 0xFF;
inline constexpr DWORD D3DSP_SRCMOD_SHIFT = 24;
inline constexpr DWORD D3DSP_SRCMOD_MASK = 0x0F000000u;
inline constexpr DWORD D3DSPSM_NONE = 0;
inline constexpr DWORD D3DSPSM_NEG = 1;
inline constexpr DWORD D3DSPSM_BIAS = 2;
inline constexpr DWORD D3DSPSM_BIASNEG = 3;
inline constexpr DWORD D3DSPSM_SIGN = 4; // _bx2
inline constexpr DWORD D3DSPSM_SIGNNEG = 5;
inline constexpr DWORD D3DSPSM_COMP = 6; // 1-

// The instruction's name in a shader of this minor version ("tex" or "texld"), texture-address
// instructions included; null for an opcode pixel shaders do not have.
const char* D3D8PixelShaderMnemonic(DWORD opcode, DWORD minorVersion);
bool IsD3D8TextureAddressOpcode(DWORD opcode);
// How many registers of a type a version has (0 for a type it does not have).
DWORD D3D8PixelShaderRegisterCount(DWORD type, DWORD minorVersion);

class D3D8PixelShader {
public:
    struct Destination {
        DWORD type;
        DWORD index;
        DWORD mask;  // bit 0 x (red) .. bit 3 w (alpha)
        DWORD shift; // 0, D3DSP_SHIFT_X2, D3DSP_SHIFT_X4 or D3DSP_SHIFT_D2
        bool saturate;
    };
    struct Source {
        DWORD type;
        DWORD index;
        DWORD swizzle; // D3DSP_NOSWIZZLE or a replicate
        DWORD modifier;
    };
    struct Instruction {
        DWORD opcode; // COMMENT never appears: comments are skipped
        bool coissue;
        size_t offset;           // of the instruction token in the stream
        uint32_t phase;          // 0, or 1 after a ps.1.4 phase
        Destination destination; // absent for nop and phase
        uint32_t sourceCount;
        Source sources[3];
        float constant[4]; // def
    };

    // Decodes a stream that starts with its version token and reads no further than its end token
    // or `available` tokens. False with the reason and the offset of the token at fault.
    bool Decode(const DWORD* tokens, size_t available);

    DWORD MinorVersion() const { return m_minor; }
    // The tokens from the version token to the end token, both included.
    size_t Length() const { return m_length; }
    const std::vector<Instruction>& Instructions() const { return m_instructions; }
    bool HasPhase() const { return m_hasPhase; }
    const std::string& Error() const { return m_error; }
    size_t ErrorOffset() const { return m_errorOffset; }

private:
    bool Fail(size_t offset, std::string reason);
    bool CheckInstruction(const Instruction& instruction, const Instruction* previous);
    bool CheckArithmetic(const Instruction& instruction, const Instruction* previous);
    bool CheckTexture(const Instruction& instruction);
    bool CheckRegister(size_t offset, DWORD type, DWORD index);

    DWORD m_minor = 0;
    size_t m_length = 0;
    std::vector<Instruction> m_instructions;
    bool m_hasPhase = false;
    bool m_arithmeticInPhase = false;
    size_t m_firstInputRead = 0; // offset of the first v read before a phase; 0: none
    std::string m_error;
    size_t m_errorOffset = 0;
};
