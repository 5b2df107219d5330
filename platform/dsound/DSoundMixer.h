// The software mixer behind the DirectSound buffers: voices in, interleaved 16-bit stereo out.
//
// It touches nothing but its arguments, so it runs the same on the device's callback thread
// (under the device lock) and in tests without a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// One secondary buffer as the mixer sees it. The mixer moves the cursor and clears bPlaying when
// a voice that does not loop runs out; everything else is set by the buffer.
struct DSoundVoice {
    const uint8_t* pData = nullptr;
    uint32_t nFrames = 0;         // whole frames in pData
    uint16_t nChannels = 1;       // 1 or 2
    uint16_t nBitsPerSample = 16; // 8 (unsigned) or 16 (signed)
    uint32_t nFrequency = 44100;  // playback rate in Hz
    uint64_t nPosition = 0;       // play cursor in frames, 32.32 fixed point
    float fGainLeft = 1.0f;       // volume and pan together
    float fGainRight = 1.0f;
    bool bPlaying = false;
    bool bLooping = false;
    bool bLocked = false; // being written by its owner: neither read nor advanced
};

inline constexpr uint32_t DSOUND_OUTPUT_RATE = 44100;

// Amplitude of an attenuation in hundredths of a decibel: 10^(mB / 2000).
float GainFromMillibels(int32_t millibels);
// Channel gains of a pan in hundredths of a decibel: a positive pan attenuates the left channel,
// a negative one the right; the near channel keeps its level.
void PanGains(int32_t pan, float* left, float* right);

// Sums the playing voices over frames output frames at outputRate into out (frames x 2 samples),
// scaled by masterGain and clipped to the 16-bit range. Voices that do not play add nothing;
// masterGain 0 gives silence while the voices still advance.
void MixVoices(std::span<DSoundVoice* const> voices, int16_t* out, size_t frames, uint32_t outputRate,
               float masterGain);
