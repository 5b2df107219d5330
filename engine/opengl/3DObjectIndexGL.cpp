/*
 * Stores a mesh's indices in system memory, as 16-bit or 32-bit values, and draws one group from
 * them with glDrawElements. m_nIndexType decides which of the two vectors is in use; the other
 * stays empty, so each access picks by type first. The class also keeps the display list ids that
 * C3DObjectGL::Finalize fills in, and frees those lists on Create, Release and DeleteLists. Create
 * must size the storage before SetIndex has any effect.
 */
#include "engine/opengl/3DObjectIndexGL.h"

#include <GL/glew.h>

#include <algorithm>
#include <new>

#include "core/WorldData.h"
#include "engine/opengl/3DEngineGL.h"
#include "engine/render/RenderConstants.h"

uint32_t GLPrimitiveMode(int32_t primitiveType)
{
    switch (primitiveType) {
    case PRIMITIVE_TRIANGLE_STRIP:
        return GL_TRIANGLE_STRIP;
    case PRIMITIVE_TRIANGLE_LIST:
        return GL_TRIANGLES;
    case PRIMITIVE_TRIANGLE_FAN:
        return GL_TRIANGLE_FAN;
    case PRIMITIVE_LINE_LIST:
        return GL_LINES;
    case PRIMITIVE_LINE_STRIP:
        return GL_LINE_STRIP;
    default:
        return GL_POINTS;
    }
}

void C3DObjectIndexGL::DeleteLists()
{
    // glDeleteLists acts on the current GL context, so the one that made the lists has to be
    // current.
    if (m_nListBase && m_nListCount)
        glDeleteLists(m_nListBase, static_cast<GLsizei>(m_nListCount));
    m_nListBase = 0;
    m_nListCount = 0;
    // Zeroes the ids but keeps the table's size, so drawing falls back to the arrays and Finalize
    // can fill the slots again.
    std::fill(m_pListIds.begin(), m_pListIds.end(), 0u);
}

RESULT C3DObjectIndexGL::Release()
{
    DeleteLists();
    m_pListIds.clear();
    // The base's result is held back until the index storage is gone, so it is freed even when the
    // base reports failure.
    const RESULT result = C3DObjectIndex::Release();
    m_an16.clear();
    m_an32.clear();
    m_bLocked = false;
    return result;
}

void* C3DObjectIndexGL::GetIndexBuffer(uint8_t* indexSize)
{
    const bool narrow = m_nIndexType == INDEX_TYPE_16;
    if (indexSize)
        *indexSize = narrow ? 2 : 4;
    return narrow ? static_cast<void*>(m_an16.data()) : static_cast<void*>(m_an32.data());
}

RESULT C3DObjectIndexGL::Create(uint32_t groupCount, uint32_t indexCount)
{
    // The old lists were compiled from the former groups, and their ids are about to be
    // overwritten.
    DeleteLists();
    try {
        m_pListIds.assign(groupCount, 0u);
    } catch (const std::bad_alloc&) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_FAILED;
    }
    if (C3DObjectIndex::Create(groupCount, indexCount) < 0)
        return ERR_FAILED;
    try {
        m_an16.clear();
        m_an32.clear();
        if (m_nIndexType == INDEX_TYPE_16)
            m_an16.assign(indexCount, 0);
        else
            m_an32.assign(indexCount, 0);
    } catch (const std::bad_alloc&) {
        // No storage: no index may be reached through the count either.
        m_nIndices = 0;
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    return 0;
}

void C3DObjectIndexGL::SetIndex(uint32_t i, uint32_t value)
{
    if (m_nIndexType == INDEX_TYPE_16) {
        if (i < m_an16.size())
            m_an16[i] = static_cast<uint16_t>(value);
    } else if (i < m_an32.size()) {
        m_an32[i] = value;
    }
}

uint32_t C3DObjectIndexGL::GetIndex(uint32_t i)
{
    // The out-of-range value, added to a base vertex in 64 bits, is never below the vertex count,
    // so DrawGroupImmediate skips it.
    if (m_nIndexType == INDEX_TYPE_16)
        return i < m_an16.size() ? m_an16[i] : 0xFFFFFFFFu;
    return i < m_an32.size() ? m_an32[i] : 0xFFFFFFFFu;
}

void C3DObjectIndexGL::DrawGroup(const C3DGroupRecord* record)
{
    if (!record)
        return;
    // Records count primitives while GL counts indices: a list of 10 triangles takes 30. Starting
    // at index 6, it needs a buffer of at least 36.
    const int64_t count = IndicesForPrimitives(record->m_nPrimitiveType, record->m_nPrimitiveCount);
    const size_t size = m_nIndexType == INDEX_TYPE_16 ? m_an16.size() : m_an32.size();
    // A record that reaches past the indices draws nothing.
    if (count <= 0 || record->m_nStartIndex < 0 ||
        static_cast<uint64_t>(record->m_nStartIndex) + static_cast<uint64_t>(count) > size)
        return;
    const GLenum mode = GLPrimitiveMode(record->m_nPrimitiveType);
    // Arrays, colour and other state may still be waiting in the cache and must reach GL before
    // the draw.
    StateCacheGL(m_pWorldData).Flush();
    // The pointer is a client memory address; GL would read it as an offset if an element array
    // buffer were bound.
    if (m_nIndexType == INDEX_TYPE_16)
        glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, m_an16.data() + record->m_nStartIndex);
    else
        glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_INT, m_an32.data() + record->m_nStartIndex);
}
