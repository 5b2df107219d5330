// The pixel shader assembler through D3DXAssembleShader: accepted texts against token streams
// typed from the Direct3D 8 token layout, refused texts against their errors, and the file form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/d3d8/D3DX8.h"

namespace {

using Tokens = std::vector<DWORD>;

// The buffer's size is in bytes, so it is divided down to tokens. The code is copied out, and the
// buffer can be released while the tokens are still compared.
Tokens TokensOf(ID3DXBuffer* code)
{
    Tokens tokens(code->GetBufferSize() / sizeof(DWORD));
    std::memcpy(tokens.data(), code->GetBufferPointer(), tokens.size() * sizeof(DWORD));
    return tokens;
}

TEST(D3DXShaderAssemblerTest, AcceptedTextsBecomeTheirTokenStreams)
{
    struct Case {
        const char* name;
        const char* text;
        Tokens tokens;
    };
    // Modifiers are bits added to the tokens. A leading + sets 0x40000000 on the instruction, so
    // mul becomes 0x40000005. The destination holds the write mask, _sat and the shift: _x2 is 1
    // and _d2 is -1, which in four bits is F, giving 0x8F0F0000. A source holds its selector, E4
    // for the whole register, FF for .a and AA for .b, and its modifier, such as 4 for _bx2. In
    // ps.1.4 texld shares 0x42 with tex but has a source token after the destination.
    const Case cases[] = {
        {"empty", "ps.1.0", {0xFFFF0100, 0x0000FFFF}},
        {"texture times diffuse",
         "ps.1.1\n"
         "tex t0\n"
         "mul r0, t0, v0\n",
         {0xFFFF0101, 0x00000042, 0xB00F0000, 0x00000005, 0x800F0000, 0xB0E40000, 0x90E40000, 0x0000FFFF}},
        {"two textures mixed by a constant",
         "ps.1.1\n"
         "def c0, 0.25, 0.5, 1.0, 0\n"
         "tex t0\n"
         "tex t1\n"
         "lrp r0, c0, t0, t1\n",
         {0xFFFF0101, 0x00000051, 0xA00F0000, 0x3E800000, 0x3F000000, 0x3F800000, 0x00000000, 0x00000042, 0xB00F0000,
          0x00000042, 0xB00F0001, 0x00000012, 0x800F0000, 0xA0E40000, 0xB0E40000, 0xB0E40001, 0x0000FFFF}},
        {"condition on the alpha of r0",
         "ps.1.1\n"
         "tex t0\n"
         "tex t1\n"
         "mov r0, t0\n"
         "cnd r0, r0.a, t1, v0\n",
         {0xFFFF0101, 0x00000042, 0xB00F0000, 0x00000042, 0xB00F0001, 0x00000001, 0x800F0000, 0xB0E40000, 0x00000050,
          0x800F0000, 0x80FF0000, 0xB0E40001, 0x90E40000, 0x0000FFFF}},
        {"comments, modifiers and a co-issued pair",
         "; before the version\n"
         "ps.1.1 // the version\n"
         "/* a comment\n"
         "   over two lines */\n"
         "tex t0\n"
         "texcoord t1\n"
         "dp3_sat r1.rgb, t0_bx2, v0_bx2\n"
         "+mul_x2 r1.a, 1-t0.a, -v1_bias.b\n"
         "mad_d2 r0, -t1, c1, r1_bias\n",
         {0xFFFF0101, 0x00000042, 0xB00F0000, 0x00000040, 0xB00F0001, 0x00000008, 0x80170001, 0xB4E40000, 0x94E40000,
          0x40000005, 0x81080001, 0xB6FF0000, 0x93AA0001, 0x00000004, 0x8F0F0000, 0xB1E40001, 0xA0E40001, 0x82E40001,
          0x0000FFFF}},
        {"ps.1.2 instructions, in capitals",
         "PS.1.2\n"
         "DEF c7, -1, .5, 1e-3, 0.75\n"
         "dp4_x4 r0.xyz, c7, -r1_bx2\n"
         "cmp r0.w, r0.w, c7.w, r1\n"
         "nop\n",
         {0xFFFF0102, 0x00000051, 0xA00F0007, 0xBF800000, 0x3F000000, 0x3A83126F, 0x3F400000, 0x00000009, 0x82070000,
          0xA0E40007, 0x85E40001, 0x00000058, 0x80080000, 0x80FF0000, 0xA0FF0007, 0x80E40001, 0x00000000, 0x0000FFFF}},
        {"ps.1.4 texture coordinates, phase and a dependent read",
         "ps.1.4\n"
         "texcrd r0.rgb, t0\n"
         "phase\n"
         "texld r0, r0\n"
         "texld r1, t1\n"
         "mul r0, r0, r1\n",
         {0xFFFF0104, 0x00000040, 0x80070000, 0xB0E40000, 0x0000FFFD, 0x00000042, 0x800F0000, 0x80E40000, 0x00000042,
          0x800F0001, 0xB0E40001, 0x00000005, 0x800F0000, 0x80E40000, 0x80E40001, 0x0000FFFF}},
        {"ps.1.4 texkill, single-channel masks and selectors",
         "ps.1.4\n"
         "texld r2, t1\n"
         "texcrd r3.xy, t2\n"
         "texkill t0\n"
         "phase\n"
         "texld r4, r3\n"
         "cnd r0.rg, r2.r, r4, v0.g\n"
         "+mov r0.a, c0\n",
         {0xFFFF0104, 0x00000042, 0x800F0002, 0xB0E40001, 0x00000040, 0x80030003, 0xB0E40002, 0x00000041,
          0xB00F0000, 0x0000FFFD, 0x00000042, 0x800F0004, 0x80E40003, 0x00000050, 0x80030000, 0x80000002,
          0x80E40004, 0x90550000, 0x40000001, 0x80080000, 0xA0E40000, 0x0000FFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        // The error text is printed on failure, and the pointer is checked first because a success
        // leaves it null.
        ASSERT_EQ(D3DXAssembleShader(c.text, static_cast<UINT>(std::strlen(c.text)), 0, nullptr, &code, &errors),
                  D3D_OK)
            << (errors != nullptr ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        // Success gives code and no error buffer, not an empty one.
        EXPECT_EQ(errors, nullptr);
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(TokensOf(code), c.tokens);
        code->Release();
    }
}

// A refusal has to hand back three things: D3DXERR_INVALIDDATA, a code pointer set to null, and a
// buffer with the error text, which the caller releases.
TEST(D3DXShaderAssemblerTest, RefusedTextsGiveInvalidDataNoCodeAndTheirError)
{
    struct Case {
        const char* text;
        const char* error; // the start of the error text
    };
    const Case cases[] = {
        // Syntax.
        {"mov r0, v0", "line 1: the text begins with its version"},
        {"ps.1.1\ntex t0\nmov r0 t0\n", "line 3: a ',' expected before t0"},
        {"ps.1.1\nmov r0, #\n", "line 2: unexpected '#'"},
        {"ps.1.1\n/* never closed\nmov r0, v0\n", "line 2: a comment that is never closed"},
        {"ps.1.1\ndef c0, 1.0f, 0, 0, 0\n", "line 2: a number expected, not 1.0f"},
        {"ps.1.1\nmov r0, x0\n", "line 2: no register x0"},
        {"ps.1.1\nmov r0.rr, v0\n", "line 2: no write mask .rr"},
        {"ps.1.1\nmov r0, v0.xy\n", "line 2: source selector .xy is not supported"},
        {"ps.1.1\nmov r0, v0_x2\n", "line 2: source modifier _x2 is not supported"},
        {"ps.1.1\nmov r0, 1-v0_bias\n", "line 2: 1- does not combine with _bias"},
        {"ps.1.1\nmov_x8 r0, v0\n", "line 2: result modifier _x8 is not supported here"},
        {"ps.1.1\nmov_sat_sat r0, v0\n", "line 2: result modifier _sat is not supported here"},
        // Instructions.
        {"ps.1.1\nfoo r0, v0\n", "line 2: unknown instruction foo"},
        {"ps.1.1\nrcp r0, v0\n", "line 2: unknown instruction rcp"},
        {"ps.1.1\ntex t0\ntexbem t1, t0\n", "line 3: texbem: texture-address instructions are not supported"},
        {"ps.1.1\ntex t0\ntexm3x3pad t1, t0_bx2\n",
         "line 3: texm3x3pad: texture-address instructions are not supported"},
        {"ps.1.4\ntexld r0, t0\nbem r1.rg, r0, r0\n", "line 3: bem: texture-address instructions are not supported"},
        {"ps.1.1\ntexld r0, t0\n", "line 2: texld needs ps.1.4"},
        {"ps.1.4\ntex t0\n", "line 2: tex is not in ps.1.4"},
        {"ps.1.1\ndp4 r0, v0, v1\n", "line 2: dp4 needs ps.1.2 or later"},
        {"ps.1.1\nphase\n", "line 2: phase needs ps.1.4"},
        // Versions.
        {"ps.1.5\nmov r0, v0\n", "line 1: version ps.1.5 is above ps.1.4"},
        {"ps.2.0\nmov r0, v0\n", "line 1: version ps.2.0 is above ps.1.4"},
        {"vs.1.1\nmov r0, v0\n", "line 1: vs.1.1 is not a pixel shader version"},
        // Registers out of range.
        {"ps.1.1\nmov r2, v0\n", "line 2: r2 is out of range for ps.1.1 (r0 to r1)"},
        {"ps.1.3\ntex t4\n", "line 2: t4 is out of range for ps.1.3 (t0 to t3)"},
        {"ps.1.1\nmov r0, c8\n", "line 2: c8 is out of range for ps.1.1 (c0 to c7)"},
        {"ps.1.1\nmov r0, v2\n", "line 2: v2 is out of range for ps.1.1 (v0 to v1)"},
        {"ps.1.4\nmov r6, v0\n", "line 2: r6 is out of range for ps.1.4 (r0 to r5)"},
        {"ps.1.1\nmov r0, r99999\n", "line 2: no register r99999"},
        // The rules of a version.
        {"ps.1.1\nmov r0, v0\ntex t0\n", "line 3: tex after an arithmetic instruction"},
        {"ps.1.1\nmov r0, v0\ndef c0, 0, 0, 0, 0\n", "line 3: def comes before every other instruction"},
        {"ps.1.1\nmov r0.rg, v0\n", "line 2: a write mask other than .rgba, .rgb and .a"},
        {"ps.1.1\nmov c0, v0\n", "line 2: mov writes an r or t register"},
        {"ps.1.1\ncnd r0, r1.a, v0, v1\n", "line 2: cnd takes r0.a as its condition"},
        {"ps.1.1\n+mov r0, v0\n", "line 2: a co-issued instruction follows"},
        {"ps.1.1\nmov r0.rgb, v0\n+mov r0.rgb, v1\n", "line 3: a co-issued pair writes colour"},
        {"ps.1.1\ntex t0\n+tex t1\n", "line 3: tex cannot be co-issued"},
        {"ps.1.4\nmov r0, v0\nphase\n", "line 2: v registers are read only after phase"},
        {"ps.1.4\nmov r0, t0\n", "line 2: t registers are read by texld and texcrd only"},
        {"ps.1.4\ntexld r0, r1\n", "line 2: texld reads a t register, or an r register after phase"},
        {"ps.1.4\nphase\nphase\n", "line 3: a second phase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as a pointer that is not null and is never followed, so the null below proves
        // that the call cleared it.
        ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(1);
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXAssembleShader(c.text, static_cast<UINT>(std::strlen(c.text)), 0, nullptr, &code, &errors),
                  D3DXERR_INVALIDDATA);
        EXPECT_EQ(code, nullptr);
        ASSERT_NE(errors, nullptr);
        // Only the start is compared, so the text may go on after the part given in the table.
        EXPECT_THAT(static_cast<const char*>(errors->GetBufferPointer()), ::testing::StartsWith(c.error));
        errors->Release();
    }
}

// Two limits end the text, and whichever comes first counts. The array has a zero byte in its
// middle with words after it that would not assemble.
TEST(D3DXShaderAssemblerTest, TheTextEndsAtItsLengthOrAtAZeroByte)
{
    const char text[] = "ps.1.1\ntex t0\nmov r0, t0\0 and whatever follows";
    const Tokens oneInstruction = {0xFFFF0101, 0x00000042, 0xB00F0000, 0x0000FFFF};
    const Tokens two = {0xFFFF0101, 0x00000042, 0xB00F0000, 0x00000001, 0x800F0000, 0xB0E40000, 0x0000FFFF};
    // 13 characters are the version line with its newline, 7, and "tex t0", 6, so mov is cut off.
    // The full array size reaches past the zero byte, and the text still ends there, with both
    // instructions assembled.
    for (const auto& [length, expected] : {std::pair<UINT, Tokens>{13, oneInstruction}, {sizeof text, two}}) {
        ID3DXBuffer* code = nullptr;
        ASSERT_EQ(D3DXAssembleShader(text, length, 0, nullptr, &code, nullptr), D3D_OK);
        EXPECT_EQ(TokensOf(code), expected);
        code->Release();
    }
    // A missing text is a wrong call, with another code than a text that has errors in it.
    EXPECT_EQ(D3DXAssembleShader(nullptr, 4, 0, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    // Checking alone: no buffers asked for.
    EXPECT_EQ(D3DXAssembleShader("ps.1.1\nmov r2, v0", 17, 0, nullptr, nullptr, nullptr), D3DXERR_INVALIDDATA);
}

TEST(D3DXShaderAssemblerTest, FromAFileAsFromMemory)
{
    // The process id in the name keeps test runs at the same time from sharing a folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("d3dx-assembler-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string good = (folder / "good.psh").string();
    const std::string bad = (folder / "bad.psh").string();
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // it is assembled. The line ends with carriage returns must count as plain ones.
    std::ofstream(good) << "ps.1.1\r\ntex t0\r\nmul r0, t0, v0\r\n";
    std::ofstream(bad) << "ps.1.1\ntex t0\ntexbem t1, t0\n";
    // Widens byte by byte to 16-bit characters, which is right for ASCII paths only.
    auto wide = [](const std::string& path) { return std::u16string(path.begin(), path.end()); };

    ID3DXBuffer* code = nullptr;
    ASSERT_EQ(D3DXAssembleShaderFromFileW(wide(good).c_str(), 0, nullptr, &code, nullptr), D3D_OK);
    // The same tokens that this text gives from memory in the table of accepted texts.
    EXPECT_EQ(TokensOf(code),
              (Tokens{0xFFFF0101, 0x00000042, 0xB00F0000, 0x00000005, 0x800F0000, 0xB0E40000, 0x90E40000, 0x0000FFFF}));
    code->Release();

    ID3DXBuffer* errors = nullptr;
    code = reinterpret_cast<ID3DXBuffer*>(1);
    EXPECT_EQ(D3DXAssembleShaderFromFileW(wide(bad).c_str(), 0, nullptr, &code, &errors), D3DXERR_INVALIDDATA);
    EXPECT_EQ(code, nullptr);
    ASSERT_NE(errors, nullptr);
    // The line is counted within the file, and the message begins the same way as for a text in
    // memory.
    EXPECT_THAT(static_cast<const char*>(errors->GetBufferPointer()), ::testing::StartsWith("line 3: texbem"));
    errors->Release();

    code = reinterpret_cast<ID3DXBuffer*>(1);
    // A file that cannot be found is a wrong call, not invalid data, and it clears the code
    // pointer as a refused text does.
    EXPECT_EQ(D3DXAssembleShaderFromFileW(wide((folder / "missing.psh").string()).c_str(), 0, nullptr, &code, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(code, nullptr);
    std::filesystem::remove_all(folder);
}

} // namespace
