// What someone new to the demo meets, looked at as the renderer draws it: every object a toolbar
// lists is in view when its phase starts, on each screen of the plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/levels/Toolbar.h"
#include "tests/e2e/DemoPlay.h"
#include "tests/support/RecordingEngine.h"

namespace {

// Each object the toolbar lists, at the first frame of play after its phase has started: drawn in
// that frame with an alpha above 0, wholly inside the part of the screen that the menubar and the
// toolbar leave to the scene.
class ListedObjectsInView {
public:
    explicit ListedObjectsInView(DemoPlay& play) : m_play(play) {}

    void AfterFrame()
    {
        CRecordingEngine& engine = m_play.m_demo.Engine();
        engine.m_bKeepVertices = true;
        CHiddenObjectsWorld& world = m_play.m_player.World();
        const int32_t current = world.m_nCurrentLevel;
        CLevel* level = current >= 0 && static_cast<uint32_t>(current) < world.m_nLevelCount
                            ? world.m_ppLevels[current]
                            : nullptr;
        if (level && level->m_nType == SCREEN_LEVEL_HIDDEN_OBJECTS && level->m_nPhase >= 0 && level->m_nPhase <= 3) {
            const Phase phase{world.m_nCurrentLevel, level->m_nCurrentView, level->m_nPhase};
            if (phase != m_last) {
                m_last = phase;
                m_pending = true;
            }
            if (m_pending && world.m_nState == STATE_PLAY && world.m_nNextState == STATE_NONE && Drawn(*level)) {
                Check(*level, phase);
                m_pending = false;
                m_checked.insert(phase);
            }
        }
        engine.m_draws.clear();
    }

    using Phase = std::tuple<int32_t, int32_t, int32_t>; // level, view, phase
    const std::set<Phase>& Checked() const { return m_checked; }

private:
    bool Drawn(const CLevel& level) const
    {
        const auto& draws = m_play.m_demo.Engine().m_draws;
        return std::any_of(draws.begin(), draws.end(),
                           [&](const RecordedDraw& d) { return d.object == level.m_pDisplayObject; });
    }

    void Check(CLevel& level, const Phase& phase)
    {
        CHiddenObjectsWorld& world = m_play.m_player.World();
        const WorldData& wd = *world.m_pWorldData;
        const CVector2 bars = world.GetBarSizes();
        const float left = level.IsMenubarHidden() ? 0.0f : bars.x;
        const float bottom = wd.m_wRealHeight - (level.IsToolbarHidden() ? 0.0f : bars.y);
        CMathHelper math;
        SCOPED_TRACE(testing::Message() << "level " << std::get<0>(phase) << ", view " << std::get<1>(phase)
                                        << ", phase " << std::get<2>(phase));
        ASSERT_FALSE(world.m_pToolbar->m_listItems.empty()) << "nothing listed";
        for (const auto& item : world.m_pToolbar->m_listItems) {
            int listed = 0;
            for (uint32_t e = 0; e < level.m_nElements; ++e) {
                const CScreenElement& element = level.m_pElements[e];
                if (element.m_nLabel != item->m_nStringId || element.m_nType != level.m_nPhase ||
                    !(element.m_dwFlags & ELEMENT_ACTIVE) || (element.m_dwFlags & (ELEMENT_FOUND | ELEMENT_LINK)))
                    continue;
                ++listed;
                bool seen = false;
                for (const RecordedDraw& draw : m_play.m_demo.Engine().m_draws) {
                    if (draw.object != level.m_pDisplayObject || draw.group != static_cast<int32_t>(e) ||
                        (draw.color >> 24) == 0 || draw.vertices.empty())
                        continue;
                    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
                    for (const RecordedVertex& vertex : draw.vertices) {
                        CVector3 at;
                        math.Vec3TransformCoord(&at, &vertex.position, &draw.matrix);
                        x0 = std::min(x0, at.x), y0 = std::min(y0, at.y);
                        x1 = std::max(x1, at.x), y1 = std::max(y1, at.y);
                    }
                    seen = x0 >= left - 0.5f && y0 >= -0.5f && x1 <= wd.m_wRealWidth + 0.5f && y1 <= bottom + 0.5f;
                    EXPECT_TRUE(seen) << "element " << e << " drawn over " << x0 << ", " << y0 << " to " << x1 << ", "
                                      << y1 << " outside " << left << ", 0 to " << wd.m_wRealWidth << ", " << bottom;
                }
                EXPECT_TRUE(seen) << "element " << e << " (text " << item->m_nStringId << ") is listed but not drawn";
            }
            EXPECT_EQ(listed, item->m_nCount) << "text " << item->m_nStringId;
        }
    }

    DemoPlay& m_play;
    Phase m_last{-1, -1, -1};
    bool m_pending = false;
    std::set<Phase> m_checked;
};

class DemoNewcomerTest : public ::testing::TestWithParam<PlayScreen> {};

TEST_P(DemoNewcomerTest, EveryListedObjectIsInViewWhenItsPhaseStarts)
{
    DemoPlay play(GetParam().screen);
    ListedObjectsInView check(play);
    play.m_player.m_fnAfterFrame = [&] { check.AfterFrame(); };
    play.BeginAtLogo();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    play.PlayThrough();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Every phase of the demo's hidden-object levels that lists something: the study's four, the
    // garden's one.
    const std::set<ListedObjectsInView::Phase> phases = {
        {DEMO_STUDY_LEVEL, 0, 0}, {DEMO_STUDY_LEVEL, 0, 1}, {DEMO_STUDY_LEVEL, 0, 2},
        {DEMO_STUDY_LEVEL, 0, 3}, {DEMO_GARDEN_LEVEL, 0, 1}};
    EXPECT_EQ(check.Checked(), phases);
}

INSTANTIATE_TEST_SUITE_P(Screens, DemoNewcomerTest, ::testing::ValuesIn(PLAY_SCREENS), PlayScreenName);

} // namespace
