// The demo's study played by a scripted player as a player plays it: the start to the menu, a
// new story game, its texts passed, the objects the toolbar names clicked, and the outro left.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>

#include "game/levels/Level.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/ScreenState.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScriptedPlayer.h"
#include "tools/demodata/DemoLevels.h"
#include "ui/screens/DialogItem.h"
#include "ui/screens/MenuDialog.h"

// The screens a play runs on: a window of the program's own size, and full screen on a taller
// and on a wider desktop, where the picture is letterboxed.
struct PlayScreen {
    const char* name;
    ScriptedPlayer::Screen screen;
};
inline constexpr PlayScreen PLAY_SCREENS[] = {{"Window1024x768", {1024, 768, false}},
                                              {"FullScreen1280x1024", {1280, 1024, true}},
                                              {"FullScreen1920x1080", {1920, 1080, true}}};
inline std::string PlayScreenName(const ::testing::TestParamInfo<PlayScreen>& info) { return info.param.name; }
inline void PrintTo(const PlayScreen& screen, std::ostream* out) { *out << screen.name; }

// The demo played by a scripted player, from its start to the menu.
class StudyPlay {
public:
    StudyPlay() = default;
    // Seen on that screen: a window on it, or full screen with the picture letterboxed into it.
    explicit StudyPlay(ScriptedPlayer::Screen screen) : m_player(ScriptedPlayer::Renderer::NULL_BACKEND, screen)
    {
        m_demo.UseFullscreen(screen.fullscreen);
    }
    // Drawn by that renderer module instead of the recording renderer.
    explicit StudyPlay(ScriptedPlayer::Renderer renderer) : m_player(renderer)
    {
        const ScriptedPlayer::RendererModule module = ScriptedPlayer::ModuleOf(renderer);
        m_demo.UseRenderer(module.registration, module.row, nullptr);
    }

    void Begin()
    {
        ASSERT_EQ(m_player.Start(m_demo.Make(), [&](HWND window) { return m_demo.Load(window); }), 0)
            << Utf16ToUtf8(m_demo.LastError());
        CHiddenObjectsWorld& world = m_player.World();
        world.m_fSpeedFactor = 10.0f;
        ASSERT_TRUE(m_player.RunTo(STATE_MENU));
        world.m_fSpeedFactor = 1.0f;
        m_player.WaitForFade();
    }

    // Frames until the condition holds: false after maxFrames.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 600)
    {
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (condition())
                return true;
            if (!m_player.Frame())
                return false;
        }
        return condition();
    }

    // The popups' next button, or their close button where both show, until play goes on with
    // no text left to show.
    void PassTexts()
    {
        for (int text = 0; text < 12; ++text) {
            m_player.Frames(30);
            if (m_player.State() == STATE_PLAY)
                return;
            CloseText();
        }
    }

    // The close button of the text shown.
    void CloseText()
    {
        const CMenuDialog& dialog = *m_player.World().m_pMenuDialog;
        m_player.Click(static_cast<int>(dialog.m_vNavClose.x), static_cast<int>(dialog.m_vNavClose.y));
    }

    // The outro's last text, if it has one, and the outro closed, each once it has shown a second,
    // back to the menu.
    void LeaveOutro()
    {
        ASSERT_TRUE(RunUntil(
            [&] {
                const int32_t state = m_player.State();
                if ((state == STATE_OUTRO_MESSAGE || state == STATE_OUTRO) && m_player.FrameNumber() % 30 == 0)
                    CloseText();
                return state == STATE_MENU;
            },
            900))
            << "not back at the menu";
        m_player.WaitForFade();
        m_player.Frames(30);
    }

    // A click on each element, each after the one before has faded: the level is busy with that
    // fade, and idle again once it is over.
    void Find(std::initializer_list<uint32_t> elements)
    {
        for (const uint32_t element : elements) {
            ASSERT_TRUE(m_player.ClickElement(element)) << element;
            EXPECT_TRUE(RunUntil([&] { return (m_player.ElementFlags(element) & ELEMENT_FOUND) != 0; }, 10))
                << "element " << element << " not found";
            EXPECT_TRUE(RunUntil([&] { return m_player.LevelBusy() != 0; }, 10)) << "element " << element;
            EXPECT_TRUE(m_player.RunUntilIdle()) << "element " << element;
        }
    }

    // A new story game played to level 0's first phase, its texts passed.
    void StartStory()
    {
        ASSERT_TRUE(m_player.ClickItem(ITEM_PLAY));
        m_player.Frames(5);
        ASSERT_TRUE(m_player.ClickItem(ITEM_NEW_STORY));
        ASSERT_TRUE(RunUntil([&] { return m_player.Level() == 0 && m_player.State() == STATE_LEVEL_INTRO; }));
        PassTexts();
        ASSERT_EQ(m_player.State(), STATE_PLAY);
    }

    // Started on what a quit run left, that profile and the options, and its story game
    // continued from the play menu until the level is current.
    void ContinueStoryFrom(const std::string& profile, const Bytes& saved, const Bytes& options, int32_t level)
    {
        WriteFileBytes(m_demo.SavePath(profile), saved);
        WriteFileBytes(m_demo.SavePath("options.sav"), options);
        Begin();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(m_player.ClickItem(ITEM_PLAY));
        m_player.Frames(5);
        ASSERT_TRUE(m_player.ClickItem(ITEM_CONTINUE_STORY)) << "no Continue";
        ASSERT_TRUE(RunUntil([&] { return m_player.Level() == level; }));
    }

    ScriptedPlayer m_player;
    DemoWorld m_demo;
};
