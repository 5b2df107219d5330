// Peak memory of the whole demo played as a player plays it (the logos, the menu, a new story
// through the study, the mini-games and the garden to the outro, and back to the menu), headless
// on the Direct3D 8 module's null back end so that no GL driver keeps copies, the audio module on
// SDL's silent driver.
//
// Measured: the process's peak resident size (its high-water mark, reset just before the world's
// Load) less the resident size then, against the decoded assets alive at the frame of that peak,
// counted from the modules' own resource lists: the textures' texels as the device holds them
// (the main font's pages apart), the meshes' vertex and index buffers, and the sounds' PCM. The
// floor is those assets; the goal is at most 1.5 times them. The table also gives where the
// growth lies (anonymous or file-backed pages, the allocator's bytes in use and kept free) and
// the frame the null back end keeps in place of the device's, which a second figure leaves out.
// A memory figure wants one play: the benchmark runs one iteration.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "engine/audio/SoundDS8.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "engine/d3d8/3DObjectDX81.h"
#include "engine/d3d8/3DObjectIndexDX81.h"
#include "engine/d3d8/3DTextureDX81.h"
#include "tests/e2e/DemoPlay.h"
#include "tests/support/ProcessStatus.h"

namespace {

// The high-water mark brought down to the resident size now.
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

struct Assets {
    int64_t pixels = 0; // texels of the textures but the font's
    int64_t meshes = 0; // vertex and index buffers
    int64_t pcm = 0;    // the sounds' buffers
    int64_t fonts = 0;  // texels of the main font's pages
    int64_t Total() const { return pixels + meshes + pcm + fonts; }
};

// What the renderer's and the audio module's lists hold now. Every list is walked with its own
// cursor, which is free between frames.
Assets AssetsAlive(CHiddenObjectsWorld& world)
{
    Assets assets;
    std::set<const C3DTexture*> pages;
    if (CVorelFont* font = world.m_pMainFont; font && font->m_pObject)
        for (uint32_t group = 0; group < font->m_pObject->m_nGroups; ++group)
            pages.insert(font->GetTexture(static_cast<int32_t>(group)));
    C3DEngine& engine = *world.m_p3DEngine;
    for (uintptr_t v = engine.m_plistTextures.GetFirst(); v; v = engine.m_plistTextures.GetNext()) {
        const auto* texture = dynamic_cast<const C3DTextureDX81*>(reinterpret_cast<C3DTexture*>(v));
        if (!texture || !texture->m_pTexture)
            continue;
        const IDirect3DSurface8& level = texture->m_pTexture->Level();
        (pages.contains(texture) ? assets.fonts : assets.pixels) += int64_t{level.Pitch()} * level.Height();
    }
    for (uintptr_t v = engine.m_plistObjects.GetFirst(); v; v = engine.m_plistObjects.GetNext())
        if (const auto* mesh = dynamic_cast<const C3DObjectDX81*>(reinterpret_cast<C3DObject*>(v));
            mesh && mesh->m_pVertexBuffer)
            assets.meshes += mesh->m_pVertexBuffer->Length();
    for (uintptr_t v = engine.m_plistObjectsIndex.GetFirst(); v; v = engine.m_plistObjectsIndex.GetNext())
        if (const auto* index = dynamic_cast<const C3DObjectIndexDX81*>(reinterpret_cast<C3DObjectIndex*>(v));
            index && index->m_pIndexBuffer)
            assets.meshes += index->m_pIndexBuffer->Length();
    if (CAudioEngine* audio = world.m_pAudioEngine)
        for (uintptr_t v = audio->m_listSounds.GetFirst(); v; v = audio->m_listSounds.GetNext())
            if (const auto* sound = dynamic_cast<const CSoundDS8*>(reinterpret_cast<CSound*>(v)))
                assets.pcm += sound->m_nBufferBytes;
    return assets;
}

// The process as the kernel and the allocator see it at a moment.
struct Resident {
    int64_t hwm = 0;      // the high-water mark
    int64_t anon = 0;     // anonymous resident bytes: the heap, stacks, libraries' data
    int64_t file = 0;     // file-backed resident bytes: code and read-only data paged in
    int64_t heapUsed = 0; // bytes the allocator has handed out
    int64_t heapFree = 0; // bytes it keeps free in its heap, still resident or not
};

Resident ResidentNow()
{
    const struct mallinfo2 heap = mallinfo2();
    return {ProcessStatusBytes("VmHWM"), ProcessStatusBytes("RssAnon"), ProcessStatusBytes("RssFile"),
            static_cast<int64_t>(heap.uordblks + heap.hblkhd), static_cast<int64_t>(heap.fordblks)};
}

struct Rise {
    int frame;
    Resident resident;
    Assets assets;
};

// The frame the null back end keeps for the device, one colour a pixel: on a display it is the
// driver's.
int64_t DeviceFrameBytes(CHiddenObjectsWorld& world)
{
    const auto* engine = dynamic_cast<const C3DEngineDX81*>(world.m_p3DEngine);
    IDirect3DDevice8* device = engine ? engine->m_Device.m_pDevice : nullptr;
    IDirect3DSurface8* frame = nullptr;
    if (!device || device->GetRenderTarget(&frame) != D3D_OK)
        return 0;
    const int64_t bytes = int64_t{frame->Width()} * frame->Height() * int64_t{sizeof(D3DCOLOR)};
    frame->Release();
    return bytes;
}

struct PeakMemory {
    int64_t beforeLoad = -1; // resident bytes just before Load
    Resident atLoad;         // then
    Rise peak{};             // the frame the high-water mark reached the peak in
    int64_t deviceFrame = 0;
};

// The demo played once, the high-water mark read after every frame, and the assets alive kept for
// each frame it rose in. The peak is reached in the first of those frames within 1 % of the final
// mark: from there the resident size stands on a plateau, and the rises of a few pages later on,
// where the allocator found no freed room for a small block, make no other peak.
bool PlayMeasured(PeakMemory& measured, std::string& error)
{
    DemoPlay play(ScriptedPlayer::Renderer::NULL_BACKEND);
    play.m_demo.UseAudio();
    ScriptedPlayer& player = play.m_player;
    std::vector<Rise> rises;
    player.m_fnBeforeLoad = [&] {
        malloc_trim(0); // what the demo's making freed is not held
        measured.beforeLoad = ProcessStatusBytes("VmRSS");
        if (!ResetPeak())
            error = "the high-water mark cannot be reset";
        measured.atLoad = ResidentNow();
    };
    player.m_fnAfterFrame = [&] {
        const Resident now = ResidentNow();
        if (now.hwm > (rises.empty() ? measured.atLoad.hwm : rises.back().resident.hwm))
            rises.push_back({player.FrameNumber(), now, AssetsAlive(player.World())});
    };
    play.BeginAtLogo();
    if (!::testing::Test::HasFatalFailure())
        play.PlayThrough();
    player.m_fnAfterFrame = nullptr;
    measured.deviceFrame = DeviceFrameBytes(player.World());
    if (::testing::Test::HasFailure())
        error = "the demo was not played through";
    else if (player.State() != STATE_MENU)
        error = "the play did not end at the menu";
    if (!error.empty() || rises.empty() || measured.beforeLoad <= 0)
        return false;
    const int64_t top = rises.back().resident.hwm;
    for (const Rise& rise : rises)
        if (rise.resident.hwm * 100 >= top * 99) {
            measured.peak = rise;
            measured.peak.resident.hwm = top;
            break;
        }
    return measured.peak.assets.Total() > 0;
}

void BM_DemoPeakMemory(benchmark::State& state)
{
    for (auto _ : state) {
        PeakMemory measured;
        std::string error;
        if (!PlayMeasured(measured, error)) {
            state.SkipWithError(error.empty() ? "nothing measured" : error.c_str());
            return;
        }
        const Assets& assets = measured.peak.assets;
        const Resident& peak = measured.peak.resident;
        const Resident& load = measured.atLoad;
        const auto bytes = [](int64_t value) {
            return benchmark::Counter(static_cast<double>(value), benchmark::Counter::kDefaults,
                                      benchmark::Counter::kIs1024);
        };
        state.counters["rss_before_load"] = bytes(measured.beforeLoad);
        state.counters["rss_peak"] = bytes(peak.hwm);
        state.counters["rss_growth"] = bytes(peak.hwm - measured.beforeLoad);
        state.counters["device_frame"] = bytes(measured.deviceFrame);
        state.counters["rss_growth_less_device"] = bytes(peak.hwm - measured.beforeLoad - measured.deviceFrame);
        state.counters["anon_growth"] = bytes(peak.anon - load.anon);
        state.counters["file_growth"] = bytes(peak.file - load.file);
        state.counters["heap_used_growth"] = bytes(peak.heapUsed - load.heapUsed);
        state.counters["heap_free"] = bytes(peak.heapFree);
        state.counters["peak_frame"] = measured.peak.frame;
        state.counters["pixels"] = bytes(assets.pixels);
        state.counters["meshes"] = bytes(assets.meshes);
        state.counters["pcm"] = bytes(assets.pcm);
        state.counters["fonts"] = bytes(assets.fonts);
        state.counters["assets"] = bytes(assets.Total());
    }
}

} // namespace

BENCHMARK(BM_DemoPeakMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Goal: at most 1.5. The second figure leaves out the null back end's frame, which stands for the
// device's own.
BENCH_COUNTER_RATIO("peak resident growth / assets alive at the peak, the demo played through",
                    "BM_DemoPeakMemory/iterations:1/real_time", "rss_growth", "assets");
BENCH_COUNTER_RATIO("peak resident growth less the device's frame / assets alive at the peak",
                    "BM_DemoPeakMemory/iterations:1/real_time", "rss_growth_less_device", "assets");
