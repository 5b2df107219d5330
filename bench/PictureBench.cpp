// Decoding a 1024 x 768 picture through the program's loaders against the libraries' own minimal
// decode loop on the same bytes: libpng's read_info and read_image into one buffer, libjpeg's
// memory source and read_scanlines. The loaders are timed from a memory block and from an
// archive entry, as the game reads its pictures.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"
#include "bench/support/LibraryDecode.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/PackerFile.h"
#include "core/WorldData.h"
#include "engine/media/3DTextureRaw.h"
#include "platform/win32/WideChar.h"
#include "platform/win32/WinFile.h"
#include "tools/datakit/JpegWriter.h"
#include "tools/datakit/PakWriter.h"
#include "tools/datakit/PngWriter.h"

namespace {

// Decodes the same encoded bytes through the program's texture loader and through a bare library
// loop, and reports the ratio of the two times. The pictures are built and encoded once, on first
// use, before any timed loop. Each loader benchmark first runs CheckLoader, which compares the
// loader's pixels with the library's, and times nothing if they differ. The archive benchmarks
// read the same bytes from a temporary pack file that g_archive makes on demand. The ratios at the
// end find their benchmarks by name, so a renamed benchmark or changed argument must be changed
// there too.
constexpr uint32_t kWidth = 1024, kHeight = 768;

// Gradients with a little noise, so that neither coder meets unnaturally easy data.
Picture Scene(uint32_t channels)
{
    // The value depends on nothing but x, y and c, so every run encodes the same bytes and two
    // calls with the same channel count give equal pictures.
    return Picture::Make(kWidth, kHeight, channels, [](uint32_t x, uint32_t y, uint32_t c) {
        uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        // The low four bits of the hash are 0 to 15, which gives noise from -8 to 7.
        const int noise = static_cast<int>(h & 15) - 8;
        int base = 0;
        switch (c) {
        case 0:
            // A full ramp from left to right: x = 0 gives 0, x = 512 gives 127 and x = 1023 gives
            // 255.
            base = static_cast<int>(x * 255 / (kWidth - 1));
            break;
        case 1:
            base = static_cast<int>(y * 255 / (kHeight - 1));
            break;
        case 2:
            // A diagonal ramp that rises by one every four pixels and wraps: x + y = 1020 gives
            // 255, x + y = 1024 gives 0 again.
            base = static_cast<int>(((x + y) / 4) % 256);
            break;
        default:
            // The fourth channel exists in the RGBA picture alone. Its base runs from 128 to 255,
            // so with the noise it stays at 120 or above and no pixel is fully transparent.
            base = 128 + static_cast<int>((x % 256) / 2);
            break;
        }
        const int v = base + noise;
        // Without the clamp the cast would wrap at the ends of the ramps: 255 + 7 = 262 would be
        // stored as 6.
        return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    });
}

struct Encoded {
    std::vector<uint8_t> pngRgba, pngRgb, jpeg;
    bool ok = false;
};

const Encoded& Files()
{
    // A static local is initialised once, at the first call. The benchmarks make that call before
    // their loops, so encoding is never timed.
    static const Encoded files = [] {
        Encoded e;
        std::string error;
        PngWriterOptions png;
        png.filter = -1; // every filter type in turn, as an adaptive encoder would mix them
        JpegWriterOptions jpeg;
        jpeg.quality = 90;
        jpeg.fullChroma = false;
        // The chain stops at the first encoder that fails, so the message printed is that
        // encoder's and the later vectors stay empty. Users must look at ok before they decode.
        e.ok = PngWriter::Build(Scene(4), png, e.pngRgba, error) && PngWriter::Build(Scene(3), png, e.pngRgb, error) &&
               JpegWriter::Build(Scene(3), jpeg, e.jpeg, error);
        if (!e.ok)
            std::fprintf(stderr, "cannot encode the pictures: %s\n", error.c_str());
        return e;
    }();
    return files;
}

// Every count but 4 selects the RGB file; the registrations pass 4 and 3.
const std::vector<uint8_t>& PngOf(int channels) { return channels == 4 ? Files().pngRgba : Files().pngRgb; }

// ---- the program's loaders ---------------------------------------------------------------

struct World {
    // The texture is given a raw pointer to this data, so each function declares its World before
    // the texture, which is then destroyed first.
    World() : data(std::make_unique<WorldData>())
    {
        data->m_dwMaxTextureWidth = PICTURE_MAX_SIDE;
        data->m_dwMaxTextureHeight = PICTURE_MAX_SIDE;
    }
    std::unique_ptr<WorldData> data;
};

// The loader's picture must be the floor's, row for row (the loader's is bottom-up).
bool SameAsFloor(const C3DTextureRaw& loaded, const uint8_t* floor, uint32_t channels)
{
    // The size and depth tests come before the rows are compared, since the offsets below are
    // worked out from kWidth, kHeight and channels and not from the loaded picture. The depth must
    // be 32 bits for four channels and 24 for three.
    if (!floor || loaded.m_wWidth != kWidth || loaded.m_wHeight != kHeight || loaded.m_nBpp != channels * 8)
        return false;
    const size_t rowBytes = static_cast<size_t>(kWidth) * channels;
    // Row 0 of the library's picture is compared with row 767 of the loader's, and row 767 with
    // row 0. Both are taken as packed without padding, 4096 bytes a row for RGBA and 3072 for RGB.
    for (uint32_t y = 0; y < kHeight; ++y)
        if (std::memcmp(loaded.m_pPixels + (kHeight - 1 - y) * rowBytes, floor + y * rowBytes, rowBytes) != 0)
            return false;
    return true;
}

// Decodes the file once each way, outside the timed loop. On false the state already carries its
// error, so the caller just returns. The floor function hands over a buffer that must be given
// back with free.
bool CheckLoader(benchmark::State& state, const std::vector<uint8_t>& file, const char16_t* name, uint32_t channels,
                 uint8_t* (*floor)(const std::vector<uint8_t>&))
{
    if (!Files().ok) {
        state.SkipWithError("cannot encode the pictures");
        return false;
    }
    World world;
    C3DTextureRaw texture(world.data.get());
    uint8_t* pixels = floor(file);
    // SameAsFloor runs only after a load that returned ERR_OK. A null result from the library also
    // ends here as a disagreement, and free accepts the null.
    const bool same = texture.MakeTextureFromAddress(file.data(), static_cast<uint32_t>(file.size()), name) == ERR_OK &&
                      SameAsFloor(texture, pixels, channels);
    std::free(pixels);
    texture.Release();
    if (!same)
        state.SkipWithError("the loader and the library disagree");
    return same;
}

// Release is inside the loop, so an iteration covers the load and the release of the picture, just
// as Floor times the decode together with its free.
void LoadFromMemory(benchmark::State& state, const std::vector<uint8_t>& file, const char16_t* name)
{
    World world;
    C3DTextureRaw texture(world.data.get());
    for (auto _ : state) {
        const RESULT r = texture.MakeTextureFromAddress(file.data(), static_cast<uint32_t>(file.size()), name);
        benchmark::DoNotOptimize(texture.m_pPixels);
        texture.Release();
        // The result is tested after Release, so a failed load is released as well. SkipWithError
        // does not leave the loop by itself, hence the break.
        if (r != ERR_OK) {
            state.SkipWithError("load failed");
            break;
        }
    }
    // The rate counts encoded bytes, not pixels, here and in the other loops, so it can be
    // compared between loader and floor for the same file only.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

// An archive holding the pictures, written once and removed at exit.
class Archive {
public:
    ~Archive()
    {
        // The error_code overload keeps remove_all from throwing out of a destructor.
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    // Makes the archive at the first call and returns the kept path afterwards. An empty path
    // means failure, which the caller must test.
    const std::u16string& Path()
    {
        if (m_path.empty() && Files().ok) {
            // mkdtemp replaces the six X characters in place, so it needs a writable string, which
            // then holds the real folder name.
            std::string pattern = (std::filesystem::temp_directory_path() / "picturebench-XXXXXX").string();
            if (!mkdtemp(pattern.data()))
                return m_path;
            // Kept before the archive is written, so that the destructor removes the folder even
            // when the write fails.
            m_folder = pattern;
            PakWriter writer;
            writer.Add("pictures/rgba.png", Files().pngRgba);
            writer.Add("pictures/rgb.png", Files().pngRgb);
            writer.Add("pictures/scene.jpg", Files().jpeg);
            const std::u16string path = Utf8ToUtf16((m_folder / "pictures.pak").string());
            std::string error;
            if (writer.WriteFile(path, error))
                m_path = path;
        }
        return m_path;
    }

private:
    std::filesystem::path m_folder;
    std::u16string m_path;
};

// Construction touches no disk; a run whose filter leaves out the archive benchmarks creates no
// folder.
Archive g_archive;

void LoadFromArchive(benchmark::State& state, const char16_t* entry, size_t bytes)
{
    World world;
    C3DTextureRaw texture(world.data.get());
    PackerFile packer;
    // The file is opened once, before the loop, so the time covers finding, reading and decoding
    // the entry but not opening the archive.
    packer.m_pFile = g_archive.Path().empty() ? nullptr : _wfopen(g_archive.Path().c_str(), u"rb");
    if (!packer.m_pFile) {
        state.SkipWithError("cannot make the archive");
        return;
    }
    for (auto _ : state) {
        // The lookup is repeated for each load and is part of the measured time. The load is tried
        // only if the lookup succeeded, and r keeps the code of whichever step failed.
        RESULT r = LookupEntry(entry, &packer);
        if (r == ERR_OK)
            r = texture.LoadTextureFromPacker(&packer);
        benchmark::DoNotOptimize(texture.m_pPixels);
        texture.Release();
        if (r != ERR_OK) {
            state.SkipWithError("load failed");
            break;
        }
    }
    // Reached after a break too, so the file is closed on failure as well.
    std::fclose(packer.m_pFile);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void Floor(benchmark::State& state, const std::vector<uint8_t>& file, uint8_t* (*floor)(const std::vector<uint8_t>&))
{
    for (auto _ : state) {
        uint8_t* pixels = floor(file);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
        if (!pixels) {
            state.SkipWithError("decode failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

// The argument is the channel count of the PNG: 4 (R G B A) or 3 (R G B).
void BM_PngLoad(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    if (CheckLoader(state, PngOf(channels), u"scene.png", static_cast<uint32_t>(channels), PngFloor))
        LoadFromMemory(state, PngOf(channels), u"scene.png");
}

void BM_PngLoadFromArchive(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    // The pixels are compared on the memory path; the archive loop itself tests result codes
    // alone.
    if (CheckLoader(state, PngOf(channels), u"scene.png", static_cast<uint32_t>(channels), PngFloor))
        LoadFromArchive(state, channels == 4 ? u"pictures/rgba.png" : u"pictures/rgb.png", PngOf(channels).size());
}

void BM_PngFloor(benchmark::State& state)
{
    // The floor does not pass through CheckLoader, so it needs its own test, or it would be handed
    // an empty vector.
    if (!Files().ok) {
        state.SkipWithError("cannot encode the pictures");
        return;
    }
    Floor(state, PngOf(static_cast<int>(state.range(0))), PngFloor);
}

void BM_JpegLoad(benchmark::State& state)
{
    if (CheckLoader(state, Files().jpeg, u"scene.jpg", 3, JpegFloor))
        LoadFromMemory(state, Files().jpeg, u"scene.jpg");
}

void BM_JpegLoadFromArchive(benchmark::State& state)
{
    if (CheckLoader(state, Files().jpeg, u"scene.jpg", 3, JpegFloor))
        LoadFromArchive(state, u"pictures/scene.jpg", Files().jpeg.size());
}

void BM_JpegFloor(benchmark::State& state)
{
    if (!Files().ok) {
        state.SkipWithError("cannot encode the pictures");
        return;
    }
    Floor(state, Files().jpeg, JpegFloor);
}

} // namespace

// Each Arg adds a suffix to the benchmark's name, giving BM_PngLoad/4 and BM_PngLoad/3, the names
// the ratios below ask for.
BENCHMARK(BM_PngLoad)->Arg(4)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoadFromArchive)->Arg(4)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngFloor)->Arg(4)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoadFromArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegFloor)->Unit(benchmark::kMillisecond);

BENCH_RATIO("PNG RGBA 1024x768, loader from memory / libpng loop", "BM_PngLoad/4", "BM_PngFloor/4");
BENCH_RATIO("PNG RGB 1024x768, loader from memory / libpng loop", "BM_PngLoad/3", "BM_PngFloor/3");
BENCH_RATIO("PNG RGBA 1024x768, loader from archive entry / libpng loop", "BM_PngLoadFromArchive/4", "BM_PngFloor/4");
BENCH_RATIO("PNG RGB 1024x768, loader from archive entry / libpng loop", "BM_PngLoadFromArchive/3", "BM_PngFloor/3");
BENCH_RATIO("JPEG 1024x768, loader from memory / libjpeg loop", "BM_JpegLoad", "BM_JpegFloor");
BENCH_RATIO("JPEG 1024x768, loader from archive entry / libjpeg loop", "BM_JpegLoadFromArchive", "BM_JpegFloor");
