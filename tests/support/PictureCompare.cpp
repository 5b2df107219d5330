/*
 * Measures how far two pictures differ by the means of their blocks, and tells whether a picture
 * is one flat colour. ComparePictures only gathers the figures; the verdict is
 * PictureComparison::Alike.
 */
#include "tests/support/PictureCompare.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kBlock = 16;
constexpr double kClose = 8.0;

} // namespace

PictureComparison ComparePictures(const Picture& a, const Picture& b)
{
    PictureComparison result;
    result.sameSize = a.IsWhole() && b.IsWhole() && a.width == b.width && a.height == b.height && a.channels >= 3 &&
                      b.channels >= 3 && a.width > 0 && a.height > 0;
    if (!result.sameSize)
        return result;
    for (uint32_t top = 0; top < a.height; top += kBlock) {
        for (uint32_t left = 0; left < a.width; left += kBlock) {
            // A width of 40 gives columns 0-15, 16-31 and 32-39; the mean below divides by the
            // block's real size.
            const uint32_t right = std::min(left + kBlock, a.width), bottom = std::min(top + kBlock, a.height);
            double sums[2][3] = {};
            for (uint32_t y = top; y < bottom; ++y)
                for (uint32_t x = left; x < right; ++x)
                    for (uint32_t c = 0; c < 3; ++c) {
                        sums[0][c] += a.At(x, y)[c];
                        sums[1][c] += b.At(x, y)[c];
                    }
            const double count = static_cast<double>((right - left) * (bottom - top));
            double block = 0.0;
            // Differences are taken between sums, so a pixel 16 brighter and another 16 darker
            // cancel out. The worst channel stands for the block.
            for (uint32_t c = 0; c < 3; ++c)
                block = std::max(block, std::abs(sums[0][c] - sums[1][c]) / count);
            ++result.blocks;
            if (block <= kClose)
                ++result.closeBlocks;
            result.worst = std::max(result.worst, block);
        }
    }
    return result;
}

bool IsPlainClear(const Picture& picture)
{
    if (!picture.IsWhole() || picture.pixels.empty())
        return true;
    const uint8_t* first = picture.pixels.data();
    // Steps by whole pixels and compares every channel, a fourth one included, unlike the
    // comparison above.
    for (size_t at = 0; at < picture.pixels.size(); at += picture.channels)
        if (std::memcmp(first, picture.pixels.data() + at, picture.channels) != 0)
            return false;
    return true;
}
