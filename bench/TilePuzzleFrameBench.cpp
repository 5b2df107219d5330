// One frame of the tile puzzle at its largest board, 16 x 16 tiles of 40 units with a blank,
// some tiles turned and one row held in a shift drag (so that its copy is drawn too), through the
// Direct3D 8 module and the OpenGL module, against the same quads issued with plain client-array
// GL calls on the OpenGL module's context: the background, the board, every tile, the mask ring's
// four quads and the buttons shown. Every frame is presented and finished with glFinish; real
// time and this thread's CPU time are compared. Without an X display nothing is measured.
#include <benchmark/benchmark.h>

#include "bench/support/BenchModule.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/PlainGLQuads.h"

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/Random.h"
#include "core/Stream.h"
#include "core/World.h"
#include "engine/opengl/3DTextureGL.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/TilePuzzleLevel.h"
#include "tools/datakit/TilePuzzleWriter.h"

namespace {

// Builds one fixed puzzle scene in memory and draws it by two routes whose frame times can be
// compared. LevelBody serialises a level; PuzzleFrame loads it into a CTilePuzzleLevel on a
// renderer module, gives it generated textures, shuffles it and leaves a row in mid drag. The
// module benchmarks render that level on each pass. The plain GL benchmark builds the same
// PuzzleFrame but just reads its state, turning tiles, drag and buttons into a vertex list once
// before its loop.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr uint8_t kSide = 16;
constexpr float kCell = 40.0f, kBoardLeft = 64.0f, kBoardTop = 64.0f;
constexpr float kBoardSide = kSide * kCell;
constexpr float kButtonX = 900.0f;
constexpr uint16_t kModes =
    TILE_MODE_SLIDE | TILE_MODE_HORIZONTAL | TILE_MODE_VERTICAL | TILE_MODE_SHIFT | TILE_MODE_ROTATE;
constexpr int32_t kBackground = 0, kBoard = 1, kButtons = 2;

struct Quad {
    float x0, y0, x1, y1;
};

// Element e of the scene: the background, the board, then the 21 button states.
Quad ElementQuad(uint32_t e)
{
    if (e == kBackground)
        return {0, 0, float(kWidth), float(kHeight)};
    if (e == kBoard)
        return {kBoardLeft, kBoardTop, kBoardLeft + kBoardSide, kBoardTop + kBoardSide};
    // Buttons stand in one column, 30 units square and 34 apart: the first is centred at y 40, the
    // last, e = 22, at 720, so its lower edge of 735 stays inside the 768 high window.
    const float y = 40.0f + 34.0f * float(e - kButtons);
    return {kButtonX - 15, y - 15, kButtonX + 15, y + 15};
}

// Writes the level in the order scene, common part, buttons, view, as the stream that Build hands
// to LoadFromRaw. Each element is stored as the centre and half width of its ElementQuad
// rectangle.
std::vector<uint8_t> LevelBody()
{
    LayeredDefinition scene;
    TilePuzzleButtons buttons;
    buttons.backgroundElement = kBackground;
    buttons.boardElement = kBoard;
    for (uint32_t e = 0; e < kButtons + 21; ++e) {
        const Quad q = ElementQuad(e);
        const int32_t type = e == kBackground ? 11 : e == kBoard ? 12 : 4;
        scene.elements.push_back({0, type, 0x03, -1, {(q.x0 + q.x1) / 2, (q.y0 + q.y1) / 2, 0}, (q.x1 - q.x0) / 2});
        if (e >= kButtons) {
            buttons.elements[e - kButtons] = static_cast<int32_t>(e);
            buttons.centres[e - kButtons] = {(q.x0 + q.x1) / 2, (q.y0 + q.y1) / 2, 0};
        }
    }
    LevelCommonPart common;
    common.views.resize(1);
    TilePuzzleViewPart view;
    view.columns = view.rows = kSide;
    view.blankTile = kSide * kSide - 1;
    view.modes = kModes;
    view.shuffleMoves = 200;
    view.drawBoard = 1;
    std::vector<uint8_t> body;
    std::string error;
    SceneDescriptionWriter::AppendLayered(body, scene, error);
    LevelFileWriter::AppendCommon(body, common, error);
    TilePuzzleWriter::AppendButtons(body, buttons);
    TilePuzzleWriter::AppendView(body, view, error);
    return body;
}

// The level on a window of the program's size through one renderer module, its board shuffled
// with a fixed seed and row 5 held 50 units to the left; not ready without a display or device.
template <class Engine> class PuzzleFrame {
public:
    PuzzleFrame()
    {
        if (!m_module.Open())
            return;
        WorldData* wd = m_world.m_pWorldData;
        wd->m_dTimeFactor = 1.0;
        wd->m_pGameData = &m_game;
        m_module.Math().MatrixIdentity(&m_game.m_mtxScene);
        m_game.m_pGameWorld = &m_puzzleWorld;
        if (WorldData* other = m_puzzleWorld.m_pWorldData) {
            other->m_wRealWidth = kWidth;
            other->m_wRealHeight = kHeight;
        }
        if (!m_module.Load())
            return;
        m_level = std::make_unique<CTilePuzzleLevel>(wd, 0);
        m_ready = Build();
    }

    // Teardown runs from user to owner: the level goes first, then the textures while the module
    // that destroys them still exists. m_module is a member, so it is destroyed after this body.
    ~PuzzleFrame()
    {
        if (m_level) {
            m_level->Close();
            m_level->Unload();
            m_level.reset();
        }
        if (m_module.Loaded())
            for (C3DTexture* texture : m_textures)
                m_module.Module().DestroyTexture(texture);
        // m_game is declared after m_world and so dies before it; clearing the pointer keeps the
        // world data from holding a dead address.
        m_world.m_pWorldData->m_pGameData = nullptr;
    }

    bool Ready() const { return m_ready; }
    Engine& Module() { return m_module.Module(); }
    CTilePuzzleLevel& Level() { return *m_level; }
    // The background's, the board's, the buttons' and the picture's.
    const std::vector<C3DTexture*>& Textures() const { return m_textures; }

    void Draw()
    {
        m_module.Present([&] { m_level->Render(); });
    }

private:
    bool Build()
    {
        // The push order fixes the texture indices used further down. The last entry has the side
        // and seed of the level's own picture, so the plain tiles sample the same texels.
        for (const auto& [side, seed] :
             std::vector<std::pair<uint16_t, uint8_t>>{{256, 1}, {64, 2}, {128, 3}, {512, 4}}) {
            C3DTexture* texture = Module().CreateTexture(0, 0x52);
            const std::vector<uint8_t> rgba = SeededRgba(side, seed);
            if (!texture || texture->Create(side, side, 32, rgba.data(), u"bench.png") < 0)
                return false;
            m_textures.push_back(texture);
        }
        CTilePuzzleLevel& level = *m_level;
        const std::vector<uint8_t> body = LevelBody();
        CMemoryStream stream(STREAM_READ, body.data(), body.size());
        if (level.Load() < 0 || level.LoadFromRaw(&stream) < 0)
            return false;
        level.m_nStarCount = 0;
        level.m_pStarList.reset();
        C3DObject* mesh = level.m_pDisplayObject;
        const uint32_t n = level.m_nElements;
        if (mesh->Create(n, 4 * n, 4 * n) < 0)
            return false;
        mesh->Lock();
        for (uint32_t e = 0; e < n; ++e) {
            const Quad q = ElementQuad(e);
            // Triangle strip order, upper corners before lower. The bits of k give the texture
            // coordinates: k = 2 is the lower left corner, with u 0 and v 1.
            const float corners[4][2] = {{q.x0, q.y0}, {q.x1, q.y0}, {q.x0, q.y1}, {q.x1, q.y1}};
            for (uint32_t k = 0; k < 4; ++k) {
                mesh->SetVertex(4 * e + k, corners[k][0], corners[k][1], 0, 0xFFFFFFFFu, float(k & 1), float(k >> 1), 0,
                                0, 0, 0);
                // Indices count from the group's own first vertex, so they run 0 to 3 in each
                // group rather than 4 * e + k.
                mesh->SetIndex(4 * e + k, k);
            }
            const auto g = static_cast<int32_t>(e);
            mesh->SetGroup(g, 4 * g, 4, 4 * g, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, g);
        }
        mesh->Finalize(true);
        for (uint32_t e = 0; e < n; ++e)
            mesh->SetGroupTexture(m_textures[e == kBackground ? 0 : e == kBoard ? 1 : 2], static_cast<int32_t>(e), 0);
        const std::vector<uint8_t> picture = SeededRgba(512, 4);
        if (level.BuildTiles() < 0 || level.m_pPicture->Create(512, 512, 32, picture.data(), u"picture.png") < 0)
            return false;
        // Each benchmark builds its own PuzzleFrame, so the same seed must be set before the
        // shuffle for their tile layouts to match.
        SeedRandom(m_world.m_pWorldData, 5489);
        level.ShuffleTiles(true);
        // The press lands on the centre of column 7 in row 5: x = 64 + 280 + 20 = 364 and y = 64 +
        // 200 + 20 = 284. The move then goes sideways, to x = 314.
        const float y = kBoardTop + 5 * kCell + kCell / 2, x = kBoardLeft + 7 * kCell + kCell / 2;
        level.OnMouseDown(x, y);
        level.OnMouseMove(x - 50, y, CVector3{});
        // The plain GL scene assumes a held row 5, so a drag taken as a column or as another row
        // leaves the frame not ready.
        return level.m_nDragColumn == -1 && level.m_nDragRow == 5;
    }

    CWorld m_world;
    GameData m_game{};
    CHiddenObjectsWorld m_puzzleWorld;
    // Declared after m_world because it takes that world's data when built and writes to it when
    // destroyed; members die in reverse order.
    BenchModule<Engine> m_module{u"Tile Puzzle Bench", kWidth, kHeight, m_world.m_pWorldData, &m_world};
    std::unique_ptr<CTilePuzzleLevel> m_level;
    std::vector<C3DTexture*> m_textures;
    bool m_ready = false;
};

void BM_TileFrameThroughDX81(benchmark::State& state) { RunFrames<PuzzleFrame<C3DEngineDX81>>(state); }
void BM_TileFrameThroughGLModule(benchmark::State& state) { RunFrames<PuzzleFrame<C3DEngineGL>>(state); }

// The same quads in the same order with the same textures, white, on the OpenGL module's context.
void BM_TileFramePlainGL(benchmark::State& state)
{
    PuzzleFrame<C3DEngineGL> frame;
    if (!FrameReady(state, frame.Ready()))
        return;
    CTilePuzzleLevel& level = frame.Level();
    std::vector<PlainVertex> vertices;
    std::vector<GLuint> textureOfQuad;
    const auto id = [&](size_t texture) { return static_cast<C3DTextureGL*>(frame.Textures()[texture])->m_nTextureId; };
    const std::array<uint8_t, 4> white{255, 255, 255, 255};
    // Appends four vertices in strip order and one texture, so quad i owns vertices 4i to 4i + 3.
    // The vertical coordinate is written as 1 - v, so a corner given v 0 goes out with 1.
    const auto quad = [&](const std::array<std::array<float, 4>, 4>& corners, GLuint texture) {
        for (const auto& c : corners)
            vertices.push_back({c[0], c[1], 0, white, c[2], 1.0f - c[3]});
        textureOfQuad.push_back(texture);
    };
    const auto rect = [&](const Quad& q, GLuint texture) {
        quad({{{q.x0, q.y0, 0, 0}, {q.x1, q.y0, 1, 0}, {q.x0, q.y1, 0, 1}, {q.x1, q.y1, 1, 1}}}, texture);
    };
    rect(ElementQuad(kBackground), id(0));
    rect(ElementQuad(kBoard), id(1));
    const float h = kCell / 2, du = 1.0f / kSide;
    // A tile shows the part of the picture at its home, wherever it now lies: home 37 is column 5,
    // row 2, so u0 = 0.3125 and v0 = 0.125. m_nRotation counts quarter turns; one turn takes the
    // upper left corner to the upper right, as y points down, and the texture coordinates travel
    // with the corners.
    const auto tile = [&](const CPuzzleTile& t, float cx, float cy) {
        const float u0 = float(t.m_nHome % kSide) * du, v0 = float(t.m_nHome / kSide) * du;
        const float angle = float(t.m_nRotation) * 1.5707964f, c = std::cos(angle), s = std::sin(angle);
        const float local[4][4] = {
            {-h, -h, u0, v0}, {h, -h, u0 + du, v0}, {-h, h, u0, v0 + du}, {h, h, u0 + du, v0 + du}};
        std::array<std::array<float, 4>, 4> corners;
        for (int k = 0; k < 4; ++k)
            corners[size_t(k)] = {cx + local[k][0] * c - local[k][1] * s, cy + local[k][0] * s + local[k][1] * c,
                                  local[k][2], local[k][3]};
        quad(corners, id(3));
    };
    for (int r = 0; r < kSide; ++r)
        for (int col = 0; col < kSide; ++col) {
            const CPuzzleTile& t = level.m_pTiles[size_t(col + r * kSide)];
            if (t.m_nHome == kSide * kSide - 1)
                continue;
            // Only row 5 follows the drag. At a drag of -50, column 0 is centred at 34 and its
            // copy, one board width on, at 674, which fills the gap opened at the right end.
            const float cx = kBoardLeft + col * kCell + h + (r == 5 ? level.m_vDrag.x : 0.0f);
            const float cy = kBoardTop + r * kCell + h;
            tile(t, cx, cy);
            if (r == 5)
                tile(t, cx + kBoardSide, cy);
        }
    // The ring is issued after the tiles so that it covers the parts of the dragged row and its
    // copy that lie outside the board. The first corner is repeated as the fifth, letting quad i
    // join corners i and i + 1 without wrapping.
    const float inner[5][2] = {{kBoardLeft, kBoardTop},
                               {kBoardLeft + kBoardSide, kBoardTop},
                               {kBoardLeft + kBoardSide, kBoardTop + kBoardSide},
                               {kBoardLeft, kBoardTop + kBoardSide},
                               {kBoardLeft, kBoardTop}};
    const float outer[5][2] = {{0, 0}, {1024, 0}, {1024, 1024}, {0, 1024}, {0, 0}};
    for (int i = 0; i < 4; ++i)
        quad({{{inner[i][0], inner[i][1], inner[i][0] / 1024, inner[i][1] / 1024},
               {outer[i][0], outer[i][1], outer[i][0] / 1024, outer[i][1] / 1024},
               {inner[i + 1][0], inner[i + 1][1], inner[i + 1][0] / 1024, inner[i + 1][1] / 1024},
               {outer[i + 1][0], outer[i + 1][1], outer[i + 1][0] / 1024, outer[i + 1][1] / 1024}}},
             id(0));
    for (int32_t i = 0; i < TILE_BUTTON_STATES; ++i)
        if (level.m_abButtonShown[i])
            rect(ElementQuad(uint32_t(kButtons + i)), id(2));
    const HDC dc = frame.Module().m_Device.m_hDC;
    RunPlainGLQuads(state, dc, kWidth, kHeight, vertices, textureOfQuad.data());
}

} // namespace

// UseRealTime appends /real_time to the reported names, and the ratio lines below name their
// results with that suffix.
BENCHMARK(BM_TileFrameThroughDX81)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TileFrameThroughGLModule)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TileFramePlainGL)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goals: each module within 1.2 of the floor, in real time and in this thread's CPU time.
BENCH_MODULE_RATIOS("16 x 16 tile puzzle", "BM_TileFrameThroughDX81/real_time", "BM_TileFrameThroughGLModule/real_time",
                    "BM_TileFramePlainGL/real_time");
