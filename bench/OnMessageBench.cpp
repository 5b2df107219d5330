// The game world's OnMessage over 100,000 recorded mouse messages of play (hovering, clicks on the
// scene and on the bars, drags that pan the scene, wheel steps) on a hidden-object level, against
// the same messages through the framework's CWorld::OnMessage alone, which only keeps the input
// state. A record, not a goal: the ratio shows what the routing costs beside that bookkeeping,
// which a change can be seen to move.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <cstdint>
#include <vector>

#include "core/MathHelper.h"
#include "core/World.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/Hint.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"

namespace {

constexpr size_t kMessages = 100000;

// Every click finds something, so that each one is routed the whole way.
class FindingLevel : public CHiddenObjectsLevel {
public:
    using CHiddenObjectsLevel::CHiddenObjectsLevel;
    RESULT OnClick(float, float) override { return 0; }
};

WorldMessage Mouse(UINT message, int x, int y, WPARAM keys = 0)
{
    return WorldMessage{nullptr, message, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y))};
}

// A pointer's session, gesture after gesture: hovering, a click in the scene, a drag of 20 moves,
// a click on the bar at the bottom, a wheel step.
std::vector<WorldMessage> Recording()
{
    std::vector<WorldMessage> messages;
    messages.reserve(kMessages);
    uint32_t seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    while (messages.size() < kMessages) {
        int x = 100 + next(800), y = 50 + next(550);
        for (int i = 0; i < 10; ++i)
            messages.push_back(Mouse(WM_MOUSEMOVE, x += next(7) - 3, y += next(7) - 3));
        messages.push_back(Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON));
        messages.push_back(Mouse(WM_LBUTTONUP, x, y));
        messages.push_back(Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON));
        for (int i = 0; i < 20; ++i)
            messages.push_back(Mouse(WM_MOUSEMOVE, x += next(9) - 4, y += next(9) - 4, MK_LBUTTON));
        messages.push_back(Mouse(WM_LBUTTONUP, x, y));
        messages.push_back(Mouse(WM_LBUTTONDOWN, x, 740, MK_LBUTTON));
        messages.push_back(Mouse(WM_LBUTTONUP, x, 740));
        messages.push_back(WorldMessage{nullptr, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(next(2) ? 120 : -120)),
                                        MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y))});
    }
    messages.resize(kMessages);
    return messages;
}

// A world in play on a 2048 x 1536 scene beside a menubar and above a toolbar, with the hint and
// one tooltip, on the 1024 x 768 layout. It needs no renderer: only the maths helper is given.
struct PlayWorld {
    PlayWorld()
    {
        WorldData* wd = world.m_pWorldData;
        wd->m_pMathHelper = world.m_pMathHelper = new CMathHelper();
        wd->m_wVirtualWidth = wd->m_wRealWidth = 1024;
        wd->m_wVirtualHeight = wd->m_wRealHeight = 768;
        auto* level = new FindingLevel(wd, 0);
        level->m_fRefWidth = 2048.0f;
        level->m_fRefHeight = 1536.0f;
        world.m_ppLevels = new CLevel*[1];
        world.m_ppLevels[0] = level;
        world.m_nLevelCount = 1;
        world.m_nCurrentLevel = 0;
        world.m_pToolbar = new CToolbar(wd);
        world.m_pToolbar->m_fMenubarWidth = 96.0f;
        world.m_pToolbar->m_fBarHeight = 112.0f;
        world.m_pHint = new CHint(wd);
        world.m_ppTooltips = new CScreenLayeredTooltip*[1];
        world.m_ppTooltips[0] = new CScreenLayeredTooltip(wd, 0);
        world.m_nTooltipCount = 1;
        world.m_GameData.m_fMaxZoomRatio = 2.0f;
        world.m_GameData.m_nAbuseOverClick = 3;
        world.m_GameData.m_fAbuseUnderSeconds = 1.0f;
        world.m_nState = STATE_PLAY;
    }
    // Each pass starts from the same camera, with no change of screen waiting.
    void Rewind()
    {
        world.m_vCameraPos = CVector3(-512.0f, -384.0f, 0.0f);
        world.m_fZoom = 1.0f;
        world.m_nNextState = STATE_NONE;
        world.m_fAbuseTimer = 30.0f;
    }

    CHiddenObjectsWorld world;
};

const std::vector<WorldMessage>& Messages()
{
    static const std::vector<WorldMessage> messages = Recording();
    return messages;
}

void BM_GameWorldOnMessage(benchmark::State& state)
{
    PlayWorld play;
    for (auto _ : state) {
        play.Rewind();
        for (const WorldMessage& message : Messages())
            benchmark::DoNotOptimize(play.world.OnMessage(message));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kMessages));
}

void BM_FrameworkOnMessageFloor(benchmark::State& state)
{
    PlayWorld play;
    for (auto _ : state) {
        play.Rewind();
        for (const WorldMessage& message : Messages())
            benchmark::DoNotOptimize(play.world.CWorld::OnMessage(message));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kMessages));
}

BENCHMARK(BM_GameWorldOnMessage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameworkOnMessageFloor)->Unit(benchmark::kMillisecond);

} // namespace

BENCH_RATIO("OnMessage/CWorld::OnMessage floor, 100,000 mouse messages in play", "BM_GameWorldOnMessage",
            "BM_FrameworkOnMessageFloor");
