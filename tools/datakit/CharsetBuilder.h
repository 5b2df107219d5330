// Builds a charset font from a TrueType file: each page's code list is rasterised with the
// font's own rasteriser into a 1024 x H picture (R G B 255, alpha = coverage) and the ".charset"
// file is written with one picture per page (T = P).
//
//   std::vector<CharsetPageCodes> pages(2);
//   pages[0].mask = 0x1F;                        // Latin-1 as identity
//   for (char16_t c = 0; c < 256; ++c) pages[0].codes.push_back(c);
//   pages[0].blank = {0, 10, 13};                // terminator, line feed, carriage return
//   pages[1].mask = 2;                           // Cyrillic
//   for (char16_t c = 0x400; c < 0x460; ++c) pages[1].codes.push_back(c);
//   CharsetBuild built;
//   std::string error;
//   if (!CharsetBuilder::Build("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 30, 3, pages, built, error))
//       ...;
//   // built.charset: the ".charset" bytes; built.pages[p]: the PNG of page p.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CharsetPageCodes {
    int32_t mask = 0;            // language charset mask of the page
    std::vector<char16_t> codes; // the code table: entry i is the Unicode character of glyph index i (<= 256)
    std::vector<uint16_t> blank; // glyph indices that get no glyph (an empty rectangle) though listed
};

struct CharsetBuild {
    std::vector<uint8_t> charset;            // the ".charset" file
    std::vector<std::vector<uint8_t>> pages; // the PNG of each page, in page order
    std::vector<uint32_t> heights;           // the picture height H of each page
};

class CharsetBuilder {
public:
    // Rasterises every page at pixelSize (1 to 255) with spacing added to each glyph's rectangle.
    // False with a reason in error for an unreadable face, a bad size, no pages, more than 256
    // pages or codes, or a blank index outside the page's code list.
    static bool Build(const std::string& ttfPath, uint8_t pixelSize, uint8_t spacing,
                      const std::vector<CharsetPageCodes>& pages, CharsetBuild& out, std::string& error);
};
