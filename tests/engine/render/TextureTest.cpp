/*
 * Feeds a tiny hand-made picture through the engine's memory and disk loaders and checks the size,
 * name and pixels of the resulting texture, then how stored names are shortened. Textures are
 * cached by name, so a later request can find one without its data. Shader names go through the
 * same shortening when loaded from a file.
 */
#include "engine/render/3DTexture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "engine/render/3DShader.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/TempFolder.h"

namespace {

// An uncompressed 24-bit TGA of 2 x 2: the file's first row is the bottom row of the picture,
// each pixel stored blue, green, red.
std::vector<uint8_t> SmallTga()
{
    std::vector<uint8_t> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
    const uint8_t pixels[] = {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33};
    file.insert(file.end(), pixels, pixels + sizeof pixels);
    return file;
}

class TextureTest : public ::testing::Test {
protected:
    CRecordingWorld m_world;
    CRecordingEngine& m_engine = m_world.Engine();
};

TEST_F(TextureTest, TheLoadersHandTheDecodedPictureToCreate)
{
    const std::vector<uint8_t> tga = SmallTga();
    C3DTexture* texture = m_engine.MakeTextureFromAddress(1, 0x52, tga.data(), uint32_t(tga.size()), u"pics\\tex.tga");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->m_wWidth, 2);
    EXPECT_EQ(texture->m_wHeight, 2);
    EXPECT_EQ(texture->m_nBpp, 24);
    EXPECT_EQ(std::u16string(texture->m_pName), u"pics\\tex.tga");
    // Coordinates are fractions of the size: 0.75 * 2 = 1.5 falls in row 1, the bottom one. The
    // bytes 01 02 03 are blue, green and red, which with opaque alpha read as 0xFF030201.
    EXPECT_EQ(texture->GetPixel(0.0f, 0.75f), 0xFF030201u); // bottom left: the file's first pixel
    EXPECT_EQ(texture->GetPixel(0.5f, 0.0f), 0xFF333231u);  // top right: its last
    // With no data given, the name alone finds the cached texture.
    EXPECT_EQ(m_engine.MakeTextureFromAddress(1, 0x52, nullptr, 0, u"pics\\tex.tga"), texture);

    const char junk[] = "not a picture at all";
    EXPECT_EQ(m_engine.MakeTextureFromAddress(1, 0x52, junk, sizeof junk, u"junk.tga"), nullptr);
    // The same bytes loaded under a .tga name, so the refusal comes from the extension.
    EXPECT_EQ(m_engine.MakeTextureFromAddress(1, 0x52, tga.data(), uint32_t(tga.size()), u"tex.unknown"), nullptr);

    TempFolder folder;
    {
        // Leaving the block closes the stream, so the bytes are written out before the loader
        // opens the file.
        std::ofstream out(folder.Path() / "disk.tga", std::ios::binary);
        out.write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
    }
    C3DTexture* fromDisk = m_engine.LoadTextureFromFile(0, 0x52, folder.WindowsPath("disk.tga").c_str());
    ASSERT_NE(fromDisk, nullptr);
    EXPECT_EQ(fromDisk->GetPixel(0.0f, 0.75f), 0xFF030201u);
    // Cleared so that the error checked below can come from this load alone.
    m_world.Data()->m_nLastError = 0;
    EXPECT_EQ(m_engine.LoadTextureFromFile(0, 0x52, folder.WindowsPath("none.tga").c_str()), nullptr);
    EXPECT_EQ(m_world.Data()->m_nLastError, ERR_FILE_OPEN);

    // Release forgets the picture and keeps the name the cache compares.
    EXPECT_EQ(texture->Release(), 0);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(std::u16string(texture->m_pName), u"pics\\tex.tga");
    EXPECT_EQ(texture->Create(2, 2, 12, nullptr, u"odd"), ERR_FAILED);
    EXPECT_FALSE(texture->IsCreated());
}

TEST_F(TextureTest, NamesDropTheConfiguredLeadingCharacters)
{
    struct Case {
        int32_t skip;
        const char16_t* expected;
    };
    // A skip of 5 drops the folder and its separator, -1 cuts after the last separator, and 100,
    // more than the name's 12 characters, leaves an empty string.
    const Case cases[] = {{0, u"pics\\tex.tga"}, {5, u"tex.tga"}, {-1, u"tex.tga"}, {100, u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skip);
        m_world.Data()->m_nResourceNameSkip = c.skip;
        EXPECT_EQ(std::u16string(ResourceName(m_world.Data(), u"pics\\tex.tga")), c.expected);
        C3DShader shader(m_world.Data());
        EXPECT_EQ(shader.LoadShaderFromFile(u"pics\\tex.tga"), 0);
        EXPECT_EQ(std::u16string(shader.m_pName), c.expected);
        // A shader made from memory loses its folder at each skip setting tried, 0 included.
        EXPECT_EQ(shader.MakeShaderFromAddress("ps", 2, u"fx/glow.psh"), 0);
        EXPECT_EQ(std::u16string(shader.m_pName), u"glow.psh");
    }
}

} // namespace
