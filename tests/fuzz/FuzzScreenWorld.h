// The world the screen fuzz targets run in: the recording renderer, an empty game state with
// identity camera matrices, and a stream that swallows writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/GameData.h"
#include "core/Stream.h"
#include "engine/render/3DObject.h"
#include "tests/support/RecordingEngine.h"

class FuzzScreenWorld {
public:
    FuzzScreenWorld()
    {
        WorldData* wd = m_recording.Data();
        wd->m_pGameData = &m_game;
        wd->m_dTimeFactor = 1.0;
        wd->m_pMathHelper->MatrixIdentity(&m_game.m_mtxScene);
        wd->m_pMathHelper->MatrixIdentity(&m_game.m_mtxFitOffset);
    }
    FuzzScreenWorld(const FuzzScreenWorld&) = delete;
    FuzzScreenWorld& operator=(const FuzzScreenWorld&) = delete;

    WorldData* Data() { return m_recording.Data(); }
    CRecordingEngine& Engine() { return m_recording.Engine(); }
    // What the renderer recorded for one input; dropped before the next, so that the record
    // does not grow over a run.
    void Forget()
    {
        m_recording.Engine().m_draws.clear();
        m_recording.Engine().m_calls.clear();
    }

    // groups groups of quads, the last one index short, so that readers of the groups meet
    // every shape of record.
    static void GiveGroups(C3DObject* mesh, uint32_t groups)
    {
        if (!groups || mesh->Create(groups, 4 * groups, 4 * groups) < 0)
            return;
        mesh->Lock();
        for (uint32_t v = 0; v < 4 * groups; ++v)
            mesh->SetVertex(v, float(v % 2) * 100, float(v % 4 / 2) * 100, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
        for (uint32_t g = 0; g < groups; ++g) {
            const auto first = static_cast<int32_t>(4 * g);
            mesh->SetGroup(static_cast<int32_t>(g), 0, 4 * static_cast<int32_t>(groups), first, g + 1 == groups ? 4 : 3,
                           1, PRIMITIVE_TRIANGLE_LIST, 0, -1);
        }
        mesh->Finalize(false);
    }

private:
    CRecordingWorld m_recording;
    GameData m_game{};
};

class SinkStream : public CStream {
public:
    SinkStream() : CStream(STREAM_WRITE) {}
    RESULT Open() override { return 0; }
    RESULT Close() override { return 0; }
    bool Write(const void*, size_t size, size_t count) override
    {
        m_nBytes += size * count;
        return true;
    }
    size_t m_nBytes = 0;
};
