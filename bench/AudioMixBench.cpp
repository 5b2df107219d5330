// The software mixer: 32 looping voices into 10 seconds of 44.1 kHz stereo, against a loop that
// only adds up the same samples with no interpolation, gain or float conversion.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <algorithm>
#include <ctime>
#include <random>
#include <vector>

#include "platform/dsound/DSoundMixer.h"

namespace {

constexpr size_t kVoices = 32;
constexpr size_t kAudioSeconds = 10;
constexpr size_t kFrames = kAudioSeconds * DSOUND_OUTPUT_RATE;
// The last block is shorter: 441000 frames make 1722 blocks of 256 and one of 168.
constexpr size_t kBlockFrames = 256;

// Half mono, half stereo, 16-bit noise at the output rate; loop lengths of 0.25 s to 1 s differ so
// the wraps fall at different frames.
struct Voices {
    Voices()
    {
        // A fixed seed gives both benchmarks the same noise.
        std::mt19937 engine(5489);
        std::uniform_int_distribution<int> sample(-32768, 32767);
        samples.resize(kVoices);
        // Sized before the loop, because pointers to the elements are collected below and a later
        // growth would leave them dangling.
        voices.resize(kVoices);
        for (size_t i = 0; i < kVoices; ++i) {
            DSoundVoice& voice = voices[i];
            voice.nChannels = i % 2 == 0 ? 1 : 2;
            // Lengths run from 11025 frames for the first voice to 42025 for the last. A stereo
            // frame holds two samples, hence the multiplication below.
            voice.nFrames = static_cast<uint32_t>(DSOUND_OUTPUT_RATE / 4 + i * 1000);
            samples[i].resize(static_cast<size_t>(voice.nFrames) * voice.nChannels);
            for (int16_t& s : samples[i])
                s = static_cast<int16_t>(sample(engine));
            voice.pData = reinterpret_cast<const uint8_t*>(samples[i].data());
            // Spreads the voices from -4800 to 4500 in steps of 300, so their left and right gains
            // differ.
            PanGains(static_cast<int32_t>(i * 300) - 4800, &voice.fGainLeft, &voice.fGainRight);
            voice.fGainLeft *= GainFromMillibels(-1500);
            voice.fGainRight *= GainFromMillibels(-1500);
            voice.bPlaying = true;
            voice.bLooping = true;
            pointers.push_back(&voice);
        }
    }
    std::vector<std::vector<int16_t>> samples;
    std::vector<DSoundVoice> voices;
    std::vector<DSoundVoice*> pointers;
};

// The library's inverted rate counters print a seconds suffix, so the CPU time is taken here to
// give a plain number of milliseconds.
void SetAudioCounter(benchmark::State& state, std::clock_t start)
{
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    // Each iteration mixes ten seconds: 500 ms of CPU time over 5 iterations is 500 / 50 = 10 ms
    // per audio second.
    state.counters["ms_per_audio_second"] = cpuMs / (static_cast<double>(state.iterations()) * kAudioSeconds);
}

void BM_MixVoices(benchmark::State& state)
{
    Voices voices;
    std::vector<int16_t> out(2 * kFrames);
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        MixVoices(voices.pointers, out.data(), kFrames, DSOUND_OUTPUT_RATE, 1.0f);
        // Makes the compiler treat the output as used, so that it cannot drop the work.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetAudioCounter(state, start);
}

void BM_SumSamples(benchmark::State& state)
{
    Voices voices;
    std::vector<int16_t> out(2 * kFrames);
    // Lives outside the timed loop, so each voice carries on where the previous block or iteration
    // left it.
    std::vector<uint32_t> cursor(kVoices, 0);
    // 32 voices of at most 32768 in magnitude sum to 1048576, far within 32 bits, so clamping can
    // wait until the end.
    int32_t acc[2 * kBlockFrames];
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        // This start is a frame index and hides the clock value of the same name, which is visible
        // again after the loop.
        for (size_t start = 0; start < kFrames; start += kBlockFrames) {
            const size_t block = std::min(kBlockFrames, kFrames - start);
            std::fill(acc, acc + 2 * block, 0);
            for (size_t v = 0; v < kVoices; ++v) {
                const DSoundVoice& voice = voices.voices[v];
                const int16_t* data = voices.samples[v].data();
                const bool stereo = voice.nChannels == 2;
                uint32_t frame = cursor[v];
                for (size_t i = 0; i < block; ++i) {
                    const int16_t* s = data + static_cast<size_t>(frame) * voice.nChannels;
                    acc[2 * i] += s[0];
                    // A mono voice adds its one sample to both sides.
                    acc[2 * i + 1] += s[stereo ? 1 : 0];
                    if (++frame == voice.nFrames)
                        frame = 0;
                }
                cursor[v] = frame;
            }
            int16_t* dst = out.data() + 2 * start;
            for (size_t i = 0; i < 2 * block; ++i)
                dst[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetAudioCounter(state, start);
}

} // namespace

BENCHMARK(BM_MixVoices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumSamples)->Unit(benchmark::kMillisecond);

// The strings have to match the benchmark functions' names, so a rename must be made here too.
BENCH_RATIO("mix/floor", "BM_MixVoices", "BM_SumSamples");
