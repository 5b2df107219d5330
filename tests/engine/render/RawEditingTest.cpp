/*
 * Builds raw mesh records by hand through the editing calls and checks what they hold before and
 * after Finalize. The order matters: AddGroups makes the groups, AddVertex feeds vertices into
 * them, and Finalize then lays out base vertices, start indices and primitive counts and writes
 * the indices, after which CheckRawData accepts the record. Vertices carry tags computed from
 * group and position, so a misplaced or damaged one is noticed after sorting, saving, loading or
 * copying. Other tests cover refused calls, which must change nothing, and names longer than their
 * buffer.
 */
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/WorldData.h"
#include "engine/render/3DObjectRaw.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr uint32_t kAllComponents =
    RAW_VERTEX_COMPONENTS | RAW_MATERIAL | RAW_TEXTURE_NAME | RAW_TEXTURE_KIND | RAW_TEXTURE_FLAGS;

// Lining the fields up in an array lets one EXPECT_EQ compare a whole record and print it when it
// differs.
std::array<int32_t, 8> Fields(const C3DGroupRecord& r)
{
    return {r.m_nDrawOrder,  r.m_nBaseVertex,     r.m_nVertexCount,   r.m_nStartIndex,
            r.m_nIndexCount, r.m_nPrimitiveCount, r.m_nPrimitiveType, r.m_nCullMode};
}

// A vertex whose every component tells which group and which of its vertices it is.
struct Tag {
    int32_t group;
    int32_t k;
};

RESULT AddTagged(C3DObjectRaw& raw, Tag t)
{
    // Group 2, vertex 1 gives f = 201: position (201, 201.25, -201) and diffuse 0xFF000201. Tags
    // stay distinct while k is below 100.
    const float f = float(t.group * 100 + t.k);
    return raw.AddVertex(t.group, f, f + 0.25f, -f, 0xFF000000u | uint32_t(t.group << 8 | t.k), f / 1000.0f,
                         1.0f - f / 1000.0f, 0.0f, f / 500.0f, 1.0f, 0x80000000u | uint32_t(t.k));
}

void ExpectTagged(const C3DObjectRawData& d, size_t v, Tag t)
{
    // The same expressions as in AddTagged are repeated so that exact float comparison holds. v is
    // the place in the finished arrays, t the group and vertex it should have come from.
    const float f = float(t.group * 100 + t.k);
    EXPECT_EQ(d.m_avPositions[v].x, f) << "vertex " << v;
    EXPECT_EQ(d.m_avPositions[v].y, f + 0.25f) << "vertex " << v;
    EXPECT_EQ(d.m_avPositions[v].z, -f) << "vertex " << v;
    EXPECT_EQ(d.m_adwDiffuse[v], 0xFF000000u | uint32_t(t.group << 8 | t.k)) << "vertex " << v;
    EXPECT_EQ(d.m_avUV[v].x, f / 1000.0f) << "vertex " << v;
    EXPECT_EQ(d.m_avUV[v].y, 1.0f - f / 1000.0f) << "vertex " << v;
    EXPECT_EQ(d.m_avNormals[v].y, f / 500.0f) << "vertex " << v;
    EXPECT_EQ(d.m_avNormals[v].z, 1.0f) << "vertex " << v;
    EXPECT_EQ(d.m_adwSpecular[v], 0x80000000u | uint32_t(t.k)) << "vertex " << v;
}

class RawEditingTest : public ::testing::Test {
protected:
    // Declared before the raw objects because they take its pointer when constructed, and so
    // destroyed after them.
    std::unique_ptr<WorldData> m_world = std::make_unique<WorldData>();
    C3DObjectRaw m_raw{m_world.get()};
    C3DObjectRaw m_other{m_world.get()};
    TempFolder m_folder;
};

TEST_F(RawEditingTest, FinalizeCountsPrimitivesAndLaysTheGroupsEndToEnd)
{
    struct Case {
        int32_t type;
        int32_t indices;
        int32_t primitives;
    };
    // Lists divide by their vertices per primitive and drop the rest, as 7 / 3 = 2. Triangle
    // strips and fans lose 2, line strips lose 1, and too few indices give 0, not a negative
    // count.
    const Case cases[] = {
        {PRIMITIVE_TRIANGLE_STRIP, 2, 0}, {PRIMITIVE_TRIANGLE_STRIP, 5, 3}, {PRIMITIVE_LINE_STRIP, 5, 4},
        {PRIMITIVE_LINE_STRIP, 1, 0},     {PRIMITIVE_TRIANGLE_LIST, 7, 2},  {PRIMITIVE_TRIANGLE_LIST, 2, 0},
        {PRIMITIVE_TRIANGLE_FAN, 3, 1},   {PRIMITIVE_TRIANGLE_FAN, 2, 0},   {PRIMITIVE_POINT_LIST, 4, 4},
        {PRIMITIVE_LINE_LIST, 5, 2},      {PRIMITIVE_LINE_LIST, 0, 0},      {PRIMITIVE_TRIANGLE_STRIP, 0, 0},
    };
    for (const Case& c : cases) {
        // Number of the group about to be added; m_pData is null until the first AddGroups.
        const auto g = static_cast<int32_t>(m_raw.m_pData ? m_raw.m_pData->m_nGroups : 0);
        ASSERT_EQ(m_raw.AddGroups(1, c.type, 1, "part"), 0);
        for (int32_t k = 0; k < c.indices; ++k)
            ASSERT_EQ(AddTagged(m_raw, {g, k}), 0);
    }
    ASSERT_EQ(m_raw.Finalize(), 0);

    const C3DObjectRawData& d = *m_raw.m_pData;
    int32_t first = 0;
    for (size_t g = 0; g < std::size(cases); ++g) {
        SCOPED_TRACE(g);
        const Case& c = cases[g];
        // Each vertex gets one index, so base vertex and start index are equal. The groups follow
        // one another: sizes 2, 5 and 5 put group 1 at 2, group 2 at 7 and group 3 at 12.
        EXPECT_EQ(Fields(d.m_aGroups[g]), (std::array<int32_t, 8>{static_cast<int32_t>(g), first, c.indices, first,
                                                                  c.indices, c.primitives, c.type, 1}));
        // Indices restart at 0 in each group because they count from its base vertex.
        for (int32_t k = 0; k < c.indices; ++k)
            EXPECT_EQ(d.m_anIndices[static_cast<size_t>(first + k)], static_cast<uint32_t>(k));
        first += c.indices;
    }
    EXPECT_EQ(d.m_nIndices, static_cast<uint32_t>(first));
    EXPECT_EQ(d.m_anIndices.size(), static_cast<size_t>(first));
    int32_t bad = -1;
    EXPECT_EQ(CheckRawData(d, &bad), nullptr) << bad;
}

TEST_F(RawEditingTest, FinalizeKeepsThePrimitiveCountOfAnUnknownType)
{
    ASSERT_EQ(m_raw.AddGroups(1, 9, 0, nullptr), 0);
    ASSERT_EQ(AddTagged(m_raw, {0, 0}), 0);
    // Type 9 has no rule for counting primitives, so Finalize must leave this 7 alone.
    m_raw.m_pData->m_aGroups[0].m_nPrimitiveCount = 7;
    ASSERT_EQ(m_raw.Finalize(), 0);
    EXPECT_EQ(m_raw.m_pData->m_aGroups[0].m_nPrimitiveCount, 7);
}

TEST_F(RawEditingTest, BuiltRecordIsSoundAndSurvivesAFile)
{
    ASSERT_EQ(m_raw.AddGroups(2, PRIMITIVE_TRIANGLE_FAN, 2, "fans"), 0);
    ASSERT_EQ(m_raw.AddGroups(1, PRIMITIVE_LINE_STRIP, 0, ""), 0);
    // Fed out of group order: each vertex still lands in its own group's range.
    for (Tag t : {Tag{1, 0}, Tag{0, 0}, Tag{2, 0}, Tag{1, 1}, Tag{0, 1}, Tag{1, 2}, Tag{0, 2}, Tag{2, 1}, Tag{0, 3}})
        ASSERT_EQ(AddTagged(m_raw, t), 0);
    ASSERT_EQ(m_raw.SetGroupTexture(0, "textures/fan.png", 1, 0x52), 0);
    ASSERT_EQ(m_raw.SetGroupTexture(2, "line.png", 3, 0x10), 0);
    // Before Finalize the index array does not hold the counted indices yet.
    int32_t bad = -1;
    EXPECT_NE(CheckRawData(*m_raw.m_pData, &bad), nullptr);
    ASSERT_EQ(m_raw.Finalize(), 0);

    const C3DObjectRawData& d = *m_raw.m_pData;
    EXPECT_EQ(CheckRawData(d, &bad), nullptr) << bad;
    ASSERT_EQ(d.m_nGroups, 3u);
    ASSERT_EQ(d.m_nVertices, 9u);
    // The 4, 3 and 2 vertices of the groups put their starts at 0, 4 and 4 + 3 = 7. A fan of 4 has
    // 2 triangles, one of 3 has 1.
    EXPECT_EQ(Fields(d.m_aGroups[0]), (std::array<int32_t, 8>{0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_FAN, 2}));
    EXPECT_EQ(Fields(d.m_aGroups[1]), (std::array<int32_t, 8>{1, 4, 3, 4, 3, 1, PRIMITIVE_TRIANGLE_FAN, 2}));
    EXPECT_EQ(Fields(d.m_aGroups[2]), (std::array<int32_t, 8>{2, 7, 2, 7, 2, 1, PRIMITIVE_LINE_STRIP, 0}));
    EXPECT_EQ(d.m_anIndices, (std::vector<uint32_t>{0, 1, 2, 3, 0, 1, 2, 0, 1}));
    EXPECT_STREQ(d.m_aGroupNames[1].data(), "fans");
    EXPECT_STREQ(d.m_aGroupNames[2].data(), "");
    EXPECT_STREQ(d.m_aTextureNames[1].data(), "");
    EXPECT_EQ(d.m_adwTextureKinds[1], 0u);
    // The test sets no material, so these are the values a new group starts with.
    EXPECT_EQ(d.m_aMaterials[2].m_fPower, 20.0f);
    EXPECT_EQ(d.m_aMaterials[2].m_afDiffuse[3], 0.0f);

    const std::u16string path = m_folder.WindowsPath("built.3dx");
    ASSERT_EQ(m_raw.SaveObjectToFile(path.c_str(), kAllComponents), 0);
    ASSERT_EQ(m_other.LoadObjectFromFile(path.c_str()), 0);
    const C3DObjectRawData& e = *m_other.m_pData;
    ASSERT_EQ(e.m_nGroups, 3u);
    ASSERT_EQ(e.m_nVertices, 9u);
    for (size_t g = 0; g < 3; ++g) {
        EXPECT_EQ(Fields(e.m_aGroups[g]), Fields(d.m_aGroups[g])) << "group " << g;
        EXPECT_STREQ(e.m_aTextureNames[g].data(), d.m_aTextureNames[g].data()) << "group " << g;
        EXPECT_EQ(e.m_adwTextureKinds[g], d.m_adwTextureKinds[g]) << "group " << g;
        EXPECT_EQ(e.m_adwTextureFlags[g], d.m_adwTextureFlags[g]) << "group " << g;
        EXPECT_EQ(std::memcmp(&e.m_aMaterials[g], &d.m_aMaterials[g], sizeof(C3DMaterial)), 0) << "group " << g;
    }
    EXPECT_EQ(e.m_anIndices, d.m_anIndices);
    // Vertices end up sorted by group and, within a group, in the order of the AddVertex calls,
    // however the groups were mixed while feeding.
    const Tag order[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}};
    for (size_t v = 0; v < std::size(order); ++v)
        ExpectTagged(e, v, order[v]);
}

TEST_F(RawEditingTest, AppendGroupCopiesOneGroupAsASharedTexture)
{
    ASSERT_EQ(m_other.AddGroups(1, PRIMITIVE_TRIANGLE_LIST, 1, "first"), 0);
    ASSERT_EQ(m_other.AddGroups(1, PRIMITIVE_TRIANGLE_STRIP, 2, "second"), 0);
    for (Tag t : {Tag{0, 0}, Tag{0, 1}, Tag{0, 2}, Tag{1, 0}, Tag{1, 1}, Tag{1, 2}, Tag{1, 3}})
        ASSERT_EQ(AddTagged(m_other, t), 0);
    ASSERT_EQ(m_other.SetGroupTexture(1, "textures/strip.png", 7, 0x3), 0);
    ASSERT_EQ(m_other.Finalize(), 0);

    // The target already holds a group, so the copy is its second.
    ASSERT_EQ(m_raw.AddGroups(1, PRIMITIVE_POINT_LIST, 0, "own"), 0);
    ASSERT_EQ(AddTagged(m_raw, {0, 9}), 0);
    ASSERT_EQ(m_raw.AppendGroup(1, &m_other), 0);
    ASSERT_EQ(m_raw.Finalize(), 0);

    const C3DObjectRawData& d = *m_raw.m_pData;
    int32_t bad = -1;
    EXPECT_EQ(CheckRawData(d, &bad), nullptr) << bad;
    ASSERT_EQ(d.m_nGroups, 2u);
    ASSERT_EQ(d.m_nVertices, 5u);
    // The target's single point takes vertex 0, so the copied strip starts at 1. Its type, cull
    // mode and 4 vertices come from the source.
    EXPECT_EQ(Fields(d.m_aGroups[1]), (std::array<int32_t, 8>{1, 1, 4, 1, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 2}));
    EXPECT_STREQ(d.m_aTextureNames[1].data(), "textures/strip.png");
    // The source had kind 7 and flags 0x3. The copy keeps the texture name but gets kind 1 and
    // flags 0x52, and the source's group name is not carried over.
    EXPECT_EQ(d.m_adwTextureKinds[1], 1u);
    EXPECT_EQ(d.m_adwTextureFlags[1], 0x52u);
    EXPECT_STREQ(d.m_aGroupNames[1].data(), "");
    ExpectTagged(d, 0, {0, 9});
    for (int32_t k = 0; k < 4; ++k)
        ExpectTagged(d, static_cast<size_t>(1 + k), {1, k});

    // Into an empty object the copy is the first group.
    C3DObjectRaw fresh(m_world.get());
    ASSERT_EQ(fresh.AppendGroup(0, &m_other), 0);
    ASSERT_EQ(fresh.Finalize(), 0);
    EXPECT_EQ(Fields(fresh.m_pData->m_aGroups[0]),
              (std::array<int32_t, 8>{0, 0, 3, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST, 1}));
    EXPECT_STREQ(fresh.m_pData->m_aTextureNames[0].data(), "");
    ExpectTagged(*fresh.m_pData, 2, {0, 2});
    fresh.Release();
}

TEST_F(RawEditingTest, RefusedCallsLeaveTheRecordAsItWas)
{
    ASSERT_EQ(m_other.AddGroups(1, PRIMITIVE_TRIANGLE_LIST, 0, nullptr), 0);
    for (int32_t k = 0; k < 3; ++k)
        ASSERT_EQ(AddTagged(m_other, {0, k}), 0);
    ASSERT_EQ(m_other.Finalize(), 0);
    C3DObjectRaw empty(m_world.get());

    // Group 1 gets the one vertex and group 0 none, the state the loop below compares with after
    // each refused call.
    ASSERT_EQ(m_raw.AddGroups(2, PRIMITIVE_TRIANGLE_LIST, 0, nullptr), 0);
    ASSERT_EQ(AddTagged(m_raw, {1, 0}), 0);

    struct Case {
        const char* what;
        // A plain function pointer takes lambdas without captures, so the three objects come in as
        // arguments.
        RESULT (*call)(C3DObjectRaw& raw, C3DObjectRaw& other, C3DObjectRaw& empty);
    };
    // m_raw holds 2 groups already, so adding 0x7FFFFFFE makes 0x80000000, one more than a signed
    // 32-bit count can hold, and adding 0xFFFFFFFE would wrap to 0 in 32 bits.
    const Case cases[] = {
        {"a vertex for group -1",
         [](C3DObjectRaw& r, C3DObjectRaw&, C3DObjectRaw&) {
             return AddTagged(r, {-1, 0});
         }},
        {"a vertex for a group past the last",
         [](C3DObjectRaw& r, C3DObjectRaw&, C3DObjectRaw&) {
             return AddTagged(r, {2, 0});
         }},
        {"a texture for a group past the last",
         [](C3DObjectRaw& r, C3DObjectRaw&, C3DObjectRaw&) { return r.SetGroupTexture(2, "a.png", 1, 0x52); }},
        {"a texture for group -1",
         [](C3DObjectRaw& r, C3DObjectRaw&, C3DObjectRaw&) { return r.SetGroupTexture(-1, "a.png", 1, 0x52); }},
        {"groups beyond what a record counts",
         [](C3DObjectRaw& r, C3DObjectRaw&, C3DObjectRaw&) { return r.AddGroups(0xFFFFFFFFu, 1, 0, "many"); }},
        {"groups one past the signed range",
         [](C3DObjectRaw& r, C3DObjectRaw&, C3DObjectRaw&) { return r.AddGroups(0x7FFFFFFEu, 1, 0, nullptr); }},
        {"groups that wrap 32 bits",
         [](C3DObjectRaw& r, C3DObjectRaw&, C3DObjectRaw&) { return r.AddGroups(0xFFFFFFFEu, 1, 0, nullptr); }},
        {"a copy of itself", [](C3DObjectRaw& r, C3DObjectRaw&, C3DObjectRaw&) { return r.AppendGroup(0, &r); }},
        {"a copy of nothing", [](C3DObjectRaw& r, C3DObjectRaw&, C3DObjectRaw&) { return r.AppendGroup(0, nullptr); }},
        {"a copy of an empty object",
         [](C3DObjectRaw& r, C3DObjectRaw&, C3DObjectRaw& e) { return r.AppendGroup(0, &e); }},
        {"a copy of group -1", [](C3DObjectRaw& r, C3DObjectRaw& o, C3DObjectRaw&) { return r.AppendGroup(-1, &o); }},
        {"a copy of a group past the last",
         [](C3DObjectRaw& r, C3DObjectRaw& o, C3DObjectRaw&) { return r.AppendGroup(1, &o); }},
        {"a copy of a group whose vertices lie beyond the record",
         [](C3DObjectRaw& r, C3DObjectRaw& o, C3DObjectRaw&) {
             // m_other has 3 vertices; from base 1 its group would need 1 + 3 = 4. The base is put
             // back afterwards because the cases share m_other.
             o.m_pData->m_aGroups[0].m_nBaseVertex = 1;
             const RESULT result = r.AppendGroup(0, &o);
             o.m_pData->m_aGroups[0].m_nBaseVertex = 0;
             return result;
         }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(m_raw, m_other, empty), ERR_FAILED) << c.what;
        const C3DObjectRawData& d = *m_raw.m_pData;
        ASSERT_EQ(d.m_nGroups, 2u) << c.what;
        ASSERT_EQ(d.m_aGroups.size(), 2u) << c.what;
        EXPECT_EQ(d.m_nVertices, 1u) << c.what;
        EXPECT_EQ(d.m_avPositions.size(), 1u) << c.what;
        EXPECT_EQ(d.m_aGroups[1].m_nVertexCount, 1) << c.what;
        EXPECT_STREQ(d.m_aTextureNames[1].data(), "") << c.what;
    }
    // Being named as the source of a copy did not give the empty object any data, and the editing
    // calls then fail for want of it.
    EXPECT_EQ(empty.m_pData, nullptr);
    EXPECT_EQ(empty.AddVertex(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), ERR_FAILED);
    EXPECT_EQ(empty.SetGroupTexture(0, "a.png", 1, 0x52), ERR_FAILED);
    EXPECT_EQ(empty.Finalize(), ERR_FAILED);

    // A Finalize whose groups count more vertices than the record holds.
    m_raw.m_pData->m_aGroups[0].m_nVertexCount = 2;
    // The groups now count 2 + 1 = 3 vertices and the record holds 1. Group 1 still having base
    // vertex 0, not 2, shows that the refused Finalize did not write that part of the layout.
    EXPECT_EQ(m_raw.Finalize(), ERR_FAILED);
    EXPECT_EQ(m_raw.m_pData->m_aGroups[1].m_nBaseVertex, 0);
}

TEST_F(RawEditingTest, LongNamesAreCutToTheNameBuffer)
{
    const std::string longName(400, 'x');
    ASSERT_EQ(m_raw.AddGroups(1, PRIMITIVE_TRIANGLE_LIST, 0, longName.c_str()), 0);
    ASSERT_EQ(m_raw.SetGroupTexture(0, longName.c_str(), 1, 0x52), 0);
    // One character of the buffer is kept for the terminator, so RAW_NAME_CHARS - 1 of the 400
    // remain.
    EXPECT_EQ(std::string(m_raw.m_pData->m_aGroupNames[0].data()), std::string(RAW_NAME_CHARS - 1, 'x'));
    EXPECT_EQ(std::string(m_raw.m_pData->m_aTextureNames[0].data()), std::string(RAW_NAME_CHARS - 1, 'x'));
}

} // namespace
