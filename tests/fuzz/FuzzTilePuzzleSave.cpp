// Reads each input as a tile puzzle's saved part of a profile on a fixed 3 x 3 level (slide,
// both axes, swap and turn), then plays the board it left: frames, clicks on every cell, a drag,
// the preview and a save.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Random.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/TilePuzzleLevel.h"
#include "tests/fuzz/FuzzScreenWorld.h"
#include "tools/datakit/TilePuzzleWriter.h"

namespace {

// Builds a valid level body once, loads it into a new level for each input and lets only the saved
// part vary. The level is entered before the record is read, so the record lands on a board
// already in play. Screen and world are static and outlive the level, which is why each full run
// ends by dropping the recorded draws and the world's pending requests.
std::vector<uint8_t> FixtureLevel()
{
    LayeredDefinition scene;
    scene.elements.push_back({0, 11, 0x01, -1, {50, 50, 0}, 50});
    scene.elements.push_back({0, 12, 0x01, -1, {50, 50, 0}, 50});
    TilePuzzleButtons buttons;
    // Indexes into scene.elements above: 0 is the background and 1 the board, while -1 leaves
    // every button without an element.
    buttons.backgroundElement = 0;
    buttons.boardElement = 1;
    buttons.elements.fill(-1);
    LevelCommonPart common;
    common.views.resize(1);
    TilePuzzleViewPart view;
    view.blankTile = 8;
    view.modes = 0x37;
    view.shuffleMoves = 4;
    std::vector<uint8_t> body;
    std::string error;
    // The order is the file's layout and must stay as it is: layered definition, common part,
    // buttons, then one view part to match the single view in common.
    SceneDescriptionWriter::AppendLayered(body, scene, error);
    LevelFileWriter::AppendCommon(body, common, error);
    TilePuzzleWriter::AppendButtons(body, buttons);
    TilePuzzleWriter::AppendView(body, view, error);
    return body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScreenWorld screen;
    static CHiddenObjectsWorld world;
    static const std::vector<uint8_t> fixture = FixtureLevel();
    WorldData* wd = screen.Data();
    wd->m_pGameData->m_pGameWorld = &world;
    for (WorldData* each : {wd, world.m_pWorldData})
        if (each) {
            each->m_wRealWidth = 1024;
            each->m_wRealHeight = 768;
        }
    // The same seed every time makes an input replay identically, whatever ran before it.
    SeedRandom(wd, 5489);
    CTilePuzzleLevel level(wd, 0);
    CMemoryStream file(STREAM_READ, fixture.data(), fixture.size());
    if (level.Load() < 0 || level.LoadFromRaw(&file) < 0)
        return 0;
    level.m_nStarCount = 0;
    level.m_pStarList.reset();
    FuzzScreenWorld::GiveGroups(level.m_pDisplayObject, 2);
    level.BuildTiles();
    level.StartPhase(PHASE_ENTER);
    CMemoryStream stream(STREAM_READ, data, size);
    if (level.LoadCurrent(&stream, 63) >= 0) {
        level.Render();
        for (int cell = 0; cell < 9; ++cell) {
            // Centres of a 3 x 3 grid over 0 to 100: cell 5 is column 2, row 1, so x = 16.7 + 66.7
            // = 83.3 and y = 50. The drag of 40 is longer than a cell's 33.3, so it ends in the
            // next column, or beyond the grid from the last one.
            const float x = 100.0f / 6 + 100.0f / 3 * static_cast<float>(cell % 3);
            const float y = 100.0f / 6 + 100.0f / 3 * static_cast<float>(cell / 3);
            level.OnClick(x, y);
            level.OnMouseDown(x, y);
            level.OnMouseMove(x + 40.0f, y, CVector3{});
            level.Render();
            level.OnMouseUp(x + 40.0f, y);
        }
        level.UseHint();
        level.Move();
        level.RenderSolution();
        SinkStream sink;
        level.SaveCurrent(&sink);
    }
    level.Unload();
    screen.Forget();
    world.m_nRequestedLevel = -1;
    world.m_nNextState = STATE_NONE;
    return 0;
}
