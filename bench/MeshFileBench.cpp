// Reading a version-16 ".3dx" mesh of 50,000 vertices and about 100,000 triangles in four groups,
// from a memory block and from an archive entry, against a plain copy of the same bytes: memcpy
// from the block, fread from the archive, each into a fresh buffer as a reader needs one. The
// argument is the index width the file stores: 2 or 4 bytes.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/PackerFile.h"
#include "core/WorldData.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DObjectRaw.h"
#include "platform/win32/WideChar.h"
#include "platform/win32/WinFile.h"
#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/PakWriter.h"

namespace {

// The sizes work together: each group has 125 x 100 = 12,500 vertices and 124 x 99 x 2 = 24,552
// triangles, so the mesh has 98,208 triangles and 294,624 indices. Indices count from 0 within a
// group, so the largest is 12,499 and fits the 2-byte form; a group of more than 65,536 vertices
// would not. The vertex colours also lean on these sizes, and IsWholeMesh derives its expected
// counts from them.
constexpr uint32_t kGroups = 4, kColumns = 125, kRows = 100; // 4 x 125 x 100 = 50,000 vertices
constexpr uint32_t kComponents = Mesh3dxWriter::kPosition | Mesh3dxWriter::kNormal | Mesh3dxWriter::kDiffuse |
                                 Mesh3dxWriter::kUV | Mesh3dxWriter::kMaterial | Mesh3dxWriter::kTextureName |
                                 Mesh3dxWriter::kTextureKind | Mesh3dxWriter::kTextureFlags;

// Four rolling patches side by side, each one group of triangles over its own vertices.
Mesh Patches(uint32_t indexSize)
{
    Mesh mesh;
    mesh.components = kComponents;
    mesh.indexSize = indexSize;
    for (uint32_t g = 0; g < kGroups; ++g) {
        // Both starts are taken before the group adds anything, so they are its offsets in the
        // shared arrays: group 2 starts at vertex 25,000 and index 147,312.
        const auto firstVertex = static_cast<int32_t>(mesh.vertices.size());
        const auto firstIndex = static_cast<int32_t>(mesh.indices.size());
        for (uint32_t y = 0; y < kRows; ++y)
            for (uint32_t x = 0; x < kColumns; ++x) {
                MeshVertex v;
                // The group number shifts x by a whole patch width, so group 1 begins at x = 125
                // and the wave in z runs on from one patch to the next.
                const float px = float(g * kColumns + x), py = float(y);
                v.position = {px, py, std::sin(px * 0.1f) * std::cos(py * 0.07f) * 4.0f};
                v.normal = {0.0f, 0.0f, 1.0f};
                // Opaque alpha, then one byte each from column, row and group. The factors keep
                // the parts within their bytes: at most 248, 198 and 180. A larger grid would
                // carry into the neighbouring byte.
                v.diffuse = 0xFF000000u | (x * 2) << 16 | (y * 2) << 8 | g * 60;
                // Dividing by the last column and row, 124 and 99, makes the texture span exactly
                // 0 to 1 over each patch.
                v.uv = {float(x) / float(kColumns - 1), float(y) / float(kRows - 1)};
                mesh.vertices.push_back(v);
            }
        // The loops stop one row and one column early because each cell also uses the vertices to
        // its right and in the next row.
        for (uint32_t y = 0; y + 1 < kRows; ++y)
            for (uint32_t x = 0; x + 1 < kColumns; ++x) {
                // The corners are numbered within the group, without firstVertex. The first cell
                // has a = 0, b = 1, c = 125, d = 126 and gives the triangles 0, 1, 125 and 125, 1,
                // 126, which share the edge b-c and turn the same way.
                const uint32_t a = y * kColumns + x, b = a + 1, c = a + kColumns, d = c + 1;
                for (uint32_t i : {a, b, c, c, b, d})
                    mesh.indices.push_back(i);
            }
        MeshGroup group;
        const auto indexCount = static_cast<int32_t>(mesh.indices.size()) - firstIndex;
        group.record = {static_cast<int32_t>(g),
                        firstVertex,
                        int32_t{kColumns * kRows},
                        firstIndex,
                        indexCount,
                        indexCount / 3,
                        PRIMITIVE_TRIANGLE_LIST,
                        1};
        group.textureName = "textures\\patch_" + std::to_string(g) + ".png";
        mesh.groups.push_back(group);
    }
    return mesh;
}

// Builds both files on the first call and hands out references that stay valid until exit. The
// argument is a width in bytes: 2 picks the narrow file, and other values pick the wide one.
const std::vector<uint8_t>& FileOf(int64_t indexBytes)
{
    static const std::array<std::vector<uint8_t>, 2> files = [] {
        std::array<std::vector<uint8_t>, 2> built;
        std::string error;
        // Patches takes a flag here, not a byte count: 1 goes into the file served for 2-byte
        // indices, 0 into the one for 4-byte indices.
        if (!Mesh3dxWriter::Build(Patches(1), 16, built[0], error) ||
            !Mesh3dxWriter::Build(Patches(0), 16, built[1], error)) {
            std::fprintf(stderr, "cannot write the mesh: %s\n", error.c_str());
            // One failed build empties both files, so Archive::Path sees the failure whichever of
            // the two caused it.
            built = {};
        }
        return built;
    }();
    return files[indexBytes == 2 ? 0 : 1];
}

// These names must match the ones Archive::Path gives to the writer, or the lookups fail.
const char16_t* EntryOf(int64_t indexBytes) { return indexBytes == 2 ? u"meshes/narrow.3dx" : u"meshes/wide.3dx"; }

// An archive holding both files, written once and removed at exit.
class Archive {
public:
    ~Archive()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    // Makes the archive on the first call that needs it and returns the stored path afterwards. An
    // empty result means that a mesh, the folder or the archive could not be made; OpenArchive
    // turns that into a skipped benchmark.
    const std::u16string& Path()
    {
        if (m_path.empty() && !FileOf(2).empty() && !FileOf(4).empty()) {
            // mkdtemp writes the folder's real name over the six X characters, so the pattern has
            // to be a modifiable string.
            std::string pattern = (std::filesystem::temp_directory_path() / "meshbench-XXXXXX").string();
            if (!mkdtemp(pattern.data()))
                return m_path;
            m_folder = pattern;
            PakWriter writer;
            writer.Add("meshes/narrow.3dx", FileOf(2));
            writer.Add("meshes/wide.3dx", FileOf(4));
            const std::u16string path = Utf8ToUtf16((m_folder / "meshes.pak").string());
            std::string error;
            // The path is kept only after a successful write, so a non-empty path stands for a
            // finished archive.
            if (writer.WriteFile(path, error))
                m_path = path;
        }
        return m_path;
    }

private:
    std::filesystem::path m_folder;
    std::u16string m_path;
};

Archive g_archive;

// Holds the data block that the mesh object is constructed with. The benchmarks declare it before
// the mesh object, so it is destroyed after it.
struct World {
    World() : data(std::make_unique<WorldData>()) {}
    std::unique_ptr<WorldData> data;
};

// Compares the loaded counts with those Patches generates: 50,000 vertices, 4 groups and 294,624
// indices. It checks only the counts, which keeps its cost in the timed loop negligible.
bool IsWholeMesh(const C3DObjectRaw& raw)
{
    return raw.m_pData && raw.m_pData->m_nVertices == kGroups * kColumns * kRows && raw.m_pData->m_nGroups == kGroups &&
           raw.m_pData->m_nIndices == kGroups * (kColumns - 1) * (kRows - 1) * 6;
}

void BM_LoadFromMemory(benchmark::State& state)
{
    const std::vector<uint8_t>& file = FileOf(state.range(0));
    World world;
    C3DObjectRaw raw(world.data.get());
    for (auto _ : state) {
        const RESULT r = raw.MakeObjectFromAddress(file.data(), static_cast<uint32_t>(file.size()), u"patches.3dx");
        benchmark::DoNotOptimize(raw.m_pData);
        if (r != ERR_OK || !IsWholeMesh(raw)) {
            state.SkipWithError("load failed");
            break;
        }
        // One object serves all passes, so it is emptied before the next load. The release is
        // inside the loop and therefore part of the measured time.
        raw.Release();
    }
    // The file's size is the byte count for the load and for the copy alike, so their throughput
    // figures can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

void BM_CopyFromMemory(benchmark::State& state)
{
    const std::vector<uint8_t>& file = FileOf(state.range(0));
    for (auto _ : state) {
        // Plain new leaves the bytes uninitialised; std::make_unique would zero them first and add
        // a second pass over the buffer to the floor.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[file.size()]);
        std::memcpy(copy.get(), file.data(), file.size());
        // Nothing reads the copy, so the two calls after it are what keep the compiler from
        // dropping the memcpy.
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

// Returns an open file that the caller must close, or null after marking the benchmark as skipped,
// in which case the caller just returns.
FILE* OpenArchive(benchmark::State& state)
{
    FILE* file = g_archive.Path().empty() ? nullptr : _wfopen(g_archive.Path().c_str(), u"rb");
    if (!file)
        state.SkipWithError("cannot make the archive");
    return file;
}

void BM_LoadFromArchive(benchmark::State& state)
{
    PackerFile packer;
    packer.m_pFile = OpenArchive(state);
    if (!packer.m_pFile)
        return;
    World world;
    C3DObjectRaw raw(world.data.get());
    for (auto _ : state) {
        // The lookup is repeated in each pass because loading moves the file position away from
        // the entry's data. BM_ReadFromArchive pays for the same lookup, so it weighs on both
        // sides of the ratio.
        RESULT r = LookupEntry(EntryOf(state.range(0)), &packer);
        if (r == ERR_OK)
            r = raw.LoadObjectFromPacker(&packer);
        benchmark::DoNotOptimize(raw.m_pData);
        if (r != ERR_OK || !IsWholeMesh(raw)) {
            state.SkipWithError("load failed");
            // Leaving by break rather than return lets the code after the loop close the file.
            break;
        }
        raw.Release();
    }
    std::fclose(packer.m_pFile);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(FileOf(state.range(0)).size()));
}

void BM_ReadFromArchive(benchmark::State& state)
{
    PackerFile packer;
    packer.m_pFile = OpenArchive(state);
    if (!packer.m_pFile)
        return;
    for (auto _ : state) {
        if (LookupEntry(EntryOf(state.range(0)), &packer) != ERR_OK) {
            state.SkipWithError("lookup failed");
            break;
        }
        // The lookup has set the entry's size and left the file at its first byte, so the buffer
        // and the read below can follow directly.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[packer.m_dwEntrySize]);
        const size_t got = std::fread(copy.get(), 1, packer.m_dwEntrySize, packer.m_pFile);
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
        if (got != packer.m_dwEntrySize) {
            state.SkipWithError("short read");
            break;
        }
    }
    std::fclose(packer.m_pFile);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(FileOf(state.range(0)).size()));
}

} // namespace

// The arguments become part of the benchmark names, as in BM_LoadFromMemory/2, and the ratios
// below refer to them by those names.
BENCHMARK(BM_LoadFromMemory)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFromMemory)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromArchive)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFromArchive)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

BENCH_RATIO(".3dx 50k vertices, 16-bit indices, read from memory / memcpy", "BM_LoadFromMemory/2",
            "BM_CopyFromMemory/2");
BENCH_RATIO(".3dx 50k vertices, 32-bit indices, read from memory / memcpy", "BM_LoadFromMemory/4",
            "BM_CopyFromMemory/4");
BENCH_RATIO(".3dx 50k vertices, 16-bit indices, read from archive entry / fread", "BM_LoadFromArchive/2",
            "BM_ReadFromArchive/2");
BENCH_RATIO(".3dx 50k vertices, 32-bit indices, read from archive entry / fread", "BM_LoadFromArchive/4",
            "BM_ReadFromArchive/4");
