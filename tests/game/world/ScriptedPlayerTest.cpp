// The scripted player on the demo data: each frame is one thirtieth of a second and an unfocused
// window stands still, its pointer, keys and typing reach the world by the shell's road and a
// frame ends their edges, a quit ends the play, and an item's point is where a click picks it.
#include "tests/support/ScriptedPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObjectContainer.h"
#include "game/world/HiddenObjectsWorld.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessage.h"
#include "platform/win32/WinNative.h"
#include "platform/win32/WinTypes.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/game/world/StudyPlay.h"
#include "ui/screens/MenuDialog.h"

namespace {

class ScriptedPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_player.Start(m_demo.Make(), [this](HWND window) { return m_demo.Load(window); }), 0)
            << Utf16ToUtf8(m_demo.LastError());
    }

    CHiddenObjectsWorld& World() { return m_player.World(); }
    WorldData* Data() { return World().m_pWorldData; }

    ScriptedPlayer m_player;
    DemoWorld m_demo;
};

TEST_F(ScriptedPlayerTest, EachFrameIsAThirtiethOfASecondAndAnUnfocusedWindowStandsStill)
{
    ASSERT_TRUE(m_player.Frame());
    EXPECT_EQ(Data()->m_bFocused, 1);
    m_player.SetFocused(false);
    const int32_t logo = m_player.State();
    m_player.ClearTrace();
    m_player.Frames(600); // longer than the logos last
    EXPECT_EQ(Data()->m_bFocused, 0);
    EXPECT_EQ(m_player.State(), logo);
    EXPECT_TRUE(m_player.Trace().empty());

    m_player.SetFocused(true);
    ASSERT_TRUE(m_player.RunTo(STATE_MENU));
    ASSERT_TRUE(m_player.Frame());
    EXPECT_EQ(Data()->m_dTimeFactor, 1.0) << "exactly";
}

TEST_F(ScriptedPlayerTest, PointerKeysAndTypingTakeTheShellsRoadAndAFrameEndsTheirEdges)
{
    WorldData* wd = Data();
    m_player.Press(300, 200);
    EXPECT_EQ(wd->m_abMouseDown[0], 1);
    EXPECT_EQ(wd->m_vMouse.x, 300.0f);
    EXPECT_EQ(wd->m_vMouse.y, 200.0f);
    EXPECT_EQ(GetCapture(), m_player.Window()) << "the framework captured the mouse for the main window";
    m_player.MoveTo(310, 190);
    EXPECT_EQ(wd->m_vMouse.x, 310.0f);
    m_player.Release(310, 190);
    EXPECT_EQ(wd->m_abMouseDown[0], 0);
    EXPECT_EQ(wd->m_abMouseReleased[0], 1);

    // Return's character is the layer's translation of the key; typed text comes as it is.
    m_player.Key(VK_RETURN);
    EXPECT_EQ(std::u16string(wd->m_awTyped, wd->m_nTypedCount), u"\r");
    EXPECT_EQ(wd->m_nKeyUpCount, 1) << "the key-up reaches the framework";
    EXPECT_EQ(wd->m_nKeyDownCount, 0) << "the key-down does not";
    m_player.Type(u"жZ");
    EXPECT_EQ(std::u16string(wd->m_awTyped, wd->m_nTypedCount), u"\rжZ");

    ASSERT_TRUE(m_player.Frame());
    EXPECT_EQ(wd->m_abMouseReleased[0], 0);
    EXPECT_EQ(wd->m_nKeyUpCount, 0);
    EXPECT_EQ(wd->m_nTypedCount, 0);

    // The world asks the program to end, as leaving the game for a web page does.
    PostQuitMessage(0);
    EXPECT_FALSE(m_player.Frame());
    EXPECT_TRUE(m_player.Ended());
    EXPECT_FALSE(m_player.Frame());
}

TEST_F(ScriptedPlayerTest, AnItemsPointIsWhereAClickPicksIt)
{
    CHiddenObjectsWorld& world = World();
    C3DEngine& engine = *world.m_p3DEngine;
    CMenuDialog* dialog = world.m_pMenuDialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(m_player.ItemPoint(12), std::nullopt) << "the main menu has no such row";
    C3DContainer* shown = dialog->m_pDialogContainer;

    // A dialog of the test's in place of the one shown, as the menu dialog builds one: rows in a
    // container of their own, a close button beside it; positions relative to the parent.
    const auto node = [&](C3DContainer* parent, uint32_t id, float x, float y, float halfWidth, float halfHeight) {
        C3DContainer* element = engine.CreateObjectContainer(id, false);
        const CVector3 position(x, y, 0.0f);
        element->SetPosition(&position);
        const float extents[4] = {halfWidth, halfHeight, halfWidth, halfHeight};
        element->SetExtents(extents);
        EXPECT_EQ(parent->AttachChild(element, true), 0);
        return element;
    };
    C3DContainer* root = dialog->m_pDialogContainer = engine.CreateContainer(0, false);
    C3DContainer* rows = engine.CreateContainer(0, false);
    ASSERT_EQ(root->AttachChild(rows, true), 0);
    const CVector3 rowsAt(256.0f, 150.0f, 0.0f);
    rows->SetPosition(&rowsAt);
    node(rows, 12, 0.0f, 0.0f, 100.0f, 20.0f);
    node(rows, 13, 0.0f, 50.0f, 100.0f, 20.0f)->SetVisible(false);
    node(rows, 14, 0.0f, 100.0f, 100.0f, 20.0f);
    node(rows, 15, 0.0f, 100.0f, 100.0f, 20.0f); // drawn over 14
    node(root, 65, 900.0f, 60.0f, 16.0f, 16.0f);
    root->Update();
    // A window of twice the layout's size.
    Data()->m_vScale = CVector3(2.0f, 2.0f, 1.0f);

    struct Case {
        int32_t item;
        std::optional<POINT> point;
    };
    const Case cases[] = {
        {12, POINT{512, 300}}, {13, std::nullopt}, // hidden
        {14, std::nullopt},                        // under 15
        {15, POINT{512, 500}}, {65, POINT{1800, 120}}, {16, std::nullopt}, {-1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const std::optional<POINT> point = m_player.ItemPoint(c.item);
        ASSERT_EQ(point.has_value(), c.point.has_value());
        if (!point)
            continue;
        EXPECT_EQ(point->x, c.point->x);
        EXPECT_EQ(point->y, c.point->y);
        // The world sees the press there in layout units, where the dialog picks the item.
        ASSERT_TRUE(m_player.ClickItem(c.item));
        const float at[2] = {Data()->m_vMouseDown.x, Data()->m_vMouseDown.y};
        C3DContainer* picked = root->Pick(at);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(picked->GetId(), static_cast<uint32_t>(c.item));
    }
    root->SetVisible(false);
    EXPECT_EQ(m_player.ItemPoint(12), std::nullopt) << "no dialog shown";

    engine.DestroyContainer(root);
    dialog->m_pDialogContainer = shown;
}

// Full screen on a taller and on a wider desktop: the picture is letterboxed, and every pointer
// message, given at a point of the picture, goes in at the desktop pixel showing it and reaches the
// world at that very point, edges included; a recording keeps what the layer made of it.
TEST(ScriptedPlayerScreens, OnAFullScreenThePointerComesThroughTheLetterboxToItsPoint)
{
    const struct {
        ScriptedPlayer::Screen screen;
        int left, top, width, height;
    } screens[] = {{{1280, 1024, true}, 0, 32, 1280, 960}, {{1920, 1080, true}, 240, 0, 1440, 1080}};
    for (const auto& s : screens) {
        SCOPED_TRACE(testing::Message() << s.screen.width << " x " << s.screen.height);
        ScriptedPlayer player(ScriptedPlayer::Renderer::NULL_BACKEND, s.screen);
        DemoWorld demo;
        demo.UseFullscreen(true);
        ASSERT_EQ(player.Start(demo.Make(), [&](HWND window) { return demo.Load(window); }), 0);
        int left = 0, top = 0, width = 0, height = 0;
        ASSERT_TRUE(GetPresentRect(player.Window(), &left, &top, &width, &height));
        EXPECT_EQ(left, s.left);
        EXPECT_EQ(top, s.top);
        EXPECT_EQ(width, s.width);
        EXPECT_EQ(height, s.height);
        const WorldData& wd = *player.World().m_pWorldData;
        EXPECT_EQ(wd.m_wRealWidth, 1024) << "the program keeps the size it asked for";
        // At the menu, where a press changes no screen.
        player.World().m_fSpeedFactor = 10.0f;
        ASSERT_TRUE(player.RunTo(STATE_MENU));
        player.World().m_fSpeedFactor = 1.0f;
        player.WaitForFade();
        const int frame = player.FrameNumber();
        player.StartRecording();
        for (const POINT p : {POINT{0, 0}, POINT{1023, 767}, POINT{517, 301}, POINT{1, 766}}) {
            SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
            player.Press(p.x, p.y);
            EXPECT_EQ(wd.m_abMouseDown[0], 1);
            EXPECT_EQ(wd.m_vMouseDown.x, static_cast<float>(p.x));
            EXPECT_EQ(wd.m_vMouseDown.y, static_cast<float>(p.y));
            player.MoveTo(p.x, p.y);
            player.Release(p.x, p.y);
            EXPECT_EQ(wd.m_abMouseDown[0], 0);
            EXPECT_EQ(wd.m_vMouse.x, static_cast<float>(p.x));
            EXPECT_EQ(wd.m_vMouse.y, static_cast<float>(p.y));
            player.Frame();
        }
        const std::string first =
            std::to_string(frame) + " " + std::to_string(WM_LBUTTONDOWN) + " " + std::to_string(MK_LBUTTON) + " 0\n";
        EXPECT_EQ(player.Recording().rfind(first, 0), 0u) << player.Recording();
        EXPECT_EQ(std::count(player.Recording().begin(), player.Recording().end(), '\n'), 12);
        ASSERT_EQ(demo.Unload(), 0);
    }
}

// The leak probe: the lists as the framework's Unload finds them, before the modules destroy
// what is left. A game played into the study leaves nothing; a container and a sound that nobody
// destroys are named.
TEST(ScriptedPlayerLeakProbe, TheUnloadOfAPlayedGameLeavesNothingAndALeakIsNamed)
{
    for (const bool leak : {false, true}) {
        SCOPED_TRACE(leak ? "with a leak" : "without");
        StudyPlay play(ScriptedPlayer::Renderer::NULL_BACKEND);
        play.m_demo.UseAudio();
        play.Begin();
        EXPECT_FALSE(play.m_player.ResourcesLeftAtUnload().has_value());
        play.StartStory();
        play.Find({STUDY_KEY, STUDY_CUP});
        CHiddenObjectsWorld& world = play.m_player.World();
        ASSERT_NE(world.m_pAudioEngine, nullptr);
        if (leak) {
            ASSERT_NE(world.m_p3DEngine->CreateContainer(0, false), nullptr);
            ASSERT_NE(world.m_pAudioEngine->CreateSound(0, 0), nullptr);
        }
        ASSERT_EQ(play.m_demo.Unload(), 0);
        const std::optional<std::vector<std::string>>& left = play.m_player.ResourcesLeftAtUnload();
        ASSERT_TRUE(left.has_value());
        if (leak)
            EXPECT_EQ(*left,
                      (std::vector<std::string>{"C3DEngine::m_listContainer: 1", "CAudioEngine::m_listSounds: 1"}));
        else
            ExpectNoResourcesLeft(play.m_player);
    }
}

} // namespace
