// The toolbar, the menubar and the hint on a real window through each renderer module, read back
// pixel by pixel. The window is 320 x 240; the game text gives a bar 40 high, a menubar 40 wide
// with buttons 32 wide at (20, 40), (20, 80) and (20, 120), items from x 50, and the hint's timer
// at (290, 210) with a sprite 64 wide. Every picture is solid, the test font's glyphs too.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DefaultSettingsTexts.h"
#include "core/GameData.h"
#include "core/MemoryParameterFile.h"
#include "game/levels/Hint.h"
#include "game/levels/Toolbar.h"
#include "tests/support/ModuleGLTest.h"
#include "tools/datakit/PngWriter.h"

namespace {

// Draws the HUD's bands and hint from generated solid pictures, so that one pixel read inside a
// shape tells which picture, atlas cell or background is there. The fixture packs the pictures,
// joins its settings to the defaults and points the shared game data at a font and a one-string
// table. Each test then loads its object, brings its state up to date and renders it, reading the
// pixels between BeginRender and EndRender.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kClear = 0xFF336699u;

using Pixel = FramePixel;

constexpr Pixel kBar{120, 80, 40};
constexpr Pixel kMenubar{40, 120, 80};
constexpr Pixel kSprite{250, 240, 100};
// The buttons' 2 x 2 atlas and the timer's 4 x 4, cell by cell.
constexpr Pixel kButtons[4] = {{220, 40, 40}, {40, 200, 60}, {50, 70, 230}, {230, 210, 40}};
// The channels stay within a byte for cells 0 to 15: red runs from 10 up to 235 and blue from 240
// down to 15. Cell 5 is {85, 60, 165}.
Pixel TimerCell(uint32_t i) { return {static_cast<uint8_t>(10 + 15 * i), 60, static_cast<uint8_t>(240 - 15 * i)}; }

// Cells are numbered row by row, and the row is cut to a whole number before it is multiplied by
// cells. With side 64 and cells 2, pixel (40, 10) gives row 20 / 64 = 0 and column 80 / 64 = 1, so
// cell 1.
std::vector<uint8_t> Png(uint32_t side, uint32_t cells, const std::function<Pixel(uint32_t)>& cell)
{
    const Picture picture = Picture::Make(side, side, 3, [&](uint32_t x, uint32_t y, uint32_t c) {
        const Pixel p = cell((y * cells / side) * cells + x * cells / side);
        return static_cast<uint8_t>(c == 0 ? p.r : c == 1 ? p.g : p.b);
    });
    std::vector<uint8_t> out;
    std::string error;
    // An ASSERT macro needs a function that returns void, so a failed build is reported here and
    // the bytes are returned all the same.
    EXPECT_TRUE(PngWriter::Build(picture, {}, out, error)) << error;
    return out;
}

constexpr const char* kGameText =
    "[TOOLBAR]\r\n"
    "TOOLBAR_TEXTURE_FILE_NAME = textures/bar.320x40.png\r\n"
    "TOOLBAR_TEXT_SIZE_START_X = 50\r\n"
    "TOOLBAR_TEXT_SIZE_SEPARATOR_X = 10\r\n"
    "TOOLBAR_TEXT_SIZE_WIDTH_MAX_X = 300\r\n"
    "[MENUBAR]\r\n"
    "MENUBAR_TEXTURE_FILE_NAME = textures/side.40x240.png\r\n"
    "BUTTONS_MENU_TEXTURE_FILE_NAME = textures/buttons.png\r\n"
    "BUTTON_WIDTH = 32\r\n"
    "MENU_BUTTON_POS_X = 20\r\nMENU_BUTTON_POS_Y = 40\r\n"
    "ZOOM_BUTTON_POS_X = 20\r\nZOOM_BUTTON_POS_Y = 80\r\n"
    "TUTO_BUTTON_POS_X = 20\r\nTUTO_BUTTON_POS_Y = 120\r\n"
    "[HINT]\r\n"
    "TIMER_TEXTURE_FILE_NAME = textures/timer.png\r\n"
    "TIMER_WIDTH = 32\r\nTIMER_POS_X = 290\r\nTIMER_POS_Y = 210\r\n"
    "HINT_TEXTURE_FILE_NAME = textures/hint.png\r\n"
    "HINT_WIDTH = 64\r\n";

class HudGLTest : public ModuleGLTest {
protected:
    HudGLTest() : ModuleGLTest(u"HUD GL Test", kWidth, kHeight, kClear) {}

    void SetUp() override
    {
        ModuleGLTest::SetUp();
        // A skip or a fatal failure in the base ends the base's SetUp but not this one, so it is
        // tested before the state is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        WorldData* wd = Data();
        PakWriter pak;
        pak.Add("textures/bar.320x40.png", Png(16, 1, [](uint32_t) { return kBar; }));
        pak.Add("textures/side.40x240.png", Png(16, 1, [](uint32_t) { return kMenubar; }));
        pak.Add("textures/buttons.png", Png(64, 2, [](uint32_t i) { return kButtons[i]; }));
        pak.Add("textures/timer.png", Png(128, 4, TimerCell));
        pak.Add("textures/hint.png", Png(16, 1, [](uint32_t) { return kSprite; }));
        m_state->UseArchive(pak);
        const SettingsText defaults = GetGameDefaultsText();
        m_text = std::string(kGameText) + std::string(defaults.m_pData, defaults.m_nSize);
        m_params = std::make_unique<CMemoryParameterFile>(m_text.data(), m_text.size());
        wd->m_pGameParams = m_params.get();
        GameData& gd = m_state->Game();
        ASSERT_EQ(LoadFont(), 0);
        gd.m_pFont = &Font();
        gd.m_vToolbarFontSize = gd.m_vGameFontSize = CVector2(16.0f, 16.0f);
        gd.m_nTextColor = 0x00FFFFFFu;
        // The table is one string with its terminator, starting at offset 0. The game data gets
        // raw pointers into both members, so neither may be resized while a test runs.
        m_strings = std::u16string(u"coin") + u'\0';
        m_offsets = {0};
        gd.m_pStringsText = m_strings.data();
        gd.m_pStringsOffsets = m_offsets.data();
        gd.m_nStringsCount = 1;
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp was skipped or failed, so the state may not exist. The
        // font and the parameters are not the state's own, and its pointers to them are cleared
        // before the base tears down.
        if (m_state) {
            m_state->Game().m_pFont = nullptr;
            Data()->m_pGameParams = nullptr;
        }
        ModuleGLTest::TearDown();
    }

    std::string m_text;
    std::unique_ptr<CMemoryParameterFile> m_params;
    std::u16string m_strings;
    std::vector<uint32_t> m_offsets;
};

// The item "coin" at 16 x 16 a glyph spans x 50 to 114 and y 212 to 228, over the bar.
TEST_P(HudGLTest, TheBandsTheirButtonsAndAnItemText)
{
    CToolbar toolbar(Data());
    ASSERT_EQ(toolbar.Load(), 0);
    toolbar.m_nMaxVisible = 4;
    toolbar.AddItem(0, false);
    toolbar.Update();
    toolbar.UpdateMenubarButtons();

    ASSERT_EQ(Engine().BeginRender(), 0);
    toolbar.RenderBar();
    toolbar.RenderItems();
    toolbar.RenderMenubar();
    ExpectAt(200, 230, kBar);
    ExpectAt(200, 202, kBar);
    // The bar's top edge is at 240 - 40 = 200: two pixels below it is the bar, two above it the
    // background.
    ExpectAt(200, 198, {0x33, 0x66, 0x99});
    ExpectAt(60, 220, {255, 255, 255});
    ExpectAt(110, 220, {255, 255, 255});
    ExpectAt(120, 220, kBar);
    // Below the last button, which ends at 120 + 16 = 136, the menubar's own picture shows.
    ExpectAt(30, 180, kMenubar);
    ExpectAt(20, 40, kButtons[0]);
    ExpectAt(20, 80, kButtons[1]); // the zoom, not locked
    ExpectAt(20, 120, kButtons[3]);
    ExpectAt(100, 100, {0x33, 0x66, 0x99});
    EXPECT_EQ(Engine().EndRender(), 0);
    EXPECT_EQ(toolbar.Unload(), 0);
}

// The timer shows its segment's cell, and the sprite covers its place once faded in.
TEST_P(HudGLTest, TheHintTimerAndItsSprite)
{
    CHint hint(Data());
    ASSERT_EQ(hint.Load(), 0);
    hint.m_nHintCount = 1;
    hint.m_fChargeTotal = 28.0f;
    for (int i = 0; i < 10; ++i)
        hint.UpdateCharge();
    ASSERT_EQ(hint.m_nSegment, 5);
    hint.StartEffect(CVector3(160.0f, 100.0f, 0.0f));
    // The sprite's exact colour is expected below, so the fade has to be over before the frame is
    // drawn.
    while (hint.m_nEffectState == HINT_EFFECT_FADE_IN)
        hint.UpdateEffect();

    ASSERT_EQ(Engine().BeginRender(), 0);
    hint.RenderTimer(0.0f);
    hint.RenderEffect();
    // The timer is centred on its position and covers (274, 194) to (306, 226). These two points
    // lie four pixels inside opposite corners, away from the counter in the middle.
    ExpectAt(278, 198, TimerCell(5));
    ExpectAt(302, 222, TimerCell(5));
    ExpectAt(290, 210, {255, 255, 255}); // the counter over it
    ExpectAt(160, 100, kSprite);
    // The sprite reaches 32 pixels below its centre, to y 132, so y 150 is background.
    ExpectAt(160, 150, {0x33, 0x66, 0x99});
    EXPECT_EQ(Engine().EndRender(), 0);

    hint.FullCharge();
    ASSERT_EQ(Engine().BeginRender(), 0);
    hint.RenderTimer(0.0f);
    ExpectAt(278, 198, TimerCell(14));
    EXPECT_EQ(Engine().EndRender(), 0);
    EXPECT_EQ(hint.Unload(), 0);
}

INSTANTIATE_FOR_BOTH_MODULES(HudGLTest);

} // namespace
