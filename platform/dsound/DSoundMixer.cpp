/*
 * Mixes PCM voices into interleaved 16-bit stereo. MixVoices cuts the output into blocks of up to
 * 256 frames, clears a float accumulator for each, lets MixOne add the voices one after another,
 * then scales and clips the sums. MixOne skips voices that cannot play and picks one of two loops:
 * MixVoiceUnscaled for a straight copy at the output rate, MixVoice for resampling by linear
 * interpolation. Both loops keep the play cursor and bPlaying in the voice itself, so a sound
 * carries on from block to block and from call to call.
 */
#include "platform/dsound/DSoundMixer.h"

#include <algorithm>
#include <cmath>

namespace {

// Frames mixed per pass, so the float accumulator stays on the stack of the callback thread.
constexpr size_t kBlockFrames = 256;
constexpr float kFraction = 1.0f / 4294967296.0f;

// Scales a stored sample to about -1..1: 8-bit data is unsigned with its zero at 128, 16-bit data
// is signed and little-endian. The bytes are joined one by one, so p needs no alignment.
template <int Bits> float Sample(const uint8_t* p)
{
    if constexpr (Bits == 8)
        return (static_cast<float>(p[0]) - 128.0f) * (1.0f / 128.0f);
    else
        return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)))) * (1.0f / 32768.0f);
}

// Adds up to frames frames of one voice into acc; a voice that runs out without looping stops
// there with its cursor back at 0.
template <int Channels, int Bits> void MixVoice(DSoundVoice& voice, float* acc, size_t frames, uint64_t step)
{
    constexpr size_t kFrameBytes = static_cast<size_t>(Channels) * (Bits / 8);
    constexpr size_t kSampleBytes = Bits / 8;
    const uint64_t end = static_cast<uint64_t>(voice.nFrames) << 32;
    const uint8_t* data = voice.pData;
    // MixOne has turned away empty voices, so this cannot wrap and the modulo below never divides
    // by 0.
    const uint32_t last = voice.nFrames - 1;
    for (size_t i = 0; i < frames; ++i) {
        // Tested before a frame is read, so a voice that ends exactly with the block keeps
        // bPlaying until the next pass.
        if (voice.nPosition >= end) {
            if (!voice.bLooping) {
                voice.bPlaying = false;
                voice.nPosition = 0;
                return;
            }
            // The modulo keeps the fraction, so a loop does not drift: 10.25 in a 10-frame voice
            // goes on at 0.25.
            voice.nPosition %= end;
        }
        const uint32_t index = static_cast<uint32_t>(voice.nPosition >> 32);
        const float t = static_cast<float>(static_cast<uint32_t>(voice.nPosition)) * kFraction;
        // The last frame blends into the first when looping; otherwise it is held, so nothing is
        // read past the data.
        const uint32_t next = index < last ? index + 1 : (voice.bLooping ? 0 : index);
        const uint8_t* a = data + static_cast<size_t>(index) * kFrameBytes;
        const uint8_t* b = data + static_cast<size_t>(next) * kFrameBytes;
        float left = Sample<Bits>(a);
        left += (Sample<Bits>(b) - left) * t;
        float right = left;
        if constexpr (Channels == 2) {
            right = Sample<Bits>(a + kSampleBytes);
            right += (Sample<Bits>(b + kSampleBytes) - right) * t;
        }
        acc[2 * i] += left * voice.fGainLeft;
        acc[2 * i + 1] += right * voice.fGainRight;
        voice.nPosition += step;
    }
}

// MixVoice for a voice at the output rate standing on a whole frame: every output frame is one
// stored frame as it is, so the frames up to the end of the data go in one run without
// interpolation (which would add nothing at a fraction of 0).
template <int Channels, int Bits> void MixVoiceUnscaled(DSoundVoice& voice, float* acc, size_t frames)
{
    constexpr size_t kFrameBytes = static_cast<size_t>(Channels) * (Bits / 8);
    constexpr size_t kSampleBytes = Bits / 8;
    const float gainLeft = voice.fGainLeft, gainRight = voice.fGainRight;
    size_t i = 0;
    while (i < frames) {
        if (voice.nPosition >> 32 >= voice.nFrames) {
            if (!voice.bLooping) {
                voice.bPlaying = false;
                voice.nPosition = 0;
                return;
            }
            voice.nPosition %= static_cast<uint64_t>(voice.nFrames) << 32;
        }
        const auto index = static_cast<uint32_t>(voice.nPosition >> 32);
        // Stops at whichever comes first, the block or the data: a looping 100-frame voice fills
        // 256 frames in runs of 100, 100 and 56.
        const size_t run = std::min<size_t>(frames - i, voice.nFrames - index);
        const uint8_t* frame = voice.pData + static_cast<size_t>(index) * kFrameBytes;
        float* out = acc + 2 * i;
        for (size_t k = 0; k < run; ++k) {
            const float left = Sample<Bits>(frame + k * kFrameBytes);
            const float right = Channels == 2 ? Sample<Bits>(frame + k * kFrameBytes + kSampleBytes) : left;
            out[2 * k] += left * gainLeft;
            out[2 * k + 1] += right * gainRight;
        }
        i += run;
        // Adds whole frames, so the low 32 bits stay 0 as this loop requires.
        voice.nPosition += static_cast<uint64_t>(run) << 32;
    }
}

void MixOne(DSoundVoice& voice, float* acc, size_t frames, uint32_t outputRate)
{
    if (!voice.bPlaying || voice.bLocked || !voice.pData || voice.nFrames == 0 || outputRate == 0)
        return;
    // Source frames per output frame in 32.32: 22050 Hz at 44100 output gives 0x80000000, half a
    // frame.
    const uint64_t step = (static_cast<uint64_t>(voice.nFrequency) << 32) / outputRate;
    const bool stereo = voice.nChannels == 2;
    // A voice whose rate was changed may stand between two frames; then it stays with MixVoice
    // even at the output rate.
    if (step == uint64_t{1} << 32 && static_cast<uint32_t>(voice.nPosition) == 0) {
        if (voice.nBitsPerSample == 8)
            stereo ? MixVoiceUnscaled<2, 8>(voice, acc, frames) : MixVoiceUnscaled<1, 8>(voice, acc, frames);
        else
            stereo ? MixVoiceUnscaled<2, 16>(voice, acc, frames) : MixVoiceUnscaled<1, 16>(voice, acc, frames);
        return;
    }
    if (voice.nBitsPerSample == 8)
        stereo ? MixVoice<2, 8>(voice, acc, frames, step) : MixVoice<1, 8>(voice, acc, frames, step);
    else
        stereo ? MixVoice<2, 16>(voice, acc, frames, step) : MixVoice<1, 16>(voice, acc, frames, step);
}

int16_t ToSample(float value)
{
    // 1.0 scales to 32768, one more than int16_t holds, hence the second clamp after rounding.
    const float scaled = std::clamp(value, -1.0f, 1.0f) * 32768.0f;
    return static_cast<int16_t>(std::clamp(std::lrint(scaled), -32768L, 32767L));
}

} // namespace

float GainFromMillibels(int32_t millibels)
{
    return static_cast<float>(std::pow(10.0, static_cast<double>(millibels) / 2000.0));
}

void PanGains(int32_t pan, float* left, float* right)
{
    *left = pan > 0 ? GainFromMillibels(-pan) : 1.0f;
    *right = pan < 0 ? GainFromMillibels(pan) : 1.0f;
}

void MixVoices(std::span<DSoundVoice* const> voices, int16_t* out, size_t frames, uint32_t outputRate, float masterGain)
{
    float acc[2 * kBlockFrames];
    while (frames > 0) {
        const size_t block = std::min(frames, kBlockFrames);
        std::fill(acc, acc + 2 * block, 0.0f);
        for (DSoundVoice* voice : voices)
            if (voice)
                MixOne(*voice, acc, block, outputRate);
        for (size_t i = 0; i < 2 * block; ++i)
            out[i] = ToSample(acc[i] * masterGain);
        out += 2 * block;
        frames -= block;
    }
}
