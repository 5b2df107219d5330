#include "engine/render/3DObjectRaw.h"

#include <memory>
#include <new>
#include <stdexcept>

#include "core/WorldData.h"

C3DObjectRaw::~C3DObjectRaw() { Release(); }

RESULT C3DObjectRaw::Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount)
{
    Release();
    try {
        auto data = std::make_unique<C3DObjectRawData>();
        data->m_nGroups = groupCount;
        data->m_nVertices = vertexCount;
        data->m_nIndices = indexCount;
        CMathHelper().MatrixIdentity(&data->m_matTransform);
        data->m_anIndices.assign(indexCount, 0);
        data->m_avPositions.assign(vertexCount, CVector3(0.0f, 0.0f, 0.0f));
        data->m_adwDiffuse.assign(vertexCount, 0);
        data->m_adwSpecular.assign(vertexCount, 0);
        data->m_avUV.assign(vertexCount, CVector2(0.0f, 0.0f));
        data->m_avNormals.assign(vertexCount, CVector3(0.0f, 0.0f, 0.0f));
        data->m_aGroups.assign(groupCount, C3DGroupRecord{});
        data->m_aMaterials.assign(groupCount, DEFAULT_MATERIAL);
        data->m_aGroupNames.assign(groupCount, RawName{});
        data->m_aTextureNames.assign(groupCount, RawName{});
        data->m_adwTextureKinds.assign(groupCount, 0);
        data->m_adwTextureFlags.assign(groupCount, 0);
        m_pData = data.release();
    } catch (const std::bad_alloc&) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    return 0;
}

RESULT C3DObjectRaw::Release()
{
    delete m_pData;
    m_pData = nullptr;
    return 0;
}

RESULT C3DObjectRaw::MakeObjectFromAddress(const void*, uint32_t, const char16_t*) { return ERR_FAILED; }

RESULT C3DObjectRaw::LoadObjectFromPacker(PackerFile*) { return ERR_FAILED; }

RESULT C3DObjectRaw::LoadObjectFromFile(const char16_t*) { return ERR_FAILED; }

RESULT C3DObjectRaw::SaveObjectToFile(const char16_t*, uint32_t) { return ERR_FAILED; }
