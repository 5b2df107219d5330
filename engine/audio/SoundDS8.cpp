/*
 * Holds one WAV sound in a DirectSound secondary buffer and controls its playback. Each loader
 * clears the previous sound, runs the base class step, opens a CWavReader and passes it to
 * LoadFromReader, which creates the buffer, fills it and sets the starting pan, volume and
 * looping. From then on the playback calls work directly on that buffer. Play, Stop and Pause
 * share the stored pause position, and the loop option is read whenever playback starts. With
 * SOUND_3D set, a second interface places the sound in space and panning is not used.
 */
#include "engine/audio/SoundDS8.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/PakEntryStream.h"
#include "core/WorldData.h"
#include "engine/audio/AudioEngineDX81.h"
#include "engine/audio/WavReader.h"
#include "platform/win32/WinTime.h"

namespace {

// Frequency ratios are relative to this rate, not to the rate of the loaded file: a 22050 Hz
// buffer reports 0.5.
constexpr float kReferenceRate = 44100.0f;
constexpr DWORD kFlags2D = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
// DirectSound does not accept pan control together with 3D control, which is why SetPan and GetPan
// leave 3D sounds alone.
constexpr DWORD kFlags3D = DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME;
// A lost buffer gets this many restores, 10 ms apart, before the fill gives up.
constexpr int kRestoreTries = 50;

RESULT FromHr(HRESULT hr) { return hr >= 0 ? 0 : ERR_FAILED; }

} // namespace

CSoundDS8::CSoundDS8(WorldData* worldData, uint32_t flags, uint32_t options) : CSound(worldData, flags, options) {}

CSoundDS8::~CSoundDS8() { CSoundDS8::Release(); }

// The cast is unchecked, so the world's audio device must be the DX81 one whenever this class is
// used.
CAudioDeviceDX81* CSoundDS8::Device() const
{
    return m_pWorldData ? static_cast<CAudioDeviceDX81*>(m_pWorldData->m_pAudioDevice) : nullptr;
}

RESULT CSoundDS8::Release()
{
    // QueryInterface gave this interface its own reference, so it needs a Release besides the
    // buffer's.
    if (m_p3DBuffer)
        m_p3DBuffer->Release();
    m_p3DBuffer = nullptr;
    if (IDirectSoundBuffer* buffer = Buffer())
        buffer->Release();
    // Frees only the one-element pointer array; the DirectSound object in it has its own Release
    // above.
    delete[] m_ppBuffers;
    m_ppBuffers = nullptr;
    m_nBufferBytes = 0;
    m_nPausedPosition = -1;
    return CSound::Release();
}

// Expects Release to have run, because m_ppBuffers is overwritten without freeing an older array.
// The reader must be open, since its format and data size describe the buffer.
RESULT CSoundDS8::LoadFromReader(CWavReader& reader)
{
    const WAVEFORMATEX* format = reader.m_pFormat;
    CAudioDeviceDX81* device = Device();
    if (!format || !device || !device->m_pDirectSound)
        return ERR_FAILED;
    const bool is3D = (m_dwFlags & SOUND_3D) != 0;
    // A 3D buffer takes one channel that DirectSound places itself, so stereo or compressed data
    // is refused before anything is allocated.
    if (is3D && (format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels != 1))
        return ERR_FAILED;

    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(DSBUFFERDESC);
    desc.dwFlags = is3D ? kFlags3D : kFlags2D;
    desc.dwBufferBytes = reader.m_nDataSize;
    desc.lpwfxFormat = reader.m_pFormat;
    // DirectSound wants GUID_NULL here for a buffer without 3D control.
    desc.guid3DAlgorithm = is3D ? DS3DALG_HRTF_FULL : GUID_NULL;

    m_nBufferBytes = reader.m_nDataSize;
    m_ppBuffers = new (std::nothrow) IDirectSoundBuffer*[1]();
    if (!m_ppBuffers) {
        m_nBufferBytes = 0;
        return ERR_OUT_OF_MEMORY;
    }
    if (device->m_pDirectSound->CreateSoundBuffer(&desc, &m_ppBuffers[0], nullptr) != DS_OK || !m_ppBuffers[0]) {
        delete[] m_ppBuffers;
        m_ppBuffers = nullptr;
        m_nBufferBytes = 0;
        return ERR_FAILED;
    }
    IDirectSoundBuffer* buffer = m_ppBuffers[0];
    FillBuffer(buffer, false, &reader);
    buffer->SetCurrentPosition(0);

    if (is3D) {
        void* object = nullptr;
        if (buffer->QueryInterface(IID_IDirectSound3DBuffer, &object) != DS_OK || !object)
            return ERR_FAILED;
        m_p3DBuffer = static_cast<IDirectSound3DBuffer*>(object);
        m_Buffer3D.dwSize = sizeof(DS3DBUFFER);
        // Reading the parameters first keeps DirectSound's defaults for cones and distances, since
        // SetAllParameters writes the whole record back. dwSize has to be set before the call.
        m_p3DBuffer->GetAllParameters(&m_Buffer3D);
        // Head-relative mode makes later positions offsets from the listener rather than world
        // coordinates.
        m_Buffer3D.dwMode = DS3DMODE_HEADRELATIVE;
        m_p3DBuffer->SetAllParameters(&m_Buffer3D, m_dw3DApply);
    }
    SetPan(0.0f);
    SetVolume(1.0f);
    SetLooping((m_dwOptions & SOUND_LOOP) != 0);
    return 0;
}

RESULT CSoundDS8::LoadAudioFromFile(const char16_t* path, bool keepPath)
{
    Release();
    const RESULT named = CSound::LoadAudioFromFile(path, keepPath);
    if (named < 0)
        return named;
    CWavReader reader(m_pWorldData);
    if (reader.Open(path) < 0)
        return ERR_FAILED;
    const RESULT result = LoadFromReader(reader);
    reader.Close();
    return result;
}

RESULT CSoundDS8::MakeAudioFromAddress(const void* data, uint32_t size, const char16_t* name)
{
    Release();
    const RESULT named = CSound::MakeAudioFromAddress(data, size, name);
    if (named < 0)
        return named;
    CWavReader reader(m_pWorldData);
    if (reader.OpenFromAddress(data, size) < 0)
        return ERR_FAILED;
    const RESULT result = LoadFromReader(reader);
    reader.Close();
    return result;
}

RESULT CSoundDS8::LoadAudioFromPacker(PackerFile* packer)
{
    Release();
    const RESULT named = CSound::LoadAudioFromPacker(packer);
    if (named < 0)
        return named;
    // The size limit matches the one in OpenFromAddress, but is applied here before memory is
    // allocated.
    if (!packer || !packer->m_pFile || packer->m_dwEntrySize > 0x7FFFFFFFu)
        return ERR_FAILED;
    // The lookup has checked that the entry lies inside the archive, so this much is there.
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(packer->m_dwEntrySize);
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    }
    CPakEntryStream stream(STREAM_READ, packer);
    if (stream.Open() < 0 || !stream.Read(bytes.data(), 1, bytes.size()))
        return ERR_FAILED;
    stream.Close();
    // The reader works on bytes without copying them. Being declared later, it is also destroyed
    // earlier, so the block outlives it on each return path.
    CWavReader reader(m_pWorldData);
    if (reader.OpenFromAddress(bytes.data(), static_cast<uint32_t>(bytes.size())) < 0)
        return ERR_FAILED;
    const RESULT result = LoadFromReader(reader);
    reader.Close();
    return result;
}

RESULT CSoundDS8::SaveAudioToFile(const char16_t*) { return ERR_FAILED; }

// Returns at once when the buffer is not lost. Otherwise it blocks the calling thread between
// tries, for about 50 x 10 ms = half a second at worst. Any error other than DSERR_BUFFERLOST ends
// the wait, as retrying is meant only for a buffer that is still lost.
RESULT CSoundDS8::RestoreBuffer(IDirectSoundBuffer* buffer)
{
    DWORD status = 0;
    if (!buffer || buffer->GetStatus(&status) != DS_OK)
        return ERR_FAILED;
    if ((status & DSBSTATUS_BUFFERLOST) == 0)
        return 0;
    for (int tries = 0; tries < kRestoreTries; ++tries) {
        const HRESULT hr = buffer->Restore();
        if (hr == DS_OK)
            return 0;
        if (hr != DSERR_BUFFERLOST)
            return ERR_FAILED;
        Sleep(10);
    }
    return ERR_FAILED;
}

RESULT CSoundDS8::FillBuffer(IDirectSoundBuffer* buffer, bool repeat, CWavReader* reader)
{
    if (!buffer || !reader || !reader->m_pFormat || RestoreBuffer(buffer) < 0)
        return ERR_FAILED;
    void* part = nullptr;
    DWORD bytes = 0;
    // Locking from offset 0 for the full length cannot wrap around, so the second pointer and
    // length are not requested.
    if (buffer->Lock(0, m_nBufferBytes, &part, &bytes, nullptr, nullptr, 0) != DS_OK || !part)
        return ERR_FAILED;
    // Eight-bit PCM is unsigned and rests at 0x80, while wider PCM is signed and rests at 0.
    uint8_t* out = static_cast<uint8_t*>(part);
    // Whatever the reader does not bring stays silent.
    std::memset(out, reader->m_pFormat->wBitsPerSample == 8 ? 0x80 : 0, bytes);
    RESULT result = reader->Rewind();
    uint32_t filled = 0;
    if (result >= 0)
        result = reader->Read(out, bytes, &filled);
    // With a 1000-byte buffer and 400 bytes of data, the passes bring 400, 400 and 200 bytes. Each
    // Rewind restores the reader's remaining count, and a pass that brings nothing ends the loop,
    // which would otherwise run forever.
    while (result >= 0 && repeat && filled < bytes) {
        uint32_t got = 0;
        if (reader->Rewind() < 0 || reader->Read(out + filled, bytes - filled, &got) < 0 || got == 0)
            break;
        filled += got;
    }
    // Reached after a failed read too, so the buffer does not stay locked.
    buffer->Unlock(part, bytes, nullptr, 0);
    return result < 0 ? ERR_FAILED : 0;
}

// Continues from the paused position if there is one and otherwise starts at byte 0, so calling it
// on a sound that is already playing restarts it.
RESULT CSoundDS8::Play()
{
    IDirectSoundBuffer* buffer = Buffer();
    if (!buffer)
        return ERR_FAILED;
    buffer->SetCurrentPosition(m_nPausedPosition >= 0 ? static_cast<DWORD>(m_nPausedPosition) : 0);
    LONG volume = 0;
    if (buffer->GetVolume(&volume) == DS_OK)
        buffer->SetVolume(volume);
    const HRESULT hr = buffer->Play(0, 0, (m_dwOptions & SOUND_LOOP) ? DSBPLAY_LOOPING : 0);
    // Cleared even when Play failed, so a later call starts from the beginning.
    m_nPausedPosition = -1;
    return FromHr(hr);
}

RESULT CSoundDS8::Stop()
{
    IDirectSoundBuffer* buffer = Buffer();
    if (!buffer)
        return ERR_FAILED;
    const HRESULT hr = buffer->Stop();
    m_nPausedPosition = -1;
    return FromHr(hr);
}

RESULT CSoundDS8::Pause()
{
    IDirectSoundBuffer* buffer = Buffer();
    if (!buffer)
        return ERR_FAILED;
    // A second Pause keeps the position stored by the first.
    if (m_nPausedPosition >= 0)
        return 0;
    DWORD play = 0;
    // The reader limits the data to DSBSIZE_MAX, so the position fits a positive int32_t and
    // cannot be mistaken for -1. If it cannot be read, the next Play starts at 0.
    if (buffer->GetCurrentPosition(&play, nullptr) == DS_OK)
        m_nPausedPosition = static_cast<int32_t>(play);
    return FromHr(buffer->Stop());
}

float CSoundDS8::GetFrequency()
{
    IDirectSoundBuffer* buffer = Buffer();
    DWORD frequency = 0;
    if (!buffer || buffer->GetFrequency(&frequency) != DS_OK)
        return 0.0f;
    return static_cast<float>(frequency) / kReferenceRate;
}

RESULT CSoundDS8::SetFrequency(float ratio)
{
    IDirectSoundBuffer* buffer = Buffer();
    // Computed in double because the upper limit 4294967295 has no exact float value.
    const double hz = static_cast<double>(ratio) * kReferenceRate;
    // Negative, NaN and huge values cannot become a rate; the buffer refuses the rest it cannot take.
    if (!buffer || !(hz >= 0.0) || hz > 4294967295.0)
        return ERR_FAILED;
    // A result that truncates to 0 Hz asks DirectSound for the buffer's original rate.
    return FromHr(buffer->SetFrequency(static_cast<DWORD>(hz)));
}

float CSoundDS8::GetPan()
{
    IDirectSoundBuffer* buffer = Buffer();
    LONG pan = 0;
    if ((m_dwFlags & SOUND_3D) || !buffer || buffer->GetPan(&pan) != DS_OK)
        return 0.0f;
    return static_cast<float>(pan) * 0.0001f;
}

RESULT CSoundDS8::SetPan(float pan)
{
    if (m_dwFlags & SOUND_3D)
        return 0;
    IDirectSoundBuffer* buffer = Buffer();
    if (!buffer || std::isnan(pan))
        return ERR_FAILED;
    // DirectSound counts pan in hundredths of a decibel, from -10000 to 10000. A pan of 0.5
    // becomes 5000, which lowers the left channel by 50 dB. NaN is rejected above because clamp
    // would let it through to the integer conversion.
    return FromHr(buffer->SetPan(static_cast<LONG>(std::clamp(pan, -1.0f, 1.0f) * 10000.0f)));
}

float CSoundDS8::GetVolume()
{
    IDirectSoundBuffer* buffer = Buffer();
    LONG volume = 0;
    if (!buffer || buffer->GetVolume(&volume) != DS_OK)
        return 0.0f;
    // Inverts SetVolume: -500 reads back as 0.75.
    return 1.0f + static_cast<float>(volume) / 2000.0f;
}

RESULT CSoundDS8::SetVolume(float volume)
{
    IDirectSoundBuffer* buffer = Buffer();
    if (!buffer || std::isnan(volume))
        return ERR_FAILED;
    const float level = std::clamp(volume, 0.0f, 1.0f);
    // The scale is linear in decibels over a 20 dB span: 1.0 gives 0, 0.75 gives -500 (-5 dB) and
    // 0.0 gives -2000 (-20 dB).
    return FromHr(buffer->SetVolume(static_cast<LONG>((1.0f - level) * -2000.0f)));
}

bool CSoundDS8::IsLooping() { return (m_dwOptions & SOUND_LOOP) != 0; }

RESULT CSoundDS8::SetLooping(bool looping)
{
    if (looping)
        m_dwOptions |= SOUND_LOOP;
    else
        m_dwOptions &= ~SOUND_LOOP;
    IDirectSoundBuffer* buffer = Buffer();
    // Play on a running buffer changes only its looping mode and keeps the position. A stopped or
    // paused sound picks up the option at its next Play.
    if (buffer && IsPlaying())
        return FromHr(buffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0));
    return 0;
}

bool CSoundDS8::IsPlaying()
{
    IDirectSoundBuffer* buffer = Buffer();
    DWORD status = 0;
    return buffer && buffer->GetStatus(&status) == DS_OK && (status & DSBSTATUS_PLAYING) != 0;
}

RESULT CSoundDS8::SetPlayPosition(uint32_t bytes)
{
    IDirectSoundBuffer* buffer = Buffer();
    return buffer ? FromHr(buffer->SetCurrentPosition(bytes)) : ERR_FAILED;
}

RESULT CSoundDS8::Rewind() { return SetPlayPosition(0); }

RESULT CSoundDS8::SetPosition(float x, float y, float z)
{
    // A 2D sound takes x as its pan, from -1 to 1, and ignores y and z.
    if ((m_dwFlags & SOUND_3D) == 0)
        return SetPan(x);
    if (!m_p3DBuffer)
        return ERR_FAILED;
    // m_Buffer3D holds the complete state, so sending it again with a new position keeps the
    // velocity set earlier, and the reverse holds in SetVelocity.
    m_Buffer3D.vPosition = D3DVECTOR{x, y, z};
    return FromHr(m_p3DBuffer->SetAllParameters(&m_Buffer3D, m_dw3DApply));
}

RESULT CSoundDS8::SetVelocity(float x, float y, float z)
{
    if ((m_dwFlags & SOUND_3D) == 0)
        return 0;
    if (!m_p3DBuffer)
        return ERR_FAILED;
    m_Buffer3D.vVelocity = D3DVECTOR{x, y, z};
    return FromHr(m_p3DBuffer->SetAllParameters(&m_Buffer3D, m_dw3DApply));
}
