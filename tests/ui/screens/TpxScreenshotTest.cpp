/*
 * Checks the copy of a frame that fades out over what is drawn next. CaptureKey turns the
 * renderer's flags and the window size into a settings key and a texture size; Load takes that
 * key's picture as the capture texture or makes a blank one; Capture sets the alpha to 1, Update
 * lowers it and Render draws while it is above 0. In the fixture the flags are set through
 * Renderer, which has to come before Load.
 */
#include "ui/screens/TpxScreenshot.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ModuleRegistry.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "tests/ui/screens/ScreenTestWorld.h"

namespace {

// The renderer flag counts together with MODULE_FLAG_3D: the last case below has DX81 alone and
// falls to the blank key.
constexpr uint32_t DX81 = MODULE_FLAG_3D | MODULE_FLAG_3D_DX81;
constexpr uint32_t GL12 = MODULE_FLAG_3D | MODULE_FLAG_3D_GL12;

// The OpenGL flags round each side up to a power of two, so 480 x 320 gives 512 x 512 and a side
// of 512 stays. The Direct3D and Flash flags keep the window's size. A combination that fits
// neither gives the blank key with rounded sides.
TEST(TpxScreenshot, TheKeyFollowsHowTheRendererCopiesTheFrame)
{
    struct Case {
        uint32_t flags;
        uint16_t width, height;
        const char16_t* key;
        uint16_t textureWidth, textureHeight;
    } cases[] = {
        {GL12, 1024, 768, u"SCREENSHOT_1024x1024_TEXTURE", 1024, 1024},
        {DX81, 1024, 768, u"SCREENSHOT_1024x768_TEXTURE", 1024, 768},
        {GL12, 480, 320, u"SCREENSHOT_512x512_TEXTURE", 512, 512},
        {GL12, 512, 512, u"SCREENSHOT_512x512_TEXTURE", 512, 512},
        {MODULE_FLAG_3D | MODULE_FLAG_3D_GLES11, 960, 640, u"SCREENSHOT_1024x1024_TEXTURE", 1024, 1024},
        {MODULE_FLAG_3D | MODULE_FLAG_3D_DX90, 1280, 720, u"SCREENSHOT_1280x720_TEXTURE", 1280, 720},
        {MODULE_FLAG_3D | MODULE_FLAG_3D_FLASH, 480, 320, u"SCREENSHOT_480x320_TEXTURE", 480, 320},
        {MODULE_FLAG_3D | MODULE_FLAG_3D_QV3D, 1024, 768, u"BLANK_TEXTURE_FILE_NAME", 1024, 1024},
        {MODULE_FLAG_3D_DX81, 1024, 768, u"BLANK_TEXTURE_FILE_NAME", 1024, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.width));
        char16_t key[64];
        // Starting at 0, a size that is not written shows as a mismatch.
        uint16_t w = 0, h = 0;
        CTpxScreenshot::CaptureKey(c.flags, c.width, c.height, key, 64, &w, &h);
        EXPECT_EQ(std::u16string(key), c.key);
        EXPECT_EQ(w, c.textureWidth);
        EXPECT_EQ(h, c.textureHeight);
    }
}

class TpxScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PakWriter pak;
        for (const char* name : {"textures/screenshot.1024x1024.png", "textures/screenshot.1024x768.png",
                                 "textures/screenshot.512x512.png"})
            pak.Add(name, std::string_view("p"));
        m_world.UseArchive(pak);
        auto& pictures = m_world.Engine().m_fakePictures;
        pictures[u"textures/screenshot.1024x1024.png"] = {1024, 1024, 24};
        pictures[u"textures/screenshot.1024x768.png"] = {1024, 768, 24};
        pictures[u"textures/screenshot.512x512.png"] = {256, 256, 24}; // too small
    }
    void TearDown() override
    {
        m_shot.Unload();
        EXPECT_EQ(m_world.Engine().m_plistTextures.GetFirst(), 0u) << "the capture texture is destroyed once";
    }

    void Renderer(uint32_t flags)
    {
        // The world keeps a pointer to this one descriptor, so a later call changes the flags in
        // place.
        m_descriptor.m_dwFlags = flags;
        m_world.Data()->m_aModules[MODULE_3D].m_pDescriptor = &m_descriptor;
    }

    // Part 0's texture coordinates, in vertex order.
    std::vector<float> PartZero()
    {
        auto* mesh = static_cast<CRecordingObject*>(m_shot.m_pObject);
        std::vector<float> uv;
        for (int k = 0; k < 4; ++k) {
            uv.push_back(mesh->m_aVertices[size_t(k)].uv0[0]);
            uv.push_back(mesh->m_aVertices[size_t(k)].uv0[1]);
        }
        return uv;
    }

    ScreenTestWorld m_world;
    ModuleDescriptor m_descriptor{4, u"GL", u"OpenGL 1.2", MODULE_VERSION, 0};
    CTpxScreenshot m_shot{m_world.Data()};
};

TEST_F(TpxScreenshotTest, OpenGLDrawsTheWindowsCornerOfAPowerOfTwoTexture)
{
    Renderer(GL12);
    ASSERT_EQ(m_shot.Load(), 0);
    EXPECT_EQ(std::u16string(m_shot.m_pTexture->m_pName), u"textures/screenshot.1024x1024.png");
    // OpenGL's copy fills the lower 768 of 1024 rows, so v starts at (1024 - 768) / 1024 = 0.25
    // and ends at 1.
    EXPECT_EQ(PartZero(), (std::vector<float>{0, 0.25f, 1, 0.25f, 0, 1, 1, 1}));
    EXPECT_EQ(m_shot.m_fFadeSpeed, 0.075f);
    auto* mesh = static_cast<CRecordingObject*>(m_shot.m_pObject);
    // The part is centred on its own origin, 1024 / 2 and 768 / 2 to each side, and the matrix
    // moves that centre to (512, 384).
    EXPECT_EQ(mesh->m_aVertices[0].position.x, -512.0f);
    EXPECT_EQ(mesh->m_aVertices[3].position.y, 384.0f);
    EXPECT_EQ(mesh->m_matrix.m[12], 512.0f);
    EXPECT_EQ(mesh->m_matrix.m[13], 384.0f);
}

TEST_F(TpxScreenshotTest, Direct3DDrawsTheWholeTextureOfTheExactSize)
{
    Renderer(DX81);
    ASSERT_EQ(m_shot.Load(), 0);
    EXPECT_EQ(std::u16string(m_shot.m_pTexture->m_pName), u"textures/screenshot.1024x768.png");
    // The texture is as large as the window, so the coordinates run from 0 to 1 on both axes.
    EXPECT_EQ(PartZero(), (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}));
}

TEST_F(TpxScreenshotTest, WithoutAUsablePictureTheTextureIsMadeBlankAtTheNeededSizeUnreported)
{
    struct Case {
        const char* what;
        uint32_t flags;
        uint16_t width, height;
        uint16_t textureWidth, textureHeight;
    } cases[] = {
        {"no key for the size", GL12, 1280, 720, 2048, 1024},
        {"no key, Direct3D", DX81, 1280, 720, 1280, 720},
        {"a picture too small", GL12, 480, 320, 512, 512},
        {"the key's picture missing", DX81, 480, 320, 480, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Renderer(c.flags);
        m_world.Data()->m_wRealWidth = c.width;
        m_world.Data()->m_wRealHeight = c.height;
        // Emptied first, so that a message found below can only come from this Load.
        m_world.Data()->m_szLastError[0] = 0;
        ASSERT_EQ(m_shot.Load(), 0);
        // 1280 x 720 needs 2048 x 1024 with OpenGL: each side is rounded on its own.
        EXPECT_EQ(m_shot.m_pTexture->m_wWidth, c.textureWidth);
        EXPECT_EQ(m_shot.m_pTexture->m_wHeight, c.textureHeight);
        EXPECT_EQ(m_world.Data()->m_szLastError[0], 0) << "nothing is reported";
        EXPECT_EQ(m_shot.Unload(), 0);
    }
}

TEST_F(TpxScreenshotTest, TheCopyFadesAtItsSpeedAndOnlyAfterACapture)
{
    Renderer(GL12);
    ASSERT_EQ(m_shot.Load(), 0);
    auto& draws = m_world.Engine().m_draws;
    m_shot.Render();
    EXPECT_TRUE(draws.empty()) << "nothing before a capture";
    // RenderOpaque ignores the fade and draws at 255 even though nothing has been captured.
    m_shot.RenderOpaque();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].group, 0);
    EXPECT_EQ(draws[0].color >> 24, 255u);
    EXPECT_EQ(draws[0].textures[0], m_shot.m_pTexture);

    m_shot.Capture(false, false, false, 0);
    EXPECT_EQ(m_shot.m_fAlpha, 1.0f);
    m_world.Data()->m_dTimeFactor = 2.0;
    m_shot.Update();
    // One update at a factor of 2 takes 2 * 0.075 = 0.15.
    EXPECT_FLOAT_EQ(m_shot.m_fAlpha, 0.85f);
    draws.clear();
    m_shot.Render();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].color >> 24, static_cast<uint32_t>(0.85f * 255.0f));
    for (int i = 0; i < 10; ++i)
        m_shot.Update();
    // Ten more steps of 0.15 would end at -0.65; the alpha stops at 0.
    EXPECT_EQ(m_shot.m_fAlpha, 0.0f);
    draws.clear();
    m_shot.Render();
    EXPECT_TRUE(draws.empty());

    // A speed of 0 keeps the copy until the next capture.
    m_shot.m_fFadeSpeed = 0.0f;
    m_shot.Capture(false, false, false, 0);
    for (int i = 0; i < 100; ++i)
        m_shot.Update();
    EXPECT_EQ(m_shot.m_fAlpha, 1.0f);
}

} // namespace
