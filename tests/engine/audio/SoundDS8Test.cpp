/*
 * Checks one sound from loading to output: normalised controls against the buffer's raw values,
 * playing, pausing and looping, the three loading sources, refused and shortened files, 3D sounds,
 * and refilling a lost buffer. Most tests write a tiny WAV file, load it and pull an exact number
 * of frames with Left or Render. Those calls move the play cursor and mix whatever is playing on
 * the one device, so the order of calls within a test matters. The last test passes its own
 * LostBuffer straight to FillBuffer instead.
 */
#include "engine/audio/SoundDS8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "core/PackerFile.h"
#include "engine/audio/WavReader.h"
#include "platform/win32/WinFile.h"
#include "tests/engine/audio/AudioEngineFixture.h"
#include "tools/datakit/PakWriter.h"

namespace {

using SoundTest = AudioEngineFixture;

// Values in DirectSound's units: volume and pan in hundredths of a decibel, frequency in hertz.
struct Raw {
    LONG volume = 0;
    LONG pan = 0;
    DWORD frequency = 0;
};

// Needs a sound that has loaded, since m_ppBuffers is null after a failed load. Only the first
// buffer is read.
Raw RawOf(CSoundDS8* sound)
{
    Raw raw;
    IDirectSoundBuffer* buffer = sound->m_ppBuffers[0];
    EXPECT_EQ(buffer->GetVolume(&raw.volume), DS_OK);
    EXPECT_EQ(buffer->GetPan(&raw.pan), DS_OK);
    EXPECT_EQ(buffer->GetFrequency(&raw.frequency), DS_OK);
    return raw;
}

// One row of the control table. The actions and getters are plain function pointers, so the
// lambdas in the table cannot capture anything.
struct ControlCase {
    const char* name;
    uint32_t fileRate;
    void (*apply)(CSound*);
    Raw raw;          // what the buffer holds afterwards
    float normalised; // what the sound gives back for the control changed
    float (*read)(CSound*);
};

float Volume(CSound* s) { return s->GetVolume(); }
float Pan(CSound* s) { return s->GetPan(); }
float Frequency(CSound* s) { return s->GetFrequency(); }

// clang-format off
const ControlCase kControls[] = {
    {"LoadedAtFullLevelCentredAndAtTheFileRate", 22050, [](CSound*) {}, {0, 0, 22050}, 1.0f, &Volume},
    {"VolumeAboveOneIsFullLevel", 44100, [](CSound* s) { s->SetVolume(1.5f); }, {0, 0, 44100}, 1.0f, &Volume},
    {"VolumeZeroIsMinus20dB", 44100, [](CSound* s) { s->SetVolume(0.0f); }, {-2000, 0, 44100}, 0.0f, &Volume},
    {"VolumeHalfIsMinus10dB", 44100, [](CSound* s) { s->SetVolume(0.5f); }, {-1000, 0, 44100}, 0.5f, &Volume},
    {"NegativeVolumeIsClampedToZero", 44100, [](CSound* s) { s->SetVolume(-4.0f); }, {-2000, 0, 44100}, 0.0f,
     &Volume},
    {"PanBeyondLeftIsFullLeft", 44100, [](CSound* s) { s->SetPan(-3.0f); }, {0, -10000, 44100}, -1.0f, &Pan},
    {"PanQuarterRight", 44100, [](CSound* s) { s->SetPan(0.25f); }, {0, 2500, 44100}, 0.25f, &Pan},
    {"PositionOfATwoDSoundIsItsPan", 44100, [](CSound* s) { s->SetPosition(0.5f, 7.0f, 9.0f); }, {0, 5000, 44100},
     0.5f, &Pan},
    {"HalfFrequencyIs22050WhateverTheFile", 44100, [](CSound* s) { s->SetFrequency(0.5f); }, {0, 0, 22050}, 0.5f,
     &Frequency},
    {"HalfFrequencyOfA22050File", 22050, [](CSound* s) { s->SetFrequency(0.5f); }, {0, 0, 22050}, 0.5f, &Frequency},
    {"FrequencyOneOfA22050FileIs44100", 22050, [](CSound* s) { s->SetFrequency(1.0f); }, {0, 0, 44100}, 1.0f,
     &Frequency},
    {"FrequencyOutOfRangeChangesNothing", 44100,
     [](CSound* s) {
         // 0.75 gives 0.75 * 44100 = 33075 Hz. The two calls after it are out of range and must
         // leave that value alone, whereas volume and pan are clamped to the nearest limit.
         s->SetFrequency(0.75f);
         s->SetFrequency(3.0f);
         s->SetFrequency(-1.0f);
     },
     {0, 0, 33075}, 0.75f, &Frequency},
};
// clang-format on

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SoundControlTest : public AudioEngineFixture, public ::testing::WithParamInterface<ControlCase> {};

// Volume v becomes (v - 1) * 2000 after clamping to 0..1, so 0.5 gives -1000. Pan p becomes p *
// 10000, so 0.25 gives 2500. Frequency f becomes f * 44100 whatever rate the file has, so 1.0 on a
// 22050 Hz file gives 44100.
TEST_P(SoundControlTest, MapsNormalisedValuesOntoTheBuffer)
{
    const ControlCase& c = GetParam();
    CSoundDS8* sound = LoadedSound({1, 2, 3, 4}, c.fileRate);
    c.apply(sound);
    const Raw raw = RawOf(sound);
    EXPECT_EQ(raw.volume, c.raw.volume);
    EXPECT_EQ(raw.pan, c.raw.pan);
    EXPECT_EQ(raw.frequency, c.raw.frequency);
    EXPECT_FLOAT_EQ(c.read(sound), c.normalised);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundControlTest, ::testing::ValuesIn(kControls),
                         [](const ::testing::TestParamInfo<ControlCase>& info) {
                             // The name becomes part of the test's name, so each row needs a
                             // unique one made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(SoundTest, PauseResumesAtTheKeptCursorAndStopStartsAgain)
{
    CSoundDS8* sound = LoadedSound({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_FALSE(sound->IsPlaying());
    ASSERT_EQ(sound->Play(), 0);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(Left(3), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(sound->Pause(), 0);
    EXPECT_FALSE(sound->IsPlaying());
    // The cursor is kept in bytes: three 16-bit mono frames are 6 bytes.
    EXPECT_EQ(sound->m_nPausedPosition, 6);
    // A second pause keeps the first cursor.
    ASSERT_EQ(sound->Pause(), 0);
    // A paused sound gives silence and its cursor stays put, which is why the next Play goes on
    // with sample 4.
    EXPECT_EQ(Left(2), (std::vector<int>{0, 0}));
    ASSERT_EQ(sound->Play(), 0);
    EXPECT_EQ(Left(2), (std::vector<int>{4, 5}));
    // Unlike Pause, Stop forgets the position, so the next Play begins at sample 1.
    ASSERT_EQ(sound->Stop(), 0);
    ASSERT_EQ(sound->Play(), 0);
    EXPECT_EQ(Left(2), (std::vector<int>{1, 2}));
    // Play on a playing sound starts it again.
    ASSERT_EQ(sound->Play(), 0);
    EXPECT_EQ(Left(1), (std::vector<int>{1}));
}

TEST_F(SoundTest, LoopingSwitchedOnWhilePlayingGoesOnAndThenWraps)
{
    CSoundDS8* sound = LoadedSound({1, 2, 3});
    ASSERT_EQ(sound->Play(), 0);
    EXPECT_EQ(Left(2), (std::vector<int>{1, 2}));
    ASSERT_EQ(sound->SetLooping(true), 0);
    EXPECT_TRUE(sound->IsLooping());
    // One sample was left in the first pass. After it the sound wraps: 3, then 1, 2, 3, then 1
    // again, leaving the cursor on sample 2 for the check below.
    EXPECT_EQ(Left(5), (std::vector<int>{3, 1, 2, 3, 1}));
    EXPECT_TRUE(sound->IsPlaying());
    // Switched off, it ends at the end of the current pass.
    ASSERT_EQ(sound->SetLooping(false), 0);
    EXPECT_EQ(Left(3), (std::vector<int>{2, 3, 0}));
    EXPECT_FALSE(sound->IsPlaying());
}

TEST_F(SoundTest, ASoundThatDoesNotLoopEndsByItself)
{
    CSoundDS8* sound = LoadedSound({5, 6});
    ASSERT_EQ(sound->Play(), 0);
    // Rendering past the last sample is what ends the sound; the frames after it are silent and
    // IsPlaying turns false without a Stop.
    EXPECT_EQ(Left(4), (std::vector<int>{5, 6, 0, 0}));
    EXPECT_FALSE(sound->IsPlaying());
    // The loop option chosen at creation loops from the first Play on.
    CSoundDS8* looping = LoadedSound({5, 6}, 44100, SOUND_LOOP);
    ASSERT_EQ(looping->Play(), 0);
    EXPECT_EQ(Left(4), (std::vector<int>{5, 6, 5, 6}));
    EXPECT_TRUE(looping->IsPlaying());
}

TEST_F(SoundTest, VolumeAndFrequencyReachTheOutput)
{
    CSoundDS8* quiet = LoadedSound({10000, 10000});
    quiet->SetVolume(0.0f);
    ASSERT_EQ(quiet->Play(), 0);
    // Volume 0 is -20 dB, a tenth of the amplitude, and not silence: 10000 becomes 1000. These two
    // frames also use the sound up, so it does not mix into the next one.
    EXPECT_EQ(Left(2), (std::vector<int>{1000, 1000}));

    // Frequency 1 plays a 22050 Hz file at twice its speed: one file frame per output frame.
    CSoundDS8* fast = LoadedSound({100, 200, 300}, 22050);
    fast->SetFrequency(1.0f);
    ASSERT_EQ(fast->Play(), 0);
    EXPECT_EQ(Left(4), (std::vector<int>{100, 200, 300, 0}));

    CSoundDS8* slow = LoadedSound({0, 1000}, 44100);
    slow->SetFrequency(0.5f);
    ASSERT_EQ(slow->Play(), 0);
    // At 22050 Hz the cursor moves half a file frame per output frame, through 0, 0.5, 1 and 1.5.
    // The value at 0.5 is interpolated to 500, and past the last sample that sample is held.
    EXPECT_EQ(Left(4), (std::vector<int>{0, 500, 1000, 1000}));
}

TEST_F(SoundTest, TheThreeSourcesLoadTheSameSoundUnderTheirNames)
{
    const std::vector<int16_t> samples = {7, 8, 9};
    WavWriter writer(WavFormat::Pcm(1, 44100, 16));
    writer.SetSamples16(samples);
    std::vector<uint8_t> bytes;
    std::string error;
    // The same writer gives the bytes for memory and for the pak as well as the file, so the three
    // sources can be compared sample by sample.
    ASSERT_TRUE(writer.Build(bytes, error));
    const std::u16string path = WriteFile("chime.wav", writer);

    CSoundDS8* fromFile = NewSound();
    ASSERT_EQ(fromFile->LoadAudioFromFile(path.c_str(), false), 0);
    EXPECT_EQ(std::u16string(fromFile->m_pszName), u"chime.wav");
    // The name is cut when the file is loaded: the fixture's -1 keeps only the file name, 0 keeps
    // the whole path, and a positive number drops that many leading characters. Each change
    // therefore needs a new load to show.
    m_pData->m_nResourceNameSkip = 0;
    ASSERT_EQ(fromFile->LoadAudioFromFile(path.c_str(), false), 0);
    EXPECT_EQ(std::u16string(fromFile->m_pszName), path);
    m_pData->m_nResourceNameSkip = 3;
    ASSERT_EQ(fromFile->LoadAudioFromFile(path.c_str(), false), 0);
    EXPECT_EQ(std::u16string(fromFile->m_pszName), path.substr(3));

    CSoundDS8* fromMemory = NewSound();
    const auto size = static_cast<uint32_t>(bytes.size());
    ASSERT_EQ(fromMemory->MakeAudioFromAddress(bytes.data(), size, u"sounds\\bell.wav"), 0);
    // The skip is still 3, which would have left "nds\bell.wav". A sound made from memory takes
    // the file name whatever the skip is.
    EXPECT_EQ(std::u16string(fromMemory->m_pszName), u"bell.wav");

    PakWriter pak;
    // A first entry of another length puts the wanted one further into the pak, so loading from
    // the start of the data would fail.
    pak.Add("sounds/other.wav", std::vector<uint8_t>{1, 2, 3});
    pak.Add("sounds/gong.wav", bytes);
    ASSERT_TRUE(pak.WriteFile(m_folder.WindowsPath("data.pak"), error)) << error;
    PackerFile packer;
    packer.m_pFile = _wfopen(m_folder.WindowsPath("data.pak").c_str(), u"rb");
    ASSERT_NE(packer.m_pFile, nullptr);
    // LookupEntry has to come before the load, which is given only the packer and no name.
    ASSERT_EQ(LookupEntry(u"sounds/gong.wav", &packer), 0);
    CSoundDS8* fromPacker = NewSound();
    const RESULT packed = fromPacker->LoadAudioFromPacker(&packer);
    // Closed before the result is asserted, so that a failed load does not leave the file open.
    // The sound is played later, so it cannot depend on this file.
    std::fclose(packer.m_pFile);
    ASSERT_EQ(packed, 0);
    EXPECT_EQ(std::u16string(fromPacker->m_pszName), u"sounds/gong.wav");

    for (CSoundDS8* sound : {fromFile, fromMemory, fromPacker}) {
        EXPECT_EQ(sound->m_nBufferBytes, 6u);
        ASSERT_EQ(sound->Play(), 0);
        // The fourth, silent frame shows that the sound has ended and will not mix into the next
        // one in the loop.
        EXPECT_EQ(Left(4), (std::vector<int>{7, 8, 9, 0}));
    }
}

TEST_F(SoundTest, AFileThatCannotBeLoadedLeavesASoundThatDoesNothing)
{
    WavFormat adpcm = WavFormat::Pcm(1, 22050, 4);
    // Any tag other than 1 is not PCM. The 512 bytes of data are plenty, so only the format can be
    // the cause of the refusal.
    adpcm.formatTag = 2;
    adpcm.blockAlign = 256;
    adpcm.extra = {0, 0};
    WavWriter notPcm(adpcm);
    notPcm.SetData(std::vector<uint8_t>(512, 0x11));
    WavWriter stereo(WavFormat::Pcm(2, 44100, 16));
    // One stereo frame is four bytes, which is enough data, so the refusal comes from having two
    // channels on a 3D sound.
    stereo.SetSamples16({1, 1});

    struct Case {
        const char* name;
        std::u16string path;
        uint32_t flags;
    };
    const Case cases[] = {
        {"missing", m_folder.WindowsPath("missing.wav"), 0},
        {"not a WAV", WriteBytes("text.wav", {'h', 'e', 'l', 'l', 'o'}), 0},
        {"not PCM", WriteFile("adpcm.wav", notPcm), 0},
        {"3D but stereo", WriteFile("stereo.wav", stereo), SOUND_3D},
        {"under four bytes of data", MonoFile("tiny.wav", {1}), 0},
    };
    for (const Case& c : cases) {
        CSoundDS8* sound = NewSound(c.flags);
        EXPECT_EQ(sound->LoadAudioFromFile(c.path.c_str(), false), ERR_FAILED) << c.name;
        // A failed load leaves no buffer array and no size, and the calls below that need a buffer
        // report failure because of it.
        EXPECT_EQ(sound->m_ppBuffers, nullptr) << c.name;
        EXPECT_EQ(sound->m_nBufferBytes, 0u) << c.name;
        EXPECT_EQ(sound->Play(), ERR_FAILED) << c.name;
        EXPECT_EQ(sound->SetVolume(0.5f), ERR_FAILED) << c.name;
        EXPECT_EQ(sound->Pause(), ERR_FAILED) << c.name;
        EXPECT_EQ(sound->Stop(), ERR_FAILED) << c.name;
        EXPECT_FALSE(sound->IsPlaying()) << c.name;
        // Looping is an option of the sound, kept without a buffer.
        EXPECT_EQ(sound->SetLooping(true), 0) << c.name;
        EXPECT_TRUE(sound->IsLooping()) << c.name;
        // Releasing a sound that holds nothing succeeds.
        EXPECT_EQ(sound->Release(), 0) << c.name;
    }
    EXPECT_EQ(NewSound()->SaveAudioToFile(m_folder.WindowsPath("out.wav").c_str()), ERR_FAILED);
}

TEST_F(SoundTest, DataCutShortPlaysWhatIsThereThenSilence)
{
    WavWriter writer(WavFormat::Pcm(1, 44100, 16));
    writer.SetSamples16({11, 12, 13, 14});
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(writer.Build(bytes, error));
    // The header still claims 8 bytes of data and far more; the file holds 5 of them.
    WriteLE32(bytes.data() + 40, 0x7FFFFFF0u);
    bytes.resize(bytes.size() - 3);
    CSoundDS8* sound = NewSound();
    ASSERT_EQ(sound->LoadAudioFromFile(WriteBytes("cut.wav", bytes).c_str(), false), 0);
    EXPECT_EQ(sound->m_nBufferBytes, 5u);
    ASSERT_EQ(sound->Play(), 0);
    // Five bytes are two whole samples and the low byte of 13. The odd byte is not played as a
    // sample of its own.
    EXPECT_EQ(Left(4), (std::vector<int>{11, 12, 0, 0}));
}

TEST_F(SoundTest, ThreeDSoundsKeepTheirPositionAndHaveNoPan)
{
    CSoundDS8* sound = NewSound(SOUND_3D);
    ASSERT_EQ(sound->LoadAudioFromFile(MonoFile("bird.wav", {1000, 1000}).c_str(), false), 0);
    ASSERT_NE(sound->m_p3DBuffer, nullptr);
    EXPECT_EQ(sound->m_Buffer3D.dwMode, DS3DMODE_HEADRELATIVE);
    // The call succeeds but has no effect, since a 3D sound has no pan; GetPan goes on giving 0.
    EXPECT_EQ(sound->SetPan(1.0f), 0);
    EXPECT_EQ(sound->GetPan(), 0.0f);
    ASSERT_EQ(sound->SetPosition(1.0f, 2.0f, 3.0f), 0);
    ASSERT_EQ(sound->SetVelocity(4.0f, 5.0f, 6.0f), 0);
    DS3DBUFFER kept{};
    kept.dwSize = sizeof(DS3DBUFFER);
    // Position and velocity were set by separate calls and are read back together, so neither call
    // may reset what the other stored, nor the mode.
    ASSERT_EQ(sound->m_p3DBuffer->GetAllParameters(&kept), DS_OK);
    EXPECT_EQ(kept.vPosition.y, 2.0f);
    EXPECT_EQ(kept.vVelocity.z, 6.0f);
    EXPECT_EQ(kept.dwMode, DS3DMODE_HEADRELATIVE);
    ASSERT_EQ(sound->Play(), 0);
    // The position is kept but not heard: with the listener's rolloff at 0 both channels get the
    // full 1000, even though the sound is off to one side.
    EXPECT_EQ(Render(1), (std::vector<int>{1000, 1000}));
}

// A buffer that is always lost, or lost until a given restore.
class LostBuffer final : public IDirectSoundBuffer {
public:
    // Restore counts from 1, so a restoredAt of 0 is never reached and the buffer stays lost.
    explicit LostBuffer(int restoredAt) : m_nRestoredAt(restoredAt) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The tests keep these objects on the stack, so the reference calls count nothing and delete
    // nothing.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetCurrentPosition(DWORD*, DWORD*) override { return DS_OK; }
    HRESULT GetFormat(WAVEFORMATEX*, DWORD, DWORD*) override { return DS_OK; }
    HRESULT GetVolume(LONG*) override { return DS_OK; }
    HRESULT GetPan(LONG*) override { return DS_OK; }
    HRESULT GetFrequency(DWORD*) override { return DS_OK; }
    HRESULT GetStatus(DWORD* status) override
    {
        *status = m_bLost ? DSBSTATUS_BUFFERLOST : 0;
        return DS_OK;
    }
    // Hands out the whole request as one part and leaves the second part's pointers untouched. The
    // 0x55 fill makes any byte that FillBuffer does not write show up in m_data.
    HRESULT Lock(DWORD, DWORD bytes, void** part1, DWORD* bytes1, void**, DWORD*, DWORD) override
    {
        ++m_nLocks;
        m_data.assign(bytes, 0x55);
        *part1 = m_data.data();
        *bytes1 = bytes;
        return DS_OK;
    }
    HRESULT Play(DWORD, DWORD, DWORD) override { return DS_OK; }
    HRESULT SetCurrentPosition(DWORD) override { return DS_OK; }
    HRESULT SetFormat(const WAVEFORMATEX*) override { return DS_OK; }
    HRESULT SetVolume(LONG) override { return DS_OK; }
    HRESULT SetPan(LONG) override { return DS_OK; }
    HRESULT SetFrequency(DWORD) override { return DS_OK; }
    HRESULT Stop() override { return DS_OK; }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return ++m_nUnlocks, DS_OK; }
    // Succeeds only on the call whose number is m_nRestoredAt; GetStatus stops reporting the loss
    // from then on.
    HRESULT Restore() override
    {
        if (++m_nRestores == m_nRestoredAt) {
            m_bLost = false;
            return DS_OK;
        }
        return DSERR_BUFFERLOST;
    }

    int m_nRestoredAt;
    bool m_bLost = true;
    int m_nRestores = 0;
    int m_nLocks = 0;
    int m_nUnlocks = 0;
    std::vector<uint8_t> m_data;
};

TEST_F(SoundTest, FillingRestoresALostBufferWithinABoundAndRepeatsOnRequest)
{
    CWavReader reader(m_pData);
    ASSERT_EQ(reader.Open(MonoFile("ramp.wav", {1, 2, 3}).c_str()), 0);
    CSoundDS8* sound = NewSound();

    LostBuffer neverBack(0);
    // FillBuffer takes the length to fill from this field. A load would set it, but this sound has
    // none, so the test sets it by hand.
    sound->m_nBufferBytes = 6;
    EXPECT_EQ(sound->FillBuffer(&neverBack, false, &reader), ERR_FAILED);
    // It gives up after 50 restores and never locks a buffer that is still lost.
    EXPECT_EQ(neverBack.m_nRestores, 50);
    EXPECT_EQ(neverBack.m_nLocks, 0);

    LostBuffer backAtThird(3);
    sound->m_nBufferBytes = 16;
    ASSERT_EQ(sound->FillBuffer(&backAtThird, true, &reader), 0);
    EXPECT_EQ(backAtThird.m_nRestores, 3);
    EXPECT_EQ(backAtThird.m_nUnlocks, 1);
    // The 6 bytes of data go into 16 bytes as 6 + 6 + 4, so the last copy stops after its second
    // sample.
    EXPECT_EQ(backAtThird.m_data, (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 1, 0, 2, 0, 3, 0, 1, 0, 2, 0}));

    // Without repeat, what the data does not cover is silence, not what the memory held.
    LostBuffer once(1);
    // The reader was left part way through by the call before, yet this fill starts at the first
    // sample again, so FillBuffer does not rely on where the reader stands.
    ASSERT_EQ(sound->FillBuffer(&once, false, &reader), 0);
    EXPECT_EQ(once.m_data, (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Back to the size of a sound without buffers before TearDown unloads it.
    sound->m_nBufferBytes = 0;
    reader.Close();
}

} // namespace
