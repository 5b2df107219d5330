// Reads each input as a ".charset" font on the recording renderer and, when it is taken, draws,
// measures, wraps and converts a text of every code of its pages and beyond.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/RecordingEngine.h"
#include "ui/text/VorelFontCharset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    CRecordingWorld world;
    CVorelFontCharset font(world.Data());
    if (font.Create(FONT_CREATE_SCREEN, 64) < 0 ||
        font.MakeFontCharsetFromAddress(data, static_cast<uint32_t>(size)) < 0) {
        font.Release();
        return 0;
    }
    std::vector<char16_t> text;
    for (uint32_t c = 1; c < static_cast<uint32_t>(font.m_nPages + 1) * 256 && c < 0x10000; c += 7)
        text.push_back(static_cast<char16_t>(c));
    text.push_back(0);
    CVector3 end, at(10, 20, 0);
    font.DrawText(&end, text.data(), &at, FONT_CENTER_X | FONT_SHADOW, 0xFFFFFFFFu, 30.0f, 30.0f, &at, nullptr, 0);
    std::vector<char16_t> wrapped(2 * text.size());
    font.WrapTextCharset(30.0f, 30.0f, text.data(), wrapped.data(), wrapped.size(), 300.0f, 32, nullptr, nullptr);
    font.WrapText(30.0f, 30.0f, text.data(), wrapped.data(), wrapped.size(), 300.0f, 32, nullptr, nullptr, false);
    font.ConvertIndexedToUnicode(text.data());
    font.Release();
    return 0;
}
