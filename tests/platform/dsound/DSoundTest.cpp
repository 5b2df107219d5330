/*
 * Exercises the DirectSound interface on top of SDL audio: creating buffers, locking and filling
 * them, playing, controls, 3D parameters and lifetime. The fixture opens a device, pauses its own
 * output and lets each test pull frames by hand, so that cursors and samples can be predicted
 * exactly. Buffers are filled through Lock and Unlock, started with Play and read through
 * DirectSoundRender, which also moves their cursors on. Most references are collected and given
 * back in TearDown, before the device. The device tests at the end work without the fixture, one
 * with the mixer running and one with no usable driver.
 */
#include "platform/dsound/DSound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Not a real window: the tests need only a handle that isn't null, since SetCooperativeLevel
// refuses null.
HWND FakeWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234)); }

// Derives block align and byte rate from the other values, so a format built here is consistent in
// itself. Rows that need a wrong block align spell out the structure instead. Bits are divided as
// integers: 12 bits count as one byte.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits)
{
    const WORD align = static_cast<WORD>(channels * (bits / 8));
    return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

// Stores the format's address, not a copy, so the format must still exist when the description is
// used.
DSBUFFERDESC Desc(DWORD flags, DWORD bytes, WAVEFORMATEX* format, GUID algorithm = GUID_NULL)
{
    return DSBUFFERDESC{sizeof(DSBUFFERDESC), flags, bytes, 0, format, algorithm};
}

// Leaves out the 3D flag, because a buffer with both pan and 3D control is refused.
constexpr DWORD kControls = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;

// A device on SDL's dummy driver whose own mixing is paused, so that each test pulls the frames
// it checks.
class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument 0 keeps a driver already chosen in the environment. This has to come
        // before the device is created.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(DirectSoundCreate8(nullptr, &m_pDs, nullptr), DS_OK);
        // The priority level is what later allows SetFormat on the primary buffer.
        ASSERT_EQ(m_pDs->SetCooperativeLevel(FakeWindow(), DSSCL_PRIORITY), DS_OK);
        // With the output running, the mixer would use up frames between the test's own calls, and
        // the cursors would no longer be predictable.
        DirectSoundPauseOutput(m_pDs, true);
    }
    void TearDown() override
    {
        // Each entry stands for one reference still held. A test that releases a buffer itself
        // must keep it out of this list, or it would be released twice.
        for (IDirectSoundBuffer* b : m_buffers)
            b->Release();
        // TearDown also runs when SetUp failed, and then there may be no device.
        if (m_pDs)
            m_pDs->Release();
    }

    // A mono 16-bit 44100 Hz buffer holding the samples.
    IDirectSoundBuffer* MonoBuffer(const std::vector<int16_t>& samples, DWORD flags = kControls)
    {
        WAVEFORMATEX format = Pcm(1, 44100, 16);
        // Needs at least two samples, because a buffer under 4 bytes is refused.
        const DSBUFFERDESC desc = Desc(flags, static_cast<DWORD>(samples.size() * 2), &format);
        IDirectSoundBuffer* buffer = nullptr;
        // The fatal ASSERT macros work only in functions returning void, so this checks without
        // aborting and returns null below.
        EXPECT_EQ(m_pDs->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        if (!buffer)
            return nullptr;
        // Recorded before the lock, so TearDown releases the buffer even if filling it goes wrong.
        m_buffers.push_back(buffer);
        void* part = nullptr;
        DWORD bytes = 0;
        // A lock of the whole buffer from offset 0 can't wrap, so there is no second part to ask
        // for.
        EXPECT_EQ(buffer->Lock(0, desc.dwBufferBytes, &part, &bytes, nullptr, nullptr, 0), DS_OK);
        std::memcpy(part, samples.data(), bytes);
        EXPECT_EQ(buffer->Unlock(part, bytes, nullptr, 0), DS_OK);
        return buffer;
    }

    // The left channel of the next frames.
    std::vector<int> Left(size_t frames)
    {
        std::vector<int16_t> out(frames * 2);
        // Rendering advances the playing buffers, so consecutive calls continue one another and a
        // call for silence still tests whether a cursor moved.
        EXPECT_EQ(DirectSoundRender(m_pDs, out.data(), frames), DS_OK);
        std::vector<int> left;
        for (size_t i = 0; i < frames; ++i)
            left.push_back(out[2 * i]);
        return left;
    }

    static DWORD Cursor(IDirectSoundBuffer* buffer)
    {
        // Set to 99 so that a call that writes nothing doesn't pass for a cursor at 0.
        DWORD play = 99, write = 99;
        EXPECT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
        // Both cursors are expected to be equal, in bytes: three mono 16-bit frames give 6.
        EXPECT_EQ(play, write);
        return play;
    }

    static DWORD Status(IDirectSoundBuffer* buffer)
    {
        DWORD status = 99;
        EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
        return status;
    }

    IDirectSound8* m_pDs = nullptr;
    // Buffers that TearDown releases, one reference each.
    std::vector<IDirectSoundBuffer*> m_buffers;
};

struct CreateCase {
    const char* name;
    DWORD flags;
    DWORD bytes;
    WAVEFORMATEX format;
    GUID algorithm;
    HRESULT expected;
};

// The sizes are whole frames in every row, such as 6 bytes for stereo 24-bit, so a refusal points
// to the property in the row's name and not to a split frame.
const CreateCase kCreateCases[] = {
    {"MonoSixteenBit", kControls, 4, Pcm(1, 44100, 16), GUID_NULL, DS_OK},
    {"StereoEightBitAtTheLowestRate", kControls, 4, Pcm(2, 100, 8), GUID_NULL, DS_OK},
    {"ThreeDMonoWithItsAlgorithm", DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, 4, Pcm(1, 44100, 16), DS3DALG_HRTF_FULL, DS_OK},
    {"NotPcm", kControls, 4, WAVEFORMATEX{2, 1, 44100, 88200, 2, 16, 0}, GUID_NULL, DSERR_BADFORMAT},
    {"ThreeChannels", kControls, 12, Pcm(3, 44100, 16), GUID_NULL, DSERR_BADFORMAT},
    {"TwentyFourBits", kControls, 6, Pcm(2, 44100, 24), GUID_NULL, DSERR_BADFORMAT},
    {"BlockAlignNotChannelsTimesBytes", kControls, 4, WAVEFORMATEX{1, 2, 44100, 88200, 2, 16, 0}, GUID_NULL,
     DSERR_BADFORMAT},
    {"RateBelow100", kControls, 4, Pcm(1, 99, 16), GUID_NULL, DSERR_BADFORMAT},
    {"RateAbove100000", kControls, 4, Pcm(1, 100001, 16), GUID_NULL, DSERR_BADFORMAT},
    {"SmallerThanFourBytes", kControls, 3, Pcm(1, 44100, 8), GUID_NULL, DSERR_INVALIDPARAM},
    {"LargerThanTheMaximum", 0, DSBSIZE_MAX + 1, Pcm(1, 44100, 8), GUID_NULL, DSERR_INVALIDPARAM},
    {"ThreeDStereo", DSBCAPS_CTRL3D, 4, Pcm(2, 44100, 16), GUID_NULL, DSERR_INVALIDPARAM},
    {"ThreeDWithPan", DSBCAPS_CTRL3D | DSBCAPS_CTRLPAN, 4, Pcm(1, 44100, 16), GUID_NULL, DSERR_INVALIDPARAM},
    {"AlgorithmWithoutThreeD", kControls, 4, Pcm(1, 44100, 16), DS3DALG_HRTF_FULL, DSERR_INVALIDPARAM},
};

// GoogleTest finds this by argument type and prints the name, where it would otherwise dump the
// structure's bytes.
void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the existing fixture. TestWithParam would bring in a second Test base
// class.
class CreateSoundBufferTest : public DirectSoundTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreateSoundBufferTest, ChecksTheDescription)
{
    const CreateCase& c = GetParam();
    // A copy, since the description takes a pointer to a non-const format and the parameter is
    // const.
    WAVEFORMATEX format = c.format;
    const DSBUFFERDESC desc = Desc(c.flags, c.bytes, &format, c.algorithm);
    // Starts as a non-null dummy, so the check for null proves that a failed call clears the
    // output.
    IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(static_cast<uintptr_t>(1));
    EXPECT_EQ(m_pDs->CreateSoundBuffer(&desc, &buffer, nullptr), c.expected);
    if (c.expected == DS_OK) {
        ASSERT_NE(buffer, nullptr);
        m_buffers.push_back(buffer);
    } else {
        EXPECT_EQ(buffer, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CreateSoundBufferTest, ::testing::ValuesIn(kCreateCases),
                         [](const ::testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

TEST_F(DirectSoundTest, DescriptionsOfTheWrongSizeOrWithoutFormatAreRefused)
{
    WAVEFORMATEX format = Pcm(1, 44100, 16);
    IDirectSoundBuffer* buffer = nullptr;
    DSBUFFERDESC desc = Desc(kControls, 4, &format);
    // With 8-byte pointers the structure takes 40 bytes, so 36 is a wrong size there.
    desc.dwSize = 36;
    EXPECT_EQ(m_pDs->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_INVALIDPARAM);
    desc = Desc(kControls, 4, nullptr);
    EXPECT_EQ(m_pDs->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_INVALIDPARAM);
    // A primary buffer takes neither size nor format; here the 4 bytes are the reason for the
    // refusal, as the same description with 0 bytes is accepted further down.
    desc = Desc(DSBCAPS_PRIMARYBUFFER, 4, nullptr);
    EXPECT_EQ(m_pDs->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(DirectSoundTest, ANewBufferIsSilentStoppedAndAtTheFileRate)
{
    WAVEFORMATEX format = Pcm(2, 22050, 8);
    const DSBUFFERDESC desc = Desc(kControls, 6, &format);
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(m_pDs->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    m_buffers.push_back(buffer);
    void* part = nullptr;
    DWORD bytes = 0;
    // With DSBLOCK_ENTIREBUFFER the length of 0 is ignored and all 6 bytes come back.
    ASSERT_EQ(buffer->Lock(0, 0, &part, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(bytes, 6u);
    // Silence in unsigned 8-bit samples is the midpoint 0x80; zero bytes would be the lowest
    // level.
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(part), static_cast<uint8_t*>(part) + 6),
              std::vector<uint8_t>(6, 0x80));
    EXPECT_EQ(buffer->Unlock(part, bytes, nullptr, 0), DS_OK);
    EXPECT_EQ(Status(buffer), 0u);
    EXPECT_EQ(Cursor(buffer), 0u);
    // Both start at 1, so the zeros expected below must have been written by the getters.
    LONG volume = 1, pan = 1;
    DWORD frequency = 0;
    EXPECT_EQ(buffer->GetVolume(&volume), DS_OK);
    EXPECT_EQ(buffer->GetPan(&pan), DS_OK);
    EXPECT_EQ(buffer->GetFrequency(&frequency), DS_OK);
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(pan, 0);
    EXPECT_EQ(frequency, 22050u);
}

TEST_F(DirectSoundTest, StopKeepsTheCursorAndPlayGoesOnFromIt)
{
    IDirectSoundBuffer* buffer = MonoBuffer({1, 2, 3, 4, 5, 6});
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING);
    EXPECT_EQ(Left(3), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(buffer->Stop(), DS_OK);
    EXPECT_EQ(Status(buffer), 0u);
    // Three frames of 2 bytes each.
    EXPECT_EQ(Cursor(buffer), 6u);
    // Rendering while stopped must not move the cursor: the next Play continues with 4, not 6.
    EXPECT_EQ(Left(2), (std::vector<int>{0, 0}));
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    // The fourth frame asks for more than the buffer has left, which is what ends playback and
    // resets the cursor.
    EXPECT_EQ(Left(4), (std::vector<int>{4, 5, 6, 0}));
    // Run out without looping: stopped, back at 0.
    EXPECT_EQ(Status(buffer), 0u);
    EXPECT_EQ(Cursor(buffer), 0u);
}

TEST_F(DirectSoundTest, PlayOnAPlayingBufferOnlyChangesTheLooping)
{
    IDirectSoundBuffer* buffer = MonoBuffer({1, 2, 3});
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Left(2), (std::vector<int>{1, 2}));
    // A second Play neither rewinds nor restarts: the next frame is 3, the one that was due, and
    // only then does the loop wrap to 1.
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    EXPECT_EQ(Left(5), (std::vector<int>{3, 1, 2, 3, 1}));
    // The first argument is reserved and has to be 0.
    EXPECT_EQ(buffer->Play(1, 0, 0), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, SetCurrentPositionRoundsToWholeFramesAndRefusesTheEnd)
{
    IDirectSoundBuffer* buffer = MonoBuffer({10, 20, 30});
    // Byte 3 lies inside the second frame, so the position is rounded down to 2, and playback
    // starts with 20.
    ASSERT_EQ(buffer->SetCurrentPosition(3), DS_OK);
    EXPECT_EQ(Cursor(buffer), 2u);
    // The buffer has 6 bytes, so 5 is the last valid offset. The refused call leaves the cursor
    // where it was.
    EXPECT_EQ(buffer->SetCurrentPosition(6), DSERR_INVALIDPARAM);
    EXPECT_EQ(Cursor(buffer), 2u);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Left(2), (std::vector<int>{20, 30}));
    // Also while playing.
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_EQ(buffer->SetCurrentPosition(0), DS_OK);
    EXPECT_EQ(Left(1), (std::vector<int>{10}));
}

TEST_F(DirectSoundTest, ControlsTakeOnlyTheirRangesAndNeedTheirFlags)
{
    IDirectSoundBuffer* buffer = MonoBuffer({10000, 10000});
    // The refused values lie one step outside the ranges: volume from -10000 to 0, pan up to
    // 10000, frequency from 100 to 100000.
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(100001), DSERR_INVALIDPARAM);
    ASSERT_EQ(buffer->SetVolume(-2000), DS_OK);
    ASSERT_EQ(buffer->SetPan(-10000), DS_OK);
    ASSERT_EQ(buffer->SetFrequency(22050), DS_OK);
    LONG volume = 0, pan = 0;
    DWORD frequency = 0;
    buffer->GetVolume(&volume);
    buffer->GetPan(&pan);
    buffer->GetFrequency(&frequency);
    EXPECT_EQ(volume, -2000);
    EXPECT_EQ(pan, -10000);
    EXPECT_EQ(frequency, 22050u);
    // Returns to the rate of the format the buffer was created with, not to the rate set before.
    ASSERT_EQ(buffer->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 44100u);

    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out(2);
    DirectSoundRender(m_pDs, out.data(), 1);
    // The volume of -2000 turns 10000 into 1000. On the right the pan takes off a further 100 dB,
    // which leaves 0.01 and so 0.
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], 0);

    // Created without control flags. The values passed are all in range, so the refusals come from
    // the missing flags, and reading the volume needs its flag too.
    IDirectSoundBuffer* plain = MonoBuffer({1, 2}, 0);
    EXPECT_EQ(plain->SetVolume(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(44100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->GetVolume(&volume), DSERR_CONTROLUNAVAIL);
}

TEST_F(DirectSoundTest, LockWrapsPastTheEndAndSilencesTheVoiceUntilUnlocked)
{
    IDirectSoundBuffer* buffer = MonoBuffer({1, 2, 3, 4});
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0, bytes2 = 0;
    // The buffer has 8 bytes, so 4 bytes from offset 6 are split into bytes 6 to 7 and bytes 0 to
    // 1.
    ASSERT_EQ(buffer->Lock(6, 4, &part1, &bytes1, &part2, &bytes2, 0), DS_OK);
    EXPECT_EQ(bytes1, 2u);
    EXPECT_EQ(bytes2, 2u);
    ASSERT_NE(part2, nullptr);
    // Both parts point into the same storage, with the second at its start, so they lie 6 bytes
    // apart.
    EXPECT_EQ(static_cast<uint8_t*>(part1) - static_cast<uint8_t*>(part2), 6);
    // Play is accepted during a lock, but the buffer stays silent and its cursor still. After
    // Unlock it starts with the first sample, so nothing was skipped.
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Left(2), (std::vector<int>{0, 0}));
    EXPECT_EQ(Cursor(buffer), 0u);
    ASSERT_EQ(buffer->Unlock(part1, bytes1, part2, bytes2), DS_OK);
    EXPECT_EQ(Left(2), (std::vector<int>{1, 2}));
    // No lock is open any more, so a second Unlock is refused.
    EXPECT_EQ(buffer->Unlock(part1, bytes1, nullptr, 0), DSERR_INVALIDPARAM);
    // Offset 8 is one past the last byte, and the 10 bytes asked for next are more than the whole
    // buffer.
    EXPECT_EQ(buffer->Lock(8, 2, &part1, &bytes1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 10, &part1, &bytes1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, BuffersAreNeverLost)
{
    IDirectSoundBuffer* buffer = MonoBuffer({1, 2});
    EXPECT_EQ(Status(buffer) & DSBSTATUS_BUFFERLOST, 0u);
    // Restore has nothing to bring back here, yet has to succeed for callers that use it as a
    // matter of course.
    EXPECT_EQ(buffer->Restore(), DS_OK);
}

TEST_F(DirectSoundTest, MutingSilencesTheOutputWhileBuffersAdvance)
{
    IDirectSoundBuffer* buffer = MonoBuffer({1, 2, 3, 4});
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    DirectSoundSetMuted(m_pDs, true);
    EXPECT_EQ(Left(2), (std::vector<int>{0, 0}));
    DirectSoundSetMuted(m_pDs, false);
    // The two muted frames were used up, so the sound goes on at 3 instead of 1.
    EXPECT_EQ(Left(2), (std::vector<int>{3, 4}));
}

TEST_F(DirectSoundTest, PrimaryFormatNeedsThePriorityLevelAndAPlayableFormat)
{
    DSBUFFERDESC desc = Desc(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(m_pDs->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    m_buffers.push_back(primary);
    WAVEFORMATEX format = Pcm(2, 44100, 16);
    EXPECT_EQ(primary->SetFormat(&format), DS_OK);
    WAVEFORMATEX odd = Pcm(2, 44100, 12);
    EXPECT_EQ(primary->SetFormat(&odd), DSERR_BADFORMAT);
    void* listener = nullptr;
    // The listener is offered only by a primary buffer created with DSBCAPS_CTRL3D, as in the next
    // test.
    EXPECT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, &listener), E_NOINTERFACE);
    void* part = nullptr;
    DWORD bytes = 0;
    EXPECT_NE(primary->Lock(0, 4, &part, &bytes, nullptr, nullptr, 0), DS_OK);

    // The level is checked at the time of the SetFormat call: lowering it affects a primary buffer
    // that already exists, and a format accepted above is now refused.
    ASSERT_EQ(m_pDs->SetCooperativeLevel(FakeWindow(), DSSCL_NORMAL), DS_OK);
    EXPECT_EQ(primary->SetFormat(&format), DSERR_PRIOLEVELNEEDED);
    EXPECT_EQ(m_pDs->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, ListenerAndThreeDBufferKeepTheirParameters)
{
    DSBUFFERDESC desc = Desc(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, nullptr);
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(m_pDs->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    void* object = nullptr;
    ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, &object), DS_OK);
    // The listener holds a reference of its own and stays usable. Its Release below returns 0, so
    // this buffer must not go into m_buffers.
    primary->Release();
    auto* listener = static_cast<IDirectSound3DListener*>(object);
    DS3DLISTENER parameters{};
    // dwSize is still 0 here; the caller has to fill it in even when only reading.
    EXPECT_EQ(listener->GetAllParameters(&parameters), DSERR_INVALIDPARAM);
    parameters.dwSize = sizeof(DS3DLISTENER);
    ASSERT_EQ(listener->GetAllParameters(&parameters), DS_OK);
    EXPECT_EQ(parameters.flRolloffFactor, 1.0f);
    parameters.flRolloffFactor = 0.0f;
    parameters.flDopplerFactor = 0.0f;
    ASSERT_EQ(listener->SetAllParameters(&parameters, DS3D_IMMEDIATE), DS_OK);
    // Read into a fresh structure, so the zeros compared must come from the listener. They are
    // told apart from the initial zeros by the default rolloff of 1 seen above.
    DS3DLISTENER again{};
    again.dwSize = sizeof(DS3DLISTENER);
    listener->GetAllParameters(&again);
    EXPECT_EQ(again.flRolloffFactor, 0.0f);
    EXPECT_EQ(again.flDopplerFactor, 0.0f);
    EXPECT_EQ(listener->Release(), 0u);

    WAVEFORMATEX format = Pcm(1, 44100, 16);
    // Mono and without pan control, as a 3D buffer requires.
    desc = Desc(DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, 4, &format, DS3DALG_HRTF_FULL);
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(m_pDs->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    ASSERT_EQ(buffer->QueryInterface(IID_IDirectSound3DBuffer, &object), DS_OK);
    auto* buffer3D = static_cast<IDirectSound3DBuffer*>(object);
    DS3DBUFFER b{};
    b.dwSize = sizeof(DS3DBUFFER);
    ASSERT_EQ(buffer3D->GetAllParameters(&b), DS_OK);
    b.dwMode = DS3DMODE_HEADRELATIVE;
    b.vPosition = {1.0f, 2.0f, 3.0f};
    ASSERT_EQ(buffer3D->SetAllParameters(&b, DS3D_IMMEDIATE), DS_OK);
    DS3DBUFFER read{};
    read.dwSize = sizeof(DS3DBUFFER);
    buffer3D->GetAllParameters(&read);
    EXPECT_EQ(read.dwMode, DS3DMODE_HEADRELATIVE);
    EXPECT_EQ(read.vPosition.z, 3.0f);
    // The 3D interface holds the buffer: each goes with its own Release.
    EXPECT_EQ(buffer->Release(), 1u);
    // The last reference, so neither pointer may be used after this.
    EXPECT_EQ(buffer3D->Release(), 0u);
}

// Output isn't paused here, so the mixer can be reading a buffer while it is created, changed or
// released.
TEST(DirectSoundDevice, ReleasingWhilePlayingWithTheMixerRunning)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    WAVEFORMATEX format = Pcm(2, 44100, 16);
    const DSBUFFERDESC desc = Desc(kControls, 4096, &format);
    std::vector<IDirectSoundBuffer*> kept;
    for (int i = 0; i < 200; ++i) {
        IDirectSoundBuffer* buffer = nullptr;
        ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        buffer->Play(0, 0, DSBPLAY_LOOPING);
        // Runs from 8000 to 87600 Hz, within the allowed range, so the mixer meets many step
        // widths.
        buffer->SetFrequency(static_cast<DWORD>(8000 + i * 400));
        // Keeps every tenth buffer, 20 in all; the others lose their only reference while they are
        // looping.
        if (i % 10 == 0)
            kept.push_back(buffer);
        else
            buffer->Release();
    }
    // The device goes first; its playing buffers keep it open until they go too.
    ds->Release();
    for (IDirectSoundBuffer* buffer : kept) {
        EXPECT_EQ(buffer->Stop(), DS_OK);
        buffer->Release();
    }
}

TEST(DirectSoundDevice, NoDeviceGivesNoDriver)
{
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable. After that, before serves only to tell whether it was set.
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    IDirectSound8* ds = reinterpret_cast<IDirectSound8*>(static_cast<uintptr_t>(1));
    EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
    // Later tests in this process read the same variable, and the fixture doesn't overwrite a
    // value it finds.
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");

    // The environment is restored by now, so this refusal is due to the unknown device GUID and
    // not to the driver name.
    const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(DirectSoundCreate8(&other, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(DirectSoundCreate8(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
}

} // namespace
