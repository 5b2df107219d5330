// The structural comparison of two captures on pictures of 160 x 160 pixels, 100 blocks of 16 x
// 16: a block's mean decides, not its pixels, and the two thresholds hold at their edges.
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

constexpr uint32_t kSide = 160;

using Value = std::function<int(uint32_t x, uint32_t y, uint32_t c)>;

Picture Make(const Value& value, uint32_t side = kSide, uint32_t channels = 3)
{
    return Picture::Make(side, side, channels, [&](uint32_t x, uint32_t y, uint32_t c) {
        return static_cast<uint8_t>(std::clamp(value(x, y, c), 0, 255));
    });
}

// A scene of sorts: a gradient with a bright square, every value 30 or more from either end.
int Scene(uint32_t x, uint32_t y, uint32_t c)
{
    if (x >= 40 && x < 88 && y >= 56 && y < 120)
        return 200 - static_cast<int>(c) * 30;
    return 40 + static_cast<int>((x + y + 40 * c) / 3);
}

// The scene with the first n blocks of its top row changed by delta.
Value BlocksOff(uint32_t n, int delta)
{
    return
        [n, delta](uint32_t x, uint32_t y, uint32_t c) { return Scene(x, y, c) + (y < 16 && x / 16 < n ? delta : 0); };
}

TEST(PictureCompare, BlockMeansAgreeWithin8OnMostBlocksAndWithin24OnAll)
{
    struct Case {
        const char* name;
        Picture b;
        bool alike;
        bool plainClear;
    };
    const Picture scene = Make(Scene);
    const Case cases[] = {
        {"the same", scene, true, false},
        {"everything 8 brighter", Make([](uint32_t x, uint32_t y, uint32_t c) { return Scene(x, y, c) + 8; }), true,
         false},
        {"everything 9 brighter", Make([](uint32_t x, uint32_t y, uint32_t c) { return Scene(x, y, c) + 9; }), false,
         false},
        // Pixels apart but the same means: a dithered block against a flat one.
        {"dithered", Make([](uint32_t x, uint32_t y, uint32_t c) { return Scene(x, y, c) + ((x + y) % 2 ? 30 : -30); }),
         true, false},
        {"3 blocks off by 24", Make(BlocksOff(3, 24)), true, false},
        {"4 blocks off by 20", Make(BlocksOff(4, 20)), false, false},
        {"1 block off by 25", Make(BlocksOff(1, 25)), false, false},
        {"only one channel off",
         Make([](uint32_t x, uint32_t y, uint32_t c) { return Scene(x, y, c) + (c == 2) * 30; }), false, false},
        // An alpha channel beside the colour is not compared.
        {"with alpha", Make([](uint32_t x, uint32_t y, uint32_t c) { return c == 3 ? 0 : Scene(x, y, c); }, kSide, 4),
         true, false},
        {"a plain clear", Make([](uint32_t, uint32_t, uint32_t c) { return 51 * (static_cast<int>(c) + 1); }), false,
         true},
        {"another size", Make(Scene, 144), false, false},
        {"empty", Picture{}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureComparison comparison = ComparePictures(scene, c.b);
        EXPECT_EQ(comparison.Alike(), c.alike)
            << comparison.closeBlocks << " of " << comparison.blocks << " blocks close, worst " << comparison.worst;
        EXPECT_EQ(ComparePictures(c.b, scene).Alike(), c.alike) << "either way round";
        EXPECT_EQ(IsPlainClear(c.b), c.plainClear);
    }
    EXPECT_EQ(ComparePictures(scene, scene).blocks, 100u);
    // Blocks at the edges are partial: 150 x 150 makes 10 x 10 blocks still.
    const Picture odd = Make(Scene, 150);
    EXPECT_EQ(ComparePictures(odd, odd).blocks, 100u);
    EXPECT_TRUE(ComparePictures(odd, odd).Alike());
}

} // namespace
