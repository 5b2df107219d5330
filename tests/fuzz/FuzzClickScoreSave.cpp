// Reads each input as the saved part of a click-and-score level (the level base's record 2, the
// slots, the score, the won flag and the round-lost text) on a fixed level of six cells, in a
// grid of 3 x 2 places when the first byte is odd; then plays a few frames, clicks and saves it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Random.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/ClickScoreLevel.h"
#include "tests/fuzz/FuzzScreenWorld.h"
#include "tools/datakit/ClickScoreWriter.h"

namespace {

std::vector<uint8_t> LevelBody(bool grid)
{
    LayeredDefinition scene;
    scene.elements.push_back({0, 11, 0x01, -1, {512.0f, 384.0f, 0.0f}, 0.0f});
    ClickScoreLevelPart part;
    ClickScoreViewPart view;
    for (int32_t c = 0; c < 6; ++c) {
        const float x = 100.0f + 150.0f * static_cast<float>(c);
        scene.elements.push_back({0, 0, 0x03, -1, {x, 300.0f, 0.0f}, 40.0f});
        part.cells.push_back({c + 1, 1, {x, 300.0f, 0.0f}});
        view.cellKinds.push_back(c < 3 ? 0 : 1);
    }
    view.grid = grid ? 1 : 0;
    view.gridColumns = 3;
    view.gridRows = 2;
    view.kinds = {{-5, 10, 0xFFFF, 0.5f, 0.5f, {}, 0}, {0, -10, 0xFFFF, 0.0f, 0.0f, {}, 3}};
    part.views = {view};
    LevelCommonPart common;
    common.views.resize(1);
    std::vector<uint8_t> body;
    std::string error;
    SceneDescriptionWriter::AppendLayered(body, scene, error);
    LevelFileWriter::AppendCommon(body, common, error);
    ClickScoreWriter::AppendPart(body, part, error);
    return body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static FuzzScreenWorld screen;
    static CHiddenObjectsWorld world;
    static const std::vector<uint8_t> bodies[2] = {LevelBody(false), LevelBody(true)};
    WorldData* wd = screen.Data();
    wd->m_pGameData->m_pGameWorld = &world;
    SeedRandom(wd, 5489);
    CClickScoreLevel level(wd, 0);
    const std::vector<uint8_t>& body = bodies[data[0] & 1];
    CMemoryStream file(STREAM_READ, body.data(), body.size());
    if (level.Load() >= 0 && level.LoadFromRaw(&file) >= 0) {
        FuzzScreenWorld::GiveGroups(level.m_pDisplayObject, 7);
        FuzzScreenWorld::GiveGroups(level.m_pCollisionObject, 7);
        level.BuildGrid();
        level.StartPhase(PHASE_ENTER);
        CMemoryStream stream(STREAM_READ, data + 1, size - 1);
        if (level.LoadCurrent(&stream, 63) >= 0) {
            for (int frame = 0; frame < 40; ++frame) {
                if (frame % 3 == 0)
                    level.OnClick(100.0f + 50.0f * static_cast<float>(frame % 18), 300.0f);
                level.Move();
                level.Render();
            }
            SinkStream sink;
            level.SaveCurrent(&sink);
        }
    }
    level.Unload();
    screen.Forget();
    world.m_nRequestedLevel = -1;
    world.m_nRequestedView = -1;
    return 0;
}
