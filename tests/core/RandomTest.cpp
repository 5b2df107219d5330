/*
 * Checks the random generator whose state lives in a WorldData, against fixed Mersenne Twister
 * outputs and against std::mt19937 run beside it. Each test seeds the world before it draws,
 * because the numbers follow from the seed. Seed 0 is the special case: the seed then comes from
 * the tick count, which the last test replaces with fixed values. TearDown puts the time sources
 * back so that a fixed clock does not reach another test.
 */
#include "core/Random.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "core/WorldData.h"
#include "platform/win32/WinTime.h"

namespace {

class RandomTest : public ::testing::Test {
protected:
    void TearDown() override { ResetTimeSources(); }
    std::unique_ptr<WorldData> m_world = std::make_unique<WorldData>();
};

TEST_F(RandomTest, ReferenceOutputs)
{
    SeedRandom(m_world.get(), 5489);
    EXPECT_EQ(NextRandom(m_world.get()), 3499211612u);
    // Draw 1 is checked above and the loop makes draws 2 to 9999, so the check after it sees draw
    // 10000, the one the C++ standard names for std::mt19937.
    for (int i = 2; i < 10000; ++i)
        NextRandom(m_world.get());
    EXPECT_EQ(NextRandom(m_world.get()), 4123659995u);

    SeedRandom(m_world.get(), 1);
    EXPECT_EQ(NextRandom(m_world.get()), 1791095845u);
    EXPECT_EQ(NextRandom(m_world.get()), 4282876139u);
    EXPECT_EQ(NextRandom(m_world.get()), 3093770124u);
}

TEST_F(RandomTest, IndicesScaleTheDrawAndStayBelowTheirBound)
{
    SeedRandom(m_world.get(), 1);
    // The index is the high half of a 64-bit product: a draw at about 0.417 of 2^32, times 1000,
    // gives 417. The ull suffix keeps the product from wrapping.
    EXPECT_EQ(RandomIndex(m_world.get(), 1000), static_cast<uint32_t>((1791095845ull * 1000) >> 32));
    EXPECT_EQ(RandomIndex(m_world.get(), 0), 0u);
    for (uint32_t m : {1u, 2u, 3u, 7u, 0xFFFFFFFFu}) {
        SeedRandom(m_world.get(), 42);
        for (int i = 0; i < 1000; ++i)
            ASSERT_LT(RandomIndex(m_world.get(), m), m);
    }
}

TEST_F(RandomTest, MatchesTheStandardEngineAcrossSeveralBlocks)
{
    // 2000 draws use up the engine's 624-word state three times, so its renewal is compared too.
    for (uint32_t seed : {1u, 42u, 5489u, 0x80000000u, 0xFFFFFFFFu}) {
        SeedRandom(m_world.get(), seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i) {
            const uint32_t expected = reference();
            ASSERT_EQ(NextRandom(m_world.get()), expected) << "seed " << seed << " draw " << i;
        }
    }
}

TEST_F(RandomTest, SeedZeroSeedsFromTheTickCount)
{
    SetTickCountSource([] { return 1u; });
    EXPECT_EQ(SeedFromClock(), 41u); // the C runtime's first number after seed 1

    SeedRandom(m_world.get(), 0);
    std::mt19937 reference(41);
    EXPECT_EQ(NextRandom(m_world.get()), reference());

    SetTickCountSource([] { return 0xFFFFFFFFu; });
    const uint32_t seed = SeedFromClock();
    EXPECT_LE(seed, 32767u);
    // The tick source is still fixed, so this seeding must arrive at the same seed as the direct
    // call above.
    SeedRandom(m_world.get(), 0);
    EXPECT_EQ(NextRandom(m_world.get()), std::mt19937(seed)());
}

} // namespace
