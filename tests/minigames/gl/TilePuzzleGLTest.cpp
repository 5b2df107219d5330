// The tile puzzle on a real window through each renderer module, read back pixel by pixel. The
// scene is the 320 x 240 window at zoom 1: a solid background, a 2 x 2 board of 100-unit cells
// from (60, 20), and a picture whose four tiles each show four colours, one per quarter, so that
// a turned tile and a shifted row's copy show where their quarters went.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/TilePuzzleLevel.h"
#include "tests/support/ModuleGLTest.h"
#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/PngWriter.h"
#include "tools/datakit/QuadMesh.h"
#include "tools/datakit/TilePuzzleWriter.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kClear = 0xFF000000u;

using Pixel = FramePixel;

constexpr Pixel kBackground{40, 90, 60};
constexpr Pixel kBoard{20, 20, 20};
// Tile k, quarter q (0 top left, 1 top right, 2 bottom left, 3 bottom right).
Pixel Quarter(uint32_t k, uint32_t q) { return {static_cast<int>(30 + 60 * k), static_cast<int>(30 + 60 * q), 200}; }

std::vector<uint8_t> Png(uint32_t side, const std::function<Pixel(uint32_t x, uint32_t y)>& at)
{
    const Picture picture = Picture::Make(side, side, 3, [&](uint32_t x, uint32_t y, uint32_t c) {
        const Pixel p = at(x, y);
        return static_cast<uint8_t>(c == 0 ? p.r : c == 1 ? p.g : p.b);
    });
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(PngWriter::Build(picture, {}, out, error)) << error;
    return out;
}

std::vector<uint8_t> Mesh3dx(const Mesh& mesh)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(Mesh3dxWriter::Build(mesh, 16, out, error)) << error;
    return out;
}

class TilePuzzleGLTest : public ModuleGLTest {
protected:
    TilePuzzleGLTest() : ModuleGLTest(u"Tile Puzzle GL Test", kWidth, kHeight, kClear) {}

    void SetUp() override
    {
        ModuleGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_game = std::make_unique<CHiddenObjectsWorld>();
        for (WorldData* each : {Data(), m_game->m_pWorldData})
            if (each) {
                each->m_wRealWidth = kWidth;
                each->m_wRealHeight = kHeight;
            }
        m_state->Game().m_pGameWorld = m_game.get();

        PakWriter pak;
        pak.Add("textures/bg.png", Png(16, [](uint32_t, uint32_t) { return kBackground; }));
        pak.Add("textures/board.png", Png(16, [](uint32_t, uint32_t) { return kBoard; }));
        pak.Add("textures/tiles.png", Png(64, [](uint32_t x, uint32_t y) {
                    return Quarter(y / 32 * 2 + x / 32, (y % 32) / 16 * 2 + (x % 32) / 16);
                }));
        const std::vector<QuadSpec> quads = {{"textures/bg.png", 160, 120, 320, 240},
                                             {"textures/board.png", 160, 120, 200, 200}};
        pak.Add("_raw.full.Win32/_level_0.obj.3dx", Mesh3dx(BuildQuadMesh(quads)));
        pak.Add("_raw.full.Win32/_level_0.col.3dx", Mesh3dx(BuildCollisionQuadMesh(quads)));
        m_state->UseArchive(pak);
    }

    void TearDown() override
    {
        if (m_level) {
            m_level->Close();
            m_level->Unload();
            m_level.reset();
        }
        if (m_state)
            m_state->Game().m_pGameWorld = nullptr;
        m_game.reset();
        ModuleGLTest::TearDown();
    }

    // The level over the window's scene: a 2 x 2 board without a blank, opened, its tiles home.
    CTilePuzzleLevel& Open(uint16_t modes)
    {
        LayeredDefinition scene;
        scene.refWidth = kWidth;
        scene.refHeight = kHeight;
        scene.elements.push_back({0, 11, 0x01, -1, {160, 120, 0}, 160});
        scene.elements.push_back({0, 12, 0x01, -1, {160, 120, 0}, 100});
        TilePuzzleButtons buttons;
        buttons.backgroundElement = 0;
        buttons.boardElement = 1;
        buttons.elements.fill(-1);
        LevelCommonPart common;
        common.views.resize(1);
        TilePuzzleViewPart view;
        view.columns = view.rows = 2;
        view.modes = modes;
        view.picture = "textures/tiles.png";
        std::vector<uint8_t> body;
        std::string error;
        EXPECT_TRUE(SceneDescriptionWriter::AppendLayered(body, scene, error)) << error;
        EXPECT_TRUE(LevelFileWriter::AppendCommon(body, common, error)) << error;
        TilePuzzleWriter::AppendButtons(body, buttons);
        EXPECT_TRUE(TilePuzzleWriter::AppendView(body, view, error)) << error;
        m_level = std::make_unique<CTilePuzzleLevel>(Data(), 0);
        EXPECT_EQ(m_level->Load(), 0);
        m_level->m_nStarCount = 0;
        m_level->m_pStarList.reset();
        BufferStream stream(body);
        EXPECT_EQ(m_level->LoadFromRaw(&stream), 0);
        EXPECT_EQ(m_level->Open(), 0);
        m_level->ShuffleTiles(true);
        m_level->Solve();
        return *m_level;
    }

    std::unique_ptr<CHiddenObjectsWorld> m_game;
    std::unique_ptr<CTilePuzzleLevel> m_level;
};

// Tile 0 turned a quarter: its top-left quarter comes to the top right, its bottom-left one to
// the top left (the screen's y grows downwards, so the turn goes clockwise).
TEST_P(TilePuzzleGLTest, ATurnedTileShowsItsQuartersTurned)
{
    CTilePuzzleLevel& level = Open(TILE_MODE_ROTATE);
    level.RotateTile(0);
    ASSERT_EQ(m_engine->BeginRender(), 0);
    level.Render();
    ExpectAt(135, 45, Quarter(0, 0));
    ExpectAt(85, 45, Quarter(0, 2));
    ExpectAt(85, 95, Quarter(0, 3));
    ExpectAt(185, 45, Quarter(1, 0)); // the tile beside it stays as it is
    ExpectAt(30, 120, kBackground);
    EXPECT_EQ(m_engine->EndRender(), 0);
}

// Row 0 dragged 30 units left: tile 0's left part goes under the mask, its copy comes in at
// the right edge of the board, tile 1 follows; row 1 stays.
TEST_P(TilePuzzleGLTest, AShiftedRowsCopyComesInAtTheOtherEdgeUnderTheMask)
{
    CTilePuzzleLevel& level = Open(TILE_MODE_SLIDE | TILE_MODE_HORIZONTAL | TILE_MODE_VERTICAL | TILE_MODE_SHIFT);
    ASSERT_TRUE(level.IsToolSelected(TILE_BUTTON_SLIDE));
    level.OnMouseDown(110, 70);
    level.OnMouseMove(80, 70, CVector3{});
    ASSERT_EQ(level.m_nDragColumn, -1);
    ASSERT_FLOAT_EQ(level.m_vDrag.x, -30.0f);
    ASSERT_EQ(m_engine->BeginRender(), 0);
    level.Render();
    ExpectAt(50, 45, kBackground); // the mask over what left the board
    ExpectAt(65, 45, Quarter(0, 0));
    ExpectAt(245, 45, Quarter(0, 0)); // the wrapped copy
    ExpectAt(255, 95, Quarter(0, 2));
    ExpectAt(270, 45, kBackground); // the mask past the right edge
    ExpectAt(200, 45, Quarter(1, 1));
    ExpectAt(85, 145, Quarter(2, 0)); // row 1 stays
    EXPECT_EQ(m_engine->EndRender(), 0);
    level.OnMouseUp(80, 70);
}

INSTANTIATE_FOR_BOTH_MODULES(TilePuzzleGLTest);

} // namespace
