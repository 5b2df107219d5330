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

TEST(LevelTutorialTest, ThePageIsSplitAtItsDollarAboveAndBelowTheIcon)
{
    LevelTestWorld world;
    CVorelFont font(world.Data());
    ASSERT_EQ(MakeTestFont(font), 0);
    GameData& gd = world.Game();
    gd.m_vGameFontSize = CVector2(16.0f, 16.0f);
    gd.m_nTextColor = 0x00123456;
    for (int c = 0; c < SYMBOL_COUNT; ++c)
        gd.m_aSymbols[c] = static_cast<char16_t>(c);
    CHiddenObjectsWorld& hidden = world.World();
    hidden.m_pMainFont = &font;
    auto* popup = hidden.m_pPopupTextTuto = new CPopupText(world.Data(), &hidden);
    StrCopyW(popup->m_wszPage, POPUP_TEXT_CHARS, u"top$bottom$unused");
    TestLevel level(world.Data(), 0);

    CRecordingEngine& engine = world.Engine();
    engine.m_bKeepVertices = true;
    engine.m_draws.clear();
    level.RenderTutorialPage();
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
    hidden.m_pMainFont = nullptr;
    font.Release();
}

TEST(LevelTutorialTest, TheFirstPageShowsTheRewardsLineOnlyWhenTheViewRewards)
{
    LevelTestWorld world;
    CVorelFont font(world.Data());
    ASSERT_EQ(MakeTestFont(font), 0);
    GameData& gd = world.Game();
    gd.m_vGameFontSize = CVector2(16.0f, 16.0f);
    for (int c = 0; c < SYMBOL_COUNT; ++c)
        gd.m_aSymbols[c] = static_cast<char16_t>(c);
    CHiddenObjectsWorld& hidden = world.World();
    hidden.m_pMainFont = &font;
    auto* popup = hidden.m_pPopupTextTuto = new CPopupText(world.Data(), &hidden);
    StrCopyW(popup->m_wszPage, POPUP_TEXT_CHARS, u"top$bottom");
    TestLevel level(world.Data(), 0);
    CRecordingEngine& engine = world.Engine();
    engine.m_bKeepVertices = true;
    for (const bool reward : {true, false}) {
        SCOPED_TRACE(reward);
        engine.m_draws.clear();
        level.RenderTutorialReward(reward);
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
    hidden.m_pMainFont = nullptr;
    font.Release();
}

} // namespace
