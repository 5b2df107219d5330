// The click-and-score level's floating scores on a real window through each renderer module,
// read back pixel by pixel: a gain drawn green, a loss red, each with the test font's solid
// glyphs at 1.5 times the timer's font size, and the counter in the text colour.
#include <gtest/gtest.h>

#include "core/GameData.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/ClickScoreLevel.h"
#include "tests/support/ModuleGLTest.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kClear = 0xFF336699u;

class ClickScoreGLTest : public ModuleGLTest {
protected:
    ClickScoreGLTest() : ModuleGLTest(u"Click Score GL Test", kWidth, kHeight, kClear) {}

    void SetUp() override
    {
        ModuleGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(LoadFont(), 0);
        m_game.m_pMainFont = &Font();
        GameData& gd = m_state->Game();
        gd.m_pGameWorld = &m_game;
        gd.m_vTimerFontSize = CVector2(16.0f, 16.0f);
        gd.m_nTextColor = 0x00FFFFFFu;
    }

    void TearDown() override
    {
        if (m_state)
            m_state->Game().m_pGameWorld = nullptr;
        m_game.m_pMainFont = nullptr;
        ModuleGLTest::TearDown();
    }

    CHiddenObjectsWorld m_game;
};

// "+10" from (40, 40) and "-5" from (40, 140), glyphs 24 x 24 at 1.5 x 16; the counter "0/30"
// centred on (240, 40) at 16 x 16. Items at the start of their life are opaque.
TEST_P(ClickScoreGLTest, GainsGreenLossesRedAndTheCounter)
{
    CClickScoreLevel level(Data(), 0);
    ASSERT_EQ(level.Load(), 0);
    level.m_nViewCount = 1;
    ASSERT_EQ(level.CreateViews(), 0);
    static_cast<CClickScoreView*>(level.GetView(0))->m_nTargetScore = 30;
    level.m_vCounterPosition = CVector3(240.0f, 40.0f, 0.0f);
    level.m_listScoreItems = {{1.0f, 1.0f, {40.0f, 40.0f, 0.0f}, 10},
                              {1.0f, 1.0f, {40.0f, 140.0f, 0.0f}, -5},
                              {1.0f, 1.0f, {200.0f, 140.0f, 0.0f}, 0}};

    ASSERT_EQ(m_engine->BeginRender(), 0);
    level.Render();
    ExpectAt(52, 52, {0, 255, 0});      // in the '+'
    ExpectAt(100, 52, {0, 255, 0});     // in the '0'
    ExpectAt(52, 152, {255, 0, 0});     // in the '-'
    ExpectAt(76, 152, {255, 0, 0});     // in the '5'
    ExpectAt(212, 152, {51, 102, 153}); // an item worth nothing is not drawn
    ExpectAt(240, 40, {255, 255, 255}); // the counter's middle
    ExpectAt(160, 100, {51, 102, 153});
    m_engine->EndRender();
    level.Unload();
}

// Half its life gone, an item is drawn half transparent, over its shadow (black, as transparent),
// and 4 units higher.
TEST_P(ClickScoreGLTest, AnItemFadesWithItsLife)
{
    CClickScoreLevel level(Data(), 0);
    ASSERT_EQ(level.Load(), 0);
    level.m_nViewCount = 1;
    ASSERT_EQ(level.CreateViews(), 0);
    level.m_vCounterPosition = CVector3(-100.0f, -100.0f, 0.0f);
    level.m_listScoreItems = {{0.5f, 1.0f, {40.0f, 52.0f, 0.0f}, 10}};
    ASSERT_EQ(m_engine->BeginRender(), 0);
    level.Render();
    // The clear colour halved by the shadow, then halved again under half of the green.
    ExpectAt(52, 52, {13, 153, 38}, 4);
    // Moved up by (1 - 0.5) x 16 x 0.5: the glyph spans y 48 to 72.
    ExpectAt(52, 49, {25, 178, 76}, 4);
    ExpectAt(52, 78, {51, 102, 153});
    m_engine->EndRender();
    level.Unload();
}

INSTANTIATE_FOR_BOTH_MODULES(ClickScoreGLTest);

} // namespace
