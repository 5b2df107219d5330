// The game world's intro on the recording renderer with a fixed time step: the logos, the fade to
// the loading picture and the intro menu's zoom, slide and parallax, every queued change of
// screen captured once; the first state by what the background loaded; the logo skipped by a
// press; the screens' matrices; and what Unload leaves to the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/3DTexture.h"
#include "engine/render/RenderConstants.h"
#include "platform/win32/WinMessage.h"
#include "tests/game/world/TestCharset.h"
#include "tests/game/world/TextWorld.h"
#include "ui/screens/ScreenLayeredMenu.h"
#include "ui/screens/TpxBackground.h"
#include "ui/screens/TpxScreenshot.h"

namespace {

class IntroTest : public ::testing::Test {
protected:
    void SetUp() override { AddText(m_text); }

    static void AddText(TextWorld& text)
    {
        const std::vector<TestCharsetPage> pages = LatinCyrillicPages();
        const FontCodeMap codes = TestCharsetCodes(pages);
        AddTestCharset(text.Archive(), pages);
        text.Archive().Add("strings/_symbols.utf8.indexed.ucs2.raw", TestSymbols(codes));
        TextWorld::AddLanguage(text.Archive(), "en", {"last", "Title"}, {"Thanks"}, &codes);
    }

    void Load()
    {
        ASSERT_EQ(m_text.Load(), 0) << Utf16ToUtf8(m_text.LastError());
        m_text.Data()->m_bFocused = 1;
    }

    // One frame as the frame step runs it, at a fixed time step of 1/30 s.
    void Frame()
    {
        m_text.Data()->m_dTimeFactor = 1.0;
        m_text.World().Move();
        m_text.Engine().m_draws.clear();
        m_text.World().Render();
    }

    int Captures() const
    {
        const auto& calls = m_text.Engine().m_calls;
        return static_cast<int>(std::count(calls.begin(), calls.end(), "CopyFromScreen"));
    }

    std::u16string LogoName() const
    {
        const C3DTexture* logo = m_text.World().m_pBackground->m_pLogoTexture;
        return logo && logo->m_pName ? logo->m_pName : u"";
    }

    mutable TextWorld m_text;
};

TEST_F(IntroTest, LogosFadeToTheMenuWhichZoomsSlidesAndFollowsThePointer)
{
    Load();
    CHiddenObjectsWorld& world = m_text.World();
    ASSERT_EQ(world.m_nState, STATE_LOGO_2) << "logo 1 has no name";
    TextWorld::g_events.clear();
    EXPECT_EQ(LogoName(), u"textures.Desktop/logo_editeur.vestra.1024x768.jpg");

    struct Stay {
        int32_t state;
        int frames;
        int captures; // after the state's last frame
    };
    std::vector<Stay> stays;
    std::vector<std::u16string> logos;
    for (int frame = 0; frame < 1000 && world.m_nState != STATE_MENU; ++frame) {
        const int32_t state = world.m_nState;
        Frame();
        if (stays.empty() || stays.back().state != state) {
            stays.push_back({state, 0, 0});
            if (state <= STATE_LOGO_4)
                logos.push_back(LogoName());
        }
        ++stays.back().frames;
        stays.back().captures = Captures();
    }
    std::vector<int32_t> states;
    states.reserve(stays.size());
    for (const Stay& stay : stays)
        states.push_back(stay.state);
    EXPECT_EQ(states, (std::vector<int32_t>{STATE_LOGO_2, STATE_LOGO_3, STATE_LOGO_4, STATE_MENU_FADE, STATE_MENU_OPEN,
                                            STATE_MENU_ZOOM, STATE_MENU_SLIDE}));
    ASSERT_EQ(stays.size(), 7u);
    EXPECT_EQ(world.m_nState, STATE_MENU);
    EXPECT_EQ(logos, (std::vector<std::u16string>{u"textures.Desktop/logo_editeur.vestra.1024x768.jpg",
                                                  u"textures.Desktop/logo_developpeurs.zirak_pervano.1024x768.jpg",
                                                  u"textures.Desktop/logo_collection.zavadez.1024x768.jpg"}));

    // Three seconds a logo: the frame whose time passes 90 ticks ends it.
    EXPECT_EQ(stays[0].frames, 91);
    EXPECT_EQ(stays[1].frames, 91);
    EXPECT_EQ(stays[2].frames, 91);
    // The menu fade waits for the capture to fade out: 1 / 0.075 frames.
    EXPECT_EQ(stays[3].frames, 14);
    EXPECT_EQ(stays[4].frames, 1);
    EXPECT_EQ(stays[5].frames, 101) << "about 3.3 s of zoom";
    EXPECT_EQ(stays[6].frames, 3);
    // Queued changes capture their last frame, changes at once nothing.
    const std::vector<int> captures = {1, 2, 3, 3, 4, 4, 4};
    for (size_t i = 0; i < stays.size(); ++i)
        EXPECT_EQ(stays[i].captures, captures[i]) << "after state " << stays[i].state;

    EXPECT_EQ(world.m_pMenuCurrent, world.m_pMenuIntro.get());
    EXPECT_EQ(world.m_pMenuIntro->m_bObjectsLoaded, 1);
    EXPECT_EQ(world.m_pBackground->m_pLogoTexture, nullptr) << "released once the menu opened";
    EXPECT_EQ(TextWorld::g_events, (std::vector<int32_t>{APP_EVENT_LOAD_BEGIN, APP_EVENT_LOAD_END}));

    // The main menu: every layer but the one hidden under the first flag (none), at rest, moved
    // by the pointer's offset from the centre.
    world.m_pWorldData->m_vMouse = CVector2(256.0f, 576.0f);
    Frame();
    EXPECT_FLOAT_EQ(world.m_GameData.m_vPointerOffset.x, 0.5f);
    EXPECT_FLOAT_EQ(world.m_GameData.m_vPointerOffset.y, -0.5f);
    std::vector<int32_t> groups;
    for (const RecordedDraw& draw : m_text.Engine().m_draws)
        if (draw.object == world.m_pMenuIntro->m_pDisplayObject)
            groups.push_back(draw.group);
    EXPECT_EQ(groups, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(IntroTest, TheFirstStateFollowsWhatTheBackgroundLoaded)
{
    struct Case {
        const char* name;
        std::vector<const char*> logos; // LOGO_TEXTURE_001_WIN32 to 004
        int32_t state;
    };
    const Case cases[] = {
        {"the first named logo", {"", "", "ZAVADEZ", "VESTRA"}, STATE_LOGO_3},
        {"logo 1", {"ZIRAK_PERVANO", "", "", ""}, STATE_LOGO_1},
        // The background's logo index stays at its start, 2, which names no loaded logo.
        {"none", {"", "", "", ""}, STATE_MENU_FADE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextWorld text;
        AddText(text);
        SettingsTextWriter& game = text.GameText(true);
        game.Section("LOGOS_INTRO");
        for (size_t i = 0; i < c.logos.size(); ++i)
            game.Key("LOGO_TEXTURE_00" + std::to_string(i + 1) + "_WIN32", c.logos[i]);
        game.Key("LOGO_TEXTURE_VESTRA", kScreenLogos[0]);
        game.Key("LOGO_TEXTURE_ZIRAK_PERVANO", kScreenLogos[1]);
        game.Key("LOGO_TEXTURE_ZAVADEZ", kScreenLogos[2]);
        ASSERT_EQ(text.Load(), 0) << Utf16ToUtf8(text.LastError());
        EXPECT_EQ(text.World().m_nState, c.state);
    }
}

TEST_F(IntroTest, APressEndsTheLogoUnlessAChangeIsQueued)
{
    Load();
    CHiddenObjectsWorld& world = m_text.World();
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    ASSERT_EQ(world.m_nState, STATE_LOGO_2);
    world.OnMessage(WorldMessage{nullptr, WM_LBUTTONDOWN, 1, 100 | 200 << 16});
    EXPECT_EQ(world.m_vPointerDown.x, 100.0f);
    EXPECT_EQ(world.m_vPointerDown.y, 200.0f);
    EXPECT_EQ(world.m_pWorldData->m_abMouseDown[0], 1) << "the framework saw the press";
    Frame();
    EXPECT_EQ(world.m_nState, STATE_LOGO_3) << "the next frame ends the logo";
    EXPECT_EQ(world.m_pWorldData->m_abMouseDown[0], 0) << "the change forgot the press";

    // A change already queued: the press leaves the next logo's time alone.
    world.m_pBackground->m_fLogoTime = 0.0f;
    world.m_nNextState = STATE_LOGO_4;
    world.OnMouseDown(1.0f, 1.0f, 0.0f);
    EXPECT_EQ(world.m_pBackground->m_fLogoTime, 0.0f);
    // And after a long load the press is stale.
    world.m_nNextState = STATE_NONE;
    world.m_bInputLocked = 1;
    world.OnMessage(WorldMessage{nullptr, WM_LBUTTONDOWN, 1, 0});
    EXPECT_EQ(world.m_pBackground->m_fLogoTime, 0.0f);
}

TEST_F(IntroTest, ScreensAreScaledFromTheDesignSizeToCoverTheScreen)
{
    Load();
    CHiddenObjectsWorld& world = m_text.World();
    struct Case {
        uint16_t width, height;
        float scale;
    };
    for (const Case& c : {Case{1024, 768, 1.0f}, Case{1280, 1024, 1.3333334f}, Case{800, 480, 0.78125f}}) {
        world.m_pWorldData->m_wRealWidth = c.width;
        world.m_pWorldData->m_wRealHeight = c.height;
        world.UpdateView();
        for (const CMatrix4* m :
             {&world.m_GameData.m_mtxScene, &world.m_GameData.m_mtxFit, &world.m_GameData.m_mtxFitOffset}) {
            EXPECT_FLOAT_EQ(m->m[0], c.scale) << c.width << "x" << c.height;
            EXPECT_FLOAT_EQ(m->m[5], c.scale);
            EXPECT_FLOAT_EQ(m->m[12], 0.0f);
            EXPECT_FLOAT_EQ(m->m[15], 1.0f);
        }
    }
}

TEST_F(IntroTest, UnloadLeavesTheRendererNothing)
{
    Load();
    CHiddenObjectsWorld& world = m_text.World();
    for (int frame = 0; frame < 400 && world.m_nState != STATE_MENU; ++frame)
        Frame();
    ASSERT_EQ(world.m_nState, STATE_MENU);
    // The renderer names each list that still holds something when it goes.
    const bool logged = g_bRenderLog;
    g_bRenderLog = true;
    const RESULT unloaded = world.Unload();
    g_bRenderLog = logged;
    EXPECT_EQ(unloaded, 0);
    EXPECT_EQ(m_text.LogText().find("detected memory leaks"), std::string::npos) << m_text.LogText();
    EXPECT_EQ(world.m_pBackground, nullptr);
    EXPECT_EQ(world.m_pMenuIntro, nullptr);
    EXPECT_EQ(world.m_pMenuCurrent, nullptr);
}

} // namespace
