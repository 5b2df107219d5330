// The menu dialog on the recording renderer with the fixed-width test font and a game world that
// notes what it is asked: its file, the catalogue of each dialog for the state of the game, the
// layout of three dialogs, the click dispatch and the way back, text entry, the sliders, the times
// of the modes dialog, the navigation buttons and the credits.
#include "ui/screens/MenuDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/DefaultSettingsTexts.h"
#include "core/MemoryParameterFile.h"
#include "core/ModuleRegistry.h"
#include "core/WideString.h"
#include "engine/network/NetworkEngine.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTextContainer.h"
#include "platform/win32/WinMessage.h"
#include "tests/support/RecordingAudioEngine.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScreenRect.h"
#include "tests/support/TestFont.h"
#include "tests/ui/screens/MenuDialogData.h"
#include "tests/ui/screens/ScreenTestWorld.h"
#include "tools/datakit/MenuDialogWriter.h"
#include "ui/screens/NinePatchFrame.h"
#include "ui/text/StringTable.h"
#include "ui/text/SymbolTable.h"

namespace {

// Whether every unit from the one given on is 0: nothing of a text is left there.
template <size_t N> bool Wiped(const char16_t (&units)[N], size_t from = 0)
{
    // N is the size of the whole buffer, so units behind the terminator are checked as well. With
    // from equal to N the range is empty and the answer is true; a larger from is not allowed.
    return std::all_of(units + from, units + N, [](char16_t unit) { return unit == 0; });
}

// Tolerance in screen units for positions that are sums of products such as 0.04 x 768, which
// floats do not hold exactly.
constexpr float kNear = 0.01f;

// The texts of the items the tests read; every other item i reads "i<i>".
std::u16string ItemText(int32_t item)
{
    // The lengths of these texts are part of the layout test's numbers: "Profiles" has 8 glyphs
    // and makes the main menu's frames 8 x 16 + 3 x 16 = 176 wide. A longer text here moves frames
    // and icons there.
    switch (item) {
    case 2:
        return u"Play";
    case 6:
        return u"Profiles";
    case 7:
        return u"Options";
    case 9:
        return u"Quit";
    case 12:
        return u"New story";
    case 14:
        return u"New timed game";
    case 16:
        return u"Watch the ending";
    case 38:
        return u"_";
    case 39:
        return u"Music";
    case 40:
        return u"Sound";
    case 47:
        return u"Player 1";
    case 68:
        return u"English";
    case 69:
        return u"Français";
    case 70:
        return u"Español";
    case 71:
        return u"Deutsch";
    case 76:
        return u"Russkiy";
    default:
        return u"i" + Utf8ToUtf16(std::to_string(item));
    }
}

// Builds a loaded dialog over a recording engine and a fake world for each test. Audio and network
// modules start absent, and a test that needs one puts it in with WithAudio or WithNetwork.
class MenuDialogTest : public ::testing::Test {
protected:
    // Prepares what the dialog draws on first, then reads its file and loads it. A fatal failure
    // here skips the test's body, but TearDown still runs.
    void SetUp() override
    {
        PakWriter pak;
        AddDialogPictures(pak);
        // The archive must be in use before the dialog's Load, which takes the pictures from it.
        m_world.UseArchive(pak);

        GameData& gd = Game();
        ASSERT_EQ(MakeTestFont(m_font), 0);
        gd.m_pFont = &m_font;
        gd.m_vMenuFontSize = CVector2(16.0f, 16.0f);
        gd.m_vGameFontSize = CVector2(16.0f, 16.0f);
        FillBuiltInSymbols(gd.m_aSymbols);
        // With the timed game on, the modes dialog has row 14 or 15; a catalogue case turns it off
        // to see that row go.
        gd.m_bTimeAttack = 1;
        // Volumes of 1 light all slider cells and let the click sound be heard, as it is silent at
        // 0.
        gd.m_fMusicVolume = gd.m_fSoundVolume = 1.0f;
        // The count and the flags are separate fields. A count of 1 keeps the languages row out of
        // the options dialog, while the flags choose the rows of the languages dialog.
        gd.m_nLanguagesAvailable = 1;
        gd.m_abLanguageAvailable[0] = 1;
        for (auto& mode : gd.m_aProfiles)
            for (ProgressRecord& record : mode)
                record.m_Best = PLAY_TIME_NEVER;
        std::vector<std::u16string> strings;
        strings.reserve(DIALOG_ITEM_COUNT);
        for (int32_t i = 0; i < DIALOG_ITEM_COUNT; ++i)
            strings.push_back(ItemText(i));
        // The table joins the strings into its own text, so the local vector may go at the end of
        // SetUp.
        m_strings = std::make_unique<TestStringTable>(gd, strings);

        // The file's body comes before Load: it carries the item strings, the borders and the
        // click sound.
        BufferStream body(MenuDialogWriter::BuildBody(DialogFile()));
        ASSERT_EQ(m_dialog.LoadFromRaw(&body), 0);
        ASSERT_EQ(m_dialog.Load(), 0);
        m_menu.m_pClick = &m_click;
    }

    // Every item shows its own string; click sound 0.
    static MenuDialogFile DialogFile()
    {
        MenuDialogFile file;
        // String i for item i lets a test read an item's number straight from its text, as in
        // "i13".
        for (int32_t i = 0; i < DIALOG_ITEM_COUNT; ++i)
            file.itemStrings[static_cast<size_t>(i)] = i;
        // Entry 0 is the one for which the fake world returns m_click, so clicks can be counted.
        file.clickSound = 0;
        file.textBorder = 6.0f;
        file.buttonBorder = 5.0f;
        return file;
    }

    void TearDown() override
    {
        // The world is declared first and so destroyed last; without these lines it would still
        // point at the audio and network members after they are gone.
        World()->m_pAudioEngine = nullptr;
        World()->m_pNetworkEngine = nullptr;
        // Unloading comes before the two list checks, which would otherwise find the dialog's own
        // pictures and containers, and before the font is released.
        EXPECT_EQ(m_dialog.Unload(), 0);
        m_font.Release();
        EXPECT_EQ(Engine().m_plistTextures.GetFirst(), 0u) << "every picture is given up once";
        EXPECT_EQ(Engine().m_listContainer.GetFirst(), 0u) << "every container is destroyed";
        m_strings.reset();
    }

    // The archive entry is a single byte; the size comes from the engine's table of fake pictures,
    // keyed by the UTF-16 name. Taking a name out of that table is enough to make the picture
    // count as missing.
    void AddPicture(PakWriter& pak, const char* name, uint16_t side)
    {
        pak.Add(name, std::string_view("p"));
        Engine().m_fakePictures[Utf8ToUtf16(name)] = {side, side, 32};
    }
    // The frames, atlases and logos under the compiled-in names.
    void AddDialogPictures(PakWriter& pak)
    {
        // Frame parts are 16 units square and the atlases and platform logo 64; the credits' logos
        // below are 128.
        for (const char* name : kDialogPictures)
            AddPicture(pak, name, std::string(name).find("dlg_") != std::string::npos ? 16 : 64);
        for (const char* name : kCreditsLogos)
            AddPicture(pak, name, 128);
    }

    CRecordingEngine& Engine() { return m_world.Engine(); }
    GameData& Game() { return m_world.Game(); }
    WorldData* Data() { return m_world.Data(); }
    CWorld* World() { return Data()->m_pWorld; }
    void WithAudio() { World()->m_pAudioEngine = &m_audio; }
    void WithNetwork() { World()->m_pNetworkEngine = &m_network; }

    // The element of the dialog with the id, or null.
    C3DContainer* Element(uint32_t id) const
    {
        // Looks in the dialog now shown, so a pointer from before a ShowDialog should be fetched
        // again. Null when there is no container or no element with the id.
        return m_dialog.m_pDialogContainer ? m_dialog.m_pDialogContainer->FindById(id) : nullptr;
    }
    CVector3 PositionOf(uint32_t id) const
    {
        // NaN stands for an element that is not there: Click tests for it, and EXPECT_NEAR fails
        // on it because no comparison with NaN holds.
        CVector3 at(NAN, NAN, 0.0f);
        if (C3DContainer* node = Element(id))
            node->GetPosition(&at);
        return at;
    }
    // One frame of the dialog in which the left button went down and up at the element's middle.
    bool Click(uint32_t id)
    {
        const CVector3 at = PositionOf(id);
        // A missing element gives false without running a frame, so the dialog stays as it was.
        if (std::isnan(at.x))
            return false;
        WorldData* wd = Data();
        // The press point and the pointer are set to the same place, because a click counts on the
        // element both lie on.
        wd->m_vMouseDown = wd->m_vMouse = CVector2(at.x, at.y);
        wd->m_abMouseDown[0] = 0;
        wd->m_abMouseReleased[0] = 1;
        m_dialog.Update();
        m_dialog.Render();
        // The flag is cleared so that a later frame does not take the same release for a second
        // click.
        wd->m_abMouseReleased[0] = 0;
        return true;
    }
    // One frame of the dialog in which the units were typed.
    void Type(std::u16string_view units)
    {
        WorldData* wd = Data();
        // Checked before the copy so that a long text cannot run past the typed buffer. The
        // assertion leaves this helper alone; the calling test goes on with the failure recorded.
        ASSERT_LE(units.size(), static_cast<size_t>(TYPED_CHARS));
        std::copy(units.begin(), units.end(), wd->m_awTyped);
        wd->m_nTypedCount = static_cast<uint8_t>(units.size());
        // Typed units are taken in Render, so no Update is needed here.
        m_dialog.Render();
        // A zero count is enough to forget the units; left standing, the next Render would take
        // them again.
        wd->m_nTypedCount = 0;
    }
    // The view points at the parameter, which lives until the frame is over.
    void Type(char16_t unit) { Type(std::u16string_view(&unit, 1)); }
    // Where the renderer drew the cells of a slider row, left to right: the middles of their
    // quads on the screen.
    std::vector<CVector2> DrawnSliderCells(uint32_t item)
    {
        // Reads the cells from the recorded draws rather than from the elements, so the presses in
        // the slider tests land where a player would see the cells.
        CRecordingEngine& engine = Engine();
        engine.m_bKeepVertices = true;
        engine.m_draws.clear();
        // With the button up, this frame cannot drag a slider while it is being measured.
        Data()->m_abMouseDown[0] = 0;
        m_dialog.Update();
        m_dialog.Render();
        engine.m_bKeepVertices = false;
        C3DContainer* row = Element(item);
        // No row gives an empty list, which the callers' check for 11 cells reports.
        if (!row)
            return {};
        CVector3 rowAt;
        row->GetPosition(&rowAt);
        float extents[4];
        row->GetExtents(extents);
        std::vector<CVector2> cells;
        for (const RecordedDraw& draw : engine.m_draws) {
            // Both sliders draw from this texture, so the texture alone does not tell their cells
            // apart; the height test below does.
            if (draw.textures[0] != m_dialog.m_pTexSlider || draw.vertices.empty())
                continue;
            const CVector3 middle = DrawnRect(draw).Centre();
            // The row spans from extents[1] above its position to extents[3] below it, and a cell
            // belongs to the row when its middle lies strictly between.
            if (middle.y > rowAt.y - extents[1] && middle.y < rowAt.y + extents[3])
                cells.emplace_back(middle.x, middle.y);
        }
        // Sorted by x so that index k is cell k whatever order the renderer drew them in.
        std::sort(cells.begin(), cells.end(), [](const CVector2& a, const CVector2& b) { return a.x < b.x; });
        return cells;
    }
    // A frame of the dialog with the left button pressed at the point and held, or let go again
    // within the frame.
    void Press(const CVector2& at, bool released = false)
    {
        // Plays a press and, with released true, also its release in the same frame, when the
        // button no longer reads as down but both edge flags are set.
        WorldData* wd = Data();
        wd->m_abMouseDown[0] = released ? 0 : 1;
        wd->m_abMousePressed[0] = 1;
        wd->m_abMouseReleased[0] = released ? 1 : 0;
        wd->m_vMouseDown = wd->m_vMouse = at;
        m_dialog.Update();
        m_dialog.Render();
        // Just the edge flags are cleared. After a held press the button stays down, so a further
        // Render goes on dragging until the test lets it go.
        wd->m_abMousePressed[0] = wd->m_abMouseReleased[0] = 0;
    }
    // Cells 1 to 10 of a slider row, '#' for the lit ones (cell 0 always is).
    std::string LitCells(uint32_t item) const
    {
        // Cell k has the id item x 1000 + 107 + k: cell 3 of item 40 is 40110. The elements are
        // used without a null check, so the options dialog must be showing.
        std::string cells;
        for (uint32_t k = 1; k < 11; ++k)
            cells += Element(item * 1000 + 107 + k)->GetColor() == 0xFFFFFFFFu ? '#' : '.';
        return cells;
    }
    int Clicks() const { return m_click.m_calls.plays; }

    // The order of these members matters: the world comes first because the others are built from
    // its data, and it is destroyed last. The audio engine stands before the click sound, which
    // takes its address.
    ScreenTestWorld m_world;
    CVorelFont m_font{m_world.Data()};
    // A pointer because the table can be built once SetUp has the texts, and TearDown can drop it
    // at a chosen moment.
    std::unique_ptr<TestStringTable> m_strings;
    FakeMenuWorld m_menu{m_world.Game()};
    CMenuDialog m_dialog{m_world.Data(), &m_menu};
    CRecordingAudioEngine m_audio{m_world.Data()};
    CRecordingSound m_click{m_world.Data(), 0, 0, &m_audio};
    CNetworkEngine m_network{m_world.Data()};
};

// A row as the catalogue gives it: the item, "/click id" when another, ":state" when not 0,
// "*" with a badge, "+kind" with a small button, "<icon" and ">icon" for its icons.
std::string Describe(const CDialogItem& row)
{
    // "12/56*+2<1" reads as item 12 that clicks as 56, with a badge, a small button of kind 2 and
    // left icon 1.
    std::string out = std::to_string(row.m_nItem);
    // DIALOG_ITEM_COUNT is one past the last item and means that the row has no click id of its
    // own.
    if (row.m_nClickId != DIALOG_ITEM_COUNT)
        out += "/" + std::to_string(row.m_nClickId);
    if (row.m_nState)
        out += ":" + std::to_string(row.m_nState);
    if (row.m_nBadge)
        out += "*";
    if (row.m_nExtraKind)
        out += "+" + std::to_string(row.m_nExtraKind);
    if (row.m_nLeftIcon)
        out += "<" + std::to_string(row.m_nLeftIcon);
    if (row.m_nRightIcon)
        out += ">" + std::to_string(row.m_nRightIcon);
    return out;
}

// Puts the game into a state, asks the catalogue for a dialog and compares the described rows.
// Count and order are part of the comparison, so a row too many fails as well as one missing.
TEST_F(MenuDialogTest, TheCatalogueShowsWhatTheStateOfTheGameAllows)
{
    using Setup = std::function<void(GameData&, WorldData&)>;
    // The inner lambda captures by value, because mode and slot are gone when it runs later from
    // the table.
    const auto started = [](int mode, int slot) {
        return [=](GameData& gd, WorldData&) { gd.m_aProfiles[mode][slot].m_bStarted = 1; };
    };
    struct Case {
        const char* name;
        Setup setup;
        int32_t dialog;
        std::vector<std::string> rows;
    };
    // In the profile rows slot s has item 47 + s and left icon 4 + s, so the third slot reads "49"
    // with "<6". In the modes rows ":2" on item 16 marks the ending as translucent until the story
    // is completed.
    const Case cases[] = {
        {"the main menu", {}, DIALOG_MAIN, {"2<3", "6", "7", "9"}},
        {"the main menu with scores and more games",
         [](GameData& gd, WorldData&) { gd.m_bWebScoring = gd.m_bMoreGames = gd.m_bAccountRegistered = 1; },
         DIALOG_MAIN,
         {"2<3", "3*", "6", "7", "8", "9"}},
        {"the main menu on a phone",
         [](GameData& gd, WorldData&) { gd.m_nPlatform = 3; },
         DIALOG_MAIN,
         {"2<3", "6", "7"}},
        {"modes of a new slot", {}, DIALOG_MODES, {"47/6<4>1", "12<1", "14<2", "16:2"}},
        {"modes without the timed game",
         [](GameData& gd, WorldData&) { gd.m_bTimeAttack = 0; },
         DIALOG_MODES,
         {"47/6<4>1", "12<1", "16:2"}},
        {"modes of a started story", started(MODE_NORMAL, 0), DIALOG_MODES, {"47/6<4>1", "13+2<1", "14<2", "16:2"}},
        {"modes of a finished story, completed",
         [](GameData& gd, WorldData&) {
             // The three flags together turn "13+2<1" of a started story into "12/56*+2<1": the
             // new-story item returns, with a badge, and a click on it gives 56, the question
             // before a restart.
             ProgressRecord& story = gd.m_aProfiles[MODE_NORMAL][0];
             story.m_bStarted = story.m_bFinished = story.m_bDateValid = 1;
         },
         DIALOG_MODES,
         {"47/6<4>1", "12/56*+2<1", "14<2", "16"}},
        {"modes of the third slot, timed started",
         [](GameData& gd, WorldData&) {
             // The slot must change along with the record, since the modes dialog shows the
             // current slot: a timed game started in slot 2 would not appear while slot 0 is
             // current.
             gd.m_nProfile = 2;
             gd.m_aProfiles[MODE_TIMED][2].m_bStarted = 1;
         },
         DIALOG_MODES,
         {"49/6<6>1", "12<1", "15+2<2", "16:2"}},
        {"options in a window", {}, DIALOG_OPTIONS, {"39", "40", "46", "43"}},
        {"options full screen, languages and legals",
         [](GameData& gd, WorldData& wd) {
             // Item 45 takes the place of 46 in full screen, 42 comes with a second language and
             // 44 with the legal texts.
             wd.m_bFullscreen = 1;
             gd.m_nLanguagesAvailable = 2;
             gd.m_bLegals = 1;
         },
         DIALOG_OPTIONS,
         {"39", "40", "45", "42", "43", "44"}},
        {"options with the language locked",
         [](GameData& gd, WorldData&) {
             // Two languages would bring row 42; the lock keeps it away.
             gd.m_nLanguagesAvailable = 2;
             gd.m_bLanguageLocked = 1;
         },
         DIALOG_OPTIONS,
         {"39", "40", "46", "43"}},
        {"profiles, the second current and the third played",
         [](GameData& gd, WorldData&) {
             // A valid date in one mode is enough for the slot to count as played and get its
             // small button. Slots other than the current one have state 1.
             gd.m_nProfile = 1;
             gd.m_aProfiles[MODE_TIMED][2].m_bDateValid = 1;
         },
         DIALOG_PROFILES,
         {"47:1<4>1", "48<5>1", "49:1+1<6>1"}},
        {"five languages, French current",
         [](GameData& gd, WorldData&) {
             // Language l has item 68 + l, so 8 gives row 76. The icons alternate sides with the
             // two columns, left for 68, 70 and 76 and right for 69 and 71.
             for (int l : {0, 1, 2, 3, 8})
                 gd.m_abLanguageAvailable[l] = 1;
             gd.m_nLanguagesAvailable = 5;
             gd.m_nLanguage = 1;
         },
         DIALOG_LANGUAGES,
         {"68:1<7", "69>2", "70:1<7", "71:1>2", "76:1<7"}},
        {"the account, registered",
         [](GameData& gd, WorldData&) { gd.m_bAccountRegistered = gd.m_bWebLinks = 1; },
         DIALOG_ACCOUNT,
         {"20*+3", "21", "22:2"}},
        {"the account without links", {}, DIALOG_ACCOUNT, {"20", "22:2"}},
        {"questions", {}, DIALOG_REPLAY_TIMED, {"57<2", "64", "65"}},
        {"the account's answers", {}, 24, {"25", "26"}},
        {"the password", {}, DIALOG_PASSWORD, {"32", "38"}},
        {"a dialog the catalogue does not have", {}, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole game state is copied and put back after the case, so setups cannot add up. The
        // full-screen flag lives in the world data and needs its own copy.
        GameData saved = Game();
        const uint8_t fullscreen = Data()->m_bFullscreen;
        // An empty function means no change; calling it would throw.
        if (c.setup)
            c.setup(Game(), *Data());
        // Starts at -1 so that a count left unset does not pass for an empty catalogue: as a size
        // it is so large that reserve throws.
        int32_t count = -1;
        const CDialogItem* items = m_dialog.GetDialogItems(c.dialog, &count, Data());
        std::vector<std::string> rows;
        rows.reserve(static_cast<size_t>(count));
        for (int32_t k = 0; k < count; ++k)
            rows.push_back(Describe(items[k]));
        EXPECT_EQ(rows, c.rows);
        Game() = saved;
        Data()->m_bFullscreen = fullscreen;
    }
}

TEST_F(MenuDialogTest, TheCatalogueAsksTheScoreClientWhetherScoresWaitToBeSent)
{
    // The client has unsent scores from the start, so the network module is the one thing that
    // differs between the two checks.
    m_menu.m_bClient = m_menu.m_bUnsent = true;
    int32_t count = 0;
    // Without web links the account has the rows 20 and 22, so index 1 is the row that sends the
    // scores.
    EXPECT_EQ(m_dialog.GetDialogItems(DIALOG_ACCOUNT, &count, Data())[1].m_nState, DIALOG_STATE_TRANSLUCENT)
        << "not without a network module";
    WithNetwork();
    EXPECT_EQ(m_dialog.GetDialogItems(DIALOG_ACCOUNT, &count, Data())[1].m_nState, DIALOG_STATE_NORMAL);
}

// An element's id and its position in screen units; it serves for expected places and for the
// children found on a row.
struct Placed {
    uint32_t id;
    float x, y;
};

// Rows at their places on the 1024 x 768 screen with the test font of 16 x 16: frames as wide as
// the widest text plus 3 glyphs, button rows 1.35 glyphs high, 0.04 of the height apart, the
// column centred on 0.6 (main menu) or 0.5 of the height, icons 0.0488 of the width beyond.
TEST_F(MenuDialogTest, TheLayoutPlacesRowsFramesAndIcons)
{
    struct Case {
        const char* name;
        int32_t dialog;
        // The widest button text of the main menu is "Profiles": 8 x 16 + 48 = 176. No row there
        // shows a text frame, whose width is then the 48 of the three glyphs alone.
        float buttonWidth, buttonHeight, textWidth, textHeight;
        // Main menu rows lie 21.6 + 0.04 x 768 = 52.32 apart. Four of them around 0.6 x 768 =
        // 460.8 start 1.5 steps higher, at 382.32.
        std::vector<Placed> placed;
    };
    // In the modes dialog "New timed game (00:00:00)" has 25 glyphs, so 25 x 16 + 48 = 448. The
    // rows with a time are 26.8 high, which makes the first step 30.72 + (21.6 + 26.8) / 2 = 54.92
    // and the one between two such rows 57.52. Icon 51 stands at 512 + 224 + 0.0488 x 1024 =
    // 785.9712.
    const Case cases[] = {
        {"the main menu",
         DIALOG_MAIN,
         176.0f,
         21.6f,
         48.0f,
         10.8f,
         {{2, 512.0f, 382.32f}, {6, 512.0f, 434.64f}, {7, 512.0f, 486.96f}, {9, 512.0f, 539.28f}}},
        // Rows with values take the widest of all texts.
        {"the modes",
         DIALOG_MODES,
         448.0f,
         21.6f,
         448.0f,
         26.8f,
         {{6, 512.0f, 300.32f},
          {12, 512.0f, 355.24f},
          {14, 512.0f, 412.76f},
          {16, 512.0f, 467.68f},
          {51, 785.9712f, 300.32f},
          {65, 952.0f, 696.0f}}},
        {"five languages in pairs",
         DIALOG_LANGUAGES,
         176.0f,
         21.6f,
         48.0f,
         10.8f,
         {{68, 307.2f, 331.68f},
          {69, 716.8f, 331.68f},
          {70, 307.2f, 384.0f},
          {71, 716.8f, 384.0f},
          {76, 307.2f, 436.32f},
          {65, 952.0f, 696.0f}}},
    };
    // Setting the flags is enough for the languages dialog: the count stays at 1 here and all five
    // rows are still placed, in columns at 0.3 and 0.7 of the width.
    for (int l : {0, 1, 2, 3, 8})
        Game().m_abLanguageAvailable[l] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialog.ShowDialog(c.dialog);
        // The frames are shared by the dialogs and sized again for the one shown, so they are
        // measured right after ShowDialog.
        EXPECT_NEAR(m_dialog.m_pFrameButton->m_fWidth, c.buttonWidth, kNear);
        EXPECT_NEAR(m_dialog.m_pFrameButton->m_fHeight, c.buttonHeight, kNear);
        EXPECT_NEAR(m_dialog.m_pFrameText->m_fWidth, c.textWidth, kNear);
        EXPECT_NEAR(m_dialog.m_pFrameText->m_fHeight, c.textHeight, kNear);
        for (const Placed& p : c.placed) {
            SCOPED_TRACE(p.id);
            const CVector3 at = PositionOf(p.id);
            EXPECT_NEAR(at.x, p.x, kNear);
            EXPECT_NEAR(at.y, p.y, kNear);
        }
    }
}

// The left icons, the badge and the small button sit on a row's frame: found as the row's
// children, in the order they were added after the text.
TEST_F(MenuDialogTest, IconsAndMarksSitBesideAndOnTheRowsFrame)
{
    // Set before ShowDialog, which builds the rows from the state it finds.
    ProgressRecord& story = Game().m_aProfiles[MODE_NORMAL][0];
    story.m_bStarted = story.m_bFinished = 1;
    m_dialog.ShowDialog(DIALOG_MODES);
    // The row's element carries the click id, 56, and not the item 12 whose text it shows.
    C3DContainer* row = Element(56); // the finished story asks before it starts again
    ASSERT_NE(row, nullptr);
    std::vector<Placed> children;
    // A list node keeps its child's address as an integer, hence the cast. The walk gives the
    // order in which the children were added, and the expectations below rely on it.
    for (const PointerListNode* n = row->m_listChildren.Head(); n; n = n->m_pNext) {
        auto* child = reinterpret_cast<C3DContainer*>(n->m_nValue);
        CVector3 at;
        child->GetPosition(&at);
        children.push_back({child->GetId(), at.x, at.y});
    }
    // Text, left icon at -(224 + 49.97), the badge 0.15 x 5 in from the left edge and the small
    // button as far in from the right one, both (0.15 - 1) x 13.4 above the middle.
    ASSERT_EQ(children.size(), 4u);
    // y is the second row of the modes as in the layout test, and 13.4 is half of that row's
    // height of 26.8.
    const float y = 355.24f, top = y - 0.85f * 13.4f;
    // The frame reaches from 512 - 224 = 288 to 736. The left icon is at 288 - 49.9712 = 238.0288,
    // the badge at 288 + 0.75 and the small button at 736 - 0.75.
    const Placed expected[] = {{0, 512.0f, y}, {0, 238.0288f, y}, {110, 288.75f, top}, {2108, 735.25f, top}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(children[i].id, expected[i].id);
        EXPECT_NEAR(children[i].x, expected[i].x, kNear);
        EXPECT_NEAR(children[i].y, expected[i].y, kNear);
    }
}

// One table for the dispatch: each case shows a dialog in a prepared state, clicks one element and
// checks the dialog then shown, the result for the caller, the requests to the world and the
// sound.
TEST_F(MenuDialogTest, AClickActsOnTheElementPressedAndReleasedOn)
{
    using Setup = std::function<void(GameData&)>;
    const Setup registered = [](GameData& gd) { gd.m_bAccountRegistered = gd.m_bWebScoring = 1; };
    const Setup storyStarted = [](GameData& gd) { gd.m_aProfiles[MODE_NORMAL][0].m_bStarted = 1; };
    const Setup storyFinished = [](GameData& gd) {
        ProgressRecord& story = gd.m_aProfiles[MODE_NORMAL][0];
        story.m_bStarted = story.m_bFinished = story.m_bDateValid = 1;
    };
    const Setup timedFinished = [](GameData& gd) {
        ProgressRecord& timed = gd.m_aProfiles[MODE_TIMED][0];
        timed.m_bStarted = timed.m_bFinished = 1;
    };
    const Setup thirdPlayed = [](GameData& gd) { gd.m_aProfiles[MODE_NORMAL][2].m_bStarted = 1; };
    struct Case {
        const char* name;
        Setup setup;
        int32_t dialog;
        // A row's small button has the id kind x 1000 + 107 + the row's index: kind 1 on the third
        // profile is 1109, kind 2 on the second mode row 2108, kind 3 on the first account row
        // 3107.
        uint32_t id;
        int32_t shown; // the dialog after the click
        // The item that the dialog's owner must act on, such as 12 for a new story.
        // DIALOG_ITEM_COUNT says that there is nothing to do, because the dialog handled the click
        // itself.
        int32_t result;
        std::vector<std::string> asked;
        // Clicks that hit nothing usable, such as a question's text or a translucent row, are
        // silent and leave the dialog as it is.
        bool sound = true;
    };
    const int32_t none = DIALOG_ITEM_COUNT;
    // Deleting a profile resets both modes together with the name, while a restart resets its own
    // mode and keeps the name. Playing a finished game again asks for no reset and hands 12 or 14
    // to the owner.
    const Case cases[] = {
        {"play", {}, DIALOG_MAIN, 2, DIALOG_MODES, none, {}},
        {"the account to set up",
         [](GameData& gd) { gd.m_bWebScoring = 1; },
         DIALOG_MAIN,
         3,
         DIALOG_SET_UP_ACCOUNT,
         none,
         {}},
        {"the account registered", registered, DIALOG_MAIN, 3, DIALOG_ACCOUNT, none, {}},
        {"profiles", {}, DIALOG_MAIN, 6, DIALOG_PROFILES, none, {}},
        {"options", {}, DIALOG_MAIN, 7, DIALOG_OPTIONS, none, {}},
        {"more games", [](GameData& gd) { gd.m_bMoreGames = 1; }, DIALOG_MAIN, 8, DIALOG_MAIN, 8, {}},
        {"quit", {}, DIALOG_MAIN, 9, DIALOG_LEAVE_GAME, none, {}},
        {"a new story", {}, DIALOG_MODES, 12, DIALOG_MODES, 12, {}},
        {"the story continued", storyStarted, DIALOG_MODES, 13, DIALOG_MODES, 13, {}},
        {"a new timed game", {}, DIALOG_MODES, 14, DIALOG_MODES, 14, {}},
        {"the ending", storyFinished, DIALOG_MODES, 16, DIALOG_MODES, 16, {}},
        {"the ending before any completion", {}, DIALOG_MODES, 16, DIALOG_MODES, none, {}, false},
        {"the slot's row back to the profiles", {}, DIALOG_MODES, 6, DIALOG_PROFILES, none, {}},
        {"rename", {}, DIALOG_MODES, 51, DIALOG_NAME, none, {}},
        {"a finished story again", storyFinished, DIALOG_MODES, 56, DIALOG_REPLAY_STORY, none, {}},
        {"a finished timed game again", timedFinished, DIALOG_MODES, 57, DIALOG_REPLAY_TIMED, none, {}},
        {"the story's small button", storyStarted, DIALOG_MODES, 2108, DIALOG_RESTART_STORY, none, {}},
        {"leave: yes", {}, DIALOG_LEAVE_GAME, 64, DIALOG_LEAVE_GAME, none, {"QuitAndOpenURL"}},
        {"leave: no", {}, DIALOG_LEAVE_GAME, 65, DIALOG_MAIN, none, {}},
        {"the question's text", {}, DIALOG_LEAVE_GAME, 52, DIALOG_LEAVE_GAME, none, {}, false},
        {"full screen", {}, DIALOG_OPTIONS, 46, DIALOG_OPTIONS, none, {"SetFullscreen on"}},
        {"languages",
         [](GameData& gd) { gd.m_nLanguagesAvailable = 2; },
         DIALOG_OPTIONS,
         42,
         DIALOG_LANGUAGES,
         none,
         {}},
        {"credits", {}, DIALOG_OPTIONS, 43, DIALOG_OPTIONS, 43, {}},
        {"legal texts", [](GameData& gd) { gd.m_bLegals = 1; }, DIALOG_OPTIONS, 44, DIALOG_OPTIONS, 44, {}},
        {"a slider's row", {}, DIALOG_OPTIONS, 40, DIALOG_OPTIONS, none, {}, false},
        {"options closed", {}, DIALOG_OPTIONS, 65, DIALOG_MAIN, none, {"ApplySoundVolume"}},
        {"another slot", {}, DIALOG_PROFILES, 48, DIALOG_PROFILES, none, {"SetProfileSlot 1"}},
        {"the current slot", {}, DIALOG_PROFILES, 47, DIALOG_PROFILES, none, {}},
        {"a slot's small button",
         thirdPlayed,
         DIALOG_PROFILES,
         1109,
         DIALOG_DELETE_PROFILE,
         none,
         {"SetProfileSlot 2"}},
        {"profiles: next", {}, DIALOG_PROFILES, 2, DIALOG_MODES, none, {}},
        {"a profile deleted",
         {},
         DIALOG_DELETE_PROFILE,
         64,
         DIALOG_PROFILES,
         none,
         {"ResetProfile 0 0 name", "ResetProfile 1 0 name"}},
        {"the story restarted", {}, DIALOG_RESTART_STORY, 64, DIALOG_MODES, none, {"ResetProfile 0 0"}},
        {"the timed game restarted", {}, DIALOG_RESTART_TIMED, 64, DIALOG_MODES, none, {"ResetProfile 1 0"}},
        {"the story again", storyFinished, DIALOG_REPLAY_STORY, 64, DIALOG_REPLAY_STORY, 12, {}},
        {"the timed game again", timedFinished, DIALOG_REPLAY_TIMED, 64, DIALOG_REPLAY_TIMED, 14, {}},
        {"a restart declined", {}, DIALOG_RESTART_TIMED, 65, DIALOG_MODES, none, {}},
        {"an account to set up", {}, DIALOG_SET_UP_ACCOUNT, 66, DIALOG_LOGIN, none, {}},
        {"no account", {}, DIALOG_SET_UP_ACCOUNT, 67, DIALOG_MAIN, none, {}},
        {"the scores sent", {}, DIALOG_SEND_SCORES, 66, DIALOG_SENDING_SCORES, none, {}},
        {"logged out", registered, DIALOG_LOG_OUT, 64, DIALOG_MAIN, none, {"SetScorePassword cleared"}},
        {"the web site",
         [](GameData& gd) { gd.m_bWebLinks = 1; },
         DIALOG_ACCOUNT,
         21,
         DIALOG_ACCOUNT,
         none,
         {"OpenURL https://example.org/"}},
        {"the account's small button", registered, DIALOG_ACCOUNT, 3107, DIALOG_LOG_OUT, none, {}},
        {"nothing to send", {}, DIALOG_ACCOUNT, 22, DIALOG_ACCOUNT, none, {}, false},
        {"the password: previous", {}, DIALOG_PASSWORD, 1012, DIALOG_LOGIN, none, {}},
        {"the e-mail: previous", {}, DIALOG_EMAIL, 1013, DIALOG_PASSWORD, none, {}},
        {"the input field", {}, DIALOG_EMAIL, 38, DIALOG_EMAIL, none, {}},
        {"another language",
         [](GameData& gd) {
             // Flag 8 makes row 76 appear, and a click on it must ask for language 8, the item
             // less 68. Choosing the language already shown closes the dialog without a request.
             gd.m_abLanguageAvailable[8] = 1;
             gd.m_nLanguagesAvailable = 2;
         },
         DIALOG_LANGUAGES,
         76,
         DIALOG_OPTIONS,
         none,
         {"ChangeLanguage 8"}},
        {"the language shown", {}, DIALOG_LANGUAGES, 68, DIALOG_OPTIONS, none, {}},
    };
    WithAudio();
    // Without this the frame of the click could already step the exchange, and with no network
    // module the connection error would replace the sending dialog the case expects.
    m_menu.m_bFadeOver = false; // the score server's exchange waits
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the texts below are filled in, so the restore at the end of the case
        // removes them too.
        GameData saved = Game();
        StrCopyW(Game().m_wszMainWebSiteUrl, URL_CHARS, u"https://example.org/");
        StrCopyW(Game().m_wszLogin, LOGIN_CHARS, u"bob");
        // Sending scores with an empty password leads to the account question instead, so the case
        // of the sent scores needs one here.
        StrCopyW(Game().m_wszPassword, LOGIN_CHARS, u"secret");
        if (c.setup)
            c.setup(Game());
        // The setup must come first: the elements to click are built from the state at this
        // moment.
        m_dialog.ShowDialog(c.dialog);
        // Requests made by showing the dialog are dropped, which leaves those of the click.
        m_menu.m_log.clear();
        const int before = Clicks();
        // An element drawn translucent cannot be hit; then nothing happens.
        Click(c.id);
        EXPECT_EQ(m_dialog.m_nDialog, c.shown);
        EXPECT_EQ(m_dialog.m_nResult, c.result);
        EXPECT_EQ(m_menu.m_log, c.asked);
        EXPECT_EQ(Clicks() - before, c.sound ? 1 : 0);
        Game() = saved;
    }
}

// Looks at the game state after a click, where the dispatch test looks at dialogs and requests.
// The blocks share one fixture and run in order, so a later one starts from what the earlier ones
// left.
TEST_F(MenuDialogTest, WhatTheDialogChangesOnTheGameItself)
{
    {
        SCOPED_TRACE("a finished story started again");
        ProgressRecord& story = Game().m_aProfiles[MODE_NORMAL][0];
        story.m_bStarted = story.m_bFinished = 1;
        m_dialog.ShowDialog(DIALOG_REPLAY_STORY);
        ASSERT_TRUE(Click(ITEM_YES));
        // The record counts as started but no longer as finished once the answer is yes, although
        // the fake world was asked to reset nothing.
        EXPECT_EQ(story.m_bStarted, 1);
        EXPECT_EQ(story.m_bFinished, 0);
    }
    {
        SCOPED_TRACE("logged out: the login, password and e-mail, and nothing beside them");
        GameData& gd = Game();
        gd.m_bAccountRegistered = 1;
        StrCopyW(gd.m_wszLogin, LOGIN_CHARS, u"bob");
        StrCopyW(gd.m_wszPassword, LOGIN_CHARS, u"secret");
        StrCopyW(gd.m_wszEmail, EMAIL_CHARS, u"bob@example.org");
        // The application's name and the mode version are sentinels: logging out must clear the
        // account's fields without wiping what else the game state holds.
        StrCopyW(gd.m_wszAppName, APP_NAME_CHARS, u"Tarvimond");
        gd.m_anModeVersion[0] = 7;
        m_dialog.ShowDialog(DIALOG_LOG_OUT);
        ASSERT_TRUE(Click(ITEM_YES));
        EXPECT_EQ(gd.m_bAccountRegistered, 0);
        EXPECT_EQ(gd.m_wszLogin[0], 0);
        EXPECT_EQ(gd.m_wszPassword[0], 0);
        // The dialog clears the stored password through the world, so that the world can drop its
        // own use of it; the log must hold this one request.
        EXPECT_EQ(m_menu.m_log, std::vector<std::string>{"SetScorePassword cleared"}) << "the world forgets it";
        EXPECT_EQ(gd.m_wszEmail[0], 0);
        EXPECT_EQ(std::u16string(gd.m_wszAppName), u"Tarvimond");
        EXPECT_EQ(gd.m_anModeVersion[0], 7);
    }
    {
        SCOPED_TRACE("an account set up afresh keeps the login and forgets the password");
        StrCopyW(Game().m_wszLogin, LOGIN_CHARS, u"ann");
        // Twelve units long, so that clearing just the first unit would leave eleven for the check
        // to find.
        StrCopyW(Game().m_wszPassword, LOGIN_CHARS, u"abcdefghijkl");
        m_dialog.ShowDialog(DIALOG_SET_UP_ACCOUNT);
        ASSERT_TRUE(Click(ITEM_ACCOUNT_YES));
        EXPECT_TRUE(Wiped(Game().m_wszPassword)) << "every unit";
        EXPECT_EQ(std::u16string(m_dialog.m_wszInput), u"ann");
        // The field shows the kept login with the "_" behind it, while m_wszInput holds the text
        // without that mark.
        EXPECT_EQ(std::u16string(m_dialog.m_pInputElement->GetText()), u"ann_");
    }
    {
        SCOPED_TRACE("a display that cannot switch ends the program");
        // The fake world answers with this when the dialog asks for full screen; the failure must
        // then end in a quit message.
        m_menu.m_fullscreenResult = ERR_FAILED;
        m_dialog.ShowDialog(DIALOG_OPTIONS);
        ASSERT_TRUE(Click(ITEM_FULLSCREEN));
        MSG message;
        // Taking the message off the thread's queue proves that it was posted and keeps it from
        // being found by a later test in the same process.
        ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(message.message, WM_QUIT);
        EXPECT_EQ(m_dialog.m_nDialog, DIALOG_OPTIONS) << "shown again";
    }
}

// The password field starts empty whatever password is stored, and what was typed into it is
// wiped, every unit of it, whichever way the dialog is left.
TEST_F(MenuDialogTest, APasswordTypedIsWipedWhereverTheDialogGoesNext)
{
    StrCopyW(Game().m_wszLogin, LOGIN_CHARS, u"bob");
    StrCopyW(Game().m_wszPassword, LOGIN_CHARS, u"stored");
    const struct {
        const char* what;
        uint32_t id;
        int32_t shown;
        // Going back to the login fills the field with "bob", so the buffer is not empty there and
        // the wipe is checked from unit 3 on.
        std::u16string input; // the field's text there
    } cases[] = {
        {"closed", ITEM_NO, DIALOG_MAIN, u""},
        {"left by previous", 1012, DIALOG_LOGIN, u"bob"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_dialog.ShowDialog(DIALOG_PASSWORD);
        // The whole buffer is checked, so a stored password copied in and cut off by a zero would
        // be found as well.
        EXPECT_TRUE(Wiped(m_dialog.m_wszInput)) << "the stored password in the field";
        ASSERT_NE(m_dialog.m_pInputElement, nullptr);
        EXPECT_EQ(std::u16string(m_dialog.m_pInputElement->GetText()), u"_");
        for (const char16_t unit : std::u16string(u"abcdefghijkl"))
            Type(unit);
        // Makes sure that there is something to wipe; otherwise the checks after the click would
        // pass on an empty field.
        ASSERT_EQ(std::u16string(m_dialog.m_wszInput), u"abcdefghijkl");
        ASSERT_TRUE(Click(c.id));
        EXPECT_EQ(m_dialog.m_nDialog, c.shown);
        EXPECT_EQ(std::u16string(m_dialog.m_wszInput), c.input);
        // Twelve units were typed and "bob" covers three of them, so the other nine must have been
        // zeroed and not merely hidden behind a terminator.
        EXPECT_TRUE(Wiped(m_dialog.m_wszInput, c.input.size())) << "a tail of the typed password";
    }
    // Text that was never committed with Return must not replace the stored password.
    EXPECT_EQ(std::u16string(Game().m_wszPassword), u"stored");
}

// Runs the whole table once without and once with a network module, since leaving a dialog of the
// score exchange resets the client in the second run alone.
TEST_F(MenuDialogTest, GoingBackLeadsToTheParentDialog)
{
    struct Case {
        int32_t dialog;
        int32_t parent;
        bool reset; // of the score client, with a network module
        // A request made whether or not there is a network module; leaving the options asks for
        // the sound volume to be applied.
        const char* also = nullptr;
    };
    const Case cases[] = {
        {DIALOG_OPTIONS, DIALOG_MAIN, false, "ApplySoundVolume"},
        {DIALOG_DELETE_PROFILE, DIALOG_PROFILES, false},
        {DIALOG_NAME, DIALOG_PROFILES, false},
        {DIALOG_RESTART_STORY, DIALOG_MODES, false},
        {DIALOG_RESTART_TIMED, DIALOG_MODES, false},
        {DIALOG_REPLAY_STORY, DIALOG_MODES, false},
        {DIALOG_REPLAY_TIMED, DIALOG_MODES, false},
        {DIALOG_SENDING_SCORES, DIALOG_ACCOUNT, true},
        {DIALOG_SENDING_ACCOUNT, DIALOG_MAIN, true},
        {DIALOG_SCORES_SENT, DIALOG_MAIN, true},
        {DIALOG_SCORES_REFUSED, DIALOG_MAIN, true},
        {DIALOG_CONNECTION_ERROR, DIALOG_MAIN, true},
        {DIALOG_ACCOUNT_ACCEPTED, DIALOG_MAIN, true},
        {DIALOG_LOGIN_REFUSED, DIALOG_LOGIN, true},
        {DIALOG_EMAIL_REFUSED, DIALOG_EMAIL, true},
        {DIALOG_LANGUAGES, DIALOG_OPTIONS, false},
        {DIALOG_MODES, DIALOG_MAIN, false},
        {DIALOG_ACCOUNT, DIALOG_MAIN, false},
    };
    for (const bool network : {false, true}) {
        World()->m_pNetworkEngine = network ? &m_network : nullptr;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.dialog) + (network ? " with a network module" : " without"));
            m_dialog.ShowDialog(c.dialog);
            // A value to recognise afterwards: leaving the account's sending dialog sets it to 0,
            // and the other dialogs in the table must leave the 3 alone.
            m_dialog.m_nWebState = 3;
            m_menu.m_log.clear();
            // False goes back without the click sound; the last lines of the test use true and
            // count one play.
            m_dialog.GoBack(false);
            EXPECT_EQ(m_dialog.m_nDialog, c.parent);
            std::vector<std::string> asked;
            if (c.also)
                asked.emplace_back(c.also);
            if (c.reset && network)
                asked.emplace_back("ResetScoreState");
            EXPECT_EQ(m_menu.m_log, asked);
            EXPECT_EQ(m_dialog.m_nWebState, c.dialog == DIALOG_SENDING_ACCOUNT ? 0 : 3);
        }
    }
    // After the account is accepted, a finished game that was not sent is offered.
    Game().m_aProfiles[MODE_TIMED][1].m_bFinished = 1;
    m_dialog.ShowDialog(DIALOG_ACCOUNT_ACCEPTED + 1);
    WithAudio();
    m_dialog.GoBack(true);
    // The finished game is in slot 1 while slot 0 is current, so the offer looks beyond the
    // current slot.
    EXPECT_EQ(m_dialog.m_nDialog, DIALOG_SEND_SCORES);
    EXPECT_EQ(Clicks(), 1) << "asked with the sound";
}

// Types each text one unit per frame and checks the buffer, the shown field, the dialog reached
// and what was stored.
TEST_F(MenuDialogTest, TypedTextGoesIntoTheFieldAndIsCommittedOnReturn)
{
    struct Case {
        const char* name;
        int32_t dialog;
        std::u16string typed;
        // Empty after a commit that leads on, because the next dialog's field starts from its own
        // stored text, which is empty in these cases.
        std::u16string input; // m_wszInput after the typing
        std::u16string shown; // the field
        int32_t after;        // the dialog then
        // Looks at the stored value and so runs before the game state is put back. Empty where
        // nothing was committed.
        std::function<void(const GameData&)> check = {};
    };
    // Five more than the e-mail field takes, so the last five must be dropped without disturbing
    // the first thirty.
    const std::u16string thirtyFive(35, u'a');
    const Case cases[] = {
        {"a name takes 9 and Z, not what is outside its set", DIALOG_NAME, u"A9Z%b~\u0416", u"A9Zb", u"A9Zb_",
         DIALOG_NAME},
        {"a name stops at twelve", DIALOG_NAME, u"abcdefghijklmn", u"abcdefghijkl", u"abcdefghijkl_", DIALOG_NAME},
        {"backspace and delete", DIALOG_NAME, u"abc\b\x7f", u"a", u"a_", DIALOG_NAME},
        {"backspace on nothing", DIALOG_NAME, u"\b", u"", u"_", DIALOG_NAME},
        {"a name taken", DIALOG_NAME, u"Ann\xe9\r", u"", u"_", DIALOG_PROFILES,
         [](const GameData& gd) { EXPECT_EQ(std::u16string(gd.m_aProfileNames[0]), u"Ann\xe9"); }},
        {"no name", DIALOG_NAME, u"\r", u"", u"_", DIALOG_PROFILES,
         [](const GameData& gd) { EXPECT_EQ(gd.m_aProfileNames[0][0], 0); }},
        {"the slot's own text is no name", DIALOG_NAME, u"Player 1\r", u"", u"_", DIALOG_PROFILES,
         [](const GameData& gd) { EXPECT_EQ(gd.m_aProfileNames[0][0], 0); }},
        {"no login", DIALOG_LOGIN, u"\r", u"", u"_", DIALOG_LOGIN},
        {"a login without a space", DIALOG_LOGIN, u"b o\r", u"", u"_", DIALOG_PASSWORD,
         [](const GameData& gd) { EXPECT_EQ(std::u16string(gd.m_wszLogin), u"bo"); }},
        {"the password masked", DIALOG_PASSWORD, u"ab c", u"ab c", u"****_", DIALOG_PASSWORD},
        {"the password kept as typed", DIALOG_PASSWORD, u"ab c\r", u"", u"_", DIALOG_EMAIL,
         [](const GameData& gd) { EXPECT_EQ(std::u16string(gd.m_wszPassword), u"ab c"); }},
        {"an e-mail of five", DIALOG_EMAIL, u"a@b.c\r", u"", u"_", DIALOG_SENDING_ACCOUNT,
         [](const GameData& gd) { EXPECT_EQ(std::u16string(gd.m_wszEmail), u"a@b.c"); }},
        {"an e-mail without a dot", DIALOG_EMAIL, u"ab@cd\r", u"ab@cd", u"ab@cd_", DIALOG_EMAIL},
        {"an e-mail with two at-signs", DIALOG_EMAIL, u"a@b@.c\r", u"a@b@.c", u"a@b@.c_", DIALOG_EMAIL},
        {"an e-mail of four", DIALOG_EMAIL, u"a@.c\r", u"a@.c", u"a@.c_", DIALOG_EMAIL},
        {"an e-mail stops at thirty", DIALOG_EMAIL, thirtyFive, thirtyFive.substr(0, 30),
         thirtyFive.substr(0, 30) + u"_", DIALOG_EMAIL},
    };
    WithAudio();
    // Keeps the exchange where the commit of the e-mail left it, so that the sending dialog and
    // its state 1 can still be seen below.
    m_menu.m_bFadeOver = false; // the score server's exchange waits
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameData saved = Game();
        m_dialog.ShowDialog(c.dialog);
        const int before = Clicks();
        for (const char16_t unit : c.typed)
            Type(unit);
        EXPECT_EQ(m_dialog.m_nDialog, c.after);
        // Where the dialog did not change, a field must be there; where it did, the field is
        // checked if the new dialog has one, which the profiles dialog need not.
        if (c.after == c.dialog || m_dialog.m_pInputElement) {
            EXPECT_EQ(std::u16string(m_dialog.m_wszInput), c.input);
            ASSERT_NE(m_dialog.m_pInputElement, nullptr);
            EXPECT_EQ(std::u16string(m_dialog.m_pInputElement->GetText()), c.shown);
        }
        if (c.check)
            c.check(Game());
        // The sound goes with Return itself: a refused login or e-mail clicks too. Reading the
        // last unit needs a typed text that is not empty.
        EXPECT_EQ(Clicks() - before, c.typed.back() == u'\r' ? 1 : 0) << "a commit clicks";
        if (c.after == DIALOG_SENDING_ACCOUNT) {
            EXPECT_EQ(m_dialog.m_nWebState, 1);
        }
        Game() = saved;
    }
}

// A frame takes every character typed in it, in order; Return commits what came before it, and
// what came after it reaches no field.
TEST_F(MenuDialogTest, AFrameTakesEveryCharacterTypedInIt)
{
    struct Case {
        const char* name;
        int32_t dialog;
        std::u16string frame; // typed before one frame
        std::u16string input; // m_wszInput after it
        int32_t after;        // the dialog then
        std::u16string login = {};
    };
    // "ab", backspace, "c", delete, backspace, "d" goes through a, ab, a, ac, a and nothing to
    // "d": both keys take away the last character at the moment they come.
    const Case cases[] = {
        {"twelve at once", DIALOG_NAME, u"abcdefghijkl", u"abcdefghijkl", DIALOG_NAME},
        {"a backspace among them", DIALOG_NAME, u"ab\bc\x7f\bd", u"d", DIALOG_NAME},
        {"refused ones are skipped", DIALOG_LOGIN, u"a b-c", u"abc", DIALOG_LOGIN},
        {"nothing after Return", DIALOG_LOGIN, u"ann\rpw", u"", DIALOG_PASSWORD, u"ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameData saved = Game();
        m_dialog.ShowDialog(c.dialog);
        // The password field opens within this same frame after "ann" and Return, and the "pw"
        // behind it must not land there.
        Type(c.frame);
        EXPECT_EQ(m_dialog.m_nDialog, c.after);
        EXPECT_EQ(std::u16string(m_dialog.m_wszInput), c.input);
        ASSERT_NE(m_dialog.m_pInputElement, nullptr);
        EXPECT_EQ(std::u16string(m_dialog.m_pInputElement->GetText()), c.input + u"_");
        // Still empty unless a Return was typed, so characters alone store nothing.
        EXPECT_EQ(std::u16string(Game().m_wszLogin), c.login);
        Game() = saved;
    }
}

// With the charset font the field holds the font's codes, and what is stored is the text again.
TEST_F(MenuDialogTest, TypedTextOfTheCharsetFontIsStoredAsText)
{
    GameData& gd = Game();
    // Set before the dialog is shown, so that the stored login is already turned into codes when
    // it fills the field.
    gd.m_nFontType = FONT_TYPE_CHARSET;
    // A plain shift by 0x100, so 'a' (0x61) becomes 0x161 and 'n' (0x6E) becomes 0x16E. No two
    // letters share a code, which lets the way back give the letter typed.
    for (char16_t c = u'a'; c <= u'z'; ++c)
        gd.m_aSymbols[c] = static_cast<char16_t>(c + 0x100);
    // The mask needs a code of its own, because the password field shows it through the same font.
    gd.m_aSymbols[u'*'] = 0x12A;
    StrCopyW(gd.m_wszLogin, LOGIN_CHARS, u"ann");
    m_dialog.ShowDialog(DIALOG_LOGIN);
    EXPECT_EQ(std::u16string(m_dialog.m_wszInput), u"\u0161\u016e\u016e") << "the stored login, in codes";
    // The backspace takes the last code off "ann", x is added as a code, and Return must store
    // plain "anx".
    for (const char16_t unit : std::u16string(u"\bx\r"))
        Type(unit);
    EXPECT_EQ(std::u16string(gd.m_wszLogin), u"anx");
    for (const char16_t unit : std::u16string(u"pw"))
        Type(unit);
    EXPECT_EQ(std::u16string(m_dialog.m_pInputElement->GetText()), u"\u012a\u012a_") << "masks in codes";
    Type(u'\r');
    // The field showed masks, yet what is stored comes from the input buffer, turned back into
    // letters.
    EXPECT_EQ(std::u16string(gd.m_wszPassword), u"pw");
}

// The placeholder a field is measured with: as many of the widest allowed character as fit
// between the previous and the next button (952 - 72 - 3 x 32 = 784 units, 49 glyphs of 16).
TEST_F(MenuDialogTest, ThePlaceholderIsCutToTheRoomBetweenTheButtons)
{
    char16_t out[DIALOG_TEXT_CHARS];
    // In the fixed-width font 'a' and 'b' are equally wide, so the choice between equals is what
    // shows here; 13 x 16 = 208 units fit and nothing is cut.
    m_dialog.MakeInputPlaceholder(out, 13, u"ab");
    EXPECT_EQ(std::u16string(out), std::u16string(13, u'a')) << "the first of equal widths";
    // 60 x 16 = 960 units are more than the 784 there are, so the count is cut to 784 / 16 = 49.
    m_dialog.MakeInputPlaceholder(out, 60, u"x");
    EXPECT_EQ(std::u16string(out).size(), 49u);
    // Characters without a glyph measure nothing: the count stands.
    m_dialog.MakeInputPlaceholder(out, 60, u"\u0410");
    EXPECT_EQ(std::u16string(out).size(), 60u);
}

// Held, or a click whose press and release both came within the frame.
TEST_F(MenuDialogTest, APressOnSliderCellKGivesK)
{
    WithAudio();
    m_dialog.ShowDialog(DIALOG_OPTIONS);
    for (const bool click : {false, true})
        for (const uint32_t item : {ITEM_MUSIC, ITEM_SOUND}) {
            // Measured anew for each slider and kind of press, from a frame without a press.
            const std::vector<CVector2> cells = DrawnSliderCells(item);
            ASSERT_EQ(cells.size(), 11u) << item;
            for (int k = 0; k < 11; ++k) {
                SCOPED_TRACE(testing::Message() << (click ? "clicked " : "held ") << item << " cell " << k);
                // Both volumes go back to full before each press, so a cell below 10 passes only
                // if the press really moved the slider.
                Game().m_fMusicVolume = Game().m_fSoundVolume = 1.0f;
                Press(cells[static_cast<size_t>(k)], click);
                EXPECT_FLOAT_EQ(item == ITEM_MUSIC ? Game().m_fMusicVolume : Game().m_fSoundVolume, 0.1f * k);
                // Cell 3 gives the volume 0.3 and "###.......": k lit cells and the rest dark.
                // Cell 0 is not in the string.
                EXPECT_EQ(LitCells(item), std::string(static_cast<size_t>(k), '#') + std::string(10 - k, '.'));
            }
        }
    Data()->m_abMouseDown[0] = 0;
}

// First calls UpdateSlider directly with the pointer at chosen places, then drags through Render,
// where the place of the press decides which slider may move.
TEST_F(MenuDialogTest, TheSlidersFollowThePointerAndTheSoundOneClicks)
{
    WithAudio();
    m_dialog.ShowDialog(DIALOG_OPTIONS);
    const std::vector<CVector2> cells = DrawnSliderCells(ITEM_SOUND);
    ASSERT_EQ(cells.size(), 11u);
    // The distance between two cells is taken from the drawn ones, so the offsets below hold for
    // whatever width the slider has.
    const float step = cells[1].x - cells[0].x;
    EXPECT_EQ(LitCells(ITEM_SOUND), "##########") << "at the volume of 1";
    struct Case {
        int cell;
        float steps; // from its middle
        float volume;
        const char* cells;
        // A running total that depends on the order of the cases: from 1 to 0.5 plays once,
        // staying at 0.5 does not, 0.6 plays the second time, 0 is silent and the way back to 1
        // plays the third.
        int plays; // of the test sound, so far
    };
    // The nearest cell wins, so 0.45 of a step either way still gives the same cell. Three steps
    // beyond an end are held at 0 or 1.
    const Case cases[] = {
        {5, 0.0f, 0.5f, "#####.....", 1},    {5, 0.45f, 0.5f, "#####.....", 1}, {6, -0.45f, 0.6f, "######....", 2},
        {6, 0.3f, 0.6f, "######....", 2},    {0, 0.0f, 0.0f, "..........", 2},  {0, -3.0f, 0.0f, "..........", 2},
        {10, -0.45f, 1.0f, "##########", 3}, {10, 3.0f, 1.0f, "##########", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.cell << " + " << c.steps);
        // Moves the pointer alone: called directly, UpdateSlider follows it without a press.
        Data()->m_vMouse = CVector2(cells[static_cast<size_t>(c.cell)].x + c.steps * step, cells[0].y);
        EXPECT_FLOAT_EQ(m_dialog.UpdateSlider(ITEM_SOUND), c.volume);
        EXPECT_FLOAT_EQ(Game().m_fSoundVolume, c.volume);
        EXPECT_EQ(LitCells(ITEM_SOUND), c.cells);
        EXPECT_EQ(m_click.m_calls.plays, c.plays) << "played after a change of more than 0.075, never at 0";
    }
    EXPECT_FLOAT_EQ(m_click.m_fVolume, 1.0f);

    // Dragged in Render: the press and the pointer on the same slider's row.
    m_menu.m_log.clear();
    WorldData* wd = Data();
    // Measuring runs a frame of its own with the button up, so it adds nothing to the log cleared
    // above.
    const std::vector<CVector2> music = DrawnSliderCells(ITEM_MUSIC);
    ASSERT_EQ(music.size(), 11u);
    Press(music[5]);
    // One unit to the left is still on cell 5, so the volume stays at 0.5.
    wd->m_vMouse.x -= 1.0f;
    m_dialog.Render();
    EXPECT_FLOAT_EQ(Game().m_fMusicVolume, 0.5f);
    // One line for the frame of the press and one for the frame after it: the volume is applied in
    // each dragged frame, even when it has not changed.
    EXPECT_EQ(m_menu.m_log, (std::vector<std::string>{"ApplyMusicVolume", "ApplyMusicVolume"}));
    Game().m_fMusicVolume = 1.0f;
    // The press still counts as made on the music row while the pointer is over the sound row, and
    // then the music volume must stay.
    wd->m_vMouse = cells[5];
    m_dialog.Render();
    EXPECT_EQ(Game().m_fMusicVolume, 1.0f) << "the pointer went to the other slider";
    wd->m_abMouseDown[0] = 0;
}

TEST_F(MenuDialogTest, WithoutAnAudioModuleEverySliderCellIsGrey)
{
    // The fixture's world has no audio engine, and this test leaves it so. Cell 0 is checked here
    // as well, though LitCells passes it over.
    m_dialog.ShowDialog(DIALOG_OPTIONS);
    for (const uint32_t item : {ITEM_MUSIC, ITEM_SOUND})
        for (int k = 0; k < 11; ++k)
            EXPECT_EQ(Element(item * 1000 + 107 + static_cast<uint32_t>(k))->GetColor(), DIALOG_GREY);
}

TEST_F(MenuDialogTest, TheModesShowTheCurrentGameOrTheBestTime)
{
    struct Case {
        const char* name;
        bool started;
        // Ticks, minutes and hours, with 30 ticks to a second.
        PlayTime time; // the total when started, else the best
        const char16_t* text;
    };
    // 1799 ticks are 59 whole seconds; a started game shows 60, which becomes the next minute.
    // With 1790 ticks and 59 minutes the carry runs on from 2 hours to 3. A best time gets no
    // extra second, and ticks that are NaN count as no seconds.
    const Case cases[] = {
        {"a started game shows one second more", true, {1799.0f, 0, 0}, u"(00:01:00)"},
        {"and carries into the hours", true, {1790.0f, 59, 2}, u"(03:00:00)"},
        {"the best time as it is", false, {1799.0f, 59, 0}, u"(00:59:59)"},
        {"sixty minutes carry", false, {30.0f, 60, 1}, u"(02:00:01)"},
        {"never", false, PLAY_TIME_NEVER, u"(00:00:00)"},
        {"never started", true, PLAY_TIME_NEVER, u"(00:00:00)"},
        {"ticks that are no number", false, {NAN, 1, 0}, u"(00:01:00)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zeroed, so the time that is not under test reads as zero and not as leftovers.
        ProgressRecord record{};
        record.m_bStarted = c.started ? 1 : 0;
        (c.started ? record.m_Total : record.m_Best) = c.time;
        m_dialog.FormatBestTime(&record);
        EXPECT_EQ(std::u16string(record.m_wszTimeText), c.text);
    }
    // In the row, after a space.
    Game().m_aProfiles[MODE_NORMAL][0].m_bStarted = 1;
    // 65 ticks are 2 whole seconds, shown as 3 for a started game, hence 00:04:03 in the row.
    Game().m_aProfiles[MODE_NORMAL][0].m_Total = {65.0f, 4, 0};
    m_dialog.ShowDialog(DIALOG_MODES);
    const C3DContainer* row = Element(ITEM_CONTINUE_STORY);
    ASSERT_NE(row, nullptr);
    // The text is the row's first child, added before its icons.
    auto* text = reinterpret_cast<C3DTextContainer*>(row->m_listChildren.Head()->m_nValue);
    EXPECT_EQ(std::u16string(text->GetText()), u"i13 (00:04:03)");
}

TEST_F(MenuDialogTest, ItemsOutsideTheStringTableReadMissing)
{
    MenuDialogFile file;
    // 5000 lies beyond the table and the -7 below lies before it, so both ends of the range are
    // tried.
    file.itemStrings.fill(5000);
    file.itemStrings[2] = -7;
    BufferStream body(MenuDialogWriter::BuildBody(file));
    ASSERT_EQ(m_dialog.LoadFromRaw(&body), 0);
    char16_t text[DIALOG_TEXT_CHARS];
    for (const int32_t item : {2, 6, 106}) {
        EXPECT_EQ(m_dialog.GetItemText(item, DIALOG_MAIN, text, false), ERR_FAILED);
        EXPECT_EQ(std::u16string(text), MISSING_STRING);
    }
    // A name fills the row up to 31 units.
    std::fill_n(Game().m_aProfileNames[1], PROFILE_NAME_CHARS - 1, u'n');
    // Item 48 is the second slot. Its name is shown although the string number of the item itself
    // is out of range.
    m_dialog.GetItemText(48, DIALOG_PROFILES, text, false);
    EXPECT_EQ(std::u16string(text), std::u16string(31, u'n'));
}

TEST_F(MenuDialogTest, TheFileMustHoldEveryItemAndItsWholeBody)
{
    MenuDialogFile file;
    // A count other than the catalogue's own must be refused, with an error text that says so.
    file.statedCount = 106;
    BufferStream wrongCount(MenuDialogWriter::BuildBody(file));
    EXPECT_EQ(m_dialog.LoadFromRaw(&wrongCount), ERR_FAILED);
    EXPECT_EQ(std::u16string(Data()->m_szLastError),
              u"The commons line count changed,\na new construction must be made");

    file.statedCount.reset();
    // Differs from the 0 the fixture loaded, so m_nClickSound shows whether anything of a refused
    // body was kept.
    file.clickSound = 4;
    const std::vector<uint8_t> whole = MenuDialogWriter::BuildBody(file);
    ASSERT_EQ(whole.size(), 442u);
    // The cuts run from an empty body to one byte short of the whole. Each must fail without
    // changing the dialog, even when the part with the item strings was already there.
    for (const size_t cut : {0u, 3u, 4u, 200u, 431u, 432u, 433u, 437u, 441u}) {
        SCOPED_TRACE(cut);
        BufferStream shortBody(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_EQ(m_dialog.LoadFromRaw(&shortBody), ERR_FAILED);
        EXPECT_EQ(m_dialog.m_nClickSound, 0) << "nothing of it kept";
    }
    BufferStream body(whole);
    EXPECT_EQ(m_dialog.LoadFromRaw(&body), 0);
    // The same bytes uncut are accepted, so the failures above came from the missing end alone.
    EXPECT_EQ(m_dialog.m_nClickSound, 4);
}

// A click sound beyond the sound table is none: nothing registered, nothing played.
// The platform logo's quad takes its size from the logo's name; a name without a size, or one
// whose size is not of the "name.WidthxHeight.ext" form, gives a quad of no size.
TEST_F(MenuDialogTest, ThePlatformLogoIsTheSizeItsNameGivesOrNone)
{
    // 128x96 gives the halves 64 and 48. The other names have no size, have it in the folder, have
    // letters behind it or have a number too large, and get 0 without making Load fail.
    const struct {
        const char* name;
        float halfWidth, halfHeight;
    } cases[] = {
        {"textures.Desktop/logo.windows.128x96.png", 64.0f, 48.0f},
        {"textures.Desktop/logo.png", 0.0f, 0.0f},
        {"textures.128x96/logo.png", 0.0f, 0.0f},
        {"textures.Desktop/logo.128x96junk.png", 0.0f, 0.0f},
        {"textures.Desktop/logo.99999999999x96.png", 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PakWriter pak;
        AddDialogPictures(pak);
        AddPicture(pak, c.name, 64);
        m_world.UseArchive(pak);
        const SettingsText defaults = GetGameDefaultsText();
        // The setting is written ahead of the defaults, which name the logo too, so the first of
        // two equal keys has to win. The height of 96 shows it, since the default logo is 128
        // high.
        const std::string text = std::string("[MORE_GAMES]\r\nPLATFORM_TEXTURE_FILE_NAME_WIN32 = ") + c.name + "\r\n" +
                                 std::string(defaults.m_pData, defaults.m_nSize);
        CMemoryParameterFile params(text.data(), text.size());
        // The reader is a local of this round, so the former one is kept and put back before the
        // reader goes.
        CParameterReader* before = Data()->m_pGameParams;
        Data()->m_pGameParams = &params;
        // A second dialog beside the fixture's, since the logo's name is read while a dialog
        // loads.
        CMenuDialog dialog(Data(), &m_menu);
        BufferStream body(MenuDialogWriter::BuildBody(DialogFile()));
        ASSERT_EQ(dialog.LoadFromRaw(&body), 0);
        EXPECT_EQ(dialog.Load(), 0);
        EXPECT_EQ(dialog.m_vPlatformHalf.x, c.halfWidth);
        EXPECT_EQ(dialog.m_vPlatformHalf.y, c.halfHeight);
        if (C3DObject* mesh = dialog.m_pButtonMesh) {
            CVector3 corner;
            mesh->Lock();
            // Four vertices to a quad: index 4 x 29 + 3 = 119 is the last one of quad 29, the
            // corner at plus half the width and plus half the height.
            mesh->GetVertexPosition(&corner, 4 * 29 + 3);
            mesh->Finalize(false);
            EXPECT_EQ(corner.x, c.halfWidth);
            EXPECT_EQ(corner.y, c.halfHeight);
        }
        // Unloaded while its settings are still in place, and so that TearDown finds no pictures
        // or containers left over.
        EXPECT_EQ(dialog.Unload(), 0);
        Data()->m_pGameParams = before;
    }
}

// Registers and plays the sound in three situations: present, present at volume 0, and with no
// index.
TEST_F(MenuDialogTest, TheClickSoundIsRegisteredAndPlayedOnlyWhenItExists)
{
    WithAudio();
    m_dialog.LoadSound();
    m_dialog.PlayClickSound();
    // No " loop" at the end: the click is registered as a sound that plays once.
    EXPECT_EQ(m_menu.m_log, (std::vector<std::string>{"AddAudio 0"}));
    EXPECT_EQ(Clicks(), 1);
    Game().m_fSoundVolume = 0.0f;
    m_dialog.PlayClickSound();
    EXPECT_EQ(Clicks(), 1) << "silent at volume 0";
    Game().m_fSoundVolume = 1.0f;
    // A negative index stands for no sound; both calls must then do nothing, although the volume
    // is up again.
    m_dialog.m_nClickSound = -1;
    m_menu.m_log.clear();
    m_dialog.LoadSound();
    m_dialog.PlayClickSound();
    EXPECT_TRUE(m_menu.m_log.empty());
    EXPECT_EQ(Clicks(), 1);
}

TEST_F(MenuDialogTest, TheNavigationShowsWhatIsAskedAndReportsAClickOnIt)
{
    WorldData* wd = Data();
    // Collects the ids of the visible buttons in the order the container holds them. Hidden ones
    // stay in the container, so asking for the flag is the way to tell them apart.
    const auto visible = [&] {
        std::vector<uint32_t> ids;
        for (const PointerListNode* n = m_dialog.m_pNavContainer->m_listChildren.Head(); n; n = n->m_pNext) {
            auto* node = reinterpret_cast<C3DContainer*>(n->m_nValue);
            if (node->IsVisible())
                ids.push_back(node->GetId());
        }
        return ids;
    };
    EXPECT_TRUE(visible().empty());
    m_dialog.ShowNavButtons(true, true, false);
    EXPECT_EQ(visible(), (std::vector<uint32_t>{NAV_NEXT, NAV_PREVIOUS}));
    // Hidden again first, so the next list holds what is asked for from here on.
    m_dialog.HideNavButtons();
    // Together with the close button, the next button shows as a separate element,
    // NAV_NEXT_WITH_CLOSE, in place of NAV_NEXT.
    m_dialog.ShowNavButtons(false, true, true);
    m_dialog.ShowTimerButton(0x80);
    m_dialog.ShowCollectionButton(true);
    EXPECT_EQ(visible(), (std::vector<uint32_t>{NAV_CLOSE, NAV_NEXT_WITH_CLOSE, NAV_TIMER, NAV_COLLECTION_CENTRED}));
    EXPECT_EQ(m_dialog.m_pNavContainer->FindById(NAV_TIMER)->GetAlpha(), 0x80u);
    m_dialog.UpdateNavButtons();

    // The close button is at (952, 696), 32 each way.
    wd->m_abMouseReleased[0] = 1;
    // The close button covers 920 to 984 across and 664 to 728 down. Press and release are two
    // different points inside it, which still makes a click.
    wd->m_vMouseDown = CVector2(950.0f, 690.0f);
    wd->m_vMouse = CVector2(960.0f, 700.0f);
    EXPECT_EQ(m_dialog.GetNavInput(), NAV_CLOSE);
    wd->m_vMouse = CVector2(838.0f, 696.0f);
    EXPECT_EQ(m_dialog.GetNavInput(), 0) << "released on another button";
    // The place of the previous button, which is not shown at this point and so must not answer.
    wd->m_vMouseDown = wd->m_vMouse = CVector2(72.0f, 696.0f);
    EXPECT_EQ(m_dialog.GetNavInput(), 0) << "a hidden one";
    wd->m_abMouseReleased[0] = 0;
    wd->m_vMouseDown = wd->m_vMouse = CVector2(952.0f, 696.0f);
    EXPECT_EQ(m_dialog.GetNavInput(), 0) << "not released";

    // The collection button comes only where the dialog allows it.
    m_dialog.ShowDialog(DIALOG_EMAIL);
    m_dialog.HideNavButtons();
    m_dialog.ShowCollectionButton(false);
    EXPECT_TRUE(visible().empty());
}

TEST_F(MenuDialogTest, TheCreditsShowThreeLogosAndTheVersion)
{
    // LC_ALL and LC_MESSAGES go before LANG in the usual order, so they are removed to let LANG
    // decide. English of the United States is the 0x409 in the version text.
    ScopedEnv lang("LANG", "en_US.UTF-8"), all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr);
    // The version line ends with the name of the 3D module in use, so the test chooses the
    // descriptor that reads "GL".
    Data()->m_aModules[MODULE_3D].m_pDescriptor = &g_a3DModuleDescriptors[4];
    Game().m_nConstructNumber = 7;
    Game().m_bWebLinks = 1;
    ASSERT_EQ(m_dialog.LoadCredits(), 0);
    C3DContainer* credits = m_dialog.m_pCreditsContainer;
    EXPECT_EQ(m_dialog.LoadCredits(), 0);
    EXPECT_EQ(m_dialog.m_pCreditsContainer, credits) << "loaded once";
    // The version text is added after the logos and is therefore the last child.
    auto* version = reinterpret_cast<C3DTextContainer*>(credits->m_listChildren.Tail()->m_nValue);
    EXPECT_EQ(std::u16string(version->GetText()), u"v 1,203 [7] (0x409) GL");
    EXPECT_FLOAT_EQ(version->m_vScale[0], 0.6f * 16.0f);

    // The editor's logo at (0.15 x 1024, 0.175 x 768), 100 each way.
    WorldData* wd = Data();
    wd->m_abMouseReleased[0] = 1;
    // The logo's middle is (153.6, 134.4), so it reaches from 53.6 to 253.6 across and the point
    // lies inside; 600 on the next try is beyond it.
    wd->m_vMouseDown = wd->m_vMouse = CVector2(160.0f, 140.0f);
    EXPECT_EQ(m_dialog.UpdateCredits(), 6);
    wd->m_vMouseDown = wd->m_vMouse = CVector2(600.0f, 140.0f);
    // DIALOG_ITEM_COUNT again means that nothing was clicked.
    EXPECT_EQ(m_dialog.UpdateCredits(), DIALOG_ITEM_COUNT);
    wd->m_abMouseReleased[0] = 0;
    m_dialog.UnloadCredits();
    EXPECT_EQ(m_dialog.m_pCreditsContainer, nullptr);
    EXPECT_EQ(m_dialog.m_pTexLogoEditor, nullptr);
}

TEST_F(MenuDialogTest, CreditsWithALogoMissingGiveBackTheOthersAndBuildNothing)
{
    // Counts the textures the engine still holds by walking its list to the end.
    const auto textures = [&] {
        size_t n = 0;
        for (uintptr_t t = Engine().m_plistTextures.GetFirst(); t; t = Engine().m_plistTextures.GetNext())
            ++n;
        return n;
    };
    const size_t before = textures();
    // The third logo is the one missing, so others may have been loaded by the time the failure
    // shows and must be given back.
    Engine().m_fakePictures.erase(u"textures/logo_dev.png");
    // The second attempt shows that the first left nothing behind that would make it succeed or
    // keep a texture.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(m_dialog.LoadCredits(), ERR_FAILED);
        EXPECT_EQ(std::u16string(Data()->m_szLastError), u"Missing file: textures/logo_dev.png");
        EXPECT_EQ(m_dialog.m_pCreditsContainer, nullptr);
        EXPECT_EQ(textures(), before);
    }
}

// Once the account is sent, the client's answers lead on; without a network module, or when
// the client cannot send, the connection error shows.
TEST_F(MenuDialogTest, TheScoreServerExchangeStepsWhileTheScreenIsStill)
{
    struct Case {
        const char* name;
        bool network, client, busy, fade, queued;
        int32_t state;
        int32_t stateAfter;
        int32_t shown;
        std::vector<std::string> asked;
    };
    const int32_t same = DIALOG_SENDING_SCORES;
    // State 1 leads to 2, where the account is sent; 3 waits for the answer. State 4 leads to 5,
    // where a score is sent or, with none left, the client is reset and the account dialog
    // returns. A failure to send sets the state to 0 and shows the connection error.
    const Case cases[] = {
        {"no network module", false, false, false, true, false, 2, 0, DIALOG_CONNECTION_ERROR, {}},
        {"during a fade", false, false, false, false, false, 2, 2, same, {}},
        {"a busy client", true, true, true, true, false, 1, 1, same, {}},
        {"the account next", true, true, false, true, false, 1, 2, same, {}},
        {"the account sent", true, true, false, true, false, 2, 3, same, {"SendUser"}},
        {"the account not sent", true, false, false, true, false, 2, 0, DIALOG_CONNECTION_ERROR, {"SendUser"}},
        {"waiting for the answer", true, true, false, true, false, 3, 3, same, {}},
        {"the scores next", true, true, false, true, false, 4, 5, same, {}},
        {"a score sent", true, true, false, true, true, 5, 6, same, {"SendNextScore"}},
        {"no score left", true, true, false, true, false, 5, 6, DIALOG_ACCOUNT, {"ResetScoreState"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World()->m_pNetworkEngine = c.network ? &m_network : nullptr;
        m_menu.m_bClient = c.client;
        m_menu.m_bBusy = c.busy;
        m_menu.m_bFadeOver = c.fade;
        m_menu.m_bQueued = c.queued;
        m_dialog.ShowDialog(DIALOG_SENDING_SCORES);
        // Set after ShowDialog, so the case's own state is what Render finds.
        m_dialog.m_nWebState = c.state;
        m_menu.m_log.clear();
        m_dialog.Render();
        EXPECT_EQ(m_dialog.m_nWebState, c.stateAfter);
        EXPECT_EQ(m_dialog.m_nDialog, c.shown);
        EXPECT_EQ(m_menu.m_log, c.asked);
    }
    // Sending the scores queues them first; an account without its password is asked for it.
    WithNetwork();
    m_menu.m_log.clear();
    // The password is still empty here, so the account question comes up and nothing is asked of
    // the client.
    m_dialog.SendScores();
    EXPECT_EQ(m_menu.m_log, std::vector<std::string>{});
    EXPECT_EQ(m_dialog.m_nDialog, DIALOG_SET_UP_ACCOUNT);
    StrCopyW(Game().m_wszPassword, LOGIN_CHARS, u"secret");
    m_dialog.SendScores();
    // The client is reset before the scores are queued; the other way round the reset could drop
    // what was just queued.
    EXPECT_EQ(m_menu.m_log, (std::vector<std::string>{"ResetScoreState", "QueueScores"}));
    // Starting at 4 passes over the steps that send the account: the next Render leads to 5 and
    // from there to the first score.
    EXPECT_EQ(m_dialog.m_nWebState, 4);
    EXPECT_EQ(m_dialog.m_nDialog, DIALOG_SENDING_SCORES);
}

} // namespace
