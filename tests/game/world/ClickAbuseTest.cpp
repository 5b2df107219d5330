// The count of quick misses over series of clicks in time, with 3 misses within 1 second (30
// frames) of a series' first starting the penalty.
#include "game/world/ClickAbuse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr float WINDOW = 30.0f;
constexpr int32_t OVER_CLICK = 3;

TEST(ClickAbuse, ThreeMissesWithinTheWindowOfTheFirstStartThePenalty)
{
    // 'x' a miss, 'o' a hit (or any click of the quiz), 'a' a miss while the exits are shown; each
    // at its second. penalty: the click that starts it, -1 none.
    struct Case {
        const char* name;
        const char* clicks;
        std::vector<float> at;
        int penalty;
    };
    const Case cases[] = {
        {"three quick misses", "xxx", {0.0f, 0.4f, 0.8f}, 2},
        {"the third just inside the window", "xxx", {0.0f, 0.5f, 0.99f}, 2},
        {"the third at the end of the window", "xxx", {0.0f, 0.5f, 1.0f}, -1},
        // The window runs from the series' first miss, not from the one before.
        {"each miss soon after the one before", "xxx", {0.0f, 0.6f, 1.2f}, -1},
        {"a late miss starts a series of its own", "xxxxx", {0.0f, 0.6f, 1.2f, 1.5f, 1.8f}, 4},
        {"a hit between restarts the count", "xoxx", {0.0f, 0.1f, 0.2f, 0.3f}, -1},
        {"after a hit the next miss is a first", "xoxxx", {0.0f, 0.1f, 0.2f, 0.3f, 0.4f}, 4},
        {"the quiz: every click a hit", "ooooo", {0.0f, 0.1f, 0.2f, 0.3f, 0.4f}, -1},
        {"the exits' misses never count", "aaaaaa", {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, -1},
        {"two misses, then the exits", "xxa", {0.0f, 0.1f, 0.2f}, -1},
        {"slow misses", "xxxx", {0.0f, 1.0f, 2.0f, 3.0f}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As the game leaves it at its start: the first miss starts a series.
        ClickAbuse abuse{1, WINDOW};
        float now = 0.0f;
        int penalty = -1;
        for (size_t i = 0; c.clicks[i]; ++i) {
            // Frames pass: the timer grows, held at the window.
            abuse.m_fTimer = std::min(abuse.m_fTimer + (c.at[i] - now) * 30.0f, WINDOW);
            now = c.at[i];
            const AbuseClick click = c.clicks[i] == 'o'   ? AbuseClick::Hit
                                     : c.clicks[i] == 'a' ? AbuseClick::ExitsMiss
                                                          : AbuseClick::Miss;
            if (abuse.Count(click, WINDOW, OVER_CLICK)) {
                EXPECT_EQ(penalty, -1) << "only one click starts the penalty";
                penalty = static_cast<int>(i);
            }
        }
        EXPECT_EQ(penalty, c.penalty);
    }
}

} // namespace
