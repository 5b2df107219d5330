// One frame of the click-and-score level at its largest board, 1024 x 768: the background, 255
// pop-ups out (each its own draw, half faded), the counter and 255 floating scores, through the
// Direct3D 8 module and through the OpenGL module, against the same draws issued with plain
// client-array GL calls. The plain side replays what the level drew once on the recording
// renderer: each draw's vertices as they reached the screen, its colour, its primitive and a
// texture of the same size. Every frame is presented and waited for with glFinish, as in
// FrameBench. Without an X display nothing is measured.
#include <benchmark/benchmark.h>

#include "bench/support/BenchModule.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/PlainGLQuads.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/GameData.h"
#include "core/MathHelper.h"
#include "core/WorldData.h"
#include "engine/opengl/3DTextureGL.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/ClickScoreLevel.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/TestFont.h"
#include "ui/text/VorelFont.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr uint32_t kCells = MAX_POPUP_CELLS;
// 255 pop-ups in 17 columns make exactly 15 full rows.
constexpr uint32_t kColumns = 17;
constexpr float kSide = 48.0f;

// The level on an engine: element 0 the background, elements 1 to 255 the pop-ups of a grid of
// 17 columns, every slot out and fading in at half alpha, and one score item per pop-up.
class BoardScene {
public:
    // Sets up by hand the state the level needs for drawing, and returns false at the first step
    // that fails. Release copes with a scene that is only partly built.
    bool Build(WorldData* wd, C3DEngine* engine)
    {
        m_wd = wd;
        // The world data only borrows m_game, so Release clears the pointer before this scene goes
        // away.
        wd->m_pGameData = &m_game;
        CMathHelper& math = *wd->m_pMathHelper;
        math.MatrixIdentity(&m_game.m_mtxScene);
        math.MatrixIdentity(&m_game.m_mtxFitOffset);
        m_game.m_vTimerFontSize = CVector2(16.0f, 16.0f);
        m_game.m_nTextColor = 0x00FFFFFFu;
        m_game.m_pGameWorld = &m_hoWorld;
        m_font = std::make_unique<CVorelFont>(wd);
        if (MakeTestFont(*m_font) < 0)
            return false;
        m_hoWorld.m_pMainFont = m_font.get();
        m_level = std::make_unique<CClickScoreLevel>(wd, 0);
        if (m_level->Load() < 0)
            return false;
        // The order matters: texture 0 is the large one for the background and texture 1 the small
        // one shared by the pop-ups.
        for (const uint16_t side : {256, 64}) {
            C3DTexture* texture = engine->CreateTexture(0, 0x52);
            const std::vector<uint8_t> pixels = SeededRgba(side, static_cast<uint8_t>(side));
            if (!texture || texture->Create(side, side, 32, pixels.data(), u"bench.png") < 0)
                return false;
            m_textures.push_back(texture);
        }
        CClickScoreLevel& level = *m_level;
        const uint32_t n = kCells + 1;
        level.m_nElements = n;
        level.m_pElements = std::make_unique<CScreenElement[]>(n);
        level.m_nCellCount = kCells;
        level.m_pCellRecords = std::make_unique<CPopupCell[]>(kCells);
        level.m_pCellCenters = std::make_unique<CVector3[]>(kCells);
        // The count has to be set before CreateViews, since view 0 is fetched right after it.
        level.m_nViewCount = 1;
        if (level.CreateViews() < 0)
            return false;
        auto* view = static_cast<CClickScoreView*>(level.GetView(0));
        view->m_nTargetScore = 9999;
        view->m_nKindCount = 1;
        view->m_pKinds = std::make_unique<CPopupKind[]>(1);
        view->m_pKinds[0] = {-5, 10, NO_SOUND, 1.0f, 1.0f, {}, 0};
        view->m_pCellKinds = std::make_unique<uint8_t[]>(kCells);
        level.m_nSlotCount = kCells;
        level.m_pSlots = std::make_unique<CPopupSlot[]>(kCells);
        C3DObject* mesh = level.m_pDisplayObject;
        // Room for 256 groups with four vertices and four indices each, 1024 of both.
        if (mesh->Create(n, 4 * n, 4 * n) < 0)
            return false;
        mesh->Lock();
        for (uint32_t e = 0; e < n; ++e) {
            // Element 1 is centred at (40, 40) and element 18 starts the second row at (40, 88).
            // The last, 255, lies at (968, 712), so with a half side of 24 the grid ends at (992,
            // 736), inside the board.
            const float cx = e ? 40.0f + 58.0f * static_cast<float>((e - 1) % kColumns) : 512.0f;
            const float cy = e ? 40.0f + 48.0f * static_cast<float>((e - 1) / kColumns) : 384.0f;
            const float hw = e ? kSide / 2 : 512.0f, hh = e ? kSide / 2 : 384.0f;
            level.m_pElements[e] = {0, e ? 0 : 11, -1, ELEMENT_SHOWN | ELEMENT_ACTIVE, 1.0f, {cx, cy, 0.0f}, hw};
            // The corners go top left, top right, bottom left, bottom right, the order a strip of
            // two triangles needs. It also makes the low bit of k the u coordinate and the high
            // bit v.
            const float corners[4][2] = {
                {cx - hw, cy - hh}, {cx + hw, cy - hh}, {cx - hw, cy + hh}, {cx + hw, cy + hh}};
            for (uint32_t k = 0; k < 4; ++k) {
                mesh->SetVertex(4 * e + k, corners[k][0], corners[k][1], 0.0f, 0xFFFFFFFFu, float(k & 1), float(k >> 1),
                                0, 0, 0, 0);
                // Indices run from 0 to 3 in every group, counted from the group's own first
                // vertex at 4 * e.
                mesh->SetIndex(4 * e + k, k);
            }
            const auto g = static_cast<int32_t>(e);
            // One group per element keeps each pop-up a draw of its own, which is the cost being
            // measured.
            mesh->SetGroup(g, 4 * g, 4, 4 * g, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, g);
            mesh->SetGroupTexture(m_textures[e ? 1 : 0], g, 0);
            if (e) {
                const uint32_t c = e - 1;
                // Cells count from 0 but elements from 1, because element 0 is the background.
                // Cell c belongs to element c + 1.
                level.m_pCellRecords[c] = {static_cast<int32_t>(e), 1};
                level.m_pCellCenters[c] = CVector3(cx, cy, 0.0f);
                level.m_pSlots[c] = {static_cast<uint8_t>(c), 0.5f, 2, POPUP_FADE_IN};
                // Odd cells show -5 and even cells 10, so both negative and positive scores are
                // drawn.
                level.m_listScoreItems.push_back({0.75f, 1.0f, {cx - 20.0f, cy - 30.0f, 0.0f}, c % 2 ? -5 : 10});
            }
        }
        mesh->Finalize(false);
        return true;
    }

    // Takes the level down before the textures and the font it draws with. The null checks let it
    // follow a Build that stopped early.
    void Release(C3DEngine* engine)
    {
        if (m_level)
            m_level->Unload();
        m_level.reset();
        for (C3DTexture* texture : m_textures)
            engine->DestroyTexture(texture);
        m_textures.clear();
        m_hoWorld.m_pMainFont = nullptr;
        if (m_font)
            m_font->Release();
        m_font.reset();
        if (m_wd)
            m_wd->m_pGameData = nullptr;
    }

    void Render() { m_level->Render(); }

private:
    WorldData* m_wd = nullptr;
    GameData m_game{};
    CHiddenObjectsWorld m_hoWorld;
    std::unique_ptr<CVorelFont> m_font;
    std::unique_ptr<CClickScoreLevel> m_level;
    std::vector<C3DTexture*> m_textures;
};

// A window with a renderer module loaded on it and the board on that module.
template <class Engine> class ModuleFrame {
public:
    // The board is built only if the module has loaded, since its textures are created on that
    // module.
    ModuleFrame() { m_ready = m_module.Load() && m_scene.Build(m_world.m_pWorldData, &m_module.Module()); }
    ~ModuleFrame()
    {
        // Runs in the destructor's body, while the module and the world are still alive. It also
        // cleans up after a failed Build.
        if (m_module.Loaded())
            m_scene.Release(&m_module.Module());
    }

    bool Ready() const { return m_ready; }
    Engine& Module() { return m_module.Module(); }

    void Draw()
    {
        m_module.Present([&] { m_scene.Render(); });
    }

private:
    // The order of these members is binding: the module is constructed from the world, and
    // destruction in reverse order removes the module first.
    CWorld m_world;
    BenchModule<Engine> m_module{u"Click Score Frame Bench", kWidth, kHeight, m_world.m_pWorldData, &m_world};
    BoardScene m_scene;
    bool m_ready = false;
};

void BM_ClickScoreThroughDX81(benchmark::State& state) { RunFrames<ModuleFrame<C3DEngineDX81>>(state); }
void BM_ClickScoreThroughGLModule(benchmark::State& state) { RunFrames<ModuleFrame<C3DEngineGL>>(state); }

// A draw as the recording renderer saw it, ready for plain GL.
struct PlainDraw {
    GLenum mode;
    GLint first;
    GLsizei count;
    size_t texture; // index into the replay's textures
};
struct Replay {
    std::vector<PlainVertex> vertices;
    std::vector<PlainDraw> draws;
    std::vector<std::pair<uint16_t, uint16_t>> textureSizes;
};

// The board's frame drawn once on the recording renderer, every draw kept with its vertices.
Replay RecordFrame()
{
    // Still empty if the scene cannot be built, which BM_ClickScorePlainGL detects by the missing
    // draws.
    Replay replay;
    CRecordingWorld recording;
    recording.Engine().m_bKeepVertices = true;
    BoardScene scene;
    if (!scene.Build(recording.Data(), &recording.Engine()))
        return replay;
    // Drops whatever was recorded during Build, so that only the frame itself is replayed.
    recording.Engine().m_draws.clear();
    scene.Render();
    CMathHelper& math = *recording.Data()->m_pMathHelper;
    std::map<const C3DTexture*, size_t> textures;
    for (const RecordedDraw& draw : recording.Engine().m_draws) {
        const C3DTexture* texture = draw.textures[0];
        // Offers the next free index. A texture met before keeps its old one, so draws that share
        // a texture also share it in the replay. A draw without a texture gets a 1 x 1 stand-by
        // size.
        auto [at, added] = textures.emplace(texture, replay.textureSizes.size());
        if (added)
            replay.textureSizes.emplace_back(texture ? texture->m_wWidth : 1, texture ? texture->m_wHeight : 1);
        // An object with this flag set is drawn in one colour for all its vertices, which replaces
        // their own diffuse colours.
        const bool objectColour = draw.object && (draw.object->m_dwRenderFlags & RENDER_OBJECT_COLOR);
        const auto first = static_cast<GLint>(replay.vertices.size());
        for (const RecordedVertex& v : draw.vertices) {
            CVector3 p;
            // Transforming here keeps the matrix work out of the timed plain loop.
            math.Vec3TransformCoord(&p, &v.position, &draw.matrix);
            const uint32_t c = objectColour ? draw.color : v.diffuse;
            // Splits the packed colour into the red, green, blue, alpha byte order that
            // glColorPointer reads: 0x80FF4020 becomes FF, 40, 20, 80.
            replay.vertices.push_back(
                {p.x, p.y, p.z, {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)}, v.uv0[0], v.uv0[1]});
        }
        const GLenum mode = draw.record.m_nPrimitiveType == PRIMITIVE_TRIANGLE_STRIP ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
        replay.draws.push_back({mode, first, static_cast<GLsizei>(draw.vertices.size()), at->second});
    }
    scene.Release(&recording.Engine());
    return replay;
}

void BM_ClickScorePlainGL(benchmark::State& state)
{
    // Recording is finished before the window opens and well before timing starts.
    const Replay replay = RecordFrame();
    // Supplies the window and the GL context. Its own board is built but not drawn in this
    // benchmark.
    ModuleFrame<C3DEngineGL> frame;
    if (!FrameReady(state, frame.Ready() && !replay.draws.empty()))
        return;
    std::vector<GLuint> names(replay.textureSizes.size());
    glGenTextures(static_cast<GLsizei>(names.size()), names.data());
    for (size_t i = 0; i < names.size(); ++i) {
        const auto [w, h] = replay.textureSizes[i];
        // The pixels are made for a square of the longer side, so they cover the upload even when
        // width and height differ.
        const std::vector<uint8_t> pixels = SeededRgba(std::max(w, h), static_cast<uint8_t>(i));
        glBindTexture(GL_TEXTURE_2D, names[i]);
        // The default minifying filter expects mipmaps. With only level 0 uploaded, the texture
        // would count as incomplete and not be applied.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    const HDC dc = frame.Module().m_Device.m_hDC;
    for (auto _ : state) {
        ClearPlainGLFrame(kWidth, kHeight);
        SetPlainGLDrawState();
        // Client arrays are read when each draw is issued, so the vertices must stay in place
        // throughout the loop.
        const PlainVertex* base = replay.vertices.data();
        glVertexPointer(3, GL_FLOAT, sizeof(PlainVertex), &base->x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PlainVertex), base->rgba.data());
        glTexCoordPointer(2, GL_FLOAT, sizeof(PlainVertex), &base->u);
        // One bind and one call per recorded draw, without merging neighbours, keeps the number of
        // draws equal to the level's.
        for (const PlainDraw& draw : replay.draws) {
            glBindTexture(GL_TEXTURE_2D, names[draw.texture]);
            glDrawArrays(draw.mode, draw.first, draw.count);
        }
        PresentPlainGLFrame(dc);
    }
    state.counters["draws"] = static_cast<double>(replay.draws.size());
    glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
}

} // namespace

// UseRealTime also adds "/real_time" to the reported names, which is why the goals below spell
// them that way.
BENCHMARK(BM_ClickScoreThroughDX81)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClickScoreThroughGLModule)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClickScorePlainGL)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goals: each module within 1.2 of the plain draws, in real time and in this thread's CPU time.
BENCH_MODULE_RATIOS("click-score board", "BM_ClickScoreThroughDX81/real_time", "BM_ClickScoreThroughGLModule/real_time",
                    "BM_ClickScorePlainGL/real_time");
