// The hidden-object tutorial drawn on the loaded demo, step by step, as the recording renderer
// sees it: which parts of the play screen each step shows, and the texts it writes, read back
// from the glyphs of the fixed-width test font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/Hint.h"
#include "game/levels/ScreenLayeredTimer.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Stars.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "platform/win32/WideChar.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/ScreenRect.h"
#include "tests/support/TestFont.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/PopupText.h"
#include "ui/screens/TpxBackground.h"
#include "ui/screens/TpxScreenshot.h"
#include "ui/text/SymbolTable.h"
#include "ui/text/VorelFont.h"

namespace {

constexpr float GLYPH = 16.0f; // the test font's size here: every glyph advances 16 units

// A run of glyphs drawn side by side: where it starts and the codes it shows.
struct TextRun {
    float x, y;
    std::u16string text;
    bool operator<(const TextRun& other) const { return y != other.y ? y < other.y : x < other.x; }
};

// The texts the test font drew, read back from its quads where they were drawn: each quad's
// texture cell names its code; quads one advance apart on a line make one run.
std::vector<TextRun> DrawnTexts(const CRecordingEngine& engine, const CVorelFont& font)
{
    struct Quad {
        float x, y;
        char16_t code;
    };
    std::vector<Quad> quads;
    for (const RecordedDraw& draw : engine.m_draws) {
        if (draw.object != font.m_pObject)
            continue;
        for (size_t q = 0; q + 6 <= draw.vertices.size(); q += 6) {
            float u = INFINITY, v = INFINITY;
            for (size_t k = q; k < q + 6; ++k) {
                u = std::min(u, draw.vertices[k].uv0[0]);
                v = std::min(v, draw.vertices[k].uv0[1]);
            }
            const auto column = static_cast<int>(std::lround(u * 16.0f)),
                       row = static_cast<int>(std::lround(v * 16.0f));
            const ScreenRect at = DrawnRect(draw, q, 6);
            quads.push_back({at.x0, at.y0, static_cast<char16_t>(row * 16 + column)});
        }
    }
    std::sort(quads.begin(), quads.end(),
              [](const Quad& a, const Quad& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::vector<TextRun> runs;
    for (const Quad& quad : quads) {
        TextRun* last = runs.empty() ? nullptr : &runs.back();
        if (last && last->y == quad.y &&
            std::fabs(last->x + GLYPH * static_cast<float>(last->text.size()) - quad.x) < 0.5f)
            last->text += quad.code;
        else
            runs.push_back({quad.x, quad.y, std::u16string(1, quad.code)});
    }
    return runs;
}

std::set<std::string> Texts(const std::vector<TextRun>& runs)
{
    std::set<std::string> texts;
    for (const TextRun& run : runs)
        texts.insert(Utf16ToUtf8(run.text));
    return texts;
}

class HiddenObjectsTutorialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_demo.Load(), 0) << Utf16ToUtf8(m_demo.LastError());
        CHiddenObjectsWorld& world = m_demo.World();
        ASSERT_EQ(world.NewGame(MODE_TIMED), 0);
        world.EnterLevel(0);
        ASSERT_EQ(world.m_nCurrentLevel, 0);
        m_level = static_cast<CHiddenObjectsLevel*>(world.m_ppLevels[0]);
        ASSERT_GE(m_level->m_nPhase, 0);
        ASSERT_LT(m_level->m_nPhase, PHASE_RECORDS) << "stars in play: the star page is shown";
        ASSERT_NE(world.m_pToolbar, nullptr);
        ASSERT_NE(world.m_pHint, nullptr);
        ASSERT_NE(world.m_pTimer, nullptr);
        ASSERT_NE(world.m_pStars, nullptr);
        ASSERT_NE(world.m_pMenuDialog, nullptr);
        ASSERT_GT(world.m_nTooltipCount, 0u);

        // The test's font and strings in place of the demo's, for as long as the test runs.
        GameData& gd = m_demo.Game();
        m_pFont = std::make_unique<CVorelFont>(m_demo.Data());
        ASSERT_EQ(MakeTestFont(*m_pFont), 0);
        m_savedFont = gd.m_pFont;
        m_savedMainFont = world.m_pMainFont;
        m_nSavedFontType = gd.m_nFontType;
        std::copy(std::begin(gd.m_aSymbols), std::end(gd.m_aSymbols), m_aSavedSymbols);
        gd.m_pFont = world.m_pMainFont = m_pFont.get();
        gd.m_vGameFontSize = gd.m_vTimerFontSize = gd.m_vToolbarFontSize = CVector2(GLYPH, GLYPH);
        ASSERT_EQ(world.m_pPopupTextTuto->Init(gd.m_vGameFontSize), 0);
        m_savedStrings = {gd.m_pStringsText, gd.m_pStringsOffsets, gd.m_nStringsCount};
        gd.m_bTooltipTutorial = 1;
        for (int i = 0; i < TUTORIAL_TEXTS; ++i)
            gd.m_anTutorialTexts[i] = i;
        m_demo.Engine().m_bKeepVertices = true;
    }
    void TearDown() override
    {
        if (!m_pFont)
            return;
        GameData& gd = m_demo.Game();
        gd.m_pFont = m_savedFont;
        m_demo.World().m_pMainFont = m_savedMainFont;
        gd.m_nFontType = m_nSavedFontType;
        std::copy(std::begin(m_aSavedSymbols), std::end(m_aSavedSymbols), gd.m_aSymbols);
        gd.m_pStringsText = m_savedStrings.text;
        gd.m_pStringsOffsets = m_savedStrings.offsets;
        gd.m_nStringsCount = m_savedStrings.count;
        m_pFont->Release();
    }

    // Tutorial text i is main string i.
    void Strings(const std::map<int, std::u16string>& texts)
    {
        m_text.clear();
        m_offsets.clear();
        for (int i = 0; i < TUTORIAL_TEXTS; ++i) {
            m_offsets.push_back(static_cast<uint32_t>(m_text.size()));
            const auto it = texts.find(i);
            m_text += it == texts.end() ? u"unused" : it->second;
            m_text += u'\0';
        }
        GameData& gd = m_demo.Game();
        gd.m_pStringsText = m_text.data();
        gd.m_pStringsOffsets = m_offsets.data();
        gd.m_nStringsCount = TUTORIAL_TEXTS;
    }

    // The tutorial at a step, as the world's tutorial state reaches it; then that step's drawing.
    void DrawStep(int32_t step)
    {
        GameData& gd = m_demo.Game();
        if (step == 1) {
            m_level->StartTutorial();
        } else {
            gd.m_nTutorialStep = step;
            ASSERT_EQ(m_level->NextTutorialStep(), 0);
            ASSERT_EQ(gd.m_nTutorialStep, step);
        }
        m_demo.Engine().m_draws.clear();
        m_level->RenderTutorial();
    }

    // The parts of the play screen drawn, by name.
    std::set<std::string> PartsDrawn()
    {
        CHiddenObjectsWorld& world = m_demo.World();
        std::map<const C3DObject*, std::string> parts = {
            {world.m_pToolbar->m_pBarObject, "bar"},         {world.m_pToolbar->m_pMenubarObject, "menubar"},
            {world.m_pToolbar->m_pButtonsObject, "buttons"}, {world.m_pHint->m_pTimerObject, "hint timer"},
            {world.m_pHint->m_pHintObject, "hint"},          {world.m_pTimer->m_pDisplayObject, "timer"},
            {world.m_pStars->m_pStarObject, "star"},         {world.m_pScreenshot->m_pObject, "capture"},
            {world.m_pBackground->m_pObject, "background"},  {m_level->m_pDisplayObject, "scene"},
        };
        for (uint32_t t = 0; t < world.m_nTooltipCount; ++t)
            parts[world.m_ppTooltips[t]->m_pDisplayObject] = "tooltip";
        std::set<std::string> drawn;
        for (const RecordedDraw& draw : m_demo.Engine().m_draws) {
            if (draw.object == m_pFont->m_pObject)
                continue;
            const auto it = parts.find(draw.object);
            drawn.insert(it == parts.end() ? "something else" : it->second);
        }
        return drawn;
    }

    DemoWorld m_demo;
    CHiddenObjectsLevel* m_level = nullptr;
    std::unique_ptr<CVorelFont> m_pFont;
    CVorelFont* m_savedFont = nullptr;
    CVorelFont* m_savedMainFont = nullptr;
    int32_t m_nSavedFontType = 0;
    char16_t m_aSavedSymbols[SYMBOL_COUNT] = {};
    struct {
        char16_t* text;
        uint32_t* offsets;
        int32_t count;
    } m_savedStrings{};
    std::u16string m_text;
    std::vector<uint32_t> m_offsets;
};

TEST_F(HiddenObjectsTutorialTest, EachStepDrawsThePartItTellsAboutWithItsText)
{
    Strings({{2, u"first page"},
             {3, u"bar names"},
             {4, u"the bar"},
             {8, u"menu|zoom|locked|tutorial"},
             {10, u"tooltips"},
             {12, u"the timer"},
             {13, u"the penalty"},
             {14, u"hint timers"},
             {15, u"hint counter"},
             {16, u"above$below$unused"},
             {17, u"last page"}});
    struct Step {
        int32_t step;
        std::set<std::string> parts;
        std::set<std::string> texts; // among what is written
        const char* popup;           // the popup's page, when the step writes it
    };
    const Step steps[] = {
        {1, {}, {}, "first page"},
        {2, {"bar"}, {"bar names"}, "the bar"},
        {3, {"menubar", "buttons", "hint timer"}, {"menu", "zoom", "locked", "tutorial"}, nullptr},
        {4, {"tooltip"}, {}, "tooltips"},
        {5, {"timer"}, {"01:39"}, "the timer"},
        {6, {"capture", "background"}, {}, "the penalty"},
        {7, {"hint timer"}, {}, "hint timers"},
        {8, {"hint timer"}, {}, "hint counter"},
        {9, {"star"}, {"above", "below"}, nullptr},
        {10, {}, {}, "last page"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << s.step);
        DrawStep(s.step);
        EXPECT_EQ(PartsDrawn(), s.parts);
        const std::set<std::string> written = Texts(DrawnTexts(m_demo.Engine(), *m_pFont));
        for (const std::string& text : s.texts)
            EXPECT_TRUE(written.contains(text)) << text;
        if (s.popup) {
            EXPECT_TRUE(written.contains(s.popup)) << "the popup's page";
        }
        EXPECT_FALSE(written.contains("menu|zoom|locked|tutorial"));
        EXPECT_FALSE(written.contains("above$below$unused"));
        for (const std::string& text : written)
            EXPECT_EQ(text.find_first_of("\\#$|"), std::string::npos) << text;
    }
}

// The menubar page: four rows, each the page's line of its number beside its button, wrapped to
// the room right of it. With the charset font the strings already hold the font's codes: they are
// drawn as they stand.
TEST_F(HiddenObjectsTutorialTest, TheMenubarRowsAreThePagesLinesEachBesideItsButton)
{
    const std::u16string rows[4] = {
        u"Back to the menu",
        u"Zoom in and out of the scene with this button, a line long enough to wrap beside it",
        u"The zoom is locked",
        u"This tutorial again",
    };
    const std::u16string page =
        u"\\L=1\\" + rows[0] + u"|" + rows[1] + u"|" + rows[2] + u"|" + rows[3] + u"|a fifth line#next page";
    GameData& gd = m_demo.Game();
    const WorldData* wd = m_demo.Data();
    const float W = wd->m_wRealWidth, H = wd->m_wRealHeight;
    const float button = 2.0f * m_demo.World().m_pMenuDialog->m_fNormalHalf;
    const float left = W / 4.0f + button;
    const float right = W - static_cast<float>(gd.m_nPopupBorder) / 2.0f;
    ASSERT_GT(GLYPH * static_cast<float>(rows[1].size()), right - left) << "row 1 must wrap";
    ASSERT_LT(GLYPH * static_cast<float>(rows[3].size()), right - left);

    // Font codes that swap the case of the letters and break lines at 0xA6: a second mapping of
    // the page would show through.
    char16_t swapped[SYMBOL_COUNT];
    FillBuiltInSymbols(swapped);
    for (char16_t c = u'a'; c <= u'z'; ++c) {
        swapped[c] = static_cast<char16_t>(c - 0x20);
        swapped[c - 0x20] = c;
    }
    swapped[SYMBOL_LINE_BREAK] = 0xA6;
    const auto codes = [&](const std::u16string& text) {
        std::u16string out;
        for (const char16_t c : text)
            out += c < SYMBOL_COUNT ? swapped[c] : c;
        return out;
    };
    for (const bool charset : {false, true}) {
        SCOPED_TRACE(charset ? "charset font" : "built-in symbols");
        if (charset) {
            gd.m_nFontType = FONT_TYPE_CHARSET;
            std::copy(std::begin(swapped), std::end(swapped), gd.m_aSymbols);
        }
        const auto shown = [&](const std::u16string& text) { return charset ? codes(text) : text; };
        Strings({{8, shown(page)}});
        DrawStep(3);
        // The rows' column; the hint's counter is written elsewhere.
        std::vector<TextRun> runs;
        for (const TextRun& text : DrawnTexts(m_demo.Engine(), *m_pFont)) {
            if (std::fabs(text.x - left) <= 1.0f)
                runs.push_back(text);
            EXPECT_EQ(text.text.find(shown(u"fifth")), std::u16string::npos) << "only four rows";
            EXPECT_EQ(text.text.find(shown(u"next")), std::u16string::npos) << "only the page shown";
        }

        // Each row is its line of the page, wrapped under its first line beside the button; row 1
        // takes more than one line and the rows after it stay beside their own buttons.
        size_t run = 0;
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            const float y = H * 0.2f * static_cast<float>(row + 1) + GLYPH / 4.0f - button / 2.0f;
            std::u16string joined;
            int lines = 0;
            for (; run < runs.size() && runs[run].y < y + 0.2f * H - GLYPH; ++run, ++lines) {
                EXPECT_NEAR(runs[run].y, y + GLYPH * static_cast<float>(lines), 1.0f);
                EXPECT_LE(runs[run].x + GLYPH * static_cast<float>(runs[run].text.size()), right + 1.0f)
                    << "inside its room";
                joined += (lines ? u" " : u"") + runs[run].text;
            }
            EXPECT_EQ(Utf16ToUtf8(joined), Utf16ToUtf8(shown(rows[row])));
            EXPECT_EQ(lines > 1, row == 1) << lines << " lines";
        }
        EXPECT_EQ(run, runs.size());
    }
}

} // namespace
