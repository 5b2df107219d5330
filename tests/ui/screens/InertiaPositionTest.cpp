/*
 * Drives CInertiaPosition with simulated drags and checks the velocity it coasts with after the
 * release. The fixture replaces the performance counter with m_now, so a drag takes exactly the
 * time a test gives it. Drag presses, moves and releases, and returns the resulting velocity;
 * GetMove then hands that out call by call as it decays.
 */
#include "ui/screens/InertiaPosition.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/WinTime.h"
#include "tests/ui/screens/ScreenTestWorld.h"

namespace {

class InertiaPositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One count per microsecond.
        SetPerformanceCounterSource([this] { return m_now; }, [] { return int64_t{1000000}; });
        ASSERT_EQ(m_inertia.Load(), 0);
    }
    void TearDown() override
    {
        m_inertia.Unload();
        // The counter source holds a pointer to this fixture, so it must not outlive it.
        ResetTimeSources();
    }

    struct Move {
        int64_t microseconds; // since the press or the previous move
        float x, y;
    };

    // Press at the origin, the moves, then the release where the last move ended (or at
    // release, when there is no move) after releaseAfter.
    CVector2 Drag(const std::vector<Move>& moves, CVector2 release = {0, 0})
    {
        m_inertia.OnMouseDown(0, 0);
        for (const Move& m : moves) {
            m_now += m.microseconds;
            m_inertia.OnMouseMove(m.x, m.y);
            release = CVector2(m.x, m.y);
        }
        // The release comes half a millisecond after the last move; neither this time nor the
        // release point enters the expected velocities.
        m_now += 500;
        m_inertia.OnMouseUp(release.x, release.y);
        return m_inertia.m_vVelocity;
    }

    int64_t m_now = 1000;
    // Declared before m_inertia, which is built from its data.
    ScreenTestWorld m_world;
    CInertiaPosition m_inertia{m_world.Data()};
};

TEST_F(InertiaPositionTest, ReleaseAveragesTheRingFromItsFirstSlotLeavingTheLastMoveOut)
{
    EXPECT_EQ(m_inertia.m_fTestRef, 25.0f) << "the compiled-in setting";
    EXPECT_EQ(m_inertia.m_fDecay, 0.95f);
    // The velocity is the mean move times its mean time in seconds times 30, and zero unless the
    // mean move is longer than the reference of 25. A move of (15, 20) is exactly 25 long and
    // gives nothing.
    struct Case {
        const char* what;
        std::vector<Move> moves;
        CVector2 release;
        CVector2 velocity;
    } cases[] = {
        {"press and release, no move", {}, {200, 0}, {0, 0}},
        {"one move", {{1000, 200, 0}}, {}, {0, 0}},
        // Slot 0 only: 40 x 0.001 s x 30.
        {"two moves", {{1000, 40, 0}, {3000, 100, 0}}, {}, {1.2f, 0}},
        // Slots 0 to 2 hold moves 5, 2 and 3: (100 + 50 + 60) / 3 = 70 over (4000 + 2000 + 6000) / 3 us.
        {"five moves",
         {{3000, 30, 0}, {2000, 80, 0}, {6000, 140, 0}, {1000, 141, 0}, {4000, 241, 0}},
         {},
         {70.0f * 0.004f * 30.0f, 0}},
        {"a mean move of exactly the reference", {{2000, 15, 20}, {1000, 16, 20}}, {}, {0, 0}},
        {"just above it", {{2000, 15, 20.01f}, {1000, 16, 20}}, {}, {15 * 0.002f * 30, 20.01f * 0.002f * 30}},
        // Slower drags coast faster: the mean move is multiplied by its mean time.
        {"the same moves, twice as slow", {{2000, 40, 0}, {6000, 100, 0}}, {}, {2.4f, 0}},
    };
    // The cases share one object, so each press has to start the count of moves afresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CVector2 v = Drag(c.moves, c.release);
        EXPECT_NEAR(v.x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(v.y, c.velocity.y, 1e-4f);
    }
}

TEST_F(InertiaPositionTest, ALongDragStillCoastsAndTheVelocityDecaysOncePerCall)
{
    // A count in eight bits would wrap to 0 at 256 and to 1 at 257, and a drag of one move doesn't
    // coast.
    for (const int count : {256, 257, 1000}) {
        SCOPED_TRACE(count);
        std::vector<Move> moves;
        for (int i = 1; i <= count; ++i)
            moves.push_back({1000, 40.0f * static_cast<float>(i), 0});
        EXPECT_NEAR(Drag(moves).x, 1.2f, 1e-4f) << "the count stays at 255 and the ring keeps averaging";
        EXPECT_EQ(m_inertia.m_nSamples, 255);
    }

    m_world.Data()->m_dTimeFactor = 2.0;
    const CVector3 first = m_inertia.GetMove();
    // The time factor doubles the 1.2 left by the last drag. The first call returns it undecayed,
    // and the second 0.95 of it, 2.28: the decay doesn't depend on the time factor.
    EXPECT_NEAR(first.x, 2.4f, 1e-4f);
    EXPECT_NEAR(m_inertia.GetMove().x, 0.95f * 2.4f, 1e-4f);
    m_inertia.Stop();
    const CVector3 none = m_inertia.GetMove();
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    // A new press clears it too.
    Drag({{1000, 40, 0}, {1000, 80, 0}});
    // The drag before it left a velocity, and this press isn't released, so the zero comes from
    // the press alone.
    m_inertia.OnMouseDown(5, 5);
    EXPECT_EQ(m_inertia.GetMove().x, 0.0f);
}

TEST_F(InertiaPositionTest, WithoutAStopwatchNothingIsRecorded)
{
    // Press, moves and release must all cope with the missing timer, and no move is counted.
    m_inertia.m_pTimer.reset();
    EXPECT_EQ(Drag({{1000, 40, 0}, {1000, 80, 0}}).x, 0.0f);
    EXPECT_EQ(m_inertia.m_nSamples, 0);
}

} // namespace
