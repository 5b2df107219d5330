/*
 * Checks the import of .obj text into a C3DObjectRaw record. ObjWriter collects lines under a
 * banner and encodes them as UTF-16 or single bytes; the fixture writes them to a temporary file
 * and loads it by name. The tests then compare groups, indices and vertex data with values worked
 * out by hand, or expect a refusal. Faces number their corners from 1 through the whole file,
 * while the record's indices count from 0 within each group.
 */
#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/WorldData.h"
#include "engine/render/3DObjectRaw.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/ObjWriter.h"

namespace {

using Encoding = ObjWriter::Encoding;

// Turns a record into one array, so that its eight fields are compared by a single check and
// printed together on failure.
std::array<int32_t, 8> Fields(const C3DGroupRecord& r)
{
    return {r.m_nDrawOrder,  r.m_nBaseVertex,     r.m_nVertexCount,   r.m_nStartIndex,
            r.m_nIndexCount, r.m_nPrimitiveCount, r.m_nPrimitiveType, r.m_nCullMode};
}

// One group of four positions and four texture coordinates, some written with two values.
ObjWriter Square(std::u16string_view banner = ObjWriter::kCinemaBanner)
{
    // Faces and a material are left to the caller, as the tests differ in them.
    ObjWriter w(banner);
    w.Line(u"mtllib ./square.mtl");
    // The group line comes before the positions, because a group takes only what follows its line.
    w.Group(u"Square");
    w.Position(0, 0, 0);
    w.Position(2, 0, 0);
    w.Position(2, 3, 0.5f);
    w.Position(0, 3, 0);
    w.TexCoord(0, 0);
    w.TexCoord(1, 0, 0);
    w.TexCoord(1, 0.25f);
    w.TexCoord(0, 1, 0);
    return w;
}

class ObjImportTest : public ::testing::Test {
protected:
    // The name reaches the loader unchanged, so its ending counts as well as the content. A failed
    // Build is reported and the load is tried all the same.
    RESULT Load(const ObjWriter& w, Encoding encoding = Encoding::Utf16LE, const std::string& name = "mesh.obj")
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(w.Build(encoding, bytes, error)) << error;
        return LoadBytes(bytes, name);
    }

    RESULT LoadBytes(const std::vector<uint8_t>& bytes, const std::string& name = "mesh.obj")
    {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the load. A file of the same name from an earlier call is replaced.
        std::ofstream(m_folder.Path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return m_raw.LoadObjectFromFile(m_folder.WindowsPath(name).c_str());
    }

    // Built before m_raw, which keeps working with it; errors of a load are found in its
    // m_nLastError.
    std::unique_ptr<WorldData> m_world = std::make_unique<WorldData>();
    C3DObjectRaw m_raw{m_world.get()};
    TempFolder m_folder;
};

TEST_F(ObjImportTest, QuadGivesSixFaceEntriesInEveryEncoding)
{
    struct Case {
        Encoding encoding;
        std::u16string_view banner;
        const char* name;
    };
    const Case cases[] = {
        {Encoding::Utf16LE, ObjWriter::kCinemaBanner, "square.obj"},
        {Encoding::Utf16LEWithMark, ObjWriter::kExporterBanner, "SQUARE.OBJ"},
        {Encoding::Bytes, ObjWriter::kCinemaBanner, "square.Obj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjWriter w = Square(c.banner);
        w.UseMaterial(u"textures/bois\u00e9.png");
        w.Face({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
        ASSERT_EQ(Load(w, c.encoding, c.name), 0);

        const C3DObjectRawData& d = *m_raw.m_pData;
        ASSERT_EQ(d.m_nGroups, 1u);
        EXPECT_EQ(d.m_nVertices, 4u);
        ASSERT_EQ(d.m_nIndices, 6u);
        EXPECT_EQ(Fields(d.m_aGroups[0]), (std::array<int32_t, 8>{0, 0, 4, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST, 0}));
        // The face of four corners is split as a fan from its first corner, and the numbers 1 to 4
        // become 0 to 3.
        EXPECT_EQ(d.m_anIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(d.m_avPositions[2].x, 2.0f);
        EXPECT_EQ(d.m_avPositions[2].y, 3.0f);
        EXPECT_EQ(d.m_avPositions[2].z, 0.5f);
        // v is turned over for the top-down texture rows.
        EXPECT_EQ(d.m_avUV[2].x, 1.0f);
        // The file has v = 0.25, and 1 - 0.25 = 0.75.
        EXPECT_EQ(d.m_avUV[2].y, 0.75f);
        // The square's file gives no colours, so these are the importer's own: white diffuse and
        // opaque black specular.
        EXPECT_EQ(d.m_adwDiffuse[3], 0xFFFFFFFFu);
        EXPECT_EQ(d.m_adwSpecular[3], 0xFF000000u);
        // The name goes to 8 bits by its low bytes.
        EXPECT_STREQ(d.m_aTextureNames[0].data(), "textures/bois\xe9.png");
        EXPECT_EQ(d.m_adwTextureKinds[0], 1u);
        EXPECT_EQ(d.m_adwTextureFlags[0], 0x52u);
    }
}

TEST_F(ObjImportTest, GroupsTakeThePositionsAndFacesAfterTheirLine)
{
    ObjWriter w;
    // Names a material while no group is open; it must not turn up in either group's name below.
    w.UseMaterial(u"before-any-group.png");
    for (const char16_t* line : {u"g Square",
                                 u"v 0 0 0",
                                 u"v +1.0 0 0",
                                 u"v 1 1 0",
                                 u"v 0 1 0",
                                 u"vt 0 0",
                                 u"vt 1 0",
                                 u"vt 1 1",
                                 u"vt 0 1",
                                 u"usemtl a.png",
                                 u"f 1/1 2/2 3/3 4/4",
                                 u"vn 0 0 1",
                                 u"f 1/1/1 2/2/1 3/3/1",
                                 u"# a comment",
                                 u"g Triangle",
                                 u"v 0.5e1 5 5",
                                 u"v 6 6 6",
                                 u"v 7 7 7",
                                 u"vt 0.5 0.5 0",
                                 u"vt 0.5 1 0",
                                 u"vt 1 0.5 0",
                                 u"f 5/5\t6/6  7/7"})
        w.Line(line);
    ASSERT_EQ(Load(w), 0);

    const C3DObjectRawData& d = *m_raw.m_pData;
    // The face with three-part corners adds nothing: 9 indices are the 6 of the four-cornered face
    // and the 3 of the second group, not 12.
    ASSERT_EQ(d.m_nGroups, 2u);
    EXPECT_EQ(d.m_nVertices, 7u);
    EXPECT_EQ(d.m_nIndices, 9u);
    EXPECT_EQ(Fields(d.m_aGroups[0]), (std::array<int32_t, 8>{0, 0, 4, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST, 0}));
    // Corners 5, 6 and 7 become 0, 1 and 2 from base vertex 4. The group's indices start at 6,
    // behind the first group's, and a tab or two spaces part its corners as well as one space
    // does.
    EXPECT_EQ(Fields(d.m_aGroups[1]), (std::array<int32_t, 8>{1, 4, 3, 6, 3, 1, PRIMITIVE_TRIANGLE_LIST, 0}));
    EXPECT_EQ(d.m_anIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 1, 2}));
    // Numbers may carry a plus sign, and 0.5e1 is read as 5.
    EXPECT_EQ(d.m_avPositions[1].x, 1.0f);
    EXPECT_EQ(d.m_avPositions[4].x, 5.0f);
    EXPECT_EQ(d.m_avUV[4].y, 0.5f);
    EXPECT_STREQ(d.m_aTextureNames[0].data(), "a.png");
    // A material holds for its own group only; the second group names none and gets an empty name.
    EXPECT_STREQ(d.m_aTextureNames[1].data(), "");
}

TEST_F(ObjImportTest, OnlyTheTwoBannersAreTaken)
{
    // The first banner is matched whole, the second by how its line starts.
    struct Case {
        // Becomes the first line of the file, ahead of the square's own lines.
        std::u16string_view banner;
        bool loads;
    };
    const Case cases[] = {
        {u"# WaveFront *.obj file (generated by Cinema4D)", true},
        {u"# WaveFront *.obj file (generated by Cinema4D) ", false},
        {u"# wavefront *.obj file (generated by Cinema4D)", false},
        {u"# WaveFront *.obj file", false},
        {u"# 3ds Max Wavefront OBJ Exporter v0.94b", true},
        {u"# 3ds Max Wavefront OBJ Exporter v0.94b - exported 2008-05-01", true},
        {u"# 3ds Max Wavefront OBJ Exporter v0.94", false},
        {u"# 3ds Max Wavefront OBJ Exporter v0.94a", false},
        {u" # 3ds Max Wavefront OBJ Exporter v0.94b", false},
        {u"", false},
    };
    for (const Case& c : cases) {
        ObjWriter w = Square(c.banner);
        w.Face({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(w.Build(Encoding::Utf16LE, file, error)) << error;
        // Only the banner differs between the cases, so it alone decides. Copying it into a
        // std::string for the message is fine because the banners are plain ASCII.
        if (c.loads)
            EXPECT_EQ(LoadBytes(file), 0) << std::string(c.banner.begin(), c.banner.end());
        else
            EXPECT_LT(LoadBytes(file), 0) << std::string(c.banner.begin(), c.banner.end());
    }

    // The right banner with its bytes swapped, and nothing at all.
    std::vector<uint8_t> swapped;
    std::string error;
    ASSERT_TRUE(Square().Build(Encoding::Utf16LE, swapped, error)) << error;
    // Swaps the two bytes of each UTF-16 unit, which turns the little-endian text into big-endian.
    // i + 1 < size keeps an odd last byte from being paired past the end.
    for (size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    EXPECT_LT(LoadBytes(swapped), 0);
    EXPECT_LT(LoadBytes({}), 0);
}

TEST_F(ObjImportTest, FacesTheRecordCannotHoldAreRefused)
{
    // Each file is the square with faces that use all four corners, so that only the fault
    // named can refuse it.
    struct Case {
        const char* what;
        std::vector<const char16_t*> lines;
        bool loads;
    };
    // 65537 is 65536 + 1, so keeping only 16 bits would make it a valid 1. The line "vt 0.5" has a
    // single value and does not count as a fifth texture coordinate, so 4/5 still points at
    // nothing. The group Again brings no positions of its own, and Next brings one while its face
    // has three corners.
    const Case cases[] = {
        {"every number in range", {u"f 1/1 2/2 3/3 4/4"}, true},
        {"a number 0", {u"f 0/1 2/2 3/3 4/4"}, false},
        {"relative numbers", {u"f -1/-1 -2/-2 -3/-3 -4/-4"}, false},
        {"a position number that 16 bits would wrap to 1", {u"f 65537/1 2/2 3/3 4/4"}, false},
        {"a texture-coordinate number that 16 bits would wrap to 1", {u"f 1/65537 2/2 3/3 4/4"}, false},
        {"a position the file lacks", {u"f 1/1 2/2 5/3 4/4"}, false},
        {"texture coordinates the file lacks", {u"vt 0.5", u"f 1/1 2/2 3/3 4/5"}, false},
        {"a later group reusing an earlier corner", {u"f 1/1 2/2 3/3 4/4", u"g Again", u"f 1/1 3/3 4/4"}, false},
        {"a group with more corners than positions",
         {u"f 1/1 2/2 3/3 4/4", u"g Next", u"v 9 9 9", u"f 1/2 2/3 3/4"},
         false},
    };
    for (const Case& c : cases) {
        // Each case starts from a new square and adds its lines at the end, so the extra faces and
        // groups come after the four positions.
        ObjWriter w = Square();
        for (const char16_t* line : c.lines)
            w.Line(line);
        if (c.loads)
            EXPECT_EQ(Load(w), 0) << c.what;
        else
            EXPECT_LT(Load(w), 0) << c.what;
    }

    // The error is both returned and left in the world, where other code can look it up.
    EXPECT_EQ(m_raw.LoadObjectFromFile(m_folder.WindowsPath("missing.obj").c_str()), ERR_FILE_OPEN);
    EXPECT_EQ(m_world->m_nLastError, ERR_FILE_OPEN);
    ObjWriter w = Square();
    w.Face({{1, 1}, {2, 2}, {3, 3}});
    // The ending .ob is refused; only case may differ from .obj.
    EXPECT_LT(Load(w, Encoding::Utf16LE, "square.ob"), 0);
}

} // namespace
