// Token streams as CreatePixelShader takes them: the checks of D3D8PixelShader on streams an
// assembler would never write, and the whole stream kept for the back end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d8/D3D8PixelShader.h"
#include "tests/platform/d3d8/D3D8DeviceFixture.h"

namespace {

using Tokens = std::vector<DWORD>;

// A refused stream must give three things together: false from Decode, the index of the token at
// fault, and no instructions. Every row starts with a version token but the first two, whose
// version is what is refused.
TEST(D3D8PixelShaderTest, StreamsOutsideTheFormatAreRefusedAtTheTokenAtFault)
{
    struct Case {
        const char* name;
        Tokens tokens;
        // Counted in tokens from the version token at 0, not in bytes. A stream with no end token
        // is at fault one past its last token, so two tokens give 2.
        size_t offset;
        const char* error;
    };
    // The offset depends on the kind of fault. A parameter token that is badly formed is named
    // itself: the relative address sits in the destination at 2, the missing bit 31 in the source
    // at 3. A register or selector the version does not allow is named at its instruction, so the
    // output register gives 1 although its token is at 3. In the texbem row tex fills tokens 1 and
    // 2, which puts texbem at 3.
    const Case cases[] = {
        {"a vertex shader", {0xFFFE0101, 0x0000FFFF}, 0, "not the version token"},
        {"ps.2.0", {0xFFFF0200, 0x0000FFFF}, 0, "not the version token"},
        {"no end within the stream", {0xFFFF0101, 0x00000000}, 2, "no end token"},
        {"a parameter where an instruction goes", {0xFFFF0101, 0x800F0000, 0x0000FFFF}, 1, "not an instruction"},
        {"an instruction cut short", {0xFFFF0101, 0x00000005, 0x800F0000}, 1, "runs past the stream"},
        {"a comment longer than the stream", {0xFFFF0101, 0x0005FFFE, 0, 0x0000FFFF}, 1, "runs past the stream"},
        {"rcp, a vertex shader instruction",
         {0xFFFF0101, 0x00000006, 0x800F0000, 0x90E40000, 0x0000FFFF},
         1,
         "unknown instruction 6"},
        {"texbem",
         {0xFFFF0101, 0x00000042, 0xB00F0000, 0x00000043, 0xB00F0001, 0xB0E40000, 0x0000FFFF},
         3,
         "texbem: texture-address"},
        {"a relative address", {0xFFFF0101, 0x00000001, 0x800F2000, 0x90E40000, 0x0000FFFF}, 2, "not a destination"},
        {"a source token without bit 31",
         {0xFFFF0101, 0x00000001, 0x800F0000, 0x10E40000, 0x0000FFFF},
         3,
         "not a source"},
        {"the _x8 shift", {0xFFFF0104, 0x00000001, 0x830F0000, 0x90E40000, 0x0000FFFF}, 2, "a result shift"},
        {"the _x2 source modifier",
         {0xFFFF0104, 0x00000001, 0x800F0000, 0x97E40000, 0x0000FFFF},
         3,
         "a source modifier"},
        {"an output register",
         {0xFFFF0101, 0x00000001, 0x800F0000, 0xC0E40000, 0x0000FFFF},
         1,
         "register type 4 is not a pixel shader register"},
        {"a swizzle", {0xFFFF0101, 0x00000001, 0x800F0000, 0x901B0000, 0x0000FFFF}, 1, "a source selector"},
        {"blue replicate in ps.1.0",
         {0xFFFF0100, 0x00000001, 0x800F0000, 0x90AA0000, 0x0000FFFF},
         1,
         "a source selector"},
        {"red replicate before ps.1.4",
         {0xFFFF0103, 0x00000001, 0x800F0000, 0x90000000, 0x0000FFFF},
         1,
         "a source selector"},
        {"an empty write mask", {0xFFFF0101, 0x00000001, 0x80000000, 0x90E40000, 0x0000FFFF}, 2, "an empty write mask"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3D8PixelShader shader;
        EXPECT_FALSE(shader.Decode(c.tokens.data(), c.tokens.size()));
        EXPECT_EQ(shader.ErrorOffset(), c.offset);
        // Only a part of the message is compared, so its wording around that part is free to
        // change.
        EXPECT_NE(shader.Error().find(c.error), std::string::npos) << shader.Error();
        // Holds for the texbem row too, where a valid tex comes before the fault: a refusal drops
        // what was already decoded.
        EXPECT_TRUE(shader.Instructions().empty());
    }
}

// The value 0x0000FFFF stands at 3, 8 and 13, and only the last is the end. The decoder has to
// step by the length of each instruction and comment; searching for the end value would stop
// inside the def.
TEST(D3D8PixelShaderTest, DecodingSkipsCommentsAndReadsConstantsWhole)
{
    // A def value whose bits are those of the end token, and a comment between instructions.
    const Tokens tokens = {0xFFFF0101, 0x00000051, 0xA00F0003, 0x0000FFFF, 0x3F800000, 0xBF000000, 0x00000000,
                           0x0002FFFE, 0x0000FFFF, 0x12345678, 0x00000001, 0x800F0000, 0xA0E40003, 0x0000FFFF};
    D3D8PixelShader shader;
    ASSERT_TRUE(shader.Decode(tokens.data(), tokens.size())) << shader.Error();
    // The length counts the version and end tokens as well, 14 here.
    EXPECT_EQ(shader.Length(), tokens.size());
    ASSERT_EQ(shader.Instructions().size(), 2u);
    const D3D8PixelShader::Instruction& def = shader.Instructions()[0];
    EXPECT_EQ(def.destination.index, 3u);
    EXPECT_FLOAT_EQ(def.constant[1], 1.0f);
    EXPECT_FLOAT_EQ(def.constant[2], -0.5f);
    const D3D8PixelShader::Instruction& mov = shader.Instructions()[1];
    EXPECT_EQ(mov.opcode, D3DSIO_MOV);
    // One version token, six for the def and three for the comment put mov at 1 + 6 + 3 = 10, so
    // offsets count the skipped comment.
    EXPECT_EQ(mov.offset, 10u);
    EXPECT_EQ(mov.sources[0].type, D3DSPR_CONST);
}

// Google Test does not let one suite mix TEST and TEST_F, so the device test needs a suite name of
// its own.
class D3D8PixelShaderDeviceTest : public D3D8DeviceFixture {};

// CreatePixelShader is given no length and has to find the end itself. The def value at 3 looks
// like an end token and the real one is at 10; the word after it shows whether too much is kept.
TEST_F(D3D8PixelShaderDeviceTest, TheDeviceKeepsTheWholeStreamAndHandsItToEachDraw)
{
    IDirect3DDevice8* device = MakeDevice();
    const Tokens tokens = {0xFFFF0101, 0x00000051, 0xA00F0000, 0x0000FFFF, 0,          0,
                           0x3F800000, 0x00000001, 0x800F0000, 0xA0E40000, 0x0000FFFF, 0xDEADBEEF};
    DWORD handle = 0;
    ASSERT_EQ(device->CreatePixelShader(tokens.data(), &handle), D3D_OK);
    const Tokens bad = {0xFFFF0101, 0x00000001, 0x800F0000, 0xA0E40008, 0x0000FFFF}; // c8
    // Starts nonzero, so that the 0 below proves the refused call wrote to it.
    DWORD refused = 7;
    EXPECT_EQ(device->CreatePixelShader(bad.data(), &refused), D3DERR_INVALIDCALL);
    EXPECT_EQ(refused, 0u);

    // Four floats a vertex, x, y, z and rhw, which makes the 16 byte stride passed to the draws.
    const float triangle[] = {0, 0, 0, 1, 10, 0, 0, 1, 0, 10, 0, 1};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    device->SetVertexShader(D3DFVF_XYZRHW);
    ASSERT_EQ(device->SetPixelShader(handle), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 16), D3D_OK);
    ASSERT_NE(D3D8NullBackend::LastDraw().pixelShader, nullptr);
    // Leaves off the word after the end token: 11 of the 12 tokens are kept, def and end included.
    EXPECT_EQ(*D3D8NullBackend::LastDraw().pixelShader, Tokens(tokens.begin(), tokens.end() - 1));
    // Handle 0 takes the shader off, and the next draw must carry a null stream, not the one of
    // the draw before.
    ASSERT_EQ(device->SetPixelShader(0), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 16), D3D_OK);
    EXPECT_EQ(D3D8NullBackend::LastDraw().pixelShader, nullptr);
    device->EndScene();
    EXPECT_EQ(device->DeletePixelShader(handle), D3D_OK);
}

} // namespace
