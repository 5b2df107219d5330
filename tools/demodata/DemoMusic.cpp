#include "tools/demodata/DemoMusic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/datakit/WavWriter.h"

namespace {

constexpr uint32_t RATE = 22050;
constexpr uint32_t BEAT = RATE / 2; // 120 beats a minute
constexpr int BEATS = 16;
constexpr double PI = 3.14159265358979323846;

// A minor pentatonic, then 0 for a rest.
constexpr std::array<double, BEATS> MELODY = {440.00, 523.25, 587.33, 659.25, 783.99, 659.25, 587.33, 0.0,
                                              523.25, 587.33, 659.25, 880.00, 783.99, 659.25, 523.25, 0.0};
// One note a bar.
constexpr std::array<double, BEATS / 4> BASS = {110.00, 87.31, 130.81, 98.00};

// Adds one note of the given length at start: a fundamental and a soft octave, rising over 10 ms,
// decaying, and faded out over its last 20 ms.
void AddNote(std::vector<double>& mix, uint32_t start, uint32_t length, double frequency, double level)
{
    const uint32_t attack = RATE / 100;
    const uint32_t release = RATE / 50;
    for (uint32_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / RATE;
        double envelope = std::exp(-3.0 * i / length);
        if (i < attack)
            envelope *= static_cast<double>(i) / attack;
        if (length - i < release)
            envelope *= static_cast<double>(length - i) / release;
        const double wave = std::sin(2.0 * PI * frequency * t) + 0.3 * std::sin(4.0 * PI * frequency * t);
        mix[start + i] += level * envelope * wave;
    }
}

} // namespace

bool BuildDemoMusic(std::vector<uint8_t>& bytes, std::string& error)
{
    std::vector<double> mix(static_cast<size_t>(BEAT) * BEATS, 0.0);
    for (int beat = 0; beat < BEATS; ++beat)
        if (MELODY[beat] > 0.0)
            AddNote(mix, beat * BEAT, BEAT, MELODY[beat], 0.35);
    for (size_t bar = 0; bar < BASS.size(); ++bar)
        AddNote(mix, static_cast<uint32_t>(bar) * 4 * BEAT, 4 * BEAT, BASS[bar], 0.3);

    std::vector<int16_t> samples(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        samples[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i], -1.0, 1.0) * 32767.0));

    WavWriter writer(WavFormat::Pcm(1, RATE, 16));
    writer.SetSamples16(samples);
    return writer.Build(bytes, error);
}
