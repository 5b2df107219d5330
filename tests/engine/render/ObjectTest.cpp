/*
 * Runs meshes made by a recording engine through creation, loading from raw records, saving back,
 * rendering, picking and bounds, and checks them through the mesh's fields and the engine's
 * recorded draws and lists. Tests that load a mesh build their record with QuadsRaw, and fake
 * pictures take the place of image files, so a texture can be found when its path was registered
 * beforehand. Meshes go back through DestroyObject before their test ends, and some tests then
 * check that the engine's lists are empty.
 */
#include "engine/render/3DObject.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <string>

#include "core/WideString.h"
#include "engine/render/3DObjectRaw.h"
#include "engine/render/3DTexture.h"
#include "tests/support/RecordingEngine.h"

namespace {

class ObjectTest : public ::testing::Test {
protected:
    C3DObject* NewMesh(uint32_t createFlags, uint32_t renderFlags)
    {
        return m_engine.CreateObject(createFlags, renderFlags);
    }

    CRecordingWorld m_world;
    // The reference is bound from m_world, so m_world must be declared first: members are
    // initialised in declaration order.
    CRecordingEngine& m_engine = m_world.Engine();
};

TEST_F(ObjectTest, CreatePicksTheIndexWidth)
{
    struct Case {
        uint32_t createFlags;
        uint32_t vertices, indices;
        uint32_t indexType;
        bool has32Flag, has16Flag;
    };
    // In the second row the 16-bit request stands because 4 vertices fit, even with 70000 indices.
    // The two rows with 0x2 are decided by the index count, 65535 still giving 16 bits, and end up
    // with neither width flag.
    const Case cases[] = {
        // More vertices than 16 bits can number overrule a request for 16-bit indices.
        {0x28010, 70000, 6, INDEX_TYPE_32, true, false}, {0x28010, 4, 70000, INDEX_TYPE_16, false, true},
        {0x2, 4, 70000, INDEX_TYPE_32, false, false},    {0x2, 4, 65535, INDEX_TYPE_16, false, false},
        {0x10002, 4, 6, INDEX_TYPE_32, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.createFlags) + " " + std::to_string(c.vertices) + " " +
                     std::to_string(c.indices));
        C3DObject* mesh = NewMesh(c.createFlags, 0);
        ASSERT_EQ(mesh->Create(1, c.vertices, c.indices), 0);
        EXPECT_EQ(mesh->m_pObjectIndex->m_nIndexType, c.indexType);
        EXPECT_EQ((mesh->m_dwCreateFlags & OBJECT_INDEX32) != 0, c.has32Flag);
        EXPECT_EQ((mesh->m_dwCreateFlags & OBJECT_INDEX16) != 0, c.has16Flag);
        EXPECT_EQ(mesh->m_pCurrentObjectIndex, mesh->m_pObjectIndex);
        EXPECT_EQ(m_engine.DestroyObject(mesh), 0);
    }
    EXPECT_EQ(m_engine.m_plistObjectsIndex.GetFirst(), 0u);
}

TEST_F(ObjectTest, ColourAlphaAndRelease)
{
    C3DObject* mesh = NewMesh(OBJECT_FORMAT_SCREEN, 0);
    mesh->SetColor(0xFF112233u);
    EXPECT_EQ(mesh->SetAlpha(0x80), 0x80112233u);
    // The argument 0x1FF exceeds one byte and must not spill into the colour; the result has alpha
    // 0xFF and the same 112233.
    EXPECT_EQ(mesh->SetAlpha(0x1FF), 0xFF112233u);

    ASSERT_EQ(mesh->Create(2, 4, 6), 0);
    const CVector3 offset(5.0f, 0.0f, 0.0f);
    mesh->Translate(&offset);
    EXPECT_EQ(mesh->Release(), 0);
    // A second Release finds nothing left to free and still succeeds. The translation set above is
    // gone too, since element 12 of the matrix, which holds the x offset, is back to 0.
    EXPECT_EQ(mesh->Release(), 0);
    EXPECT_EQ(mesh->m_nGroups, 0u);
    EXPECT_EQ(mesh->m_pObjectIndex, nullptr);
    EXPECT_EQ(mesh->m_matrix.m[12], 0.0f);
    EXPECT_EQ(m_engine.m_plistObjectsIndex.GetFirst(), 0u);
    mesh->Render();
    EXPECT_TRUE(m_engine.m_draws.empty());
    EXPECT_EQ(m_engine.DestroyObject(mesh), 0);
}

// A record of one triangle-list group per entry of `names`, each group a quad of two triangles
// over its own four vertices.
std::unique_ptr<C3DObjectRaw> QuadsRaw(WorldData* wd, const std::vector<std::string>& names)
{
    auto raw = std::make_unique<C3DObjectRaw>(wd);
    const uint32_t groups = static_cast<uint32_t>(names.size());
    EXPECT_EQ(raw->Create(groups, 4 * groups, 6 * groups), 0);
    C3DObjectRawData& d = *raw->m_pData;
    for (uint32_t g = 0; g < groups; ++g) {
        // Bit 0 of v gives x and bit 1 gives y, so the corners run (0,0), (1,0), (0,1), (1,1).
        // Each group lies 2 to the right of the one before: group 1 covers x from 2 to 3.
        for (uint32_t v = 0; v < 4; ++v) {
            d.m_avPositions[4 * g + v] = CVector3(float(v & 1) + 2.0f * g, float(v >> 1), 0.0f);
            d.m_avUV[4 * g + v] = CVector2(float(v & 1), float(v >> 1));
            d.m_adwDiffuse[4 * g + v] = 0xFFFFFFFFu;
        }
        // Indices count from the group's base vertex, so the same six values serve each group; the
        // two triangles share the edge 1-2.
        const uint32_t quad[6] = {0, 1, 2, 2, 1, 3};
        for (uint32_t k = 0; k < 6; ++k)
            d.m_anIndices[6 * g + k] = quad[k];
        d.m_aGroups[g] = {int32_t(g), int32_t(4 * g), 4, int32_t(6 * g), 6, 2, PRIMITIVE_TRIANGLE_LIST, 3};
        d.m_aMaterials[g].m_fPower = 5.0f + g;
        std::strncpy(d.m_aTextureNames[g].data(), names[g].c_str(), RAW_NAME_CHARS - 1);
        d.m_adwTextureKinds[g] = RESOURCE_SHARED;
        d.m_adwTextureFlags[g] = 0x52;
    }
    return raw;
}

// Puts the archive at the named entry, as the world's lookup does, whether or not it exists.
RESULT NameTheEntry(const char16_t* name, PackerFile* packer)
{
    // The lookup succeeds for names that do not exist too, so a missing file comes to light when
    // the picture is loaded.
    StrCopyW(packer->m_szEntryName, MAX_PATH_CHARS, name);
    return 0;
}

TEST_F(ObjectTest, AMissingGroupTextureIsReportedAndTheMeshStillDraws)
{
    m_engine.m_bFakePictures = true;
    m_engine.m_fakePictures[u"wood.png"] = {4, 4, 32};
    auto raw = QuadsRaw(m_world.Data(), {"wood.png", "missing.png"});
    C3DObject* mesh = NewMesh(0x28010, 0x20C29);

    // A missing texture gives an error code but does not undo the load: group 1 keeps a null
    // texture and its own material, whose power is 5 + 1 = 6.
    EXPECT_EQ(mesh->LoadFromRaw(raw.get(), nullptr, &NameTheEntry, nullptr), ERR_MISSING_TEXTURE);
    EXPECT_EQ(m_world.Data()->m_nLastError, ERR_MISSING_TEXTURE);
    EXPECT_EQ(std::u16string(m_world.Data()->m_szLastError), u"Missing file: missing.png");
    ASSERT_NE(mesh->GetGroupTexture(0, 0), nullptr);
    EXPECT_EQ(std::u16string(mesh->GetGroupTexture(0, 0)->m_pName), u"wood.png");
    EXPECT_EQ(mesh->GetGroupTexture(1, 0), nullptr);
    EXPECT_EQ(mesh->m_pMaterials[1].m_fPower, 6.0f);

    mesh->Render();
    ASSERT_EQ(m_engine.m_draws.size(), 2u);
    EXPECT_EQ(m_engine.m_draws[0].textures[0], mesh->GetGroupTexture(0, 0));
    EXPECT_EQ(m_engine.m_draws[1].record.m_nStartIndex, 6);
    EXPECT_EQ(static_cast<CRecordingObject*>(mesh)->m_nRenderStates, 1);
    EXPECT_FALSE(static_cast<CRecordingObject*>(mesh)->m_bLocked);
    EXPECT_EQ(m_engine.DestroyObject(mesh), 0);
    EXPECT_EQ(m_engine.m_plistTextures.GetFirst(), 0u);
}

TEST_F(ObjectTest, RenderFlagsDecideTheCullModeAndWhetherTexturesLoad)
{
    m_engine.m_bFakePictures = true;
    m_engine.m_fakePictures[u"wood.png"] = {4, 4, 32};
    struct Case {
        uint32_t renderFlags;
        int32_t cull;
        bool textured;
    };
    // When several cull flags are set, NONE wins over CW and CW over CCW; with none set, the 3
    // stored by QuadsRaw stays. Either texture flag makes the textures load, and without one the
    // names are ignored.
    const Case cases[] = {
        {RENDER_CULL_NONE | RENDER_CULL_CW | RENDER_TEXTURE0, 0, true},
        {RENDER_CULL_CW | RENDER_CULL_CCW | RENDER_TEXTURE1, 1, true},
        {RENDER_CULL_CCW, 2, false},
        {RENDER_TEXTURE0, 3, true}, // the record's own value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderFlags);
        auto raw = QuadsRaw(m_world.Data(), {"wood.png", "wood.png"});
        const int loads = m_engine.m_nPictureLoads;
        C3DObject* mesh = NewMesh(OBJECT_FORMAT_LIT, c.renderFlags);
        EXPECT_EQ(mesh->LoadFromRaw(raw.get(), nullptr, &NameTheEntry, nullptr), 0);
        EXPECT_EQ(mesh->GetGroupCullMode(0), c.cull);
        EXPECT_EQ(mesh->GetGroupCullMode(1), c.cull);
        EXPECT_EQ(mesh->GetGroupTexture(1, 0) != nullptr, c.textured);
        // Both groups name the same picture, so one load serves them. The counter runs on across
        // the cases, hence the difference.
        EXPECT_EQ(m_engine.m_nPictureLoads - loads, c.textured ? 1 : 0);
        EXPECT_EQ(m_engine.DestroyObject(mesh), 0);
    }
}

TEST_F(ObjectTest, TexturePathsAreJoinedWithinBoundsAndStayInTheirFolder)
{
    m_engine.m_bFakePictures = true;
    m_engine.m_fakePictures[u"data\\wood.png"] = {4, 4, 32};
    // This path and the next are registered so that a load would succeed if the name were let
    // through; the failure therefore comes from the name check.
    m_engine.m_fakePictures[u"data\\..\\secret.png"] = {4, 4, 32};
    m_engine.m_fakePictures[u"/etc/secret.png"] = {4, 4, 32};
    struct Case {
        const char* name;
        std::string texture;
        const char16_t* prefix;
        RESULT result;
    };
    const Case cases[] = {
        {"a name in the folder", "wood.png", u"data\\", 0},
        {"a name that climbs out", "..\\secret.png", u"data\\", ERR_MISSING_TEXTURE},
        {"an absolute name", "/etc/secret.png", u"", ERR_MISSING_TEXTURE},
        {"a joined path too long for the buffer", std::string(250, 'x') + ".png", u"data\\", ERR_MISSING_TEXTURE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto raw = QuadsRaw(m_world.Data(), {c.texture});
        C3DObject* mesh = NewMesh(OBJECT_FORMAT_LIT, RENDER_TEXTURE0);
        // No lookup is passed, so the path is the prefix followed by the name, as in
        // data\wood.png.
        EXPECT_EQ(mesh->LoadFromRaw(raw.get(), nullptr, nullptr, c.prefix), c.result);
        EXPECT_EQ(mesh->GetGroupTexture(0, 0) != nullptr, c.result == 0);
        if (c.result < 0) {
            EXPECT_EQ(std::u16string(m_world.Data()->m_szLastError).rfind(u"Missing file: ", 0), 0u);
        }
        EXPECT_EQ(m_engine.DestroyObject(mesh), 0);
    }
}

TEST_F(ObjectTest, ARecordThatDoesNotFitIsRefusedWhole)
{
    struct Case {
        const char* name;
        std::function<void(C3DObjectRawData&)> spoil;
    };
    // The unspoiled record has 2 groups, 8 vertices and 12 indices; group 1 starts at vertex 4 and
    // index 6. So 7 indices would end at 13, 3 list triangles need 9 indices where 6 exist, a
    // strip of 5 needs 7, index 4 reaches vertex 4 + 4 = 8, one past the last, and 5 vertices
    // would end at 9. Unlike SetGroup, a record may not use -1 as draw order.
    const Case cases[] = {
        {"draw order below 0", [](C3DObjectRawData& d) { d.m_aGroups[1].m_nDrawOrder = -1; }},
        {"draw order past the groups", [](C3DObjectRawData& d) { d.m_aGroups[1].m_nDrawOrder = 2; }},
        {"unknown primitive type", [](C3DObjectRawData& d) { d.m_aGroups[1].m_nPrimitiveType = 6; }},
        {"unknown cull mode", [](C3DObjectRawData& d) { d.m_aGroups[1].m_nCullMode = 4; }},
        {"indices past the buffer", [](C3DObjectRawData& d) { d.m_aGroups[1].m_nIndexCount = 7; }},
        {"negative start", [](C3DObjectRawData& d) { d.m_aGroups[1].m_nStartIndex = -1; }},
        {"more primitives than indices", [](C3DObjectRawData& d) { d.m_aGroups[1].m_nPrimitiveCount = 3; }},
        {"a strip reading past its indices",
         [](C3DObjectRawData& d) {
             d.m_aGroups[1].m_nPrimitiveType = PRIMITIVE_TRIANGLE_STRIP;
             d.m_aGroups[1].m_nPrimitiveCount = 5;
         }},
        {"an index beyond the vertices", [](C3DObjectRawData& d) { d.m_anIndices[11] = 4; }},
        {"vertex range past the vertices", [](C3DObjectRawData& d) { d.m_aGroups[1].m_nVertexCount = 5; }},
        {"arrays shorter than the counts", [](C3DObjectRawData& d) { d.m_avNormals.pop_back(); }},
    };
    C3DObject* mesh = NewMesh(OBJECT_FORMAT_LIT, RENDER_TEXTURE0);
    // Three groups here against two in the records, so a partly applied load would change the
    // count.
    ASSERT_EQ(mesh->Create(3, 8, 8), 0);
    C3DObjectIndex* before = mesh->m_pObjectIndex;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto raw = QuadsRaw(m_world.Data(), {"", ""});
        c.spoil(*raw->m_pData);
        EXPECT_EQ(mesh->LoadFromRaw(raw.get(), nullptr, nullptr, nullptr), ERR_FAILED);
        EXPECT_EQ(mesh->m_nGroups, 3u);
        EXPECT_EQ(mesh->m_pObjectIndex, before);
    }
    // The same mesh takes an unspoiled record, which shows that the refusals came from the data
    // and left the mesh usable.
    auto good = QuadsRaw(m_world.Data(), {"", ""});
    EXPECT_EQ(mesh->LoadFromRaw(good.get(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(mesh->m_nGroups, 2u);
    EXPECT_EQ(m_engine.DestroyObject(mesh), 0);
}

TEST_F(ObjectTest, SaveToRawGivesBackWhatLoadFromRawTook)
{
    m_engine.m_bFakePictures = true;
    m_engine.m_fakePictures[u"wood.png"] = {4, 4, 32};
    auto raw = QuadsRaw(m_world.Data(), {"wood.png", ""});
    raw->m_pData->m_avNormals[5] = CVector3(0.0f, 1.0f, 0.0f);
    C3DObject* mesh = NewMesh(OBJECT_FORMAT_LIT, RENDER_TEXTURE0);
    ASSERT_EQ(mesh->LoadFromRaw(raw.get(), nullptr, &NameTheEntry, nullptr), 0);

    C3DObjectRaw saved(m_world.Data());
    ASSERT_EQ(mesh->SaveToRaw(&saved, 0), 0);
    const C3DObjectRawData& a = *raw->m_pData;
    const C3DObjectRawData& b = *saved.m_pData;
    EXPECT_EQ(b.m_nIndexSize, INDEX_TYPE_16);
    EXPECT_EQ(b.m_anIndices, a.m_anIndices);
    EXPECT_EQ(b.m_avNormals[5].y, 1.0f);
    EXPECT_EQ(b.m_avPositions[6].x, a.m_avPositions[6].x);
    EXPECT_EQ(std::memcmp(&b.m_aGroups[1], &a.m_aGroups[1], sizeof(C3DGroupRecord)), 0);
    EXPECT_STREQ(b.m_aTextureNames[0].data(), "wood.png");
    EXPECT_EQ(b.m_adwTextureFlags[0], 0x52u);
    EXPECT_STREQ(b.m_aTextureNames[1].data(), "");
    EXPECT_EQ(m_engine.DestroyObject(mesh), 0);
}

TEST_F(ObjectTest, PickSegmentHitsListTrianglesBehindTheEndPointAndTriesTheCacheFirst)
{
    // Group 0: a triangle at z = 0 and one at z = 5 across the z axis; group 1: a strip across it.
    C3DObject* mesh = NewMesh(OBJECT_FORMAT_LIT, 0);
    ASSERT_EQ(mesh->Create(2, 10, 10), 0);
    mesh->Lock();
    const float corners[3][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {0.0f, 1.0f}};
    for (uint32_t t = 0; t < 2; ++t)
        for (uint32_t c = 0; c < 3; ++c)
            mesh->SetVertex(3 * t + c, corners[c][0], corners[c][1], 5.0f * t, 0, 0, 0, 0, 0, 0, 0);
    for (uint32_t v = 0; v < 4; ++v)
        mesh->SetVertex(6 + v, float(v & 1) * 2 - 1, float(v >> 1) * 2 - 1, 2.0f, 0, 0, 0, 0, 0, 0, 0);
    mesh->ResetIndices();
    mesh->SetGroup(0, 0, 6, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST, 0, -1);
    mesh->SetGroup(1, 6, 4, 6, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, -1);
    // ResetIndices gave slots 6 to 9 the values 6 to 9. Group 1 adds its base vertex 6, so they
    // must be 0 to 3 to reach vertices 6 to 9.
    for (uint32_t k = 6; k < 10; ++k)
        mesh->SetIndex(k, k - 6);
    mesh->Finalize(true);

    const CVector3 p0(0.0f, 0.0f, -10.0f), p1(0.0f, 0.0f, 10.0f);
    int32_t cache[3] = {-1, -1, -1};
    // The hit is measured back from the end point p1: z = 0 lies 10 units before z = 10, hence
    // -10. The walk stops at the first triangle it meets, though the one at z = 5 is nearer to p1,
    // and stores that triangle's three numbers in the cache.
    EXPECT_FLOAT_EQ(mesh->PickSegment(&p0, &p1, cache), -10.0f);
    EXPECT_EQ(cache[0], 0);
    EXPECT_EQ(cache[2], 2);

    // The cached triangle wins although the walk would find the other one first.
    cache[0] = 3, cache[1] = 4, cache[2] = 5;
    EXPECT_FLOAT_EQ(mesh->PickSegment(&p0, &p1, cache), -5.0f);
    EXPECT_EQ(cache[0], 3);

    // A cache that misses is cleared before the walk.
    const CVector3 q0(5.0f, 5.0f, -10.0f), q1(5.0f, 5.0f, 10.0f);
    // A miss returns 0. The segment runs at x = y = 5, outside the triangles, and the cache still
    // held 3, 4, 5 from the pick before.
    EXPECT_EQ(mesh->PickSegment(&q0, &q1, cache), 0.0f);
    EXPECT_EQ(cache[0], -1);

    // Only the strip left under the segment: strips are not picked.
    mesh->SetGroupPrimitiveType(0, PRIMITIVE_LINE_LIST);
    EXPECT_EQ(mesh->PickSegment(&p0, &p1, nullptr), 0.0f);
    EXPECT_EQ(m_engine.DestroyObject(mesh), 0);
}

TEST_F(ObjectTest, BoundsKeepTheirSeedsAndFollowTheDrawOrder)
{
    C3DObject* mesh = NewMesh(OBJECT_FORMAT_LIT, 0);
    ASSERT_EQ(mesh->Create(2, 0, 0), 0);
    CVector3 min, max;
    mesh->GetBoundingBox(&min, &max, false);
    EXPECT_EQ(min.x, FLT_MAX);
    EXPECT_EQ(max.z, FLT_MIN);

    ASSERT_EQ(mesh->Create(2, 6, 6), 0);
    mesh->Lock();
    // x runs from -1 at vertex 0 to -6 at vertex 5, giving group 0 the range -3 to -1 and group 1
    // the range -6 to -4.
    for (uint32_t v = 0; v < 6; ++v)
        mesh->SetVertex(v, -1.0f - v, -2.0f, -3.0f, 0, -0.5f, -0.25f, 0, 0, 0, 0);
    mesh->ResetIndices();
    mesh->SetGroup(0, 0, 3, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST, 0, 1); // step 0 draws group 1
    mesh->SetGroup(1, 3, 3, 3, 3, 1, PRIMITIVE_TRIANGLE_LIST, 0, -1);
    for (uint32_t k = 3; k < 6; ++k)
        mesh->SetIndex(k, k - 3);
    mesh->Finalize(false);

    // The argument is a draw step, not a group: step 0 leads to group 1, so that group's range
    // comes back.
    mesh->GetGroupBoundingBox(0, &min, &max, false);
    EXPECT_EQ(min.x, -6.0f);
    EXPECT_EQ(max.x, -4.0f);
    const CVector3 offset(10.0f, 0.0f, 0.0f);
    mesh->Translate(&offset);
    // With true the mesh's translation is applied: -6 + 10 = 4 and -1 + 10 = 9.
    mesh->GetBoundingBox(&min, &max, true);
    EXPECT_EQ(min.x, 4.0f);
    EXPECT_EQ(max.x, 9.0f);

    // UVs that are all negative report the seed as their maximum.
    float uvMin[2], uvMax[2];
    mesh->GetUVBounds(uvMin, uvMax);
    EXPECT_EQ(uvMin[0], -0.5f);
    EXPECT_EQ(uvMax[0], FLT_MIN);
    EXPECT_EQ(mesh->GetGroupUVBounds(7, uvMin, uvMax), ERR_FAILED);
    EXPECT_EQ(m_engine.DestroyObject(mesh), 0);
}

TEST_F(ObjectTest, TheMeshFileLoadersRefuseWithoutAReaderAndLeaveTheMeshAlone)
{
    C3DObject* mesh = NewMesh(OBJECT_FORMAT_LIT, 0);
    // A failed load must not leave a name behind or create groups.
    EXPECT_LT(mesh->LoadObjectFromFile(u"mesh.3dx", nullptr), 0);
    EXPECT_EQ(mesh->m_pName, nullptr);
    EXPECT_EQ(mesh->m_nGroups, 0u);
    EXPECT_EQ(mesh->SaveObjectToFile(u"mesh.3dx", 0), ERR_FAILED);
    EXPECT_EQ(m_engine.DestroyObject(mesh), 0);
}

} // namespace
