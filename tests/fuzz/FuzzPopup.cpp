// Takes each input as a popup text and pages through it: byte 0 chooses the font kind (plain or
// charset), SetText or SetTextFormat and how many integers go with it; bytes 1 to 12 are three
// integers; bytes 13 to 28 are sixteen page turns (next, previous, close, or an id passed on);
// the rest is the text, little-endian 16-bit units. The pages are wrapped with the fixed-width
// test font, the labels overlay has three records and two sound names load.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/LittleEndian.h"
#include "core/WideString.h"
#include "tests/fuzz/FuzzScreenWorld.h"
#include "tests/support/RecordingAudioEngine.h"
#include "tests/support/TestFont.h"
#include "tests/ui/screens/MenuWorldDouble.h"
#include "ui/screens/PopupText.h"
#include "ui/text/StringTable.h"
#include "ui/text/SymbolTable.h"

namespace {

constexpr size_t kHead = 29;

struct PopupWorld {
    PopupWorld() : audio(world.Data()), font(world.Data()), menu(world.Data())
    {
        WorldData* wd = world.Data();
        GameData& gd = *wd->m_pGameData;
        FillBuiltInSymbols(gd.m_aSymbols);
        gd.m_nPopupBorder = 100;
        gd.m_nTextFlags = 12;
        gd.m_fSoundVolume = 1.0f;
        wd->m_wRealWidth = wd->m_wVirtualWidth = 1024;
        wd->m_wRealHeight = wd->m_wVirtualHeight = 768;
        StrCopyW(wd->m_szDataPath, MAX_PATH_CHARS, u"Data_full_Win32\\");
        MakeTestFont(font);
        gd.m_pFont = &font;
        wd->m_pWorld->m_pAudioEngine = &audio;
        audio.m_files = {u"Data_full_Win32\\s.wav", u"Data_full_Win32\\sounds/tuto1.wav"};
        menu.labels.records = {{CVector3(10.0f, 20.0f, 0.0f), 50, 0},
                               {CVector3(300.0f, 400.0f, 0.0f), 1200, 0},
                               {CVector3(0.0f, 0.0f, 0.0f), 30, LABEL_KIND_DIALOG_WIDTH}};
    }
    ~PopupWorld()
    {
        world.Data()->m_pWorld->m_pAudioEngine = nullptr;
        world.Data()->m_pGameData->m_pFont = nullptr;
        font.Release();
    }
    PopupWorld(const PopupWorld&) = delete;
    PopupWorld& operator=(const PopupWorld&) = delete;

    FuzzScreenWorld world;
    CRecordingAudioEngine audio;
    CVorelFont font;
    MenuWorldDouble menu;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHead)
        return 0;
    static PopupWorld state;
    WorldData* wd = state.world.Data();
    GameData& gd = *wd->m_pGameData;
    const uint8_t mode = data[0];
    gd.m_nFontType = (mode & 1) ? FONT_TYPE_CHARSET : FONT_TYPE_GLYPH;

    std::u16string text((size - kHead) / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[kHead + 2 * i] | data[kHead + 2 * i + 1] << 8);
    // A unit 0 ends the string as a strings file would.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    text += u'\0';
    const uint32_t offset = 0;
    gd.m_pStringsText = text.data();
    gd.m_pStringsOffsets = const_cast<uint32_t*>(&offset);
    gd.m_nStringsCount = 1;

    CPopupText popup(wd, &state.menu);
    popup.Init(CVector2(16.0f, 16.0f));
    const auto integer = [&](size_t k) { return static_cast<int32_t>(ReadLE32(data + 1 + 4 * k)); };
    switch ((mode >> 1) % 5) {
    case 0:
        popup.SetText(0, STRING_TABLE_MAIN);
        break;
    case 1:
        popup.SetTextFormat(0, STRING_TABLE_MAIN);
        break;
    case 2:
        popup.SetTextFormat(0, STRING_TABLE_MAIN, integer(0));
        break;
    case 3:
        popup.SetTextFormat(0, STRING_TABLE_MAIN, integer(0), integer(1));
        break;
    default:
        popup.SetTextFormat(0, STRING_TABLE_MAIN, integer(0), integer(1), integer(2));
        break;
    }
    popup.OnTextNext();
    static constexpr int32_t kIds[] = {NAV_NEXT, NAV_PREVIOUS, NAV_NEXT_WITH_CLOSE, NAV_CLOSE, 0, NAV_PLATFORM};
    for (size_t i = 0; i < 16; ++i) {
        const uint8_t turn = data[13 + i];
        if (turn & 0x80)
            popup.OnTextPrev();
        else if (turn & 0x40)
            popup.OnTextNext();
        else
            popup.Update(kIds[turn % std::size(kIds)], -72.0f);
        // A page lies inside the text, and the label is a record or none.
        if ((popup.m_pPage &&
             (popup.m_pPage < popup.m_wszText || popup.m_pPage >= popup.m_wszText + POPUP_TEXT_CHARS)) ||
            popup.m_nLabel < -1 || popup.m_nLabel >= 3)
            __builtin_trap();
        popup.RenderBackdrop(false, false, false);
        popup.RenderText();
    }
    popup.Unload();
    gd.m_pStringsText = nullptr;
    gd.m_pStringsOffsets = nullptr;
    gd.m_nStringsCount = 0;
    state.menu.labels.shown.clear();
    state.world.Forget();
    return 0;
}
