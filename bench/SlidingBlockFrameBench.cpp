// One frame of the largest sliding board, 64 x 64 pieces of one picture (every cell a block but
// the last column, each piece its own draw, the key pair leaving at half alpha), drawn by the
// sliding-block level through the OpenGL module and through the Direct3D 8 module, against the
// same quads drawn with plain client-array GL calls (the floor). Every frame is presented and
// waited for with glFinish. Without an X display nothing is measured.
#include <benchmark/benchmark.h>

#include "bench/support/BenchModule.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/PlainGLQuads.h"

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Stream.h"
#include "engine/opengl/3DTextureGL.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DTexture.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/SlidingBlockLevel.h"
#include "tools/datakit/SlidingBlockWriter.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSide = 64;
constexpr float kBoard = 768.0f; // the board's side in the 1024 x 768 scene, at fit zoom 1
constexpr uint16_t kPictureSide = 256;

std::vector<uint8_t> PictureRgba()
{
    std::vector<uint8_t> rgba(size_t{kPictureSide} * kPictureSide * 4);
    for (size_t i = 0; i < size_t{kPictureSide} * kPictureSide; ++i) {
        rgba[4 * i] = uint8_t(i * 7);
        rgba[4 * i + 1] = uint8_t(i / kPictureSide);
        rgba[4 * i + 2] = uint8_t(i % kPictureSide);
        rgba[4 * i + 3] = 0xFF;
    }
    return rgba;
}

// The level's file body: a non-drawn background and the board element; one view of 64 x 64 cells,
// every one a single block with its own piece but the last column; the key pair at the top left.
std::vector<uint8_t> LevelBody()
{
    LayeredDefinition scene;
    scene.elements.push_back({0, 0, 0x01, -1, {512, 384, 0}, 0});
    scene.elements.push_back({0, 0, 0x01, -1, {kBoard / 2, kBoard / 2, 0}, kBoard / 2});
    LevelCommonPart common;
    common.views.resize(1);
    SlidingLevelPart level;
    level.backgroundElement = -1;
    SlidingViewPart view;
    view.pictureColumns = view.pictureRows = kSide;
    view.pieceMask.assign(kSide * kSide, 1);
    view.shapes = {{{}, 3}, {{{1, 0}}, 1}};
    view.boardColumns = view.boardRows = kSide;
    view.startCells.resize(kSide * kSide);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c + 1 < kSide; ++c)
            view.startCells[static_cast<size_t>(c + r * kSide)] = {static_cast<int16_t>(c),
                                                                   static_cast<int16_t>(r),
                                                                   static_cast<uint16_t>(c + r * kSide),
                                                                   0,
                                                                   static_cast<int16_t>(2 + c + r * kSide),
                                                                   0};
    view.startCells[0] = {0, 0, 0, 1, 1, BLOCK_CELL_KEY};
    view.startCells[1] = {0, 0, 1, 1, 1, BLOCK_CELL_KEY};
    view.alternativeCells = view.startCells;
    std::vector<uint8_t> body;
    std::string error;
    SceneDescriptionWriter::AppendLayered(body, scene, error);
    LevelFileWriter::AppendCommon(body, common, error);
    SlidingBlockWriter::AppendLevelPart(body, level);
    SlidingBlockWriter::AppendView(body, view, error);
    return body;
}

class Bytes : public CStream {
public:
    explicit Bytes(std::vector<uint8_t> bytes) : CStream(STREAM_READ), m_bytes(std::move(bytes)) {}
    RESULT Open() override { return 0; }
    RESULT Close() override { return 0; }
    bool Read(void* buffer, size_t size, size_t count) override
    {
        if (count && size > Remaining() / count)
            return false;
        std::copy_n(m_bytes.data() + m_read, size * count, static_cast<uint8_t*>(buffer));
        m_read += size * count;
        return true;
    }
    uint64_t Remaining() override { return m_bytes.size() - m_read; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_read = 0;
};

// The level on a window of the program's size through a renderer module, entered and with its
// key leaving; not ready without a display or a device.
template <class Engine> class SlidingFrame {
public:
    SlidingFrame()
    {
        if (!m_module.Open())
            return;
        WorldData* wd = m_world.m_pWorldData;
        m_module.Math().MatrixIdentity(&m_world.m_GameData.m_mtxScene);
        if (!m_module.Load())
            return;
        m_level = std::make_unique<CSlidingBlockLevel>(wd, 0);
        Bytes body(LevelBody());
        if (m_level->Load() < 0 || m_level->LoadFromRaw(&body) < 0)
            return;
        m_level->m_nStarCount = 0;
        m_level->m_pStarList.reset();
        C3DObject* display = m_level->m_pDisplayObject;
        display->Create(2, 8, 8);
        display->Lock();
        for (uint32_t g = 0; g < 2; ++g) {
            const float side = g ? kBoard : 0.0f;
            const float corners[4][2] = {{0, 0}, {side, 0}, {0, side}, {side, side}};
            for (uint32_t k = 0; k < 4; ++k) {
                display->SetVertex(4 * g + k, corners[k][0], corners[k][1], 0, 0xFFFFFFFFu, float(k & 1), float(k >> 1),
                                   0, 0, 0, 0);
                display->SetIndex(4 * g + k, k);
            }
            display->SetGroup(static_cast<int32_t>(g), static_cast<int32_t>(4 * g), 4, static_cast<int32_t>(4 * g), 4,
                              2, PRIMITIVE_TRIANGLE_STRIP, 0, static_cast<int32_t>(g));
        }
        display->Finalize(false);
        const std::vector<uint8_t> rgba = PictureRgba();
        if (m_level->m_pPicture->Create(kPictureSide, kPictureSide, 32, rgba.data(), u"pieces.png") < 0 ||
            m_level->StartPhase(PHASE_ENTER) < 0)
            return;
        m_level->m_bSolving = 1;
        m_level->m_fAnimation = 0.5f;
        m_ready = m_level->m_nCells == kSide * kSide;
    }

    ~SlidingFrame()
    {
        if (m_level) {
            m_level->Close();
            m_level->Unload();
            m_level.reset();
        }
    }

    bool Ready() const { return m_ready; }
    Engine& Module() { return m_module.Module(); }
    CSlidingBlockLevel& Level() { return *m_level; }

    void Draw()
    {
        m_module.Present([&] { m_level->Render(); });
    }

private:
    CHiddenObjectsWorld m_world;
    BenchModule<Engine> m_module{u"Sliding Frame Bench", kWidth, kHeight, m_world.m_pWorldData, &m_world};
    std::unique_ptr<CSlidingBlockLevel> m_level;
    bool m_ready = false;
};

void BM_SlidingFrameThroughGLModule(benchmark::State& state) { RunFrames<SlidingFrame<C3DEngineGL>>(state); }
void BM_SlidingFrameThroughDX81(benchmark::State& state) { RunFrames<SlidingFrame<C3DEngineDX81>>(state); }

// The same pieces, each a strip of its own with the picture part, on the OpenGL module's context.
void BM_SlidingFramePlainGL(benchmark::State& state)
{
    SlidingFrame<C3DEngineGL> frame;
    if (!FrameReady(state, frame.Ready()))
        return;
    const CSlidingBlockLevel& level = frame.Level();
    const float w = level.m_fCellWidth, h = level.m_fCellHeight, du = 1.0f / kSide;
    std::vector<PlainVertex> vertices;
    std::vector<GLuint> textureOfQuad;
    const GLuint texture = static_cast<C3DTextureGL*>(level.m_pPicture)->m_nTextureId;
    for (uint32_t i = 0; i < level.m_nCells; ++i) {
        const CBlockCell& cell = level.m_pCells[i];
        if (cell.m_nPiece == NO_PIECE)
            continue;
        const bool key = (cell.m_wCellFlags & CELL_KEY) != 0;
        const float x = float(i % kSide) * w + (key ? w / 2 : 0), y = float(i / kSide) * h;
        const std::array<uint8_t, 4> rgba{255, 255, 255, uint8_t(key ? 127 : 255)};
        const float u = float(cell.m_nPiece % kSide) * du, v = float(cell.m_nPiece / kSide) * du;
        vertices.push_back({x, y, 0, rgba, u, v});
        vertices.push_back({x + w, y, 0, rgba, u + du, v});
        vertices.push_back({x, y + h, 0, rgba, u, v + du});
        vertices.push_back({x + w, y + h, 0, rgba, u + du, v + du});
        textureOfQuad.push_back(texture);
    }
    const HDC dc = frame.Module().m_Device.m_hDC;
    RunPlainGLQuads(state, dc, kWidth, kHeight, vertices, textureOfQuad.data());
}

} // namespace

BENCHMARK(BM_SlidingFrameThroughGLModule)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlidingFrameThroughDX81)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlidingFramePlainGL)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each module against the floor, in real time and in this thread's CPU time.
BENCH_MODULE_RATIOS("64 x 64 sliding board", "BM_SlidingFrameThroughDX81/real_time",
                    "BM_SlidingFrameThroughGLModule/real_time", "BM_SlidingFramePlainGL/real_time");
