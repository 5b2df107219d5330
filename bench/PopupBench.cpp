// A popup's page turn: the page of a 4,000-unit text found, its markup read and the page wrapped
// into the popup at the game's width, against wrapping the same page with the font alone, which
// is the floor of any page turn. The font is the fixed-width test font on the recording renderer.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/WideString.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/TestFont.h"
#include "ui/screens/MenuWorld.h"
#include "ui/screens/PopupText.h"
#include "ui/text/StringTable.h"
#include "ui/text/SymbolTable.h"

namespace {

constexpr size_t kUnits = 4000;
constexpr float kSize = 16.0f;

// Words of two to nine letters with their spaces, the same every run.
std::u16string Page()
{
    std::u16string text;
    for (uint32_t word = 0; text.size() < kUnits; ++word) {
        const uint32_t letters = 2 + (word * 7 + 3) % 8;
        for (uint32_t i = 0; i < letters && text.size() < kUnits; ++i)
            text += static_cast<char16_t>(u'a' + (word + i) % 26);
        if (text.size() < kUnits)
            text += u' ';
    }
    return text;
}

// The game state a popup reads: the symbols, the no-break lists, the border and the string.
struct PopupScene {
    PopupScene() : font(world.Data()), text(Page())
    {
        WorldData* wd = world.Data();
        wd->m_pGameData = &game;
        FillBuiltInSymbols(game.m_aSymbols);
        StrCopyW(game.m_aNoBreakAfter, std::size(game.m_aNoBreakAfter), u"\u00AB");
        StrCopyW(game.m_aNoBreakBefore, std::size(game.m_aNoBreakBefore), u"!?:;,.\"')]}\u00BB");
        game.m_nPopupBorder = 100;
        game.m_nTextFlags = 12;
        MakeTestFont(font);
        game.m_pFont = &font;
        text += u'\0';
        game.m_pStringsText = text.data();
        game.m_pStringsOffsets = &offset;
        game.m_nStringsCount = 1;
    }
    ~PopupScene()
    {
        game.m_pFont = nullptr;
        font.Release();
        world.Data()->m_pGameData = nullptr;
    }
    PopupScene(const PopupScene&) = delete;
    PopupScene& operator=(const PopupScene&) = delete;

    float Width() { return static_cast<float>(world.Data()->m_wRealWidth - game.m_nPopupBorder); }

    CRecordingWorld world;
    GameData game{};
    CVorelFont font;
    std::u16string text;
    uint32_t offset = 0;
};

PopupScene& Scene()
{
    static PopupScene scene;
    return scene;
}

void BM_PopupPageTurn(benchmark::State& state)
{
    PopupScene& scene = Scene();
    CPopupText popup(scene.world.Data(), nullptr);
    popup.Init(CVector2(kSize, kSize));
    popup.SetText(0, STRING_TABLE_MAIN);
    for (auto _ : state) {
        popup.m_pNextPage = popup.m_wszText;
        benchmark::DoNotOptimize(popup.OnTextNext());
        benchmark::DoNotOptimize(popup.m_wszPage);
    }
    popup.Unload();
}

void BM_WrapTextAlone(benchmark::State& state)
{
    PopupScene& scene = Scene();
    const GameData& gd = scene.game;
    std::vector<char16_t> page(POPUP_TEXT_CHARS);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.font.WrapText(kSize, kSize, scene.text.c_str(), page.data(), page.size(),
                                                     scene.Width(), gd.m_aSymbols[SYMBOL_BREAK], gd.m_aNoBreakAfter,
                                                     gd.m_aNoBreakBefore, false));
        benchmark::DoNotOptimize(page.data());
    }
}

} // namespace

BENCHMARK(BM_PopupPageTurn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrapTextAlone)->Unit(benchmark::kMicrosecond);

BENCH_RATIO("popup page turn of 4,000 units / WrapText alone", "BM_PopupPageTurn", "BM_WrapTextAlone");
