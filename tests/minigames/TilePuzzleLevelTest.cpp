// The tile puzzle on the recording renderer: its file part read and refused, the move primitives,
// the bounded shuffle with fixed seeds (its draws counted against the reference generator),
// clicks, drags with their release rounding, the buttons and hints, leaving after the preview,
// the tutorial's steps and the saved part byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/WideString.h"
#include "engine/render/3DObject.h"
#include "game/levels/Hint.h"
#include "game/world/ScreenState.h"
#include "game/world/SoundEntry.h"
#include "minigames/TilePuzzleLevel.h"
#include "tests/game/levels/LevelTestWorld.h"
#include "tests/minigames/ViewChange.h"
#include "tests/support/RecordingAudioEngine.h"
#include "tools/datakit/TilePuzzleWriter.h"

namespace {

// Builds a level file in memory from small definitions, loads it into a real CTilePuzzleLevel
// inside a test world and drives that level through its input, frame and save calls. Scene,
// Buttons and View give the definitions, LevelBytes serialises them, and the fixture's Make loads
// the bytes, supplies the meshes and has the board cut into tiles. Tests then set a known order
// with SetBoard, act through ClickCell, ClickButton or Drag, and read the order back with Homes.
// These helpers act on the level made last, because each Make deletes the levels before it.
constexpr int32_t BG = 11, FG = 12, BT = 4;
constexpr float CELL = 100.0f, BOARD = 100.0f; // the board's top-left corner, at zoom 1
constexpr uint16_t MOVE_SOUND = 0, SOLVED_SOUND = 1;

// e0 the background, e1 the board of columns x rows cells of 100 from (100, 100), e2 + i state i
// of the buttons, 20 x 20 at (700, 40 + 30 i).
LayeredDefinition Scene(uint8_t columns, uint8_t rows, uint32_t buttonFlags = ELEMENT_SHOWN | ELEMENT_ACTIVE)
{
    LayeredDefinition d;
    d.elements.push_back({0, BG, ELEMENT_SHOWN, -1, {512, 384, 0}, 512});
    // An element has one radius, here half the board's width. On a board that is not square it
    // says nothing of the height: 4 x 2 gives 200, while half the height is 100. GiveQuads
    // therefore works the height out from the rows.
    d.elements.push_back(
        {0, FG, ELEMENT_SHOWN, -1, {BOARD + columns * CELL / 2, BOARD + rows * CELL / 2, 0}, columns * CELL / 2});
    // The widest board used here, 4 columns, ends at x = 500, so a click on a button at x = 700
    // cannot land on a cell. State 3 is centred at y = 130 and state 20 at y = 640.
    for (int i = 0; i < TILE_BUTTON_STATES; ++i)
        d.elements.push_back({0, BT, buttonFlags, -1, {700.0f, 40.0f + 30.0f * static_cast<float>(i), 0}, 10});
    return d;
}

// Elements 0 and 1 are the background and the board, so state i belongs to element 2 + i. The
// centres are copied from the same scene to keep both parts of the file in step. The scene must
// hold all 2 + TILE_BUTTON_STATES elements, or the indexing runs past its end.
TilePuzzleButtons Buttons(const LayeredDefinition& scene)
{
    TilePuzzleButtons b;
    b.backgroundElement = 0;
    b.boardElement = 1;
    for (int i = 0; i < TILE_BUTTON_STATES; ++i) {
        b.elements[static_cast<size_t>(i)] = 2 + i;
        b.centres[static_cast<size_t>(i)] = scene.elements[static_cast<size_t>(2 + i)].centre;
    }
    return b;
}

// The defaults fit one another: a 3 x 3 board has tiles 0 to 8, so blank 8 is its last tile, and
// another size needs a blank that fits it, as in View(4, 2, 7). The default modes allow sliding on
// both axes, swapping and turning, but neither shifting nor flipping. Next level 1 relies on the
// second level that Make adds.
TilePuzzleViewPart View(uint8_t columns = 3, uint8_t rows = 3, uint16_t blank = 8, uint16_t modes = 0x37)
{
    TilePuzzleViewPart v;
    v.columns = columns;
    v.rows = rows;
    v.blankTile = blank;
    v.modes = modes;
    v.selectionColor = 0xFF80FF80u;
    v.shuffleMoves = 20;
    v.drawBoard = 1;
    v.nextLevel = 1;
    v.moveSound = MOVE_SOUND;
    v.solvedSound = SOLVED_SOUND;
    v.hintReward = 2;
    return v;
}

// Appends the parts in the order the loader reads them: scene, common part, buttons, then one part
// per view. The writers are checked with EXPECT because ASSERT cannot be used in a function that
// returns a value, so after a failure the bytes still come back and the test goes on with them.
Bytes LevelBytes(const LayeredDefinition& scene, const TilePuzzleButtons& buttons,
                 const std::vector<TilePuzzleViewPart>& views)
{
    Bytes out;
    std::string error;
    LevelCommonPart common;
    // The common part describes views too, so it gets as many entries as there are puzzle parts
    // after the buttons.
    common.views.resize(views.size());
    EXPECT_TRUE(SceneDescriptionWriter::AppendLayered(out, scene, error)) << error;
    EXPECT_TRUE(LevelFileWriter::AppendCommon(out, common, error)) << error;
    TilePuzzleWriter::AppendButtons(out, buttons);
    for (const TilePuzzleViewPart& view : views)
        EXPECT_TRUE(TilePuzzleWriter::AppendView(out, view, error)) << error;
    return out;
}

Bytes LevelBytes(const LayeredDefinition& scene, const TilePuzzleButtons& buttons, const TilePuzzleViewPart& view)
{
    return LevelBytes(scene, buttons, std::vector<TilePuzzleViewPart>{view});
}

// Group e of both meshes: a quad under element e (the board's as large as the board), uv 0 to 1.
void GiveQuads(CTilePuzzleLevel& level, uint8_t columns, uint8_t rows)
{
    // The element count and the centres come from the loaded level, so this has to run after
    // LoadFromRaw. A failed ASSERT in here leaves only this function, not the test that called
    // Make.
    const uint32_t n = level.m_nElements;
    for (C3DObject* mesh : {level.m_pDisplayObject, level.m_pCollisionObject}) {
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->Create(n, 4 * n, 6 * n), 0);
        mesh->Lock();
        for (uint32_t e = 0; e < n; ++e) {
            const CVector3 c = level.m_pElements[e].m_vCenter;
            // The board's quad takes its half sizes from the cell counts instead of the radius.
            // For 4 x 2 around (300, 200) that is 200 by 100, so it covers x 100 to 500 and y 100
            // to 300, exactly the cells that CellCentre assumes.
            const float rx = e == 1 ? columns * CELL / 2 : level.m_pElements[e].m_fRadius;
            const float ry = e == 1 ? rows * CELL / 2 : level.m_pElements[e].m_fRadius;
            const float x[4] = {c.x - rx, c.x + rx, c.x + rx, c.x - rx};
            const float y[4] = {c.y - ry, c.y - ry, c.y + ry, c.y + ry};
            const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
            for (uint32_t k = 0; k < 4; ++k)
                mesh->SetVertex(4 * e + k, x[k], y[k], 0.0f, 0xFFFFFFFFu, u[k], v[k], 0, 0, 0, 0);
            // Two triangles share the diagonal from corner 0 to corner 2. The indices count from
            // the start of the whole mesh, hence the added 4 * e: element 2 uses vertices 8 to 11
            // and indices 12 to 17.
            const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
            for (uint32_t k = 0; k < 6; ++k)
                mesh->SetIndex(6 * e + k, 4 * e + quad[k]);
            mesh->SetGroup(static_cast<int32_t>(e), 0, static_cast<int32_t>(4 * n), static_cast<int32_t>(6 * e), 6, 2,
                           PRIMITIVE_TRIANGLE_LIST, 0, -1);
        }
        mesh->Finalize(false);
    }
}

// How many draws were taken since the generator was seeded: the next two draws are found in the
// reference sequence of that seed.
uint64_t DrawsSince(WorldData* wd, uint32_t seed, uint64_t limit)
{
    // These two draws are taken from the generator under test, so calling this moves it on by two.
    // A pair is compared because a single 32-bit value may well turn up by chance somewhere in the
    // millions of draws searched.
    const uint32_t a = NextRandom(wd), b = NextRandom(wd);
    std::mt19937 reference(seed);
    uint32_t previous = reference();
    // At step k the pair (previous, next) holds outputs k and k + 1 of the seed. If nothing was
    // drawn, a and b are outputs 0 and 1 and the answer is 0. The limit itself is still tried.
    for (uint64_t k = 0; k <= limit; ++k) {
        const uint32_t next = reference();
        if (previous == a && next == b)
            return k;
        previous = next;
    }
    // A count beyond the limit comes back as the largest value, so it fails an exact comparison
    // and an upper bound alike.
    return UINT64_MAX;
}

// A sound table of two recording sounds: the move and the solved sound.
class Sounds {
public:
    // The array index is the sound's number in the file, so entry 0 must be the move sound and
    // entry 1 the solved sound. The game is handed a pointer into this object's own array, which
    // is why the object cannot be copied and has to outlive any play of a sound.
    explicit Sounds(LevelTestWorld& world) : m_world(world), m_engine(world.Data())
    {
        for (uint32_t i = 0; i < 2; ++i) {
            m_sounds[i] = std::make_unique<CRecordingSound>(world.Data(), 0, 0, &m_engine);
            m_entries[i] = {m_sounds[i].get(), SOUND_STATE_REGISTERED};
        }
        world.Game().m_pSounds = m_entries;
        world.Game().m_nSoundCount = 2;
        world.Game().m_fSoundVolume = 1.0f;
        world.World().m_pAudioEngine = &m_engine;
    }
    // Detaches the table and the engine from the world before the members go, since the world is
    // part of the fixture and lives longer than a Sounds made in a test body. The sounds are
    // declared after the engine they point to, so they are destroyed before it.
    ~Sounds()
    {
        m_world.Game().m_pSounds = nullptr;
        m_world.Game().m_nSoundCount = 0;
        m_world.World().m_pAudioEngine = nullptr;
    }
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;
    int Plays(uint32_t i) const { return m_sounds[i]->m_calls.plays; }

private:
    LevelTestWorld& m_world;
    CRecordingAudioEngine m_engine;
    std::unique_ptr<CRecordingSound> m_sounds[2];
    SoundEntry m_entries[2] = {};
};

// Gives each test a world in play at zoom 1 with no scene offset, so window points and scene units
// are the same numbers. The hint starts at 3 of 9, which leaves room to see a reward of 2 arrive
// in full.
class TilePuzzleLevelTest : public ::testing::Test {
protected:
    TilePuzzleLevelTest()
    {
        WorldData* wd = m_world.Data();
        SetRealSize(1024, 768);
        wd->m_dTimeFactor = 1.0;
        GameData& gd = m_world.Game();
        gd.m_nMode = MODE_NORMAL;
        gd.m_mtxScene = CMatrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        m_world.World().m_pHint = m_hint = new CHint(wd);
        m_hint->m_nHintMax = 9;
        m_hint->m_nHintCount = 3; // no star in play
        m_world.World().m_nState = STATE_PLAY;
    }

    // The screen size, in the level's world data and in the world's, which the fit zoom reads.
    void SetRealSize(uint16_t width, uint16_t height)
    {
        // The two pointers may name different data, and the world's may be null. Setting only one
        // would let the fit zoom and the level disagree about the screen. 1024 x 768 is zoom 1,
        // and 512 x 384 halves a 100-unit cell to 50.
        for (WorldData* wd : {m_world.Data(), m_world.World().m_pWorldData})
            if (wd) {
                wd->m_wRealWidth = width;
                wd->m_wRealHeight = height;
            }
    }
    CTilePuzzleLevel& Make(const TilePuzzleViewPart& view, const LayeredDefinition* scene = nullptr)
    {
        return Make(std::vector<TilePuzzleViewPart>{view}, scene);
    }
    // The level of those views, its board laid out for the first; the scene's board is the first
    // view's.
    CTilePuzzleLevel& Make(const std::vector<TilePuzzleViewPart>& views, const LayeredDefinition* scene = nullptr)
    {
        // Only the first view decides the scene and the quads. A later view with other counts
        // divides the same board area: 4 x 4 after 3 x 3 shares 300 units, which makes cells of
        // 75.
        const TilePuzzleViewPart& view = views.front();
        const LayeredDefinition own = Scene(view.columns, view.rows);
        const LayeredDefinition& s = scene ? *scene : own;
        // The levels of a fixture made before go first.
        CHiddenObjectsWorld& world = m_world.World();
        // On the first call the list is null and the loop does nothing. Later calls unload and
        // delete every level, so a reference returned by an earlier Make must not be used any
        // more.
        for (uint32_t i = 0; world.m_ppLevels && i < world.m_nLevelCount; ++i) {
            world.m_ppLevels[i]->Unload();
            delete world.m_ppLevels[i];
        }
        delete[] world.m_ppLevels;
        world.m_ppLevels = nullptr;
        m_level = new CTilePuzzleLevel(m_world.Data(), 0);
        // The plain second level makes the level count 2, so a next level of 1 is a real target.
        m_world.SetLevels({m_level, new TestLevel(m_world.Data(), 1)});
        m_world.World().m_nCurrentLevel = 0;
        EXPECT_EQ(m_level->Load(), 0);
        m_level->m_nStarCount = 0;
        m_level->m_pStarList.reset();
        BufferStream stream(LevelBytes(s, Buttons(s), views));
        EXPECT_EQ(m_level->LoadFromRaw(&stream), 0);
        // The loader must use up the bytes exactly. Anything left over would mean that the writer
        // and the reader disagree about the layout.
        EXPECT_EQ(stream.Remaining(), 0u);
        GiveQuads(*m_level, view.columns, view.rows);
        // Comes last because the tiles are laid out from the loaded view, the screen size and the
        // board element, whose quads have only now been given. A test that changes the screen size
        // afterwards has to call it again.
        EXPECT_EQ(m_level->BuildTiles(), 0);
        return *m_level;
    }
    // The board as given: homes in cell order, the rest of each tile unturned.
    void SetBoard(const std::vector<uint16_t>& homes)
    {
        // The shuffle is run for what it resets: it clears the solved flag and puts the tools and
        // the locked buttons back to their starting state. Its random order is then overwritten.
        // Even the home order {0, 1, 2, ...} therefore leaves m_bSolved at 0 while IsSolved() is
        // true, because the flag is raised by a move and not by the order itself.
        m_level->ShuffleTiles(true);
        ASSERT_EQ(m_level->TileCount(), homes.size());
        for (size_t i = 0; i < homes.size(); ++i)
            m_level->m_pTiles[i] = CPuzzleTile{homes[i], 0, 0, 0, 0};
    }
    // The scene drawn at a zoom: the screen that size, the scene's matrix scaled by it.
    void SetZoom(float zoom)
    {
        // Both values have to change together: the board is laid out from the screen size, while
        // the scene's matrix places what is drawn. Call it before Make, so that the layout already
        // sees the new size.
        SetRealSize(static_cast<uint16_t>(1024 * zoom), static_cast<uint16_t>(768 * zoom));
        m_world.Game().m_mtxScene = CMatrix4{{zoom, 0, 0, 0, 0, zoom, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    }
    // Entry i is the home of the tile lying in cell i, with cells counted row by row as column +
    // columns * row. On a 3 x 3 board {1, 0, 2, ...} means that the first two tiles of the top row
    // have changed places.
    std::vector<uint16_t> Homes() const
    {
        std::vector<uint16_t> homes;
        for (uint32_t i = 0; i < m_level->TileCount(); ++i)
            homes.push_back(m_level->m_pTiles[i].m_nHome);
        return homes;
    }
    // Holds for zoom 1, cells of 100 and no scene offset only. Cell (2, 1) has its centre at (350,
    // 250).
    static CVector3 CellCentre(int32_t column, int32_t row)
    {
        return {BOARD + CELL * static_cast<float>(column) + CELL / 2, BOARD + CELL * static_cast<float>(row) + CELL / 2,
                0};
    }
    // Hands back the level's own answer, which is 0 only when the click changed something on the
    // board. A click that merely selects a tile or clears the selection answers ERR_FAILED, so
    // that result does not mean that nothing happened.
    RESULT ClickCell(int32_t column, int32_t row)
    {
        const CVector3 c = CellCentre(column, row);
        return m_level->OnClick(c.x, c.y);
    }
    // Takes a button state, not a tool: each tool has several states, and the click counts only
    // while that state is the one shown.
    RESULT ClickButton(int32_t state)
    {
        const CVector3 c = m_level->m_pElements[static_cast<uint32_t>(2 + state)].m_vCenter;
        return m_level->OnClick(c.x, c.y);
    }
    // Press at a cell's centre, held moves of steps along (dx, dy) in cells, release.
    void Drag(int32_t column, int32_t row, float dx, float dy, int steps = 8)
    {
        // The press fixes the tile, the held moves let the level choose an axis and follow the
        // pointer, and the release decides how far the line goes. With 8 steps and dx = -2.6 the
        // first held move is 32.5 units to the left.
        const CVector3 from = CellCentre(column, row);
        m_level->OnMouseDown(from.x, from.y);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            m_level->OnMouseMove(from.x + dx * CELL * t, from.y + dy * CELL * t, CVector3{});
        }
        m_level->OnMouseUp(from.x + dx * CELL, from.y + dy * CELL);
    }
    int TileDraws()
    {
        // Counts over all draws recorded so far, so clear the engine's list before the frame to be
        // measured.
        int n = 0;
        for (const RecordedDraw& draw : m_world.Engine().m_draws)
            n += draw.object == m_level->m_pTileObject ? 1 : 0;
        return n;
    }

    LevelTestWorld m_world;
    CHint* m_hint = nullptr;
    CTilePuzzleLevel* m_level = nullptr;
};

TEST_F(TilePuzzleLevelTest, TheFilePartIsReadAndTheBoardLaidOutAtTheFitZoom)
{
    TilePuzzleViewPart view = View(4, 2, 7, 0x37);
    view.columnFlags = {0, 1, 0, 0};
    view.rowFlags = {0, 1};
    view.flipPicture = "back.png";
    CTilePuzzleLevel& level = Make(view);
    const CTilePuzzleView* v = level.TileView();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_nColumns, 4);
    EXPECT_EQ(v->m_nRows, 2);
    EXPECT_EQ(v->m_pColumnFlags[1], 1);
    EXPECT_EQ(v->m_pRowFlags[1], 1);
    EXPECT_EQ(v->m_nBlankTile, 7);
    EXPECT_EQ(v->m_wModes, 0x37);
    EXPECT_EQ(v->m_nSelectionColor, 0xFF80FF80u);
    EXPECT_STREQ(v->m_szFlipPicture, "back.png");
    EXPECT_EQ(v->m_nNextLevel, 1);
    EXPECT_EQ(v->m_nHintReward, 2);
    EXPECT_EQ(level.m_nBoardElement, 1);
    EXPECT_EQ(level.m_anButtonElements[20], 22);
    EXPECT_FLOAT_EQ(level.m_avButtonCenters[3].y, 130.0f);
    // The board is 400 x 200 units and has 4 x 2 cells, which gives tiles of 100 x 100.
    EXPECT_FLOAT_EQ(level.m_fTileWidth, 100.0f);
    EXPECT_FLOAT_EQ(level.m_fTileHeight, 100.0f);
    EXPECT_FLOAT_EQ(level.m_fBoardLeft, 100.0f);
    EXPECT_FLOAT_EQ(level.m_fBoardTop, 100.0f);
    ASSERT_EQ(level.m_pTileObject->m_nGroups, 8u);
    // Tile 6 (column 2, row 1) is a quad of one cell around the origin over its part of the picture.
    float uv[2];
    // Vertex 3 of a tile is its bottom right corner and vertex 0 its top left, unlike the quads of
    // GiveQuads, where 3 is the bottom left. Column 2 of 4 ends at 3 / 4 = 0.75 of the picture's
    // width and row 1 of 2 ends at its lower edge.
    level.m_pTileObject->GetVertexUV0(uv, 4 * 6 + 3);
    EXPECT_FLOAT_EQ(uv[0], 0.75f);
    EXPECT_FLOAT_EQ(uv[1], 1.0f);
    CVector3 corner;
    level.m_pTileObject->GetVertexPosition(&corner, 4 * 6);
    EXPECT_FLOAT_EQ(corner.x, -50.0f);
    EXPECT_FLOAT_EQ(corner.y, -50.0f);
    EXPECT_EQ(level.m_pMaskObject->m_nVertices, 10u);
    EXPECT_EQ(level.m_pBackdropObject->m_nVertices, 4u);
    // A scene at half the zoom halves the board.
    SetRealSize(512, 384);
    ASSERT_EQ(level.BuildTiles(), 0);
    EXPECT_FLOAT_EQ(level.m_fTileWidth, 50.0f);
    EXPECT_FLOAT_EQ(level.m_fBoardLeft, 50.0f);

    // Every cut of the file fails.
    const LayeredDefinition scene = Scene(4, 2);
    const Bytes bytes = LevelBytes(scene, Buttons(scene), view);
    // Tries 80 lengths within the last 560 bytes, from 560 down to 7 bytes short. The complete
    // file is not among them, and each cut gets a new level, so a partial load cannot affect the
    // next one.
    for (size_t cut = bytes.size() - 560; cut < bytes.size(); cut += 7) {
        CTilePuzzleLevel cutLevel(m_world.Data(), 0);
        BufferStream stream(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_EQ(cutLevel.LoadFromRaw(&stream), ERR_FAILED) << cut;
    }
}

// The next view, entered by a view change that keeps the level open, lays its own board out: a
// 4 x 4 view after a 3 x 3 one on the same 300-unit board, with its picture, at zoom 1 and at
// zoom 2, after frames have given the display mesh the scene's matrix.
TEST_F(TilePuzzleLevelTest, TheNextViewLaysItsOwnBoardOutAtAnyZoom)
{
    m_world.UsePictures({{"textures/three.png", 30}, {"textures/four.png", 40}});
    TilePuzzleViewPart three = View(3, 3, 8), four = View(4, 4, 15);
    three.picture = "textures/three.png";
    // A next view together with a next level of -1 makes the way out of the first board lead to
    // the second view instead of to another level.
    three.nextView = 1;
    three.nextLevel = -1;
    four.picture = "textures/four.png";
    for (const float zoom : {1.0f, 2.0f}) {
        SCOPED_TRACE(zoom);
        SetZoom(zoom);
        CTilePuzzleLevel& level = Make(std::vector<TilePuzzleViewPart>{three, four});
        // The first view has to be entered and drawn once before the change, otherwise the second
        // layout would start from untouched meshes and this case would prove less.
        level.StartPhase(PHASE_ENTER);
        level.Render();
        EXPECT_FLOAT_EQ(level.m_fTileWidth, 100.0f * zoom);
        // The two test pictures differ in width, 30 and 40, so the width tells which one is
        // loaded.
        EXPECT_EQ(level.m_pPicture->m_wWidth, 30);
        ASSERT_EQ(GoOnToNextView(level, m_world.World()), 1);
        // The same 300 units are now split into four: 75 at zoom 1 and 150 at zoom 2. The left
        // edge stays at 100 times the zoom, as the board element has not moved.
        EXPECT_FLOAT_EQ(level.m_fTileWidth, 75.0f * zoom);
        EXPECT_FLOAT_EQ(level.m_fTileHeight, 75.0f * zoom);
        EXPECT_FLOAT_EQ(level.m_fBoardLeft, 100.0f * zoom);
        ASSERT_EQ(level.m_pTileObject->m_nGroups, 16u);
        float uv[2];
        level.m_pTileObject->GetVertexUV0(uv, 4 * 5 + 3);
        EXPECT_FLOAT_EQ(uv[0], 0.5f) << "tile 5 ends half way across the picture";
        EXPECT_EQ(level.m_pPicture->m_wWidth, 40);
        m_world.Engine().m_draws.clear();
        level.Render();
        EXPECT_EQ(TileDraws(), 15) << "every tile but the blank";
    }
}

// A view that names no picture, entered after one with a picture and a back picture, draws none
// of them: the pictures go with the board they were laid out for.
TEST_F(TilePuzzleLevelTest, AViewWithoutAPictureDrawsNoneOfTheViewBefore)
{
    m_world.UsePictures({{"textures/three.png", 30}, {"textures/back.png", 20}});
    // The flip mode is added so that the view has a use for its back picture as well as its front
    // one.
    const uint16_t modes = 0x37 | TILE_MODE_FLIP;
    TilePuzzleViewPart three = View(3, 3, 8, modes), four = View(4, 4, 15, modes);
    three.picture = "textures/three.png";
    three.flipPicture = "textures/back.png";
    three.nextView = 1;
    three.nextLevel = -1;
    CTilePuzzleLevel& level = Make(std::vector<TilePuzzleViewPart>{three, four});
    level.StartPhase(PHASE_ENTER);
    ASSERT_EQ(level.m_pPicture->m_wWidth, 30);
    ASSERT_EQ(level.m_pFlipPicture->m_wWidth, 20);

    ASSERT_EQ(GoOnToNextView(level, m_world.World()), 1);
    const BoardDraws tiles = DrawFrame(level, m_world.Engine(), level.m_pTileObject);
    ASSERT_EQ(level.m_pTileObject->m_nGroups, 16u);
    // A width of 0 shows that no picture is loaded. The 15 tiles, 16 less the blank, are still
    // drawn, only without a picture.
    EXPECT_EQ(level.m_pPicture->m_wWidth, 0);
    EXPECT_EQ(level.m_pFlipPicture->m_wWidth, 0);
    EXPECT_EQ(tiles.draws, 15);
    EXPECT_EQ(tiles.pictured, 0);
}

TEST_F(TilePuzzleLevelTest, BadBoardsButtonsAndTargetsAreRefusedWithTheirLogLine)
{
    // A null line marks a case that must be accepted. atCheck tells the two stages of refusal
    // apart: a fault within one file is found while reading, whereas a target view or level can be
    // judged only by CheckReferences, once the list of levels is known.
    struct Case {
        const char* what;
        std::function<void(TilePuzzleViewPart&, TilePuzzleButtons&)> change;
        const char* line;
        bool atCheck;
    };
    const std::vector<Case> cases = {
        {"no columns", [](TilePuzzleViewPart& v, TilePuzzleButtons&) { v.columns = 0, v.columnFlags.clear(); },
         "view 0, columns", false},
        {"no rows", [](TilePuzzleViewPart& v, TilePuzzleButtons&) { v.rows = 0; }, "view 0, rows", false},
        {"a blank of 9 on 3 x 3", [](TilePuzzleViewPart& v, TilePuzzleButtons&) { v.blankTile = 9; },
         "view 0, blank tile", false},
        {"no board element", [](TilePuzzleViewPart&, TilePuzzleButtons& b) { b.boardElement = -1; },
         "level 0, board element", false},
        {"a board element of 23 of 23", [](TilePuzzleViewPart&, TilePuzzleButtons& b) { b.boardElement = 23; },
         "level 0, board element", false},
        {"a background element beyond", [](TilePuzzleViewPart&, TilePuzzleButtons& b) { b.backgroundElement = 30; },
         "level 0, background element", false},
        {"a button element beyond", [](TilePuzzleViewPart&, TilePuzzleButtons& b) { b.elements[17] = 99; },
         "button 17, element", false},
        {"a next view beyond the views", [](TilePuzzleViewPart& v, TilePuzzleButtons&) { v.nextView = 1; },
         "view 0, next view", true},
        {"a next level beyond the level count", [](TilePuzzleViewPart& v, TilePuzzleButtons&) { v.nextLevel = 3; },
         "view 0, next level", true},
        {"the level count ends the game", [](TilePuzzleViewPart& v, TilePuzzleButtons&) { v.nextLevel = 2; }, nullptr,
         true},
        {"no background, a missing button",
         [](TilePuzzleViewPart&, TilePuzzleButtons& b) {
             // An index of -1 means that there is no such element. The background and the buttons
             // may be absent, but the board may not, as the case with a board element of -1 shows.
             b.backgroundElement = -1;
             b.elements[3] = -1;
         },
         nullptr, true},
    };
    const std::u16string log = m_world.Folder().WindowsPath("refused.log");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelTestWorld world;
        StrCopyW(world.Data()->m_szLogPath, MAX_PATH_CHARS, log.c_str());
        // Each case starts without a log, so an accepted case can demand an empty one and a line
        // left by the case before cannot satisfy the search. The file lies in the fixture's folder
        // because the world of a case is gone after its pass.
        std::filesystem::remove(m_world.Folder().Path() / "refused.log");
        TilePuzzleViewPart view = View();
        const LayeredDefinition scene = Scene(3, 3);
        TilePuzzleButtons buttons = Buttons(scene);
        c.change(view, buttons);
        auto* level = new CTilePuzzleLevel(world.Data(), 0);
        // Two levels make the count 2. A next level of 2 is therefore the end of the game and is
        // accepted, while 3 is refused.
        world.SetLevels({level, new TestLevel(world.Data(), 1)});
        BufferStream stream(LevelBytes(scene, buttons, view));
        const RESULT read = level->LoadFromRaw(&stream);
        // The references are checked only after a successful read. A failed read is carried over
        // as the final result, so a refused case ends in ERR_FAILED at either stage.
        const RESULT check = read < 0 ? read : level->CheckReferences();
        EXPECT_EQ(read, c.atCheck || !c.line ? 0 : ERR_FAILED);
        EXPECT_EQ(check, c.line ? ERR_FAILED : 0);
        std::ifstream file(m_world.Folder().Path() / "refused.log");
        std::stringstream text;
        text << file.rdbuf();
        if (c.line) {
            EXPECT_NE(text.str().find(std::string("_level_0.raw\" refused: ") + c.line), std::string::npos)
                << text.str();
            EXPECT_NE(world.Data()->m_szLastError[0], 0);
        } else {
            EXPECT_TRUE(text.str().empty()) << text.str();
        }
    }
}

TEST_F(TilePuzzleLevelTest, MovePrimitivesAndTheSolvedBoard)
{
    CTilePuzzleLevel& level = Make(View(3, 3, 4, 0x37));
    // Blank (tile 4) in the middle cell. A slide prefers the vertical axis: above, then below.
    SetBoard({0, 1, 2, 3, 4, 5, 6, 7, 8});
    // The answer is the direction from the cell to the blank: cell (1, 0) has it below, cell (0,
    // 1) to the right. A corner touches the middle cell only diagonally, which gives 0.
    EXPECT_EQ(level.GetBlankNeighbours(1, 0), TILE_DIR_DOWN);
    EXPECT_EQ(level.GetBlankNeighbours(0, 1), TILE_DIR_RIGHT);
    EXPECT_EQ(level.GetBlankNeighbours(0, 0), 0);
    // The third argument is the cell's index and has to match the column and row: 1 + 3 * 2 = 7.
    // Tile 7 moves up into cell 4 and the blank takes cell 7, which the next slide, from cell 8 to
    // the left, relies on.
    EXPECT_TRUE(level.SlideTiles(1, 2, 7));
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{0, 1, 2, 3, 7, 5, 6, 4, 8}));
    EXPECT_FALSE(level.SlideTiles(0, 0, 0)) << "no blank beside it";
    EXPECT_TRUE(level.SlideTiles(2, 2, 8)) << "the blank to the left";
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{0, 1, 2, 3, 7, 5, 6, 8, 4}));
    // SwapTiles takes two cell indices and does not exclude the blank, which lies in cell 8 here.
    // Keeping the blank out of a swap is left to the click.
    EXPECT_TRUE(level.SwapTiles(0, 8));
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{4, 1, 2, 3, 7, 5, 6, 8, 0}));

    // A turned or flipped blank still leaves the board solved; any other tile does not.
    SetBoard({0, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_TRUE(level.IsSolved());
    level.RotateTile(4);
    level.FlipTile(4);
    EXPECT_TRUE(level.IsSolved());
    // Turns count in quarters and wrap from 3 to 0, so the tile is home again only after the
    // fourth one.
    for (int turn = 0; turn < 4; ++turn) {
        level.RotateTile(2);
        EXPECT_EQ(level.IsSolved(), turn == 3) << turn;
    }
    EXPECT_EQ(level.m_pTiles[2].m_nRotation, 0);
    level.FlipTile(0);
    EXPECT_FALSE(level.IsSolved());
    level.FlipTile(0);
    EXPECT_TRUE(level.IsSolved());

    // A point on a grid line or outside is no cell; the scene's offset moves the grid.
    struct Probe {
        float x, y;
        bool found;
        int32_t column, row;
    };
    // A cell takes only points strictly inside it: 100, 200 and 300 are lines of the grid, while
    // 399 still belongs to column 2.
    const Probe probes[] = {{150, 150, true, 0, 0}, {200, 150, false, 0, 0}, {150, 300, false, 0, 0},
                            {399, 399, true, 2, 2}, {100, 150, false, 0, 0}, {401, 150, false, 0, 0},
                            {99, 99, false, 0, 0}};
    for (const Probe& p : probes) {
        int32_t c = -1, r = -1;
        EXPECT_EQ(level.CellAt(p.x, p.y, c, r), p.found) << p.x << "," << p.y;
        if (p.found) {
            EXPECT_EQ(c, p.column);
            EXPECT_EQ(r, p.row);
        }
    }
    // The offset takes effect without another BuildTiles. The columns now start at x = 110, so 210
    // is the line between columns 0 and 1, and 215 lies 5 units inside column 1.
    m_world.Game().m_mtxScene.m[12] = 10.0f;
    int32_t c = -1, r = -1;
    EXPECT_FALSE(level.CellAt(210, 150, c, r));
    EXPECT_TRUE(level.CellAt(215, 150, c, r));
    EXPECT_EQ(c, 1);
}

TEST_F(TilePuzzleLevelTest, SeededShufflesGiveTheirBoardAndNeverASolvedOne)
{
    CTilePuzzleLevel& level = Make(View(3, 3, 8, 0x37));
    struct Golden {
        uint32_t seed;
        std::vector<uint16_t> homes;
        std::vector<uint8_t> turns;
    };
    // These results depend on the order in which the shuffle takes its random numbers, so one draw
    // more, less or moved changes them all. Both lists go by cell: with seed 1, cell 0 holds tile
    // 2, turned by one quarter.
    const std::vector<Golden> goldens = {
        {1, {2, 0, 8, 5, 4, 7, 3, 6, 1}, {1, 1, 0, 1, 0, 1, 0, 1, 1}},
        {5489, {6, 5, 2, 4, 7, 0, 8, 3, 1}, {0, 1, 0, 1, 2, 0, 0, 0, 0}},
        {20261224, {5, 2, 6, 8, 1, 4, 7, 3, 0}, {2, 0, 1, 0, 1, 1, 0, 1, 0}},
    };
    for (const Golden& g : goldens) {
        SCOPED_TRACE(g.seed);
        // Seeded after Make and directly before the shuffle, so that no other draw can come in
        // between.
        SeedRandom(m_world.Data(), g.seed);
        level.ShuffleTiles(true);
        EXPECT_FALSE(level.IsSolved());
        EXPECT_EQ(level.m_bSolved, 0);
        std::vector<uint8_t> turns;
        for (uint32_t i = 0; i < level.TileCount(); ++i)
            turns.push_back(level.m_pTiles[i].m_nRotation);
        EXPECT_EQ(Homes(), g.homes);
        EXPECT_EQ(turns, g.turns);
    }
    // The shuffle leaves the tools as the view allows: swap selected, slide and turn selectable,
    // flip unavailable; the shuffle button shown; preview and solve locked.
    const std::vector<uint8_t> shown(level.m_abButtonShown, level.m_abButtonShown + TILE_BUTTON_STATES);
    // The four tools take three states each, in the order slide, swap, turn, flip: selected,
    // selectable, unavailable. Swap selected is therefore 3, turn selectable 7 and flip
    // unavailable 11. From 12 on come the shuffle button, the preview with 15 open and 16 locked,
    // and the solve button with 18 open and 19 locked.
    EXPECT_EQ(shown, (std::vector<uint8_t>{0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0}));
}

TEST_F(TilePuzzleLevelTest, ShufflesThatCannotMoveEndAfterTheirBoundedDraws)
{
    struct Case {
        const char* what;
        uint8_t columns, rows;
        uint16_t blank, modes;
        uint8_t moves;
        uint64_t draws; // exactly, or at most when exact is false
        bool exact;
        bool ordered;
    };
    // The bounds are products of factors in the shuffle, so changing its retry limits changes them
    // too. Horizontal alone must take exactly 100 * 20 * 64 = 128000 draws, while a slide without
    // an axis may take up to 65 times that, 8320000. The row of two is not required to end in
    // order.
    const Case cases[] = {
        {"no modes: ordered, unsolved, no draw", 3, 3, 8, 0, 20, 0, true, true},
        {"a shuffle count of 0", 3, 3, 8, 0x37, 0, 0, true, true},
        {"horizontal alone: every kind drawn in vain", 3, 3, 8, TILE_MODE_HORIZONTAL, 20, 100 * 20 * 64, true, true},
        {"slide without an axis", 3, 3, 8, TILE_MODE_SLIDE, 20, 100 * 20 * 64 * 65, false, true},
        {"shift alone without an axis", 3, 3, 8, TILE_MODE_SHIFT, 20, 100 * 20 * 64 * 2, false, true},
        {"one row of two, slide along it: the only neighbour belongs in the blank's cell", 2, 1, 1,
         TILE_MODE_SLIDE | TILE_MODE_HORIZONTAL, 2, 100 * 2 * 64 * 65, false, false},
        {"a swap on one cell", 1, 1, 0xFFFF, TILE_MODE_SWAP, 5, 100 * 5 * 64 * 129, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TilePuzzleViewPart view = View(c.columns, c.rows, c.blank, c.modes);
        view.shuffleMoves = c.moves;
        CTilePuzzleLevel& level = Make(view);
        SeedRandom(m_world.Data(), 77);
        level.ShuffleTiles(true);
        // The flag stays clear even where the tiles end in order, so a board that could not be
        // shuffled does not count as solved by the player.
        EXPECT_EQ(level.m_bSolved, 0);
        const uint64_t draws = DrawsSince(m_world.Data(), 77, c.draws);
        if (c.exact) {
            EXPECT_EQ(draws, c.draws);
        } else {
            EXPECT_LE(draws, c.draws);
        }
        if (c.ordered) {
            EXPECT_TRUE(level.IsSolved());
        }
    }
}

TEST_F(TilePuzzleLevelTest, ClicksSelectToolsSwapTurnAndSolve)
{
    Sounds sounds(m_world);
    CTilePuzzleLevel& level = Make(View(3, 3, 8, 0x37));
    SetBoard({1, 0, 2, 3, 4, 5, 6, 7, 8});
    // Three quarter turns are on the tile already, so a single click with the turn tool brings it
    // to 0. The swap alone must not finish the board.
    level.m_pTiles[3].m_nRotation = 3;
    EXPECT_TRUE(level.IsToolSelected(TILE_BUTTON_SWAP));

    // Swap: select, select again to clear, then select and swap.
    EXPECT_EQ(ClickCell(0, 0), ERR_FAILED);
    EXPECT_EQ(level.m_nSelectedCell, 0);
    EXPECT_EQ(ClickCell(0, 0), ERR_FAILED);
    EXPECT_EQ(level.m_nSelectedCell, TILE_NO_CELL);
    EXPECT_EQ(ClickCell(2, 2), ERR_FAILED) << "the blank takes no click";
    EXPECT_EQ(ClickCell(0, 0), ERR_FAILED);
    EXPECT_EQ(ClickCell(1, 0), 0);
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(level.m_nSelectedCell, TILE_NO_CELL);
    EXPECT_EQ(level.m_bSolved, 0) << "tile 3 is still turned";
    // Only the completed swap has sounded. Selecting, clearing and the refused click on the blank
    // made no sound.
    EXPECT_EQ(sounds.Plays(MOVE_SOUND), 1);

    // The turn tool by its selectable state (entry 7); a click on the turned tile solves it.
    EXPECT_EQ(ClickButton(7), 0);
    EXPECT_TRUE(level.IsToolSelected(TILE_BUTTON_ROTATE));
    EXPECT_EQ(level.m_abButtonShown[4], 1) << "swap selectable again";
    EXPECT_EQ(level.m_abButtonShown[3], 0);
    EXPECT_EQ(ClickButton(10), ERR_FAILED) << "flip is not a mode of the view";
    EXPECT_EQ(ClickCell(0, 1), 0);
    EXPECT_EQ(level.m_bSolved, 1);
    EXPECT_EQ(m_world.World().m_nNextState, STATE_PREVIEW);
    EXPECT_EQ(m_hint->m_nHintCount, 3 + 2) << "the reward of a board solved by hand";
    EXPECT_EQ(sounds.Plays(SOLVED_SOUND), 1);

    // The solve button takes part only once open, gives no hint and shows the preview.
    m_world.World().m_nNextState = STATE_NONE;
    SetBoard({8, 7, 6, 5, 4, 3, 2, 1, 0});
    // The button is still locked at this point, so its open state is not shown and cannot be
    // clicked. The next two lines open it by hand, showing 18 and hiding 19 as a second hint
    // would.
    EXPECT_EQ(ClickButton(18), ERR_FAILED);
    level.m_abButtonShown[18] = 1;
    level.m_abButtonShown[19] = 0;
    EXPECT_EQ(ClickButton(18), 0);
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(level.m_bSolved, 1);
    EXPECT_EQ(m_hint->m_nHintCount, 5);
    EXPECT_EQ(m_world.World().m_nNextState, STATE_PREVIEW);

    // Slide by click: the tile beside the blank moves in, one away does not.
    SetBoard({0, 1, 2, 3, 4, 5, 6, 8, 7});
    EXPECT_EQ(ClickButton(1), 0);
    EXPECT_EQ(ClickCell(0, 0), ERR_FAILED);
    EXPECT_EQ(ClickCell(2, 2), 0);
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The shuffle button shuffles again without locking the open buttons.
    level.m_abButtonShown[15] = 1;
    level.m_abButtonShown[16] = 0;
    EXPECT_EQ(ClickButton(12), 0);
    // Pressing the shuffle button keeps an open preview, whereas ShuffleTiles(true), as used on
    // entry, locks it again.
    EXPECT_FALSE(level.IsSolved());
    EXPECT_EQ(level.m_abButtonShown[15], 1);
}

TEST_F(TilePuzzleLevelTest, DragsShiftLinesByTheirRoundedLengthAndSlideLinesIntoTheBlank)
{
    Sounds sounds(m_world);
    const uint16_t shift = TILE_MODE_SLIDE | TILE_MODE_HORIZONTAL | TILE_MODE_VERTICAL | TILE_MODE_SHIFT;
    CTilePuzzleLevel& level = Make(View(4, 2, TILE_NO_BLANK, shift));
    SetBoard({0, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(level.IsToolSelected(TILE_BUTTON_SLIDE)) << "the first tool the view has";
    struct Case {
        int32_t column;
        float dx, dy;
        std::vector<uint16_t> homes;
    };
    // The release rounds the distance to whole cells, and the line wraps. -2.6 becomes -3, so cell
    // c gets the tile of cell (c + 3) mod 4, which is the same order as one step to the right.
    // -1.4 becomes -1, and -0.4 becomes 0 and leaves the row as it was.
    const Case cases[] = {
        {3, -2.6f, 0.0f, {3, 0, 1, 2, 4, 5, 6, 7}}, // left by 3 cells
        {3, -1.4f, 0.0f, {1, 2, 3, 0, 4, 5, 6, 7}},
        {3, -0.4f, 0.0f, {0, 1, 2, 3, 4, 5, 6, 7}},
        {2, 0.6f, 0.0f, {3, 0, 1, 2, 4, 5, 6, 7}},
        {3, 0.0f, 0.6f, {0, 1, 2, 7, 4, 5, 6, 3}}, // column 3 down by one, wrapping
    };
    int plays = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        SetBoard({0, 1, 2, 3, 4, 5, 6, 7});
        Drag(c.column, 0, c.dx, c.dy);
        EXPECT_EQ(Homes(), c.homes);
        // The counter runs on over all the cases, and even the drag that rounds to nothing adds
        // one.
        EXPECT_EQ(sounds.Plays(MOVE_SOUND), ++plays) << "every press of a tile sounds";
        EXPECT_EQ(level.m_nDragColumn, -1);
        EXPECT_EQ(level.m_nDragRow, -1);
    }

    // While a row is dragged it is drawn twice: the copy a board length behind.
    SetBoard({0, 1, 2, 3, 4, 5, 6, 7});
    const CVector3 from = CellCentre(1, 1);
    level.OnMouseDown(from.x, from.y);
    level.OnMouseMove(from.x - 30, from.y, CVector3{});
    // The drag has already chosen the row, so the 5 units down are ignored. The unused axis keeps
    // -1 while m_nDragRow names row 1.
    level.OnMouseMove(from.x - 60, from.y + 5, CVector3{});
    EXPECT_EQ(level.m_nDragColumn, -1);
    EXPECT_EQ(level.m_nDragRow, 1);
    EXPECT_FLOAT_EQ(level.m_vDrag.x, -60.0f);
    m_world.Engine().m_draws.clear();
    level.Render();
    EXPECT_EQ(TileDraws(), 8 + 4);
    const auto& draws = m_world.Engine().m_draws;
    std::vector<float> rowX;
    for (const RecordedDraw& d : draws)
        if (d.object == level.m_pTileObject && d.group == 4)
            rowX.push_back(d.matrix.m[12]);
    // Tile 4 rests at x = 150. It is drawn at 90 and again one board length of 400 further on, at
    // 490, so what leaves at the left edge comes in at the right.
    EXPECT_EQ(rowX, (std::vector<float>{150.0f - 60.0f, 150.0f - 60.0f + 400.0f}));
    level.OnMouseUp(from.x - 60, from.y);
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{0, 1, 2, 3, 5, 6, 7, 4}));

    // Sliding: a tile three cells from the blank moves with the two between; a tile off the
    // blank's line moves nothing.
    CTilePuzzleLevel& slide = Make(View(4, 2, 0, 0x37));
    SetBoard({0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(ClickButton(1), 0);
    // Tiles 1, 2 and 3 each go one cell to the left and the blank ends in cell 3. However long the
    // line is, a slide moves it by one cell.
    Drag(3, 0, -0.8f, 0.0f);
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{1, 2, 3, 0, 4, 5, 6, 7}));
    Drag(1, 1, 0.0f, -0.8f);
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{1, 2, 3, 0, 4, 5, 6, 7}));
    Drag(3, 1, 0.0f, -0.8f); // the blank is above it
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{1, 2, 3, 7, 4, 5, 6, 0}));
    Drag(2, 1, 0.4f, 0.0f); // less than half a tile
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{1, 2, 3, 7, 4, 5, 6, 0}));
    // A move clears the selection; a drag is clamped to one tile while it is held.
    slide.m_nSelectedCell = 2;
    const CVector3 at = CellCentre(2, 1);
    slide.OnMouseDown(at.x, at.y);
    // The pointer is 250 units away but the tile follows for one cell only, 100 units. The release
    // at 250 likewise moves tile 6 by just one cell, into the blank at cell 7.
    slide.OnMouseMove(at.x + 250, at.y, CVector3{});
    EXPECT_EQ(slide.m_nSelectedCell, TILE_NO_CELL);
    EXPECT_FLOAT_EQ(slide.m_vDrag.x, 100.0f);
    slide.OnMouseUp(at.x + 250, at.y);
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{1, 2, 3, 7, 4, 5, 0, 6}));
}

TEST_F(TilePuzzleLevelTest, HintsOpenThePreviewThenTheSolveButtonAndThenTheChargeWaits)
{
    CTilePuzzleLevel& level = Make(View());
    level.ShuffleTiles(true);
    EXPECT_FALSE(level.IsHintChargePaused());
    // Hints open the buttons in a fixed order, preview first and solve second, by showing the open
    // state and hiding the locked one. Once both are open another hint would have nothing to give,
    // which is why charging pauses then and a third call changes nothing.
    level.UseHint();
    EXPECT_EQ(level.m_abButtonShown[15], 1);
    EXPECT_EQ(level.m_abButtonShown[16], 0);
    EXPECT_EQ(level.m_abButtonShown[18], 0);
    EXPECT_EQ(m_hint->m_nEffectState, HINT_EFFECT_FADE_IN);
    EXPECT_FLOAT_EQ(m_hint->m_vEffectPos.y, level.m_avButtonCenters[15].y);
    EXPECT_FALSE(level.IsHintChargePaused());
    level.UseHint();
    EXPECT_EQ(level.m_abButtonShown[18], 1);
    EXPECT_EQ(level.m_abButtonShown[19], 0);
    EXPECT_TRUE(level.IsHintChargePaused());
    level.UseHint();
    const std::vector<uint8_t> shown(level.m_abButtonShown + 15, level.m_abButtonShown + 21);
    EXPECT_EQ(shown, (std::vector<uint8_t>{1, 0, 0, 1, 0, 0}));
    // A reshuffle on entry locks them again.
    level.StartPhase(PHASE_ENTER);
    EXPECT_FALSE(level.IsHintChargePaused());
    EXPECT_EQ(level.m_abButtonShown[16], 1);
}

TEST_F(TilePuzzleLevelTest, ASolvedBoardLeavesOnceThePreviewIsClosed)
{
    Sounds sounds(m_world);
    CHiddenObjectsWorld& world = m_world.World();
    CTilePuzzleLevel& level = Make(View());
    SetBoard({0, 1, 2, 3, 4, 5, 6, 8, 7});
    EXPECT_EQ(ClickButton(1), 0);
    EXPECT_EQ(ClickCell(2, 2), 0);
    EXPECT_EQ(level.m_bSolved, 1);
    EXPECT_EQ(world.m_nNextState, STATE_PREVIEW);
    // Leaving waits for two things in turn: the preview that is only requested, m_nNextState, and
    // then the preview on show, m_nState. Both have to be over before Move asks for the next
    // level.
    level.Move();
    EXPECT_EQ(world.m_nRequestedLevel, -1) << "the preview is still to be seen";
    world.m_nNextState = STATE_NONE;
    world.m_nState = STATE_PREVIEW;
    level.Move();
    EXPECT_EQ(world.m_nRequestedLevel, -1);
    world.m_nState = STATE_PLAY;
    // Each request of a level leaves the view, which queues its leave text: once, as the way
    // out is asked once while the change is on its way.
    auto* view = static_cast<CTilePuzzleView*>(level.GetView(0));
    view->m_LeaveText = {77, 1, 0, 0};
    // The solved flag stays set, so every frame passes the way out again. Five frames must still
    // leave a single message, or the leave text would be queued once per frame.
    for (int frame = 0; frame < 5; ++frame)
        level.Move();
    EXPECT_EQ(world.m_nRequestedLevel, 1);
    EXPECT_EQ(level.m_nMessageCount, 1u);
    EXPECT_EQ(level.FrontMessage(), 77);
    EXPECT_EQ(sounds.Plays(SOLVED_SOUND), 1);
    // Without a next level or view the arrows take over.
    world.m_nRequestedLevel = -1;
    view->m_nNextLevel = -1;
    // The board is still solved but now has nowhere to go, so Move changes the phase instead of
    // requesting a level.
    level.Move();
    EXPECT_EQ(level.m_nPhase, PHASE_ARROWS);
    EXPECT_EQ(level.OnClick(150, 150), ERR_FAILED) << "the board rests in the arrows phase";
}

TEST_F(TilePuzzleLevelTest, TheTutorialStepsOverWhatTheViewLacks)
{
    CTilePuzzleLevel& level = Make(View());
    GameData& gd = m_world.Game();
    // Every step gets a text of its own, so a step can be left out only because of what the view
    // offers.
    for (int i = 0; i < 50; ++i)
        gd.m_anTutorialTexts[i] = 100 + i;
    level.StartTutorial();
    std::vector<int32_t> steps = {gd.m_nTutorialStep};
    for (int k = 0; k < 12; ++k) {
        // The caller moves on by one and NextTutorialStep then advances further past steps that do
        // not apply, so 14 becomes 15 and ends at 16. A negative answer ends the tutorial, and the
        // limit of 12 keeps a tutorial that never ends from hanging the test.
        ++gd.m_nTutorialStep;
        if (level.NextTutorialStep() < 0)
            break;
        steps.push_back(gd.m_nTutorialStep);
    }
    // Slide, swap and turn: no shift (15) and no flip (17).
    EXPECT_EQ(steps, (std::vector<int32_t>{11, 12, 13, 14, 16, 18, 19, 20}));

    CTilePuzzleLevel& bare = Make(View(2, 2, TILE_NO_BLANK, TILE_MODE_ROTATE));
    // With the turn tool alone, steps 13 to 15 fall away and 16 is the next one. Taking away the
    // elements of the open preview and solve buttons removes the last steps as well, so from 19 on
    // nothing is left.
    bare.m_anButtonElements[15] = bare.m_anButtonElements[18] = -1;
    gd.m_nTutorialStep = 13;
    EXPECT_EQ(bare.NextTutorialStep(), 0);
    EXPECT_EQ(gd.m_nTutorialStep, 16);
    gd.m_nTutorialStep = 19;
    EXPECT_EQ(bare.NextTutorialStep(), ERR_FAILED);
}

TEST_F(TilePuzzleLevelTest, TheSavedPartGoesBackByteForByteAndBadOnesLeaveTheBoard)
{
    // Every tool, so that the turned and the flipped tile are ones play can make.
    const uint16_t modes = 0x37 | TILE_MODE_FLIP;
    CTilePuzzleLevel& level = Make(View(3, 3, 8, modes));
    SetBoard({1, 0, 2, 3, 4, 5, 6, 7, 8});
    level.m_pTiles[2].m_nRotation = 3;
    level.m_pTiles[5].m_bFlipped = 1;
    level.m_pTiles[6].m_byPad = 0x5A; // never stored
    level.m_nSelectedCell = 4;
    // Opens the preview button, which the shuffle of the receiving level keeps locked. Finding it
    // open after the load proves that the button states come from the file.
    level.UseHint();
    BufferStream saved;
    ASSERT_EQ(level.SaveCurrent(&saved), 0);
    const Bytes bytes = saved.m_bytes;

    TilePuzzleSavedPart part;
    for (uint32_t i = 0; i < 9; ++i) {
        const CPuzzleTile& t = level.m_pTiles[i];
        part.tiles.push_back({t.m_nHome, t.m_bFlipped, t.m_nRotation, t.m_nSlideDirs});
    }
    part.solved = 0;
    part.selectedCell = 4;
    std::copy(level.m_abButtonShown, level.m_abButtonShown + TILE_BUTTON_STATES, part.buttonShown.begin());
    Bytes expected;
    TilePuzzleWriter::AppendSavedPart(expected, part);
    ASSERT_GE(bytes.size(), expected.size());
    // The level's common state is stored first and the puzzle's own part last, so the comparison
    // is made from the end of the bytes.
    EXPECT_EQ(Bytes(bytes.end() - static_cast<std::ptrdiff_t>(expected.size()), bytes.end()), expected);

    CTilePuzzleLevel& other = Make(View(3, 3, 8, modes));
    // Gives the receiving board another order, so the homes found afterwards can only come from
    // the saved bytes.
    other.ShuffleTiles(true);
    BufferStream back(bytes);
    ASSERT_EQ(other.LoadCurrent(&back, 63), 0);
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{1, 0, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(other.m_pTiles[2].m_nRotation, 3);
    EXPECT_EQ(other.m_pTiles[5].m_bFlipped, 1);
    EXPECT_EQ(other.m_nSelectedCell, 4);
    EXPECT_EQ(other.m_abButtonShown[15], 1);
    BufferStream again;
    ASSERT_EQ(other.SaveCurrent(&again), 0);
    EXPECT_EQ(again.m_bytes, bytes);

    // A board no play makes fails and leaves the board as it was. Tile k's record is at
    // tiles + 6 k: home (2 bytes), side, quarter turns.
    const size_t tiles = bytes.size() - expected.size();
    struct Bad {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    // Nine records of 6 bytes take 54 bytes, the solved flag follows at 54 and the selected cell
    // at 55. A home's low byte comes first, so changing the one at 6 * 4 turns home 4 into 9 or
    // into a second 1.
    const Bad bad[] = {
        {"a home of 9 on 3 x 3", tiles + 6 * 4, 9},
        {"a selection of 9", tiles + 55, 9},
        {"home 1 held twice, home 4 left out", tiles + 6 * 4, 1},
        {"a turn of 4", tiles + 6 * 2 + 3, 4},
        {"a side of 2", tiles + 6 * 5 + 2, 2},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        Bytes file = bytes;
        file[b.offset] = b.value;
        const std::vector<uint16_t> before = Homes();
        BufferStream stream(file);
        EXPECT_EQ(other.LoadCurrent(&stream, 63), ERR_FAILED);
        EXPECT_EQ(Homes(), before);
    }
    // Every cut fails.
    for (size_t cut = tiles; cut < bytes.size(); ++cut) {
        BufferStream stream(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_EQ(other.LoadCurrent(&stream, 63), ERR_FAILED) << cut;
    }
    // The turned tile, or the flipped one, where no tool of the view can undo it.
    for (const uint16_t lacking : {TILE_MODE_ROTATE, TILE_MODE_FLIP}) {
        SCOPED_TRACE(lacking);
        CTilePuzzleLevel& without = Make(View(3, 3, 8, static_cast<uint16_t>(modes & ~lacking)));
        without.ShuffleTiles(true);
        const std::vector<uint16_t> before = Homes();
        BufferStream stream(bytes);
        EXPECT_EQ(without.LoadCurrent(&stream, 63), ERR_FAILED);
        EXPECT_EQ(Homes(), before);
    }
}

TEST_F(TilePuzzleLevelTest, TheDeveloperSolveSetsEveryTileHomeWithoutThePreview)
{
    Sounds sounds(m_world);
    CTilePuzzleLevel& level = Make(View());
    level.OnEnter();
    SeedRandom(m_world.Data(), 3);
    // Entering shuffles the board, and the fixed seed makes it the same order on each run. The
    // check that follows makes sure that Solve has something to put right.
    level.StartPhase(PHASE_ENTER);
    EXPECT_FALSE(level.IsSolved());
    level.Solve();
    EXPECT_EQ(level.m_bSolved, 1);
    EXPECT_TRUE(level.IsSolved());
    EXPECT_EQ(m_world.World().m_nNextState, STATE_NONE) << "the developer's solve shows no preview";
}

} // namespace
