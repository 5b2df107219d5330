// A charset font of fixed-width glyphs for the world's tests: every glyph of every page is a
// 16 x 16 cell of a 256 x 256 picture with pixel size 16, so a character advances by the size
// it is drawn at.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/datakit/CharsetWriter.h"
#include "tools/datakit/PakWriter.h"
#include "tools/datakit/Picture.h"
#include "tools/datakit/PngWriter.h"
#include "tools/datakit/StringsFileWriter.h"

struct TestCharsetPage {
    int32_t mask;
    std::vector<char16_t> codes; // glyph index i draws codes[i]
};

// Latin-1 as identity on page 0 (index 0, 10 and 13 without a glyph), Cyrillic on page 1.
inline std::vector<TestCharsetPage> LatinCyrillicPages(int32_t latinMask = 0x1F)
{
    std::vector<TestCharsetPage> pages(2);
    pages[0].mask = latinMask;
    for (char16_t c = 0; c < 256; ++c)
        pages[0].codes.push_back(c);
    pages[1].mask = 2;
    for (char16_t c = 0x400; c < 0x460; ++c)
        pages[1].codes.push_back(c);
    return pages;
}

inline bool HasTestGlyph(size_t page, size_t index) { return page > 0 || (index >= 32 && index != 127); }

inline std::vector<uint8_t> TestCharsetFile(const std::vector<TestCharsetPage>& pages)
{
    std::vector<CharsetWriterPage> written;
    for (size_t p = 0; p < pages.size(); ++p) {
        CharsetWriterPage page;
        page.mask = pages[p].mask;
        page.codes = pages[p].codes;
        for (size_t i = 0; i < 256; ++i) {
            const float u = static_cast<float>(i % 16) / 16.0f;
            const float v = static_cast<float>(i / 16) / 16.0f;
            page.rects.push_back(i < pages[p].codes.size() && HasTestGlyph(p, i)
                                     ? GlyphRect{u, v, u + 1.0f / 16.0f, v + 1.0f / 16.0f}
                                     : GlyphRect{0.0f, 0.0f, 0.0f, 0.0f});
        }
        page.header = GlyphHeader{16, {0, 0, 0}, 256.0f, 256.0f};
        written.push_back(page);
    }
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CharsetWriter::Build(written, static_cast<int32_t>(pages.size()), bytes, error)) << error;
    return bytes;
}

// Unicode -> font code of every glyph of the pages.
inline FontCodeMap TestCharsetCodes(const std::vector<TestCharsetPage>& pages)
{
    FontCodeMap codes;
    for (size_t p = 0; p < pages.size(); ++p)
        for (size_t i = 0; i < pages[p].codes.size(); ++i)
            if (HasTestGlyph(p, i))
                codes.emplace(pages[p].codes[i], static_cast<char16_t>(p * 256 + i));
    return codes;
}

// A small white picture, as a page picture.
inline std::vector<uint8_t> TestPagePicture()
{
    const Picture picture = Picture::Make(16, 16, 4, [](uint32_t, uint32_t, uint32_t) -> uint8_t { return 255; });
    std::vector<uint8_t> png;
    std::string error;
    EXPECT_TRUE(PngWriter::Build(picture, PngWriterOptions{}, png, error)) << error;
    return png;
}

// The font file and its page pictures, under the compiled-in names by default.
inline void AddTestCharset(PakWriter& pak, const std::vector<TestCharsetPage>& pages,
                           const std::string& file = "fonts/times.desktop.charset",
                           const std::string& pagePrefix = "fonts/times.desktop.")
{
    pak.Add(file, TestCharsetFile(pages));
    for (size_t p = 0; p < pages.size(); ++p)
        pak.Add(pagePrefix + std::to_string(p) + ".png", TestPagePicture());
}

// The symbol file of a test charset: Latin-1 on page 0.
inline std::vector<uint8_t> TestSymbols(const FontCodeMap& codes)
{
    FontCodeMap latin;
    for (const auto& [c, code] : codes)
        if (c < 256)
            latin.emplace(c, code);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(StringsFileWriter::BuildSymbols(latin, bytes, error)) << error;
    return bytes;
}
