// The overlays over the scene, in a world loaded from the demo data: the timer's fade and count,
// its text and profile record; the labels' records, drawing and reference check; the tooltip's
// triggers, completion, slide, clicks, sounds, profile record, reader and reference check.
#include <gtest/gtest.h>

#include <utility>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/PakEntryStream.h"
#include "engine/render/3DObject.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/ScreenLayeredLabels.h"
#include "game/levels/ScreenLayeredTimer.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/RawHeader.h"
#include "game/world/SoundEntry.h"
#include "platform/win32/WideChar.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/support/RecordingAudioEngine.h"
#include "tests/ui/screens/ScreenTestWorld.h"
#include "tools/datakit/ArchiveCheck.h"
#include "tools/datakit/OverlayWriter.h"
#include "tools/demodata/DemoLanguage.h"
#include "tools/demodata/DemoLevels.h"
#include "tools/demodata/DemoOverlays.h"
#include "ui/screens/PopupText.h"
#include "ui/text/StringTable.h"
#include "ui/text/VorelFont.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The demo's texts of the tooltip, and the elements of the study it waits in.
const DemoTooltipTexts kTexts = StudyTooltipTexts();
// One past the last valid index: element 13 is the decoration the tooltip's completion shows,
// while 14 serves the reference checks as the first index the level lacks. MakeLevel compares it
// with the loaded study, so a change to the demo level shows there first.
constexpr int32_t kLevelElements = 14;

// A font that keeps what it was asked to draw.
class KeptFont : public CVorelFont {
public:
    using CVorelFont::CVorelFont;
    // Draws nothing and hands back the caller's out pointer without writing to it, so code under
    // test must not depend on a measured size or end position while this font is in place. The
    // unnamed parameters are dropped.
    CVector3* DrawText(CVector3* out, const char16_t* text, const CVector3* position, uint32_t flags, uint32_t color,
                       float, float, const CVector3*, const void*, uint32_t) override
    {
        // The three lists grow together, one entry a call, so the same index in each belongs to
        // the same draw and back() is the latest.
        texts.emplace_back(text);
        colors.push_back(color);
        positions.push_back(*position);
        this->flags = flags;
        return out;
    }
    std::vector<std::u16string> texts;
    std::vector<uint32_t> colors;
    std::vector<CVector3> positions;
    // Overwritten by each call, unlike the lists: it holds the flags of the latest draw alone.
    uint32_t flags = 0;
};

// The demo world, loaded, with its study and the study's tooltip.
class OverlaysTest : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from a freshly loaded world and may damage it
    // freely. The recording audio goes in before the load because the sound test casts the loaded
    // sounds to CRecordingSound without a check.
    void SetUp() override
    {
        m_demo.UseRecordingAudio();
        ASSERT_EQ(m_demo.Load(), 0) << Utf16ToUtf8(m_demo.LastError());
        // With a factor of 1 one Move passes one frame unit. The timer holds 30 units a second, so
        // Start(10) gives 300 and a single Move leaves 299; the frame counts in the tests below
        // rest on this.
        World().m_pWorldData->m_dTimeFactor = 1.0;
        // The start record the builder makes of the demo tooltip, from a second build of it.
        const CScreenLayeredTooltip& tooltip = *World().m_ppTooltips[0];
        std::string error;
        PakWriter scratch;
        // The sound numbers come from the loaded tooltip so that this second build describes the
        // same tooltip as the first. The scratch archive is thrown away and only the start record
        // is kept, for comparison with what SaveState writes.
        ASSERT_TRUE(AddDemoTooltip(scratch, kTexts, tooltip.m_nClickSound, tooltip.m_nDoneSound, m_tooltipState, error))
            << error;
    }

    CHiddenObjectsWorld& World() { return m_demo.World(); }
    WorldData* Data() { return m_demo.Data(); }

    // The study, where the tooltip's entries wait.
    CHiddenObjectsLevel& MakeLevel()
    {
        // An EXPECT and not an ASSERT, since gtest's fatal assertions return without a value and
        // so only compile in functions returning void.
        EXPECT_EQ(World().m_ppLevels[0]->m_nElements, static_cast<uint32_t>(kLevelElements));
        return *static_cast<CHiddenObjectsLevel*>(World().m_ppLevels[0]);
    }

    // Tooltip 0 as game preparation read it.
    CScreenLayeredTooltip& MakeTooltip() { return *World().m_ppTooltips[0]; }

    DemoWorld m_demo;
    Bytes m_tooltipState; // the demo tooltip's start record
};

// The bytes of a timer record: the layered state of one shown background, then the rest.
Bytes TimerRecord(float progress, int32_t state, float timeLeft)
{
    Bytes out;
    // The values go into the record as given, including a state of 9 or a NaN, which lets one
    // helper build both the expected bytes of a good record and the odd records for the reader.
    OverlayWriter::AppendTimerState(out, {{{0x01, 0.0f}}, progress, state, timeLeft});
    return out;
}

TEST_F(OverlaysTest, GamePreparationMakesTheLabelsOpenAndTheTimerOpenAndHidden)
{
    const CScreenLayeredLabels* labels = World().m_pLabels;
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->m_nType, SCREEN_LAYERED_LABELS);
    EXPECT_EQ(labels->m_bObjectsLoaded, 1);
    EXPECT_EQ(labels->m_pDisplayObject->m_nGroups, 1u);
    // Fatal, because the next lines read the first record through the pointer.
    ASSERT_EQ(labels->m_nRecordCount, 2);
    EXPECT_NE(labels->m_pRecords[0].m_nWidthMode, LABEL_KIND_DIALOG_WIDTH);
    EXPECT_EQ(labels->m_pRecords[0].m_nWidthMargin, 290);

    const CScreenLayeredTimer* timer = World().m_pTimer;
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->m_nType, SCREEN_LAYERED_TIMER);
    EXPECT_EQ(timer->m_bObjectsLoaded, 1);
    EXPECT_EQ(timer->m_nFadeState, FADE_HIDDEN);
    EXPECT_EQ(timer->m_vTextPos.x, 880.0f);
    EXPECT_EQ(timer->m_vTextPos.y, 40.0f);
    EXPECT_EQ(timer->m_fTextSize, 32.0f);
    // The demo's start record of the timer is what the timer saves at its start.
    BufferStream start;
    // Saved before any Move or Start, so the bytes are those of the state the load left behind.
    ASSERT_EQ(World().m_pTimer->SaveState(&start), 0);
    Bytes expected;
    AppendDemoTimerStartState(expected);
    EXPECT_EQ(start.m_bytes, expected);
}

// All steps act on one timer and run in order, so each row begins in the state the row before
// left. Inserting or moving a row changes what the later ones must expect.
TEST_F(OverlaysTest, TheTimerFadesInWhileCountingFadesOutWithoutAndRunsOutUntilStopped)
{
    CScreenLayeredTimer& timer = *World().m_pTimer;
    struct Step {
        const char* name;
        std::function<void()> act;
        int frames;
        int32_t state;
        float timeLeft;   // frame units
        int32_t lastMove; // what the last frame answered
    };
    // The times follow from 30 units a second: 300 less 1 is 299, 100 more frames leave 199,
    // Start(2) sets 60 and AddSeconds(1) makes it 90. Ninety frames then bring it to 0 with the
    // last Move still answering 0; only the next one answers TIMER_RAN_OUT. A fade out holds the
    // time at 150, the five seconds set just before the stop.
    const Step steps[] = {
        {"stopping a hidden timer changes nothing", [&] { timer.Stop(); }, 0, FADE_HIDDEN, 0.0f, 0},
        {"a hidden timer does not count", [] {}, 5, FADE_HIDDEN, 0.0f, 0},
        {"a start fades in and counts at once", [&] { timer.Start(10); }, 1, FADE_IN, 299.0f, 0},
        {"about 100 frames of fade in, counting", [] {}, 100, FADE_SHOWN, 199.0f, 0},
        {"a start on a shown timer changes only the time", [&] { timer.Start(2); }, 0, FADE_SHOWN, 60.0f, 0},
        {"stars add time", [&] { timer.AddSeconds(1); }, 0, FADE_SHOWN, 90.0f, 0},
        {"the last frame of time", [] {}, 90, FADE_SHOWN, 0.0f, 0},
        {"run out", [] {}, 1, FADE_SHOWN, 0.0f, TIMER_RAN_OUT},
        {"and every frame after", [] {}, 3, FADE_SHOWN, 0.0f, TIMER_RAN_OUT},
        {"a stop fades out without counting", [&] { timer.Start(5), timer.Stop(); }, 5, FADE_OUT, 150.0f, 0},
        {"about 10 frames of fade out", [] {}, 6, FADE_HIDDEN, 150.0f, 0},
        {"a timer fading out fades in again", [&] { timer.Start(5), timer.Stop(), timer.Start(1); }, 0, FADE_IN, 30.0f,
         0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // Set anew for each row, so a row of no frames expects an answer of 0 whatever the row
        // before it ended on.
        int32_t last = 0;
        for (int i = 0; i < step.frames; ++i)
            last = timer.Move();
        EXPECT_EQ(timer.m_nFadeState, step.state);
        EXPECT_NEAR(timer.m_fTimeLeft, step.timeLeft, 1e-3);
        EXPECT_EQ(last, step.lastMove);
        // Checked after every row because a fade that steps past its end would otherwise give an
        // alpha outside the range a colour byte can hold.
        EXPECT_GE(timer.m_fAlpha, 0.0f);
        EXPECT_LE(timer.m_fAlpha, 1.0f);
    }
}

TEST_F(OverlaysTest, TheTimerShowsMinutesAndSecondsAtItsAnchorNeverQuiteTransparent)
{
    auto* font = new KeptFont(Data());
    CVorelFont* kept = World().m_pMainFont;
    // The world only borrows this font. The old pointer goes back before the delete at the end, or
    // the world would be left pointing at freed memory.
    World().m_pMainFont = font;
    CScreenLayeredTimer& timer = *World().m_pTimer;
    // An identity fit leaves positions unscaled, so the text's place can be checked in the
    // record's own numbers: 880 + 32 / 8 = 884 across and 40 + 32 / 8 = 44 down.
    Data()->m_pMathHelper->MatrixIdentity(&World().m_GameData.m_mtxFit);
    struct Case {
        float timeLeft; // frame units
        float alpha;
        const char16_t* text;
        uint32_t alphaByte;
    };
    // Part seconds are dropped: 2250 units are 75 seconds, or 01:15, while 15 units are half a
    // second and show 00:00. The third time is one unit short of an hour and must stay 59:59.
    // Alpha is cut down too, 0.5 * 255 = 127.5 giving 127, but never below 1: both 0 and 0.001
    // would come to 0 and are raised.
    const Case cases[] = {
        {75 * 30.0f, 1.0f, u"01:15", 255},
        {15.0f, 0.5f, u"00:00", 127},
        {(59 * 60 + 59) * 30.0f + 29.0f, 0.0f, u"59:59", 1},
        {0.0f, 0.001f, u"00:00", 1},
    };
    for (const Case& c : cases) {
        timer.m_fTimeLeft = c.timeLeft;
        timer.m_fAlpha = c.alpha;
        timer.RenderText();
        ASSERT_FALSE(font->texts.empty());
        EXPECT_EQ(font->texts.back(), c.text);
        // The top byte of the colour is its alpha; the lower three are left out of the comparison.
        EXPECT_EQ(font->colors.back() >> 24, c.alphaByte) << Utf16ToUtf8(c.text);
    }
    // An eighth of the size below and right of the anchor, centred there.
    EXPECT_EQ(font->positions.back().x, 884.0f);
    EXPECT_EQ(font->positions.back().y, 44.0f);
    EXPECT_EQ(font->flags, FONT_CENTER_X | FONT_CENTER_Y);
    // The frame: the whole mesh over the fit matrix, at the same alpha.
    World().m_GameData.m_mtxFit.m[12] = 7.0f;
    CRecordingEngine& engine = m_demo.Engine();
    engine.m_draws.clear();
    // RenderAt takes whole seconds and an alpha byte instead of the timer's own fields. Those
    // still hold 0 units and 0.001 from the last case, so 01:01 and 0x80 can only come from the
    // arguments.
    timer.RenderAt(61, 0x80);
    EXPECT_EQ(font->texts.back(), u"01:01");
    EXPECT_EQ(font->colors.back() >> 24, 0x80u);
    ASSERT_EQ(engine.m_draws.size(), 1u);
    EXPECT_EQ(engine.m_draws[0].object, timer.m_pDisplayObject);
    EXPECT_EQ(engine.m_draws[0].matrix.m[12], 7.0f);
    EXPECT_EQ(engine.m_draws[0].color >> 24, 0x80u);
    World().m_pMainFont = kept;
    delete font;
}

TEST_F(OverlaysTest, TheTimerRecordRoundTripsAndARecordCutShortChangesNothing)
{
    CScreenLayeredTimer& timer = *World().m_pTimer;
    timer.m_fAnimation = 0.25f;
    timer.m_nFadeState = FADE_IN;
    timer.m_fTimeLeft = 123.0f;
    BufferStream saved;
    ASSERT_EQ(timer.SaveState(&saved), 0);
    EXPECT_EQ(saved.m_bytes, TimerRecord(0.25f, FADE_IN, 123.0f));

    // Both fields are moved away from the saved values, so a reader that stored fields as it went,
    // before finding the record too short, would be caught by the checks after the failed load.
    timer.m_nFadeState = FADE_HIDDEN;
    timer.m_fTimeLeft = 0.0f;
    Bytes cut = saved.m_bytes;
    // One byte less cuts into the last field only, the hardest case for the rule that nothing
    // changes unless the whole record could be read.
    cut.pop_back();
    BufferStream shortRecord(cut);
    EXPECT_EQ(timer.LoadState(&shortRecord, 63), ERR_FAILED);
    EXPECT_EQ(timer.m_nFadeState, FADE_HIDDEN);
    EXPECT_EQ(timer.m_fTimeLeft, 0.0f);

    BufferStream whole(saved.m_bytes);
    ASSERT_EQ(timer.LoadState(&whole, 63), 0);
    EXPECT_EQ(timer.m_nFadeState, FADE_IN);
    EXPECT_EQ(timer.m_fAnimation, 0.25f);
    EXPECT_EQ(timer.m_fTimeLeft, 123.0f);
    // What no timer holds reads as the nearest that one does, and shows as such.
    struct Odd {
        float progress;
        int32_t state;
        float timeLeft;
        int32_t readState;
        float readProgress, readTime;
    };
    const float nan = std::nanf("");
    // An unknown state reads as hidden, a NaN as 0, a progress of 5 as 1 and a negative time as 0.
    // NaN needs care of its own because every ordered comparison with it is false, so a plain
    // range test can let it through.
    const Odd odds[] = {
        {0.0f, 9, 1.0f, FADE_HIDDEN, 0.0f, 1.0f},
        {nan, FADE_IN, nan, FADE_IN, 0.0f, 0.0f},
        {5.0f, FADE_OUT, -30.0f, FADE_OUT, 1.0f, 0.0f},
    };
    auto* font = new KeptFont(Data());
    CVorelFont* kept = World().m_pMainFont;
    World().m_pMainFont = font;
    for (const Odd& odd : odds) {
        BufferStream stream(TimerRecord(odd.progress, odd.state, odd.timeLeft));
        ASSERT_EQ(timer.LoadState(&stream, 63), 0);
        EXPECT_EQ(timer.m_nFadeState, odd.readState);
        // Equality also rules out a NaN that was kept, since NaN equals nothing, not even itself.
        EXPECT_EQ(timer.m_fAnimation, odd.readProgress);
        EXPECT_EQ(timer.m_fTimeLeft, odd.readTime);
        // A frame and a draw are run on the loaded values, to show that the odd record does no
        // harm later on, in the fade or in the text.
        timer.Move();
        timer.RenderText();
        EXPECT_GE(timer.m_fAlpha, 0.0f);
    }
    // The last odd record had -30 units; read as 0, it gives zeros and no minus sign.
    EXPECT_EQ(font->texts.back(), u"00:00");
    World().m_pMainFont = kept;
    delete font;
}

TEST_F(OverlaysTest, ALabelOutsideTheRecordsDrawsNothingAndOneInsideDrawsItsGroup)
{
    CScreenLayeredLabels& labels = *World().m_pLabels;
    CRecordingEngine& engine = m_demo.Engine();
    // A mark again, this time in the fit matrix with the offset: labels are drawn over that one,
    // the timer over the plain fit.
    World().m_GameData.m_mtxFitOffset.m[12] = 60.0f;
    // The demo has two records, so 2 is the first index past them; -1 covers the lower bound.
    for (const int32_t index : {-1, 2, 7}) {
        engine.m_draws.clear();
        labels.ShowLabel(index);
        EXPECT_TRUE(engine.m_draws.empty()) << index;
        EXPECT_EQ(labels.Record(index), nullptr);
    }
    engine.m_draws.clear();
    labels.ShowLabel(0);
    ASSERT_EQ(engine.m_draws.size(), 1u);
    EXPECT_EQ(engine.m_draws[0].group, 0);
    EXPECT_EQ(engine.m_draws[0].matrix.m[12], 60.0f);
    // A record whose group the mesh lacks draws nothing either.
    labels.m_pRecords[0].m_nElement = 3;
    engine.m_draws.clear();
    labels.ShowLabel(0);
    EXPECT_TRUE(engine.m_draws.empty());
}

TEST_F(OverlaysTest, APopupPageAskingForALabelReadsItsRecordAndShowsItBehindItsText)
{
    // The demo's two labels: the panel's middle as the hidden-object levels and the mini-games
    // draw it, offset from the screen's, and a margin that keeps the text on the panel.
    CScreenLayeredLabels& labels = *World().m_pLabels;
    EXPECT_EQ(labels.GetLabelCount(), 2);
    EXPECT_FLOAT_EQ(labels.GetLabelPosition(0).x, 30.0f);
    EXPECT_FLOAT_EQ(labels.GetLabelPosition(0).y, -22.5f);
    EXPECT_FLOAT_EQ(labels.GetLabelPosition(1).x, 60.0f);
    EXPECT_FLOAT_EQ(labels.GetLabelPosition(1).y, 0.0f);
    EXPECT_EQ(labels.GetLabelWidth(0), 290);
    EXPECT_NE(labels.GetLabelKind(0), LABEL_KIND_DIALOG_WIDTH);
    EXPECT_EQ(labels.GetLabelWidth(2), 0) << "no such record";

    // The demo's tutorial opens on label 1.
    CPopupText& popup = *World().m_pPopupTextTuto;
    // SetText alone does not open a page; OnTextNext moves on to the first one, and the label
    // number is read from the page then.
    popup.SetText(World().m_GameData.m_anTutorialTexts[2], STRING_TABLE_MAIN);
    popup.OnTextNext();
    // The page counts labels from 1 and the records from 0, so label 1 in the text is record 0
    // here.
    EXPECT_EQ(popup.m_nLabel, 0);
    CRecordingEngine& engine = m_demo.Engine();
    engine.m_draws.clear();
    popup.RenderBackdrop(false, false, false);
    bool shown = false;
    // The backdrop may draw other things as well, so the label is looked for by both its mesh and
    // its group instead of by position in the list.
    for (const RecordedDraw& draw : engine.m_draws)
        shown = shown || (draw.object == labels.m_pDisplayObject && draw.group == 0);
    EXPECT_TRUE(shown);
}

// The labels' part of a file after a definition of one element.
Bytes LabelsBody(const LabelsFile& labels)
{
    LayeredDefinition definition;
    // One element keeps the definition at a fixed 16 + 31 bytes, which the test below relies on to
    // cut a file right before its count.
    definition.elements.resize(1);
    Bytes out;
    std::string error;
    EXPECT_TRUE(SceneDescriptionWriter::AppendLayered(out, definition, error)) << error;
    OverlayWriter::AppendLabels(out, labels);
    return out;
}

TEST_F(OverlaysTest, TheLabelsReaderRefusesBadCountsAndRecordsCutShort)
{
    CScreenLayeredLabels labels(Data(), 0);
    const LabelRecordSpec record{0, 8, 1.0f, 2.0f, 3.0f, 2};
    LabelsFile two;
    two.records = {record, record};
    const Bytes whole = LabelsBody(two);
    BufferStream good(whole);
    ASSERT_EQ(labels.LoadFromRaw(&good), 0);
    ASSERT_EQ(labels.m_nRecordCount, 2);
    EXPECT_EQ(labels.m_pRecords[1].m_vTextPos.z, 3.0f);
    EXPECT_EQ(labels.m_pRecords[1].m_nWidthMargin, 8);

    // The second value replaces the count that is written, while the list still holds one record,
    // so count and content disagree.
    LabelsFile negative{{record}, -1};
    // About 268 million records, positive but far more than the bytes that follow. The reader has
    // to hold the count against what is left in the stream.
    LabelsFile beyond{{record}, 0x10000000};
    // The short files are cut from the good one: all but its last byte for the broken record, and
    // only the 47 bytes of the definition for the file without a count.
    for (const auto& [name, bytes] : std::vector<std::pair<const char*, Bytes>>{
             {"a negative count", LabelsBody(negative)},
             {"a count beyond the stream", LabelsBody(beyond)},
             {"a record cut short", Bytes(whole.begin(), whole.end() - 1)},
             {"no count", Bytes(whole.begin(), whole.begin() + 16 + 31)},
         }) {
        // The same labels object reads each bad file after a good one, so a refused load must also
        // cope with records already held and leave something Unload can release.
        BufferStream stream(bytes);
        EXPECT_EQ(labels.LoadFromRaw(&stream), ERR_FAILED) << name;
    }
    labels.Unload();
}

TEST_F(OverlaysTest, GamePreparationRefusesALabelOfAnElementTheLabelsLack)
{
    // A second world, because the bad file must be in the archive before the load and the
    // fixture's own world is loaded already.
    DemoWorld demo;
    LayeredDefinition definition;
    definition.elements.resize(1);
    LabelsFile labels;
    // The record names element 1 of a definition whose only element is 0. The file is well formed,
    // so it is the reference check after reading that has to refuse it.
    labels.records = {{1, 0, 0.0f, 0.0f, 0.0f, 0}};
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(OverlayWriter::BuildLabels(DemoData::kAppName, definition, labels, bytes, error)) << error;
    demo.DemoArchive().Set("_raw.full.Win32/_labels_0.raw", bytes);
    EXPECT_EQ(demo.Load(), ERR_FAILED);
    EXPECT_EQ(demo.LastError(), RAW_ERROR_MISSING);
    // The log line must name the file, the record and the kind of reference, so that whoever made
    // the data can find the mistake.
    EXPECT_NE(demo.LogText().find("_labels_0.raw\" refused: label 0, element"), std::string::npos) << demo.LogText();
}

TEST_F(OverlaysTest, EntriesLightWhenTheirObjectsAreFoundAndTheLastOneCompletesOnce)
{
    CHiddenObjectsLevel& level = MakeLevel();
    CScreenLayeredTooltip& tooltip = MakeTooltip();
    ASSERT_EQ(tooltip.m_nTriggerCount, 2);
    ASSERT_EQ(tooltip.m_nElements, 4u);
    EXPECT_EQ(tooltip.CheckReferences(), 0);
    // Reads the flags afresh at each call, so the checks below see the state after the latest
    // Trigger.
    const auto flags = [&](int e) { return tooltip.m_pElements[e].m_dwFlags; };

    // Trigger takes a level and an element of that level. The demo's entries wait for elements 7
    // and 8 of level 0 and light tooltip elements 2 and 3; both numbers must match.
    EXPECT_FALSE(tooltip.Trigger(1, 7)) << "another level";
    EXPECT_FALSE(tooltip.Trigger(0, 6)) << "another element";
    EXPECT_FALSE(tooltip.CheckDone());
    EXPECT_EQ(tooltip.m_nFadeState, FADE_HIDDEN);

    // The first find: the entry shows, found, its text waits, the panel slides in.
    tooltip.m_pElements[2].m_dwFlags |= ELEMENT_FADE_OUT;
    EXPECT_TRUE(tooltip.Trigger(0, 7));
    EXPECT_EQ(flags(2), ELEMENT_SHOWN | ELEMENT_FOUND);
    EXPECT_EQ(tooltip.m_nPendingText, kTexts.gemA);
    EXPECT_EQ(tooltip.m_nFadeState, FADE_IN);
    EXPECT_FALSE(tooltip.CheckDone());
    EXPECT_EQ(tooltip.m_bCompleted, 0);

    // Found twice: the entry hides again and stays found.
    EXPECT_TRUE(tooltip.Trigger(0, 7));
    EXPECT_EQ(flags(2), ELEMENT_FOUND);

    // Cleared so that the text of the second gem is seen to be set by the coming find and is not
    // left over.
    tooltip.m_nPendingText = -1;
    EXPECT_TRUE(tooltip.Trigger(0, 8));
    EXPECT_EQ(tooltip.m_nPendingText, kTexts.gemB);
    // Finding the last object does not complete anything by itself: the decoration stays hidden
    // until CheckDone runs.
    EXPECT_EQ(level.m_pElements[13].m_dwFlags, 0u);
    // Entry 2 is hidden at this point but still found, so completion goes by the found flag and
    // not by what is shown.
    EXPECT_TRUE(tooltip.CheckDone());
    EXPECT_EQ(tooltip.m_bCompleted, 1);
    // The completion text takes the place of the second gem's text, which was still waiting.
    EXPECT_EQ(tooltip.m_nPendingText, kTexts.done);
    EXPECT_EQ(level.m_pElements[13].m_dwFlags, ELEMENT_SHOWN) << "the completion shows the decoration";
}

TEST_F(OverlaysTest, AClosedTooltipStillCollectsAndCompletesButNeitherSlidesNorDrawsNorTakesClicks)
{
    MakeLevel();
    CScreenLayeredTooltip& tooltip = MakeTooltip();
    World().m_GameData.m_bShowCollisions = 0;
    World().CloseTooltip(0);
    ASSERT_EQ(tooltip.m_bClosed, 1);
    // The return value stays true for a closed tooltip: the find is taken, and only the panel's
    // slide is held back.
    EXPECT_TRUE(tooltip.Trigger(0, 7));
    EXPECT_TRUE(tooltip.Trigger(0, 8));
    EXPECT_EQ(tooltip.m_nFadeState, FADE_HIDDEN);
    EXPECT_TRUE(tooltip.CheckDone());
    EXPECT_EQ(tooltip.m_bCompleted, 1);

    CRecordingEngine& engine = m_demo.Engine();
    engine.m_draws.clear();
    tooltip.Render();
    EXPECT_TRUE(engine.m_draws.empty());
    EXPECT_EQ(tooltip.OnClick(20.0f, 384.0f), ERR_FAILED) << "on the tab";

    // Opened again, it draws its shown elements: the panel, the tab and both gems now.
    World().OpenTooltip(0);
    tooltip.Render();
    std::vector<int32_t> groups;
    for (const RecordedDraw& draw : engine.m_draws)
        groups.push_back(draw.group);
    // The order counts too: the elements are drawn in the order of their indices. Both gems appear
    // because finds made while closed set their shown flags all the same.
    EXPECT_EQ(groups, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(OverlaysTest, TheTabTogglesThePanelAndTheSlideStartsBesideTheMenubarUnlessTheViewHidesIt)
{
    CScreenLayeredTooltip& tooltip = MakeTooltip();
    CToolbar toolbar(Data());
    toolbar.m_fMenubarWidth = 60.0f;
    // The toolbar lives on this function's stack, so the loaded one must be put back before the
    // function returns; otherwise the world would keep a pointer to a dead object.
    CToolbar* const loaded = std::exchange(World().m_pToolbar, &toolbar); // given back at the end
    // The share of the menubar's width the panel is moved by: 0.5 * 60 = 30.
    World().m_GameData.m_fTooltipOffset = 0.5f;

    EXPECT_EQ(tooltip.OnClick(500.0f, 384.0f), ERR_FAILED) << "beside the tab";
    EXPECT_EQ(tooltip.OnClick(20.0f, 384.0f), 0);
    EXPECT_EQ(tooltip.m_nFadeState, FADE_IN);
    // About ten frames of slide, busy until the last.
    int frames = 1;
    // Move answers 3 while the slide runs. The count starts at 1 to include the final call that
    // ends the loop, and the limit of 20 turns a slide that never finishes into a failed check
    // instead of a hang.
    while (tooltip.Move() == 3 && frames < 20)
        ++frames;
    // Ten or eleven, because the slide goes in steps of a tenth and ten such floats need not add
    // up to exactly 1.
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 11);
    EXPECT_EQ(tooltip.m_nFadeState, FADE_SHOWN);
    // Shown: half the menubar and the slide distance (scale 1 at 1024 x 768).
    EXPECT_FLOAT_EQ(tooltip.m_pDisplayObject->m_pMatrix->m[12], 30.0f + 220.0f);
    // The pick shapes stay where the panel hides: the tab still toggles it.
    EXPECT_EQ(tooltip.OnClick(20.0f, 384.0f), 0);
    EXPECT_EQ(tooltip.m_nFadeState, FADE_OUT);
    tooltip.Move();
    // One frame of sliding out takes the progress from 1 to 0.9, and the sine eases it: sin(0.9 *
    // pi / 2) is about 0.988, which puts the panel near 246.9 instead of 250. Both parts of the
    // distance are eased alike.
    const float a = std::sin(0.9f * MATH_HALF_PI);
    EXPECT_NEAR(tooltip.m_pDisplayObject->m_pMatrix->m[12], 30.0f * a + 220.0f * a, 1e-3);
    // Hide skips the rest of the slide, ending it in one call with the progress back at 0.
    tooltip.Hide();
    EXPECT_EQ(tooltip.m_nFadeState, FADE_HIDDEN);
    EXPECT_EQ(tooltip.m_fAnimation, 0.0f);

    // A view without the menubar: the slide distance alone.
    class NoMenubarLevel : public CHiddenObjectsLevel {
    public:
        using CHiddenObjectsLevel::CHiddenObjectsLevel;
        bool IsMenubarHidden() override { return true; }
    };
    // The loaded levels are released before their array is replaced, and the count and current
    // index are set to match the new array of one, since the tooltip asks the current level about
    // the menubar.
    m_demo.ReleaseLevels();
    World().m_ppLevels = new CLevel* [1] { new NoMenubarLevel(Data(), 0) };
    World().m_nLevelCount = 1;
    World().m_nCurrentLevel = 0;
    // Set directly, with the progress still 0 from Hide: a shown panel stands at its full distance
    // all the same.
    tooltip.m_nFadeState = FADE_SHOWN;
    tooltip.Move();
    EXPECT_FLOAT_EQ(tooltip.m_pDisplayObject->m_pMatrix->m[12], 220.0f);
    World().m_pToolbar = loaded;
}

TEST_F(OverlaysTest, TheTooltipRegistersAndPlaysItsSoundsAsItsStateAllows)
{
    CScreenLayeredTooltip& tooltip = MakeTooltip();
    GameData& gd = World().m_GameData;
    tooltip.m_nClickSound = 0;
    tooltip.m_nDoneSound = 1;
    for (const char16_t* name : {u"sounds/click.wav", u"sounds/found.wav"})
        m_demo.Audio().m_files.insert(std::u16string(u"Data_full_Win32\\") + name);
    struct Case {
        uint8_t closed;
        float volume;
        uint16_t click;
        bool clickRegistered, donePlays, clickPlays;
    };
    // By row: open with sound, both register and play. Closed, the click is not registered, yet
    // plays when asked for directly. At volume 0 both are registered but silent. A click number of
    // 0xFFFF means no click sound, while the completion sound is unaffected.
    const Case cases[] = {
        {0, 1.0f, 0, true, true, true},
        {1, 1.0f, 0, false, true, true},
        {0, 0.0f, 0, true, false, false},
        {0, 1.0f, 0xFFFF, false, true, false},
    };
    for (const Case& c : cases) {
        // Cleared each round so that a state other than 0 afterwards can only come from this
        // round's OnEnter.
        for (uint32_t i = 0; i < gd.m_nSoundCount; ++i)
            gd.m_pSounds[i].m_nState = 0;
        auto& clickSound = *static_cast<CRecordingSound*>(gd.m_pSounds[0].m_pSound);
        auto& doneSound = *static_cast<CRecordingSound*>(gd.m_pSounds[1].m_pSound);
        // Play counts add up over the rounds, so each round compares with the counts it began
        // with.
        const int clicks = clickSound.m_calls.plays, dones = doneSound.m_calls.plays;
        tooltip.m_bClosed = c.closed;
        tooltip.m_nClickSound = c.click;
        gd.m_fSoundVolume = c.volume;
        tooltip.OnEnter();
        EXPECT_EQ(gd.m_pSounds[0].m_nState != 0, c.clickRegistered);
        EXPECT_NE(gd.m_pSounds[1].m_nState, 0u);
        // Put back to not completed, with both entries marked found, so that CheckDone completes
        // anew in each round and its sound can be counted.
        tooltip.m_bCompleted = 0;
        for (int e : {2, 3})
            tooltip.m_pElements[e].m_dwFlags |= ELEMENT_FOUND;
        tooltip.CheckDone();
        tooltip.PlayClickSound();
        EXPECT_EQ(doneSound.m_calls.plays - dones, c.donePlays ? 1 : 0);
        EXPECT_EQ(clickSound.m_calls.plays - clicks, c.clickPlays ? 1 : 0);
    }
    gd.m_fSoundVolume = 1.0f;
}

TEST_F(OverlaysTest, TheTooltipRecordRoundTripsAndRestoringPutsBackEveryElementButOne)
{
    CScreenLayeredTooltip& tooltip = MakeTooltip();
    BufferStream start;
    ASSERT_EQ(tooltip.SaveState(&start), 0);
    EXPECT_EQ(start.m_bytes, m_tooltipState) << "the builder's start record is what the tooltip saves";
    tooltip.m_bCompleted = 1;
    tooltip.m_bClosed = 1;
    tooltip.m_fAnimation = 0.5f;
    tooltip.m_nFadeState = FADE_OUT;
    tooltip.m_nFinalText = 77;
    BufferStream saved;
    ASSERT_EQ(tooltip.SaveState(&saved), 0);
    Bytes expected;
    // The element states come first: the panel shown, the tab shown and active, both gems without
    // flags. Then follow completed, closed, the slide's progress and state, and the final text.
    OverlayWriter::AppendTooltipState(expected,
                                      {{{0x01, 0.0f}, {0x03, 0.0f}, {0, 0.0f}, {0, 0.0f}}, 1, 1, 0.5f, FADE_OUT, 77});
    EXPECT_EQ(saved.m_bytes, expected);

    // Changed from what was saved, so that the failed load can be seen to leave them and the whole
    // one to bring them back.
    tooltip.m_bCompleted = 0;
    tooltip.m_nFadeState = FADE_HIDDEN;
    Bytes cut(saved.m_bytes.begin(), saved.m_bytes.end() - 1);
    BufferStream shortRecord(cut);
    EXPECT_EQ(tooltip.LoadState(&shortRecord, 63), ERR_FAILED);
    EXPECT_EQ(tooltip.m_bCompleted, 0);
    BufferStream whole(saved.m_bytes);
    ASSERT_EQ(tooltip.LoadState(&whole, 63), 0);
    EXPECT_EQ(tooltip.m_bCompleted, 1);
    EXPECT_EQ(tooltip.m_nFadeState, FADE_OUT);
    EXPECT_EQ(tooltip.m_nFinalText, 77);

    // Restore: every element but the excepted one, whatever its type.
    EXPECT_FALSE(tooltip.RestoreFound(1, -1)) << "no snapshot";
    // RestoreFound puts back the flags taken here, so the snapshot must come before the loop that
    // overwrites them.
    tooltip.SnapshotFlags();
    for (uint32_t e = 0; e < 4; ++e)
        tooltip.m_pElements[e].m_dwFlags = ELEMENT_FOUND;
    // Element 3 is the excepted one and keeps its found flag; the -1 of the earlier call excepts
    // none.
    tooltip.RestoreFound(5, 3);
    EXPECT_EQ(tooltip.m_pElements[0].m_dwFlags, ELEMENT_SHOWN);
    EXPECT_EQ(tooltip.m_pElements[1].m_dwFlags, ELEMENT_SHOWN | ELEMENT_ACTIVE);
    EXPECT_EQ(tooltip.m_pElements[2].m_dwFlags, 0u);
    EXPECT_EQ(tooltip.m_pElements[3].m_dwFlags, ELEMENT_FOUND);
}

// A tooltip's part after a definition of two elements.
Bytes TooltipBody(const TooltipFile& file)
{
    LayeredDefinition definition;
    // Two elements make the definition 16 + 2 * 31 = 78 bytes long, which the test below counts on
    // to find the trigger count.
    definition.elements.resize(2);
    Bytes out;
    std::string error;
    EXPECT_TRUE(SceneDescriptionWriter::AppendLayered(out, definition, error)) << error;
    EXPECT_TRUE(OverlayWriter::AppendTooltip(out, file, error)) << error;
    return out;
}

TEST_F(OverlaysTest, TheTooltipReaderRefusesBadCountsAndFilesCutAtAnyField)
{
    TooltipFile file;
    file.triggers = {{1, 0, 2, -1}};
    file.show = {0x0001};
    // Not a fade state, so the whole file also shows what the reader makes of an unknown one: it
    // becomes hidden.
    file.state = 7;
    const Bytes whole = TooltipBody(file);
    // Without its meshes a whole file still fails, after its last field.
    for (size_t size = 0; size <= whole.size(); ++size) {
        // A new tooltip for each length, so nothing read from a longer or shorter file can hide
        // what this one does. Lengths run from an empty stream to the whole file, which covers a
        // cut inside every field as well as between them.
        CScreenLayeredTooltip tooltip(Data(), 5);
        ASSERT_EQ(tooltip.Load(), 0);
        BufferStream stream(Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(size)));
        EXPECT_EQ(tooltip.LoadFromRaw(&stream), ERR_FAILED) << size;
        if (size == whole.size()) {
            EXPECT_EQ(tooltip.m_nFadeState, FADE_HIDDEN) << "a state no slide knows";
            EXPECT_EQ(tooltip.m_nTriggerCount, 1);
        }
        // Runs after each refused load, so whatever had been read up to the cut must be in a state
        // that can be released.
        tooltip.Unload();
    }
    for (const int32_t count : {-1, 0x10000000}) {
        Bytes bytes = whole;
        // The trigger count's place: 78 bytes of definition, then 1 + 4 + 4 bytes of the tooltip's
        // own fields, which makes 87.
        const size_t at = 16 + 31 * 2 + 1 + 4 + 4;
        // Lowest byte first, as the file stores it: 0x10000000 is written as 00 00 00 10, and -1
        // as four bytes of FF.
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * k));
        CScreenLayeredTooltip tooltip(Data(), 5);
        BufferStream stream(bytes);
        EXPECT_EQ(tooltip.LoadFromRaw(&stream), ERR_FAILED) << count;
        // A refused count must not be kept, or Unload and later loops would walk entries that were
        // never made.
        EXPECT_EQ(tooltip.m_nTriggerCount, 0);
        tooltip.Unload();
    }
}

TEST_F(OverlaysTest, TheReferenceCheckRefusesEntriesAndActionsNamingWhatIsNotThere)
{
    MakeLevel();
    CScreenLayeredTooltip& tooltip = MakeTooltip();
    struct Case {
        const char* name;
        std::function<void()> damage;
        const char* line; // "" when accepted
    };
    // An element of -1 marks an entry that lights nothing and is accepted. The refused numbers lie
    // just past the end: 4 for the tooltip's four elements and 14 for the level's.
    const Case cases[] = {
        {"the demo tooltip", [] {}, ""},
        {"an empty entry", [&] { tooltip.m_pTriggers[0].m_nElement = -1; }, ""},
        {"an entry beyond the elements", [&] { tooltip.m_pTriggers[0].m_nElement = 4; }, "trigger 0, element"},
        {"an entry of a level too small", [&] { tooltip.m_pTriggers[1].m_nKey = DEMO_GARDEN_LEVEL; },
         "trigger 1, level"},
        {"an entry beyond the level's elements", [&] { tooltip.m_pTriggers[1].m_nKey2 = kLevelElements; },
         "trigger 1, level element"},
        {"a completion showing an element the level lacks",
         [&] { tooltip.m_apActions[TOOLTIP_SHOW]->m_pEntries[0] = kLevelElements; }, "Show 0, reference"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case damages the same loaded tooltip, so the values are copied first and put back
        // at the end of the round; each check then sees one fault at a time.
        const CTooltipTrigger triggers[2] = {tooltip.m_pTriggers[0], tooltip.m_pTriggers[1]};
        const uint16_t show = tooltip.m_apActions[TOOLTIP_SHOW]->m_pEntries[0];
        c.damage();
        // The log keeps growing, so only what this case added is searched; a line from an earlier
        // case could otherwise satisfy the check.
        const std::string before = m_demo.LogText();
        // An empty line starts with the terminating zero, which reads as false and so expects the
        // check to pass.
        EXPECT_EQ(tooltip.CheckReferences(), *c.line ? ERR_FAILED : 0);
        if (*c.line) {
            EXPECT_EQ(m_demo.LastError(), RAW_ERROR_MISSING);
            EXPECT_NE(m_demo.LogText().substr(before.size()).find(std::string("_tooltip_0.raw\" refused: ") + c.line),
                      std::string::npos)
                << m_demo.LogText();
        }
        tooltip.m_pTriggers[0] = triggers[0];
        tooltip.m_pTriggers[1] = triggers[1];
        tooltip.m_apActions[TOOLTIP_SHOW]->m_pEntries[0] = show;
    }
}

} // namespace
