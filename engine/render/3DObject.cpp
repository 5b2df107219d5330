/*
 * Keeps the part of a mesh that needs no renderer: the per-group texture and material tables, the
 * index buffer, conversion to and from a raw record, bounds and picking. A load reads into a
 * temporary C3DObjectRaw, and LoadFromRaw then calls Create for the tables and index buffer and
 * fills them between Lock and Finalize. Saving, bounds and picking read through the same bracket.
 * Vertex storage, drawing and texture loading have empty or failing bodies here, so the results
 * depend on the derived class that supplies them. Release gives texture references and the index
 * buffer back through the engine and has to run before the destructor, which frees plain memory.
 */
#include "engine/render/3DObject.h"

#include <cfloat>
#include <new>

#include "core/Format.h"
#include "core/Log.h"
#include "core/WideString.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObjectRaw.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DView.h"

namespace {

#ifdef NDEBUG
// A constant instead of a macro test at the point of use, so the counting code in Create is
// compiled in both builds and merely skipped in this one.
constexpr bool LOG_DEBUG = false;
#else
constexpr bool LOG_DEBUG = true;
#endif

// With no point added, the bounds keep both seeds, so an empty mesh is recognisable by a minimum
// that is greater than its maximum.
constexpr float BOUNDS_SEED_MIN = FLT_MAX;
// The maximum starts at the smallest positive float, not at -FLT_MAX: bounds of coordinates that
// are all negative report this value as their maximum.
constexpr float BOUNDS_SEED_MAX = FLT_MIN;

// Each group owns two neighbouring texture entries. A stage of 2 would land on stage 0 of the next
// group, so TextureEntry refuses it through this test.
bool IsValidStage(int32_t stage) { return stage == 0 || stage == 1; }

// A texture name joined to a folder prefix must stay inside that folder.
bool IsConfinedName(const char16_t* name)
{
    // Refuses an empty name, a rooted one and a drive prefix such as "c:x". The empty test comes
    // first, so name[1] is read only when there is a first character.
    if (!name[0] || name[0] == u'\\' || name[0] == u'/' || (name[1] == u':'))
        return false;
    // Two dots in a row are refused anywhere, so "a..b" fails as well as "..\a". Reading p[1] at
    // the last character meets the terminator, not memory behind it.
    for (const char16_t* p = name; *p; ++p)
        if (p[0] == u'.' && p[1] == u'.')
            return false;
    return true;
}

} // namespace

// Reduces the create flags to one format bit. The list order decides when several are set: LIT
// together with POINT gives LIT. Zero means that no format was asked for.
uint32_t ObjectFormat(uint32_t createFlags)
{
    for (uint32_t bit : {OBJECT_FORMAT_LIT, OBJECT_FORMAT_LIT_TEX2, OBJECT_FORMAT_POINT, OBJECT_FORMAT_SCREEN})
        if (createFlags & bit)
            return bit;
    return 0;
}

C3DObject::C3DObject(WorldData* worldData) : IRenderable(worldData) {}

// Frees the tables and the name without calling the engine. Texture references and the index
// buffer are still counted there, so Release must have succeeded first.
C3DObject::~C3DObject()
{
    delete[] m_ppTextures;
    delete[] m_ppOwnedTextures;
    delete[] m_pMaterials;
    delete[] m_pName;
}

RESULT C3DObject::Init()
{
    SetPointSize(1.0f);
    ResetMatrixPointer();
    Math().MatrixIdentity(&m_matrix);
    // Mirrors the render flag into the create flags, so code that looks at either set sees the
    // object colour as enabled.
    if (m_dwRenderFlags & RENDER_OBJECT_COLOR)
        m_dwCreateFlags |= OBJECT_COLOR;
    return 0;
}

// Gives back the reference held in the owned table and just clears the bound pointer, because the
// two tables can differ and the bound one carries no reference of its own. Both tables must exist
// and entry must be below 2 * m_nGroups.
void C3DObject::ReleaseEntry(uint32_t entry)
{
    if (m_ppOwnedTextures[entry] && m_p3DEngine)
        m_p3DEngine->DestroyTexture(m_ppOwnedTextures[entry]);
    m_ppOwnedTextures[entry] = nullptr;
    m_ppTextures[entry] = nullptr;
}

RESULT C3DObject::Release()
{
    // Cleared before the buffer it may point to is destroyed, so no path out of this method leaves
    // it dangling.
    m_pCurrentObjectIndex = nullptr;
    if (m_pObjectIndex) {
        // A failure returns before textures and materials are touched and keeps m_pObjectIndex, so
        // Release can be called again. A mesh that has an index buffer but no engine fails here
        // too.
        if (!m_p3DEngine || m_p3DEngine->DestroyIndexBuffer(m_pObjectIndex) < 0)
            return ERR_FAILED;
        m_pObjectIndex = nullptr;
    }
    // The references have to go back while the tables and m_nGroups still describe them; after the
    // deletes below nothing would know which textures were held.
    if (m_ppTextures && m_ppOwnedTextures)
        for (uint32_t e = 0; e < 2 * m_nGroups; ++e)
            ReleaseEntry(e);
    delete[] m_ppTextures;
    delete[] m_ppOwnedTextures;
    delete[] m_pMaterials;
    m_ppTextures = nullptr;
    m_ppOwnedTextures = nullptr;
    m_pMaterials = nullptr;
    // The count goes to zero with the tables. The per-group loops run to m_nGroups, and a second
    // Release then finds nothing to do.
    m_nGroups = 0;
    ResetMatrixPointer();
    Math().MatrixIdentity(&m_matrix);
    return 0;
}

void C3DObject::Update() {}

void C3DObject::Render() {}

void C3DObject::RenderGroup(int32_t) {}

void C3DObject::SetTexture(C3DTexture*, int32_t) {}

void C3DObject::SetGroupTexture(C3DTexture*, int32_t, int32_t) {}

uint32_t C3DObject::SetAlpha(int32_t alpha)
{
    // The shift drops everything above the low eight bits of alpha, and the colour channels stay.
    // Alpha 128 on 0xFF102030 gives 0x80102030; alpha 0x180 would give the same.
    m_color = (static_cast<uint32_t>(alpha) << 24) | (m_color & 0x00FFFFFFu);
    return m_color;
}

void C3DObject::SetColor(uint32_t argb) { m_color = argb; }

void C3DObject::ApplyTransform()
{
    // The view does the work; without an engine or a view the call has no effect.
    if (m_p3DEngine && m_p3DEngine->m_pView)
        m_p3DEngine->m_pView->Apply3D();
}

void C3DObject::Draw() {}

void C3DObject::DrawGroup(int32_t) {}

void C3DObject::SetupGroup(int32_t) {}

void C3DObject::DrawPrimitives(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void C3DObject::EndRender(int32_t) {}

void* C3DObject::GetIndexBuffer(uint8_t* indexSize)
{
    // Looks at the mesh's own buffer, not at m_pCurrentObjectIndex, which the index accessors use.
    // The size is set to 0 along with the null so a caller does not go on with an old value.
    if (!m_pObjectIndex) {
        if (indexSize)
            *indexSize = 0;
        return nullptr;
    }
    return m_pObjectIndex->GetIndexBuffer(indexSize);
}

void* C3DObject::GetVertexBuffer(uint8_t* stride)
{
    if (stride)
        *stride = 0;
    return nullptr;
}

RESULT C3DObject::Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount)
{
    // A 16-bit index cannot reach the last of, say, 70000 vertices, so the count overrides a
    // request for 16-bit indices. This has to come before the index type is chosen further down.
    if (vertexCount > 0xFFFF)
        m_dwCreateFlags = (m_dwCreateFlags & ~OBJECT_INDEX16) | OBJECT_INDEX32;
    m_nVertices = vertexCount;

    // The deletes below discard the tables without giving any texture reference back, so a mesh
    // that holds textures has to be released before it is created again. Debug builds log how many
    // entries were still bound.
    if (LOG_DEBUG && m_ppTextures) {
        int32_t dropped = 0;
        for (uint32_t e = 0; e < 2 * m_nGroups; ++e)
            dropped += m_ppTextures[e] ? 1 : 0;
        if (dropped)
            Log(m_pWorldData ? m_pWorldData->m_szLogPath : nullptr, true,
                u"# C3DObject::Create dropped %d bound textures without releasing them\n", dropped);
    }
    delete[] m_ppTextures;
    delete[] m_ppOwnedTextures;
    delete[] m_pMaterials;
    m_ppTextures = nullptr;
    m_ppOwnedTextures = nullptr;
    m_pMaterials = nullptr;
    m_nGroups = 0;
    // Computed in 64 bits so that doubling a large group count cannot wrap to a small allocation.
    const uint64_t entries = uint64_t{groupCount} * 2;
    if (groupCount > 0) {
        // The trailing parentheses set the entries to null. ReleaseEntry and AdoptGroupTexture
        // take a non-null owned entry for a reference to give back.
        m_ppTextures = new (std::nothrow) C3DTexture*[entries]();
        m_ppOwnedTextures = new (std::nothrow) C3DTexture*[entries]();
        m_pMaterials = new (std::nothrow) C3DMaterial[groupCount];
        // The three tables exist together or not at all. m_nGroups is still 0 at this point, so a
        // failed allocation leaves a mesh without groups.
        if (!m_ppTextures || !m_ppOwnedTextures || !m_pMaterials) {
            delete[] m_ppTextures;
            delete[] m_ppOwnedTextures;
            delete[] m_pMaterials;
            m_ppTextures = nullptr;
            m_ppOwnedTextures = nullptr;
            m_pMaterials = nullptr;
            return ERR_FAILED;
        }
        for (uint32_t g = 0; g < groupCount; ++g)
            m_pMaterials[g] = DEFAULT_MATERIAL;
    }
    // Set once the tables are complete, because TextureEntry and the group loops take it as their
    // size.
    m_nGroups = groupCount;

    // Drops the alias before its buffer is destroyed. A current pointer to some other buffer
    // survives until the new buffer replaces it at the end.
    if (m_pCurrentObjectIndex == m_pObjectIndex)
        m_pCurrentObjectIndex = nullptr;
    if (!m_p3DEngine)
        return ERR_FAILED;
    if (m_pObjectIndex) {
        // On failure m_pObjectIndex is kept, so the mesh still knows the buffer it has to give
        // back.
        if (m_p3DEngine->DestroyIndexBuffer(m_pObjectIndex) < 0)
            return ERR_FAILED;
        m_pObjectIndex = nullptr;
    }
    // The 16-bit flag wins when both flags are set. Without either, the index count decides: 60000
    // gives 16-bit, 70000 gives 32-bit. That branch is reached with at most 65535 vertices, since
    // more would have set the 32-bit flag above, so the narrow type can address them all.
    uint32_t type;
    if (m_dwCreateFlags & OBJECT_INDEX16)
        type = INDEX_TYPE_16;
    else if (m_dwCreateFlags & OBJECT_INDEX32)
        type = INDEX_TYPE_32;
    else
        type = indexCount <= 0xFFFF ? INDEX_TYPE_16 : INDEX_TYPE_32;
    C3DObjectIndex* buffer = m_p3DEngine->CreateIndexBuffer(indexCount, type);
    if (!buffer)
        return ERR_FAILED;
    // Both pointers are stored before the buffer's own Create runs. If that fails, the mesh still
    // owns the buffer and Release can return it.
    m_pObjectIndex = m_pCurrentObjectIndex = buffer;
    return buffer->Create(groupCount, indexCount) < 0 ? ERR_FAILED : 0;
}

RESULT C3DObject::Lock()
{
    // The one failure reported here is the lack of a current index buffer. The bounds and pick
    // methods ignore it and run on to Finalize.
    if (!m_pCurrentObjectIndex)
        return ERR_FAILED;
    m_pCurrentObjectIndex->Lock();
    return 0;
}

void C3DObject::SetIndex(uint32_t i, uint32_t value)
{
    // A write past the end, or one without a buffer, is dropped silently.
    if (m_pCurrentObjectIndex && i < m_pCurrentObjectIndex->m_nIndices)
        m_pCurrentObjectIndex->SetIndex(i, value);
}

uint32_t C3DObject::GetIndex(uint32_t i)
{
    // The value returned for a missing index is all ones. Callers that add a base vertex do so in
    // 64 bits, so it cannot wrap round to a real vertex number.
    if (!m_pCurrentObjectIndex || i >= m_pCurrentObjectIndex->m_nIndices)
        return 0xFFFFFFFFu;
    return m_pCurrentObjectIndex->GetIndex(i);
}

// This layer has no vertex storage: the setters drop their values and the single-value getters
// below return zeros. A mesh without its own accessors therefore reports all its positions at the
// origin.
void C3DObject::SetVertex(uint32_t, float, float, float, uint32_t, float, float, float, float, float, uint32_t) {}

void C3DObject::SetVertexPosition(uint32_t, const CVector3*) {}

void C3DObject::SetVertexUV0(uint32_t, const float[2]) {}

void C3DObject::SetVertexUV1(uint32_t, const float[2]) {}

void C3DObject::SetVertexNormal(uint32_t, const CVector3*) {}

void C3DObject::SetVertexDiffuse(uint32_t, uint32_t) {}

void C3DObject::SetVertexSpecular(uint32_t, uint32_t) {}

// Leaves every output as it was, so a caller that needs defined values must set them beforehand,
// as SaveToRaw does for the UV pair.
void C3DObject::GetVertex(uint32_t, CVector3*, uint32_t*, float*, CVector3*, uint32_t*) {}

CVector3* C3DObject::GetVertexPosition(CVector3* out, uint32_t)
{
    *out = CVector3(0.0f, 0.0f, 0.0f);
    return out;
}

float* C3DObject::GetVertexUV0(float* out, uint32_t)
{
    out[0] = out[1] = 0.0f;
    return out;
}

float* C3DObject::GetVertexUV1(float* out, uint32_t)
{
    out[0] = out[1] = 0.0f;
    return out;
}

CVector3* C3DObject::GetVertexNormal(CVector3* out, uint32_t)
{
    *out = CVector3(0.0f, 0.0f, 0.0f);
    return out;
}

uint32_t C3DObject::GetVertexDiffuse(uint32_t) { return 0; }

uint32_t C3DObject::GetVertexSpecular(uint32_t) { return 0; }

void C3DObject::GetGroupRecord(int32_t group, int32_t record[8])
{
    const C3DGroupRecord* r = CurrentGroupRecord(group);
    // With no such record the caller's array keeps its contents.
    if (!r || !record)
        return;
    // The draw order comes first in this array, while GetGroup and SetGroup take it as their last
    // argument.
    const int32_t words[8] = {r->m_nDrawOrder,  r->m_nBaseVertex,     r->m_nVertexCount,   r->m_nStartIndex,
                              r->m_nIndexCount, r->m_nPrimitiveCount, r->m_nPrimitiveType, r->m_nCullMode};
    for (int i = 0; i < 8; ++i)
        record[i] = words[i];
}

void C3DObject::GetGroup(int32_t group, int32_t* baseVertex, int32_t* vertexCount, int32_t* startIndex,
                         int32_t* indexCount, int32_t* primitiveCount, int32_t* primitiveType, int32_t* cullMode,
                         int32_t* drawOrder)
{
    // Without a current buffer the outputs are not written, so callers should set them first if
    // they mean to read them afterwards.
    if (m_pCurrentObjectIndex)
        m_pCurrentObjectIndex->GetGroup(group, baseVertex, vertexCount, startIndex, indexCount, primitiveCount,
                                        primitiveType, cullMode, drawOrder);
}

// Closes what Lock opened. The argument has no effect here; the bounds and pick methods pass false
// after reading, and LoadFromRaw passes true after writing.
RESULT C3DObject::Finalize(bool) { return 0; }

uint32_t C3DObject::SetPrimitiveType(int32_t type)
{
    for (uint32_t g = 0; g < m_nGroups; ++g)
        SetGroupPrimitiveType(static_cast<int32_t>(g), type);
    // The number of groups visited, not of those changed: a type that SetGroupPrimitiveType
    // refuses still gives the full count.
    return m_nGroups;
}

void C3DObject::SetGroupPrimitiveType(int32_t group, int32_t type)
{
    C3DGroupRecord* r = CurrentGroupRecord(group);
    // The renderers look the type up in their tables; an unknown one is not stored.
    if (r && type >= 0 && type < PRIMITIVE_TYPE_COUNT)
        r->m_nPrimitiveType = type;
}

int32_t C3DObject::GetGroupPrimitiveType(int32_t group)
{
    const C3DGroupRecord* r = CurrentGroupRecord(group);
    // -1 stands for a missing record; it cannot be a type stored by the setter, which refuses
    // negative values.
    return r ? r->m_nPrimitiveType : -1;
}

uint32_t C3DObject::SetCullMode(int32_t mode)
{
    for (uint32_t g = 0; g < m_nGroups; ++g)
        SetGroupCullMode(static_cast<int32_t>(g), mode);
    return m_nGroups;
}

void C3DObject::SetGroupCullMode(int32_t group, int32_t mode)
{
    C3DGroupRecord* r = CurrentGroupRecord(group);
    // A mode outside the range leaves the group's old mode in place.
    if (r && mode >= 0 && mode < CULL_MODE_COUNT)
        r->m_nCullMode = mode;
}

int32_t C3DObject::GetGroupCullMode(int32_t group)
{
    const C3DGroupRecord* r = CurrentGroupRecord(group);
    return r ? r->m_nCullMode : -1;
}

void C3DObject::ComputeFlatNormals() {}

void C3DObject::ComputeSmoothNormals() {}

void C3DObject::SetPointSize(float factor)
{
    // The factor scales the span between the two device limits. Limits of 1 and 65 with a factor
    // of 0.5 store 32. Without world data the span, and so the size, is 0.
    const float range = m_pWorldData ? m_pWorldData->m_fPointSpriteMaxSize - m_pWorldData->m_fPointSpriteMinSize : 0.0f;
    m_fPointSize = range * factor;
}

// This and the texture loaders after it fail in this layer. LoadFromRaw takes such a failure for a
// missing texture and still finishes the mesh.
RESULT C3DObject::MakeTextureFromAddress(uint32_t, uint32_t, const void*, uint32_t, int32_t, const char16_t*)
{
    return ERR_FAILED;
}

RESULT C3DObject::MakeOneTextureFromAddress(uint32_t, uint32_t, const void*, uint32_t, int32_t, int32_t,
                                            const char16_t*)
{
    return ERR_FAILED;
}

RESULT C3DObject::LoadTextureFromPacker(uint32_t, uint32_t, PackerFile*, int32_t) { return ERR_FAILED; }

RESULT C3DObject::LoadOneTextureFromPacker(uint32_t, uint32_t, PackerFile*, int32_t, int32_t) { return ERR_FAILED; }

RESULT C3DObject::LoadTextureFromFile(uint32_t, uint32_t, const char16_t*, int32_t) { return ERR_FAILED; }

RESULT C3DObject::LoadOneTextureFromFile(uint32_t, uint32_t, const char16_t*, int32_t, int32_t) { return ERR_FAILED; }

RESULT C3DObject::SaveTextureToFile(const char16_t*) { return ERR_FAILED; }

C3DTexture* C3DObject::GetGroupTexture(int32_t, int32_t) { return nullptr; }

RESULT C3DObject::ReleaseTextures(int32_t) { return 0; }

RESULT C3DObject::ReleaseGroupTexture(int32_t, int32_t) { return 0; }

C3DTexture** C3DObject::TextureEntry(int32_t group, int32_t stage)
{
    // The negative test precedes the unsigned comparison, and the table test covers a mesh that
    // was never created or has been released.
    if (!m_ppTextures || group < 0 || static_cast<uint32_t>(group) >= m_nGroups || !IsValidStage(stage))
        return nullptr;
    // Entries are laid out by group, then stage: group 3, stage 1 is entry 7.
    return &m_ppTextures[static_cast<uint32_t>(group) * 2 + static_cast<uint32_t>(stage)];
}

// Takes over the caller's reference without adding one. On ERR_FAILED nothing was stored and the
// reference still belongs to the caller.
RESULT C3DObject::AdoptGroupTexture(C3DTexture* texture, int32_t group, int32_t stage)
{
    C3DTexture** entry = TextureEntry(group, stage);
    if (!entry || !m_ppOwnedTextures)
        return ERR_FAILED;
    // Both tables share one layout, so the position found in the bound table also addresses the
    // owned one.
    const size_t e = static_cast<size_t>(entry - m_ppTextures);
    // The old reference goes last, so adopting the texture the entry already holds keeps it alive.
    C3DTexture* old = m_ppOwnedTextures[e];
    m_ppOwnedTextures[e] = texture;
    m_ppTextures[e] = texture;
    if (old && m_p3DEngine)
        m_p3DEngine->DestroyTexture(old);
    return 0;
}

namespace {

// Reads a mesh record with read, builds the mesh from it and keeps the name when the mesh was
// built (a missing texture still leaves a mesh).
template <class Read, class Build>
RESULT LoadThroughRaw(WorldData* wd, Read read, Build build, C3DObject* object, const char16_t* name)
{
    auto* raw = new (std::nothrow) C3DObjectRaw(wd);
    // The mesh has not been touched yet, so it keeps its former contents and name.
    if (!raw)
        return ERR_OUT_OF_MEMORY;
    // build runs only when read succeeded. Both outcomes pass through the single release below, so
    // neither callable may keep a pointer into the record.
    RESULT result = read(raw);
    if (result >= 0)
        result = build(raw);
    raw->Release();
    delete raw;
    if ((result >= 0 || result == ERR_MISSING_TEXTURE) && name) {
        const size_t length = StrLenW(name);
        // The copy is complete before the old name is deleted, so name may be the mesh's own
        // m_pName. If the allocation fails, the old name stays and the result of the load is
        // unchanged.
        if (auto* copy = new (std::nothrow) char16_t[length + 1]) {
            StrCopyW(copy, length + 1, name);
            delete[] object->m_pName;
            object->m_pName = copy;
        }
    }
    return result;
}

} // namespace

RESULT C3DObject::MakeObjectFromAddress(const void* data, uint32_t size, const char16_t* name)
{
    AddressLookupFunc lookup = m_pWorldData->m_pfnAddressLookup;
    // LoadFromRaw picks the texture source by which argument is not null. This overload offers the
    // address lookup of the world data; the Ex form offers the caller's packer lookup.
    return LoadThroughRaw(
        m_pWorldData, [&](C3DObjectRaw* raw) { return raw->MakeObjectFromAddress(data, size, name); },
        [&](C3DObjectRaw* raw) { return LoadFromRaw(raw, lookup, nullptr, nullptr); }, this, name);
}

RESULT C3DObject::MakeObjectFromAddressEx(const void* data, uint32_t size, const char16_t* name,
                                          PackerLookupFunc packerLookup)
{
    return LoadThroughRaw(
        m_pWorldData, [&](C3DObjectRaw* raw) { return raw->MakeObjectFromAddress(data, size, name); },
        [&](C3DObjectRaw* raw) { return LoadFromRaw(raw, nullptr, packerLookup, nullptr); }, this, name);
}

RESULT C3DObject::LoadObjectFromPacker(PackerFile* packerEntry)
{
    // Tested before the entry is used, because its name is read from it as an argument of the call
    // below.
    if (!packerEntry)
        return ERR_FAILED;
    PackerLookupFunc lookup = m_pWorldData->m_pfnPackerLookup;
    return LoadThroughRaw(
        m_pWorldData, [&](C3DObjectRaw* raw) { return raw->LoadObjectFromPacker(packerEntry); },
        [&](C3DObjectRaw* raw) { return LoadFromRaw(raw, nullptr, lookup, nullptr); }, this,
        packerEntry->m_szEntryName);
}

RESULT C3DObject::LoadObjectFromPackerEx(PackerFile* packerEntry, AddressLookupFunc addressLookup)
{
    if (!packerEntry)
        return ERR_FAILED;
    return LoadThroughRaw(
        m_pWorldData, [&](C3DObjectRaw* raw) { return raw->LoadObjectFromPacker(packerEntry); },
        [&](C3DObjectRaw* raw) { return LoadFromRaw(raw, addressLookup, nullptr, nullptr); }, this,
        packerEntry->m_szEntryName);
}

RESULT C3DObject::LoadObjectFromFile(const char16_t* path, const char16_t* texturePathPrefix)
{
    // The prefix is the only texture source offered. If it is null, a mesh that names textures is
    // built without them and the result is ERR_FAILED.
    return LoadThroughRaw(
        m_pWorldData, [&](C3DObjectRaw* raw) { return raw->LoadObjectFromFile(path); },
        [&](C3DObjectRaw* raw) { return LoadFromRaw(raw, nullptr, nullptr, texturePathPrefix); }, this,
        ResourceName(m_pWorldData, path));
}

RESULT C3DObject::LoadObjectFromFileEx(const char16_t* path, const char16_t* texturePathPrefix,
                                       AddressLookupFunc addressLookup, PackerLookupFunc packerLookup)
{
    // The prefix takes precedence, then the address lookup, then the packer lookup. The choice
    // does not fall through: a texture that the first source lacks is not looked for in the next.
    return LoadThroughRaw(
        m_pWorldData, [&](C3DObjectRaw* raw) { return raw->LoadObjectFromFile(path); },
        [&](C3DObjectRaw* raw) { return LoadFromRaw(raw, addressLookup, packerLookup, texturePathPrefix); }, this,
        ResourceName(m_pWorldData, path));
}

RESULT C3DObject::SaveObjectToFile(const char16_t* path, uint32_t componentFlags)
{
    if (!m_pCurrentObjectIndex)
        return ERR_FAILED;
    auto* raw = new (std::nothrow) C3DObjectRaw(m_pWorldData);
    if (!raw) {
        m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    // The file is written only after the copy into the record succeeded. SaveToRaw ignores
    // componentFlags and copies everything; the flags take effect in the writer.
    RESULT result = SaveToRaw(raw, componentFlags);
    if (result >= 0)
        result = raw->SaveObjectToFile(path, componentFlags);
    raw->Release();
    delete raw;
    return result;
}

RESULT C3DObject::LoadFromRaw(const C3DObjectRaw* raw, AddressLookupFunc addressLookup, PackerLookupFunc packerLookup,
                              const char16_t* texturePathPrefix)
{
    WorldData* wd = m_pWorldData;
    if (!raw || !raw->m_pData)
        return ERR_FAILED;
    const C3DObjectRawData& d = *raw->m_pData;
    int32_t badGroup = -1;
    // Checked before Create, so a refused record leaves the existing mesh intact. The counts and
    // offsets used below rely on this check.
    if (const char16_t* why = CheckRawData(d, &badGroup)) {
        Log(wd->m_szLogPath, g_bRenderLog, u"# C3DObject::LoadFromRaw failed! group %d: %s\n", badGroup, why);
        return ERR_FAILED;
    }

    if (Create(d.m_nGroups, d.m_nVertices, d.m_nIndices) < 0)
        return ERR_FAILED;
    // From here to Finalize there is no early return: texture failures are kept in result, so the
    // lock is always matched.
    Lock();
    for (uint32_t i = 0; i < d.m_nIndices; ++i)
        SetIndex(i, d.m_anIndices[i]);
    for (uint32_t i = 0; i < d.m_nVertices; ++i) {
        const CVector3& p = d.m_avPositions[i];
        const CVector3& n = d.m_avNormals[i];
        SetVertex(i, p.x, p.y, p.z, d.m_adwDiffuse[i], d.m_avUV[i].x, d.m_avUV[i].y, n.x, n.y, n.z, d.m_adwSpecular[i]);
    }

    RESULT result = 0;
    const bool textured = (m_dwRenderFlags & (RENDER_TEXTURE0 | RENDER_TEXTURE1)) != 0;
    for (uint32_t g = 0; g < d.m_nGroups; ++g) {
        const C3DGroupRecord& r = d.m_aGroups[g];
        int32_t cull = r.m_nCullMode;
        // The mesh's render flags override the cull mode of the record. If several are set, NONE
        // comes before CW and CW before CCW; with none set, the record's mode stays.
        if (m_dwRenderFlags & RENDER_CULL_NONE)
            cull = 0;
        else if (m_dwRenderFlags & RENDER_CULL_CW)
            cull = 1;
        else if (m_dwRenderFlags & RENDER_CULL_CCW)
            cull = 2;
        const int32_t group = static_cast<int32_t>(g);
        SetGroup(group, r.m_nBaseVertex, r.m_nVertexCount, r.m_nStartIndex, r.m_nIndexCount, r.m_nPrimitiveCount,
                 r.m_nPrimitiveType, cull, r.m_nDrawOrder);
        m_pMaterials[g] = d.m_aMaterials[g];

        const RawName& rawName = d.m_aTextureNames[g];
        // The group already has its indices and material at this point; an empty name or a mesh
        // without texture stages just skips the lookup.
        if (!rawName[0] || !textured)
            continue;
        char narrow[RAW_NAME_CHARS];
        for (size_t i = 0; i < RAW_NAME_CHARS; ++i)
            narrow[i] = rawName[i];
        // The name field may be filled to its last character, so the copy is ended by force before
        // it is widened.
        narrow[RAW_NAME_CHARS - 1] = 0;
        char16_t name[RAW_NAME_CHARS];
        NarrowToWide(narrow, name);
        const uint32_t kind = d.m_adwTextureKinds[g];
        const uint32_t flags = d.m_adwTextureFlags[g];

        const char16_t* missing = nullptr;
        char16_t path[MAX_PATH_CHARS];
        if (texturePathPrefix) {
            // Strictly less, because the terminator needs a place: a prefix of 10 and a name of 12
            // take 23 units.
            const bool fits = StrLenW(texturePathPrefix) + StrLenW(name) < MAX_PATH_CHARS;
            FormatString(path, u"%s%s", texturePathPrefix, name);
            // The length and the name are tested ahead of the load in one condition, so a refused
            // name is never opened. It is then reported like a file that was not found.
            if (!fits || !IsConfinedName(name) || LoadOneTextureFromFile(kind, flags, path, group, 0) < 0) {
                Log(wd->m_szLogPath, g_bRenderLog, u"# C3DObject::LoadFromRaw LoadOneTextureFromFile failed! \"%s\"\n",
                    path);
                missing = path;
            }
        } else if (addressLookup) {
            // The lookup fills an entry shared through the world data, so it has to be used before
            // the next lookup overwrites it. A failed lookup skips the second call and leaves the
            // entry unread.
            if (addressLookup(name, &wd->m_AddressEntry) < 0 ||
                MakeOneTextureFromAddress(kind, flags, wd->m_AddressEntry.m_pAddress, wd->m_AddressEntry.m_dwSize,
                                          group, 0, name) < 0) {
                Log(wd->m_szLogPath, g_bRenderLog,
                    u"# C3DObject::LoadFromRaw MakeOneTextureFromAddress failed! \"%s\"\n", name);
                missing = name;
            }
        } else if (packerLookup) {
            // Works like the address branch, with the packer entry of the world data as the shared
            // slot.
            if (packerLookup(name, &wd->m_Packer) < 0 ||
                LoadOneTextureFromPacker(kind, flags, &wd->m_Packer, group, 0) < 0) {
                Log(wd->m_szLogPath, g_bRenderLog,
                    u"# C3DObject::LoadFromRaw LoadOneTextureFromPacker failed! \"%s\"\n", name);
                missing = name;
            }
        } else {
            // No source was given although the group names a texture. The mesh is still completed,
            // but LoadThroughRaw does not store its name for this result.
            result = ERR_FAILED;
        }
        // One missing texture does not stop the others. The message is formatted here because
        // missing points into buffers of this pass, and a later miss replaces it, so the last one
        // is what remains.
        if (missing) {
            FormatString(wd->m_szLastError, u"Missing file: %s", missing);
            wd->m_nLastError = ERR_MISSING_TEXTURE;
            result = ERR_MISSING_TEXTURE;
        }
    }
    Finalize(true);
    return result;
}

RESULT C3DObject::SaveToRaw(C3DObjectRaw* raw, uint32_t)
{
    if (!raw || !m_pCurrentObjectIndex)
        return ERR_FAILED;
    Lock();
    if (raw->Create(m_nGroups, m_nVertices, m_pCurrentObjectIndex->m_nIndices) < 0) {
        // Matches the Lock above on the way out.
        Finalize(false);
        return ERR_FAILED;
    }
    C3DObjectRawData& d = *raw->m_pData;
    d.m_nIndexSize = m_pCurrentObjectIndex->m_nIndexType;
    for (uint32_t i = 0; i < d.m_nIndices; ++i)
        d.m_anIndices[i] = GetIndex(i);
    for (uint32_t i = 0; i < d.m_nVertices; ++i) {
        // Zeroed because GetVertex may leave the pair unwritten.
        float uv[2] = {0.0f, 0.0f};
        GetVertex(i, &d.m_avPositions[i], &d.m_adwDiffuse[i], uv, &d.m_avNormals[i], &d.m_adwSpecular[i]);
        d.m_avUV[i] = CVector2(uv[0], uv[1]);
    }
    for (uint32_t g = 0; g < d.m_nGroups; ++g) {
        if (const C3DGroupRecord* r = m_pCurrentObjectIndex->GetGroupRecord(static_cast<int32_t>(g)))
            d.m_aGroups[g] = *r;
        if (m_pMaterials)
            d.m_aMaterials[g] = m_pMaterials[g];
        // Only stage 0 goes into the record, which matches LoadFromRaw, where textures are loaded
        // into stage 0.
        C3DTexture** entry = TextureEntry(static_cast<int32_t>(g), 0);
        const C3DTexture* texture = entry ? *entry : nullptr;
        if (!texture)
            continue;
        if (texture->m_pName) {
            // The low byte of each unit, cut to the record's name field.
            RawName& name = d.m_aTextureNames[g];
            size_t i = 0;
            // Stops one place short so the terminator fits. A unit above 0xFF loses its high byte:
            // 0x0141 is stored as 0x41.
            for (; i + 1 < RAW_NAME_CHARS && texture->m_pName[i]; ++i)
                name[i] = static_cast<char>(texture->m_pName[i] & 0xFF);
            name[i] = 0;
        }
        // Stored even when the texture has no name. On loading, a group with an empty name skips
        // them.
        d.m_adwTextureKinds[g] = texture->m_dwKind;
        d.m_adwTextureFlags[g] = texture->m_dwFlags;
    }
    Finalize(true);
    return 0;
}

RESULT C3DObject::BuildRenderState() { return ERR_FAILED; }

void C3DObject::ApplyRenderState() {}

namespace {

// Running bounds of positions. The first point replaces both seeds, so coordinates that are all
// negative still get their true maximum; the seeds show only if nothing was added.
struct Bounds3 {
    CVector3 min{BOUNDS_SEED_MIN, BOUNDS_SEED_MIN, BOUNDS_SEED_MIN};
    CVector3 max{BOUNDS_SEED_MAX, BOUNDS_SEED_MAX, BOUNDS_SEED_MAX};
    bool seeded = false;

    void Add(const CVector3& p)
    {
        if (!seeded) {
            min = max = p;
            seeded = true;
            return;
        }
        min = {p.x < min.x ? p.x : min.x, p.y < min.y ? p.y : min.y, p.z < min.z ? p.z : min.z};
        max = {p.x > max.x ? p.x : max.x, p.y > max.y ? p.y : max.y, p.z > max.z ? p.z : max.z};
    }
};

// UV bounds are not seeded by the first vertex.
struct Bounds2 {
    float min[2] = {BOUNDS_SEED_MIN, BOUNDS_SEED_MIN};
    float max[2] = {BOUNDS_SEED_MAX, BOUNDS_SEED_MAX};

    void Add(const float uv[2])
    {
        for (int a = 0; a < 2; ++a) {
            // With values -0.5 and -0.2 the minimum becomes -0.5, while the maximum keeps its
            // small positive seed.
            min[a] = uv[a] < min[a] ? uv[a] : min[a];
            max[a] = uv[a] > max[a] ? uv[a] : max[a];
        }
    }
    void Out(float outMin[2], float outMax[2]) const
    {
        for (int a = 0; a < 2; ++a) {
            outMin[a] = min[a];
            outMax[a] = max[a];
        }
    }
};

} // namespace

RESULT C3DObject::GetBoundingBox(CVector3* min, CVector3* max, bool transformed)
{
    Lock();
    Bounds3 b;
    for (uint32_t i = 0; i < m_nVertices; ++i) {
        CVector3 p;
        b.Add(*GetVertexPosition(&p, i));
    }
    Finalize(false);
    *min = b.min;
    *max = b.max;
    // Moves the two corners and takes no new minimum and maximum afterwards. A half turn about z
    // takes (0,0,0) and (1,2,3) to (0,0,0) and (-1,-2,3).
    if (transformed && m_pMatrix) {
        Math().Vec3TransformCoord(min, min, m_pMatrix);
        Math().Vec3TransformCoord(max, max, m_pMatrix);
    }
    return 0;
}

namespace {

// The record that drawing step `group` draws, when it lies inside the mesh; null otherwise.
const C3DGroupRecord* DrawnRecord(C3DObjectIndex* index, int32_t group)
{
    if (!index)
        return nullptr;
    const C3DGroupRecord* step = index->GetGroupRecord(group);
    // Takes two steps: the record at the given position holds the number of the record drawn at
    // that step. If record 0 has draw order 2, step 0 draws record 2.
    const C3DGroupRecord* r = step ? index->GetGroupRecord(step->m_nDrawOrder) : nullptr;
    // The sum is formed in 64 bits because two large positive values would overflow 32. Callers
    // can then walk the range without testing each index position.
    if (!r || r->m_nStartIndex < 0 || r->m_nIndexCount < 0 || r->m_nBaseVertex < 0 ||
        int64_t{r->m_nStartIndex} + r->m_nIndexCount > int64_t{index->m_nIndices})
        return nullptr;
    return r;
}

} // namespace

RESULT C3DObject::GetGroupBoundingBox(int32_t group, CVector3* min, CVector3* max, bool transformed)
{
    Lock();
    Bounds3 b;
    const C3DGroupRecord* r = DrawnRecord(m_pCurrentObjectIndex, group);
    if (r) {
        for (int32_t k = 0; k < r->m_nIndexCount; ++k) {
            // 64 bits keep the index plus the base vertex from wrapping to a small, valid number.
            const uint64_t v = uint64_t{GetIndex(static_cast<uint32_t>(r->m_nStartIndex + k))} +
                               static_cast<uint64_t>(r->m_nBaseVertex);
            if (v >= m_nVertices)
                continue;
            CVector3 p;
            b.Add(*GetVertexPosition(&p, static_cast<uint32_t>(v)));
        }
    }
    // Reached with or without a record, so the lock is closed and both outputs are written in
    // either case. On failure they hold the seeds, transformed if that was asked for.
    Finalize(false);
    *min = b.min;
    *max = b.max;
    if (transformed && m_pMatrix) {
        Math().Vec3TransformCoord(min, min, m_pMatrix);
        Math().Vec3TransformCoord(max, max, m_pMatrix);
    }
    // Tells whether a drawable record was found. A record with no indices, or with none inside the
    // mesh, gives 0 and leaves the seeds as the bounds.
    return r ? 0 : ERR_FAILED;
}

// Covers all vertices, including those that no group uses; GetGroupUVBounds follows the indices of
// one drawing step instead.
RESULT C3DObject::GetUVBounds(float min[2], float max[2])
{
    Lock();
    Bounds2 b;
    for (uint32_t i = 0; i < m_nVertices; ++i) {
        float uv[2];
        b.Add(GetVertexUV0(uv, i));
    }
    Finalize(false);
    b.Out(min, max);
    return 0;
}

RESULT C3DObject::GetUV1Bounds(float min[2], float max[2])
{
    Lock();
    Bounds2 b;
    for (uint32_t i = 0; i < m_nVertices; ++i) {
        float uv[2];
        b.Add(GetVertexUV1(uv, i));
    }
    Finalize(false);
    b.Out(min, max);
    return 0;
}

namespace {

// One walk for both UV sets: read fetches the set wanted and returns the pair it filled. Vertices
// outside the mesh are skipped, and the outputs are written even when the result is ERR_FAILED.
template <class Read> RESULT GroupUVBounds(C3DObject* object, int32_t group, float min[2], float max[2], Read read)
{
    object->Lock();
    Bounds2 b;
    const C3DGroupRecord* r = DrawnRecord(object->m_pCurrentObjectIndex, group);
    if (r) {
        for (int32_t k = 0; k < r->m_nIndexCount; ++k) {
            const uint64_t v = uint64_t{object->GetIndex(static_cast<uint32_t>(r->m_nStartIndex + k))} +
                               static_cast<uint64_t>(r->m_nBaseVertex);
            if (v >= object->m_nVertices)
                continue;
            float uv[2];
            b.Add(read(uv, static_cast<uint32_t>(v)));
        }
    }
    object->Finalize(false);
    b.Out(min, max);
    return r ? 0 : ERR_FAILED;
}

} // namespace

RESULT C3DObject::GetGroupUVBounds(int32_t group, float min[2], float max[2])
{
    return GroupUVBounds(this, group, min, max, [this](float* uv, uint32_t v) { return GetVertexUV0(uv, v); });
}

RESULT C3DObject::GetGroupUV1Bounds(int32_t group, float min[2], float max[2])
{
    return GroupUVBounds(this, group, min, max, [this](float* uv, uint32_t v) { return GetVertexUV1(uv, v); });
}

float C3DObject::PickSegment(const CVector3* p0, const CVector3* p1, int32_t cache[3])
{
    CMathHelper& math = Math();
    // The ray starts at p1 and points away from p0. Only a negative intersection value counts as a
    // hit, so callers must test for a result below zero.
    CVector3 direction(p1->x - p0->x, p1->y - p0->y, p1->z - p0->z);
    math.Vec3Normalize(&direction, &direction);
    Lock();
    auto test = [&](uint32_t a, uint32_t b, uint32_t c) {
        CVector3 corner[3];
        const uint32_t v[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            GetVertexPosition(&corner[i], v[i]);
            // The corners are moved by the mesh's matrix, so p0 and p1 have to be given in the
            // space that matrix leads to.
            if (m_pMatrix)
                math.Vec3TransformCoord(&corner[i], &corner[i], m_pMatrix);
        }
        return math.IntersectRayTriangle(p1, &direction, &corner[0], &corner[1], &corner[2], nullptr, nullptr);
    };
    // Signed 64-bit input lets one test serve both the caller's cached numbers and an index plus
    // base vertex, negative values included.
    auto inMesh = [&](int64_t v) { return v >= 0 && v < int64_t{m_nVertices}; };

    float result = 0.0f;
    // The triangle of the last hit is tried first, which spares the full walk when successive
    // picks meet the same one. -1 in the first place marks an empty cache. The numbers are checked
    // against the present vertex count, since the mesh may have been rebuilt since.
    if (cache && cache[0] != -1) {
        if (inMesh(cache[0]) && inMesh(cache[1]) && inMesh(cache[2])) {
            result =
                test(static_cast<uint32_t>(cache[0]), static_cast<uint32_t>(cache[1]), static_cast<uint32_t>(cache[2]));
            if (result < 0.0f) {
                Finalize(false);
                return result;
            }
        }
        // Emptied before the full walk, so a pick that finds nothing does not leave the old
        // triangle behind.
        cache[0] = -1;
    }
    C3DObjectIndex* index = m_pCurrentObjectIndex;
    const uint32_t groups = index ? index->m_nGroups : 0;
    for (uint32_t g = 0; g < groups; ++g) {
        const C3DGroupRecord* r = index->GetGroupRecord(static_cast<int32_t>(g));
        // Strips and fans do not group their indices in separate threes, so those groups are
        // passed over.
        if (r->m_nPrimitiveType != PRIMITIVE_TRIANGLE_LIST || r->m_nStartIndex < 0 || r->m_nIndexCount < 0)
            continue;
        const int64_t end = int64_t{r->m_nStartIndex} + r->m_nIndexCount;
        // An incomplete last triangle is left out, and the second limit keeps the walk inside the
        // index buffer. Start 6 with count 7 ends at 13: triangles begin at 6 and 9, and index 12
        // is unused.
        for (int64_t k = r->m_nStartIndex; k + 2 < end && k + 2 < int64_t{index->m_nIndices}; k += 3) {
            int64_t v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = int64_t{GetIndex(static_cast<uint32_t>(k + i))} + r->m_nBaseVertex;
            if (!inMesh(v[0]) || !inMesh(v[1]) || !inMesh(v[2]))
                continue;
            result = test(static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]));
            // The first hit ends the walk; groups are taken in record order and no nearer triangle
            // is looked for.
            if (result < 0.0f) {
                if (cache)
                    for (int i = 0; i < 3; ++i)
                        cache[i] = static_cast<int32_t>(v[i]);
                Finalize(false);
                return result;
            }
        }
    }
    Finalize(false);
    // Not a hit: this is the value of the last triangle tested, or 0 if none was.
    return result;
}

// Zero matters for both device notices: the engine's walk over the meshes ends at the first
// failure, which would leave later resources without the notice.
RESULT C3DObject::OnResetDevice() { return 0; }

RESULT C3DObject::OnLostDevice() { return 0; }

void C3DObject::OnChanged() {}

void C3DObject::OnTextureChanged(int32_t) {}

uint32_t C3DObject::ResetIndices() { return m_pCurrentObjectIndex ? m_pCurrentObjectIndex->ResetIndices() : 0; }

uint32_t C3DObject::SetIndexRange(uint32_t first, uint32_t count)
{
    // Without a buffer the end of the range is still returned, so 6 and 12 give 18.
    return m_pCurrentObjectIndex ? m_pCurrentObjectIndex->SetIndexRange(first, count) : first + count;
}

void C3DObject::SetGroup(int32_t group, int32_t baseVertex, int32_t vertexCount, int32_t startIndex, int32_t indexCount,
                         int32_t primitiveCount, int32_t primitiveType, int32_t cullMode, int32_t drawOrder)
{
    // Without a current index buffer the values are dropped, because the group records live in
    // that buffer and not in the mesh.
    if (m_pCurrentObjectIndex)
        m_pCurrentObjectIndex->SetGroup(group, baseVertex, vertexCount, startIndex, indexCount, primitiveCount,
                                        primitiveType, cullMode, drawOrder);
}
