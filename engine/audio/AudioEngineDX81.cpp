/*
 * Runs game audio on DirectSound 8. The constructor publishes the device block in WorldData, and
 * Load fills it in dependency order: device, cooperative level, primary format, then listener.
 * Sounds from CreateSound enter the inherited counted list, where DestroySound drops references
 * and Unload clears whatever remains before the device goes. The registration function puts the
 * factory into the module registry, so the world can build the engine without naming its class.
 */
#include "engine/audio/AudioEngineDX81.h"

#include <new>

#include "core/ModuleRegistry.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/audio/SoundDS8.h"

namespace {

constexpr DWORD kPrimaryFlags = DSBCAPS_PRIMARYBUFFER;
constexpr DWORD kListenerFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;

DSBUFFERDESC PrimaryDesc(DWORD flags)
{
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(DSBUFFERDESC);
    desc.dwFlags = flags;
    desc.guid3DAlgorithm = GUID_NULL;
    return desc;
}

} // namespace

CAudioEngineDX81::CAudioEngineDX81(WorldData* worldData) : CAudioEngine(worldData)
{
    // Published before Load, so the block's interface pointers are still null at this point; the
    // address stays valid for the engine's lifetime.
    if (worldData)
        worldData->m_pAudioDevice = &m_Device;
}

// The world unloads a module before destroying it; anything still held goes here all the same.
CAudioEngineDX81::~CAudioEngineDX81()
{
    // Running this after an earlier Unload is harmless, because the interface pointers are null by
    // then.
    CAudioEngineDX81::Unload();
    // Clears the slot only while it still points here, so a block published by another engine
    // survives.
    if (m_pWorldData && m_pWorldData->m_pAudioDevice == &m_Device)
        m_pWorldData->m_pAudioDevice = nullptr;
}

RESULT CAudioEngineDX81::Load(HWND hWnd)
{
    CAudioEngine::Load(hWnd);
    if (DirectSoundCreate8(nullptr, &m_Device.m_pDirectSound, nullptr) != DS_OK)
        return ERR_FAILED;
    // Priority level is needed before DirectSound lets the primary buffer's format be changed.
    if (m_Device.m_pDirectSound->SetCooperativeLevel(hWnd, DSSCL_PRIORITY) != DS_OK)
        return ERR_FAILED;
    if (SetPrimaryFormat(2, 44100, 16) < 0 || CreateListener() < 0)
        return ERR_FAILED;
    // DirectSound checks dwSize, so it must be set before the structure is passed in.
    m_Device.m_Listener.dwSize = sizeof(DS3DLISTENER);
    if (m_Device.m_pListener->GetAllParameters(&m_Device.m_Listener) != DS_OK)
        return ERR_FAILED;
    // Zero rolloff stops distance from lowering the volume, and zero Doppler stops speed from
    // shifting the pitch; the other listener values go back as read.
    m_Device.m_Listener.flRolloffFactor = 0.0f;
    m_Device.m_Listener.flDopplerFactor = 0.0f;
    if (m_Device.m_pListener->SetAllParameters(&m_Device.m_Listener, m_Device.m_dwApply) != DS_OK)
        return ERR_FAILED;
    return 0;
}

RESULT CAudioEngineDX81::SetPrimaryFormat(uint16_t channels, uint32_t samplesPerSec, uint16_t bitsPerSample)
{
    if (!m_Device.m_pDirectSound)
        return ERR_FAILED;
    const DSBUFFERDESC desc = PrimaryDesc(kPrimaryFlags);
    IDirectSoundBuffer* primary = nullptr;
    if (m_Device.m_pDirectSound->CreateSoundBuffer(&desc, &primary, nullptr) != DS_OK || !primary)
        return ERR_FAILED;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = samplesPerSec;
    // One frame across all channels: 2 channels at 16 bits give 2 * 2 = 4 bytes, hence 44100 * 4 =
    // 176400 bytes per second below.
    format.nBlockAlign = static_cast<WORD>(channels * (bitsPerSample / 8));
    format.nAvgBytesPerSec = samplesPerSec * format.nBlockAlign;
    format.wBitsPerSample = bitsPerSample;
    format.cbSize = 0;
    const HRESULT hr = primary->SetFormat(&format);
    primary->Release();
    return hr == DS_OK ? 0 : ERR_FAILED;
}

RESULT CAudioEngineDX81::CreateListener()
{
    if (!m_Device.m_pDirectSound)
        return ERR_FAILED;
    const DSBUFFERDESC desc = PrimaryDesc(kListenerFlags);
    IDirectSoundBuffer* primary = nullptr;
    if (m_Device.m_pDirectSound->CreateSoundBuffer(&desc, &primary, nullptr) != DS_OK || !primary)
        return ERR_FAILED;
    void* listener = nullptr;
    const HRESULT hr = primary->QueryInterface(IID_IDirectSound3DListener, &listener);
    // The listener holds its own reference from QueryInterface, so the local buffer reference can
    // go on success and failure alike.
    primary->Release();
    if (hr != DS_OK || !listener)
        return ERR_FAILED;
    m_Device.m_pListener = static_cast<IDirectSound3DListener*>(listener);
    return 0;
}

RESULT CAudioEngineDX81::Unload()
{
    // Sounds go first, while the device they were made from still exists.
    CAudioEngine::Unload();
    if (m_Device.m_pListener)
        m_Device.m_pListener->Release();
    m_Device.m_pListener = nullptr;
    if (m_Device.m_pDirectSound)
        m_Device.m_pDirectSound->Release();
    m_Device.m_pDirectSound = nullptr;
    return 0;
}

CSound* CAudioEngineDX81::CreateSound(uint32_t flags, uint32_t options)
{
    auto* sound = new (std::nothrow) CSoundDS8(m_pWorldData, flags, options);
    if (!sound)
        return nullptr;
    // Not yet in the list, so it goes straight away.
    if (sound->Init() < 0 ||
        m_listSounds.AddTailCounted(reinterpret_cast<uintptr_t>(sound), flags & RESOURCE_SHARED) < 0) {
        delete sound;
        return nullptr;
    }
    return sound;
}

RESULT CAudioEngineDX81::DestroySound(CSound* sound)
{
    if (!sound)
        return ERR_FAILED;
    // Still referenced, or not one of ours: nothing more to do.
    if (m_listSounds.ReleaseKey(reinterpret_cast<uintptr_t>(sound), false) < 0)
        return 0;
    // The result is kept in a local because the object is gone before the return.
    const RESULT result = sound->Release();
    delete sound;
    return result;
}

RESULT RegisterAudioModuleDX81(CWorld* world)
{
    if (!world)
        return ERR_FAILED;
    ModuleEntry* entry = RegisterModule(MODULE_AUDIO, world->m_pWorldData);
    if (!entry)
        return ERR_OUT_OF_MEMORY;
    *entry = ModuleEntry{&g_aAudioModuleDescriptors[2], &CreateAudioModuleDX81, &DestroyModule};
    return 0;
}

CWorldObject* CreateAudioModuleDX81(WorldData* worldData) { return new (std::nothrow) CAudioEngineDX81(worldData); }
