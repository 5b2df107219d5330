// The sliding board on a real window through each renderer module, read back pixel by pixel. The
// window is 320 x 240, so the level's fit zoom is 0.3125: the fixture's 400-unit board covers the
// top-left 125 x 125 pixels in cells of 31.25. The picture is 4 x 4 solid cells; the key pair
// carries cells 6 and 7 in row 1, the blocker cell 2 at column 2 row 0.
#include <gtest/gtest.h>

#include <memory>

#include "core/GameData.h"
#include "game/world/HiddenObjectsWorld.h"
#include "tests/minigames/SlidingBlockFixture.h"
#include "tests/support/ModuleGLTest.h"
#include "tools/datakit/PngWriter.h"

namespace {

using namespace sliding;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kClear = 0xFF336699u;
const FramePixel kClearPixel{0x33, 0x66, 0x99};

FramePixel PictureCell(uint32_t i) { return {static_cast<int>(20 + 14 * i), static_cast<int>(230 - 12 * i), 40}; }

FramePixel Half(const FramePixel& a, const FramePixel& b)
{
    return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2};
}

// A probe allows a difference of 4 unless it gives its own.
class SlidingBlockGLTest : public ModuleGLTest {
protected:
    SlidingBlockGLTest() : ModuleGLTest(u"Sliding Block GL Test", kWidth, kHeight, kClear, 4) {}

    void SetUp() override
    {
        ModuleGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const Picture picture = Picture::Make(64, 64, 3, [](uint32_t x, uint32_t y, uint32_t c) {
            const FramePixel p = PictureCell((y / 16) * 4 + x / 16);
            return static_cast<uint8_t>(c == 0 ? p.r : c == 1 ? p.g : p.b);
        });
        PakWriter pak;
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(PngWriter::Build(picture, {}, png, error)) << error;
        pak.Add("textures/pieces.png", png);
        m_state->UseArchive(pak);
        GameData& gd = m_state->Game();
        m_math.MatrixIdentity(&gd.m_mtxScene);
        gd.m_pGameWorld = &m_game;
        m_game.m_pWorldData->m_wRealWidth = kWidth;
        m_game.m_pWorldData->m_wRealHeight = kHeight;
    }

    void TearDown() override
    {
        if (m_level) {
            m_level->Close();
            m_level->Unload();
            m_level.reset();
        }
        if (m_state)
            m_state->Game().m_pGameWorld = nullptr;
        ModuleGLTest::TearDown();
    }

    // The fixture's board with no background or buttons drawn, entered.
    CSlidingBlockLevel& MakeLevel()
    {
        SlidingViewPart view = View();
        view.picture = "textures/pieces.png";
        SlidingLevelPart part = LevelPart();
        part.backgroundElement = -1;
        part.buttonElements.fill(-1);
        const Bytes bytes = LevelBytes({view}, part);
        m_level = std::make_unique<CSlidingBlockLevel>(Data(), 0);
        EXPECT_EQ(m_level->Load(), 0);
        m_level->m_nStarCount = 0;
        m_level->m_pStarList.reset();
        BufferStream stream(bytes);
        EXPECT_EQ(m_level->LoadFromRaw(&stream), 0);
        // Element 0 is a background the frame must not show: no element is of that type.
        m_level->m_pElements[0].m_nType = XO;
        GiveQuads(*m_level);
        EXPECT_EQ(m_level->StartPhase(PHASE_ENTER), 0);
        return *m_level;
    }

    CHiddenObjectsWorld m_game;
    std::unique_ptr<CSlidingBlockLevel> m_level;
};

TEST_P(SlidingBlockGLTest, TheKeyBlockSlidesOutWhileItFades)
{
    CSlidingBlockLevel& level = MakeLevel();
    ASSERT_NEAR(level.m_fCellWidth, 31.25f, 0.01f);

    // In play: each piece at its cell, the empty cells showing what lies behind.
    ASSERT_EQ(m_engine->BeginRender(), 0);
    level.Render();
    ExpectAt(8, 47, PictureCell(6));
    ExpectAt(40, 47, PictureCell(7));
    ExpectAt(78, 16, PictureCell(2));
    ExpectAt(78, 47, PictureCell(6)); // the blocker's lower piece
    ExpectAt(110, 16, kClearPixel);
    EXPECT_EQ(m_engine->EndRender(), 0);

    // Halfway out to the right at half its alpha: the key's left half cell is empty, the rest
    // half the key over what lies behind; the blocker stays whole.
    level.m_bSolving = 1;
    level.m_fAnimation = 0.5f;
    ASSERT_EQ(m_engine->BeginRender(), 0);
    level.Render();
    ExpectAt(8, 47, kClearPixel);
    ExpectAt(24, 47, Half(PictureCell(6), kClearPixel), 6);
    ExpectAt(56, 47, Half(PictureCell(7), kClearPixel), 6);
    ExpectAt(78, 16, PictureCell(2));
    EXPECT_EQ(m_engine->EndRender(), 0);

    // Finished: the key is gone.
    level.m_bFinished = 1;
    ASSERT_EQ(m_engine->BeginRender(), 0);
    level.Render();
    ExpectAt(24, 47, kClearPixel);
    ExpectAt(56, 47, kClearPixel);
    ExpectAt(78, 47, PictureCell(6));
    EXPECT_EQ(m_engine->EndRender(), 0);
}

INSTANTIATE_FOR_BOTH_MODULES(SlidingBlockGLTest);

} // namespace
