// What the level tests stand on: the recording renderer with a game state and the compiled-in
// game settings, a game world (bare, never loaded) that the levels reach through the game state,
// a level kind with plain view records, and builders of level-file bodies.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/GameData.h"
#include "core/Random.h"
#include "game/levels/Hint.h"
#include "game/levels/Level.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Stars.h"
#include "game/world/HiddenObjectsWorld.h"
#include "tests/ui/screens/ScreenTestWorld.h"
#include "tools/datakit/LevelFileWriter.h"

using Bytes = std::vector<uint8_t>;

// A level kind with the common view record; its type and whether it is a mini-game are the test's.
class TestLevel : public CLevel {
public:
    TestLevel(WorldData* worldData, int32_t index, int32_t type = SCREEN_LEVEL_HIDDEN_OBJECTS)
        : CLevel(worldData, index)
    {
        m_nType = type;
    }
    RESULT CreateViews() override { return CreateViewsOf<CLevelView>(); }
    bool IsArrowsPhase() override { return m_nPhase == PHASE_ARROWS; }
    bool IsMiniGame() override { return miniGame; }

    bool miniGame = false;
};

// The body of a level file after its header: the layered definition, then the common part.
inline Bytes LevelBody(const LayeredDefinition& definition, const LevelCommonPart& part)
{
    Bytes out;
    std::string error;
    SceneDescriptionWriter::AppendLayered(out, definition, error);
    LevelFileWriter::AppendCommon(out, part, error);
    return out;
}

inline LayeredDefinition Elements(const std::vector<int32_t>& types)
{
    LayeredDefinition d;
    for (const int32_t type : types)
        d.elements.push_back({0, type, ELEMENT_SHOWN | ELEMENT_ACTIVE, -1, {0, 0, 0}, 0});
    return d;
}

class LevelTestWorld {
public:
    LevelTestWorld()
    {
        Game().m_pGameWorld = &m_world;
        m_world.m_fZoom = 1.0f;
        SeedRandom(Data(), 5489);
    }
    ~LevelTestWorld()
    {
        // The world deletes what it holds; the levels' meshes go with the renderer.
        Game().m_pGameWorld = nullptr;
    }

    WorldData* Data() { return m_screen.Data(); }
    GameData& Game() { return m_screen.Game(); }
    CRecordingEngine& Engine() { return m_screen.Engine(); }
    CHiddenObjectsWorld& World() { return m_world; }
    const TempFolder& Folder() const { return m_screen.Folder(); }
    // The main archive, with fake pictures found by entry name.
    void UseArchive(const PakWriter& pak) { m_screen.UseArchive(pak); }
    // The main archive of those pictures, each a fake square of its side.
    void UsePictures(std::initializer_list<std::pair<const char*, uint16_t>> pictures)
    {
        PakWriter pak;
        for (const auto& [name, side] : pictures) {
            pak.Add(name, std::string_view("p"));
            const std::string entry(name);
            Engine().m_fakePictures[std::u16string(entry.begin(), entry.end())] = {side, side, 32};
        }
        UseArchive(pak);
    }

    // Levels and tooltips owned by the world from then on.
    void SetLevels(std::vector<CLevel*> levels)
    {
        m_world.m_ppLevels = new CLevel*[levels.size()];
        for (size_t i = 0; i < levels.size(); ++i)
            m_world.m_ppLevels[i] = levels[i];
        m_world.m_nLevelCount = static_cast<uint32_t>(levels.size());
    }
    void SetTooltips(std::vector<CScreenLayeredTooltip*> tooltips)
    {
        m_world.m_ppTooltips = new CScreenLayeredTooltip*[tooltips.size()];
        for (size_t i = 0; i < tooltips.size(); ++i)
            m_world.m_ppTooltips[i] = tooltips[i];
        m_world.m_nTooltipCount = static_cast<uint32_t>(tooltips.size());
    }
    // A screen's element array of the types given, all SHOWN and ACTIVE.
    static void GiveElements(CScreenLayered& screen, const std::vector<int32_t>& types)
    {
        screen.m_nElements = static_cast<uint32_t>(types.size());
        screen.m_pElements = std::make_unique<CScreenElement[]>(types.size());
        for (size_t i = 0; i < types.size(); ++i) {
            screen.m_pElements[i] = CScreenElement{};
            screen.m_pElements[i].m_nType = types[i];
            screen.m_pElements[i].m_dwFlags = ELEMENT_SHOWN | ELEMENT_ACTIVE;
        }
    }

private:
    ScreenTestWorld m_screen;
    CHiddenObjectsWorld m_world;
};
