// Reads each input as a WAV sound: through the reader from memory (all of its data, twice), then
// into sounds of the audio module, from memory and from an archive entry with the input once more
// behind it, so that a reader running past its entry would find more to read. The module runs on
// SDL's dummy driver with its output paused: only the loading is fuzzed.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/PackerFile.h"
#include "core/WorldData.h"
#include "engine/audio/AudioEngineDX81.h"
#include "engine/audio/WavReader.h"
#include "tests/fuzz/FuzzFile.h"
#include "tools/datakit/PakWriter.h"

namespace {

struct Audio {
    Audio()
    {
        world->m_nResourceNameSkip = -1;
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (engine.Load(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x77))) != 0) {
            std::fprintf(stderr, "fuzz_wav: the audio module does not load\n");
            std::abort();
        }
        DirectSoundPauseOutput(engine.m_Device.m_pDirectSound, true);
    }
    ~Audio() { engine.Unload(); }

    std::unique_ptr<WorldData> world = std::make_unique<WorldData>();
    CAudioEngineDX81 engine{world.get()};
};

CAudioEngineDX81& Engine()
{
    static Audio audio;
    return audio.engine;
}

// The block holds all the data the reader claims, so every byte of it reads, and no more.
void ReadThrough(CWavReader& reader)
{
    volatile uint8_t sink = 0;
    for (uint16_t i = 0; i < reader.m_pFormat->cbSize; ++i)
        sink = sink ^ reader.FormatExtra()[i];
    for (int pass = 0; pass < 2; ++pass) {
        if (Failed(reader.Rewind()))
            __builtin_trap();
        uint8_t chunk[4096];
        uint64_t total = 0;
        uint32_t got = 0;
        do {
            if (Failed(reader.Read(chunk, sizeof chunk, &got)) || got > sizeof chunk)
                __builtin_trap();
            total += got;
        } while (got > 0);
        if (total != reader.m_nDataSize)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    CAudioEngineDX81& engine = Engine();
    {
        CWavReader reader(engine.m_pWorldData);
        if (Succeeded(reader.OpenFromAddress(data, static_cast<uint32_t>(size)))) {
            if (!reader.m_pFormat || reader.m_nDataSize == 0 || reader.m_nDataSize > size)
                __builtin_trap();
            ReadThrough(reader);
        }
        reader.Close();
    }

    CSound* flat = engine.CreateSound(0, SOUND_LOOP);
    if (flat)
        flat->MakeAudioFromAddress(data, static_cast<uint32_t>(size), u"fuzz.wav");
    engine.DestroySound(flat);

    std::vector<uint8_t> archive;
    PakWriter::AppendRawEntry(archive, "s.wav", data, static_cast<uint32_t>(size));
    archive.insert(archive.end(), data, data + size);
    FILE* file = OpenAsFile(archive.data(), archive.size());
    if (!file)
        return 0;
    PackerFile packer;
    packer.m_pFile = file;
    if (Succeeded(LookupEntry(u"s.wav", &packer))) {
        CSound* spatial = engine.CreateSound(SOUND_3D, 0);
        if (spatial)
            spatial->LoadAudioFromPacker(&packer);
        engine.DestroySound(spatial);
    }
    std::fclose(file);
    return 0;
}
