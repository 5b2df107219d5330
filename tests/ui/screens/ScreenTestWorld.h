// A world for screen tests without a display: the recording renderer reached through a world
// object, as screens reach theirs, a game state with identity camera matrices, the compiled-in
// game settings, and optionally a main archive built in a temporary folder.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/MemoryParameterFile.h"
#include "core/Stream.h"
#include "core/WorldData.h"
#include "tests/support/BufferStream.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/PakWriter.h"

// What a screen needs of the game around it, on a given world: a game state with identity camera
// matrices and the raw folder, the compiled-in game settings, and optionally a main archive
// built in a temporary folder.
class ScreenGameState {
public:
    explicit ScreenGameState(WorldData* worldData);
    ~ScreenGameState();
    ScreenGameState(const ScreenGameState&) = delete;
    ScreenGameState& operator=(const ScreenGameState&) = delete;

    GameData& Game() { return m_game; }
    const TempFolder& Folder() const { return m_folder; }
    // Writes the archive and opens it as the main archive, looked up with LookupEntry.
    void UseArchive(const PakWriter& pak);
    // Every lookup of the main archive goes through this one first, so that tests can count them.
    static int s_nLookups;

private:
    WorldData* m_pWorldData;
    GameData m_game{};
    CMemoryParameterFile m_gameParams;
    TempFolder m_folder;
};

// The recording renderer under a ScreenGameState. With an archive the renderer draws fake
// pictures, found by entry name.
class ScreenTestWorld {
public:
    ScreenTestWorld() : m_state(m_recording.Data()) {}

    WorldData* Data() { return m_recording.Data(); }
    CRecordingEngine& Engine() { return m_recording.Engine(); }
    GameData& Game() { return m_state.Game(); }
    const TempFolder& Folder() const { return m_state.Folder(); }
    void UseArchive(const PakWriter& pak);

private:
    CRecordingWorld m_recording;
    ScreenGameState m_state;
};
