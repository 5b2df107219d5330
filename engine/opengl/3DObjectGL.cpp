/*
 * Draws meshes whose interleaved vertices stay in system memory. Create sizes and zeroes the
 * vertices, and Finalize may compile a display list for a group; a draw then calls that list, or
 * points GL's client arrays at the vertices and issues an indexed draw. Groups are reached in two
 * steps: the record at a position gives a draw order, and that number picks the record, textures
 * and list to use. Render and RenderGroup do the whole job, Draw and DrawGroup send only transform
 * and geometry, and SetupGroup, DrawPrimitives and EndRender split one draw across three calls.
 * Each ApplyTransform must be matched by one PopTransform, which reads m_bPushed.
 */
#include "engine/opengl/3DObjectGL.h"

#include <GL/glew.h>

#include <cstring>
#include <new>

#include "engine/opengl/3DEngineGL.h"
#include "engine/opengl/3DObjectIndexGL.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DTransform.h"

namespace {

const C3DDeviceGL* DeviceOf(const WorldData* wd)
{
    // The cast is unchecked, so the world's device has to be the GL one; a null world gives null.
    return wd ? static_cast<const C3DDeviceGL*>(wd->m_p3DDevice) : nullptr;
}

} // namespace

uint8_t* C3DObjectGL::VertexRecords(size_t* bytes)
{
    *bytes = m_pVertices.size();
    return m_pVertices.data();
}

// Null when there is no index object or when it is not a GL one, so callers need a single test for
// both.
C3DObjectIndexGL* C3DObjectGL::Indices() const { return dynamic_cast<C3DObjectIndexGL*>(m_pCurrentObjectIndex); }

const C3DGroupRecord* C3DObjectGL::OrderedRecord(int32_t position) const
{
    if (!m_pCurrentObjectIndex)
        return nullptr;
    // If the record at position 0 has draw order 2, record 2 is returned. Callers also keep the
    // first record, because its m_nDrawOrder is the index for textures and lists.
    const C3DGroupRecord* at = m_pCurrentObjectIndex->GetGroupRecord(position);
    return at ? m_pCurrentObjectIndex->GetGroupRecord(at->m_nDrawOrder) : nullptr;
}

RESULT C3DObjectGL::Release()
{
    m_pVertices.clear();
    // clear() alone keeps the capacity; this asks the vector to give the memory back.
    m_pVertices.shrink_to_fit();
    return C3DObjectPrivate::Release();
}

void* C3DObjectGL::GetVertexBuffer(uint8_t* stride)
{
    if (stride)
        *stride = m_layout.stride;
    return m_pVertices.data();
}

RESULT C3DObjectGL::Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount)
{
    if (C3DObjectPrivate::Create(groupCount, vertexCount, indexCount) < 0)
        return ERR_FAILED;
    m_pVertices.clear();
    try {
        // The product is formed in 64 bits: 100,000,000 vertices of 48 bytes are 4,800,000,000
        // bytes, which would wrap in 32.
        m_pVertices.assign(uint64_t{vertexCount} * m_layout.stride, 0);
    } catch (const std::bad_alloc&) {
        // With a count of zero, the base vertex tests in DrawRecord and SetupGroup fail, so
        // nothing points GL at the missing storage.
        m_nVertices = 0;
        m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    return 0;
}

// Only the index object tracks a lock; the vertices are plain memory and need no mapping. Finalize
// ends the lock.
RESULT C3DObjectGL::Lock()
{
    if (m_pCurrentObjectIndex)
        m_pCurrentObjectIndex->Lock();
    return 0;
}

// ---- state

// Every state below goes through the device's cache, which sends only what changes.

RESULT C3DObjectGL::BuildRenderState()
{
    const WorldData* wd = m_pWorldData;
    const uint32_t f = m_dwRenderFlags;
    C3DStateCacheGL& state = StateCacheGL(wd);
    // Fog, like each light below, needs both the mesh's flag and the world's own switch.
    state.Enable(GL_FOG, (f & RENDER_FOG) && wd->m_Fog[0].m_bEnabled);
    const bool alpha = (f & RENDER_ALPHA) != 0;
    state.Enable(GL_ALPHA_TEST, alpha);
    state.Enable(GL_BLEND, alpha);
    // The blend function has no effect while blending is off, so it is set only for alpha meshes.
    if (alpha)
        state.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (ObjectFormat(m_dwCreateFlags) == OBJECT_FORMAT_POINT) {
        state.Enable(GL_POINT_SPRITE_ARB, true);
        state.PointSize(m_fPointSize);
    } else {
        state.Enable(GL_POINT_SPRITE_ARB, false);
    }
    state.Enable(GL_COLOR_MATERIAL, (f & RENDER_MATERIAL) != 0);
    state.Enable(GL_LIGHT0, (f & RENDER_LIGHTS) && wd->m_aLights[0].m_bEnabled);
    state.Enable(GL_LIGHT1, (f & RENDER_LIGHTS) && wd->m_aLights[1].m_bEnabled);
    state.Enable(GL_LIGHTING, (f & RENDER_LIGHTING) != 0);
    const bool write = (f & RENDER_ZWRITE) && wd->m_bDepthWrite[0];
    // GL writes depth only while the depth test is enabled. A mesh that writes without testing
    // therefore keeps the test on with GL_ALWAYS, so that every fragment passes and is stored.
    // With neither, the test is off, which also stops the writes, although the mask stays true.
    if (f & RENDER_ZTEST) {
        state.Enable(GL_DEPTH_TEST, true);
        state.DepthFunc(GL_LESS);
        state.DepthMask(write);
    } else {
        state.Enable(GL_DEPTH_TEST, write);
        state.DepthFunc(write ? GL_ALWAYS : GL_NEVER);
        state.DepthMask(true);
    }
    // Wireframe can come from the mesh or from the world; either is enough.
    state.PolygonMode(((f & RENDER_WIREFRAME) || wd->m_bWireframe) ? GL_LINE : GL_FILL);
    return 0;
}

// Reaches GL before the next draw, unless that draw's own render state replaces it first.
void C3DObjectGL::RestoreState()
{
    StateCacheGL(m_pWorldData).RestoreLater(true, GL_LESS, true, GL_SEPARATE_SPECULAR_COLOR);
}

void C3DObjectGL::ApplyTransform()
{
    // The view's 2D or 3D setup comes first, then the mesh's own matrix. A mesh without an engine
    // or a view skips the first step, and one without a matrix passes null.
    C3DView* view = m_p3DEngine ? m_p3DEngine->m_pView : nullptr;
    if (view) {
        if (IsScreen())
            view->Apply2D();
        else
            view->Apply3D();
    }
    // The result is kept for PopTransform, which has to know whether there is a matrix to take off
    // the stack.
    m_bPushed = StateCacheGL(m_pWorldData).BeginTransform(m_pMatrix ? m_pMatrix->m : nullptr, IsScreen());
}

void C3DObjectGL::PopTransform()
{
    StateCacheGL(m_pWorldData).EndTransform(m_bPushed);
    // Cleared so that a further call does not report the same push twice.
    m_bPushed = false;
}

// GL_BACK is the face set to be culled, so the front winding decides which triangles survive: mode
// 1 keeps clockwise ones and mode 2 counterclockwise ones. Mode 0 draws both sides. Any other mode
// culls with whichever winding was set last.
void C3DObjectGL::ApplyCull(const C3DGroupRecord& record)
{
    C3DStateCacheGL& state = StateCacheGL(m_pWorldData);
    switch (record.m_nCullMode) {
    case 0:
        state.Enable(GL_CULL_FACE, false);
        state.FrontFace(GL_CW);
        break;
    case 1:
        state.Enable(GL_CULL_FACE, true);
        state.FrontFace(GL_CW);
        break;
    case 2:
        state.Enable(GL_CULL_FACE, true);
        state.FrontFace(GL_CCW);
        break;
    default:
        state.Enable(GL_CULL_FACE, true);
        break;
    }
    state.CullFace(GL_BACK);
}

// Turns 2D texturing off so that a mesh does not sample what an earlier one left enabled;
// ApplyTextures then sets up the stages this mesh uses.
void C3DObjectGL::ResetTextureUnits()
{
    const C3DDeviceGL* device = DeviceOf(m_pWorldData);
    C3DStateCacheGL& state = StateCacheGL(m_pWorldData);
    // The entry point is a null pointer when the driver lacks the extension, so it is tested along
    // with the device's flag. Otherwise only the single unit is reset.
    if (device && device->m_bMultitexture && glActiveTextureARB) {
        for (int32_t unit = 0; unit < 2; ++unit) {
            state.ActiveTexture(unit);
            state.Enable(GL_TEXTURE_2D, false);
        }
    } else {
        state.Enable(GL_TEXTURE_2D, false);
    }
}

void C3DObjectGL::ApplyTextures(int32_t recordIndex)
{
    if ((m_dwRenderFlags & RENDER_WIREFRAME) || recordIndex < 0)
        return;
    // RENDER_TEXTURE1 alone is enough for two stages; RENDER_TEXTURE0 need not be set with it. A
    // stage with no table entry or no texture is passed over.
    const int32_t stages = (m_dwRenderFlags & RENDER_TEXTURE1) ? 2 : (m_dwRenderFlags & RENDER_TEXTURE0) ? 1 : 0;
    for (int32_t stage = 0; stage < stages; ++stage) {
        C3DTexture** entry = TextureEntry(recordIndex, stage);
        if (entry && *entry)
            (*entry)->Apply(m_dwRenderFlags, stage);
    }
}

void C3DObjectGL::SetVertexArray(int32_t firstVertex)
{
    // The position is at byte 0 of a vertex. The array starts at the group's base vertex because
    // glDrawElements adds no base itself: with base vertex 100, index 3 fetches vertex 103.
    StateCacheGL(m_pWorldData)
        .EnableArray(C3DStateCacheGL::VERTICES, m_layout.stride, At(static_cast<uint32_t>(firstVertex), 0));
}

void C3DObjectGL::SetTexCoordArray(int32_t firstVertex)
{
    C3DStateCacheGL& state = StateCacheGL(m_pWorldData);
    // A negative offset marks a field the layout lacks. The array must go off then, or GL would go
    // on reading through the pointer of an earlier mesh.
    if (m_layout.uv0 < 0) {
        state.DisableArray(C3DStateCacheGL::TEXCOORDS);
        return;
    }
    state.EnableArray(C3DStateCacheGL::TEXCOORDS, m_layout.stride,
                      At(static_cast<uint32_t>(firstVertex), m_layout.uv0));
}

void C3DObjectGL::SetNormalArray(int32_t firstVertex)
{
    C3DStateCacheGL& state = StateCacheGL(m_pWorldData);
    if (m_layout.normal < 0) {
        state.DisableArray(C3DStateCacheGL::NORMALS);
        return;
    }
    state.EnableArray(C3DStateCacheGL::NORMALS, m_layout.stride,
                      At(static_cast<uint32_t>(firstVertex), m_layout.normal));
}

void C3DObjectGL::SetColorArray(int32_t firstVertex)
{
    // Unlike normals and texture coordinates, the diffuse colour has no absent case, so a layout
    // must always supply its offset.
    StateCacheGL(m_pWorldData)
        .EnableArray(C3DStateCacheGL::COLORS, m_layout.stride,
                     At(static_cast<uint32_t>(firstVertex), m_layout.diffuse));
}

void C3DObjectGL::SetArrays(const C3DGroupRecord& record)
{
    SetVertexArray(record.m_nBaseVertex);
    // An object-colour mesh draws in glColor: its colour array stays off instead of going on and
    // off again at every group, which would make GL set up its vertex fetch anew for each draw.
    if (!(m_dwRenderFlags & RENDER_OBJECT_COLOR))
        SetColorArray(record.m_nBaseVertex);
    SetNormalArray(record.m_nBaseVertex);
    SetTexCoordArray(record.m_nBaseVertex);
}

// Draws one record of the mesh's index buffer: its list, else its arrays. A record whose vertices
// lie outside the mesh is skipped, because the arrays are read from its base vertex on.
void C3DObjectGL::DrawRecord(C3DObjectIndexGL* indices, int32_t recordIndex, const C3DGroupRecord& record,
                             bool withArrays)
{
    if (!indices)
        return;
    C3DStateCacheGL& state = StateCacheGL(m_pWorldData);
    // recordIndex is a draw order value and may lie outside the table; that counts as having no
    // list, and the arrays are used.
    const uint32_t list = recordIndex >= 0 && static_cast<size_t>(recordIndex) < indices->m_pListIds.size()
                              ? indices->m_pListIds[static_cast<size_t>(recordIndex)]
                              : 0;
    if (list) {
        // glCallList bypasses the cache, so state still waiting there has to reach GL first.
        state.Flush();
        glCallList(list);
        // The list issues a glColor4f per vertex, so GL's current colour is no longer the one last
        // set through the cache.
        state.ColorChanged();
        return;
    }
    if (record.m_nBaseVertex < 0 || static_cast<uint32_t>(record.m_nBaseVertex) >= m_nVertices)
        return;
    if (withArrays)
        SetArrays(record);
    if (m_dwRenderFlags & RENDER_OBJECT_COLOR) {
        // While a colour array is enabled GL takes colours from it and ignores glColor, so it goes
        // off before m_color is set.
        state.DisableArray(C3DStateCacheGL::COLORS);
        state.Color(m_color);
    }
    indices->DrawGroup(&record);
}

void C3DObjectGL::Render()
{
    C3DObjectIndexGL* indices = Indices();
    if (!indices)
        return;
    // With RENDER_STATE_BLOCK the mesh sets its render state and schedules the restore itself.
    // Without it, the mesh draws in whatever state the caller has set.
    if (m_dwRenderFlags & RENDER_STATE_BLOCK)
        ApplyRenderState();
    ApplyTransform();
    ResetTextureUnits();
    for (uint32_t i = 0; i < m_nGroups; ++i) {
        const C3DGroupRecord* at = m_pCurrentObjectIndex->GetGroupRecord(static_cast<int32_t>(i));
        const C3DGroupRecord* record = OrderedRecord(static_cast<int32_t>(i));
        if (!at || !record)
            continue;
        ApplyCull(*record);
        // Textures and lists are looked up by the draw order, not by the loop position, so that
        // they belong to the record being drawn.
        ApplyTextures(at->m_nDrawOrder);
        DrawRecord(indices, at->m_nDrawOrder, *record, true);
    }
    if (m_dwRenderFlags & RENDER_STATE_BLOCK)
        RestoreState();
    PopTransform();
}

void C3DObjectGL::RenderGroup(int32_t group)
{
    const C3DGroupRecord* at = m_pCurrentObjectIndex ? m_pCurrentObjectIndex->GetGroupRecord(group) : nullptr;
    const C3DGroupRecord* record = OrderedRecord(group);
    // Leaves before the transform is opened, so no PopTransform is owed.
    if (!at || !record)
        return;
    if (m_dwRenderFlags & RENDER_STATE_BLOCK)
        ApplyRenderState();
    ApplyTransform();
    ApplyCull(*record);
    ResetTextureUnits();
    ApplyTextures(at->m_nDrawOrder);
    DrawRecord(Indices(), at->m_nDrawOrder, *record, true);
    if (m_dwRenderFlags & RENDER_STATE_BLOCK)
        RestoreState();
    PopTransform();
}

// Leaves render state, culling and textures as the caller set them, and sends only the transform
// and the groups in draw order.
void C3DObjectGL::Draw()
{
    C3DObjectIndexGL* indices = Indices();
    if (!indices)
        return;
    ApplyTransform();
    for (uint32_t i = 0; i < m_nGroups; ++i) {
        const C3DGroupRecord* at = m_pCurrentObjectIndex->GetGroupRecord(static_cast<int32_t>(i));
        const C3DGroupRecord* record = OrderedRecord(static_cast<int32_t>(i));
        if (at && record)
            DrawRecord(indices, at->m_nDrawOrder, *record, true);
    }
    PopTransform();
}

void C3DObjectGL::DrawGroup(int32_t group)
{
    const C3DGroupRecord* at = m_pCurrentObjectIndex ? m_pCurrentObjectIndex->GetGroupRecord(group) : nullptr;
    const C3DGroupRecord* record = OrderedRecord(group);
    if (!at || !record)
        return;
    ApplyTransform();
    DrawRecord(Indices(), at->m_nDrawOrder, *record, true);
    PopTransform();
}

// First of three calls: sets everything up for DrawPrimitives, and EndRender closes it.
void C3DObjectGL::SetupGroup(int32_t group)
{
    const C3DGroupRecord* at = m_pCurrentObjectIndex ? m_pCurrentObjectIndex->GetGroupRecord(group) : nullptr;
    const C3DGroupRecord* record = OrderedRecord(group);
    if (m_dwRenderFlags & RENDER_STATE_BLOCK)
        ApplyRenderState();
    // Opened even when the group does not exist, because EndRender pops the transform without
    // knowing whether this call found one.
    ApplyTransform();
    if (!at || !record)
        return;
    ApplyCull(*record);
    if (record->m_nBaseVertex >= 0 && static_cast<uint32_t>(record->m_nBaseVertex) < m_nVertices) {
        SetVertexArray(record->m_nBaseVertex);
        SetNormalArray(record->m_nBaseVertex);
        SetTexCoordArray(record->m_nBaseVertex);
        if (m_dwRenderFlags & RENDER_OBJECT_COLOR)
            StateCacheGL(m_pWorldData).DisableArray(C3DStateCacheGL::COLORS);
        else
            SetColorArray(record->m_nBaseVertex);
    }
    ResetTextureUnits();
    ApplyTextures(at->m_nDrawOrder);
}

// Relies on the arrays, textures and transform SetupGroup left in place. It takes group directly
// as a record index and ignores the other arguments; the range and primitive type come from the
// record.
void C3DObjectGL::DrawPrimitives(int32_t group, int32_t, int32_t, int32_t, int32_t)
{
    C3DObjectIndexGL* indices = Indices();
    const C3DGroupRecord* record = indices ? indices->GetGroupRecord(group) : nullptr;
    if (!record)
        return;
    const uint32_t list =
        static_cast<size_t>(group) < indices->m_pListIds.size() ? indices->m_pListIds[static_cast<size_t>(group)] : 0;
    C3DStateCacheGL& state = StateCacheGL(m_pWorldData);
    if (list) {
        state.Flush();
        glCallList(list);
        state.ColorChanged();
        return;
    }
    // SetupGroup has already switched the colour array off for such a mesh, so only the colour is
    // needed.
    if (m_dwRenderFlags & RENDER_OBJECT_COLOR)
        state.Color(m_color);
    indices->DrawGroup(record);
}

// Closes what SetupGroup opened, so it must follow each SetupGroup exactly once.
void C3DObjectGL::EndRender(int32_t)
{
    if (m_dwRenderFlags & RENDER_STATE_BLOCK)
        RestoreState();
    PopTransform();
}

// ---- lists

void C3DObjectGL::DrawGroupImmediate(const C3DGroupRecord* record)
{
    if (!record || !m_pCurrentObjectIndex)
        return;
    const int64_t count = IndicesForPrimitives(record->m_nPrimitiveType, record->m_nPrimitiveCount);
    if (count <= 0 || record->m_nBaseVertex < 0 || record->m_nStartIndex < 0)
        return;
    // The second unit needs both the flag and the extension's entry point, which may be null.
    const bool twoUnits = (m_dwRenderFlags & RENDER_TEXTURE1) && glMultiTexCoord2fARB;
    glBegin(GLPrimitiveMode(record->m_nPrimitiveType));
    for (int64_t k = 0; k < count; ++k) {
        // GetIndex gives 0xFFFFFFFF for a position outside the buffer. In 64 bits, base 5 plus
        // that is 4,294,967,300, which the next test rejects; in 32 bits it would wrap to vertex
        // 4.
        const uint64_t vertex = static_cast<uint64_t>(record->m_nBaseVertex) +
                                m_pCurrentObjectIndex->GetIndex(static_cast<uint32_t>(record->m_nStartIndex + k));
        if (vertex >= m_nVertices)
            continue;
        const uint8_t* v = At(static_cast<uint32_t>(vertex), 0);
        const uint32_t stored = ReadVertexWord(v + m_layout.diffuse);
        // Red is the low byte: 0x80FF4020 gives red 32/255, green 64/255, blue 255/255 and alpha
        // 128/255.
        glColor4f(static_cast<float>(stored & 0xFF) / 255.0f, static_cast<float>((stored >> 8) & 0xFF) / 255.0f,
                  static_cast<float>((stored >> 16) & 0xFF) / 255.0f, static_cast<float>(stored >> 24) / 255.0f);
        if (m_layout.uv0 >= 0) {
            const float u0 = ReadVertexFloat(v + m_layout.uv0), v0 = ReadVertexFloat(v + m_layout.uv0 + 4);
            if (twoUnits) {
                // A layout with one coordinate set feeds it to both units.
                const int second = m_layout.uv1 >= 0 ? m_layout.uv1 : m_layout.uv0;
                glMultiTexCoord2fARB(GL_TEXTURE0_ARB, u0, v0);
                glMultiTexCoord2fARB(GL_TEXTURE1_ARB, ReadVertexFloat(v + second), ReadVertexFloat(v + second + 4));
            } else {
                glTexCoord2f(u0, v0);
            }
        }
        if (m_layout.normal >= 0) {
            // Specular words keep red in bits 16 to 23 and blue in the low byte, the reverse of
            // the diffuse word, so the two unpackings cannot be shared.
            const uint32_t s = ReadVertexWord(v + m_layout.specular);
            const float specular[4] = {static_cast<float>((s >> 16) & 0xFF) / 255.0f,
                                       static_cast<float>((s >> 8) & 0xFF) / 255.0f,
                                       static_cast<float>(s & 0xFF) / 255.0f, static_cast<float>(s >> 24) / 255.0f};
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
            glNormal3f(ReadVertexFloat(v + m_layout.normal), ReadVertexFloat(v + m_layout.normal + 4),
                       ReadVertexFloat(v + m_layout.normal + 8));
        } else if (IsScreen()) {
            glNormal3f(0.0f, 0.0f, 0.0f);
        }
        // Must come last: glVertex emits the vertex with the colour, coordinates, material and
        // normal current at that moment.
        glVertex3f(ReadVertexFloat(v), ReadVertexFloat(v + 4), ReadVertexFloat(v + 8));
    }
    glEnd();
}

RESULT C3DObjectGL::Finalize(bool buildLists)
{
    C3DObjectPrivate::Finalize(buildLists);
    C3DObjectIndexGL* indices = Indices();
    // OBJECT_COLOR meshes take their colour at draw time, while a list would fix the vertex
    // colours, so they stay on the arrays. The id table must have a slot for each group before any
    // is filled.
    if (buildLists && !(m_dwCreateFlags & OBJECT_COLOR) && indices && m_nGroups > 0 &&
        indices->m_pListIds.size() >= m_nGroups) {
        // Frees the lists of an earlier Finalize and zeroes the ids, so a group that gets no list
        // below is drawn from the arrays.
        indices->DeleteLists();
        ApplyRenderState();
        ApplyTransform();
        StateCacheGL(m_pWorldData).LoadIdentityModelview();
        // One call reserves consecutive ids for all groups, so DeleteLists can free them with just
        // the base and the count.
        const GLuint base = glGenLists(static_cast<GLsizei>(m_nGroups));
        if (base && glIsList(base)) {
            indices->m_nListBase = base;
            indices->m_nListCount = m_nGroups;
            glListBase(base);
            for (uint32_t i = 0; i < m_nGroups; ++i) {
                const C3DGroupRecord* at = indices->GetGroupRecord(static_cast<int32_t>(i));
                const int32_t d = at ? at->m_nDrawOrder : -1;
                const C3DGroupRecord* record = indices->GetGroupRecord(d);
                if (!record)
                    continue;
                // The id follows the draw order: with base 10, a group whose draw order is 2
                // compiles record 2 into list 12 and stores it in slot 2, where DrawRecord looks
                // for it.
                const GLuint id = base + static_cast<GLuint>(d);
                indices->m_pListIds[static_cast<size_t>(d)] = id;
                glNewList(id, GL_COMPILE);
                DrawGroupImmediate(record);
                glEndList();
            }
            glListBase(0);
        } else if (base) {
            glDeleteLists(base, static_cast<GLsizei>(m_nGroups));
        }
        PopTransform();
    }
    // Ends the lock whether or not lists were built.
    if (m_pCurrentObjectIndex)
        m_pCurrentObjectIndex->Unlock(0);
    return 0;
}
