// A sound of the DirectSound module: one static secondary buffer filled once from a WAV source.
#pragma once

#include <cstdint>

#include "engine/audio/Sound.h"
#include "platform/dsound/DSound.h"

class CWavReader;
struct CAudioDeviceDX81;

class CSoundDS8 : public CSound {
public:
    CSoundDS8(WorldData* worldData, uint32_t flags, uint32_t options);
    ~CSoundDS8() override;

    RESULT Release() override;
    RESULT Play() override;
    RESULT Stop() override;
    RESULT Pause() override;
    float GetFrequency() override;
    RESULT SetFrequency(float ratio) override;
    float GetPan() override;
    RESULT SetPan(float pan) override;
    float GetVolume() override;
    RESULT SetVolume(float volume) override;
    bool IsLooping() override;
    RESULT SetLooping(bool looping) override;
    bool IsPlaying() override;
    RESULT SetPlayPosition(uint32_t bytes) override;
    RESULT Rewind() override;
    RESULT SetPosition(float x, float y, float z) override;
    RESULT SetVelocity(float x, float y, float z) override;
    // The three loaders read the WAV data into a new buffer; the file's is named as the base
    // says, the others after the given name and the entry.
    RESULT MakeAudioFromAddress(const void* data, uint32_t size, const char16_t* name) override;
    RESULT LoadAudioFromPacker(PackerFile* packer) override;
    RESULT LoadAudioFromFile(const char16_t* path, bool keepPath) override;
    RESULT SaveAudioToFile(const char16_t* path) override;

    // Silence, then the reader's data from its start; with repeat the data is read again until
    // the buffer is full.
    RESULT FillBuffer(IDirectSoundBuffer* buffer, bool repeat, CWavReader* reader);
    // A lost buffer is restored, with a bounded number of tries.
    RESULT RestoreBuffer(IDirectSoundBuffer* buffer);

    IDirectSoundBuffer** m_ppBuffers = nullptr; // one buffer; null before a load
    uint32_t m_nBufferBytes = 0;
    IDirectSound3DBuffer* m_p3DBuffer = nullptr;
    DS3DBUFFER m_Buffer3D{};
    DWORD m_dw3DApply = DS3D_IMMEDIATE;
    int32_t m_nPausedPosition = -1; // -1: not paused

private:
    IDirectSoundBuffer* Buffer() const { return m_ppBuffers ? m_ppBuffers[0] : nullptr; }
    CAudioDeviceDX81* Device() const;
    // Makes the buffer from an opened reader; the reader is closed by the caller.
    RESULT LoadFromReader(CWavReader& reader);
};
