/*
 * Turns a picture into the bytes of a TGA file. Build checks the channels and sides, writes the
 * header and then passes the rows from the last to the first to AppendRow. AppendRow writes a row
 * plainly or as packets, and its colours go through AppendPixel in both cases. The image type in
 * the header and the form of the rows come from the same runLength flag, so the two must change
 * together.
 */
#include "tools/datakit/TgaWriter.h"

#include <cstring>

#include "core/LittleEndian.h"

namespace {

// Picture bytes come as R G B and are stored as B G R; the alpha byte is read only when there are
// four channels.
void AppendPixel(std::vector<uint8_t>& out, const uint8_t* rgba, uint32_t channels)
{
    out.push_back(rgba[2]);
    out.push_back(rgba[1]);
    out.push_back(rgba[0]);
    if (channels == 4)
        out.push_back(rgba[3]);
}

// Starts again at x = 0 for each row, which is what keeps packets from running across rows.
void AppendRow(std::vector<uint8_t>& out, const Picture& picture, uint32_t y, bool runLength)
{
    const uint32_t n = picture.channels;
    const auto same = [&](uint32_t a, uint32_t b) { return std::memcmp(picture.At(a, y), picture.At(b, y), n) == 0; };
    uint32_t x = 0;
    while (x < picture.width) {
        if (!runLength) {
            AppendPixel(out, picture.At(x++, y), n);
            continue;
        }
        uint32_t run = 1;
        // A packet covers at most 128 pixels, because its count has to fit in seven bits.
        while (x + run < picture.width && run < 128 && same(x, x + run))
            ++run;
        if (run >= 2) {
            // A run of 5 is stored as 132, and the longest, 128, as 255.
            out.push_back(static_cast<uint8_t>(127 + run));
            AppendPixel(out, picture.At(x, y), n);
            x += run;
            continue;
        }
        // Literal pixels until two equal neighbours start a run.
        uint32_t count = 1;
        // For the pixels A B C C, count stops at 2: C equals its right neighbour and is left to
        // start a run packet on the next pass. Pixel x itself is always literal, since the run
        // search above found no equal neighbour for it.
        while (x + count < picture.width && count < 128 &&
               !(x + count + 1 < picture.width && same(x + count, x + count + 1)))
            ++count;
        out.push_back(static_cast<uint8_t>(count - 1));
        for (uint32_t i = 0; i < count; ++i)
            AppendPixel(out, picture.At(x + i, y), n);
        x += count;
    }
}

} // namespace

bool TgaWriter::Build(const Picture& picture, bool runLength, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    if (!picture.IsWhole() || (picture.channels != 3 && picture.channels != 4)) {
        error = "a TGA picture has 3 or 4 channels and pixels for every one of them";
        return false;
    }
    // Checked before the casts below, which would silently cut a larger side to its low 16 bits.
    if (picture.width > 0xFFFF || picture.height > 0xFFFF) {
        error = "a TGA side is at most 65535";
        return false;
    }
    const uint8_t header[12] = {0, 0, static_cast<uint8_t>(runLength ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    out.assign(header, header + sizeof(header));
    AppendLE16(out, static_cast<uint16_t>(picture.width));
    AppendLE16(out, static_cast<uint16_t>(picture.height));
    out.push_back(static_cast<uint8_t>(picture.channels * 8));
    // Alpha bits in the low nibble; origin bit clear, so the first row is the bottom one.
    out.push_back(picture.channels == 4 ? 0x08 : 0x00);
    for (uint32_t row = 0; row < picture.height; ++row)
        AppendRow(out, picture, picture.height - 1 - row, runLength);
    return true;
}
