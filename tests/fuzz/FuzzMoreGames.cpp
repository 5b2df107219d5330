// Takes each input as the more-games settings file, after a part of the game settings: the bytes
// up to the first NUL go before the compiled-in game text's [MORE_GAMES] (a [MORE_GAMES] there
// hides the built-in one), the rest is the more-games file. Loads the screen on the recording renderer with the
// fixed-width test font and an atlas of 800 x 1600, then clicks its tiles, turns its pages and
// detail texts, draws it and unloads it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/DefaultSettingsTexts.h"
#include "core/MemoryParameterFile.h"
#include "core/PackedParameterFile.h"
#include "core/WideString.h"
#include "engine/render/3DContainer.h"
#include "tests/fuzz/FuzzScreenWorld.h"
#include "tests/support/TestFont.h"
#include "tests/ui/screens/MenuWorldDouble.h"
#include "tools/datakit/PakWriter.h"
#include "ui/screens/MoreGamesScreen.h"
#include "ui/screens/PopupText.h"
#include "ui/text/StringTable.h"
#include "ui/text/SymbolTable.h"

namespace {

// The entry the settings reader asks for is the whole input's second part.
size_t g_moreGamesSize = 0;

RESULT WholeFile(const char16_t* /*name*/, PackerFile* packer)
{
    if (std::fseek(packer->m_pFile, 0, SEEK_SET) != 0)
        return ERR_FAILED;
    packer->m_dwEntrySize = static_cast<uint32_t>(g_moreGamesSize);
    return 0;
}

struct MoreGamesWorld {
    MoreGamesWorld() : font(world.Data()), menu(world.Data())
    {
        WorldData* wd = world.Data();
        GameData& gd = *wd->m_pGameData;
        FillBuiltInSymbols(gd.m_aSymbols);
        gd.m_vMenuFontSize = gd.m_vMoreGamesFontSize = CVector2(16.0f, 16.0f);
        gd.m_nPopupBorder = 100;
        gd.m_nTextFlags = 12;
        gd.m_bWebLinks = 1;
        StrCopyW(gd.m_wszAppName, APP_NAME_CHARS, u"Tarvimond");
        MakeTestFont(font);
        gd.m_pFont = &font;

        // Both names the settings may give the atlas, as fake pictures of an archive.
        PakWriter pak;
        CRecordingEngine& engine = world.Engine();
        engine.m_bFakePictures = true;
        for (const char* name : {"textures.Desktop/more_games.png", "more_games.png"}) {
            pak.Add(name, std::string_view("p"));
            const std::string narrow(name);
            engine.m_fakePictures[std::u16string(narrow.begin(), narrow.end())] = {800, 1600, 32};
        }
        const auto path = std::filesystem::temp_directory_path() / ("fuzz_moregames_" + std::to_string(getpid()));
        std::string error;
        const std::string text = path.string();
        pak.WriteFile(std::u16string(text.begin(), text.end()), error);
        wd->m_Packer.m_pFile = std::fopen(text.c_str(), "rb");
        std::filesystem::remove(path);
        wd->m_pfnPackerLookup = &LookupEntry;

        // Captions short and long, details of pages with markup.
        const std::u16string strings[] = {u"Short",
                                          u"\\L=1,S=../x.wav\\About one#More#",
                                          u"A caption far longer than any tile has room for at all",
                                          u"#Two|lines%s%n",
                                          u"",
                                          u"\\S=s.wav\\"};
        for (const std::u16string& s : strings) {
            offsets.push_back(static_cast<uint16_t>(text16.size()));
            text16 += s;
            text16 += u'\0';
        }
        gd.m_pMoreGamesText = text16.data();
        gd.m_pMoreGamesOffsets = offsets.data();
        gd.m_nMoreGamesCount = static_cast<int32_t>(offsets.size());
        menu.labels.records = {{CVector3(0.0f, 0.0f, 0.0f), 40, 0}};
    }
    ~MoreGamesWorld()
    {
        WorldData* wd = world.Data();
        if (wd->m_Packer.m_pFile)
            std::fclose(wd->m_Packer.m_pFile);
        wd->m_Packer.m_pFile = nullptr;
        wd->m_pGameData->m_pFont = nullptr;
        font.Release();
    }
    MoreGamesWorld(const MoreGamesWorld&) = delete;
    MoreGamesWorld& operator=(const MoreGamesWorld&) = delete;

    FuzzScreenWorld world;
    CVorelFont font;
    MenuWorldDouble menu;
    std::u16string text16;
    std::vector<uint16_t> offsets;
};

// The compiled-in game text's [MORE_GAMES] section alone: every setting is found by a scan from
// the text's start, and the screen reads a few for each entry.
const std::string& CompiledMoreGames()
{
    static const std::string section = [] {
        const SettingsText compiled = GetGameDefaultsText();
        const std::string text(compiled.m_pData, compiled.m_nSize);
        const size_t start = text.find("[MORE_GAMES]");
        const size_t end = start == std::string::npos ? start : text.find("\n[", start);
        return start == std::string::npos ? std::string() : text.substr(start, end - start);
    }();
    return section;
}

// One frame of the screen with this navigation input and, when given, a click on a tile.
void Frame(CMoreGamesScreen& screen, MoreGamesWorld& state, int32_t navigation, const C3DContainer* tile)
{
    WorldData* wd = state.world.Data();
    state.menu.dialog.navigation = navigation;
    if (tile) {
        wd->m_vMouseDown = wd->m_vMouse = CVector2(tile->m_vPosition.x, tile->m_vPosition.y);
        wd->m_abMouseReleased[0] = 1;
    }
    screen.Update();
    screen.Render();
    wd->m_abMouseReleased[0] = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MoreGamesWorld state;
    WorldData* wd = state.world.Data();
    GameData& gd = *wd->m_pGameData;

    size_t split = 0;
    while (split < size && data[split] != 0)
        ++split;
    const std::string gameText = std::string(reinterpret_cast<const char*>(data), split) + CompiledMoreGames();
    CMemoryParameterFile gameParams(gameText.data(), gameText.size());
    CParameterReader* before = wd->m_pGameParams;
    wd->m_pGameParams = &gameParams;

    std::vector<uint8_t> moreGames(data + (split < size ? split + 1 : size), data + size);
    g_moreGamesSize = moreGames.size();
    FILE* file = moreGames.empty() ? nullptr : fmemopen(moreGames.data(), moreGames.size(), "rb");
    PackerFile packer{};
    packer.m_pFile = file;
    CPackedParameterFile params(u"HiddenObjects.MoreGames.Win32.ini", &WholeFile, &packer);
    gd.m_pMoreGamesParams = file ? &params : nullptr;

    CMoreGamesScreen screen(wd, &state.menu);
    if (screen.Load() >= 0) {
        const auto firstTile = [&]() -> const C3DContainer* {
            if (!screen.m_pPagesContainer)
                return nullptr;
            for (const PointerListNode* p = screen.m_pPagesContainer->m_listChildren.Head(); p; p = p->m_pNext) {
                const auto* page = reinterpret_cast<const C3DContainer*>(p->m_nValue);
                if (page->m_bVisible && page->m_listChildren.Head())
                    return reinterpret_cast<const C3DContainer*>(page->m_listChildren.Head()->m_nValue);
            }
            return nullptr;
        };
        static constexpr int32_t kScript[] = {
            NAV_NEXT_WITH_CLOSE,    -1, NAV_PLATFORM, NAV_NEXT, NAV_PREVIOUS, NAV_NEXT, NAV_NEXT, NAV_PREVIOUS,
            NAV_COLLECTION_CENTRED, -1, NAV_NEXT,     NAV_NEXT, NAV_NEXT};
        for (const int32_t step : kScript) {
            Frame(screen, state, step < 0 ? 0 : step, step < 0 ? firstTile() : nullptr);
            if (screen.m_nDetail < -1 || screen.m_nDetail >= screen.m_nEntryCount || screen.m_nPage < 0 ||
                (screen.m_nPageCount > 0 && screen.m_nPage >= screen.m_nPageCount) ||
                screen.m_nEntryCount > MORE_GAMES_MAX_ENTRIES)
                __builtin_trap();
        }
    }
    screen.Unload();
    gd.m_pMoreGamesParams = nullptr;
    if (file)
        std::fclose(file);
    wd->m_pGameParams = before;
    state.menu.pages.clear();
    state.world.Forget();
    return 0;
}
