// What someone new to the demo meets, looked at as the renderer draws it: every object a toolbar
// lists is in view when its phase starts, on each screen of the plays, the study's quiz takes the
// first click on an answer and the room after it shows nothing found again, and each level's
// intro stands on its picture's panel clear of the loading circles; every tutorial page of
// every kind in every language, its panel around its text, no wrapped line across its parts, the
// menubar's rows beside their buttons, each hidden-object step its own text; in each language the
// menu's own sign clear of the dialog, the language list in its own letters, credits clear of the
// screen's edges and the ending's text; a timed game's minute a phase and its close button whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/media/3DTextureRaw.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DTexture.h"
#include "game/levels/ScreenLayeredLabels.h"
#include "game/levels/ScreenLayeredTimer.h"
#include "game/levels/Toolbar.h"
#include "tests/e2e/DemoPlay.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScreenRect.h"
#include "tools/demodata/DemoClickScore.h"
#include "tools/demodata/DemoPictures.h"
#include "tools/demodata/DemoSlidingBlock.h"
#include "tools/demodata/DemoTilePuzzle.h"
#include "ui/screens/PopupText.h"
#include "ui/screens/ScreenLayeredMenu.h"
#include "ui/screens/TpxBackground.h"
#include "ui/text/LanguageDescriptor.h"

namespace {

// The hidden-object level being played while it is in a phase of objects to find, else null.
CLevel* SearchedLevel(CHiddenObjectsWorld& world)
{
    const int32_t current = world.m_nCurrentLevel;
    CLevel* level =
        current >= 0 && static_cast<uint32_t>(current) < world.m_nLevelCount ? world.m_ppLevels[current] : nullptr;
    const bool searching =
        level && level->m_nType == SCREEN_LEVEL_HIDDEN_OBJECTS && level->m_nPhase >= 0 && level->m_nPhase <= 3;
    return searching ? level : nullptr;
}

// Each object the toolbar lists, at the first frame of play after its phase has started: drawn in
// that frame with an alpha above 0, wholly inside the part of the screen that the menubar and the
// toolbar leave to the scene.
class ListedObjectsInView {
public:
    explicit ListedObjectsInView(DemoPlay& play) : m_play(play) {}

    void AfterFrame()
    {
        CRecordingEngine& engine = m_play.m_demo.Engine();
        engine.m_bKeepVertices = true;
        CHiddenObjectsWorld& world = m_play.m_player.World();
        CLevel* level = SearchedLevel(world);
        if (level) {
            const Phase phase{world.m_nCurrentLevel, level->m_nCurrentView, level->m_nPhase};
            if (phase != m_last) {
                m_last = phase;
                m_pending = true;
            }
            if (m_pending && world.m_nState == STATE_PLAY && world.m_nNextState == STATE_NONE && Drawn(*level)) {
                Check(*level, phase);
                m_pending = false;
                m_checked.insert(phase);
            }
        }
        engine.m_draws.clear();
    }

    using Phase = std::tuple<int32_t, int32_t, int32_t>; // level, view, phase
    const std::set<Phase>& Checked() const { return m_checked; }

private:
    bool Drawn(const CLevel& level) const
    {
        const auto& draws = m_play.m_demo.Engine().m_draws;
        return std::any_of(draws.begin(), draws.end(),
                           [&](const RecordedDraw& d) { return d.object == level.m_pDisplayObject; });
    }

    void Check(CLevel& level, const Phase& phase)
    {
        CHiddenObjectsWorld& world = m_play.m_player.World();
        const WorldData& wd = *world.m_pWorldData;
        const CVector2 bars = world.GetBarSizes();
        const float left = level.IsMenubarHidden() ? 0.0f : bars.x;
        const float bottom = wd.m_wRealHeight - (level.IsToolbarHidden() ? 0.0f : bars.y);
        SCOPED_TRACE(testing::Message() << "level " << std::get<0>(phase) << ", view " << std::get<1>(phase)
                                        << ", phase " << std::get<2>(phase));
        ASSERT_FALSE(world.m_pToolbar->m_listItems.empty()) << "nothing listed";
        for (const auto& item : world.m_pToolbar->m_listItems) {
            int listed = 0;
            for (uint32_t e = 0; e < level.m_nElements; ++e) {
                const CScreenElement& element = level.m_pElements[e];
                if (element.m_nLabel != item->m_nStringId || element.m_nType != level.m_nPhase ||
                    !(element.m_dwFlags & ELEMENT_ACTIVE) || (element.m_dwFlags & (ELEMENT_FOUND | ELEMENT_LINK)))
                    continue;
                ++listed;
                bool seen = false;
                for (const RecordedDraw& draw : m_play.m_demo.Engine().m_draws) {
                    if (draw.object != level.m_pDisplayObject || draw.group != static_cast<int32_t>(e) ||
                        (draw.color >> 24) == 0 || draw.vertices.empty())
                        continue;
                    const ScreenRect r = DrawnRect(draw);
                    seen =
                        r.x0 >= left - 0.5f && r.y0 >= -0.5f && r.x1 <= wd.m_wRealWidth + 0.5f && r.y1 <= bottom + 0.5f;
                    EXPECT_TRUE(seen) << "element " << e << " drawn over " << r << " outside " << left << ", 0 to "
                                      << wd.m_wRealWidth << ", " << bottom;
                }
                EXPECT_TRUE(seen) << "element " << e << " (text " << item->m_nStringId << ") is listed but not drawn";
            }
            EXPECT_EQ(listed, item->m_nCount) << "text " << item->m_nStringId;
        }
    }

    DemoPlay& m_play;
    Phase m_last{-1, -1, -1};
    bool m_pending = false;
    std::set<Phase> m_checked;
};

class DemoNewcomerTest : public ::testing::TestWithParam<PlayScreen> {};

TEST_P(DemoNewcomerTest, EveryListedObjectIsInViewWhenItsPhaseStarts)
{
    DemoPlay play(GetParam().screen);
    ListedObjectsInView check(play);
    play.m_player.m_fnAfterFrame = [&] { check.AfterFrame(); };
    play.BeginAtLogo();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    play.PlayThrough();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Every phase of the demo's hidden-object levels that lists something: the study's four, the
    // garden's one.
    const std::set<ListedObjectsInView::Phase> phases = {{DEMO_STUDY_LEVEL, 0, 0},
                                                         {DEMO_STUDY_LEVEL, 0, 1},
                                                         {DEMO_STUDY_LEVEL, 0, 2},
                                                         {DEMO_STUDY_LEVEL, 0, 3},
                                                         {DEMO_GARDEN_LEVEL, 0, 1}};
    EXPECT_EQ(check.Checked(), phases);
}

// The study as a newcomer plays it, the tooltip left as the play leaves it: the first click on an
// answer of the quiz chooses it (the play's own check), nothing over the quiz waits for a click,
// and in the room the right answer leads to nothing found before the quiz is drawn again.
TEST_P(DemoNewcomerTest, TheQuizTakesTheFirstClickAndNothingFoundComesBackAfterIt)
{
    DemoPlay play(GetParam().screen);
    CHiddenObjectsWorld* world = nullptr;
    std::set<int32_t> found;
    bool tooltipOut = true;
    play.m_fnAt = [&](const std::string& screen) {
        if (screen != "quiz")
            return;
        const CLevel& study = *world->m_ppLevels[DEMO_STUDY_LEVEL];
        for (uint32_t e = 0; e < study.m_nElements; ++e)
            if (study.m_pElements[e].m_dwFlags & ELEMENT_FOUND)
                found.insert(static_cast<int32_t>(e));
        const CScreenLayeredTooltip& tooltip = *world->m_ppTooltips[0];
        tooltipOut = !tooltip.m_bClosed && tooltip.m_nFadeState != FADE_HIDDEN;
    };
    int checked = 0;
    std::map<int32_t, ScreenRect> drawnAgain; // found before the quiz, where it was drawn after it
    play.m_player.m_fnAfterFrame = [&] {
        CRecordingEngine& engine = play.m_demo.Engine();
        engine.m_bKeepVertices = true;
        const CLevel* study = world ? world->m_ppLevels[DEMO_STUDY_LEVEL] : nullptr;
        if (study && world->m_nCurrentLevel == DEMO_STUDY_LEVEL && study->m_nCurrentView == 1 &&
            world->m_nState == STATE_PLAY) {
            ++checked;
            for (const RecordedDraw& draw : engine.m_draws)
                if (draw.object == study->m_pDisplayObject && found.contains(draw.group) && (draw.color >> 24) != 0)
                    if (const ScreenRect drawn = DrawnRect(draw); !drawn.Empty())
                        drawnAgain.emplace(draw.group, drawn);
        }
        engine.m_draws.clear();
    };
    play.BeginAtLogo();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    world = &play.m_player.World();
    play.StartNewStory();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    play.PlayStudy();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    play.m_player.m_fnAfterFrame = nullptr;
    EXPECT_FALSE(tooltipOut) << "a tooltip over the quiz";
    const std::set<int32_t> searched = {STUDY_KEY,  STUDY_CUP,   STUDY_COIN_A, STUDY_COIN_B,
                                        STUDY_RING, STUDY_GEM_A, STUDY_GEM_B,  STUDY_LAMP};
    EXPECT_TRUE(std::includes(found.begin(), found.end(), searched.begin(), searched.end()))
        << "everything the study lists found by its quiz";
    EXPECT_GT(checked, 30) << "frames of play in the room after the quiz";
    for (const auto& [element, rect] : drawnAgain)
        ADD_FAILURE() << "element " << element << ", found before the quiz, drawn after it at " << rect;
}

// Each level's intro while the level loads: before its words its picture covers the whole screen
// (the capture of the loading screen, circles and all, stays under it), and every word stands on
// the picture's panel, clear of the loading circles drawn over the picture.
TEST_P(DemoNewcomerTest, EachLevelsIntroStandsOnItsPanelClearOfTheLoadingCircles)
{
    DemoPlay play(GetParam().screen);
    std::set<int32_t> introduced;
    std::map<int32_t, std::string> faults; // the first of each level
    bool circlesSeen = false;
    play.m_player.m_fnAfterFrame = [&] {
        CRecordingEngine& engine = play.m_demo.Engine();
        engine.m_bKeepVertices = true;
        CHiddenObjectsWorld& world = play.m_player.World();
        const WorldData& wd = *world.m_pWorldData;
        const int32_t state = world.m_nState;
        const C3DObject* font = world.m_GameData.m_pFont->m_pObject;
        const auto& draws = engine.m_draws;
        const auto words = std::find_if(draws.begin(), draws.end(),
                                        [&](const RecordedDraw& d) { return d.object == font && !d.vertices.empty(); });
        if (state < STATE_LEVEL_LOAD || state > STATE_LEVEL_INTRO || words == draws.end()) {
            engine.m_draws.clear();
            return;
        }
        const int32_t level = world.m_nRequestedLevel != -1 ? world.m_nRequestedLevel : world.m_nCurrentLevel;
        introduced.insert(level);
        const CTpxBackground& background = *world.m_pBackground;
        const float W = wd.m_wRealWidth, H = wd.m_wRealHeight;
        std::ostringstream fault;
        constexpr int32_t VIEW_PART = 2;
        const bool covered = std::any_of(draws.begin(), words, [&](const RecordedDraw& d) {
            const ScreenRect r = DrawnRect(d);
            return d.object == background.m_pObject && d.group == VIEW_PART && d.textures[0] &&
                   d.textures[0]->m_pName && d.textures[0]->m_pName[0] && r.x0 <= 0.5f && r.y0 <= 0.5f &&
                   r.x1 >= W - 0.5f && r.y1 >= H - 0.5f;
        });
        if (!covered)
            fault << "no picture covers the screen before the words; ";
        const ScreenRect panel = [&] {
            ScreenRect p;
            p.Add(CVector3(DEMO_INTRO_PANEL.x0 * W / DEMO_INTRO_WIDTH, DEMO_INTRO_PANEL.y0 * H / DEMO_INTRO_HEIGHT, 0));
            p.Add(CVector3(DEMO_INTRO_PANEL.x1 * W / DEMO_INTRO_WIDTH, DEMO_INTRO_PANEL.y1 * H / DEMO_INTRO_HEIGHT, 0));
            return p;
        }();
        std::vector<ScreenRect> circles;
        for (const RecordedDraw& d : draws)
            if (d.object == background.m_pLoading && !d.vertices.empty())
                circles.push_back(DrawnRect(d));
        circlesSeen = circlesSeen || !circles.empty();
        bool offPanel = false, overCircles = false;
        for (const ScreenRect& glyph : DrawnQuads(draws, font)) {
            if (!offPanel &&
                (glyph.x0 < panel.x0 || glyph.y0 < panel.y0 || glyph.x1 > panel.x1 || glyph.y1 > panel.y1)) {
                offPanel = true;
                fault << "a letter " << glyph << " off the panel " << panel << "; ";
            }
            for (const ScreenRect& circle : circles)
                if (!overCircles && glyph.Overlaps(circle)) {
                    overCircles = true;
                    fault << "a letter " << glyph << " over the loading circles " << circle << "; ";
                }
        }
        if (!fault.str().empty())
            faults.emplace(level, fault.str());
        engine.m_draws.clear();
    };
    play.BeginAtLogo();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    play.PlayThrough();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    play.m_player.m_fnAfterFrame = nullptr;
    for (const auto& [level, fault] : faults)
        ADD_FAILURE() << "level " << level << ": " << fault;
    EXPECT_EQ(introduced, (std::set<int32_t>{DEMO_STUDY_LEVEL, DEMO_SLIDING_BLOCK_LEVEL, DEMO_CLICK_SCORE_LEVEL,
                                             DEMO_GARDEN_LEVEL}))
        << "the levels with an intro";
    EXPECT_TRUE(circlesSeen) << "the loading circles over an intro";
}

INSTANTIATE_TEST_SUITE_P(Screens, DemoNewcomerTest, ::testing::ValuesIn(PLAY_SCREENS), PlayScreenName);

// The languages of the demo, as the system gives them.
struct DemoLocale {
    const char* lang;
    int32_t language;
    const char* sign; // the menu's sign picture
};
constexpr DemoLocale LOCALES[] = {{"en_US.UTF-8", LANGUAGE_EN, "textures/menu_sign.png"},
                                  {"fr_FR.UTF-8", LANGUAGE_FR, "textures/menu_sign.fr.png"},
                                  {"ru_RU.UTF-8", LANGUAGE_RU, "textures/menu_sign.ru.png"}};

// One tutorial page as the popup wrapped it, and what it was drawn over.
struct TutorialPage {
    int32_t level, step, text;
    std::u16string page;
};

// Every page of every kind's tutorial in each language, walked as the tutorial state walks them,
// each drawn in its level with its backdrop: a page that asks for a label has its panel centred
// on its text with the text inside; no wrapped line holds the parts of a page before and after
// its format symbol; no letter stands over a piece of the level that a step shows; the
// hidden-object kind's ten steps have ten texts, and step 3's four rows stand beside their
// buttons, inside the screen.
TEST(DemoTutorialTest, EveryPageFitsItsPanelAndKeepsItsPartsApart)
{
    DemoWorld demo;
    ASSERT_EQ(demo.Load(), 0) << Utf16ToUtf8(demo.LastError());
    CHiddenObjectsWorld& world = demo.World();
    GameData& gd = world.m_GameData;
    WorldData& wd = *world.m_pWorldData;
    CRecordingEngine& engine = demo.Engine();
    engine.m_bKeepVertices = true;
    CPopupText& popup = *world.m_pPopupTextTuto;
    const char16_t format = gd.m_aSymbols[u'$'], markup = gd.m_aSymbols[u'\\'], pageBreak = gd.m_aSymbols[u'#'];
    // Step 5 shows in a timed game only.
    gd.m_nMode = MODE_TIMED;
    for (const DemoLocale& locale : LOCALES) {
        SCOPED_TRACE(locale.lang);
        ASSERT_EQ(world.LoadLanguage(locale.language), 0);
        std::vector<TutorialPage> pages;
        for (int32_t index = 0; index < DEMO_LEVEL_COUNT - 1; ++index) {
            CLevel& level = *world.m_ppLevels[index];
            world.m_nCurrentLevel = index;
            world.m_nState = STATE_TUTORIAL;
            ASSERT_EQ(level.Open(), 0);
            world.ResetCamera();
            level.StartTutorial();
            for (int steps = 0; steps < 64; ++steps) {
                for (int more = 0; more < 8; ++more) {
                    SCOPED_TRACE(testing::Message() << "level " << index << ", step " << gd.m_nTutorialStep << ", text "
                                                    << popup.m_nString);
                    EXPECT_GE(popup.m_nString, 0);
                    EXPECT_LT(popup.m_nString, gd.m_nStringsCount) << "a string of its own";
                    const std::u16string page = popup.m_wszPage;
                    pages.push_back({index, gd.m_nTutorialStep, popup.m_nString, page});
                    for (size_t at = page.find(format); at != std::u16string::npos; at = page.find(format, at + 1))
                        EXPECT_TRUE(at == 0 || page[at - 1] == u'\n') << "a wrapped line runs across the parts";
                    if (popup.m_nLabel != -1) {
                        popup.Update(0, 0.0f);
                        engine.m_draws.clear();
                        popup.RenderBackdrop(false, false, false);
                        popup.RenderText();
                        const ScreenRect panel = DrawnRect(engine.m_draws, world.m_pLabels->m_pDisplayObject);
                        const ScreenRect text = DrawnRect(engine.m_draws, gd.m_pFont->m_pObject);
                        ASSERT_FALSE(panel.Empty());
                        ASSERT_FALSE(text.Empty());
                        EXPECT_NEAR((text.x0 + text.x1) / 2, (panel.x0 + panel.x1) / 2, 4.0f)
                            << text << " on " << panel;
                        EXPECT_NEAR((text.y0 + text.y1) / 2, (panel.y0 + panel.y1) / 2, 8.0f)
                            << text << " on " << panel;
                        EXPECT_TRUE(text.x0 >= panel.x0 + 16 && text.x1 <= panel.x1 - 16 && text.y0 >= panel.y0 + 16 &&
                                    text.y1 <= panel.y1 - 16)
                            << text << " on " << panel;
                    }
                    engine.m_draws.clear();
                    level.RenderTutorial();
                    const std::vector<ScreenRect> glyphs = DrawnQuads(engine.m_draws, gd.m_pFont->m_pObject);
                    for (const RecordedDraw& draw : engine.m_draws) {
                        if (draw.object != level.m_pDisplayObject)
                            continue;
                        const ScreenRect piece = DrawnRect(draw);
                        for (const ScreenRect& glyph : glyphs)
                            EXPECT_FALSE(glyph.Overlaps(piece)) << "a letter " << glyph << " over " << piece;
                    }
                    if (!popup.m_pNextPage)
                        break;
                    popup.OnTextNext();
                }
                ++gd.m_nTutorialStep;
                if (level.NextTutorialStep() < 0)
                    break;
            }
            level.Close();
        }

        // The hidden-object steps, 1 to 10 with the tooltip's and the timer's: one text each.
        std::map<int32_t, int32_t> steps;
        for (const TutorialPage& page : pages)
            if (page.level == DEMO_STUDY_LEVEL)
                steps.emplace(page.step, page.text);
        EXPECT_EQ(steps.size(), 10u);
        std::set<int32_t> texts;
        for (const auto& [step, text] : steps)
            EXPECT_TRUE(texts.insert(text).second) << "step " << step << " repeats text " << text;

        // Step 3: a row a button, right of it, in the room to the screen's right edge.
        const auto rows = std::find_if(pages.begin(), pages.end(), [](const TutorialPage& p) {
            return p.level == DEMO_STUDY_LEVEL && p.step == 3;
        });
        ASSERT_NE(rows, pages.end());
        std::vector<std::u16string> lines;
        for (size_t start = 0;;) {
            const size_t end = rows->page.find(u'\n', start);
            lines.push_back(rows->page.substr(start, end - start));
            if (end == std::u16string::npos)
                break;
            start = end + 1;
        }
        ASSERT_EQ(lines.size(), 4u);
        const float x = wd.m_wRealWidth / 4.0f + 2.0f * world.m_pMenuDialog->m_fNormalHalf;
        for (const std::u16string& line : lines) {
            EXPECT_EQ(line.find(markup), std::u16string::npos);
            EXPECT_EQ(line.find(pageBreak), std::u16string::npos);
            CVector3 extent;
            gd.m_pFont->MeasureText(&extent, line.c_str(), gd.m_vGameFontSize.x, gd.m_vGameFontSize.y);
            EXPECT_LE(x + extent.x, wd.m_wRealWidth - 8.0f) << "a row of " << line.size() << " letters";
        }
    }
    EXPECT_EQ(demo.Unload(), 0);
}

// The screen rectangles of a dialog's shown elements that have a size, in window units.
void ShownRects(C3DContainer* node, const CVector3& scale, std::vector<ScreenRect>& out)
{
    for (const PointerListNode* n = node->m_listChildren.Head(); n; n = n->m_pNext) {
        auto* child = reinterpret_cast<C3DContainer*>(n->m_nValue);
        if (!child->IsVisible())
            continue;
        float extents[4];
        child->GetExtents(extents);
        if (extents[0] + extents[2] > 0.0f && extents[1] + extents[3] > 0.0f) {
            ScreenRect r;
            r.Add(CVector3((child->m_vPosition.x - extents[0]) * scale.x, (child->m_vPosition.y - extents[1]) * scale.y,
                           0.0f));
            r.Add(CVector3((child->m_vPosition.x + extents[2]) * scale.x, (child->m_vPosition.y + extents[3]) * scale.y,
                           0.0f));
            out.push_back(r);
        }
        ShownRects(child, scale, out);
    }
}

// In each language the system may give: the menu shows the language's own sign, clear of the
// dialog's rows and badge wherever the pointer draws it; the language list writes each language
// in its own letters, the font's Cyrillic page among them; the credits keep off both edges of the
// screen; and at the end of the story the outro says so, each language in its own words.
TEST(DemoLanguagesTest, EachLanguageSignsListsCreditsAndEndsTheStoryInItsOwnWords)
{
    std::set<std::u16string> endings;
    for (const DemoLocale& locale : LOCALES) {
        SCOPED_TRACE(locale.lang);
        ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", locale.lang);
        DemoPlay play;
        play.BeginAtLogo();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        CHiddenObjectsWorld& world = play.m_player.World();
        const WorldData& wd = *world.m_pWorldData;
        CRecordingEngine& engine = play.m_demo.Engine();
        engine.m_bKeepVertices = true;
        EXPECT_EQ(world.m_GameData.m_nLanguage, locale.language);

        // The sign, its picture and its place over the dialog.
        C3DObject* menu = world.m_pMenuIntro->m_pDisplayObject;
        constexpr int32_t SIGN = 2;
        const C3DTexture* picture = menu->GetGroupTexture(SIGN, 0);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->m_pName, nullptr);
        EXPECT_EQ(Utf16ToUtf8(picture->m_pName), locale.sign);
        std::vector<ScreenRect> dialog;
        ShownRects(world.m_pMenuDialog->m_pDialogContainer, wd.m_vScale, dialog);
        ASSERT_GE(dialog.size(), 6u) << "the main dialog's rows and badge";
        for (const POINT p : {POINT{0, 0}, POINT{1023, 0}, POINT{0, 767}, POINT{1023, 767}, POINT{512, 384}}) {
            play.m_player.MoveTo(p.x, p.y);
            play.m_player.Frames(2);
            engine.m_draws.clear();
            play.m_player.Frame();
            const ScreenRect sign = DrawnRect(engine.m_draws, menu, SIGN);
            ASSERT_FALSE(sign.Empty());
            for (const ScreenRect& element : dialog)
                EXPECT_FALSE(sign.Overlaps(element))
                    << "the sign " << sign << " over " << element << " with the pointer at " << p.x << ", " << p.y;
        }

        // The languages, each under its own name.
        play.BackToMainDialog();
        ASSERT_TRUE(play.m_player.ClickItem(ITEM_OPTIONS));
        play.m_player.Frames(30);
        ASSERT_TRUE(play.m_player.ClickItem(ITEM_LANGUAGES));
        play.m_player.Frames(30);
        engine.m_draws.clear();
        play.m_player.Frame();
        size_t cyrillic = 0;
        for (const RecordedDraw& draw : engine.m_draws)
            if (draw.object == world.m_GameData.m_pFont->m_pObject && draw.group == 1 && draw.textures[0] &&
                draw.textures[0]->IsCreated())
                cyrillic += draw.vertices.size() / 6;
        EXPECT_GE(cyrillic, 7u) << "\"Русский\" drawn from the font's Cyrillic page";
        const CMenuDialog& menuDialog = *world.m_pMenuDialog;
        play.m_player.Click(static_cast<int>(menuDialog.m_vNavClose.x), static_cast<int>(menuDialog.m_vNavClose.y));
        play.m_player.Frames(30);

        // The credits, rising from the bottom.
        ASSERT_TRUE(play.m_player.ClickItem(ITEM_CREDITS));
        ASSERT_TRUE(play.m_player.RunTo(STATE_CREDITS, 120));
        play.m_player.WaitForFade();
        play.m_player.Frames(60);
        engine.m_draws.clear();
        play.m_player.Frame();
        // They stand right of the middle: their right edge is the one to watch.
        const ScreenRect credits = DrawnRect(engine.m_draws, world.m_pMainFont->m_pObject);
        ASSERT_FALSE(credits.Empty());
        EXPECT_GE(credits.x0, 0.0f) << credits;
        EXPECT_LE(credits.x1, wd.m_wRealWidth - 16.0f) << credits;
        play.CloseText();
        ASSERT_TRUE(play.m_player.RunTo(STATE_MENU, 120));
        play.m_player.WaitForFade();

        // The story to its end.
        int32_t ending = -1;
        play.m_player.m_fnAfterFrame = [&] {
            if (world.m_nState == STATE_OUTRO_MESSAGE && ending == -1) {
                ending = world.m_pPopupTextIngame->m_nString;
                endings.insert(world.m_pPopupTextIngame->m_wszText);
            }
        };
        play.PlayThrough();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_NE(ending, -1) << "no text at the outro";
        EXPECT_EQ(ending, world.m_ppLevels[DEMO_GARDEN_LEVEL]->GetView(0)->m_LeaveText.m_nText)
            << "the garden's text, left at the end of the story";
        play.m_player.m_fnAfterFrame = nullptr;
    }
    EXPECT_EQ(endings.size(), std::size(LOCALES)) << "each language its own words";
}

// The tile puzzle, entered: before any other text its tutorial opens, on its title page, with its
// help on the page after.
TEST(DemoTutorialTest, TheTilePuzzleOpensOnItsTitleWithItsHelpNext)
{
    DemoPlay play;
    play.BeginAtLogo();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    CHiddenObjectsWorld& world = play.m_player.World();
    std::vector<int32_t> states; // the popups' states shown in the puzzle, each once
    int32_t pages = 0;
    bool onTitle = false;
    play.m_player.m_fnAfterFrame = [&] {
        const int32_t state = world.m_nState;
        if (world.m_nCurrentLevel != DEMO_TILE_PUZZLE_LEVEL ||
            (state != STATE_MESSAGE && state != STATE_TUTORIAL && state != STATE_LEVEL_INTRO) ||
            (!states.empty() && states.back() == state))
            return;
        states.push_back(state);
        if (state == STATE_TUTORIAL && states.size() == 1) {
            const CPopupText& popup = *world.m_pPopupTextTuto;
            const std::u16string text = popup.m_wszText;
            pages = 1 + static_cast<int32_t>(std::count(text.begin(), text.end(), world.m_GameData.m_aSymbols[u'#']));
            onTitle = popup.m_pPage == popup.m_wszText;
        }
    };
    play.PlayThrough();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    play.m_player.m_fnAfterFrame = nullptr;
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), STATE_TUTORIAL) << "the first text in the puzzle";
    EXPECT_EQ(pages, 2) << "the title, then the help";
    EXPECT_TRUE(onTitle);
}

// A timed game of the demo: each phase of its hidden-object levels gives a minute at least, and
// twenty seconds at least for each object it lists; the timer's close button, in the screen's
// top right corner, shows whole.
TEST(DemoTimedTest, EachPhaseGivesAMinuteAndTheTimersCloseButtonShowsWhole)
{
    DemoPlay play;
    play.BeginAtLogo();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    CHiddenObjectsWorld& world = play.m_player.World();
    const WorldData& wd = *world.m_pWorldData;
    CRecordingEngine& engine = play.m_demo.Engine();
    std::set<std::tuple<int32_t, int32_t, int32_t>> phases;
    std::tuple<int32_t, int32_t, int32_t> last{-1, -1, -1};
    bool buttonSeen = false;

    // The button's picture, as the atlas holds it.
    const std::vector<uint8_t>* png = play.m_demo.DemoArchive().Find("textures/buttons.nav.png");
    ASSERT_NE(png, nullptr);
    C3DTextureRaw atlas(world.m_pWorldData);
    ASSERT_EQ(atlas.MakeTextureFromAddress(png->data(), static_cast<uint32_t>(png->size()), u"buttons.nav.png"), 0);
    ASSERT_EQ(atlas.m_nBpp, 32);
    const auto opaque = [&](uint32_t x, uint32_t y) {
        const size_t row = size_t{atlas.m_wWidth} * 4;
        return BottomUpRow(atlas.m_pPixels, row, atlas.m_wHeight, y)[size_t{x} * 4 + 3] != 0;
    };

    play.m_player.m_fnAfterFrame = [&] {
        engine.m_bKeepVertices = true;
        const int32_t current = world.m_nCurrentLevel;
        if (CLevel* level = SearchedLevel(world)) {
            const std::tuple<int32_t, int32_t, int32_t> phase{current, level->m_nCurrentView, level->m_nPhase};
            if (phase != last) {
                last = phase;
                phases.insert(phase);
                int32_t objects = 0;
                for (const auto& item : world.m_pToolbar->m_listItems)
                    objects += item->m_nCount;
                // Seen after the frame that started the phase, which has begun to count.
                const float seconds = std::ceil(world.m_pTimer->m_fTimeLeft / 30.0f);
                EXPECT_GE(seconds, 60.0f) << "level " << current << ", phase " << level->m_nPhase;
                EXPECT_GE(seconds, 20.0f * static_cast<float>(objects))
                    << "level " << current << ", phase " << level->m_nPhase << ", " << objects << " objects";
            }
        }
        // The close button once the timer has faded in: its picture's every pixel on the screen.
        if (!buttonSeen && world.m_nState == STATE_PLAY && world.m_pTimer->m_fAlpha >= 1.0f) {
            constexpr int32_t TIMER_BUTTON = 28;
            for (const RecordedDraw& draw : engine.m_draws) {
                if (draw.object != world.m_pMenuDialog->m_pButtonMesh || draw.group != TIMER_BUTTON ||
                    draw.vertices.empty())
                    continue;
                buttonSeen = true;
                const ScreenRect screen = DrawnRect(draw);
                ScreenRect uv;
                for (const RecordedVertex& vertex : draw.vertices)
                    uv.Add(CVector3(vertex.uv0[0], vertex.uv0[1], 0.0f));
                uint32_t shown = 0;
                for (uint32_t y = 0; y < atlas.m_wHeight; ++y)
                    for (uint32_t x = 0; x < atlas.m_wWidth; ++x) {
                        const float u = (static_cast<float>(x) + 0.5f) / atlas.m_wWidth;
                        const float v = (static_cast<float>(y) + 0.5f) / atlas.m_wHeight;
                        if (u < uv.x0 || u > uv.x1 || v < uv.y0 || v > uv.y1 || !opaque(x, y))
                            continue;
                        ++shown;
                        const float sx = screen.x0 + (u - uv.x0) / (uv.x1 - uv.x0) * (screen.x1 - screen.x0);
                        const float sy = screen.y0 + (v - uv.y0) / (uv.y1 - uv.y0) * (screen.y1 - screen.y0);
                        EXPECT_TRUE(sx >= 0.0f && sx < wd.m_wRealWidth && sy >= 0.0f && sy < wd.m_wRealHeight)
                            << "a pixel of the button at " << sx << ", " << sy;
                    }
                EXPECT_GT(shown, 100u) << "a button to see";
                break;
            }
        }
        engine.m_draws.clear();
    };
    play.PlayThrough(MODE_TIMED);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    play.m_player.m_fnAfterFrame = nullptr;
    EXPECT_TRUE(buttonSeen);
    const std::set<std::tuple<int32_t, int32_t, int32_t>> expected = {{DEMO_STUDY_LEVEL, 0, 0},
                                                                      {DEMO_STUDY_LEVEL, 0, 1},
                                                                      {DEMO_STUDY_LEVEL, 0, 2},
                                                                      {DEMO_STUDY_LEVEL, 0, 3},
                                                                      {DEMO_GARDEN_LEVEL, 0, 1}};
    EXPECT_EQ(phases, expected);
    atlas.Release();
}

} // namespace
