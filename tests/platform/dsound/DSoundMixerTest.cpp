/*
 * Runs the software mixer on small hand-made sample sets and compares its output, in 16-bit stereo
 * frames, with values worked out by hand. A table row describes voices and the expected samples;
 * Voices turns the descriptions into mixer voices over bytes it owns, MixVoices renders as many
 * frames as the row expects, and the test then reads the first voice's state back. That state
 * shows whether the cursor moved on, stopped or wrapped. Separate tests cover long runs, a cursor
 * lying between two frames, and the conversion of hundredths of a decibel to linear gain.
 */
#include "platform/dsound/DSoundMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct VoiceSpec {
    std::vector<int> samples; // interleaved; 8-bit values are the stored bytes
    uint16_t channels = 1;
    uint16_t bits = 16;
    uint32_t frequency = 44100;
    int32_t volume = 0; // mB
    int32_t pan = 0;    // mB
    bool playing = true;
    bool looping = false;
    bool locked = false;
    // Counted in frames, not samples or bytes, and moved into the upper half of the cursor when
    // the voice is built.
    uint32_t startFrame = 0;
};

struct MixCase {
    const char* name;
    std::vector<VoiceSpec> voices;
    std::vector<int> expected; // interleaved L R; frames = size / 2
    float masterGain = 1.0f;
    bool playingAfter = false; // of the first voice
    // A voice that has just given its last frame still counts as playing, with the cursor at its
    // length. Only a request beyond that stops it and resets the cursor: two frames out of two
    // leave true and 2, five out of four leave false and 0.
    uint32_t frameAfter = 0;   // its cursor, in whole frames
};

// Owns the sample bytes of its voices.
struct Voices {
    explicit Voices(const std::vector<VoiceSpec>& specs)
    {
        bytes.reserve(specs.size());
        // Sized once, before any address is taken: pointers refers to these elements, so voices
        // must not grow afterwards.
        voices.resize(specs.size());
        for (size_t i = 0; i < specs.size(); ++i) {
            const VoiceSpec& s = specs[i];
            std::vector<uint8_t> data;
            for (int v : s.samples) {
                if (s.bits == 8) {
                    data.push_back(static_cast<uint8_t>(v));
                } else {
                    // Low byte first: -2000 is 0xF830 and is stored as 0x30, 0xF8.
                    data.push_back(static_cast<uint8_t>(v & 0xFF));
                    data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
                }
            }
            // Moving a vector keeps its heap block, so the address read from the stored copy below
            // stays valid.
            bytes.push_back(std::move(data));
            DSoundVoice& voice = voices[i];
            voice.pData = bytes.back().data();
            voice.nChannels = s.channels;
            voice.nBitsPerSample = s.bits;
            // Bytes divided by the bytes of one frame: four 16-bit stereo samples are 8 bytes, at
            // 4 per frame, so 2 frames.
            voice.nFrames = static_cast<uint32_t>(bytes.back().size() / (s.channels * (s.bits / 8)));
            voice.nFrequency = s.frequency;
            float left = 1.0f, right = 1.0f;
            PanGains(s.pan, &left, &right);
            // Volume and pan are folded into one factor per side here; the mixer is given only the
            // product.
            voice.fGainLeft = GainFromMillibels(s.volume) * left;
            voice.fGainRight = GainFromMillibels(s.volume) * right;
            voice.bPlaying = s.playing;
            voice.bLooping = s.looping;
            voice.bLocked = s.locked;
            // The cursor is fixed point, with the whole frame in the upper 32 bits and the
            // fraction in the lower 32.
            voice.nPosition = static_cast<uint64_t>(s.startFrame) << 32;
        }
        for (DSoundVoice& v : voices)
            pointers.push_back(&v);
    }
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<DSoundVoice> voices;
    std::vector<DSoundVoice*> pointers;
};

VoiceSpec Mono(std::vector<int> samples)
{
    VoiceSpec s;
    s.samples = std::move(samples);
    return s;
}

// Takes the spec by value and returns the changed copy, so a table row can adjust a voice inside
// its initializer. The plain function pointer accepts only lambdas without captures.
VoiceSpec With(VoiceSpec s, void (*change)(VoiceSpec&))
{
    change(s);
    return s;
}

// clang-format off
const MixCase kCases[] = {
    {"MonoAtFullLevelGoesUnchangedToBothSides", {Mono({1000, -2000, 32767, -32768})},
     {1000, 1000, -2000, -2000, 32767, 32767, -32768, -32768, 0, 0}, 1.0f, false, 0},
    {"Minus2000IsATenthNotSilence", {With(Mono({10000, -10000}), [](VoiceSpec& s) { s.volume = -2000; })},
     {1000, 1000, -1000, -1000}, 1.0f, true, 2},
    {"Minus1000IsMinus10dB", {With(Mono({10000}), [](VoiceSpec& s) { s.volume = -1000; })}, {3162, 3162}, 1.0f,
     true, 1},
    {"FullLeftPanSilencesTheRightAndKeepsTheLeft", {With(Mono({20000}), [](VoiceSpec& s) { s.pan = -10000; })},
     {20000, 0}, 1.0f, true, 1},
    {"PositivePanAttenuatesTheLeft", {With(Mono({10000}), [](VoiceSpec& s) { s.pan = 2000; })}, {1000, 10000},
     1.0f, true, 1},
    {"PanAndVolumeMultiply",
     {With(Mono({10000}), [](VoiceSpec& s) {
         // Both factors are 0.1 on the left, so 10000 becomes 100; the right side gets the volume
         // alone and becomes 1000.
         s.pan = 2000;
         s.volume = -2000;
     })},
     {100, 1000}, 1.0f, true, 1},
    {"HalfRateIsConsumedAtHalfSpeedWithInterpolation",
     {With(Mono({0, 1000, 2000, 3000}), [](VoiceSpec& s) { s.frequency = 22050; })},
     {0, 0, 500, 500, 1000, 1000, 1500, 1500, 2000, 2000, 2500, 2500, 3000, 3000, 3000, 3000, 0, 0}, 1.0f, false, 0},
    {"DoubleRateSkipsEveryOtherFrame",
     {With(Mono({0, 1000, 2000, 3000}), [](VoiceSpec& s) { s.frequency = 88200; })}, {0, 0, 2000, 2000, 0, 0}, 1.0f,
     false, 0},
    {"EightBitIsUnsignedAroundHex80",
     {With(Mono({0x80, 0xC0, 0x00, 0x40}), [](VoiceSpec& s) { s.bits = 8; })},
     {0, 0, 16384, 16384, -32768, -32768, -16384, -16384}, 1.0f, true, 4},
    {"StereoKeepsItsSides", {With(Mono({100, -200, 300, -400}), [](VoiceSpec& s) { s.channels = 2; })},
     {100, -200, 300, -400}, 1.0f, true, 2},
    {"LoopingWrapsToTheStart",
     {With(Mono({100, 200, 300}), [](VoiceSpec& s) { s.looping = true; })},
     {100, 100, 200, 200, 300, 300, 100, 100, 200, 200, 300, 300, 100, 100}, 1.0f, true, 1},
    {"LoopingInterpolatesAcrossTheWrap",
     {With(Mono({0, 1000}), [](VoiceSpec& s) {
         // The cursor goes 1.0, 1.5, then 2.0, which wraps to 0. At 1.5 the next frame is the
         // first one again, so the result is halfway between 1000 and 0.
         s.looping = true;
         s.frequency = 22050;
         s.startFrame = 1;
     })},
     {1000, 1000, 500, 500, 0, 0}, 1.0f, true, 0},
    {"StartsAtItsCursor", {With(Mono({1, 2, 3}), [](VoiceSpec& s) { s.startFrame = 2; })}, {3, 3, 0, 0}, 1.0f, false,
     0},
    {"VoicesAddUp", {Mono({1000, 1000}), Mono({2000, -3000})}, {3000, 3000, -2000, -2000}, 1.0f, true, 2},
    {"SumsAreClippedToTheSixteenBitRange", {Mono({30000, -30000}), Mono({30000, -30000})},
     {32767, 32767, -32768, -32768}, 1.0f, true, 2},
    {"AStoppedVoiceAddsNothingAndKeepsItsCursor",
     {With(Mono({1000, 1000}), [](VoiceSpec& s) {
         // Starting at frame 1 tells a kept cursor from one that was reset to 0.
         s.playing = false;
         s.startFrame = 1;
     })},
     {0, 0, 0, 0}, 1.0f, false, 1},
    {"ALockedVoiceIsNeitherReadNorAdvanced", {With(Mono({1000, 1000}), [](VoiceSpec& s) { s.locked = true; })},
     {0, 0, 0, 0}, 1.0f, true, 0},
    {"AMutedOutputIsSilentWhileVoicesAdvance", {Mono({1000, 1000, 1000})}, {0, 0, 0, 0}, 0.0f, true, 2},
};
// clang-format on

void PrintTo(const MixCase& c, std::ostream* os) { *os << c.name; }

class MixVoicesTest : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixVoicesTest, Mixes)
{
    const MixCase& c = GetParam();
    Voices voices(c.voices);
    const size_t frames = c.expected.size() / 2;
    // Filled with a non-zero pattern, so the expected zeros appear only if the mixer writes
    // silence itself.
    std::vector<int16_t> out(frames * 2, 0x5555);
    MixVoices(voices.pointers, out.data(), frames, DSOUND_OUTPUT_RATE, c.masterGain);
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.expected);
    EXPECT_EQ(voices.voices[0].bPlaying, c.playingAfter);
    // The shift drops the fraction, so a cursor at 0.5 compares as 0.
    EXPECT_EQ(voices.voices[0].nPosition >> 32, c.frameAfter);
}

// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, MixVoicesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MixCase>& info) { return std::string(info.param.name); });

TEST(MixVoices, LongRunsCrossTheInnerBlocksWithoutLosingTheCursor)
{
    // More frames than one pass of the mixer holds, on a looping ramp.
    std::vector<int> ramp(300);
    for (int i = 0; i < 300; ++i)
        ramp[i] = i * 10;
    VoiceSpec spec = Mono(ramp);
    spec.looping = true;
    Voices voices({spec});
    std::vector<int16_t> out(1000 * 2);
    MixVoices(voices.pointers, out.data(), 1000, DSOUND_OUTPUT_RATE, 1.0f);
    for (size_t i = 0; i < 1000; ++i) {
        // Neighbouring frames differ by 10, so a frame lost or repeated where two passes meet
        // shows up at its index.
        ASSERT_EQ(out[2 * i], static_cast<int16_t>((i % 300) * 10)) << i;
        ASSERT_EQ(out[2 * i + 1], out[2 * i]) << i;
    }
    // Three full loops use 900 frames, which leaves the cursor at 100.
    EXPECT_EQ(voices.voices[0].nPosition >> 32, 1000u % 300u);
}

TEST(MixVoices, AtTheOutputRateACursorBetweenFramesStillInterpolates)
{
    // Whole frames at the output rate are copied as they are; half a frame in, each output frame
    // lies halfway between two stored ones, across the loop's wrap too.
    VoiceSpec spec = Mono({0, 1000, 3000});
    spec.looping = true;
    Voices voices({spec});
    voices.voices[0].nPosition = uint64_t{1} << 31;
    std::vector<int16_t> out(4 * 2);
    MixVoices(voices.pointers, out.data(), 4, DSOUND_OUTPUT_RATE, 1.0f);
    // The cursor reads at 0.5, 1.5, 2.5 and again 0.5. The third value lies between 3000 and the
    // wrapped 0, hence 1500.
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{500, 500, 2000, 2000, 1500, 1500, 500, 500}));
    // 0.5 plus four frames is 4.5, less the loop length of 3 gives 1.5: the fraction must survive
    // the wrap exactly.
    EXPECT_EQ(voices.voices[0].nPosition, (uint64_t{1} << 32) + (uint64_t{1} << 31));
}

TEST(MixVoices, GainsFollowHundredthsOfADecibel)
{
    EXPECT_FLOAT_EQ(GainFromMillibels(0), 1.0f);
    // The gain is 10 to the power of mB / 2000, so -2000 gives 0.1 and -1000 about 0.316.
    EXPECT_NEAR(GainFromMillibels(-2000), 0.1f, 1e-6f);
    EXPECT_NEAR(GainFromMillibels(-1000), 0.316228f, 1e-5f);
    EXPECT_NEAR(GainFromMillibels(-10000), 1e-5f, 1e-9f);
    float left = 0.0f, right = 0.0f;
    PanGains(-10000, &left, &right);
    EXPECT_FLOAT_EQ(left, 1.0f);
    // Full pan leaves a tiny gain rather than zero; even 32767 times 0.00001 is only about 0.33,
    // which ends as 0 in 16 bits.
    EXPECT_NEAR(right, 1e-5f, 1e-9f);
    PanGains(0, &left, &right);
    EXPECT_FLOAT_EQ(left, 1.0f);
    EXPECT_FLOAT_EQ(right, 1.0f);
}

} // namespace
