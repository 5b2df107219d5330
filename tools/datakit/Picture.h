// A picture as the picture writers take it: rows from the top down, without padding, with
// channels grey, grey + alpha, R G B or R G B A. Each writer puts the rows in its format's order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    std::vector<uint8_t> pixels;

    // Every channel c of pixel (x, y), y = 0 being the top row, set to value(x, y, c).
    static Picture Make(uint32_t width, uint32_t height, uint32_t channels,
                        const std::function<uint8_t(uint32_t x, uint32_t y, uint32_t c)>& value);

    size_t Offset(uint32_t x, uint32_t y) const { return (static_cast<size_t>(y) * width + x) * channels; }
    const uint8_t* At(uint32_t x, uint32_t y) const { return pixels.data() + Offset(x, y); }
    uint8_t* At(uint32_t x, uint32_t y) { return pixels.data() + Offset(x, y); }
    // Whether the size, channel count and pixel bytes agree.
    bool IsWhole() const;
};
