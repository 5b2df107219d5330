/*
 * Builds one mesh through a recording engine, writes groups and indices into it while it is
 * locked, and reads them back through the mesh and its index object. Rejected records,
 * out-of-range reads and 16-bit truncation are checked on the way, and the steps rely on the state
 * that earlier ones left. A second test checks IndicesForPrimitives against a table.
 */
#include "engine/render/3DObjectIndex.h"

#include <gtest/gtest.h>

#include "engine/render/3DObject.h"
#include "tests/support/RecordingEngine.h"

namespace {

TEST(ObjectIndexTest, GroupsAndIndicesKeepWhatTheyAreGiven)
{
    CRecordingWorld world;
    C3DObject* mesh = world.Engine().CreateObject(OBJECT_FORMAT_SCREEN | OBJECT_INDEX16, 0);
    ASSERT_EQ(mesh->Create(4, 10, 12), 0);
    C3DObjectIndex* index = mesh->m_pCurrentObjectIndex;
    mesh->Lock();

    // A draw order of -1 is the group itself; 0 makes step 3 draw group 0 again.
    mesh->SetGroup(3, 1, 2, 3, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, -1);
    EXPECT_EQ(index->GetGroupRecord(3)->m_nDrawOrder, 3);
    mesh->SetGroup(3, 1, 2, 3, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, 0);
    EXPECT_EQ(index->GetGroupRecord(3)->m_nDrawOrder, 0);

    // A record the renderers could not draw is not stored.
    struct Bad {
        int32_t drawOrder, type, cull;
    };
    // The mesh has groups 0 to 3, so draw orders 4 and -2 fall just outside what is accepted; type
    // 6 and cull mode 4 are unknown values. The base vertex staying 1 instead of 9 shows that the
    // stored record survived.
    for (const Bad bad : {Bad{4, 0, 0}, Bad{-2, 0, 0}, Bad{0, 6, 0}, Bad{0, 0, 4}}) {
        mesh->SetGroup(3, 9, 9, 9, 9, 9, bad.type, bad.cull, bad.drawOrder);
        EXPECT_EQ(index->GetGroupRecord(3)->m_nBaseVertex, 1);
    }

    int32_t fields[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    mesh->GetGroup(3, &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &fields[6], &fields[7]);
    EXPECT_EQ(fields[0], 1);
    EXPECT_EQ(fields[7], 0);
    mesh->GetGroup(3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Group 9 does not exist, so the output keeps the 1 read from group 3.
    mesh->GetGroup(9, &fields[0], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(fields[0], 1);
    int32_t record[8] = {};
    mesh->GetGroupRecord(3, record);
    EXPECT_EQ(record[0], 0);
    EXPECT_EQ(record[6], PRIMITIVE_TRIANGLE_STRIP);

    // Slots 6 to 9 are numbered from 0, and the return value is the slot after the last, 6 + 4 =
    // 10.
    EXPECT_EQ(mesh->SetIndexRange(6, 4), 10u);
    for (uint32_t k = 6; k < 10; ++k)
        EXPECT_EQ(mesh->GetIndex(k), k - 6);
    // 16-bit buffers keep the low 16 bits; indices outside the buffer are ignored.
    mesh->SetIndex(0, 70000);
    EXPECT_EQ(mesh->GetIndex(0), 4464u);
    mesh->SetIndex(12, 5);
    EXPECT_EQ(mesh->GetIndex(12), 0xFFFFFFFFu);
    EXPECT_EQ(mesh->ResetIndices(), 12u);
    EXPECT_EQ(mesh->GetIndex(11), 11u);
    mesh->Finalize(false);

    C3DObjectIndex base(world.Data());
    EXPECT_EQ(base.GetIndex(0), 0xFFFFFFFFu);
    uint8_t size = 9;
    EXPECT_EQ(base.GetIndexBuffer(&size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(world.Engine().DestroyObject(mesh), 0);
}

TEST(ObjectIndexTest, IndicesForPrimitivesPerType)
{
    struct Case {
        int32_t type, primitives;
        int64_t indices;
    };
    // A strip or fan of n triangles needs n + 2 indices and a line strip n + 1, yet a strip of
    // zero triangles needs 0, not 2. An unknown type or a negative count gives -1.
    const Case cases[] = {{PRIMITIVE_TRIANGLE_LIST, 2, 6},  {PRIMITIVE_TRIANGLE_STRIP, 2, 4},
                          {PRIMITIVE_TRIANGLE_FAN, 3, 5},   {PRIMITIVE_LINE_LIST, 2, 4},
                          {PRIMITIVE_LINE_STRIP, 4, 5},     {PRIMITIVE_POINT_LIST, 7, 7},
                          {PRIMITIVE_TRIANGLE_STRIP, 0, 0}, {6, 1, -1},
                          {PRIMITIVE_TRIANGLE_LIST, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " x " + std::to_string(c.primitives));
        EXPECT_EQ(IndicesForPrimitives(c.type, c.primitives), c.indices);
    }
}

} // namespace
