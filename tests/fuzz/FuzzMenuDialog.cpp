// Reads each input as the body of the menu dialog's file, then shows every dialog of the
// catalogue, clicked and typed into. The first byte chooses the state of the game (web scoring,
// more games, full screen, the charset font, the languages, a started game), the second the place
// of the click, the first character typed and how many characters each frame brings; the others
// typed are drawn from the input's bytes. Each dialog gets a few characters with the click, some
// around a Return, and a full frame whose count claims more than a frame holds. The pictures are
// fakes found under any name, the strings a table with line breaks, the font the fixed-width test
// font.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/DefaultSettingsTexts.h"
#include "core/MemoryParameterFile.h"
#include "core/WideString.h"
#include "tests/fuzz/FuzzScreenWorld.h"
#include "tests/support/TestFont.h"
#include "tests/ui/screens/MenuDialogData.h"
#include "ui/screens/MenuDialog.h"
#include "ui/text/SymbolTable.h"

namespace {

RESULT AnyEntry(const char16_t* name, PackerFile* packer)
{
    StrCopyW(packer->m_szEntryName, MAX_PATH_CHARS, name);
    packer->m_dwEntrySize = 0;
    return 0;
}

class DialogWorld {
public:
    DialogWorld() : m_params(GetGameDefaultsText().m_pData, GetGameDefaultsText().m_nSize)
    {
        WorldData* wd = m_screens.Data();
        wd->m_pGameParams = &m_params;
        wd->m_pfnPackerLookup = &AnyEntry;
        CRecordingEngine& engine = *static_cast<CRecordingEngine*>(wd->m_pWorld->m_p3DEngine);
        engine.m_bFakePictures = true;
        for (const char* name : kDialogPictures)
            engine.m_fakePictures[Utf8ToUtf16(name)] = {16, 16, 32};
        for (const char* name : kCreditsLogos)
            engine.m_fakePictures[Utf8ToUtf16(name)] = {64, 64, 32};
        MakeTestFont(m_font);
        GameData& gd = Game();
        gd.m_pFont = &m_font;
        gd.m_vMenuFontSize = gd.m_vGameFontSize = CVector2(16.0f, 16.0f);
        gd.m_fSoundVolume = gd.m_fMusicVolume = 1.0f;
        std::vector<std::u16string> strings;
        strings.reserve(120);
        for (int i = 0; i < 120; ++i)
            strings.push_back(i % 3 ? u"row " + Utf8ToUtf16(std::to_string(i)) : u"two|lines");
        m_strings = std::make_unique<TestStringTable>(gd, strings);
    }

    WorldData* Data() { return m_screens.Data(); }
    GameData& Game() { return *Data()->m_pGameData; }
    FuzzScreenWorld& Screens() { return m_screens; }

private:
    FuzzScreenWorld m_screens;
    CMemoryParameterFile m_params;
    CVorelFont m_font{m_screens.Data()};
    std::unique_ptr<TestStringTable> m_strings;
};

// What the fields take and refuse: letters, digits, the e-mail's marks, a space, a quote mark, a
// letter of the name field alone, one of none, backspace and delete.
constexpr char16_t TYPED_POOL[] = u"aZ9@.-_+ \"\u00E9~\b\u007F";
constexpr size_t TYPED_POOL_SIZE = sizeof(TYPED_POOL) / sizeof(TYPED_POOL[0]) - 1;
constexpr char16_t RETURN = 13;

// One frame's characters: the k-th from the byte at (from + k) of the input.
void Type(WorldData* wd, const uint8_t* data, size_t size, size_t from, int count)
{
    for (int k = 0; k < count && k < TYPED_CHARS; ++k)
        wd->m_awTyped[k] = TYPED_POOL[data[(from + static_cast<size_t>(k)) % size] % TYPED_POOL_SIZE];
    wd->m_nTypedCount = static_cast<uint8_t>(count);
}

// A field never holds more than it takes, however much was typed.
void CheckField(const CMenuDialog& dialog)
{
    const size_t limit = dialog.m_nDialog == DIALOG_EMAIL ? 30 : 12;
    if (dialog.m_pInputElement && StrLenW(dialog.m_wszInput) > limit)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static DialogWorld world;
    WorldData* wd = world.Data();
    GameData& gd = world.Game();
    const uint8_t state = data[0], input = data[1];
    gd.m_bWebScoring = gd.m_bAccountRegistered = state & 1;
    gd.m_bMoreGames = gd.m_bWebLinks = (state >> 1) & 1;
    wd->m_bFullscreen = (state >> 2) & 1;
    gd.m_nFontType = state & 8 ? FONT_TYPE_CHARSET : FONT_TYPE_TTF;
    FillBuiltInSymbols(gd.m_aSymbols);
    gd.m_nLanguagesAvailable = 0;
    for (int l = 0; l < LANGUAGE_SLOTS; ++l)
        gd.m_nLanguagesAvailable += gd.m_abLanguageAvailable[l] = (state >> 4) > l ? 1 : 0;
    gd.m_aProfiles[MODE_NORMAL][0].m_bStarted = gd.m_aProfiles[MODE_TIMED][0].m_bFinished = state >> 7;

    FakeMenuWorld menu(gd);
    CMenuDialog dialog(wd, &menu);
    CMemoryStream stream(STREAM_READ, data + 2, size - 2);
    if (stream.Open() >= 0 && dialog.LoadFromRaw(&stream) >= 0 && dialog.Load() >= 0) {
        const size_t from = 2 + static_cast<size_t>(input);
        const int before = input % 13;
        for (int32_t d = 0; d <= DIALOG_LANGUAGES; ++d) {
            dialog.ShowDialog(d);
            dialog.Update();
            // The click, with the input's character and a few after it.
            wd->m_vMouseDown = wd->m_vMouse = CVector2(512.0f, static_cast<float>(input) * 3.0f);
            wd->m_abMouseReleased[0] = 1;
            Type(wd, data, size, from + static_cast<size_t>(d), 1 + input % 8);
            wd->m_awTyped[0] = static_cast<char16_t>(input & 0x7F);
            dialog.Render();
            wd->m_abMouseReleased[0] = 0;
            CheckField(dialog);
            // Some before a Return, which commits the field, and more after it.
            Type(wd, data, size, from + 3 * static_cast<size_t>(d), before + 1 + 20);
            wd->m_awTyped[before] = RETURN;
            dialog.Render();
            CheckField(dialog);
            // A whole frame and a count past it, into what the Return left.
            Type(wd, data, size, from + 5 * static_cast<size_t>(d), TYPED_CHARS);
            wd->m_nTypedCount = static_cast<uint8_t>(TYPED_CHARS + 1 + input % (255 - TYPED_CHARS));
            dialog.Render();
            CheckField(dialog);
            wd->m_nTypedCount = 0;
            dialog.HideNavButtons();
            dialog.ShowNavButtons(true, true, true);
            dialog.UpdateNavButtons();
            dialog.RenderNavButtons();
        }
        if (dialog.LoadCredits() >= 0)
            dialog.RenderCredits();
    }
    dialog.Unload();
    world.Screens().Forget();
    return 0;
}
