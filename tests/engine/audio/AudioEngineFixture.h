// A loaded audio module on SDL's dummy driver, with the device's own mixing paused so that a test
// pulls exactly the frames it checks, and helpers that write WAV files into a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/WorldData.h"
#include "engine/audio/AudioEngineDX81.h"
#include "engine/audio/SoundDS8.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/WavWriter.h"

inline HWND TestWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x77)); }

class AudioEngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        m_pWorldData.reset(new WorldData());
        m_pData = m_pWorldData.get();
        m_pData->m_nResourceNameSkip = -1;
        m_pEngine = std::make_unique<CAudioEngineDX81>(m_pData);
        ASSERT_EQ(m_pEngine->Load(TestWindow()), 0);
        DirectSoundPauseOutput(m_pEngine->m_Device.m_pDirectSound, true);
    }
    void TearDown() override
    {
        if (m_pEngine)
            m_pEngine->Unload();
        m_pEngine.reset();
        m_pWorldData.reset();
    }

    // A mono 16-bit file of these samples; returns its Windows-form path.
    std::u16string MonoFile(const std::string& name, const std::vector<int16_t>& samples, uint32_t rate = 44100)
    {
        WavWriter writer(WavFormat::Pcm(1, rate, 16));
        writer.SetSamples16(samples);
        return WriteFile(name, writer);
    }
    std::u16string WriteFile(const std::string& name, const WavWriter& writer)
    {
        std::string error;
        EXPECT_TRUE(writer.WriteFile(m_folder.WindowsPath(name), error)) << error;
        return m_folder.WindowsPath(name);
    }
    std::u16string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        FILE* file = std::fopen((m_folder.Path() / name).string().c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return m_folder.WindowsPath(name);
    }

    CSoundDS8* NewSound(uint32_t flags = 0, uint32_t options = 0)
    {
        CSound* sound = m_pEngine->CreateSound(flags, options);
        EXPECT_NE(sound, nullptr);
        return static_cast<CSoundDS8*>(sound);
    }
    // A sound loaded from a mono 16-bit file of these samples.
    CSoundDS8* LoadedSound(const std::vector<int16_t>& samples, uint32_t rate = 44100, uint32_t options = 0)
    {
        CSoundDS8* sound = NewSound(0, options);
        const std::u16string path = MonoFile("sound" + std::to_string(++m_nFiles) + ".wav", samples, rate);
        EXPECT_EQ(sound->LoadAudioFromFile(path.c_str(), false), 0);
        return sound;
    }

    // Left and right of the next frames, interleaved.
    std::vector<int> Render(size_t frames)
    {
        std::vector<int16_t> out(frames * 2);
        EXPECT_EQ(DirectSoundRender(m_pEngine->m_Device.m_pDirectSound, out.data(), frames), DS_OK);
        return std::vector<int>(out.begin(), out.end());
    }
    // The left channel of the next frames.
    std::vector<int> Left(size_t frames)
    {
        const std::vector<int> both = Render(frames);
        std::vector<int> left;
        for (size_t i = 0; i < frames; ++i)
            left.push_back(both[2 * i]);
        return left;
    }

    TempFolder m_folder;
    std::unique_ptr<WorldData> m_pWorldData;
    WorldData* m_pData = nullptr;
    std::unique_ptr<CAudioEngineDX81> m_pEngine;
    int m_nFiles = 0;
};
