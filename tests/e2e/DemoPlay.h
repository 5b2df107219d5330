// The whole demo played by a scripted player, as a player plays it: the logos to the menu, a new
// story game, the study phase by phase with its tooltip, tutorial and quiz, its arrow to the
// mini-games, each solved, the garden's objects and arrow to the outro, and the outro closed back
// to the menu. At each screen worth seeing it calls At with the screen's name, so that a test can
// look at it there.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/OverlayFade.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/ScreenState.h"
#include "tests/game/world/StudyPlay.h"
#include "ui/screens/DialogItem.h"
#include "ui/screens/MenuDialog.h"
#include "ui/text/VorelFont.h"

// Elements of the demo's levels beyond those the study's own tests name.
inline constexpr uint32_t STUDY_ARROW = 11;
inline constexpr uint32_t GARDEN_FEATHER = 1;
inline constexpr uint32_t GARDEN_BELL = 2;
inline constexpr uint32_t GARDEN_ARROW = 3;
class DemoPlay : public StudyPlay {
public:
    DemoPlay() = default;
    explicit DemoPlay(ScriptedPlayer::Renderer renderer) : StudyPlay(renderer) {}
    explicit DemoPlay(ScriptedPlayer::Screen screen) : StudyPlay(screen) {}

    // Told of each screen as it stands, fades over.
    std::function<void(const std::string& screen)> m_fnAt;

    // The logos as they come, to the menu.
    void BeginAtLogo()
    {
        ASSERT_EQ(m_player.Start(m_demo.Make(), [&](HWND window) { return m_demo.Load(window); }), 0)
            << Utf16ToUtf8(m_demo.LastError());
        m_player.Frames(45);
        At("logo");
        CHiddenObjectsWorld& world = m_player.World();
        world.m_fSpeedFactor = 10.0f;
        ASSERT_TRUE(m_player.RunTo(STATE_MENU));
        world.m_fSpeedFactor = 1.0f;
        m_player.WaitForFade();
        m_player.Frames(10);
        At("menu");
    }

    // The main dialog of the menu, by the close button of the dialogs over it (the end of a game
    // comes back to the modes and their best times).
    void BackToMainDialog()
    {
        for (int dialog = 0; dialog < 4 && m_player.Dialog() != DIALOG_MAIN; ++dialog) {
            CloseText();
            m_player.Frames(30);
        }
        ASSERT_EQ(m_player.Dialog(), DIALOG_MAIN);
    }

    // The options dialog over the menu, and back.
    void VisitOptions()
    {
        BackToMainDialog();
        ASSERT_TRUE(m_player.ClickItem(ITEM_OPTIONS));
        m_player.Frames(30);
        At("menu_dialog");
        const CMenuDialog& dialog = *m_player.World().m_pMenuDialog;
        m_player.Click(static_cast<int>(dialog.m_vNavClose.x), static_cast<int>(dialog.m_vNavClose.y));
        m_player.Frames(30);
    }

    // From the menu: a new game of the mode (the story unless told) through both levels to the
    // outro, and back to the menu.
    void PlayThrough(int32_t mode = MODE_NORMAL)
    {
        StartNewGame(mode);
        if (::testing::Test::HasFatalFailure())
            return;
        PlayStudy();
        if (::testing::Test::HasFatalFailure())
            return;
        PlayMiniGames();
        if (::testing::Test::HasFatalFailure())
            return;
        PlayGarden();
        if (::testing::Test::HasFatalFailure())
            return;
        LeaveOutro();
    }

    void StartNewStory() { StartNewGame(MODE_NORMAL); }

    // A new game of the mode from the menu, a started or finished one given up when the menu
    // asks, played to level 0's first phase with its texts passed.
    void StartNewGame(int32_t mode = MODE_NORMAL)
    {
        const bool story = mode == MODE_NORMAL;
        BackToMainDialog();
        ASSERT_TRUE(m_player.ClickItem(ITEM_PLAY));
        m_player.Frames(5);
        // Once a game is finished its row offers it again.
        ASSERT_TRUE(m_player.ClickItem(story ? ITEM_NEW_STORY : ITEM_NEW_TIMED) ||
                    m_player.ClickItem(story ? ITEM_REPLAY_STORY : ITEM_REPLAY_TIMED));
        m_player.Frames(5);
        if (m_player.Dialog() == DIALOG_RESTART_STORY || m_player.Dialog() == DIALOG_REPLAY_STORY ||
            m_player.Dialog() == DIALOG_RESTART_TIMED || m_player.Dialog() == DIALOG_REPLAY_TIMED) {
            ASSERT_TRUE(m_player.ClickItem(ITEM_YES)) << "dialog " << m_player.Dialog();
        }
        ASSERT_TRUE(RunUntil([&] { return m_player.Level() == 0 && m_player.State() == STATE_LEVEL_INTRO; }));
        PassTexts();
        ASSERT_EQ(m_player.State(), STATE_PLAY);
    }

    void PlayStudy()
    {
        Collect({STUDY_KEY, STUDY_CUP});
        ASSERT_TRUE(RunUntil([&] { return m_player.Phase() == 1; }));

        // A tutorial page from the menubar, closed again.
        const std::optional<POINT> tutorial = m_player.MenubarButtonPoint(MENUBAR_BUTTON_TUTORIAL);
        ASSERT_TRUE(tutorial.has_value()) << "no tutorial button";
        m_player.Click(tutorial->x, tutorial->y);
        ASSERT_TRUE(RunUntil([&] { return m_player.State() == STATE_TUTORIAL; }, 60)) << "no tutorial";
        m_player.WaitForFade();
        m_player.Frames(20);
        At("tutorial");
        CloseText();
        ASSERT_TRUE(RunUntil([&] { return m_player.State() == STATE_PLAY; }, 120));
        m_player.WaitForFade();

        // The wheel zooms in and back out again.
        const float fit = m_player.World().m_fZoom;
        m_player.Wheel(500, 400, 2);
        m_player.Frames(30);
        EXPECT_GT(m_player.World().m_fZoom, fit) << "zoomed in";
        m_player.Wheel(500, 400, -2);
        m_player.Frames(30);
        EXPECT_FLOAT_EQ(m_player.World().m_fZoom, fit) << "back at the fit";

        Collect({STUDY_COIN_A, STUDY_COIN_B, STUDY_RING});
        ASSERT_TRUE(RunUntil([&] { return m_player.Phase() == 2; }));
        const CScreenLayeredTooltip& tooltip = *m_player.World().m_ppTooltips[0];
        for (const uint32_t gem : {STUDY_GEM_A, STUDY_GEM_B}) {
            Collect({gem});
            if (gem == STUDY_GEM_A) {
                // The gem's text waits over the play.
                ASSERT_TRUE(RunUntil([&] { return m_player.State() == STATE_MESSAGE; }, 120)) << "no message";
                m_player.WaitForFade();
                m_player.Frames(20);
                At("message");
            }
            PassTexts();
            ASSERT_TRUE(RunUntil([&] { return tooltip.m_nFadeState == FADE_SHOWN; }, 120)) << "gem " << gem;
            if (gem == STUDY_GEM_A)
                At("level_tooltip");
            m_player.Click(600, 80);
            ASSERT_TRUE(RunUntil([&] { return tooltip.m_nFadeState == FADE_HIDDEN; }, 120)) << "gem " << gem;
        }
        ASSERT_TRUE(RunUntil([&] { return m_player.Phase() == 3; }));
        PassTexts();

        // The lamp on its shelf; found, the quiz comes.
        Collect({STUDY_LAMP}, 60);
        ASSERT_TRUE(RunUntil([&] { return m_player.Phase() == PHASE_QUIZ; }, 300)) << "no quiz";
        PassTexts();
        // Nothing is done about the tooltip: the quiz takes the first click on an answer.
        ASSERT_TRUE(m_player.RunUntilIdle());
        m_player.Frames(60);
        At("quiz");
        AnswerQuiz();
        ASSERT_TRUE(RunPassingTexts([&] { return m_player.View() == 1 && m_player.Phase() == PHASE_ARROWS; }))
            << "no arrows";
        PassTexts();
        ASSERT_TRUE(m_player.RunUntilIdle());
        ASSERT_TRUE(m_player.ClickElement(STUDY_ARROW));
        ASSERT_TRUE(RunUntil([&] { return m_player.Level() == DEMO_STUDY_LEVEL + 1; }, 300)) << "not past the study";
    }

    // The mini-games between the study and the garden, each solved as the developer's solve key
    // solves it once its intro and tutorial pages are passed; their own tests play them by hand.
    void PlayMiniGames()
    {
        for (int32_t level = DEMO_STUDY_LEVEL + 1; level < DEMO_GARDEN_LEVEL; ++level) {
            // Its tutorial pages come once play has begun: play stands when a second goes by without one.
            const auto playing = [&] { return m_player.Level() == level && m_player.State() == STATE_PLAY; };
            for (int settle = 0; settle < 10 && !(settle && playing()); ++settle) {
                ASSERT_TRUE(RunPassingTexts(playing)) << "level " << level << " not in play";
                m_player.WaitForFade();
                m_player.Frames(30);
            }
            ASSERT_TRUE(playing()) << "level " << level << " keeps showing texts";
            const uint32_t kind = DEMO_LEVEL_KINDS[static_cast<size_t>(level)];
            At(kind == SCREEN_LEVEL_TILE_PUZZLE     ? "tile_puzzle"
               : kind == SCREEN_LEVEL_SLIDING_BLOCK ? "sliding_block"
                                                    : "click_score");
            m_player.World().m_ppLevels[level]->Solve();
            if (kind == SCREEN_LEVEL_TILE_PUZZLE) {
                // A board solved by a move shows the finished picture until the next button.
                CHiddenObjectsWorld& world = m_player.World();
                world.ShowPicturePreview();
                ASSERT_TRUE(RunUntil([&] { return m_player.State() == STATE_PREVIEW; }, 60)) << "no preview";
                m_player.WaitForFade();
                m_player.Frames(20);
                At("tile_puzzle_preview");
                m_player.Click(static_cast<int>(world.m_pMenuDialog->m_vNavNext.x),
                               static_cast<int>(world.m_pMenuDialog->m_vNavNext.y));
            }
            ASSERT_TRUE(RunPassingTexts([&] { return m_player.Level() == level + 1; }))
                << "level " << level << " not left";
        }
    }

    void PlayGarden()
    {
        ASSERT_TRUE(RunUntil([&] { return m_player.State() == STATE_LEVEL_INTRO; }, 300));
        PassTexts();
        ASSERT_EQ(m_player.State(), STATE_PLAY);
        Collect({GARDEN_FEATHER, GARDEN_BELL});
        ASSERT_TRUE(RunUntil([&] { return m_player.Phase() == PHASE_ARROWS; }, 300));
        PassTexts();
        ASSERT_TRUE(m_player.ClickElement(GARDEN_ARROW));
        ASSERT_TRUE(RunUntil(
            [&] {
                if (m_player.State() == STATE_OUTRO_MESSAGE)
                    CloseText();
                return m_player.State() == STATE_OUTRO;
            },
            900))
            << "no outro";
        m_player.WaitForFade();
        m_player.Frames(60);
        At("outro");
    }

    // The answer the quiz takes as right, clicked once where it is written, which chooses it; then
    // the next button.
    void AnswerQuiz()
    {
        CLevel* level = m_player.World().m_ppLevels[DEMO_STUDY_LEVEL];
        auto& study = static_cast<CHiddenObjectsLevel&>(*level);
        const auto& view = *static_cast<const CHiddenObjectsView*>(study.GetView(study.m_nCurrentView));
        const WorldData& wd = *m_player.World().m_pWorldData;
        int slot = -1;
        for (int s = 0; s < QUIZ_ANSWERS; ++s) {
            const uint8_t answer = study.m_abQuizOrder[s];
            if (answer < QUIZ_ANSWERS && view.m_aAnswers[answer].m_nAnswerText != -1 &&
                view.m_aAnswers[answer].m_bCorrect)
                slot = s;
        }
        ASSERT_NE(slot, -1) << "no right answer shown";
        // Two columns of answers, each centred a quarter of the width from the middle; the click
        // goes to the middle of the answer's text, where the level draws it.
        constexpr int kColumn[QUIZ_ANSWERS] = {-1, 1, -1, 1};
        constexpr float kRow[QUIZ_ANSWERS] = {0.421875f, 0.296875f, 0.671875f, 0.546875f};
        GameData& gd = m_player.World().m_GameData;
        const uint8_t answer = study.m_abQuizOrder[slot];
        const CVector3 pen(static_cast<float>(kColumn[slot] * (wd.m_wRealWidth / 4)), wd.m_wRealHeight * kRow[slot],
                           0.0f);
        CVector3 extent, at;
        gd.m_pFont->MeasureText(&extent, gd.m_awszQuizAnswers[answer], gd.m_vGameFontSize.x, gd.m_vGameFontSize.y);
        gd.m_pFont->AlignText(&at, &pen, FONT_HIT_TALL | FONT_CENTER_SCREEN_X, &extent);
        const int x = static_cast<int>(at.x + extent.x / 2);
        const int y = static_cast<int>(at.y + extent.y / 2);
        m_player.MoveTo(x, y);
        m_player.Frame();
        m_player.Click(x, y);
        ASSERT_TRUE(RunUntil([&] { return study.m_nQuizChoice < QUIZ_ANSWERS; }, 30)) << "no answer chosen";
        EXPECT_EQ(study.m_nQuizChoice, answer) << "the answer clicked";
        m_player.Frames(10);
        const CMenuDialog& dialog = *m_player.World().m_pMenuDialog;
        m_player.Click(static_cast<int>(dialog.m_vNavNext.x), static_cast<int>(dialog.m_vNavNext.y));
        m_player.Frames(5);
    }

    // As Find, but a star the level placed over an object takes the click first: then the object
    // is clicked again.
    void Collect(std::initializer_list<uint32_t> elements, int frames = 10)
    {
        for (const uint32_t element : elements) {
            for (int click = 0; click < 2 && !(m_player.ElementFlags(element) & ELEMENT_FOUND); ++click) {
                const uint16_t stars = StarsFound();
                ASSERT_TRUE(m_player.ClickElement(element)) << element;
                if (!RunUntil([&] { return (m_player.ElementFlags(element) & ELEMENT_FOUND) != 0; }, frames)) {
                    ASSERT_GT(StarsFound(), stars) << "element " << element << " not found";
                }
            }
            ASSERT_NE(m_player.ElementFlags(element) & ELEMENT_FOUND, 0u) << "element " << element;
            EXPECT_TRUE(m_player.RunUntilIdle()) << "element " << element;
        }
    }

    // The stars of the level played that were picked up.
    uint16_t StarsFound()
    {
        const CLevel* level = m_player.World().m_ppLevels[m_player.Level()];
        uint16_t found = 0;
        for (uint16_t i = 0; i < level->m_nStarCount; ++i)
            found += (level->m_pStarList[i].m_dwFlags & ELEMENT_FOUND) ? 1 : 0;
        return found;
    }

    // Frames until the condition holds with nothing animating, each text that waits on the way
    // closed once it has shown a second: false after maxFrames.
    bool RunPassingTexts(const std::function<bool()>& condition, int maxFrames = 900)
    {
        return RunUntil(
            [&] {
                const int32_t state = m_player.State();
                if ((state == STATE_MESSAGE || state == STATE_LEVEL_INTRO || state == STATE_TUTORIAL ||
                     state == STATE_OUTRO_MESSAGE) &&
                    m_player.FrameNumber() % 30 == 0)
                    CloseText();
                return condition() && m_player.LevelBusy() == 0 && m_player.TooltipBusy() == 0;
            },
            maxFrames);
    }

private:
    void At(const std::string& screen)
    {
        if (m_fnAt)
            m_fnAt(screen);
    }
};
