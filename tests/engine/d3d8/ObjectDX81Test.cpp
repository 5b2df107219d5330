// The meshes and index buffers: vertex layouts, recorded states and the draws that reach the
// device.
#include <cstring>

#include "engine/d3d8/3DObjectDX81.h"
#include "engine/d3d8/3DObjectIndexDX81.h"
#include "engine/d3d8/3DTextureDX81.h"
#include "engine/render/3DObjectInterleaved.h"
#include "tests/engine/d3d8/EngineDX81Fixture.h"

namespace {

// Adds a loaded windowed device and helpers for meshes, textures and single frames. The meshes
// belong to the engine: a test destroys them through it between table rows, or leaves them to the
// unload in TearDown.
class ObjectDX81Test : public EngineDX81Fixture {
protected:
    void SetUp() override
    {
        // The base comes first, because the window class and the engine it creates are needed to
        // load the device.
        EngineDX81Fixture::SetUp();
        LoadWindowed();
    }

    // A mesh of `groups` strips of one quad each, filled and finalised.
    C3DObject* MakeMesh(uint32_t format, uint32_t renderFlags, uint32_t groups = 1)
    {
        C3DObject* mesh = m_engine->CreateObject(format, renderFlags);
        EXPECT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->Create(groups, 4 * groups, 4 * groups), 0);
        EXPECT_EQ(mesh->Lock(), 0);
        // The low bit of k gives x and the next bit y, so the corners are (0,0), (1,0), (0,1) and
        // (1,1). Group g owns the vertices from 4g on.
        for (uint32_t g = 0; g < groups; ++g)
            for (uint32_t k = 0; k < 4; ++k)
                mesh->SetVertex(4 * g + k, float(k & 1), float(k >> 1), 0, 0xFF808080u, float(k & 1), float(k >> 1), 0,
                                0, -1, 0);
        // Indices count from the base vertex of their group. In the second group, index position 5
        // holds 1, which together with base vertex 4 means vertex 5.
        for (uint32_t i = 0; i < 4 * groups; ++i)
            mesh->SetIndex(i, i % 4);
        for (uint32_t g = 0; g < groups; ++g)
            mesh->SetGroup(int32_t(g), int32_t(4 * g), 4, int32_t(4 * g), 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, -1);
        EXPECT_EQ(mesh->Finalize(true), 0);
        return mesh;
    }

    C3DTexture* MakeTexture(uint32_t flags)
    {
        C3DTexture* texture = m_engine->CreateTexture(0, flags);
        // Two by two pixels of four bytes, all zero: the tests look at the states a texture causes
        // and not at its picture.
        const uint8_t pixels[2 * 2 * 4] = {};
        EXPECT_EQ(texture->Create(2, 2, 32, pixels, u"t.png"), 0);
        return texture;
    }

    void Frame(C3DObject* mesh)
    {
        // If the frame cannot begin, the assertion leaves this helper and nothing is drawn; the
        // tests notice that by their draw counts.
        ASSERT_EQ(m_engine->BeginRender(), 0);
        mesh->Render();
        m_engine->EndRender();
    }
};

// Writes one vertex per format and compares the raw bytes, the getters and the device's view of
// the format. For the lit layout 12 bytes of position, 12 of normal, 4 of diffuse, 4 of specular
// and 8 of texture coordinates make the stride of 40, which puts diffuse at 24 and the coordinates
// at 32. The second texture set adds 8 more.
TEST_F(ObjectDX81Test, VerticesAreStoredInTheLayoutOfTheirFormat)
{
    struct Case {
        uint32_t format;
        uint8_t stride;
        DWORD fvf;
        int diffuse;
        int uv0; // -1: none
        int uv1;
        int normal;
    };
    const Case cases[] = {
        {OBJECT_FORMAT_LIT, 40, 0x1D2, 24, 32, -1, 12},
        // Two texture sets: 0x3D2 would declare three and a longer vertex than the buffer holds.
        {OBJECT_FORMAT_LIT_TEX2, 48, 0x2D2, 24, 32, 40, 12},
        {OBJECT_FORMAT_POINT, 16, 0x042, 12, -1, -1, -1},
        {OBJECT_FORMAT_SCREEN, 24, 0x142, 12, 16, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        auto* mesh = static_cast<C3DObjectDX81*>(m_engine->CreateObject(c.format, 0));
        ASSERT_EQ(mesh->Create(1, 2, 3), 0);
        ASSERT_EQ(mesh->Lock(), 0);
        // Vertex 1 and not 0, so that a wrong stride moves the data away from where the test
        // looks.
        mesh->SetVertex(1, 1.0f, 2.0f, 3.0f, 0x80FF0000u, 0.25f, 0.75f, 0.0f, 1.0f, 0.0f, 0x11223344u);
        EXPECT_EQ(mesh->m_dwFVF, c.fvf);
        D3DVERTEXBUFFER_DESC desc{};
        mesh->m_pVertexBuffer->GetDesc(&desc);
        EXPECT_EQ(desc.FVF, c.fvf);
        EXPECT_EQ(desc.Size, 2u * c.stride);
        EXPECT_EQ(desc.Usage, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
        D3D8VertexLayout layout{};
        // The stride derived from the format code has to agree with the one the mesh uses, or the
        // device would step through the buffer wrongly.
        ASSERT_TRUE(DescribeVertexFormat(c.fvf, &layout));
        EXPECT_EQ(layout.stride, c.stride);
        uint8_t stride = 0;
        EXPECT_NE(mesh->GetVertexBuffer(&stride), nullptr);
        EXPECT_EQ(stride, c.stride);

        const uint8_t* v = mesh->m_pLockedVertices + c.stride;
        // The colour 0x80FF0000 lies in memory with its lowest byte first: blue 00, green 00, red
        // FF, alpha 80.
        const uint8_t bgra[4] = {0x00, 0x00, 0xFF, 0x80};
        EXPECT_EQ(std::memcmp(v + c.diffuse, bgra, 4), 0);
        EXPECT_EQ(mesh->GetVertexDiffuse(1), 0x80FF0000u);
        // Starts at -1 so that the 0 expected for a format without coordinates has to be written
        // by the getter.
        float uv[2] = {-1, -1};
        mesh->GetVertexUV0(uv, 1);
        EXPECT_FLOAT_EQ(uv[1], c.uv0 >= 0 ? 0.75f : 0.0f);
        if (c.uv0 >= 0) {
            float stored;
            std::memcpy(&stored, v + c.uv0 + 4, 4);
            EXPECT_FLOAT_EQ(stored, 0.75f); // v = 0 is the top row, as the texture is stored
        }
        mesh->GetVertexUV1(uv, 1);
        EXPECT_FLOAT_EQ(uv[0], c.uv1 >= 0 ? 0.25f : 0.0f); // SetVertex writes uv1 = uv0
        // The two formats with a normal are also the ones with a specular colour, so the normal
        // column decides both checks; the others read as 0.
        EXPECT_EQ(mesh->GetVertexSpecular(1), c.normal >= 0 ? 0x11223344u : 0u);
        CVector3 normal{};
        mesh->GetVertexNormal(&normal, 1);
        EXPECT_FLOAT_EQ(normal.y, c.normal >= 0 ? 1.0f : 0.0f);
        EXPECT_EQ(mesh->GetVertexDiffuse(2), 0u); // outside the mesh
        mesh->Finalize(false);
        EXPECT_EQ(mesh->m_pLockedVertices, nullptr);
        EXPECT_EQ(mesh->GetVertexDiffuse(1), 0u); // only while locked
        m_engine->DestroyObject(mesh);
    }
}

// The records are in reach only while the mesh is locked: a reader made then reads them straight,
// one made outside a lock goes through the getters; both give what the getters give.
TEST_F(ObjectDX81Test, TheMeshReaderReadsTheLockedBuffers)
{
    C3DObject* mesh = MakeMesh(OBJECT_FORMAT_SCREEN, 0);
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "not locked");
        if (locked) {
            ASSERT_EQ(mesh->Lock(), 0);
        }
        // Made after the lock has been taken or left out, since the reader chooses its way of
        // reading when it is constructed.
        const CMeshReader reader(mesh);
        // The mesh has 4 vertices and 4 indices, so 4 lies just past the end: there too the reader
        // must give the same answer as the getters.
        for (const uint32_t i : {0u, 3u, 4u}) {
            EXPECT_EQ(reader.Index(i), mesh->GetIndex(i));
            CVector3 expected;
            mesh->GetVertexPosition(&expected, i);
            const CVector3 read = reader.Position(i);
            EXPECT_EQ(read.x, expected.x);
            EXPECT_EQ(read.y, expected.y);
        }
        if (locked) {
            // Compares with known values as well, since two equally wrong readings would pass the
            // checks above. Vertex 3 is the corner (1, 1).
            EXPECT_EQ(reader.Position(3).x, 1.0f);
            EXPECT_EQ(reader.Position(3).y, 1.0f);
            mesh->Finalize(false);
        }
    }
}

// Draws two groups per row and looks at the last draw. Cull values 1 and 3 give counter-clockwise
// culling for triangles, 2 gives clockwise and 0 gives none, while lines are drawn without culling
// although they ask for 1.
TEST_F(ObjectDX81Test, GroupsReachTheDeviceAsOneDrawEach)
{
    struct Case {
        const char* name;
        uint32_t format;
        int32_t type;
        int32_t primitives;
        int32_t cull;
        DWORD d3dType;
        DWORD d3dCull;
    };
    const Case cases[] = {
        {"strip", OBJECT_FORMAT_SCREEN, PRIMITIVE_TRIANGLE_STRIP, 2, 3, D3DPT_TRIANGLESTRIP, D3DCULL_CCW},
        {"list, cull 0 is none", OBJECT_FORMAT_LIT, PRIMITIVE_TRIANGLE_LIST, 1, 0, D3DPT_TRIANGLELIST, D3DCULL_NONE},
        {"fan", OBJECT_FORMAT_LIT_TEX2, PRIMITIVE_TRIANGLE_FAN, 2, 2, D3DPT_TRIANGLEFAN, D3DCULL_CW},
        {"lines", OBJECT_FORMAT_SCREEN, PRIMITIVE_LINE_LIST, 2, 1, D3DPT_LINELIST, D3DCULL_NONE},
        {"line strip", OBJECT_FORMAT_SCREEN, PRIMITIVE_LINE_STRIP, 3, 1, D3DPT_LINESTRIP, D3DCULL_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C3DObject* mesh = MakeMesh(c.format, RENDER_STATE_BLOCK, 2);
        // Step 0 draws record 1 and step 1 record 0, each from its own base vertex.
        mesh->SetGroup(0, 0, 4, 0, 4, c.primitives, c.type, c.cull, 1);
        mesh->SetGroup(1, 4, 4, 4, 4, c.primitives, c.type, c.cull, 0);
        // Set back to zero because the counter would otherwise carry over the draws of earlier
        // rows.
        D3D8NullBackend::SharedCounts().draws = 0;
        Frame(mesh);
        EXPECT_EQ(Draws(), 2u);
        EXPECT_EQ(LastDraw().primitiveType, c.d3dType);
        EXPECT_EQ(LastDraw().primitiveCount, uint32_t(c.primitives));
        EXPECT_EQ(LastDraw().indexSize, 2u);
        // The second step draws record 0, whose base vertex is 0. Without the reordering the last
        // draw would have started at base vertex 4.
        EXPECT_EQ(LastDraw().baseVertexIndex, 0);
        EXPECT_EQ(DrawState().renderStates[D3DRS_CULLMODE], c.d3dCull);
        // In Direct3D 8 a fixed-function vertex format is set through the vertex shader, so the
        // format code is expected there.
        EXPECT_EQ(DrawState().vertexShader, static_cast<C3DObjectDX81*>(mesh)->m_dwFVF);
        m_engine->DestroyObject(mesh);
    }
}

TEST_F(ObjectDX81Test, PointGroupsStartAtTheirStartIndexAsAVertex)
{
    C3DObject* points = m_engine->CreateObject(OBJECT_FORMAT_POINT, RENDER_STATE_BLOCK);
    ASSERT_EQ(points->Create(1, 8, 8), 0);
    points->Lock();
    points->ResetIndices();
    // Base vertex 2 and start index 3 differ on purpose, so the address of the draw tells which of
    // them was used.
    points->SetGroup(0, 2, 4, 3, 4, 4, PRIMITIVE_POINT_LIST, 1, -1);
    points->SetPointSize(0.5f);
    // Set before Finalize and the frame, so that the limit is in place whenever the point size is
    // worked out.
    m_wd->m_fPointSpriteMaxSize = 32.0f;
    points->Finalize(true);
    Frame(points);
    ASSERT_EQ(Draws(), 1u);
    EXPECT_EQ(LastDraw().primitiveType, D3DPT_POINTLIST);
    EXPECT_EQ(LastDraw().primitiveCount, 4u);
    // Points are drawn without an index buffer, which is why the start index serves as the first
    // vertex.
    EXPECT_EQ(LastDraw().indices, nullptr);
    uint8_t stride = 0;
    auto* buffer = static_cast<IDirect3DVertexBuffer8*>(points->GetVertexBuffer(&stride));
    // With a stride of 16 the draw begins 3 * 16 = 48 bytes into the buffer; adding the base
    // vertex would give 80.
    EXPECT_EQ(LastDraw().vertices, buffer->Data() + 3 * stride); // base vertex 2 not added
    const D3D8DeviceState& s = DrawState();
    EXPECT_EQ(s.renderStates[D3DRS_POINTSPRITEENABLE], 1u);
    EXPECT_EQ(s.renderStates[D3DRS_SHADEMODE], D3DSHADE_FLAT);
    EXPECT_EQ(s.renderStates[D3DRS_LIGHTING], 0u);
    EXPECT_FLOAT_EQ(StateBitsToFloat(s.renderStates[D3DRS_POINTSIZE]), points->m_fPointSize);
    EXPECT_EQ(s.stageStates[0][D3DTSS_COLORARG2], D3DTA_TFACTOR);
}

// Rows that differ in few flag bits show what those bits do. 0x20C29 and 0xC29 differ by 0x20000,
// which swaps the second argument from vertex colour to object colour; 0x28C29 adds 0x8000 and
// with it the depth test.
TEST_F(ObjectDX81Test, RenderFlagsDecideTheRecordedAndDrawnStates)
{
    struct Case {
        const char* name;
        uint32_t flags;
        bool textured;
        DWORD colorArg1, colorArg2;
        DWORD blend;
        DWORD alphaTest;
        DWORD fill;
        DWORD zEnable;
    };
    const Case cases[] = {
        // Object colour: untextured groups take vertex colour times object colour, textured ones
        // texture times object colour.
        {"0x20C29 untextured", 0x20C29, false, D3DTA_DIFFUSE, D3DTA_TFACTOR, 1, 1, D3DFILL_SOLID, 0},
        {"0x20C29 textured", 0x20C29, true, D3DTA_TEXTURE, D3DTA_TFACTOR, 1, 1, D3DFILL_SOLID, 0},
        {"0xC29 textured", 0xC29, true, D3DTA_TEXTURE, D3DTA_DIFFUSE, 1, 1, D3DFILL_SOLID, 0},
        // Without RENDER_ALPHA the texture does not blend.
        {"0x20C01 textured", 0x20C01, true, D3DTA_TEXTURE, D3DTA_TFACTOR, 0, 0, D3DFILL_SOLID, 0},
        {"0x24429 wireframe", 0x24429, false, D3DTA_DIFFUSE, D3DTA_TFACTOR, 1, 1, D3DFILL_WIREFRAME, 0},
        {"0x28C29 depth test", 0x28C29, false, D3DTA_DIFFUSE, D3DTA_TFACTOR, 1, 1, D3DFILL_SOLID, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C3DObject* mesh = MakeMesh(OBJECT_FORMAT_SCREEN, c.flags);
        // The colour, and below it the texture, are set after MakeMesh has finalised the mesh. The
        // draw must still show them, so they cannot be frozen in what was recorded earlier.
        mesh->SetColor(0x40112233u);
        C3DTexture* texture = c.textured ? MakeTexture(0x52) : nullptr;
        if (texture)
            mesh->SetTexture(texture, 0);
        D3D8NullBackend::SharedCounts().draws = 0;
        Frame(mesh);
        ASSERT_EQ(Draws(), 1u);
        const D3D8DeviceState& s = DrawState();
        EXPECT_EQ(s.stageStates[0][D3DTSS_COLOROP], D3DTOP_MODULATE);
        EXPECT_EQ(s.stageStates[0][D3DTSS_COLORARG1], c.colorArg1);
        EXPECT_EQ(s.stageStates[0][D3DTSS_COLORARG2], c.colorArg2);
        EXPECT_EQ(s.stageStates[0][D3DTSS_ALPHAOP], D3DTOP_MODULATE);
        EXPECT_EQ(s.stageStates[1][D3DTSS_COLOROP], D3DTOP_DISABLE);
        EXPECT_EQ(s.renderStates[D3DRS_TEXTUREFACTOR], 0x40112233u);
        EXPECT_EQ(s.renderStates[D3DRS_ALPHABLENDENABLE], c.blend);
        EXPECT_EQ(s.renderStates[D3DRS_ALPHATESTENABLE], c.alphaTest);
        // The blend factors are the same in all rows, even in the one where blending is switched
        // off.
        EXPECT_EQ(s.renderStates[D3DRS_SRCBLEND], D3DBLEND_SRCALPHA);
        EXPECT_EQ(s.renderStates[D3DRS_DESTBLEND], D3DBLEND_INVSRCALPHA);
        EXPECT_EQ(s.renderStates[D3DRS_FILLMODE], c.fill);
        EXPECT_EQ(s.renderStates[D3DRS_ZENABLE], c.zEnable);
        EXPECT_EQ(s.renderStates[D3DRS_LIGHTING], 0u);
        EXPECT_EQ(s.textures[0].id != 0, c.textured);
        // The 2D projection and the mesh's own matrix.
        EXPECT_EQ(std::memcmp(s.projection.m, m_wd->m_matProjection2D.m, 64), 0);
        // The mesh goes before the texture it refers to.
        m_engine->DestroyObject(mesh);
        if (texture)
            m_engine->DestroyTexture(texture);
    }
}

// Tells the drawing calls apart by what they leave alone: RenderGroup does not touch the depth
// test, Render switches it off, and Draw keeps the texture stages as they are.
TEST_F(ObjectDX81Test, RenderGroupKeepsTheDepthTestAndDrawKeepsTheStages)
{
    // No state block, which would set the depth test itself.
    C3DObject* mesh = MakeMesh(OBJECT_FORMAT_SCREEN, 0x20829, 2);
    ASSERT_EQ(m_engine->BeginRender(), 0);
    Device()->SetRenderState(D3DRS_ZENABLE, 1);
    mesh->RenderGroup(1);
    EXPECT_EQ(DrawState().renderStates[D3DRS_ZENABLE], 1u);
    // Group 1 starts at vertex 4, which proves that the second group was drawn.
    EXPECT_EQ(LastDraw().baseVertexIndex, 4);
    mesh->Render();
    EXPECT_EQ(DrawState().renderStates[D3DRS_ZENABLE], 0u);

    // A value the mesh would not choose itself: it asks for modulate, so finding this one after
    // Draw means the stages were not set again.
    Device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    const uint32_t draws = Draws();
    mesh->Draw();
    // One call of Draw goes through both groups.
    EXPECT_EQ(Draws(), draws + 2);
    EXPECT_EQ(DrawState().stageStates[0][D3DTSS_COLOROP], D3DTOP_SELECTARG1);
    m_engine->EndRender();
}

// DrawPrimitives takes type and cull from its arguments and draws without indices. A type of -1
// falls back to points, and a cull of -1 to counter-clockwise.
TEST_F(ObjectDX81Test, DrawPrimitivesMapsTypeAndCull)
{
    struct Case {
        int32_t type, cull;
        DWORD d3dType, d3dCull;
    };
    const Case cases[] = {
        {-1, -1, D3DPT_POINTLIST, D3DCULL_CCW},
        {PRIMITIVE_TRIANGLE_LIST, 0, D3DPT_TRIANGLELIST, D3DCULL_NONE},
        {PRIMITIVE_TRIANGLE_STRIP, 1, D3DPT_TRIANGLESTRIP, D3DCULL_CCW},
        {PRIMITIVE_TRIANGLE_FAN, 2, D3DPT_TRIANGLEFAN, D3DCULL_CW},
    };
    C3DObject* mesh = MakeMesh(OBJECT_FORMAT_SCREEN, 0x20C29);
    mesh->SetColor(0xFF445566u);
    ASSERT_EQ(m_engine->BeginRender(), 0);
    // Called once ahead of the loop to set up the states of group 0; the object colour is then
    // expected in every draw that follows.
    mesh->SetupGroup(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        mesh->DrawPrimitives(0, 0, 1, c.type, c.cull);
        EXPECT_EQ(LastDraw().primitiveType, c.d3dType);
        EXPECT_EQ(LastDraw().indices, nullptr);
        EXPECT_EQ(DrawState().renderStates[D3DRS_CULLMODE], c.d3dCull);
        EXPECT_EQ(DrawState().renderStates[D3DRS_TEXTUREFACTOR], 0xFF445566u);
    }
    m_engine->EndRender();
}

// After a failed Create the mesh object still exists, so each later call has to cope with missing
// buffers: locking fails, writes are dropped, reads give 0 and the drawing calls do nothing.
TEST_F(ObjectDX81Test, AMeshWithoutBuffersLocksNothingAndDrawsNothing)
{
    C3DObject* mesh = m_engine->CreateObject(OBJECT_FORMAT_SCREEN, 0x20C29);
    // The device refuses an empty vertex buffer.
    EXPECT_EQ(mesh->Create(1, 0, 4), ERR_FAILED);
    EXPECT_EQ(mesh->Lock(), ERR_FAILED);
    mesh->SetVertex(0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(mesh->GetVertexDiffuse(0), 0u);
    mesh->Finalize(true);
    // The frame itself begins normally, so the zero draws at the end are due to the mesh and not
    // to a skipped frame.
    ASSERT_EQ(m_engine->BeginRender(), 0);
    mesh->Render();
    mesh->RenderGroup(0);
    mesh->Draw();
    mesh->DrawGroup(0);
    mesh->SetupGroup(0);
    m_engine->EndRender();
    EXPECT_EQ(Draws(), 0u);
}

// Runs the same steps with 16 and 32 bit indices. Storing 0x12345 tells them apart: two bytes keep
// 0x2345, four bytes keep the whole value.
TEST_F(ObjectDX81Test, IndexBuffersKeepTheirWidth)
{
    struct Case {
        uint32_t createFlags;
        D3DFORMAT format;
        uint8_t size;
        uint32_t stored; // of 0x12345
    };
    const Case cases[] = {
        {OBJECT_FORMAT_SCREEN | OBJECT_INDEX16, D3DFMT_INDEX16, 2, 0x2345},
        {OBJECT_FORMAT_SCREEN | OBJECT_INDEX32, D3DFMT_INDEX32, 4, 0x12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.size));
        C3DObject* mesh = m_engine->CreateObject(c.createFlags, 0);
        ASSERT_EQ(mesh->Create(1, 4, 6), 0);
        auto* indices = static_cast<C3DObjectIndexDX81*>(mesh->m_pObjectIndex);
        D3DINDEXBUFFER_DESC desc{};
        indices->m_pIndexBuffer->GetDesc(&desc);
        EXPECT_EQ(desc.Format, c.format);
        // Six indices take 12 bytes in the narrow format and 24 in the wide one.
        EXPECT_EQ(desc.Size, 6u * c.size);
        // Unlike the vertex buffers this one is not write-only, in keeping with indices being read
        // back after the lock.
        EXPECT_EQ(desc.Usage, D3DUSAGE_DYNAMIC);
        uint8_t size = 0;
        EXPECT_EQ(mesh->GetIndexBuffer(&size), nullptr); // not locked
        ASSERT_EQ(mesh->Lock(), 0);
        EXPECT_NE(mesh->GetIndexBuffer(&size), nullptr);
        EXPECT_EQ(size, c.size);
        // Position 5 is the last of the six, so the next call hits the first one outside.
        mesh->SetIndex(5, 0x12345);
        mesh->SetIndex(6, 7); // outside: ignored
        EXPECT_EQ(mesh->GetIndex(5), c.stored);
        // The index buffer answers an outside position with all bits set, which cannot be mistaken
        // for a stored 16 bit index.
        EXPECT_EQ(indices->GetIndex(6), 0xFFFFFFFFu);
        // Replaces the test value, which no vertex matches, before anything is drawn. The
        // triangles 0, 1, 2 and 2, 1, 3 share an edge and run in the same direction.
        const uint32_t quad[6] = {0, 1, 2, 2, 1, 3};
        for (uint32_t i = 0; i < 6; ++i)
            mesh->SetIndex(i, quad[i]);
        mesh->SetGroup(0, 0, 4, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST, 1, -1);
        mesh->Finalize(true);
        // Vertex getters return 0 once the lock has ended; indices stay available.
        EXPECT_EQ(mesh->GetIndex(5), 3u); // readable after the lock
        D3D8NullBackend::SharedCounts().draws = 0;
        Frame(mesh);
        ASSERT_EQ(Draws(), 1u);
        // The width chosen at creation has to reach the draw, or the device would read the indices
        // at the wrong step.
        EXPECT_EQ(LastDraw().indexSize, c.size);
        EXPECT_EQ(LastDraw().primitiveType, D3DPT_TRIANGLELIST);
        m_engine->DestroyObject(mesh);
    }
}

} // namespace
