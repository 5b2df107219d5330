/*
 * Turns rendering into data that can be inspected without a graphics device. The engine hands each
 * mesh, texture and view a pointer back to itself, and they push draws, call names and counters
 * into it, so it has to outlive them. A draw goes from Render through the group records to
 * RecordGroup, which reads the current index buffer and appends a snapshot to m_draws. Load
 * creates the view and Unload deletes it; a view that is still set tells the destructor that an
 * unload is due. CRecordingWorld ties data, engine and world together and takes them down in a
 * fixed order.
 */
#include "tests/support/RecordingEngine.h"

#include <cstring>

#include "engine/render/3DObject.h"

// ---- index buffer

RESULT CRecordingObjectIndex::Release()
{
    m_an16.clear();
    m_an32.clear();
    return C3DObjectIndex::Release();
}

void* CRecordingObjectIndex::GetIndexBuffer(uint8_t* indexSize)
{
    // The width reported through indexSize always matches the vector returned, as both follow the
    // same flag. The pointer goes stale once Create or Release changes that vector.
    const bool narrow = m_nIndexType == INDEX_TYPE_16;
    if (indexSize)
        *indexSize = narrow ? 2 : 4;
    return narrow ? static_cast<void*>(m_an16.data()) : static_cast<void*>(m_an32.data());
}

RESULT CRecordingObjectIndex::Create(uint32_t groupCount, uint32_t indexCount)
{
    // A failure returns before the vector is sized here. On success the indices start at zero in
    // the one vector that fits m_nIndexType; the accessors test the type again on every call, so
    // it has to stay fixed while indices are stored.
    const RESULT result = C3DObjectIndex::Create(groupCount, indexCount);
    if (result < 0)
        return result;
    if (m_nIndexType == INDEX_TYPE_16)
        m_an16.assign(indexCount, 0);
    else
        m_an32.assign(indexCount, 0);
    return 0;
}

void CRecordingObjectIndex::Lock() { m_bLocked = true; }

void CRecordingObjectIndex::SetIndex(uint32_t i, uint32_t value)
{
    if (m_nIndexType == INDEX_TYPE_16) {
        if (i < m_an16.size())
            m_an16[i] = static_cast<uint16_t>(value);
    } else if (i < m_an32.size()) {
        m_an32[i] = value;
    }
}

uint32_t CRecordingObjectIndex::GetIndex(uint32_t i)
{
    // 0xFFFFFFFF marks an index outside the buffer. A 16-bit buffer cannot hold that value, so
    // there the mark is unambiguous; RecordGroup counts on it being too large to name a vertex.
    if (m_nIndexType == INDEX_TYPE_16)
        return i < m_an16.size() ? m_an16[i] : 0xFFFFFFFFu;
    return i < m_an32.size() ? m_an32[i] : 0xFFFFFFFFu;
}

void CRecordingObjectIndex::Unlock(int32_t) { m_bLocked = false; }

// ---- mesh

bool CRecordingObject::HasNormals() const
{
    // Only the two lit formats carry normals, and specular follows the same rule. The screen
    // format has a first UV set but no normal, the point format has neither, and only LIT_TEX2 has
    // a second UV set.
    const uint32_t f = ObjectFormat(m_dwCreateFlags);
    return f == OBJECT_FORMAT_LIT || f == OBJECT_FORMAT_LIT_TEX2;
}

bool CRecordingObject::HasSpecular() const { return HasNormals(); }

bool CRecordingObject::HasUV0() const { return ObjectFormat(m_dwCreateFlags) != OBJECT_FORMAT_POINT; }

bool CRecordingObject::HasUV1() const { return ObjectFormat(m_dwCreateFlags) == OBJECT_FORMAT_LIT_TEX2; }

RESULT CRecordingObject::Release()
{
    m_aVertices.clear();
    m_bLocked = false;
    return C3DObjectPrivate::Release();
}

void CRecordingObject::RecordGroup(int32_t group)
{
    // Without a current index buffer, or for a group it has no record of, nothing is recorded, so
    // a test sees a missing draw rather than an empty one.
    const C3DGroupRecord* r = m_pCurrentObjectIndex ? m_pCurrentObjectIndex->GetGroupRecord(group) : nullptr;
    if (!r)
        return;
    // Record, colour and matrix are copied, so later changes to the mesh leave earlier draws
    // alone. The object and textures stay plain pointers, which do not keep their targets alive.
    RecordedDraw draw{};
    draw.object = this;
    draw.group = group;
    draw.record = *r;
    draw.textures[0] = GetGroupTexture(group, 0);
    draw.textures[1] = GetGroupTexture(group, 1);
    draw.color = m_color;
    if (m_pMatrix)
        draw.matrix = *m_pMatrix;
    draw.screen = ObjectFormat(m_dwCreateFlags) == OBJECT_FORMAT_SCREEN;
    if (m_pRecorder->m_bKeepVertices) {
        // The sum is taken in 64 bits so that a bad index cannot wrap onto a real vertex. With
        // base vertex 10, an index read outside the buffer gives 10 + 4294967295 = 4294967305 and
        // is dropped, where 32-bit arithmetic would wrap to 9 and keep the wrong vertex.
        const int64_t count = IndicesForPrimitives(r->m_nPrimitiveType, r->m_nPrimitiveCount);
        for (int64_t k = 0; k < count; ++k) {
            const int64_t v =
                r->m_nBaseVertex +
                static_cast<int64_t>(m_pCurrentObjectIndex->GetIndex(static_cast<uint32_t>(r->m_nStartIndex + k)));
            if (v >= 0 && static_cast<size_t>(v) < m_aVertices.size())
                draw.vertices.push_back(m_aVertices[static_cast<size_t>(v)]);
        }
    }
    m_pRecorder->m_draws.push_back(std::move(draw));
}

void CRecordingObject::Render()
{
    if (!m_pCurrentObjectIndex)
        return;
    // The projection or transform is set once, before the groups, because RecordGroup copies
    // whatever matrix is current. A screen mesh needs the engine's view for this, and that is null
    // before Load and after Unload.
    if (ObjectFormat(m_dwCreateFlags) == OBJECT_FORMAT_SCREEN) {
        if (m_pRecorder->m_pView)
            m_pRecorder->m_pView->Apply2D();
    } else {
        ApplyTransform();
    }
    // The loop counts drawing steps, not groups: the record in slot step names the group to draw
    // at that step. If slot 0 holds draw order 2, group 2 is recorded first.
    for (uint32_t step = 0; step < m_nGroups; ++step) {
        const C3DGroupRecord* r = m_pCurrentObjectIndex->GetGroupRecord(static_cast<int32_t>(step));
        if (r)
            RecordGroup(r->m_nDrawOrder);
    }
}

// Applies no projection or transform, unlike Render; the draw carries the matrix already in place
// when the caller asks for a single group.
void CRecordingObject::RenderGroup(int32_t group) { RecordGroup(group); }

void* CRecordingObject::GetVertexBuffer(uint8_t* stride)
{
    // The stride is that of the full RecordedVertex whatever the format, so code walking the raw
    // buffer also steps over components the format lacks.
    if (stride)
        *stride = static_cast<uint8_t>(sizeof(Vertex));
    return m_aVertices.empty() ? nullptr : m_aVertices.data();
}

RESULT CRecordingObject::Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount)
{
    const RESULT result = C3DObjectPrivate::Create(groupCount, vertexCount, indexCount);
    // The records follow the vertex count even when Create fails later, as the buffer reads count on.
    m_aVertices.assign(m_nVertices, Vertex{});
    // Positive results from the shared Create are folded into 0; only failures keep their code.
    return result < 0 ? result : 0;
}

RESULT CRecordingObject::Lock()
{
    m_bLocked = true;
    return C3DObjectPrivate::Lock();
}

void CRecordingObject::SetVertex(uint32_t i, float x, float y, float z, uint32_t diffuse, float u, float v, float nx,
                                 float ny, float nz, uint32_t specular)
{
    // Goes through the single setters so that each one applies its own format test: a screen mesh
    // keeps the UV and drops the normal and specular. The second UV set is left as it was, and an
    // index past the end changes nothing.
    const CVector3 position(x, y, z), normal(nx, ny, nz);
    const float uv[2] = {u, v};
    SetVertexPosition(i, &position);
    SetVertexDiffuse(i, diffuse);
    SetVertexUV0(i, uv);
    SetVertexNormal(i, &normal);
    SetVertexSpecular(i, specular);
}

void CRecordingObject::SetVertexPosition(uint32_t i, const CVector3* position)
{
    if (Vertex* v = At(i))
        v->position = *position;
}

void CRecordingObject::SetVertexUV0(uint32_t i, const float uv[2])
{
    if (Vertex* v = At(i); v && HasUV0()) {
        v->uv0[0] = uv[0];
        v->uv0[1] = uv[1];
    }
}

void CRecordingObject::SetVertexUV1(uint32_t i, const float uv[2])
{
    if (Vertex* v = At(i); v && HasUV1()) {
        v->uv1[0] = uv[0];
        v->uv1[1] = uv[1];
    }
}

void CRecordingObject::SetVertexNormal(uint32_t i, const CVector3* normal)
{
    if (Vertex* v = At(i); v && HasNormals())
        v->normal = *normal;
}

void CRecordingObject::SetVertexDiffuse(uint32_t i, uint32_t argb)
{
    if (Vertex* v = At(i))
        v->diffuse = argb;
}

void CRecordingObject::SetVertexSpecular(uint32_t i, uint32_t argb)
{
    if (Vertex* v = At(i); v && HasSpecular())
        v->specular = argb;
}

void CRecordingObject::GetVertex(uint32_t i, CVector3* position, uint32_t* diffuse, float* uv0, CVector3* normal,
                                 uint32_t* specular)
{
    // An index past the end leaves the caller's outputs untouched, whereas the single getters
    // below write or return zero for it. Outputs passed as null are skipped.
    const Vertex* v = At(i);
    if (!v)
        return;
    if (position)
        *position = v->position;
    if (diffuse)
        *diffuse = v->diffuse;
    if (uv0) {
        uv0[0] = v->uv0[0];
        uv0[1] = v->uv0[1];
    }
    if (normal)
        *normal = v->normal;
    if (specular)
        *specular = v->specular;
}

CVector3* CRecordingObject::GetVertexPosition(CVector3* out, uint32_t i)
{
    // The out pointer is written in both cases, so it must not be null; this holds for the UV and
    // normal getters too.
    const Vertex* v = At(i);
    *out = v ? v->position : CVector3(0.0f, 0.0f, 0.0f);
    return out;
}

float* CRecordingObject::GetVertexUV0(float* out, uint32_t i)
{
    const Vertex* v = At(i);
    out[0] = v ? v->uv0[0] : 0.0f;
    out[1] = v ? v->uv0[1] : 0.0f;
    return out;
}

float* CRecordingObject::GetVertexUV1(float* out, uint32_t i)
{
    const Vertex* v = At(i);
    out[0] = v ? v->uv1[0] : 0.0f;
    out[1] = v ? v->uv1[1] : 0.0f;
    return out;
}

CVector3* CRecordingObject::GetVertexNormal(CVector3* out, uint32_t i)
{
    const Vertex* v = At(i);
    *out = v ? v->normal : CVector3(0.0f, 0.0f, 0.0f);
    return out;
}

uint32_t CRecordingObject::GetVertexDiffuse(uint32_t i)
{
    const Vertex* v = At(i);
    return v ? v->diffuse : 0;
}

uint32_t CRecordingObject::GetVertexSpecular(uint32_t i)
{
    const Vertex* v = At(i);
    return v ? v->specular : 0;
}

RESULT CRecordingObject::Finalize(bool buildState)
{
    // The unlock and the count happen even when the shared finalize fails, so m_nFinalizes counts
    // attempts, and the failure code still reaches the caller.
    const RESULT result = C3DObjectPrivate::Finalize(buildState);
    if (m_pCurrentObjectIndex)
        m_pCurrentObjectIndex->Unlock(0);
    m_bLocked = false;
    ++m_nFinalizes;
    return result;
}

RESULT CRecordingObject::BuildRenderState()
{
    ++m_nRenderStates;
    return 0;
}

// ---- texture

CRecordingTexture::~CRecordingTexture() { ++m_pRecorder->m_nTexturesDeleted; }

RESULT CRecordingTexture::Release()
{
    m_aPixels.clear();
    return C3DTexture::Release();
}

RESULT CRecordingTexture::Create(uint16_t width, uint16_t height, uint8_t bpp, const uint8_t* pixels,
                                 const char16_t* name)
{
    // Other depths are refused before any member changes, so the byte count below divides evenly
    // and GetPixel meets only depths it can decode.
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return ERR_FAILED;
    m_wWidth = width;
    m_wHeight = height;
    m_nBpp = bpp;
    // Rows are packed without padding: 64 by 32 at 24 bits takes 64 * 32 * 3 = 6144 bytes.
    // Starting from size_t keeps the product out of int range limits. Null pixels give an all-zero
    // picture of the same size.
    const size_t bytes = size_t{width} * height * (bpp / 8);
    if (pixels)
        m_aPixels.assign(pixels, pixels + bytes);
    else
        m_aPixels.assign(bytes, 0);
    return C3DTexture::Create(width, height, bpp, pixels, name);
}

uint32_t CRecordingTexture::GetPixel(float u, float v)
{
    if (m_aPixels.empty() || !m_wWidth || !m_wHeight)
        return 0;
    // Coordinates are cut down to whole texels, so u or v of exactly 1.0 lands one past the edge
    // and yields 0 instead of wrapping round.
    const uint32_t x = static_cast<uint32_t>(m_wWidth * u), y = static_cast<uint32_t>(m_wHeight * v);
    if (x >= m_wWidth || y >= m_wHeight)
        return 0;
    const size_t texel = m_nBpp / 8;
    // The stored rows run bottom-up, so y is flipped. In a 2 by 4 picture at 24 bits, u = 0.5 and
    // v = 0 give x = 1 and y = 0, and the offset is (4 - 1 - 0) * 2 * 3 + 1 * 3 = 21, in the last
    // stored row.
    const uint8_t* p = &m_aPixels[(size_t{m_wHeight} - 1 - y) * m_wWidth * texel + x * texel];
    switch (m_nBpp) {
    case 8:
        // Multiplying by 0x010101 copies one grey byte into red, green and blue: 0x80 becomes
        // 0xFF808080. At 16 bits the second byte supplies the alpha.
        return 0xFF000000u | p[0] * 0x010101u;
    case 16:
        return (uint32_t{p[1]} << 24) | p[0] * 0x010101u;
    case 24:
        return 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    default:
        return (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
}

RESULT CRecordingTexture::CopyFromScreen(bool, bool, bool, int32_t)
{
    m_pRecorder->Call("CopyFromScreen");
    return 0;
}

RESULT CRecordingTexture::LoadFake(const char16_t* source, const char16_t* name)
{
    // Counted before the lookup, so a picture that is not found counts as a load as well. A null
    // source is looked up under the empty name.
    ++m_pRecorder->m_nPictureLoads;
    const auto found = m_pRecorder->m_fakePictures.find(source ? std::u16string(source) : std::u16string());
    if (found == m_pRecorder->m_fakePictures.end()) {
        m_pWorldData->m_nLastError = ERR_FILE_OPEN;
        return ERR_FAILED;
    }
    // Old contents are released only once the picture is known, so a miss leaves the texture as it
    // was. The new one has the listed size and zeroed pixels.
    if (Release() < 0)
        return ERR_FAILED;
    return Create(found->second.width, found->second.height, found->second.bpp, nullptr, name);
}

RESULT CRecordingTexture::MakeTextureFromAddress(const void* address, uint32_t size, const char16_t* name)
{
    // LoadFake does its own counting, so the increment below belongs to the real path alone. On
    // the fake path the bytes at address are never read.
    if (m_pRecorder->m_bFakePictures)
        return LoadFake(name, name);
    ++m_pRecorder->m_nPictureLoads;
    return C3DTexture::MakeTextureFromAddress(address, size, name);
}

RESULT CRecordingTexture::LoadTextureFromPacker(PackerFile* packerEntry)
{
    if (m_pRecorder->m_bFakePictures)
        return LoadFake(packerEntry ? packerEntry->m_szEntryName : nullptr,
                        packerEntry ? packerEntry->m_szEntryName : nullptr);
    ++m_pRecorder->m_nPictureLoads;
    return C3DTexture::LoadTextureFromPacker(packerEntry);
}

RESULT CRecordingTexture::LoadTextureFromFile(const char16_t* path)
{
    if (m_pRecorder->m_bFakePictures)
        return LoadFake(path, path);
    ++m_pRecorder->m_nPictureLoads;
    return C3DTexture::LoadTextureFromFile(path);
}

// ---- view

void CRecordingView::Apply3D()
{
    m_b2D = false;
    m_pRecorder->Call("Apply3D");
}

void CRecordingView::Apply2D()
{
    m_b2D = true;
    m_pRecorder->Call("Apply2D");
}

RESULT CRecordingView::ApplyGamma()
{
    m_pRecorder->Call("ApplyGamma");
    return 0;
}

RESULT CRecordingView::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_pRecorder->Call("SetViewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
                      std::to_string(height));
    return 0;
}

// ---- engine

CRecordingEngine::~CRecordingEngine()
{
    // Inside a destructor a virtual call goes no further down than this class, so the unload must
    // start here; by the time the base destructor runs, this override is out of reach.
    if (m_pView)
        Unload();
}

RESULT CRecordingEngine::Load(HWND hWnd)
{
    Call("Load");
    // What a device of the usual kind reports.
    m_pWorldData->m_dwMaxTextureWidth = m_pWorldData->m_dwMaxTextureHeight = 2048;
    // The view is in place before the shared Load runs. Unload deletes it and clears the pointer
    // before the shared Unload, which also stops the destructor from unloading a second time.
    m_pView = new CRecordingView(m_pWorldData, this);
    return C3DEnginePrivate::Load(hWnd);
}

RESULT CRecordingEngine::Unload()
{
    Call("Unload");
    delete m_pView;
    m_pView = nullptr;
    return C3DEnginePrivate::Unload();
}

RESULT CRecordingEngine::SetLight(int32_t index)
{
    Call("SetLight " + std::to_string(index));
    return 0;
}

RESULT CRecordingEngine::PointSpriteInit()
{
    Call("PointSpriteInit");
    return 0;
}

RESULT CRecordingEngine::FogingInit()
{
    Call("FogingInit");
    return 0;
}

RESULT CRecordingEngine::BeginRender()
{
    Call("BeginRender");
    return 0;
}

RESULT CRecordingEngine::EndRender()
{
    Call("EndRender");
    return 0;
}

void CRecordingEngine::Clear() { Call("Clear"); }

RESULT CRecordingEngine::CheckCaps() { return 0; }

C3DObject* CRecordingEngine::NewObject(uint32_t) { return new CRecordingObject(m_pWorldData, this); }

C3DObjectIndex* CRecordingEngine::NewIndexBuffer(uint32_t) { return new CRecordingObjectIndex(m_pWorldData); }

C3DTexture* CRecordingEngine::NewTexture() { return new CRecordingTexture(m_pWorldData, this); }

C3DShader* CRecordingEngine::NewShader() { return new C3DShader(m_pWorldData); }

C3DStencilShadow* CRecordingEngine::NewStencilShadow() { return new C3DStencilShadow(m_pWorldData); }

// ---- world

CRecordingWorld::CRecordingWorld() : m_pData(std::make_unique<WorldData>())
{
    // The virtual and real sizes are equal, in keeping with the scale of 1. The engine loads
    // before the world exists, so the data's world pointer is still null during that Load.
    WorldData* wd = m_pData.get();
    wd->m_pMathHelper = &m_math;
    wd->m_vScale = CVector3(1.0f, 1.0f, 1.0f);
    wd->m_wVirtualWidth = wd->m_wRealWidth = 1024;
    wd->m_wVirtualHeight = wd->m_wRealHeight = 768;
    wd->m_fViewNear = 1.0f;
    wd->m_fViewFar = 20000.0f;
    wd->m_fViewNearScreen = -1000.0f;
    wd->m_fViewFarScreen = 1000.0f;
    wd->m_fViewFieldDeg = 45.0f;
    wd->m_fPointSpriteMinSize = 1.0f;
    wd->m_fPointSpriteMaxSize = 64.0f;
    m_math.MatrixIdentity(&wd->m_matCamera);
    m_pEngine = std::make_unique<CRecordingEngine>(wd);
    m_pEngine->Load(nullptr);
    m_pWorld = std::make_unique<CWorld>();
    m_pWorld->m_p3DEngine = m_pEngine.get();
    wd->m_pWorld = m_pWorld.get();
}

CRecordingWorld::~CRecordingWorld()
{
    // The engine goes first, while the data, maths helper and world it may reach are still alive.
    // Its slot in the world is then cleared so that the world is not destroyed holding a dangling
    // renderer pointer.
    m_pEngine.reset();
    m_pWorld->m_p3DEngine = nullptr;
    m_pWorld.reset();
}
