// The tutorial pages the kinds share: the star icon between the two parts of the page, split at
// its '$'; and the mini-games' first page, whose '$' begins the reward's line or ends the page.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/WideString.h"
#include "tests/game/levels/LevelTestWorld.h"
#include "tests/support/TestFont.h"
#include "ui/screens/PopupText.h"
#include "ui/text/VorelFont.h"

namespace {

// A level on the test world, its main font the test font and its tutorial popup holding a page
// split by '$'; symbols are the characters themselves.
class LevelTutorialTest : public ::testing::Test {
protected:
    LevelTutorialTest()
    {
        EXPECT_EQ(MakeTestFont(m_font), 0);
        GameData& gd = m_world.Game();
        gd.m_vGameFontSize = CVector2(16.0f, 16.0f);
        gd.m_nTextColor = 0x00123456;
        for (int c = 0; c < SYMBOL_COUNT; ++c)
            gd.m_aSymbols[c] = static_cast<char16_t>(c);
        CHiddenObjectsWorld& hidden = m_world.World();
        hidden.m_pMainFont = &m_font;
        hidden.m_pPopupTextTuto = new CPopupText(m_world.Data(), &hidden);
        m_world.Engine().m_bKeepVertices = true;
    }
    ~LevelTutorialTest() override
    {
        m_world.World().m_pMainFont = nullptr;
        m_font.Release();
    }
    void SetPage(const char16_t* page)
    {
        StrCopyW(m_world.World().m_pPopupTextTuto->m_wszPage, POPUP_TEXT_CHARS, page);
    }

    LevelTestWorld m_world;
    CVorelFont m_font{m_world.Data()};
    TestLevel m_level{m_world.Data(), 0};
};

TEST_F(LevelTutorialTest, ThePageIsSplitAtItsDollarAboveAndBelowTheIcon)
{
    SetPage(u"top$bottom$unused");
    CRecordingEngine& engine = m_world.Engine();
    engine.m_draws.clear();
    m_level.RenderTutorialPage();
    ASSERT_EQ(engine.m_draws.size(), 2u) << "no icon without the stars' quad; two texts";
    const float expectedY[2] = {0.15f * 768.0f, 0.5f * 768.0f};
    const size_t expectedChars[2] = {3, 6};
    for (int k = 0; k < 2; ++k) {
        const RecordedDraw& draw = engine.m_draws[static_cast<size_t>(k)];
        EXPECT_EQ(draw.color | 0x00FFFFFFu, 0xFFFFFFFFu) << "full alpha";
        ASSERT_FALSE(draw.vertices.empty());
        float top = draw.vertices[0].position.y;
        for (const RecordedVertex& v : draw.vertices)
            top = std::min(top, v.position.y);
        EXPECT_NEAR(top, expectedY[k], 16.0f) << "part " << k;
        EXPECT_EQ(draw.vertices.size(), 6 * expectedChars[k]) << "part " << k;
    }
}

TEST_F(LevelTutorialTest, TheFirstPageShowsTheRewardsLineOnlyWhenTheViewRewards)
{
    SetPage(u"top$bottom");
    CRecordingEngine& engine = m_world.Engine();
    for (const bool reward : {true, false}) {
        SCOPED_TRACE(reward);
        engine.m_draws.clear();
        m_level.RenderTutorialReward(reward);
        size_t vertices = 0;
        float top = 1e9f, bottom = -1e9f;
        for (const RecordedDraw& draw : engine.m_draws)
            for (const RecordedVertex& v : draw.vertices) {
                ++vertices;
                top = std::min(top, v.position.y);
                bottom = std::max(bottom, v.position.y);
            }
        EXPECT_EQ(vertices, 6u * (reward ? 9 : 3)) << "the letters of the page, or of its first part";
        EXPECT_EQ(bottom - top > 24.0f, reward) << "the reward's line below the first";
    }
}

} // namespace
