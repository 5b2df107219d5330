// Rasterises each input as a TrueType face, 32 to 287 at 30 pixels, into a font on the recording
// renderer, and draws a line with it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/RecordingEngine.h"
#include "ui/text/VorelFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    CRecordingWorld world;
    CVorelFont font(world.Data());
    if (font.Create(FONT_CREATE_SCREEN, 64) < 0)
        return 0;
    if (font.MakeFontTTFFromAddress(u"fuzz.ttf", data, static_cast<uint32_t>(size), 30, 3) >= 0) {
        std::vector<char16_t> text;
        for (char16_t c = 32; c < 256; c += 3)
            text.push_back(c);
        text.push_back(0);
        CVector3 end, at(10, 20, 0);
        font.DrawText(&end, text.data(), &at, 0, 0xFFFFFFFFu, 30.0f, 30.0f, nullptr, nullptr, 0);
    }
    font.Release();
    return 0;
}
