// Stand-in of the hidden-object level until it is built: the level kind and its view record, as
// far as the game world reads them; its phases advance to nothing and its quiz draws nothing.
#pragma once

#include "game/levels/Level.h"

inline constexpr int PHASE_RECORDS = 4; // phases 0 to 3, one per object type searched

// A phase of a view: the time it adds in timed mode and the phase that follows it.
struct CLevelPhase {
    int32_t m_nExtraSeconds = 0;
    int32_t m_nNextPhase = 0;
};

struct CHiddenObjectsView : CLevelView {
    int32_t m_nFirstPhase = 0;
    CLevelPhase m_aPhases[PHASE_RECORDS];
};

class CHiddenObjectsLevel : public CLevel {
public:
    CHiddenObjectsLevel(WorldData* worldData, int32_t index);

    // Leaves the current phase for what its record names (the first phase on entering): nothing
    // happens yet, 0.
    virtual RESULT AdvancePhase(bool enter, const CLevelPhase* phase);
    // The quiz and its clicks: 0.
    RESULT RenderQuiz();

    RESULT CreateViews() override { return CreateViewsOf<CHiddenObjectsView>(); }
    bool IsArrowsPhase() override { return m_nPhase == PHASE_ARROWS; }
    bool IsMiniGame() override { return false; }
};
