// Which texture units and coordinate sets a translated pixel shader uses: the back end binds and
// feeds exactly those, so a wrong bit shows as a black or constant sample on screen.
#include <gtest/gtest.h>

#include "platform/d3d8/D3D8GLPixelShader.h"
#include "platform/d3d8/D3DXShaderAssembler.h"

namespace {

TEST(D3D8GLPixelShaderTest, SamplesTheStagesItNamesAtTheCoordinatesItReads)
{
    struct Case {
        const char* text;
        uint32_t sampled;
        uint32_t coordinates;
    };
    const Case cases[] = {
        {"ps.1.1\nmov r0, v0\n", 0x0, 0x0},
        // tex samples stage N at set N; texcoord and texkill read the set alone.
        {"ps.1.1\ntex t0\ntexcoord t2\ntexkill t1\nmov r0, t0\n", 0x1, 0x7},
        // texld samples the stage of its destination at what its source says.
        {"ps.1.4\ntexld r1, t0\ntexcrd r0.rgb, t3\nphase\ntexld r2, r0\nmov r0, r1\n", 0x6, 0x9},
        {"ps.1.4\ntexkill r0\ntexkill t5\nmov r0, c0\n", 0x0, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        D3DXShaderAssembler assembler(c.text);
        ASSERT_EQ(assembler.Assemble(), D3D_OK) << assembler.Error();
        D3D8PixelShader shader;
        ASSERT_TRUE(shader.Decode(assembler.Tokens().data(), assembler.Tokens().size()));
        const D3D8GLPixelShader program = D3D8GLTranslatePixelShader(shader, D3D8GLFogSource::None);
        EXPECT_EQ(program.sampledStages, c.sampled);
        EXPECT_EQ(program.coordinateSets, c.coordinates);
        EXPECT_EQ(program.source.find("gl_Fog"), std::string::npos);
        EXPECT_NE(D3D8GLTranslatePixelShader(shader, D3D8GLFogSource::EyeDistance).source.find("gl_Fog"),
                  std::string::npos);
    }
}

} // namespace
