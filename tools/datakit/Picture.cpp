/*
 * Fills and checks pixel buffers that hold rows from the top, pixels from the left and channels
 * side by side, the order Offset counts in.
 */
#include "tools/datakit/Picture.h"

Picture Picture::Make(uint32_t width, uint32_t height, uint32_t channels,
                      const std::function<uint8_t(uint32_t, uint32_t, uint32_t)>& value)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.channels = channels;
    // Widened before multiplying, so the product is not cut to 32 bits where size_t is larger.
    picture.pixels.resize(static_cast<size_t>(width) * height * channels);
    uint8_t* at = picture.pixels.data();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                *at++ = value(x, y, c);
    return picture;
}

// PngWriter relies on this before it indexes pixels or looks up a colour type by channel count.
bool Picture::IsWhole() const
{
    return channels >= 1 && channels <= 4 && width > 0 && height > 0 &&
           pixels.size() == static_cast<uint64_t>(width) * height * channels;
}
