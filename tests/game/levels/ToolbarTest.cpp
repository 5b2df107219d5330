/*
 * Drives a loaded toolbar through its whole life: bands and buttons built from the picture names,
 * object names added, counted down, faded out and removed, clicks on the buttons, and its part of
 * the profile saved and read back. The fixture loads a toolbar before each test and unloads it
 * after. Adding and removing change the item list, while Update advances values and offsets by one
 * frame and settles which names fit, so positions are checked after it. An item's offset is
 * subtracted from its place: a positive one draws the name further left.
 */
#include "game/levels/Toolbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/DefaultSettingsTexts.h"
#include "core/MemoryParameterFile.h"
#include "core/WideString.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DTextContainer.h"
#include "tests/game/levels/HudFixture.h"
#include "tools/datakit/HudFileWriter.h"

namespace {

constexpr int32_t KEY = 0, COIN = 1, RING = 2, DOOR = 3;
constexpr float GLYPH = 16.0f; // the test font's advance at the toolbar size

class ToolbarTest : public HudFixture {
protected:
    void SetUp() override { ASSERT_EQ(m_toolbar.Load(), 0); }
    // Also runs after the first test has unloaded the toolbar itself, so a second Unload has to be
    // harmless.
    void TearDown() override { m_toolbar.Unload(); }

    // `at` throws when an item has already left the list, where plain indexing would read past its
    // end.
    CToolbarItem& Item(size_t i) { return *m_toolbar.m_listItems.at(i); }
    std::u16string NormalText(size_t i) { return Item(i).m_pNormalText->GetText(); }

    // Built after the base fixture, whose world and HUD it is given.
    CToolbar m_toolbar{m_world.Data(), &m_hud};
};

TEST_F(ToolbarTest, LoadMakesTheBandsAndButtonsFromTheCompiledInNamesAndUnloadTakesThemAll)
{
    EXPECT_EQ(m_toolbar.m_fBarHeight, 45.0f);
    EXPECT_EQ(m_toolbar.m_fMenubarWidth, 60.0f);
    EXPECT_EQ(m_toolbar.m_dwFadeColor, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(m_toolbar.m_fHighlightSpeed, 0.025f);
    EXPECT_EQ(m_toolbar.m_fTextStartX, 85.0f);
    EXPECT_EQ(m_toolbar.m_fTextWidthMaxX, 977.0f);

    const auto& bar = static_cast<CRecordingObject*>(m_toolbar.m_pBarObject)->m_aVertices;
    ASSERT_EQ(bar.size(), 4u);
    // The screen is 768 high and the bar 45, so its top edge is at 723.
    EXPECT_EQ(bar[0].position.y, 723.0f) << "standing on the bottom of the screen";
    EXPECT_EQ(bar[3].position.x, 1024.0f);
    EXPECT_EQ(bar[3].position.y, 768.0f);
    EXPECT_EQ(bar[3].uv0[0], 1.0f);
    const auto& menubar = static_cast<CRecordingObject*>(m_toolbar.m_pMenubarObject)->m_aVertices;
    EXPECT_EQ(menubar[0].position.y, 0.0f);
    EXPECT_EQ(menubar[3].position.x, 60.0f);
    EXPECT_EQ(menubar[3].position.y, 768.0f);
    // The tutorial's picture is the lower right cell of the atlas.
    const auto& buttons = static_cast<CRecordingObject*>(m_toolbar.m_pButtonsObject)->m_aVertices;
    // Four buttons of four corners each. Vertex 12 is the first corner of the fourth button, and
    // vertex 9 the second corner of the third.
    ASSERT_EQ(buttons.size(), 16u);
    EXPECT_EQ(buttons[12].position.x, -32.0f);
    EXPECT_EQ(buttons[12].uv0[0], 0.5f);
    EXPECT_EQ(buttons[12].uv0[1], 0.5f);
    EXPECT_EQ(buttons[15].position.y, 32.0f);
    EXPECT_EQ(buttons[15].uv0[1], 1.0f);
    EXPECT_EQ(buttons[9].uv0[0], 0.5f) << "the locked zoom: lower left, its right edge";
    EXPECT_EQ(buttons[9].uv0[1], 0.5f);

    // An item still fading in is left on the bar, so Unload has its texts to release besides the
    // bands and buttons.
    m_toolbar.AddItem(COIN, true);
    EXPECT_EQ(m_toolbar.Unload(), 0);
    EXPECT_TRUE(Resources() == m_fixtureResources);
    EXPECT_EQ(m_toolbar.m_nItemCount, 0);
}

TEST_F(ToolbarTest, BandNamesAreReadFromTheEndAndNeedTwoPositiveSides)
{
    const struct {
        const char16_t* name;
        float width, height; // 0: refused
    } cases[] = {
        {u"textures.Desktop/toolbar.1024x45.png", 1024, 45},
        {u"textures.Desktop/menubar.60x768.png", 60, 768},
        {u"bar.8x2.tga", 8, 2},
        {u"toolbar.png", 0, 0},
        {u"textures.Desktop/toolbar.png", 0, 0},
        {u"a.0x5.png", 0, 0},
        {u"a.10x.png", 0, 0},
        {u"a.-3x5.png", 0, 0},
        {u"a.10x5", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        float w = -1.0f, h = -1.0f;
        EXPECT_EQ(m_toolbar.BandSize(c.name, &w, &h), c.width > 0.0f);
        if (c.width > 0.0f) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
    }

    // A bar picture without its size, or with one not of the form, fails the load with a line
    // naming it.
    StrCopyW(m_world.Data()->m_szLogPath, MAX_PATH_CHARS, m_world.Folder().WindowsPath("game.log").c_str());
    // The second name has a good size in its folder, which must not be used in place of the bad
    // 1024x45junk in the file name.
    for (const std::string name : {"textures/toolbar.png", "textures.1024x45/toolbar.1024x45junk.png"}) {
        SCOPED_TRACE(name);
        // The section is put ahead of the compiled-in defaults so that its picture name is the one
        // Load reads; the rest still comes from the defaults.
        const std::string text = "[TOOLBAR]\r\nTOOLBAR_TEXTURE_FILE_NAME = " + name + "\r\n" +
                                 std::string(GetGameDefaultsText().m_pData, GetGameDefaultsText().m_nSize);
        CMemoryParameterFile params(text.data(), text.size());
        CParameterReader* before = m_world.Data()->m_pGameParams;
        m_world.Data()->m_pGameParams = &params;
        CToolbar other(m_world.Data());
        EXPECT_EQ(other.Load(), ERR_FAILED);
        // Unload must succeed on a toolbar whose Load stopped part-way.
        EXPECT_EQ(other.Unload(), 0);
        // The parameters live for one turn of the loop, so the world's pointer is put back before
        // they are destroyed.
        m_world.Data()->m_pGameParams = before;
        std::ifstream file(m_world.Folder().Path() / "game.log");
        std::stringstream log;
        log << file.rdbuf();
        EXPECT_NE(log.str().find("# CToolbar::Load \"" + name + "\" invalid file format"), std::string::npos)
            << log.str();
    }
}

TEST_F(ToolbarTest, ANameOfSeveralObjectsCountsDownAndTheItemsAfterItSlideBack)
{
    m_toolbar.m_nMaxVisible = 4;
    for (int i = 0; i < 3; ++i)
        m_toolbar.AddItem(COIN, true);
    m_toolbar.AddItem(RING, true);
    m_toolbar.RefreshTexts();
    // Three coins make one item with a count of 3, so the list holds two items and not four.
    ASSERT_EQ(m_toolbar.m_nItemCount, 2);
    EXPECT_EQ(Item(0).m_nCount, 3);
    EXPECT_EQ(NormalText(0), u"3 x coin");
    EXPECT_EQ(Item(0).m_vExtent.x, 8 * GLYPH);

    EXPECT_FALSE(m_toolbar.RemoveItem(COIN, true));
    EXPECT_EQ(NormalText(0), u"2 x coin") << "set again at once";
    // "3 x coin" and "2 x coin" are equally wide, so nothing after them has to move.
    EXPECT_EQ(Item(0).m_fSlide, 0.0f);
    EXPECT_FALSE(m_toolbar.RemoveItem(COIN, true));
    EXPECT_EQ(NormalText(0), u"coin");
    EXPECT_EQ(Item(0).m_vExtent.x, 4 * GLYPH);
    // The text shrinks from 8 glyphs to 4, that is from 128 to 64. The difference is kept as a
    // slide so that the names do not jump left at once.
    EXPECT_EQ(Item(0).m_fSlide, 4 * GLYPH) << "the prefix's width";
    EXPECT_EQ(Item(0).m_fValue, 1.0f);

    // Shown items take the slide back as their value runs down; the ring follows the coin.
    for (int frame = 0; frame < 20; ++frame)
        m_toolbar.Update();
    m_toolbar.Update();
    EXPECT_EQ(Item(0).m_nItemState, TOOLBAR_ITEM_SHOWN);
    EXPECT_EQ(Item(0).m_fSlide, 0.0f);
    EXPECT_EQ(Item(1).m_fOffsetX, 0.0f);
    m_toolbar.m_listItems[0]->m_fValue = 0.5f;
    m_toolbar.m_listItems[0]->m_fSlide = 64.0f;
    m_toolbar.Update();
    // One update takes the value from 0.5 to 0.425, which gives an offset of -27.2. Being
    // negative, it draws both names to the right of their new places, and it shrinks to 0 with the
    // value.
    EXPECT_FLOAT_EQ(Item(0).m_fOffsetX, -64.0f * 0.425f);
    EXPECT_FLOAT_EQ(Item(1).m_fOffsetX, -64.0f * 0.425f);

    // The last coin highlights, fades out and leaves; the ring is then first.
    EXPECT_FALSE(m_toolbar.RemoveItem(COIN, true));
    // An animated removal leaves the item in the list until its fade ends, so the item count stays
    // at 2 for now.
    EXPECT_EQ(Item(0).m_nItemState, TOOLBAR_ITEM_LEAVING);
    int frames = 0;
    // The limit of 200 makes an item that never leaves fail the test instead of hanging it.
    while (m_toolbar.m_nItemCount == 2 && frames < 200) {
        m_toolbar.Update();
        ++frames;
        if (m_toolbar.m_nItemCount == 2 && Item(0).m_nItemState == TOOLBAR_ITEM_FADE_OUT && Item(0).m_fValue < 0.5f) {
            EXPECT_GT(Item(1).m_fOffsetX, 0.0f) << "the ring moves into the coin's place";
        }
    }
    EXPECT_NEAR(frames, 41 + 14, 1) << "40 frames of highlight at 0.025, then 14 of fade at 0.075";
    ASSERT_EQ(m_toolbar.m_nItemCount, 1);
    EXPECT_EQ(Item(0).m_nStringId, RING);

    // The last item goes at once even when animated, and the bar reports itself empty.
    EXPECT_TRUE(m_toolbar.RemoveItem(RING, true));
    EXPECT_EQ(m_toolbar.m_nItemCount, 0);
    // False although the bar is empty: true is returned for the removal that empties it, not for
    // the empty state.
    EXPECT_FALSE(m_toolbar.RemoveItem(RING, true)) << "a name not listed";
}

// While a name fades out, the names after it slide into its place a step a frame: no jump on the
// fade's first frame, where its separator could be taken at once, nor when it is gone.
TEST_F(ToolbarTest, TheNamesAfterALeavingOneSlideIntoItsPlaceWithoutAJump)
{
    m_toolbar.m_nMaxVisible = 4;
    m_toolbar.AddItem(COIN, false);
    m_toolbar.AddItem(RING, false);
    m_toolbar.Update();
    const float start = m_toolbar.m_fTextStartX, separator = m_toolbar.m_fTextSeparatorX;
    const float coin = Item(0).m_vExtent.x;
    ASSERT_GT(separator, 0.0f);
    // Where the ring is drawn: after the coin while the coin is listed, less its offset.
    const auto ringCentre = [&] {
        // The ring is last in the list both before and after the coin goes, so its index drops
        // from 1 to 0 and its undisplaced position moves left by the coin and the separator. The
        // offset must make up for that.
        const size_t ring = m_toolbar.m_listItems.size() - 1;
        const float x = ring ? start + coin + separator : start;
        return x + Item(ring).m_vExtent.x / 2.0f - Item(ring).m_fOffsetX;
    };
    EXPECT_FALSE(m_toolbar.RemoveItem(COIN, true));
    // The greatest move allowed in one frame: the fade's step times the full distance. With a coin
    // of 64, a separator of 42 and a step of 0.075 it is 7.95.
    const float step = m_toolbar.m_fFadeOutSpeed * (coin + separator);
    float before = ringCentre();
    int fadeFrames = 0;
    for (int frame = 0; frame < 200 && m_toolbar.m_nItemCount == 2; ++frame) {
        // Read before Update, because Update may start the fade or remove the coin, after which
        // item 0 is the ring.
        const bool fading = Item(0).m_nItemState == TOOLBAR_ITEM_FADE_OUT;
        m_toolbar.Update();
        const float now = ringCentre();
        EXPECT_LE(std::abs(now - before), step * 1.001f) << "frame " << frame;
        before = now;
        if (fading && m_toolbar.m_nItemCount == 2 && ++fadeFrames == 1) {
            EXPECT_FLOAT_EQ(Item(1).m_fOffsetX, (1.0f - Item(0).m_fValue) * (coin + separator))
                << "the first fade-out frame";
            // After one step the offset is about 8, well below the separator's 42; a separator
            // taken all at once would exceed it.
            EXPECT_LT(Item(1).m_fOffsetX, separator);
        }
    }
    // Shows that the loop really passed through the fade, without which the checks inside it would
    // not have run.
    EXPECT_GT(fadeFrames, 1);
    ASSERT_EQ(m_toolbar.m_nItemCount, 1);
    EXPECT_EQ(Item(0).m_fOffsetX, 0.0f) << "gone, the coin leaves the ring in its place";
}

TEST_F(ToolbarTest, OnlyTheItemsThatFitAreShownAndCountedAndOneAloneIsCentred)
{
    m_toolbar.m_nMaxVisible = 2;
    for (const int32_t id : {KEY, COIN, RING})
        m_toolbar.AddItem(id, false);
    m_toolbar.Update();
    EXPECT_EQ(m_toolbar.m_nVisibleItems, 2);
    EXPECT_TRUE(m_toolbar.IsItemShown(KEY));
    EXPECT_TRUE(m_toolbar.IsItemShown(COIN));
    // False both for a listed name that does not fit and, below, for DOOR, which was never added.
    EXPECT_FALSE(m_toolbar.IsItemShown(RING));
    EXPECT_FALSE(m_toolbar.IsItemShown(DOOR));

    // The width limit: key ends at 133 and coin at 239 below 300; ring would end at 345.
    m_toolbar.m_nMaxVisible = 4;
    m_toolbar.m_fTextWidthMaxX = 300.0f;
    m_toolbar.Update();
    EXPECT_EQ(m_toolbar.m_nVisibleItems, 2);
    EXPECT_FALSE(m_toolbar.IsItemShown(RING));
    EXPECT_FALSE(m_toolbar.RemoveItem(KEY, false));
    m_toolbar.Update();
    // Without the key the coin ends at 149 and the ring at 255, within the limit of 300.
    EXPECT_TRUE(m_toolbar.IsItemShown(RING)) << "shown once an earlier item left";
    EXPECT_EQ(m_toolbar.m_nVisibleItems, 2);

    // One name alone sits in the middle between the start and the limit.
    m_toolbar.Clear();
    m_toolbar.m_fTextWidthMaxX = 977.0f;
    m_toolbar.m_bCentre = 1;
    m_toolbar.AddItem(COIN, false);
    m_toolbar.Update();
    // The coin's middle would be at 85 + 32 = 117; centring needs 531, so the offset is -414.
    const float centre = 85.0f + 2 * GLYPH - Item(0).m_fOffsetX;
    EXPECT_FLOAT_EQ(centre, (85.0f + 977.0f) / 2.0f);

    // A highlight runs on the frame time alone, whatever the speed factor.
    m_toolbar.m_fSpeedFactor = 4.0f;
    m_toolbar.HighlightItem(COIN);
    m_toolbar.Update();
    // The step is 0.025 from 1. Multiplied by the speed factor of 4 it would have given 0.9.
    EXPECT_FLOAT_EQ(Item(0).m_fValue, 0.975f);
    EXPECT_EQ(m_toolbar.m_nVisibleItems, 1);
}

TEST_F(ToolbarTest, AMenubarButtonActsWhenPressAndReleaseAreBothOnIt)
{
    const struct {
        const char* name;
        float px, py, rx, ry;
        bool locked;
        RESULT result;
        const char* call; // null: none
    } cases[] = {
        {"menu", 30, 505, 30, 505, false, 0, "menu"},
        {"zoom, moved a little", 30, 575, 40, 580, false, 0, "zoom"},
        {"the locked zoom is consumed", 30, 575, 30, 575, true, 0, nullptr},
        {"tutorial", 30, 645, 30, 645, false, 0, "tutorial"},
        {"pressed on menu, released on zoom", 30, 505, 30, 575, false, ERR_FAILED, nullptr},
        {"within 1.1 half widths below", 30, 680, 30, 680, false, 0, "tutorial"},
        {"beyond them", 30, 681, 30, 681, false, ERR_FAILED, nullptr},
        {"the menubar where it has no button", 30, 100, 30, 100, false, ERR_FAILED, nullptr},
        {"the scene", 500, 300, 500, 300, false, ERR_FAILED, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_hud.m_calls.clear();
        m_hud.m_bZoomLocked = c.locked;
        // The lock has just been changed, so the buttons are brought up to date before the press.
        m_toolbar.UpdateMenubarButtons();
        Press(c.px, c.py);
        Point(c.rx, c.ry);
        // A locked zoom returns 0 but makes no call: the click is used up. A press and release on
        // different buttons returns ERR_FAILED.
        EXPECT_EQ(m_toolbar.OnClick(), c.result);
        EXPECT_EQ(m_hud.m_calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }

    // A click on either band is the bands'; only the scene's reach the level.
    const struct {
        float x, y;
        RESULT result;
    } points[] = {{30, 100, 0}, {59, 300, 0}, {60, 300, ERR_FAILED}, {500, 723, ERR_FAILED}, {500, 724, 0}};
    for (const auto& p : points) {
        Point(p.x, p.y);
        EXPECT_EQ(m_toolbar.HitTest(), p.result) << p.x << ", " << p.y;
    }
}

TEST_F(ToolbarTest, TheProfilePartIsWrittenFieldByFieldAndReadBackWhole)
{
    m_toolbar.m_nMaxVisible = 3;
    m_toolbar.m_bCentre = 1;
    m_toolbar.m_fSpeedFactor = 1.5f;
    m_toolbar.AddItem(COIN, false);
    m_toolbar.AddItem(COIN, false);
    m_toolbar.AddItem(DOOR, true);
    // Three different values, so that fields written in the wrong order would show up in the
    // bytes.
    Item(1).m_fValue = 0.25f;
    Item(1).m_fOffsetX = -12.5f;
    Item(1).m_fSlide = 3.0f;

    ToolbarState state;
    state.maxVisible = 3;
    state.centre = 1;
    state.speedFactor = 1.5f;
    state.items = {{COIN, 2, TOOLBAR_ITEM_SHOWN, 0.0f, 0.0f, 0.0f},
                   {DOOR, 1, TOOLBAR_ITEM_FADE_IN, 0.25f, -12.5f, 3.0f}};
    std::vector<uint8_t> expected;
    HudFileWriter::AppendToolbarState(expected, state);
    // Checks the writer's own layout first, so a mismatch below points at SaveState.
    ASSERT_EQ(expected.size(), TOOLBAR_STATE_HEAD_BYTES + 2 * TOOLBAR_STATE_ITEM_BYTES);
    BufferStream saved;
    ASSERT_EQ(m_toolbar.SaveState(&saved), 0);
    EXPECT_EQ(saved.m_bytes, expected);

    CToolbar other(m_world.Data(), &m_hud);
    ASSERT_EQ(other.Load(), 0);
    other.AddItem(KEY, false); // cleared by the load
    BufferStream in(expected);
    ASSERT_EQ(other.LoadState(&in, 63), 0);
    ASSERT_EQ(other.m_nItemCount, 2);
    EXPECT_EQ(other.m_nMaxVisible, 3);
    EXPECT_EQ(other.m_fSpeedFactor, 1.5f);
    // The stored item has an id and a count but neither text nor width, so LoadState has to
    // rebuild both.
    EXPECT_EQ(std::u16string(other.m_listItems[0]->m_pNormalText->GetText()), u"2 x coin");
    EXPECT_EQ(other.m_listItems[0]->m_vExtent.x, 8 * GLYPH);
    EXPECT_EQ(other.m_listItems[1]->m_fOffsetX, -12.5f);
    BufferStream again;
    ASSERT_EQ(other.SaveState(&again), 0);
    EXPECT_EQ(again.m_bytes, expected);

    // Counts the part cannot hold and every cut are refused.
    const auto withCount = [&](uint32_t count) {
        std::vector<uint8_t> bytes = expected;
        // The count is the first field, stored low byte first.
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
        return bytes;
    };
    // The first is -1 when read as signed, the second far too large, and 3 is one more than the
    // two items that follow.
    for (const uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 3u}) {
        BufferStream bad(withCount(count));
        EXPECT_EQ(other.LoadState(&bad, 63), ERR_FAILED) << count;
    }
    for (size_t cut = 0; cut < expected.size(); ++cut) {
        BufferStream shortPart(std::vector<uint8_t>(expected.begin(), expected.begin() + static_cast<long>(cut)));
        EXPECT_EQ(other.LoadState(&shortPart, 63), ERR_FAILED) << cut;
    }
    // The same toolbar has been through every refused load, and must still unload properly.
    EXPECT_EQ(other.Unload(), 0);
}

} // namespace
