// The vertex storage of the OpenGL meshes needs no GL context: it is checked headless.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/MathHelper.h"
#include "core/WorldData.h"
#include "engine/opengl/3DEngineGL.h"
#include "engine/opengl/3DObjectGL.h"
#include "engine/render/3DObjectInterleaved.h"

namespace {

class ObjectGLStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_wd = std::make_unique<WorldData>();
        m_wd->m_pMathHelper = &m_math;
        m_engine = std::make_unique<C3DEngineGL>(m_wd.get());
    }
    void TearDown() override
    {
        // Never loaded: no context, no lists; the base unload only empties the lists.
        m_engine.reset();
    }

    CMathHelper m_math;
    std::unique_ptr<WorldData> m_wd;
    std::unique_ptr<C3DEngineGL> m_engine;
};

TEST_F(ObjectGLStorageTest, VertexComponentsAreStoredInTheClientArrayLayout)
{
    struct Case {
        uint32_t format;
        uint8_t stride;
        int diffuseOffset;
        int uv0Offset; // -1: none
        int uv1Offset; // -1: none
    };
    const Case cases[] = {
        {OBJECT_FORMAT_SCREEN, 24, 12, 16, -1},
        {OBJECT_FORMAT_POINT, 16, 12, -1, -1},
        {OBJECT_FORMAT_LIT_TEX2, 48, 24, 32, 40},
        {OBJECT_FORMAT_LIT, 40, 24, 32, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        C3DObject* mesh = m_engine->CreateObject(c.format, 0);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->Create(1, 2, 3), 0);
        mesh->Lock();
        mesh->SetVertex(1, 1.0f, 2.0f, 3.0f, 0x80FF0000u, 0.25f, 0.0f, 0.0f, 1.0f, 0.0f, 0x11223344u);
        uint8_t stride = 0;
        const auto* bytes = static_cast<const uint8_t*>(mesh->GetVertexBuffer(&stride));
        ASSERT_EQ(stride, c.stride);
        const uint8_t* v = bytes + stride;
        const uint8_t rgba[4] = {0xFF, 0x00, 0x00, 0x80};
        EXPECT_EQ(std::memcmp(v + c.diffuseOffset, rgba, 4), 0);
        EXPECT_EQ(mesh->GetVertexDiffuse(1), 0x80FF0000u);
        float position;
        std::memcpy(&position, v + 4, 4);
        EXPECT_FLOAT_EQ(position, 2.0f);
        float uv[2] = {-1.0f, -1.0f};
        mesh->GetVertexUV0(uv, 1);
        if (c.uv0Offset >= 0) {
            float storedV;
            std::memcpy(&storedV, v + c.uv0Offset + 4, 4);
            EXPECT_FLOAT_EQ(storedV, 1.0f); // flipped
            EXPECT_FLOAT_EQ(uv[0], 0.25f);
            EXPECT_FLOAT_EQ(uv[1], 0.0f);
        } else {
            EXPECT_FLOAT_EQ(uv[0], 0.0f);
        }
        mesh->GetVertexUV1(uv, 1);
        if (c.uv1Offset >= 0) {
            EXPECT_FLOAT_EQ(uv[0], 0.25f); // SetVertex writes uv1 = uv0
        }
        const bool lit = c.format == OBJECT_FORMAT_LIT || c.format == OBJECT_FORMAT_LIT_TEX2;
        EXPECT_EQ(mesh->GetVertexSpecular(1), lit ? 0x11223344u : 0u);
        // Outside the mesh: nothing is written, nothing read.
        mesh->SetVertexDiffuse(2, 0xFFFFFFFFu);
        EXPECT_EQ(mesh->GetVertexDiffuse(2), 0u);
        mesh->Finalize(false);
        EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
    }
}

TEST_F(ObjectGLStorageTest, TheVertexWriterStoresWhatSetVertexStores)
{
    for (const uint32_t format :
         {OBJECT_FORMAT_SCREEN, OBJECT_FORMAT_POINT, OBJECT_FORMAT_LIT_TEX2, OBJECT_FORMAT_LIT}) {
        SCOPED_TRACE(format);
        C3DObject* a = m_engine->CreateObject(format, 0);
        C3DObject* b = m_engine->CreateObject(format, 0);
        ASSERT_EQ(a->Create(1, 3, 3), 0);
        ASSERT_EQ(b->Create(1, 3, 3), 0);
        a->Lock();
        b->Lock();
        CVertexWriter writer(b);
        for (uint32_t i = 0; i < 4; ++i) { // the last one is outside both meshes
            const float f = static_cast<float>(i);
            a->SetVertex(i, f, f + 1, f + 2, 0x80FF2010u + i, 0.25f * f, 0.125f, 0.0f, 0.0f, 0.0f, 0);
            writer.Set(i, f, f + 1, f + 2, 0x80FF2010u + i, 0.25f * f, 0.125f);
        }
        uint8_t stride = 0;
        const void* expected = a->GetVertexBuffer(&stride);
        EXPECT_EQ(std::memcmp(b->GetVertexBuffer(nullptr), expected, size_t{stride} * 3), 0);

        // A quad: corners a, b, c, d as the vertices a, b, c, c, b, d.
        ASSERT_EQ(a->Create(1, 6, 6), 0);
        ASSERT_EQ(b->Create(1, 6, 6), 0);
        a->Lock();
        b->Lock();
        const float corners[4][2] = {{1, 2}, {3, 2}, {1, 5}, {3, 5}};
        const float uv[4][2] = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.25f, 0.625f}, {0.75f, 0.625f}};
        const int order[6] = {0, 1, 2, 2, 1, 3};
        for (uint32_t i = 0; i < 6; ++i) {
            const int k = order[i];
            a->SetVertex(i, corners[k][0], corners[k][1], 0.0f, 0xC0102030u, uv[k][0], uv[k][1], 0, 0, 0, 0);
        }
        CVertexWriter quads(b);
        quads.SetQuad(0, corners[0], corners[1], corners[2], corners[3], 0xC0102030u, 0.25f, 0.5f, 0.75f, 0.625f);
        quads.SetQuad(1, corners[0], corners[1], corners[2], corners[3], 0, 0, 0, 0,
                      0); // past the end: only the vertices inside
        quads.SetQuad(1, corners[0], corners[1], corners[2], corners[3], 0xC0102030u, 0.25f, 0.5f, 0.75f, 0.625f);
        quads.SetQuad(0, corners[0], corners[1], corners[2], corners[3], 0xC0102030u, 0.25f, 0.5f, 0.75f, 0.625f);
        EXPECT_EQ(std::memcmp(b->GetVertexBuffer(nullptr), a->GetVertexBuffer(nullptr), size_t{stride} * 6), 0);
        a->Finalize(false);
        b->Finalize(false);
        EXPECT_EQ(m_engine->DestroyObject(a), 0);
        EXPECT_EQ(m_engine->DestroyObject(b), 0);
    }
}

TEST_F(ObjectGLStorageTest, IndexBuffersKeepTheirWidthAndRefuseOtherTypes)
{
    C3DObjectIndex* narrow = m_engine->CreateIndexBuffer(3, INDEX_TYPE_16);
    C3DObjectIndex* wide = m_engine->CreateIndexBuffer(3, INDEX_TYPE_32);
    ASSERT_NE(narrow, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(m_engine->CreateIndexBuffer(3, 7), nullptr);
    ASSERT_EQ(narrow->Create(1, 3), 0);
    ASSERT_EQ(wide->Create(1, 3), 0);
    narrow->Lock();
    wide->Lock();
    narrow->SetIndex(0, 0x12345u);
    wide->SetIndex(0, 0x12345u);
    narrow->SetIndex(3, 1); // past the end: ignored
    EXPECT_EQ(narrow->GetIndex(0), 0x2345u);
    EXPECT_EQ(wide->GetIndex(0), 0x12345u);
    EXPECT_EQ(narrow->GetIndex(3), 0xFFFFFFFFu);
    narrow->Unlock(0);
    wide->Unlock(0);
    EXPECT_EQ(m_engine->DestroyIndexBuffer(narrow), 0);
    EXPECT_EQ(m_engine->DestroyIndexBuffer(wide), 0);
}

// Hit tests read indices and positions straight from the buffers: the same values as the getters,
// for either index width, every vertex layout, and indices or vertices beyond the buffers.
TEST_F(ObjectGLStorageTest, TheMeshReaderReadsWhatTheGettersGive)
{
    for (const uint32_t width : {OBJECT_INDEX16, OBJECT_INDEX32})
        for (const uint32_t format :
             {OBJECT_FORMAT_SCREEN, OBJECT_FORMAT_POINT, OBJECT_FORMAT_LIT_TEX2, OBJECT_FORMAT_LIT}) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", format " << format);
            C3DObject* mesh = m_engine->CreateObject(format, 0);
            ASSERT_NE(mesh, nullptr);
            mesh->m_dwCreateFlags |= width;
            ASSERT_EQ(mesh->Create(1, 3, 4), 0);
            mesh->Lock();
            for (uint32_t v = 0; v < 3; ++v)
                mesh->SetVertex(v, 1.0f + v, 2.0f * v, -3.0f * v, 0xFF102030u, 0.5f, 0.5f, 0, 0, 1, 0);
            // The last index keeps only its low 16 bits in a narrow buffer.
            const uint32_t indices[4] = {2, 0, 1, 0x10001};
            for (uint32_t i = 0; i < 4; ++i)
                mesh->SetIndex(i, indices[i]);
            const CMeshReader reader(mesh);
            for (const uint32_t i : {0u, 1u, 2u, 3u, 4u, 0xFFFFFFFFu})
                EXPECT_EQ(reader.Index(i), mesh->GetIndex(i)) << "index " << i;
            EXPECT_EQ(reader.Index(3), width == OBJECT_INDEX16 ? 1u : 0x10001u);
            for (const uint32_t v : {0u, 1u, 2u, 3u, 0x10001u, 0xFFFFFFFFu}) {
                CVector3 expected;
                mesh->GetVertexPosition(&expected, v);
                const CVector3 read = reader.Position(v);
                EXPECT_EQ(read.x, expected.x) << "vertex " << v;
                EXPECT_EQ(read.y, expected.y) << "vertex " << v;
                EXPECT_EQ(read.z, expected.z) << "vertex " << v;
            }
            EXPECT_EQ(reader.Position(2).y, 4.0f);
            mesh->Finalize(false);
            EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
        }
}

} // namespace
