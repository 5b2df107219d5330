/*
 * Checks the audio module as a whole: what loading sets up on the device, how the sound list
 * counts references, what unloading does to sounds that still play, and how the registry creates
 * and destroys the module. The fixture tests start from an engine loaded with its mixing paused.
 * The last two tests build their own objects, because one needs Load to fail and the other needs
 * the registry to make the module.
 */
#include "engine/audio/AudioEngineDX81.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/ModuleRegistry.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "tests/engine/audio/AudioEngineFixture.h"

namespace {

using AudioEngineTest = AudioEngineFixture;

TEST_F(AudioEngineTest, LoadPublishesTheDeviceWithAListenerThatNeitherFadesNorShifts)
{
    EXPECT_EQ(m_pData->m_pAudioDevice, &m_pEngine->m_Device);
    ASSERT_NE(m_pEngine->m_Device.m_pDirectSound, nullptr);
    ASSERT_NE(m_pEngine->m_Device.m_pListener, nullptr);
    DS3DLISTENER listener{};
    // DirectSound reads dwSize to learn which structure it was given, so it is set before the
    // call.
    listener.dwSize = sizeof(DS3DLISTENER);
    ASSERT_EQ(m_pEngine->m_Device.m_pListener->GetAllParameters(&listener), DS_OK);
    EXPECT_EQ(listener.flRolloffFactor, 0.0f);
    EXPECT_EQ(listener.flDopplerFactor, 0.0f);
    EXPECT_EQ(listener.flDistanceFactor, 1.0f);
}

TEST_F(AudioEngineTest, SoundsGoOnTheirLastReference)
{
    CSound* shared = m_pEngine->CreateSound(RESOURCE_SHARED | SOUND_MUSIC, SOUND_LOOP);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->m_dwFlags, RESOURCE_SHARED | SOUND_MUSIC);
    EXPECT_EQ(shared->m_dwOptions, SOUND_LOOP);
    ASSERT_EQ(m_pEngine->m_listSounds.GetFirst(), reinterpret_cast<uintptr_t>(shared));
    EXPECT_EQ(m_pEngine->m_listSounds.GetValue(), RESOURCE_SHARED);
    // GetFirst made this entry the current one, so the count goes from 1 to 2 here. The first
    // DestroySound then only lowers it to 1, and the second takes the sound off the list.
    m_pEngine->m_listSounds.AddRef();

    EXPECT_EQ(m_pEngine->DestroySound(shared), 0);
    ASSERT_EQ(m_pEngine->m_listSounds.GetFirst(), reinterpret_cast<uintptr_t>(shared));
    EXPECT_EQ(m_pEngine->m_listSounds.GetRefCount(), 1u);
    EXPECT_EQ(m_pEngine->DestroySound(shared), 0);
    EXPECT_EQ(m_pEngine->m_listSounds.GetFirst(), 0u);

    EXPECT_EQ(m_pEngine->DestroySound(nullptr), ERR_FAILED);
    // Not one of the module's sounds: left alone.
    CSoundDS8 stranger(m_pData, 0, 0);
    EXPECT_EQ(m_pEngine->DestroySound(&stranger), 0);
}

TEST_F(AudioEngineTest, SoundsDestroyedWhilePlayingWithTheMixerRunning)
{
    std::vector<CSound*> sounds;
    for (int i = 0; i < 8; ++i) {
        std::vector<int16_t> samples(4410, static_cast<int16_t>(i * 1000));
        CSoundDS8* sound = LoadedSound(samples, 44100, SOUND_LOOP);
        sound->SetFrequency(0.5f + 0.25f * static_cast<float>(i));
        ASSERT_EQ(sound->Play(), 0);
        sounds.push_back(sound);
    }
    // SetUp paused the mixing. It has to run by itself here, so that sounds are destroyed and
    // reloaded while their buffers are in use.
    DirectSoundPauseOutput(m_pEngine->m_Device.m_pDirectSound, false);
    // Entries 0, 2, 4 and 6 go; only the odd ones may be used from here on.
    for (size_t i = 0; i < sounds.size(); i += 2)
        EXPECT_EQ(m_pEngine->DestroySound(sounds[i]), 0);
    // A reload replaces the playing buffer under the mixer.
    ASSERT_EQ(static_cast<CSoundDS8*>(sounds[1])->LoadAudioFromFile(MonoFile("again.wav", {1, 2, 3, 4}).c_str(), false),
              0);
    ASSERT_EQ(sounds[1]->Play(), 0);
    // The rest are still playing when the module goes, as the music does at shut-down.
    EXPECT_TRUE(sounds[3]->IsPlaying());
    // TearDown calls Unload again on this engine, so a second call has to cope with a module
    // already emptied.
    EXPECT_EQ(m_pEngine->Unload(), 0);
    EXPECT_EQ(m_pEngine->m_listSounds.GetFirst(), 0u);
    EXPECT_EQ(m_pEngine->m_Device.m_pDirectSound, nullptr);
    EXPECT_EQ(m_pEngine->m_Device.m_pListener, nullptr);
}

TEST(AudioEngineDevice, WithoutADeviceLoadFailsAndSoundsStayEmpty)
{
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the text getenv returned; afterwards the pointer is
    // only tested for null.
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto data = std::make_unique<WorldData>();
    auto engine = std::make_unique<CAudioEngineDX81>(data.get());
    EXPECT_EQ(engine->Load(TestWindow()), ERR_FAILED);
    EXPECT_EQ(engine->m_Device.m_pDirectSound, nullptr);
    // Put back at once: the fixture sets the variable without overwriting, so a bad driver name
    // left here would make later fixture tests fail in Load.
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");

    CSound* sound = engine->CreateSound(0, 0);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->LoadAudioFromFile(u"Data_full_Win32\\sounds\\none.wav", false), ERR_FAILED);
    EXPECT_EQ(sound->Play(), ERR_FAILED);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(engine->Unload(), 0);
    engine.reset();
    EXPECT_EQ(data->m_pAudioDevice, nullptr);
}

TEST(AudioEngineRegistration, RegistersDirectXAudio81)
{
    CWorld world;
    WorldData* wd = world.m_pWorldData;
    ASSERT_EQ(RegisterAudioModuleDX81(&world), 0);
    // No 3D entry: validation fails, but the audio selection is made all the same.
    EXPECT_EQ(ValidateModules(2, 2, 0, 1, wd), ERR_FAILED);
    const ModuleEntry& entry = wd->m_aModules[MODULE_AUDIO];
    ASSERT_NE(entry.m_pDescriptor, nullptr);
    EXPECT_EQ(std::u16string(entry.m_pDescriptor->m_szLongName), u"DirectX Audio 8.1");
    EXPECT_EQ(entry.m_pDescriptor->m_dwFlags, 0x2020000u);
    ASSERT_NE(entry.m_pfnCreate, nullptr);
    CWorldObject* module = entry.m_pfnCreate(wd);
    ASSERT_NE(dynamic_cast<CAudioEngineDX81*>(module), nullptr);
    // Creation alone publishes the device; Load has not been called.
    EXPECT_EQ(wd->m_pAudioDevice, &static_cast<CAudioEngineDX81*>(module)->m_Device);
    entry.m_pfnDestroy(module);
    EXPECT_EQ(wd->m_pAudioDevice, nullptr);
    // Comes last because entry refers into the registry held by wd.
    FreeModuleRegistry(wd);
}

} // namespace
