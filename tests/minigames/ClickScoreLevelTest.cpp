// The click-and-score level on a fixture world with a fixed seed and a tick of 1.0: its file read
// and refused, spawns counted by their random draws, pop-ups living and scoring, rounds won and
// lost, the bonus hint, the tutorial's steps and its saved part byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/Random.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "engine/render/3DObject.h"
#include "game/levels/Hint.h"
#include "minigames/ClickScoreLevel.h"
#include "tests/game/levels/LevelTestWorld.h"
#include "tests/support/ScreenRect.h"
#include "tools/datakit/ClickScoreWriter.h"
#include "ui/screens/PopupText.h"

namespace {

constexpr int32_t XO = 0, BG = 11;
constexpr uint32_t SEED = 5489;
constexpr uint32_t CELLS = 6;
constexpr int32_t LOST_TEXT = 3;
// The spawns of the first 300 ticks: tick:slot=cell/shown seconds.
constexpr const char* GOLDEN_SPAWNS = "86:3=1/1 86:5=0/2 144:0=3/2 177:1=4/1 177:2=5/2 237:5=0/2 268:1=2/2 268:4=3/1 ";

// Cell c is element c + 1, a pop-up of radius 40 at (100 + 150 c, 300).
CVector3 CellCentre(uint32_t cell) { return CVector3(100.0f + 150.0f * static_cast<float>(cell), 300.0f, 0.0f); }

LayeredDefinition Scene(uint32_t cells)
{
    LayeredDefinition d;
    d.elements.push_back({0, BG, ELEMENT_SHOWN, -1, {512.0f, 384.0f, 0.0f}, 0.0f});
    for (uint32_t c = 0; c < cells; ++c) {
        const CVector3 p = CellCentre(c);
        d.elements.push_back({0, XO, ELEMENT_SHOWN | ELEMENT_ACTIVE, -1, {p.x, p.y, 0.0f}, 40.0f});
    }
    return d;
}

// The demo's round: a good kind {miss -5, hit +10} in cells 0 to 2, a bad one {miss 0, hit -10}
// in cells 3 to 5, target 30, floor -20, bonus 10 over a second, next level 1.
ClickScoreLevelPart Part(uint32_t cells = CELLS)
{
    ClickScoreLevelPart part;
    for (uint32_t c = 0; c < cells; ++c) {
        const CVector3 p = CellCentre(c);
        part.cells.push_back({static_cast<int32_t>(c + 1), 1, {p.x, p.y, 0.0f}});
    }
    part.counterX = 900.0f;
    part.counterY = 40.0f;
    ClickScoreViewPart view;
    view.nextLevel = 1;
    view.kinds = {{-5, 10, 7, 0.5f, 0.5f, {10, 0, 0, 0}, 0}, {0, -10, 8, 0.5f, 0.5f, {11, 0, 0, 0}, 3}};
    for (uint32_t c = 0; c < cells; ++c)
        view.cellKinds.push_back(c < cells / 2 ? 0 : 1);
    view.roundLost = {LOST_TEXT, 0, 0, 0};
    view.missSound = 9;
    part.views = {view};
    return part;
}

Bytes LevelBytes(const ClickScoreLevelPart& part, uint32_t sceneCells = CELLS)
{
    Bytes out;
    std::string error;
    EXPECT_TRUE(SceneDescriptionWriter::AppendLayered(out, Scene(sceneCells), error)) << error;
    LevelCommonPart common;
    common.views.resize(part.views.size());
    EXPECT_TRUE(LevelFileWriter::AppendCommon(out, common, error)) << error;
    EXPECT_TRUE(ClickScoreWriter::AppendPart(out, part, error)) << error;
    return out;
}

// One quad group per element in both meshes, under the element's centre.
void GiveQuads(CClickScoreLevel& level)
{
    const uint32_t n = level.m_nElements;
    for (C3DObject* mesh : {level.m_pDisplayObject, level.m_pCollisionObject}) {
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->Create(n, 4 * n, 6 * n), 0);
        mesh->Lock();
        for (uint32_t e = 0; e < n; ++e) {
            const CVector3 c = level.m_pElements[e].m_vCenter;
            const float r = e == 0 ? 512.0f : level.m_pElements[e].m_fRadius;
            const float x[4] = {c.x - r, c.x + r, c.x + r, c.x - r};
            const float y[4] = {c.y - r, c.y - r, c.y + r, c.y + r};
            for (uint32_t k = 0; k < 4; ++k)
                mesh->SetVertex(4 * e + k, x[k], y[k], 0.0f, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
            const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
            for (uint32_t k = 0; k < 6; ++k)
                mesh->SetIndex(6 * e + k, 4 * e + quad[k]);
            mesh->SetGroup(static_cast<int32_t>(e), 0, static_cast<int32_t>(4 * n), static_cast<int32_t>(6 * e), 6, 2,
                           PRIMITIVE_TRIANGLE_LIST, 0, -1);
        }
        mesh->Finalize(false);
    }
}

class ClickScoreLevelTest : public ::testing::Test {
protected:
    ClickScoreLevelTest()
    {
        WorldData* wd = m_world.Data();
        wd->m_dTimeFactor = 1.0;
        wd->m_wRealWidth = wd->m_wVirtualWidth = 1024;
        wd->m_wRealHeight = wd->m_wVirtualHeight = 768;
        // The world measures its fit zooms on its own state.
        m_world.World().m_pWorldData->m_wRealWidth = 1024;
        m_world.World().m_pWorldData->m_wRealHeight = 768;
        m_world.Game().m_nMode = MODE_NORMAL;
        m_hint = m_world.World().m_pHint = new CHint(wd);
        m_hint->m_nHintMax = 9;
    }
    ~ClickScoreLevelTest() override { Discard(); }

    // Level 0 of two from its bytes, its meshes made, no stars; the world in it.
    RESULT Read(const Bytes& bytes)
    {
        m_level = new CClickScoreLevel(m_world.Data(), 0);
        m_world.SetLevels({m_level, new TestLevel(m_world.Data(), 1, SCREEN_LEVEL_HIDDEN_OBJECTS)});
        m_world.World().m_nCurrentLevel = 0;
        EXPECT_EQ(m_level->Load(), 0);
        m_level->m_nStarCount = 0;
        m_level->m_pStarList.reset();
        BufferStream stream(bytes);
        return m_level->LoadFromRaw(&stream);
    }
    CClickScoreLevel& Make(const ClickScoreLevelPart& part = Part(), uint32_t sceneCells = CELLS)
    {
        EXPECT_EQ(Read(LevelBytes(part, sceneCells)), 0);
        GiveQuads(*m_level);
        EXPECT_EQ(m_level->CheckReferences(), 0);
        return *m_level;
    }
    // The level entered, then the generator seeded again, so that draws count from there.
    void Enter()
    {
        m_level->StartPhase(PHASE_ENTER);
        SeedRandom(m_world.Data(), SEED);
    }
    // Draws since the last seeding (fewer than the generator's state holds).
    uint32_t Draws()
    {
        const uint32_t index = m_world.Data()->m_nRandomIndex;
        return index >= RANDOM_STATE_WORDS ? 0 : index;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            m_level->Move();
    }
    uint32_t Occupied() const
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < m_level->m_nSlotCount; ++i)
            n += m_level->m_pSlots[i].m_nCell != POPUP_FREE ? 1 : 0;
        return n;
    }
    // A pop-up of the cell in slot i, in the state given.
    void Put(uint32_t slot, uint8_t cell, int32_t state, float value = 1.0f, uint8_t shown = 2)
    {
        m_level->m_pSlots[slot] = {cell, value, shown, state};
    }
    // The levels released, before the next Read.
    void Discard()
    {
        CHiddenObjectsWorld& world = m_world.World();
        if (m_level)
            m_level->Unload();
        for (uint32_t i = 0; world.m_ppLevels && i < world.m_nLevelCount; ++i)
            delete world.m_ppLevels[i];
        delete[] world.m_ppLevels;
        world.m_ppLevels = nullptr;
        world.m_nLevelCount = 0;
        m_level = nullptr;
    }
    std::string LogText()
    {
        std::ifstream in(m_world.Folder().Path() / "refused.log", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    LevelTestWorld m_world;
    CClickScoreLevel* m_level = nullptr;
    CHint* m_hint = nullptr;
};

TEST_F(ClickScoreLevelTest, FileReadsCellsViewsAndKinds)
{
    CClickScoreLevel& level = Make();
    ASSERT_EQ(level.m_nCellCount, CELLS);
    EXPECT_EQ(level.m_pCellRecords[2].m_nElement, 3);
    EXPECT_EQ(level.m_pCellCenters[5].x, 850.0f);
    EXPECT_EQ(level.m_vCounterPosition.x, 900.0f);
    const auto* view = static_cast<CClickScoreView*>(level.GetView(0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_nKindCount, 2);
    EXPECT_EQ(view->m_pKinds[0].m_nMissPoints, -5);
    EXPECT_EQ(view->m_pKinds[1].m_nHitPoints, -10);
    EXPECT_EQ(view->m_pKinds[1].m_nTutorialCell, 3);
    EXPECT_EQ(view->m_pKinds[1].m_TutorialText.m_nText, 11);
    EXPECT_EQ(view->m_pCellKinds[4], 1);
    EXPECT_EQ(view->m_nTargetScore, 30);
    EXPECT_EQ(view->m_nFloorScore, -20);
    EXPECT_EQ(view->m_RoundLostText.m_nText, LOST_TEXT);
    EXPECT_EQ(view->m_nHintReward, 1);
    EXPECT_FALSE(level.IsHintDisabled());
    EXPECT_TRUE(level.IsHintChargePaused());
    EXPECT_TRUE(level.IsTutorialRepeated());
}

// Each refusal stops the start with its log line and the error text; a short file only fails.
TEST_F(ClickScoreLevelTest, BadFilesAreRefused)
{
    struct Case {
        const char* name;
        void (*spoil)(ClickScoreLevelPart&);
        const char* field; // what the log line names
    };
    const Case cases[] = {
        {"tutorial cell 6 of 6", [](ClickScoreLevelPart& p) { p.views[0].kinds[1].tutorialCell = 6; },
         "view 0, tutorial cell"},
        {"cell kind beyond the kinds", [](ClickScoreLevelPart& p) { p.views[0].cellKinds[4] = 2; },
         "view 0, cell kind"},
        {"cell element beyond N", [](ClickScoreLevelPart& p) { p.cells[5].element = 7; }, "cell 5, element"},
        {"negative cell element", [](ClickScoreLevelPart& p) { p.cells[0].element = -1; }, "cell 0, element"},
        {"256 cells",
         [](ClickScoreLevelPart& p) {
             p.cells.assign(256, ClickScoreCell{1, 1, {}});
             p.views[0].cellKinds.assign(256, 0);
         },
         "level 0, cell count"},
    };
    const std::u16string log = m_world.Folder().WindowsPath("refused.log");
    StrCopyW(m_world.Data()->m_szLogPath, MAX_PATH_CHARS, log.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickScoreLevelPart part = Part();
        c.spoil(part);
        std::filesystem::remove(m_world.Folder().Path() / "refused.log");
        m_world.Data()->m_szLastError[0] = 0;
        EXPECT_EQ(Read(LevelBytes(part)), ERR_FAILED);
        EXPECT_NE(m_world.Data()->m_szLastError[0], 0) << "the box's text is set";
        EXPECT_NE(LogText().find(std::string("refused: ") + c.field), std::string::npos) << LogText();
        Discard();
    }
    // Cut anywhere in the kind part, the file fails without reading past its end.
    const Bytes whole = LevelBytes(Part());
    for (const size_t cut : {whole.size() - 1, whole.size() - 13, whole.size() - 400}) {
        const Bytes shorter(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(Read(shorter), ERR_FAILED) << cut;
        Discard();
    }
}

TEST_F(ClickScoreLevelTest, NextViewAndLevelMustExist)
{
    for (const auto& [view, level, ok] : std::vector<std::tuple<int32_t, int32_t, bool>>{
             {-1, 2, true}, {-1, 3, false}, {1, -1, false}, {0, -1, true}, {-1, -2, false}}) {
        ClickScoreLevelPart part = Part();
        part.views[0].nextView = view;
        part.views[0].nextLevel = level;
        ASSERT_EQ(Read(LevelBytes(part)), 0);
        EXPECT_EQ(m_level->CheckReferences() == 0, ok) << view << " " << level;
        Discard();
    }
}

// The round starts with 30 ticks to the first spawn: the countdown reaches 0 on tick 30 and goes
// below it on tick 31, which draws the next delay and the count.
TEST_F(ClickScoreLevelTest, FirstSpawnComesOnTick31)
{
    Make();
    Enter();
    Frames(30);
    EXPECT_EQ(Draws(), 0u);
    EXPECT_EQ(Occupied(), 0u);
    Frames(1);
    EXPECT_GE(Draws(), 2u);
    // The next delay: 30 x (1 + r / 2^32) of the first draw of the reference generator.
    std::mt19937 reference(SEED);
    const double r = reference();
    EXPECT_FLOAT_EQ(m_level->m_fSpawnCountdown, static_cast<float>(30.0 * (1.0 + r / 4294967296.0)));
}

// Counts are drawn below the limit: a limit of 1 never spawns, 3 spawns at most 2 at a time.
TEST_F(ClickScoreLevelTest, SpawnCountsStayBelowTheLimit)
{
    for (const uint8_t limit : {0, 1, 3, 7}) {
        SCOPED_TRACE(static_cast<int>(limit));
        ClickScoreLevelPart part = Part();
        part.views[0].spawnCountLimit = limit;
        Make(part);
        Enter();
        uint32_t most = 0;
        for (int spawn = 0; spawn < 200; ++spawn) {
            m_level->ResetRound();
            m_level->SpawnPopups();
            most = std::max(most, Occupied());
        }
        EXPECT_LE(most, limit > 0 ? static_cast<uint32_t>(limit - 1) : 0u);
        if (limit == 3) {
            EXPECT_EQ(most, 2u);
        } else if (limit == 7) {
            EXPECT_GE(most, 4u);
        }
        Discard();
    }
}

// The spawns of the first 300 ticks with the fixed seed: tick, slot, cell and shown seconds.
TEST_F(ClickScoreLevelTest, GoldenSpawnLog)
{
    Make();
    Enter();
    std::ostringstream log;
    std::vector<uint8_t> before(CELLS, POPUP_FREE);
    for (int tick = 1; tick <= 300; ++tick) {
        m_level->Move();
        for (uint32_t i = 0; i < CELLS; ++i) {
            const CPopupSlot& s = m_level->m_pSlots[i];
            if (s.m_nCell != POPUP_FREE && before[i] == POPUP_FREE)
                log << tick << ":" << i << "=" << static_cast<int>(s.m_nCell) << "/"
                    << static_cast<int>(s.m_nShownSeconds) << " ";
            before[i] = s.m_nCell;
        }
    }
    EXPECT_EQ(log.str(), GOLDEN_SPAWNS);
}

// A click scores only when its floating item has faded; an unclicked pop-up scores its miss
// points at the end of its fade-out, and not at all in the arrows phase.
TEST_F(ClickScoreLevelTest, ScoresCountWhenTheirItemsExpire)
{
    Make();
    Enter();
    m_level->m_fSpawnCountdown = 1e9f;
    Put(0, 1, POPUP_SHOWN, 0.4f);
    const CVector3 c = CellCentre(1);
    EXPECT_EQ(m_level->OnClick(c.x + 41.0f, c.y), ERR_FAILED) << "outside the radius";
    ASSERT_EQ(m_level->OnClick(c.x + 10.0f, c.y - 10.0f), 0);
    EXPECT_EQ(m_level->m_pSlots[0].m_nState, POPUP_CLICKED);
    EXPECT_EQ(m_level->m_pSlots[0].m_fValue, 1.0f);
    ASSERT_EQ(m_level->m_listScoreItems.size(), 1u);
    EXPECT_EQ(m_level->m_listScoreItems[0].m_nPoints, 10);
    EXPECT_EQ(m_level->m_listScoreItems[0].m_vPosition.x, c.x);
    EXPECT_EQ(m_level->OnClick(c.x, c.y), ERR_FAILED) << "a clicked pop-up takes no second click";
    EXPECT_EQ(m_level->m_nScore, 0);
    // Fade-out of 0.5 s: 15 ticks leave the value at 0, the 16th frees the slot and the item.
    Frames(15);
    EXPECT_EQ(m_level->m_nScore, 0);
    Frames(1);
    EXPECT_EQ(m_level->m_nScore, 10);
    EXPECT_EQ(Occupied(), 0u);
    EXPECT_TRUE(m_level->m_listScoreItems.empty());

    Put(2, 0, POPUP_FADE_OUT, 0.1f);
    Frames(4);
    EXPECT_EQ(m_level->m_listScoreItems.size(), 1u) << "the miss at the end of the fade-out";
    EXPECT_EQ(m_level->m_listScoreItems[0].m_nPoints, -5);
    Frames(16);
    EXPECT_EQ(m_level->m_nScore, 5);

    Put(3, 4, POPUP_FADE_OUT, 0.1f); // the bad kind misses nothing
    Frames(20);
    EXPECT_EQ(m_level->m_nScore, 5);
    m_level->m_nPhase = PHASE_ARROWS;
    Put(2, 0, POPUP_FADE_OUT, 0.1f);
    Frames(20);
    EXPECT_TRUE(m_level->m_listScoreItems.empty());
    EXPECT_EQ(m_level->m_nScore, 5);
}

// The target wins the round once, gives the hints and asks for the next level once.
TEST_F(ClickScoreLevelTest, AWonRoundLeavesOnce)
{
    Make();
    Enter();
    m_level->m_fSpawnCountdown = 1e9f;
    m_level->m_nScore = 25;
    const uint16_t hints = m_hint->m_nHintCount;
    m_level->m_listScoreItems = {{0.01f, 1.0f, {}, 10}, {0.01f, 1.0f, {}, -10}};
    m_level->Move();
    EXPECT_EQ(m_level->m_bWon, 1);
    EXPECT_EQ(m_level->m_nScore, 35);
    EXPECT_EQ(m_hint->m_nHintCount, hints + 1);
    ASSERT_EQ(m_level->m_listScoreItems.size(), 2u) << "the walk stopped at the deciding item";
    EXPECT_EQ(m_level->m_listScoreItems[0].m_nPoints, 0);
    const CVector3 c = CellCentre(0);
    Put(0, 0, POPUP_SHOWN);
    EXPECT_EQ(m_level->OnClick(c.x, c.y), ERR_FAILED) << "no clicks once won";
    CHiddenObjectsWorld& world = m_world.World();
    EXPECT_EQ(world.m_nRequestedLevel, -1);
    m_level->Move();
    EXPECT_EQ(world.m_nRequestedLevel, 1);
    world.m_nRequestedLevel = 5; // another change on its way: nothing more is asked
    Frames(3);
    EXPECT_EQ(world.m_nRequestedLevel, 5);
    EXPECT_EQ(m_level->m_nScore, 35);
}

// The floor loses the round: the text is queued each time, the score starts again at 0 and the
// walk ends at once, the other items freed with the round.
TEST_F(ClickScoreLevelTest, ALostRoundQueuesItsTextAndStartsAgain)
{
    Make();
    Enter();
    for (int round = 1; round <= 2; ++round) {
        m_level->m_fSpawnCountdown = 1e9f;
        m_level->m_nScore = -15;
        Put(1, 2, POPUP_SHOWN);
        m_level->m_listScoreItems = {{0.01f, 1.0f, {}, -5}, {0.01f, 1.0f, {}, -5}, {0.5f, 1.0f, {}, 10}};
        m_level->Move();
        EXPECT_EQ(m_level->m_nScore, 0);
        EXPECT_EQ(m_level->m_bWon, 0);
        EXPECT_TRUE(m_level->m_listScoreItems.empty());
        EXPECT_EQ(Occupied(), 0u);
        EXPECT_EQ(m_level->m_fSpawnCountdown, 30.0f);
        EXPECT_EQ(m_level->m_nMessageCount, static_cast<uint32_t>(round));
        EXPECT_EQ(m_level->FrontMessage(), LOST_TEXT);
    }
}

// One hint a round: the bonus arrives after the bonus duration; without bonus points the hint is
// off in this view.
TEST_F(ClickScoreLevelTest, TheBonusHint)
{
    Make();
    Enter();
    m_level->m_fSpawnCountdown = 1e9f;
    m_level->UseHint();
    ASSERT_EQ(m_level->m_listScoreItems.size(), 1u);
    EXPECT_EQ(m_level->m_listScoreItems[0].m_nPoints, 10);
    Frames(29);
    EXPECT_EQ(m_level->m_nScore, 0);
    Frames(2);
    EXPECT_EQ(m_level->m_nScore, 10);

    ClickScoreLevelPart part = Part();
    part.views[0].bonusPoints = 0;
    Discard();
    Make(part);
    Enter();
    EXPECT_TRUE(m_level->IsHintDisabled());
    m_level->UseHint();
    EXPECT_TRUE(m_level->m_listScoreItems.empty());
}

// The fixture whose bonus reaches the target: one hint wins.
TEST_F(ClickScoreLevelTest, ABonusAtTheTargetWins)
{
    ClickScoreLevelPart part = Part();
    part.views[0].bonusPoints = 30;
    Make(part);
    Enter();
    m_level->m_fSpawnCountdown = 1e9f;
    m_level->UseHint();
    Frames(31);
    EXPECT_EQ(m_level->m_bWon, 1);
}

// Durations of 0 or less end their state on the next frame, even with a time factor of 0; a
// minimum above its maximum is taken for both.
TEST_F(ClickScoreLevelTest, ZeroDurationsAndSwappedRanges)
{
    ClickScoreLevelPart part = Part();
    for (ClickScoreKind& kind : part.views[0].kinds) {
        kind.fadeInSeconds = 0.0f;
        kind.fadeOutSeconds = -1.0f;
    }
    part.views[0].bonusDuration = 0.0f;
    part.views[0].spawnDelayMin = 3;
    part.views[0].spawnDelayMax = 1;
    part.views[0].shownMin = 4;
    part.views[0].shownMax = 2;
    part.views[0].spawnCountLimit = 255;
    Make(part);
    Enter();
    m_world.Data()->m_dTimeFactor = 0.0;
    Put(0, 0, POPUP_FADE_IN, 0.0f);
    m_level->Move();
    EXPECT_EQ(m_level->m_pSlots[0].m_nState, POPUP_SHOWN);
    Put(0, 0, POPUP_SHOWN, 1.0f, 0);
    m_level->Move();
    EXPECT_EQ(m_level->m_pSlots[0].m_nState, POPUP_FADE_OUT);
    m_level->Move();
    EXPECT_EQ(m_level->m_pSlots[0].m_nCell, POPUP_FREE);
    EXPECT_TRUE(m_level->m_listScoreItems.empty()) << "its item lasts no time either";
    EXPECT_EQ(m_level->m_nScore, -5);
    m_level->UseHint();
    m_level->Move();
    EXPECT_EQ(m_level->m_nScore, 5);

    m_world.Data()->m_dTimeFactor = 1.0;
    m_level->ResetRound();
    m_level->SpawnPopups();
    EXPECT_EQ(m_level->m_fSpawnCountdown, 90.0f);
    for (uint32_t i = 0; i < CELLS; ++i) {
        if (m_level->m_pSlots[i].m_nCell != POPUP_FREE) {
            EXPECT_EQ(m_level->m_pSlots[i].m_nShownSeconds, 4);
        }
    }
    EXPECT_GT(Occupied(), 0u);
}

// A view with no cell to spawn in plays on: each spawn draws its delay and count and nothing
// more. Where the spawnable cells are taken, each pop-up's draws stop at the bound.
TEST_F(ClickScoreLevelTest, SpawnsWithoutAPlaceAreBounded)
{
    ClickScoreLevelPart part = Part();
    for (ClickScoreCell& cell : part.cells)
        cell.spawnable = 0;
    part.views[0].spawnCountLimit = 255;
    Make(part);
    Enter();
    for (int spawn = 1; spawn <= 50; ++spawn) {
        m_level->SpawnPopups();
        ASSERT_EQ(Draws(), 2u * spawn);
    }
    Frames(1000);
    EXPECT_EQ(Occupied(), 0u);

    // 255 cells, one spawnable, already out: every try draws cells until that one (at most 64),
    // then slots until a free one (at most 64), and fails its distance test.
    ClickScoreLevelPart crowded = Part(MAX_POPUP_CELLS);
    for (ClickScoreCell& cell : crowded.cells)
        cell.spawnable = 0;
    crowded.cells[254].spawnable = 1;
    crowded.views[0].spawnCountLimit = 255;
    Discard();
    Make(crowded, MAX_POPUP_CELLS);
    Enter();
    Put(0, 254, POPUP_SHOWN);
    const uint32_t perPopup = POPUP_PLACE_TRIES * 2 * POPUP_DRAW_LIMIT;
    for (int spawn = 0; spawn < 2; ++spawn) {
        SeedRandom(m_world.Data(), SEED + spawn);
        std::mt19937 reference(SEED + spawn);
        reference();
        const uint32_t count = static_cast<uint32_t>((uint64_t{reference()} * 255) >> 32);
        m_level->SpawnPopups();
        EXPECT_LE(Draws(), 2 + std::min(count, 254u) * perPopup);
        EXPECT_EQ(Occupied(), 1u);
    }
}

TEST_F(ClickScoreLevelTest, SavedPartRoundTripsWithZeroPadding)
{
    Make();
    Enter();
    m_level->m_pSlots[1] = {2, 0.5f, 3, POPUP_SHOWN};
    m_level->m_pSlots[4] = {5, 0.25f, 1, POPUP_CLICKED};
    m_level->m_nScore = -7;
    auto* view = static_cast<CClickScoreView*>(m_level->GetView(0));
    view->m_RoundLostText.m_bShown = 1;
    BufferStream base, saved;
    ASSERT_EQ(m_level->CLevel::SaveCurrent(&base), 0);
    ASSERT_EQ(m_level->SaveCurrent(&saved), 0);

    ClickScoreSaved expected;
    expected.slots.resize(CELLS);
    expected.slots[1] = {2, 0.5f, 3, POPUP_SHOWN};
    expected.slots[4] = {5, 0.25f, 1, POPUP_CLICKED};
    expected.score = -7;
    expected.roundLost = {LOST_TEXT, 0, 0, 1};
    Bytes part;
    ClickScoreWriter::AppendSaved(part, expected);
    const Bytes& bytes = saved.m_bytes;
    ASSERT_EQ(bytes.size(), base.m_bytes.size() + part.size());
    EXPECT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(base.m_bytes.size()), bytes.end()), part);

    m_level->ResetRound();
    view->m_RoundLostText.m_bShown = 0;
    BufferStream in(bytes);
    ASSERT_EQ(m_level->LoadCurrent(&in, 63), 0);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(m_level->m_pSlots[4].m_nState, POPUP_CLICKED);
    EXPECT_EQ(m_level->m_pSlots[1].m_fValue, 0.5f);
    EXPECT_EQ(m_level->m_nScore, -7);
    EXPECT_EQ(view->m_RoundLostText.m_bShown, 1);
}

// A saved slot the level cannot have fails the read and leaves the round as it was.
TEST_F(ClickScoreLevelTest, BadSavedSlotsAreRefused)
{
    Make();
    Enter();
    BufferStream base, saved;
    ASSERT_EQ(m_level->CLevel::SaveCurrent(&base), 0);
    const size_t at = base.m_bytes.size();
    ASSERT_EQ(m_level->SaveCurrent(&saved), 0);
    const Bytes good = saved.m_bytes;
    struct Case {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"cell 200 of 6", 16, {200}},
        {"cell 6 of 6", 0, {6}},
        {"state 4", 12, {4}},
        {"state -1", 12, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"value NaN", 4, {0x00, 0x00, 0xC0, 0x7F}},
        {"value infinite", 4, {0x00, 0x00, 0x80, 0x7F}},
    };
    m_level->m_nScore = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(at + c.offset));
        BufferStream in(bad);
        EXPECT_EQ(m_level->LoadCurrent(&in, 63), ERR_FAILED);
        EXPECT_EQ(m_level->m_nScore, 12);
        EXPECT_EQ(Occupied(), 0u);
    }
    const Bytes shorter(good.begin(), good.end() - 1);
    BufferStream in(shorter);
    EXPECT_EQ(m_level->LoadCurrent(&in, 63), ERR_FAILED);
    EXPECT_EQ(m_level->m_nScore, 12);
}

// Grid mode: the slots are the grid's places over the scene, any cell's picture in any of them.
TEST_F(ClickScoreLevelTest, GridPlacesAndClicks)
{
    ClickScoreLevelPart part = Part();
    part.views[0].grid = 1;
    part.views[0].gridColumns = 3;
    part.views[0].gridRows = 2;
    part.views[0].gridTop = 10.0f;
    Make(part);
    ASSERT_EQ(m_level->BuildGrid(), 0);
    Enter();
    ASSERT_EQ(m_level->SlotCount(), 6u);
    ASSERT_EQ(m_level->m_nSlotCount, 6u);
    const auto* view = static_cast<CClickScoreView*>(m_level->GetView(0));
    ASSERT_EQ(view->m_pGridPositions.size(), 6u);
    // Without a toolbar object the bars are 0: fit zooms 1, steps 1024 / 4 and 768 / 3.
    EXPECT_EQ(view->m_pGridPositions[0].x, 256.0f);
    EXPECT_EQ(view->m_pGridPositions[0].y, 10.0f + 256.0f);
    EXPECT_EQ(view->m_pGridPositions[5].x, 768.0f);
    EXPECT_EQ(view->m_pGridPositions[5].y, 10.0f + 512.0f);
    m_level->m_fSpawnCountdown = 1e9f;
    Put(5, 0, POPUP_SHOWN);
    const CVector3 cell = CellCentre(0);
    EXPECT_EQ(m_level->OnClick(cell.x, cell.y), ERR_FAILED) << "the cell's own place is not where it shows";
    EXPECT_EQ(m_level->OnClick(768.0f + 20.0f, 522.0f - 20.0f), 0);
    ASSERT_EQ(m_level->m_listScoreItems.size(), 1u);
    EXPECT_EQ(m_level->m_listScoreItems[0].m_vPosition.x, 768.0f);
}

// Where the last Render drew a group of the mesh: the middle of the vertices it reached, through
// the matrix it was drawn with.
std::optional<CVector3> DrawnCentre(const CRecordingEngine& engine, const C3DObject* mesh, int32_t group)
{
    const ScreenRect drawn = DrawnRect(engine.m_draws, mesh, group);
    return drawn.Empty() ? std::nullopt : std::optional<CVector3>(drawn.Centre());
}

// A pop-up is hit where the renderer drew it, whatever the scene's zoom and offset, within its
// radius scaled alike, and its score floats up from there; in grid mode the cell is drawn on its
// grid place.
TEST_F(ClickScoreLevelTest, PopupsAreHitWhereTheyAreDrawnAtEveryZoom)
{
    struct Case {
        float zoom, x, y;
        bool grid;
    };
    const Case cases[] = {{1.0f, 0.0f, 0.0f, false},     {0.9f, 60.0f, -20.0f, false}, {0.75f, 60.0f, -20.0f, false},
                          {1.25f, -40.0f, 10.0f, false}, {1.0f, 0.0f, 0.0f, true},     {0.9f, 60.0f, -20.0f, true},
                          {0.75f, 60.0f, 0.0f, true}};
    constexpr uint32_t SLOT = 4, CELL = 4; // the cell far from the scene's origin, so that the zoom moves it most
    m_world.Engine().m_bKeepVertices = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << (c.grid ? ", grid" : ""));
        ClickScoreLevelPart part = Part();
        part.views[0].grid = c.grid ? 1 : 0;
        part.views[0].gridColumns = 3;
        part.views[0].gridRows = 2;
        Make(part);
        ASSERT_EQ(m_level->BuildGrid(), 0);
        Enter();
        m_level->m_fSpawnCountdown = 1e9f;
        CMatrix4& scene = m_world.Game().m_mtxScene;
        scene = CMatrix4{{c.zoom, 0, 0, 0, 0, c.zoom, 0, 0, 0, 0, c.zoom, 0, c.x, c.y, 0, 1}};
        Put(SLOT, CELL, POPUP_SHOWN);
        m_world.Engine().m_draws.clear();
        m_level->Render();
        const std::optional<CVector3> drawn = DrawnCentre(m_world.Engine(), m_level->m_pDisplayObject, CELL + 1);
        ASSERT_TRUE(drawn.has_value());
        if (c.grid) {
            const CVector3 place = static_cast<CClickScoreView*>(m_level->GetView(0))->m_pGridPositions[SLOT];
            EXPECT_NEAR(drawn->x, place.x, 0.01f);
            EXPECT_NEAR(drawn->y, place.y, 0.01f);
        }
        const float radius = 40.0f * c.zoom;
        EXPECT_EQ(m_level->OnClick(drawn->x + radius + 2.0f, drawn->y), ERR_FAILED) << "just past the drawn rim";
        EXPECT_EQ(m_level->OnClick(drawn->x, drawn->y - radius - 2.0f), ERR_FAILED) << "just above it";
        ASSERT_EQ(m_level->OnClick(drawn->x + 0.8f * radius, drawn->y), 0) << "inside, near the rim";
        EXPECT_EQ(m_level->m_pSlots[SLOT].m_nState, POPUP_CLICKED);
        ASSERT_EQ(m_level->m_listScoreItems.size(), 1u);
        EXPECT_NEAR(m_level->m_listScoreItems[0].m_vPosition.x, drawn->x, 0.01f) << "the score starts on the gem";
        EXPECT_NEAR(m_level->m_listScoreItems[0].m_vPosition.y, drawn->y, 0.01f);
        Discard();
    }
}

// A grid view entered by a view change, which does not open the level again, gets its places too.
TEST_F(ClickScoreLevelTest, AGridViewEnteredLaterIsLaidOut)
{
    ClickScoreLevelPart part = Part();
    ClickScoreViewPart grid = part.views[0];
    grid.grid = 1;
    grid.gridColumns = 2;
    grid.gridRows = 2;
    part.views.push_back(grid);
    Make(part);
    Enter();
    EXPECT_EQ(m_level->m_nSlotCount, CELLS);
    m_level->m_nCurrentView = 1;
    m_level->StartPhase(PHASE_ENTER);
    const auto* view = static_cast<CClickScoreView*>(m_level->GetView(1));
    ASSERT_EQ(view->m_pGridPositions.size(), 4u);
    EXPECT_EQ(view->m_pGridPositions[3].x, 1024.0f * 2 / 3);
    EXPECT_EQ(m_level->m_nSlotCount, 4u);
}

// A view change keeps the level open: the next view's texture is taken at its phase start, on
// every cell element, though its grid is the same.
TEST_F(ClickScoreLevelTest, AViewEnteredLaterTakesItsTexture)
{
    m_world.UsePictures({{"textures/gems.png", 16}, {"textures/leaves.png", 32}});
    ClickScoreLevelPart part = Part();
    part.views[0].texture = "textures/gems.png";
    part.views.push_back(part.views[0]);
    part.views[1].texture = "textures/leaves.png";
    Make(part);
    ASSERT_EQ(m_level->BuildGrid(), 0) << "as Open lays the level out";
    EXPECT_EQ(m_level->m_pTexture->m_wWidth, 16);
    Enter();
    m_level->m_nCurrentView = 1;
    m_level->StartPhase(PHASE_ENTER);
    EXPECT_EQ(m_level->m_pTexture->m_wWidth, 32);
    for (uint32_t c = 0; c < CELLS; ++c)
        EXPECT_EQ(m_level->m_pDisplayObject->GetGroupTexture(static_cast<int32_t>(c + 1), 0), m_level->m_pTexture) << c;
}

// A view without a texture, entered after a textured one, gives each cell element back the
// texture its group has in the display mesh as the level opened, and draws its pop-ups with it.
TEST_F(ClickScoreLevelTest, AViewWithoutATextureGivesTheCellsBackTheirOwn)
{
    m_world.UsePictures({{"textures/gems.png", 16}});
    ClickScoreLevelPart part = Part();
    part.views[0].texture = "textures/gems.png";
    part.views.push_back(part.views[0]);
    part.views[1].texture.clear();
    Make(part);
    // Each cell's own picture, as the level's mesh file gives it.
    CRecordingEngine& engine = m_world.Engine();
    std::vector<C3DTexture*> own;
    for (uint32_t c = 0; c < CELLS; ++c) {
        own.push_back(engine.CreateTexture(RESOURCE_SHARED, TEXTURE_FLAGS));
        m_level->m_pDisplayObject->SetGroupTexture(own.back(), static_cast<int32_t>(c + 1), 0);
    }
    ASSERT_EQ(m_level->BuildGrid(), 0) << "as Open lays the level out";
    ASSERT_EQ(m_level->m_pDisplayObject->GetGroupTexture(1, 0), m_level->m_pTexture);
    Enter();

    m_level->m_nCurrentView = 1;
    m_level->StartPhase(PHASE_ENTER);
    for (uint32_t c = 0; c < CELLS; ++c)
        EXPECT_EQ(m_level->m_pDisplayObject->GetGroupTexture(static_cast<int32_t>(c + 1), 0), own[c]) << c;
    m_level->m_fSpawnCountdown = 1e9f;
    Put(2, 2, POPUP_SHOWN);
    engine.m_draws.clear();
    m_level->Render();
    bool drawn = false;
    for (const RecordedDraw& draw : engine.m_draws)
        if (draw.object == m_level->m_pDisplayObject && draw.group == 3) {
            drawn = true;
            EXPECT_EQ(draw.textures[0], own[2]);
        }
    EXPECT_TRUE(drawn);
    Discard();
    for (C3DTexture* texture : own)
        engine.DestroyTexture(texture);
}

// The tutorial: the reward, the bonus, the page, then one step per kind with a text, numbers
// formatted through the popup; past the kinds text 1, then the end.
TEST_F(ClickScoreLevelTest, TutorialStepsAndTheirNumbers)
{
    GameData& gd = m_world.Game();
    const std::u16string strings[] = {u"Win %d of %d", u"Bonus %d", u"Page", u"Hit %d$Miss %d", u"Other"};
    std::u16string text;
    std::vector<uint32_t> offsets;
    for (const std::u16string& s : strings) {
        offsets.push_back(static_cast<uint32_t>(text.size()));
        text += s;
        text.push_back(0);
    }
    gd.m_pStringsText = text.data();
    gd.m_pStringsOffsets = offsets.data();
    gd.m_nStringsCount = static_cast<int32_t>(offsets.size());
    gd.m_anTutorialTexts[28] = 0;
    gd.m_anTutorialTexts[29] = 1;
    gd.m_anTutorialTexts[30] = 2;
    gd.m_anTutorialTexts[1] = 4;
    ClickScoreLevelPart part = Part();
    part.views[0].kinds[0].tutorial.text = 3;
    part.views[0].kinds[1].tutorial.text = -1;
    Make(part);
    CHiddenObjectsWorld& world = m_world.World();
    auto* popup = new CPopupText(m_world.Data(), &world);
    world.m_pPopupTextTuto = popup;
    m_level->StartTutorial();
    EXPECT_EQ(gd.m_nTutorialStep, 21);
    EXPECT_EQ(std::u16string(popup->m_wszText), u"Win 1 of 9");
    const std::u16string expected[] = {u"Bonus 10", u"Page", u"Hit 10$Miss 5", u"Other", u"Other", u"Other", u"Other"};
    const int32_t kinds[] = {-1, -1, 0, -1, -1, -1, -1};
    for (int32_t step = 22; step <= 28; ++step) {
        gd.m_nTutorialStep = step;
        ASSERT_EQ(m_level->NextTutorialStep(), 0) << step;
        EXPECT_EQ(std::u16string(popup->m_wszText), expected[step - 22]) << step;
        EXPECT_EQ(m_level->m_nTutorialKind, kinds[step - 22]) << step;
    }
    gd.m_nTutorialStep = 29;
    EXPECT_EQ(m_level->NextTutorialStep(), ERR_FAILED);
    gd.m_pStringsText = nullptr;
    gd.m_pStringsOffsets = nullptr;
    gd.m_nStringsCount = 0;
}

} // namespace
