/*
 * Checks that mesh files are read, refused and saved as their layout demands. Mesh values go
 * through Mesh3dxWriter to become bytes in versions 2, 4, 8 or 16. The fixture's C3DObjectRaw then
 * loads bytes from memory, a file, an archive or a stream, and ExpectRecordMatches compares the
 * loaded record with the Mesh it came from. One quad typed out by hand ties the writer, the reader
 * and the save path to the same fixed bytes. Refusal tests mainly start from a well-formed file
 * and shorten or spoil it, so the loader must notice that one change.
 */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/LittleEndian.h"
#include "core/PackerFile.h"
#include "core/Stream.h"
#include "core/WorldData.h"
#include "engine/render/3DObjectRaw.h"
#include "platform/win32/WinFile.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/PakWriter.h"

namespace {

// The display quad of the mesh-file notes, typed byte by byte: one group, corners (10, 20) and
// (30, 40), white, with its texture name, kind and flags, and 16-bit indices.
// clang-format off
const std::vector<uint8_t> kGoldenQuad = {
    0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x95, 0x03,
    // record {0, 0, 4, 0, 6, 2, 1, 0}
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x06, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x0E, 0x00, 0x00, 0x00, 't', 'e', 'x', 't', 'u', 'r', 'e', 's', '/', 'a', '.', 'p', 'n', 'g',
    0x01, 0x00, 0x00, 0x00, 0x52, 0x00, 0x00, 0x00,
    // (10, 20, 0) white (0, 0)
    0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0xA0, 0x41, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // (30, 20, 0) white (1, 0)
    0x00, 0x00, 0xF0, 0x41, 0x00, 0x00, 0xA0, 0x41, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,
    // (30, 40, 0) white (1, 1)
    0x00, 0x00, 0xF0, 0x41, 0x00, 0x00, 0x20, 0x42, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F,
    // (10, 40, 0) white (0, 1)
    0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x20, 0x42, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00,
};
// clang-format on

constexpr uint32_t kQuadFlags =
    RAW_POSITION | RAW_DIFFUSE | RAW_UV | RAW_TEXTURE_NAME | RAW_TEXTURE_KIND | RAW_TEXTURE_FLAGS;
// The set must stay complete: version 2 is refused when RAW_SPECULAR is missing from it, and
// TwoGroupMesh is written in that version too.
constexpr uint32_t kAllFlags =
    RAW_VERTEX_COMPONENTS | RAW_MATERIAL | RAW_TEXTURE_NAME | RAW_TEXTURE_KIND | RAW_TEXTURE_FLAGS;

// Sets only position and uv. Diffuse keeps the MeshVertex default, which has to be white for the
// quad to match the FF FF FF FF bytes in kGoldenQuad.
MeshVertex Corner(float x, float y, float u, float v)
{
    MeshVertex m;
    m.position = {x, y, 0.0f};
    m.uv = {u, v};
    return m;
}

Mesh QuadMesh()
{
    Mesh mesh;
    mesh.components = kQuadFlags;
    MeshGroup g;
    // The eight fields are draw order, base vertex, vertex count, start index, index count,
    // primitive count, primitive type and cull mode. Kind and flags stay at the MeshGroup
    // defaults, which the golden bytes need to be 1 and 0x52.
    g.record = {0, 0, 4, 0, 6, 2, 1, 0};
    g.textureName = "textures/a.png";
    mesh.groups = {g};
    mesh.vertices = {Corner(10, 20, 0, 0), Corner(30, 20, 1, 0), Corner(30, 40, 1, 1), Corner(10, 40, 0, 1)};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    // 1 selects 16-bit indices and 0 selects 32-bit ones.
    mesh.indexSize = 1;
    return mesh;
}

// Two groups laid out as the oldest version rebuilds them (draw order = group, running ranges,
// list primitives = indices / 3, kind 1, flags 0x52, the default material with other colours),
// so that every version reads back to the same record.
Mesh TwoGroupMesh()
{
    Mesh mesh;
    mesh.components = kAllFlags;
    // Values differ from vertex to vertex, so one stored in the wrong slot is noticed: vertex 6
    // gets position (6, 12, -6) and diffuse 0xFF060C12.
    for (uint32_t v = 0; v < 7; ++v) {
        MeshVertex m;
        m.position = {float(v), float(v) * 2.0f, -float(v)};
        m.normal = {0.0f, float(v) / 7.0f, 1.0f};
        m.diffuse = 0xFF000000u | v * 0x010203u;
        m.specular = 0x80000000u | v;
        m.uv = {float(v) / 8.0f, 1.0f - float(v) / 8.0f};
        mesh.vertices.push_back(m);
    }
    MeshGroup a;
    a.record = {0, 0, 3, 0, 3, 1, 1, 1};
    a.textureName = "textures/one.png";
    // Diffuse, ambient, specular and emissive colours of four floats each, then the power, 20.
    a.material = {0.5f, 0.25f, 0.125f, 0, 0.75f, 0.5f, 0.25f, 1, 0.1f, 0.2f, 0.3f, 1, 0, 0, 0, 1, 20};
    MeshGroup b;
    // Base vertex 3 and start index 3 follow directly on the first group's ranges, and 3 + 4 = 7
    // vertices and 3 + 6 = 9 indices use up the totals.
    b.record = {1, 3, 4, 3, 6, 2, 1, 0};
    b.textureName = "two.jpg";
    mesh.groups = {a, b};
    // Indices count from their group's base vertex: the last value, 3, means vertex 3 + 3 = 6 of
    // the mesh.
    mesh.indices = {0, 1, 2, 0, 1, 2, 0, 2, 3};
    return mesh;
}

// A failure is recorded with EXPECT, since ASSERT cannot return from a function that has a result.
// The caller then goes on with whatever out holds.
std::vector<uint8_t> Build(const Mesh& mesh, uint32_t version)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(Mesh3dxWriter::Build(mesh, version, out, error)) << error;
    return out;
}

// Uses exact equality, so a float must come back unchanged. A failed ASSERT leaves only this
// function, and the calling test runs on.
void ExpectRecordMatches(const C3DObjectRawData& d, const Mesh& mesh)
{
    // The counts come first because the loops below index the loaded arrays by the wanted mesh's
    // sizes.
    ASSERT_EQ(d.m_nGroups, mesh.groups.size());
    ASSERT_EQ(d.m_nVertices, mesh.vertices.size());
    ASSERT_EQ(d.m_nIndices, mesh.indices.size());
    for (size_t g = 0; g < mesh.groups.size(); ++g) {
        const MeshGroup& want = mesh.groups[g];
        const C3DGroupRecord& r = d.m_aGroups[g];
        EXPECT_EQ((std::array<int32_t, 8>{r.m_nDrawOrder, r.m_nBaseVertex, r.m_nVertexCount, r.m_nStartIndex,
                                          r.m_nIndexCount, r.m_nPrimitiveCount, r.m_nPrimitiveType, r.m_nCullMode}),
                  want.record)
            << "group " << g;
        EXPECT_STREQ(d.m_aTextureNames[g].data(), want.textureName.c_str());
        EXPECT_EQ(d.m_adwTextureKinds[g], want.kind);
        EXPECT_EQ(d.m_adwTextureFlags[g], want.flags);
        const C3DMaterial& m = d.m_aMaterials[g];
        const float* got[4] = {m.m_afDiffuse, m.m_afAmbient, m.m_afSpecular, m.m_afEmissive};
        // k / 4 picks the colour and k % 4 its channel, so k = 6 is the third ambient value.
        for (size_t k = 0; k < 16; ++k)
            EXPECT_EQ(got[k / 4][k % 4], want.material[k]) << "group " << g << " material " << k;
        EXPECT_EQ(m.m_fPower, want.material[16]);
    }
    for (size_t v = 0; v < mesh.vertices.size(); ++v) {
        const MeshVertex& want = mesh.vertices[v];
        // A component the mesh does not store is expected to read as 0. The uv check has no such
        // case, so a mesh passed here should carry RAW_UV.
        const bool p = mesh.components & RAW_POSITION, n = mesh.components & RAW_NORMAL;
        EXPECT_EQ(d.m_avPositions[v].x, p ? want.position[0] : 0.0f) << "vertex " << v;
        EXPECT_EQ(d.m_avPositions[v].y, p ? want.position[1] : 0.0f) << "vertex " << v;
        EXPECT_EQ(d.m_avPositions[v].z, p ? want.position[2] : 0.0f) << "vertex " << v;
        EXPECT_EQ(d.m_avNormals[v].y, n ? want.normal[1] : 0.0f) << "vertex " << v;
        EXPECT_EQ(d.m_adwDiffuse[v], (mesh.components & RAW_DIFFUSE) ? want.diffuse : 0u) << "vertex " << v;
        EXPECT_EQ(d.m_adwSpecular[v], (mesh.components & RAW_SPECULAR) ? want.specular : 0u) << "vertex " << v;
        EXPECT_EQ(d.m_avUV[v].x, want.uv[0]) << "vertex " << v;
        EXPECT_EQ(d.m_avUV[v].y, want.uv[1]) << "vertex " << v;
    }
    for (size_t i = 0; i < mesh.indices.size(); ++i)
        EXPECT_EQ(d.m_anIndices[i], mesh.indices[i]) << "index " << i;
}

// Each test gets a fresh world, reader and folder. Within a test m_raw is loaded again and again,
// so it also has to stay usable after a refused load.
class MeshFileTest : public ::testing::Test {
protected:
    // The name stands for no file on disk; its ending decides whether the bytes are read at all.
    RESULT Load(const std::vector<uint8_t>& bytes, const char16_t* name = u"mesh.3dx")
    {
        return m_raw.MakeObjectFromAddress(bytes.data(), static_cast<uint32_t>(bytes.size()), name);
    }

    std::vector<uint8_t> ReadFile(const std::string& name)
    {
        // Binary mode and istreambuf_iterator keep whitespace and line ends as they are. A file
        // that cannot be opened gives an empty vector.
        std::ifstream in(m_folder.Path() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Declared before m_raw, which is given its address, so that it is built earlier and destroyed
    // later.
    std::unique_ptr<WorldData> m_world = std::make_unique<WorldData>();
    C3DObjectRaw m_raw{m_world.get()};
    TempFolder m_folder;
};

TEST_F(MeshFileTest, WorkedQuadMatchesItsTypedBytesAndSurvivesASave)
{
    // 20 header + 32 record + 18 name with its length + 8 kind and flags + 4 * 24 vertices + 4 +
    // 12 indices = 190.
    ASSERT_EQ(kGoldenQuad.size(), 190u);
    EXPECT_EQ(Build(QuadMesh(), 16), kGoldenQuad);

    ASSERT_EQ(Load(kGoldenQuad), 0);
    ExpectRecordMatches(*m_raw.m_pData, QuadMesh());
    EXPECT_EQ(m_raw.m_pData->m_nIndexSize, 1u);

    // The flags choose what is stored. kQuadFlags names the same parts the quad came with, so the
    // saved file must equal the typed bytes.
    ASSERT_EQ(m_raw.SaveObjectToFile(m_folder.WindowsPath("quad.3DX").c_str(), kQuadFlags), 0);
    EXPECT_EQ(ReadFile("quad.3DX"), kGoldenQuad);
    ASSERT_EQ(m_raw.LoadObjectFromFile(m_folder.WindowsPath("quad.3DX").c_str()), 0);
    ExpectRecordMatches(*m_raw.m_pData, QuadMesh());
}

TEST_F(MeshFileTest, EveryVersionReadsTheSameRecord)
{
    const Mesh mesh = TwoGroupMesh();
    for (uint32_t version : {2u, 4u, 8u, 16u}) {
        SCOPED_TRACE(version);
        ASSERT_EQ(Load(Build(mesh, version)), 0);
        ExpectRecordMatches(*m_raw.m_pData, mesh);
    }
}

TEST_F(MeshFileTest, VersionFourPlacesEachGroupAtItsRecord)
{
    // Groups stored in the opposite order to their ranges.
    Mesh mesh = TwoGroupMesh();
    // The first stored group now has base vertex 3 and start index 3. A reader that added up
    // ranges in file order would give it 0 and 0.
    std::swap(mesh.groups[0], mesh.groups[1]);
    ASSERT_EQ(Load(Build(mesh, 4)), 0);
    ExpectRecordMatches(*m_raw.m_pData, mesh);
}

TEST_F(MeshFileTest, ArchiveEntryIsReadWithoutItsNeighbours)
{
    PakWriter writer;
    // The filler entries lie around the mesh both in the order added and by name, so bytes taken
    // from either side would differ from the quad.
    writer.Add("before.bin", std::vector<uint8_t>(37, 0xA5));
    writer.Add("meshes/quad.3dx", kGoldenQuad);
    writer.Add("zafter.bin", std::vector<uint8_t>(3000, 0x5A));
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(writer.Build(archive, error)) << error;
    // The temporary stream is closed at the end of this statement, so the archive is completely
    // written before _wfopen opens it.
    std::ofstream(m_folder.Path() / "test.pak", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));

    PackerFile packer;
    packer.m_pFile = _wfopen(m_folder.WindowsPath("test.pak").c_str(), u"rb");
    ASSERT_NE(packer.m_pFile, nullptr);
    // The lookup has to come first: the load is given only the packer, without a name.
    ASSERT_EQ(LookupEntry(u"meshes/quad.3dx", &packer), 0);
    // EXPECT rather than ASSERT, so that a failed load still reaches fclose.
    EXPECT_EQ(m_raw.LoadObjectFromPacker(&packer), 0);
    fclose(packer.m_pFile);
    ASSERT_NE(m_raw.m_pData, nullptr);
    ExpectRecordMatches(*m_raw.m_pData, QuadMesh());
}

TEST_F(MeshFileTest, StreamIsReadToItsLimitAndNoFurther)
{
    // A new stream for each call starts at the first byte. The limit is passed apart from the
    // number of bytes the stream really holds.
    const auto read = [this](const std::vector<uint8_t>& bytes, uint64_t limit) {
        CMemoryStream stream(STREAM_READ, bytes.data(), bytes.size());
        return m_raw.Read3DX(&stream, limit);
    };
    EXPECT_EQ(read(kGoldenQuad, kGoldenQuad.size()), 0);
    // The stream holds the last byte here, but the limit of 189 forbids reading it.
    EXPECT_EQ(read(kGoldenQuad, kGoldenQuad.size() - 1), ERR_FAILED);
    // A limit the stream does not hold fails as a short read, without first asking for its size.
    EXPECT_EQ(read(kGoldenQuad, kGoldenQuad.size() + 1), ERR_FAILED);
    EXPECT_EQ(read(kGoldenQuad, uint64_t{1} << 40), ERR_FAILED);
    EXPECT_EQ(m_raw.Read3DX(static_cast<CStream*>(nullptr), kGoldenQuad.size()), ERR_FAILED);

    // A source larger than the size taken on trust is still read whole, in growing steps.
    std::vector<uint8_t> large = kGoldenQuad;
    // 64 MiB and 4096 bytes, of which the mesh is the first 190. The load succeeds, so bytes
    // behind the indices are no error.
    large.resize((size_t{64} << 20) + 4096, 0xCD);
    ASSERT_EQ(read(large, large.size()), 0);
    ExpectRecordMatches(*m_raw.m_pData, QuadMesh());
}

TEST_F(MeshFileTest, EveryShortenedFileIsRefused)
{
    for (uint32_t version : {2u, 4u, 8u, 16u}) {
        const std::vector<uint8_t> full = Build(TwoGroupMesh(), version);
        // Runs from an empty block up to one byte short of the whole file. The ASSERT ends the
        // test at the first shortened file that loads.
        for (size_t size = 0; size < full.size(); ++size) {
            // A copy of exactly size bytes, so that a read past it is caught by the sanitizers.
            std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
            ASSERT_LT(Load(cut), 0) << "version " << version << ", " << size << " bytes";
        }
    }
}

// Overwrites four bytes in little-endian order. The caller must keep offset + 4 within the size,
// as nothing is checked here.
void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { WriteLE32(bytes.data() + offset, value); }

TEST_F(MeshFileTest, InconsistentFilesAreRefused)
{
    // Offsets in the two-group file: header 20, then each version-16 group block.
    struct Case {
        const char* what;
        uint32_t version;
        void (*spoil)(std::vector<uint8_t>&);
    };
    // The header words are groups at 0, vertices at 4, indices at 8, version at 12 and flags at
    // 16. The huge counts would slip through 32-bit products: 0x40000000 groups or 0x80000000
    // indices times a size divisible by 4 give 0 modulo 2^32. The range faults are small: base
    // vertex 4 + 4 vertices = 8 of 7, start index 7 + at least 3 indices = 10 of 9, and a vertex
    // total of 6 for groups of 3 + 4.
    const Case cases[] = {
        {"an unknown version", 16, [](std::vector<uint8_t>& b) { PutWord(b, 12, 12); }},
        {"version 2 without speculars", 2, [](std::vector<uint8_t>& b) { PutWord(b, 16, kAllFlags & ~RAW_SPECULAR); }},
        {"vertices the file cannot hold", 16, [](std::vector<uint8_t>& b) { PutWord(b, 4, 0xFFFFFFFFu); }},
        {"groups the file cannot hold", 8, [](std::vector<uint8_t>& b) { PutWord(b, 0, 0x40000000u); }},
        {"indices the file cannot hold", 2, [](std::vector<uint8_t>& b) { PutWord(b, 8, 0x80000000u); }},
        {"a version-16 name of 300 bytes", 16, [](std::vector<uint8_t>& b) { PutWord(b, 20 + 32, 300); }},
        {"a version-16 name of 260 bytes", 16,
         [](std::vector<uint8_t>& b) {
             // The 400 extra bytes make the file long enough for such a name, so the refusal has
             // to come from the length itself.
             PutWord(b, 20 + 32, 260);
             b.resize(b.size() + 400, 0);
         }},
        {"an index beyond its group's vertices", 16, [](std::vector<uint8_t>& b) { PutWord(b, b.size() - 4 * 6, 4); }},
        {"a group range beyond the vertex total", 8, [](std::vector<uint8_t>& b) { PutWord(b, 20 + 32 + 204 + 4, 4); }},
        {"a version-4 record beyond the index total", 4, [](std::vector<uint8_t>& b) { PutWord(b, 20 + 136 + 12, 7); }},
        {"version-2 groups beyond the vertex total", 2, [](std::vector<uint8_t>& b) { PutWord(b, 4, 6); }},
        {"an index reaching the next group's vertices", 16,
         [](std::vector<uint8_t>& b) { PutWord(b, b.size() - 4 * 9, 3); }},
        {"a bad primitive type", 16, [](std::vector<uint8_t>& b) { PutWord(b, 20 + 24, 9); }},
    };
    // Nine 32-bit indices end the version-16 file. Size - 4 * 6 is the second group's first index,
    // where 4 is one past its vertices 0 to 3, and size - 4 * 9 is the first group's, where 3 is
    // one past 0 to 2.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Build(TwoGroupMesh(), c.version);
        c.spoil(bytes);
        EXPECT_LT(Load(bytes), 0) << c.what;
    }

    // A header asking for 2^32 - 1 vertices in a 100-byte block.
    std::vector<uint8_t> tiny(100, 0);
    // Groups and indices stay 0, so only the vertices are at fault: at 12 bytes each they would
    // need about 48 GiB.
    PutWord(tiny, 4, 0xFFFFFFFFu);
    PutWord(tiny, 12, 16);
    PutWord(tiny, 16, RAW_POSITION);
    EXPECT_LT(Load(tiny), 0);
    // Vertices without any stored component.
    PutWord(tiny, 16, 0);
    // Without a component a vertex takes no bytes, so the size of the block cannot bound the
    // count, which is still 2^32 - 1.
    EXPECT_LT(Load(tiny), 0);
}

TEST_F(MeshFileTest, OnlyDotThreeDxNamesAreRead)
{
    // The bytes are good in these three calls, so the name decides: the dot is needed and case is
    // ignored.
    EXPECT_LT(Load(kGoldenQuad, u"mesh.obj"), 0);
    EXPECT_LT(Load(kGoldenQuad, u"mesh3dx"), 0);
    EXPECT_EQ(Load(kGoldenQuad, u"MESH.3Dx"), 0);
    EXPECT_LT(m_raw.LoadObjectFromFile(m_folder.WindowsPath("missing.3dx").c_str()), 0);
    EXPECT_LT(m_raw.SaveObjectToFile(m_folder.WindowsPath("quad.3ds").c_str(), kQuadFlags), 0);
    // A refused save must not leave an empty file behind either.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "quad.3ds"));
}

TEST_F(MeshFileTest, IndexSizeDecidesTheStoredWidth)
{
    ASSERT_EQ(m_raw.Create(1, 3, 3), 0);
    C3DObjectRawData& d = *m_raw.m_pData;
    d.m_aGroups[0] = C3DGroupRecord{0, 0, 3, 0, 3, 1, 1, 0};
    d.m_anIndices = {0, 1, 2};
    d.m_nIndexSize = 1;
    const std::u16string path = m_folder.WindowsPath("tri.3dx");
    ASSERT_EQ(m_raw.SaveObjectToFile(path.c_str(), RAW_POSITION), 0);
    std::vector<uint8_t> bytes = ReadFile("tri.3dx");
    // The word 1 marks 16-bit indices; 0, 1 and 2 follow at two bytes each.
    const std::vector<uint8_t> narrow = {1, 0, 0, 0, 0, 0, 1, 0, 2, 0};
    // RAW_POSITION leaves out names and materials, so 20 header, 32 record and 3 * 12 position
    // bytes come before the 10 index bytes, 98 in all.
    ASSERT_EQ(bytes.size(), 20u + 32 + 36 + narrow.size());
    EXPECT_TRUE(std::equal(narrow.begin(), narrow.end(), bytes.end() - static_cast<std::ptrdiff_t>(narrow.size())));

    // Read and written again, it keeps the 16-bit form.
    ASSERT_EQ(m_raw.LoadObjectFromFile(path.c_str()), 0);
    EXPECT_EQ(m_raw.m_pData->m_nIndexSize, 1u);
    ASSERT_EQ(m_raw.SaveObjectToFile(path.c_str(), RAW_POSITION), 0);
    EXPECT_EQ(ReadFile("tri.3dx"), bytes);

    // The marker word keeps its four bytes while each of the 3 indices grows by two, hence 6 bytes
    // more.
    m_raw.m_pData->m_nIndexSize = 0;
    ASSERT_EQ(m_raw.SaveObjectToFile(path.c_str(), RAW_POSITION), 0);
    EXPECT_EQ(ReadFile("tri.3dx").size(), bytes.size() + 6);
    ASSERT_EQ(m_raw.LoadObjectFromFile(path.c_str()), 0);
    EXPECT_EQ(m_raw.m_pData->m_anIndices, (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(MeshFileTest, IndicesAreCheckedAgainstTheirOwnGroupInBothWidths)
{
    // The two groups' indices are the file's last nine, 0 1 2 | 0 1 2 0 2 3, for groups of 3 and 4
    // vertices: lying end to end, as written, they are checked while they are read. With the second
    // group's indices starting at 0 as well, the groups overlap over the first six and the last
    // three belong to no group; then they are checked after reading.
    struct Case {
        size_t index; // of the nine
        uint32_t value;
        bool readEndToEnd, readOverlapping;
    } cases[] = {
        {0, 2, true, true}, {2, 3, false, false}, {8, 3, true, true}, {8, 4, false, true}, {3, 0xFFFF, false, false}};
    // Index 2 set to 3 is refused even when the groups overlap: it would suit the second group's 4
    // vertices, but the first group covers it too and has 3. Index 8 set to 4 passes only where it
    // lies in no group.
    for (uint32_t indexSize : {1u, 0u}) {
        for (bool overlapping : {false, true}) {
            Mesh mesh = TwoGroupMesh();
            mesh.indexSize = indexSize;
            if (overlapping)
                mesh.groups[1].record[3] = 0;
            const size_t width = indexSize == 1 ? 2 : 4;
            const std::vector<uint8_t> good = Build(mesh, 16);
            // The unspoiled file has to load, or the refusals below would say nothing about the
            // index.
            ASSERT_EQ(Load(good), 0) << "width " << width << (overlapping ? " overlapping" : "");
            for (const Case& c : cases) {
                std::vector<uint8_t> bytes = good;
                // Index 8 starts width bytes before the end of the file, index 0 starts 9 * width
                // before it.
                uint8_t* at = bytes.data() + bytes.size() - width * (9 - c.index);
                if (width == 2)
                    WriteLE16(at, static_cast<uint16_t>(c.value));
                else
                    WriteLE32(at, c.value);
                EXPECT_EQ(Load(bytes) == 0, overlapping ? c.readOverlapping : c.readEndToEnd)
                    << "width " << width << (overlapping ? " overlapping" : "") << ", index " << c.index << " = "
                    << c.value;
            }
        }
    }

    // A group of more vertices than 16 bits count takes any 16-bit index.
    Mesh wide;
    wide.components = RAW_POSITION;
    wide.indexSize = 1;
    // A count of 0x10002 cut to 16 bits would be 2, and index 0xFFFF would then be refused.
    wide.vertices.resize(0x10002);
    MeshGroup g;
    g.record = {0, 0, 0x10002, 0, 3, 1, 1, 0};
    wide.groups = {g};
    wide.indices = {0, 0xFFFF, 1};
    EXPECT_EQ(Load(Build(wide, 16)), 0);
}

TEST_F(MeshFileTest, SixteenBitSaveRefusesLargerIndicesAndKeepsTheOldFile)
{
    const uint32_t vertices = 0x10001;
    ASSERT_EQ(m_raw.Create(1, vertices, 3), 0);
    C3DObjectRawData& d = *m_raw.m_pData;
    d.m_aGroups[0] = C3DGroupRecord{0, 0, static_cast<int32_t>(vertices), 0, 3, 1, 1, 0};
    // 0x10000 is the last of the 0x10001 vertices but needs 17 bits; cut to 16 it would turn into
    // 0.
    d.m_anIndices = {0, 1, 0x10000};
    d.m_nIndexSize = 1;
    const std::u16string path = m_folder.WindowsPath("big.3dx");
    std::ofstream(m_folder.Path() / "big.3dx") << "old";
    EXPECT_LT(m_raw.SaveObjectToFile(path.c_str(), RAW_POSITION), 0);
    // The old text is still there: a refused save leaves its target as it was.
    EXPECT_EQ(ReadFile("big.3dx"), (std::vector<uint8_t>{'o', 'l', 'd'}));

    d.m_nIndexSize = 0;
    ASSERT_EQ(m_raw.SaveObjectToFile(path.c_str(), RAW_POSITION), 0);
    ASSERT_EQ(m_raw.LoadObjectFromFile(path.c_str()), 0);
    EXPECT_EQ(m_raw.m_pData->m_anIndices[2], 0x10000u);
}

TEST_F(MeshFileTest, OverlongFixedNamesAreCut)
{
    Mesh mesh = TwoGroupMesh();
    mesh.groups[0].textureName = std::string(511, 'n');
    std::vector<uint8_t> bytes = Build(mesh, 2);
    // The version-2 name field is 512 bytes from offset 20. The 511 letters leave a single 0 in
    // its last byte, and this overwrites it, so only the field's size can end the name.
    bytes[20 + 511] = 'n'; // no 0 left in the field
    ASSERT_EQ(Load(bytes), 0);
    // 259 letters and a closing 0 make 260. A longer fixed field is cut, whereas a version-16
    // length of 260 is refused.
    EXPECT_EQ(std::string(m_raw.m_pData->m_aTextureNames[0].data()), std::string(259, 'n'));
}

} // namespace
