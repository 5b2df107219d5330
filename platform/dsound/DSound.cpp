/*
 * Implements a small DirectSound device on top of one SDL audio device and a software mixer.
 * DirectSoundCreate8 opens a DeviceCore and wraps it in a DirectSound, which makes the buffers;
 * each secondary buffer owns its samples and a DSoundVoice, and lends the voice's address to the
 * core. Calls on a buffer check their arguments, then change the voice under the device lock, and
 * the SDL callback mixes the linked voices with the master gain. The core is held by shared
 * pointers in the device object, the buffers and the listener, so it closes when the last of them
 * goes. Reference counts are plain integers and are not guarded by that lock.
 */
#include "platform/dsound/DSound.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/dsound/DSoundMixer.h"
#include "platform/win32/WinNative.h"

namespace {

// The SDL device and the voices it mixes. Everything the callback reads is changed only under
// the device lock, which SDL also holds while the callback runs.
class DeviceCore {
public:
    DeviceCore() = default;
    DeviceCore(const DeviceCore&) = delete;
    DeviceCore& operator=(const DeviceCore&) = delete;

    // Undoes whatever part of Open and WatchFocusOf took place, so it also serves a core whose
    // Open failed halfway. The watch goes first because it holds a raw pointer to this object. The
    // device must close before the members are destroyed, since the callback reads m_voices until
    // then.
    ~DeviceCore()
    {
        if (m_bWatching)
            SDL_DelEventWatch(&DeviceCore::Watch, this);
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device);
        if (m_bAudioStarted)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Returns false if either the audio subsystem or the device cannot be started. Nothing is
    // rolled back here; the flags and the device id tell the destructor what to undo.
    bool Open()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        // Recorded before the device is opened, so that a failed open still gets its matching
        // SDL_QuitSubSystem.
        m_bAudioStarted = true;
        SDL_AudioSpec wanted{};
        wanted.freq = static_cast<int>(DSOUND_OUTPUT_RATE);
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = 1024;
        wanted.callback = &DeviceCore::Callback;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts to whatever the hardware takes.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (m_device == 0)
            return false;
        // SDL opens a device paused; without this call the callback would never run.
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void Lock() { SDL_LockAudioDevice(m_device); }
    void Unlock() { SDL_UnlockAudioDevice(m_device); }

    // The core borrows the pointer and does not own the voice: it must stay at the same address
    // until Unlink. The push may move the vector's storage, so it must not overlap a running
    // callback.
    void Link(DSoundVoice* voice)
    {
        Lock();
        m_voices.push_back(voice);
        Unlock();
    }

    // Once this returns, the callback can no longer be using the voice, because the lock waits for
    // a running mix to end. Unlinking a voice that is not in the list changes nothing.
    void Unlink(DSoundVoice* voice)
    {
        Lock();
        m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), voice), m_voices.end());
        Unlock();
    }

    // Mixes on the caller's thread. SDL holds the lock around the callback, but not around this
    // call, so it is taken here. The buffer needs room for two samples per frame.
    void Render(int16_t* out, size_t frames)
    {
        Lock();
        MixVoices(m_voices, out, frames, DSOUND_OUTPUT_RATE, m_fMasterGain);
        Unlock();
    }

    // Works through the master gain instead of pausing the device, so the callback goes on running
    // while muted. The gain is either 0 or 1, and the last call wins.
    void SetMuted(bool muted)
    {
        Lock();
        m_fMasterGain = muted ? 0.0f : 1.0f;
        Unlock();
    }

    void Pause(bool paused) { SDL_PauseAudioDevice(m_device, paused ? 1 : 0); }

    // A later call only changes the window that is compared; the watch is added once, so that one
    // focus event is not handled twice.
    void WatchFocusOf(HWND hwnd)
    {
        m_hWnd = hwnd;
        if (!m_bWatching) {
            SDL_AddEventWatch(&DeviceCore::Watch, this);
            m_bWatching = true;
        }
    }

    // Stays 0 until SetCooperativeLevel succeeds. That is below DSSCL_PRIORITY, so the primary
    // buffer's SetFormat is refused until then.
    DWORD m_dwLevel = 0;

private:
    static void SDLCALL Callback(void* user, Uint8* stream, int bytes)
    {
        // SDL already holds the device lock here, so the voices and the gain are read directly. A
        // frame is two 16-bit samples, 4 bytes: a stream of 4096 bytes is 1024 frames.
        auto* core = static_cast<DeviceCore*>(user);
        MixVoices(core->m_voices, reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / 4,
                  DSOUND_OUTPUT_RATE, core->m_fMasterGain);
    }

    // Runs where the window events are pumped: the window thread.
    static int SDLCALL Watch(void* user, SDL_Event* event)
    {
        // SDL ignores what an event watch returns, so the zeros here do not drop the event for
        // others.
        if (event->type != SDL_WINDOWEVENT)
            return 0;
        const Uint8 kind = event->window.event;
        if (kind != SDL_WINDOWEVENT_FOCUS_GAINED && kind != SDL_WINDOWEVENT_FOCUS_LOST)
            return 0;
        auto* core = static_cast<DeviceCore*>(user);
        // The window is looked up at each focus event, not kept, and a null result is skipped.
        // Comparing ids keeps focus changes of the program's other windows from muting the sound.
        SDL_Window* window = GetNativeWindow(core->m_hWnd);
        if (window && SDL_GetWindowID(window) == event->window.windowID)
            core->SetMuted(kind == SDL_WINDOWEVENT_FOCUS_LOST);
        return 0;
    }

    SDL_AudioDeviceID m_device = 0;
    bool m_bAudioStarted = false;
    bool m_bWatching = false;
    HWND m_hWnd = nullptr;
    std::vector<DSoundVoice*> m_voices; // under the lock
    float m_fMasterGain = 1.0f;         // under the lock
};

// Holds the device lock for a scope, so each early return releases it. The core is kept by
// reference and must outlive the guard. Keep the scope short, as the callback waits for as long as
// it is held.
class DeviceLock {
public:
    explicit DeviceLock(DeviceCore& core) : m_core(core) { m_core.Lock(); }
    ~DeviceLock() { m_core.Unlock(); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    DeviceCore& m_core;
};

// The block align must agree with the other fields, because positions and frame counts are
// computed from it: 16-bit stereo needs 2 * (16 / 8) = 4. A zero block align cannot pass, which
// keeps the later divisions valid. The average byte rate and cbSize are not looked at.
bool IsPlayableFormat(const WAVEFORMATEX& f)
{
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f.nSamplesPerSec <= DSBFREQUENCY_MAX && f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8);
}

// Gives out another reference to an existing object, which the caller must Release. Freshly made
// objects do not go through here: their count starts at 1, and that first reference is the
// caller's.
template <class T> HRESULT Hand(T* object, void** out)
{
    object->AddRef();
    *out = object;
    return DS_OK;
}

// Stores listener parameters and returns them; nothing is passed on to the mixer. Each successful
// query on a primary buffer makes a new one, with its own count and its own parameters.
class Listener3D final : public IDirectSound3DListener {
public:
    // Starts at the origin without velocity, facing along +z with +y up, and with the three
    // factors at 1.
    explicit Listener3D(std::shared_ptr<DeviceCore> core) : m_pCore(std::move(core))
    {
        m_Parameters.dwSize = sizeof(DS3DLISTENER);
        m_Parameters.vOrientFront = {0.0f, 0.0f, 1.0f};
        m_Parameters.vOrientTop = {0.0f, 1.0f, 0.0f};
        m_Parameters.flDistanceFactor = 1.0f;
        m_Parameters.flRolloffFactor = 1.0f;
        m_Parameters.flDopplerFactor = 1.0f;
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return DSERR_INVALIDPARAM;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDirectSound3DListener)
            return Hand(this, object);
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_nRefs; }
    ULONG Release() override
    {
        const ULONG left = --m_nRefs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT GetAllParameters(DS3DLISTENER* parameters) override
    {
        // The caller must fill in dwSize even when reading, since it shows that the structure has
        // the expected layout.
        if (!parameters || parameters->dwSize != sizeof(DS3DLISTENER))
            return DSERR_INVALIDPARAM;
        *parameters = m_Parameters;
        return DS_OK;
    }
    HRESULT SetAllParameters(const DS3DLISTENER* parameters, DWORD apply) override
    {
        // Both immediate and deferred are accepted and stored at once, so a following
        // GetAllParameters returns the new values in either case.
        if (!parameters || parameters->dwSize != sizeof(DS3DLISTENER) || apply > DS3D_DEFERRED)
            return DSERR_INVALIDPARAM;
        m_Parameters = *parameters;
        return DS_OK;
    }

private:
    // Private, so the object can only live on the heap and end through Release.
    ~Listener3D() = default;

    ULONG m_nRefs = 1;
    // Not used for any call; it keeps the device open while the listener exists.
    std::shared_ptr<DeviceCore> m_pCore;
    DS3DLISTENER m_Parameters{};
};

// Parameter store for one secondary buffer, with a reference count separate from the buffer's. It
// holds a reference to its owner, so the sound buffer lives on even if the caller releases that
// first.
class Buffer3D final : public IDirectSound3DBuffer {
public:
    // The defaults describe a sound without direction: both cones span the full 360 degrees.
    explicit Buffer3D(IDirectSoundBuffer* owner) : m_pOwner(owner)
    {
        m_pOwner->AddRef();
        m_Parameters.dwSize = sizeof(DS3DBUFFER);
        m_Parameters.dwInsideConeAngle = 360;
        m_Parameters.dwOutsideConeAngle = 360;
        m_Parameters.vConeOrientation = {0.0f, 0.0f, 1.0f};
        m_Parameters.flMinDistance = 1.0f;
        m_Parameters.flMaxDistance = 1000000000.0f;
        m_Parameters.dwMode = DS3DMODE_NORMAL;
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return DSERR_INVALIDPARAM;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDirectSound3DBuffer)
            return Hand(this, object);
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_nRefs; }
    ULONG Release() override
    {
        const ULONG left = --m_nRefs;
        if (left == 0) {
            // Gives back the reference taken in the constructor. This may destroy the sound
            // buffer, so the owner must not be touched afterwards.
            m_pOwner->Release();
            delete this;
        }
        return left;
    }

    HRESULT GetAllParameters(DS3DBUFFER* parameters) override
    {
        if (!parameters || parameters->dwSize != sizeof(DS3DBUFFER))
            return DSERR_INVALIDPARAM;
        *parameters = m_Parameters;
        return DS_OK;
    }
    HRESULT SetAllParameters(const DS3DBUFFER* parameters, DWORD apply) override
    {
        if (!parameters || parameters->dwSize != sizeof(DS3DBUFFER) || apply > DS3D_DEFERRED ||
            parameters->dwMode > DS3DMODE_DISABLE)
            return DSERR_INVALIDPARAM;
        m_Parameters = *parameters;
        return DS_OK;
    }

private:
    ~Buffer3D() = default;

    ULONG m_nRefs = 1;
    IDirectSoundBuffer* m_pOwner;
    DS3DBUFFER m_Parameters{};
};

// One class for both kinds of buffer, told apart by the primary flag. A primary buffer has no
// samples and never links its voice, so methods that work on the voice or the data turn away or
// return early for it.
class SoundBuffer final : public IDirectSoundBuffer {
public:
    // Only stores its arguments. InitPrimary or InitSecondary must follow before the buffer is
    // handed out.
    SoundBuffer(std::shared_ptr<DeviceCore> core, DWORD flags) : m_pCore(std::move(core)), m_dwFlags(flags) {}

    bool IsPrimary() const { return (m_dwFlags & DSBCAPS_PRIMARYBUFFER) != 0; }

    void InitPrimary()
    {
        // Two 16-bit channels make 4 bytes per frame, hence the byte rate of four times the sample
        // rate.
        m_Format = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, DSOUND_OUTPUT_RATE, DSOUND_OUTPUT_RATE * 4, 4, 16, 0};
    }

    // A silent, stopped voice of the buffer's format, linked into the mixer.
    HRESULT InitSecondary(const WAVEFORMATEX& format, DWORD bytes)
    {
        m_Format = format;
        m_Format.cbSize = 0;
        m_pData.reset(new (std::nothrow) uint8_t[bytes]);
        if (!m_pData)
            return DSERR_OUTOFMEMORY;
        // Silence depends on the sample size: 8-bit PCM is unsigned with its middle at 0x80, while
        // 16-bit PCM is signed around 0.
        std::memset(m_pData.get(), format.wBitsPerSample == 8 ? 0x80 : 0, bytes);
        m_nBytes = bytes;
        m_nFrequency = format.nSamplesPerSec;
        m_Voice.pData = m_pData.get();
        // Counts whole frames only: 10 bytes of 16-bit stereo give 10 / 4 = 2 frames, and the last
        // 2 bytes are not part of the voice.
        m_Voice.nFrames = bytes / format.nBlockAlign;
        m_Voice.nChannels = format.nChannels;
        m_Voice.nBitsPerSample = format.wBitsPerSample;
        m_Voice.nFrequency = m_nFrequency;
        // Linking comes last, since the callback may read the voice as soon as the lock is
        // released.
        m_pCore->Link(&m_Voice);
        m_bLinked = true;
        return DS_OK;
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return DSERR_INVALIDPARAM;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDirectSoundBuffer)
            return Hand(this, object);
        // The 3D interfaces exist only on buffers created with the 3D flag: the listener on a
        // primary buffer, the 3D parameters on a secondary one.
        if ((m_dwFlags & DSBCAPS_CTRL3D) == 0)
            return E_NOINTERFACE;
        if (IsPrimary() && iid == IID_IDirectSound3DListener) {
            auto* listener = new (std::nothrow) Listener3D(m_pCore);
            if (!listener)
                return DSERR_OUTOFMEMORY;
            *object = static_cast<IDirectSound3DListener*>(listener);
            return DS_OK;
        }
        if (!IsPrimary() && iid == IID_IDirectSound3DBuffer) {
            auto* buffer = new (std::nothrow) Buffer3D(this);
            if (!buffer)
                return DSERR_OUTOFMEMORY;
            *object = static_cast<IDirectSound3DBuffer*>(buffer);
            return DS_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_nRefs; }
    ULONG Release() override
    {
        const ULONG left = --m_nRefs;
        if (left == 0)
            delete this;
        return left;
    }

    // The voice position holds the frame index in its upper 32 bits and the fraction of a frame
    // below. Frame 100 of a 16-bit stereo buffer gives 100 * 4 = 400 bytes. Both cursors get the
    // same value, either pointer may be null, and a primary buffer reports 0.
    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override
    {
        DWORD bytes = 0;
        if (!IsPrimary()) {
            DeviceLock lock(*m_pCore);
            bytes = static_cast<DWORD>(m_Voice.nPosition >> 32) * m_Format.nBlockAlign;
        }
        if (playCursor)
            *playCursor = bytes;
        if (writeCursor)
            *writeCursor = bytes;
        return DS_OK;
    }

    // With a null format this only reports the size needed, and then written must not be null.
    // Otherwise the caller's room must hold the whole structure.
    HRESULT GetFormat(WAVEFORMATEX* format, DWORD bytes, DWORD* written) override
    {
        if (!format) {
            if (!written)
                return DSERR_INVALIDPARAM;
            *written = sizeof(WAVEFORMATEX);
            return DS_OK;
        }
        if (bytes < sizeof(WAVEFORMATEX))
            return DSERR_INVALIDPARAM;
        *format = m_Format;
        if (written)
            *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }

    HRESULT GetVolume(LONG* volume) override
    {
        if (!volume)
            return DSERR_INVALIDPARAM;
        if ((m_dwFlags & DSBCAPS_CTRLVOLUME) == 0)
            return DSERR_CONTROLUNAVAIL;
        *volume = m_nVolume;
        return DS_OK;
    }

    HRESULT GetPan(LONG* pan) override
    {
        if (!pan)
            return DSERR_INVALIDPARAM;
        if ((m_dwFlags & DSBCAPS_CTRLPAN) == 0)
            return DSERR_CONTROLUNAVAIL;
        *pan = m_nPan;
        return DS_OK;
    }

    HRESULT GetFrequency(DWORD* frequency) override
    {
        if (!frequency)
            return DSERR_INVALIDPARAM;
        if (IsPrimary() || (m_dwFlags & DSBCAPS_CTRLFREQUENCY) == 0)
            return DSERR_CONTROLUNAVAIL;
        *frequency = m_nFrequency;
        return DS_OK;
    }

    HRESULT GetStatus(DWORD* status) override
    {
        if (!status)
            return DSERR_INVALIDPARAM;
        *status = 0;
        if (IsPrimary())
            return DS_OK;
        // Playing and looping are read under one lock, so they belong to the same moment. Looping
        // is reported only together with playing.
        DeviceLock lock(*m_pCore);
        if (m_Voice.bPlaying)
            *status = DSBSTATUS_PLAYING | (m_Voice.bLooping ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }

    // Returns pointers straight into the sample memory, split in two where the range runs past the
    // end. In a buffer of 1000 bytes, offset 900 with 300 bytes gives 100 bytes at 900 and 200
    // bytes at the start. Without part2 the caller gets only the first part, and bytes2 is set to
    // 0.
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                 DWORD flags) override
    {
        if (IsPrimary())
            return DSERR_PRIOLEVELNEEDED;
        if (!part1 || !bytes1)
            return DSERR_INVALIDPARAM;
        // Replaces the caller's offset with the current cursor. The device lock is taken and
        // released inside that call.
        if (flags & DSBLOCK_FROMWRITECURSOR)
            GetCurrentPosition(nullptr, &offset);
        if (flags & DSBLOCK_ENTIREBUFFER)
            bytes = m_nBytes;
        // These bounds keep m_nBytes - offset from wrapping below zero, and keep the second part
        // from reaching back into the first: the rest is at most offset bytes.
        if (bytes == 0 || bytes > m_nBytes || offset >= m_nBytes)
            return DSERR_INVALIDPARAM;
        const DWORD first = std::min(bytes, m_nBytes - offset);
        const DWORD rest = bytes - first;
        {
            DeviceLock lock(*m_pCore);
            // Locks are counted, so the voice stays marked until as many Unlock calls have
            // succeeded. The device lock covers only the mark, not the time in which the caller
            // writes.
            ++m_nLocks;
            m_Voice.bLocked = true;
        }
        *part1 = m_pData.get() + offset;
        *bytes1 = first;
        if (part2)
            *part2 = rest ? m_pData.get() : nullptr;
        if (bytes2)
            *bytes2 = part2 ? rest : 0;
        return DS_OK;
    }

    // Starts from the present position without rewinding. On a buffer that already plays, only the
    // looping choice changes, and it is replaced by each call. The priority is ignored, and a
    // primary buffer accepts the call without effect.
    HRESULT Play(DWORD reserved, DWORD, DWORD flags) override
    {
        if (reserved != 0)
            return DSERR_INVALIDPARAM;
        if (IsPrimary())
            return DS_OK;
        DeviceLock lock(*m_pCore);
        m_Voice.bPlaying = true;
        m_Voice.bLooping = (flags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }

    HRESULT SetCurrentPosition(DWORD position) override
    {
        if (IsPrimary())
            return DSERR_INVALIDCALL;
        if (position >= m_nBytes)
            return DSERR_INVALIDPARAM;
        DeviceLock lock(*m_pCore);
        // Rounds down to the start of a frame and clears the fraction: byte 403 with a block align
        // of 4 becomes frame 100.
        m_Voice.nPosition = static_cast<uint64_t>(position / m_Format.nBlockAlign) << 32;
        return DS_OK;
    }

    HRESULT SetFormat(const WAVEFORMATEX* format) override
    {
        if (!IsPrimary())
            return DSERR_INVALIDCALL;
        // The level lives in the shared core, so a buffer created before SetCooperativeLevel sees
        // the change too.
        if (m_pCore->m_dwLevel < DSSCL_PRIORITY)
            return DSERR_PRIOLEVELNEEDED;
        if (!format)
            return DSERR_INVALIDPARAM;
        if (!IsPlayableFormat(*format))
            return DSERR_BADFORMAT;
        // The device keeps mixing at its own rate; SDL converts for the hardware.
        m_Format = *format;
        m_Format.cbSize = 0;
        return DS_OK;
    }

    // Takes hundredths of a decibel, so -600 means 6 dB quieter. On a primary buffer the value is
    // stored and can be read back, but it changes no gain.
    HRESULT SetVolume(LONG volume) override
    {
        if ((m_dwFlags & DSBCAPS_CTRLVOLUME) == 0)
            return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        m_nVolume = volume;
        UpdateGains();
        return DS_OK;
    }

    HRESULT SetPan(LONG pan) override
    {
        if ((m_dwFlags & DSBCAPS_CTRLPAN) == 0)
            return DSERR_CONTROLUNAVAIL;
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
            return DSERR_INVALIDPARAM;
        m_nPan = pan;
        UpdateGains();
        return DS_OK;
    }

    HRESULT SetFrequency(DWORD frequency) override
    {
        if (IsPrimary() || (m_dwFlags & DSBCAPS_CTRLFREQUENCY) == 0)
            return DSERR_CONTROLUNAVAIL;
        // Zero stands for the rate of the buffer's format and must be replaced before the range
        // check, which would refuse it as below 100.
        if (frequency == DSBFREQUENCY_ORIGINAL)
            frequency = m_Format.nSamplesPerSec;
        if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)
            return DSERR_INVALIDPARAM;
        m_nFrequency = frequency;
        DeviceLock lock(*m_pCore);
        m_Voice.nFrequency = frequency;
        return DS_OK;
    }

    // Leaves the position as it is; a restart from the beginning needs SetCurrentPosition(0).
    HRESULT Stop() override
    {
        if (IsPrimary())
            return DS_OK;
        DeviceLock lock(*m_pCore);
        m_Voice.bPlaying = false;
        return DS_OK;
    }

    HRESULT Unlock(void* part1, DWORD bytes1, void*, DWORD) override
    {
        if (IsPrimary())
            return DSERR_INVALIDCALL;
        const uint8_t* p = static_cast<const uint8_t*>(part1);
        // Needs an open lock and a first part inside the buffer; a null part1 fails the lower
        // bound. The arguments for the second part are ignored.
        if (m_nLocks == 0 || p < m_pData.get() || p + bytes1 > m_pData.get() + m_nBytes)
            return DSERR_INVALIDPARAM;
        DeviceLock lock(*m_pCore);
        if (--m_nLocks == 0)
            m_Voice.bLocked = false;
        return DS_OK;
    }

    // Buffers are never lost here.
    HRESULT Restore() override { return DS_OK; }

private:
    // The voice leaves the mixer before its samples go.
    ~SoundBuffer()
    {
        // Not set when InitSecondary ran out of memory or for a primary buffer, which have nothing
        // to unlink.
        if (m_bLinked)
            m_pCore->Unlink(&m_Voice);
    }

    // Recomputes both channel gains from the stored volume and pan, so the two setters can be
    // called in any order. The arithmetic is done before the lock is taken, and both gains are
    // stored under it, so a mix never sees one new and one old.
    void UpdateGains()
    {
        if (IsPrimary())
            return;
        float left = 1.0f, right = 1.0f;
        PanGains(m_nPan, &left, &right);
        const float gain = GainFromMillibels(m_nVolume);
        DeviceLock lock(*m_pCore);
        m_Voice.fGainLeft = gain * left;
        m_Voice.fGainRight = gain * right;
    }

    ULONG m_nRefs = 1;
    std::shared_ptr<DeviceCore> m_pCore;
    DWORD m_dwFlags;
    WAVEFORMATEX m_Format{};
    std::unique_ptr<uint8_t[]> m_pData;
    DWORD m_nBytes = 0;
    LONG m_nVolume = 0;
    LONG m_nPan = 0;
    // A copy of the voice's frequency for GetFrequency, which can then answer without the device
    // lock.
    DWORD m_nFrequency = 0;
    uint32_t m_nLocks = 0;
    DSoundVoice m_Voice;
    bool m_bLinked = false;
};

// The device object. It does not keep track of its buffers; each takes its own share of the core,
// so they remain usable after this object is released.
class DirectSound final : public IDirectSound8 {
public:
    explicit DirectSound(std::shared_ptr<DeviceCore> core) : m_pCore(std::move(core)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return DSERR_INVALIDPARAM;
        *object = nullptr;
        if (iid == IID_IUnknown)
            return Hand(this, object);
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_nRefs; }
    ULONG Release() override
    {
        const ULONG left = --m_nRefs;
        if (left == 0)
            delete this;
        return left;
    }

    // Checks what both kinds have in common, then branches on the primary flag. The output pointer
    // is cleared early, so it stays null on later failures.
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) override
    {
        if (outer)
            return DSERR_NOAGGREGATION;
        if (!desc || !buffer)
            return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (desc->dwSize != sizeof(DSBUFFERDESC))
            return DSERR_INVALIDPARAM;
        const DWORD flags = desc->dwFlags;
        const bool with3D = (flags & DSBCAPS_CTRL3D) != 0;
        if (!with3D && !(desc->guid3DAlgorithm == GUID_NULL))
            return DSERR_INVALIDPARAM;
        // A 3D buffer may name the full HRTF algorithm or none. The choice is only checked, not
        // stored.
        if (with3D && !(desc->guid3DAlgorithm == GUID_NULL) && !(desc->guid3DAlgorithm == DS3DALG_HRTF_FULL))
            return DSERR_INVALIDPARAM;

        if (flags & DSBCAPS_PRIMARYBUFFER) {
            // A primary buffer is described without size or format; it starts with the mixer's
            // own, and SetFormat may change the format later.
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat || (flags & DSBCAPS_CTRLFREQUENCY))
                return DSERR_INVALIDPARAM;
            auto* primary = new (std::nothrow) SoundBuffer(m_pCore, flags);
            if (!primary)
                return DSERR_OUTOFMEMORY;
            primary->InitPrimary();
            *buffer = primary;
            return DS_OK;
        }

        const WAVEFORMATEX* format = desc->lpwfxFormat;
        if (!format)
            return DSERR_INVALIDPARAM;
        if (!IsPlayableFormat(*format))
            return DSERR_BADFORMAT;
        if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
            return DSERR_INVALIDPARAM;
        // A 3D source must be mono, and pan control cannot be combined with 3D.
        if (with3D && (format->nChannels != 1 || (flags & DSBCAPS_CTRLPAN)))
            return DSERR_INVALIDPARAM;
        auto* secondary = new (std::nothrow) SoundBuffer(m_pCore, flags);
        if (!secondary)
            return DSERR_OUTOFMEMORY;
        const HRESULT made = secondary->InitSecondary(*format, desc->dwBufferBytes);
        if (made != DS_OK) {
            // Drops the only reference, which destroys the half-built buffer; its destructor is
            // private, so Release is the way to do it.
            secondary->Release();
            return made;
        }
        *buffer = secondary;
        return DS_OK;
    }

    HRESULT SetCooperativeLevel(HWND hwnd, DWORD level) override
    {
        if (!hwnd || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
            return DSERR_INVALIDPARAM;
        // A known level, but refused: the primary buffer has no memory that a caller could lock
        // and write.
        if (level == DSSCL_WRITEPRIMARY)
            return DSERR_UNSUPPORTED;
        m_pCore->m_dwLevel = level;
        m_pCore->WatchFocusOf(hwnd);
        return DS_OK;
    }

    DeviceCore& Core() { return *m_pCore; }

private:
    ~DirectSound() = default;

    ULONG m_nRefs = 1;
    std::shared_ptr<DeviceCore> m_pCore;
};

} // namespace

// Both a null device and a zero GUID choose the default device. On success the caller owns the one
// reference.
HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** directSound, IUnknown* outer)
{
    if (!directSound)
        return DSERR_INVALIDPARAM;
    *directSound = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    if (device && !(*device == GUID_NULL))
        return DSERR_NODRIVER;
    std::shared_ptr<DeviceCore> core(new (std::nothrow) DeviceCore);
    if (!core)
        return DSERR_OUTOFMEMORY;
    // On this return the shared pointer destroys the core, which undoes whatever Open had started.
    if (!core->Open())
        return DSERR_NODRIVER;
    auto* made = new (std::nothrow) DirectSound(std::move(core));
    if (!made)
        return DSERR_OUTOFMEMORY;
    *directSound = made;
    return DS_OK;
}

void DirectSoundPauseOutput(IDirectSound8* directSound, bool paused)
{
    // The cast relies on the pointer having come from DirectSoundCreate8; another implementation
    // of the interface must not be passed. The same holds for the two functions below.
    if (directSound)
        static_cast<DirectSound*>(directSound)->Core().Pause(paused);
}

HRESULT DirectSoundRender(IDirectSound8* directSound, int16_t* out, size_t frames)
{
    if (!directSound || !out)
        return DSERR_INVALIDPARAM;
    static_cast<DirectSound*>(directSound)->Core().Render(out, frames);
    return DS_OK;
}

// Sets the same gain as the focus watch, so a later focus event of the watched window overrides
// it.
void DirectSoundSetMuted(IDirectSound8* directSound, bool muted)
{
    if (directSound)
        static_cast<DirectSound*>(directSound)->Core().SetMuted(muted);
}
