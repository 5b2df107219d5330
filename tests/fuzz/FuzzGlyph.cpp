// Reads each input as a ".glyph" table into a font's tables, then measures and wraps a text of
// every code with what was read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/WorldData.h"
#include "ui/text/VorelFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    auto world = std::make_unique<WorldData>();
    world->m_wVirtualWidth = 1024;
    world->m_wVirtualHeight = 768;
    // The tables as Create leaves them; no renderer is needed to read and measure.
    CVorelFont font(world.get());
    font.m_pGlyphRects = new GlyphRect[FONT_GLYPHS_PER_PAGE]();
    font.m_pHeader = new GlyphHeader[1]();
    font.m_nGlyphRects = FONT_GLYPHS_PER_PAGE;
    if (font.MakeGlyphTableFromAddress(data, static_cast<uint32_t>(size)) < 0)
        return 0;
    std::vector<char16_t> text;
    for (char16_t c = 1; c < 300; ++c)
        text.push_back(c);
    text.push_back(0);
    CVector3 extent;
    font.MeasureText(&extent, text.data(), 30.0f, 30.0f);
    std::vector<char16_t> wrapped(2 * text.size());
    font.WrapText(30.0f, 30.0f, text.data(), wrapped.data(), wrapped.size(), 200.0f, u' ', u"\u00AB", u"!?", true);
    return 0;
}
