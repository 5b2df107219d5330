/*
 * Checks the picture's shape, then copies its rows in reverse order.
 */
#include "tools/datakit/RawWriter.h"

bool RawWriter::Build(const Picture& picture, std::vector<uint8_t>& out, std::string& error)
{
    // Cleared before the check, so a refused picture leaves out empty.
    out.clear();
    if (!picture.IsWhole() || picture.width != kSide || picture.height != kSide || picture.channels != 3) {
        error = "a RAW picture is 256 x 256 pixels of R G B";
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(kSide) * 3;
    out.reserve(rowBytes * kSide);
    for (uint32_t row = 0; row < kSide; ++row) {
        // Output row 0 takes picture row 255.
        const uint8_t* from = picture.At(0, kSide - 1 - row);
        out.insert(out.end(), from, from + rowBytes);
    }
    return true;
}
