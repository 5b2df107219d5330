/*
 * Makes, lists and destroys the resources of a renderer, whose New functions supply the concrete
 * classes. A factory sets up and initialises a resource, then lists it; one that fails on the way
 * is deleted at once and never handed out. Destruction goes the other way, off the list first and
 * then deleted, and for counted lists only with the last reference. Containers instead count the
 * parents that hold them and take their subtree along. DestroyResources empties whatever is still
 * listed, ignoring counts.
 */
#include "engine/render/3DEnginePrivate.h"

#include <new>

#include "core/Log.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectContainer.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DShader.h"
#include "engine/render/3DStencilShadow.h"
#include "engine/render/3DTextContainer.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DView.h"
#include "engine/render/ResourceList.h"

using resource_list::FindNode;
using resource_list::Key;
using resource_list::Value;

RESULT C3DEnginePrivate::DestroyResources()
{
    const char16_t* logPath = m_pWorldData ? m_pWorldData->m_szLogPath : nullptr;
    // Meshes first: their Release destroys their index buffers and gives back their textures,
    // so the later lists hold only what callers leaked themselves.
    if (m_plistObjects.GetFirst())
        Log(logPath, g_bRenderLog, u"# C3DEngine::m_plistObjects detected memory leaks !\n");
    // The entry goes before Release runs, while the cursor is still on it. Each round starts again
    // at the head, so it does not matter what Release does to the lists.
    while (uintptr_t v = m_plistObjects.GetFirst()) {
        m_plistObjects.RemoveCurrent();
        C3DObject* object = Value<C3DObject>(v);
        object->Release();
        delete object;
    }
    if (m_plistObjectsIndex.GetFirst())
        Log(logPath, g_bRenderLog, u"# C3DEngine::m_plistObjectsIndex detected memory leaks !\n");
    while (uintptr_t v = m_plistObjectsIndex.GetFirst()) {
        m_plistObjectsIndex.RemoveCurrent();
        C3DObjectIndex* buffer = Value<C3DObjectIndex>(v);
        buffer->Release();
        delete buffer;
    }
    if (m_plistTextures.GetFirst())
        Log(logPath, g_bRenderLog, u"# C3DEngine::m_plistTextures detected memory leaks !\n");
    while (uintptr_t v = m_plistTextures.GetFirst()) {
        // Drops the entry whatever its count: a texture with three references is still one entry
        // and is deleted once.
        m_plistTextures.RemoveCurrent();
        C3DTexture* texture = Value<C3DTexture>(v);
        texture->Release();
        delete texture;
    }
    if (m_plistShaders.GetFirst())
        Log(logPath, g_bRenderLog, u"# C3DEngine::m_plistShaders detected memory leaks !\n");
    while (uintptr_t v = m_plistShaders.GetFirst()) {
        m_plistShaders.RemoveCurrent();
        C3DShader* shader = Value<C3DShader>(v);
        shader->Release();
        delete shader;
    }
    if (m_listStencilShadow.GetFirst())
        Log(logPath, g_bRenderLog, u"# C3DEngine::m_listStencilShadow detected memory leaks !\n");
    while (uintptr_t v = m_listStencilShadow.GetFirst()) {
        m_listStencilShadow.RemoveCurrent();
        C3DStencilShadow* shadow = Value<C3DStencilShadow>(v);
        shadow->Release();
        delete shadow;
    }
    if (m_listContainer.GetFirst())
        Log(logPath, g_bRenderLog, u"# C3DEngine::m_listContainer detected memory leaks !\n");
    // Every node still listed goes, so none is left to look at another.
    while (uintptr_t v = m_listContainer.GetFirst()) {
        // Deleting a node leaves its children alone, so a whole tree goes node by node through
        // this list and nothing is deleted twice.
        m_listContainer.RemoveCurrent();
        delete Value<C3DContainer>(v);
    }
    return 0;
}

// Only meshes and index buffers hear of a reset, and after the first failure the rest are not
// told. The walk stands on the list's cursor, so OnResetDevice must not search or change the list
// being walked.
RESULT C3DEnginePrivate::NotifyResetDevice()
{
    for (uintptr_t v = m_plistObjects.GetFirst(); v != 0; v = m_plistObjects.GetNext())
        if (Value<C3DObject>(v)->OnResetDevice() < 0)
            return ERR_FAILED;
    for (uintptr_t v = m_plistObjectsIndex.GetFirst(); v != 0; v = m_plistObjectsIndex.GetNext())
        if (Value<C3DObjectIndex>(v)->OnResetDevice() < 0)
            return ERR_FAILED;
    return 0;
}

RESULT C3DEnginePrivate::NotifyLostDevice()
{
    for (uintptr_t v = m_plistObjects.GetFirst(); v != 0; v = m_plistObjects.GetNext())
        if (Value<C3DObject>(v)->OnLostDevice() < 0)
            return ERR_FAILED;
    for (uintptr_t v = m_plistObjectsIndex.GetFirst(); v != 0; v = m_plistObjectsIndex.GetNext())
        if (Value<C3DObjectIndex>(v)->OnLostDevice() < 0)
            return ERR_FAILED;
    return 0;
}

C3DObject* C3DEnginePrivate::CreateObject(uint32_t createFlags, uint32_t renderFlags)
{
    const uint32_t format = ObjectFormat(createFlags);
    if (!format) {
        m_pWorldData->m_nLastError = ERR_INVALID_OBJECT;
        return nullptr;
    }
    C3DObject* object = NewObject(format);
    if (!object) {
        m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return nullptr;
    }
    object->m_p3DEngine = this;
    object->m_dwCreateFlags = createFlags;
    object->m_dwRenderFlags = renderFlags;
    object->Init();
    // The mesh is not listed when this fails, so it is freed right here; DestroyObject would
    // refuse it.
    if (m_plistObjects.AddTailCounted(Key(object), createFlags & RESOURCE_SHARED) < 0) {
        object->Release();
        delete object;
        m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return nullptr;
    }
    return object;
}

RESULT C3DEnginePrivate::DestroyObject(C3DObject* object)
{
    if (!object || !ObjectFormat(object->m_dwCreateFlags))
        return ERR_FAILED;
    // A mesh that still has other references gives ERR_FAILED here, where DestroyTexture and
    // DestroyShader return 0 for the same case.
    if (m_plistObjects.ReleaseKey(Key(object), false) < 0)
        return ERR_FAILED;
    const RESULT result = object->Release();
    delete object;
    return result;
}

C3DObjectIndex* C3DEnginePrivate::CreateIndexBuffer(uint32_t, uint32_t indexType)
{
    if (indexType != INDEX_TYPE_16 && indexType != INDEX_TYPE_32)
        return nullptr;
    C3DObjectIndex* buffer = NewIndexBuffer(indexType);
    if (!buffer)
        return nullptr;
    buffer->m_nIndexType = indexType;
    // Listing comes last, so no walk of the list meets a buffer whose Init failed. Release has to
    // cope with such a half-made buffer.
    if (buffer->Init() < 0 || m_plistObjectsIndex.AddTail(Key(buffer)) < 0) {
        buffer->Release();
        delete buffer;
        return nullptr;
    }
    return buffer;
}

RESULT C3DEnginePrivate::DestroyIndexBuffer(C3DObjectIndex* buffer)
{
    if (!buffer || (buffer->m_nIndexType != INDEX_TYPE_16 && buffer->m_nIndexType != INDEX_TYPE_32))
        return ERR_FAILED;
    if (m_plistObjectsIndex.Remove(Key(buffer)) < 0)
        return 0;
    const RESULT result = buffer->Release();
    delete buffer;
    return result;
}

C3DTexture* C3DEnginePrivate::AddRefTexture(C3DTexture* texture)
{
    // Unlike AddTextureReference, this refuses an unshared texture. FindNode also puts the cursor
    // on the entry that AddRef counts.
    if (!texture || !(texture->m_dwKind & RESOURCE_SHARED) || !FindNode(m_plistTextures, Key(texture)))
        return nullptr;
    m_plistTextures.AddRef();
    return texture;
}

C3DTexture* C3DEnginePrivate::CreateTexture(uint32_t kind, uint32_t textureFlags)
{
    C3DTexture* texture = NewTexture();
    if (!texture)
        return nullptr;
    texture->m_dwKind = kind;
    texture->m_dwFlags = textureFlags;
    // The texture is listed before a picture is loaded into it, with the sharing bit as the node
    // flag that FindCachedTexture tests.
    if (texture->Init() < 0 || m_plistTextures.AddTailCounted(Key(texture), kind & RESOURCE_SHARED) < 0) {
        texture->Release();
        delete texture;
        return nullptr;
    }
    return texture;
}

// A result of 0 also covers a texture that lives on for other holders, so a caller gives up its
// pointer either way and cannot tell from the result whether the texture is gone.
RESULT C3DEnginePrivate::DestroyTexture(C3DTexture* texture)
{
    if (!texture)
        return ERR_FAILED;
    // ReleaseKey fails both for an unlisted texture and for one still referenced.
    if (m_plistTextures.ReleaseKey(Key(texture), false) < 0)
        return 0;
    const RESULT result = texture->Release();
    delete texture;
    return result;
}

C3DShader* C3DEnginePrivate::CreateShader(uint32_t kind, uint32_t)
{
    C3DShader* shader = NewShader();
    if (!shader)
        return nullptr;
    if (shader->Init() < 0 || m_plistShaders.AddTailCounted(Key(shader), kind & RESOURCE_SHARED) < 0) {
        shader->Release();
        delete shader;
        return nullptr;
    }
    return shader;
}

RESULT C3DEnginePrivate::DestroyShader(C3DShader* shader)
{
    if (!shader)
        return ERR_FAILED;
    if (m_plistShaders.ReleaseKey(Key(shader), false) < 0)
        return 0;
    const RESULT result = shader->Release();
    delete shader;
    return result;
}

C3DStencilShadow* C3DEnginePrivate::CreateStencilShadow(int32_t casterCount, uint32_t shadowColor)
{
    C3DStencilShadow* shadow = NewStencilShadow();
    if (!shadow)
        return nullptr;
    if (shadow->Init(casterCount, shadowColor) < 0 || m_listStencilShadow.AddTail(Key(shadow)) < 0) {
        shadow->Release();
        delete shadow;
        return nullptr;
    }
    return shadow;
}

RESULT C3DEnginePrivate::DestroyStencilShadow(C3DStencilShadow* shadow)
{
    if (!shadow)
        return ERR_FAILED;
    // Shadows have no reference count, so the first destroy ends one.
    if (m_listStencilShadow.Remove(Key(shadow)) < 0)
        return 0;
    const RESULT result = shadow->Release();
    delete shadow;
    return result;
}

namespace {

template <class Node> Node* NewContainer(WorldData* wd, CPointerList& list, uint32_t id, uint32_t type, bool isOwner)
{
    // Type bits in the caller's id are cut off and replaced by the type of the class made, which
    // DestroyContainer checks later.
    auto* node = new (std::nothrow) Node(wd, (id & CONTAINER_ID_MASK) | type, isOwner);
    // The Node pointer goes in as it is and is read back as a C3DContainer pointer, so that class
    // has to stay the first base of Node.
    if (!node || list.AddTail(reinterpret_cast<uintptr_t>(node)) < 0) {
        delete node;
        wd->m_nLastError = ERR_OUT_OF_MEMORY;
        return nullptr;
    }
    return node;
}

} // namespace

C3DContainer* C3DEnginePrivate::CreateContainer(uint32_t id, bool isOwner)
{
    return NewContainer<C3DContainer>(m_pWorldData, m_listContainer, id, CONTAINER_PLAIN, isOwner);
}

C3DObjectContainer* C3DEnginePrivate::CreateObjectContainer(uint32_t id, bool isOwner)
{
    return NewContainer<C3DObjectContainer>(m_pWorldData, m_listContainer, id, CONTAINER_OBJECT, isOwner);
}

C3DTextContainer* C3DEnginePrivate::CreateTextContainer(uint32_t id, bool isOwner)
{
    return NewContainer<C3DTextContainer>(m_pWorldData, m_listContainer, id, CONTAINER_TEXT, isOwner);
}

// A node with two parents has two references: the first call lowers them to 1, returns ERR_FAILED
// and leaves it attached, the second reaches 0 and destroys it. An unattached node has none and
// goes at once.
RESULT C3DEnginePrivate::DestroyContainer(C3DContainer* container)
{
    if (!container || !FindNode(m_listContainer, Key(container)))
        return ERR_FAILED;
    const uint32_t type = container->GetType();
    if (type != CONTAINER_PLAIN && type != CONTAINER_OBJECT && type != CONTAINER_TEXT)
        return ERR_FAILED;
    // Another holder keeps the node, and with it the whole subtree.
    if (container->GetParentRefCount() != 0 && container->ReleaseParentRef() != 0)
        return ERR_FAILED;

    // No parent may keep a pointer to a deleted node.
    while (C3DContainer* parent = container->FirstParent())
        parent->Unhook(container);
    // Each round takes the head off this list, even when the child survives under another parent,
    // so the loop ends.
    while (const PointerListNode* n = container->m_listChildren.Head())
        DestroyDetachedChild(container, Value<C3DContainer>(n->m_nValue));
    // Removed by key and not at the cursor, which destroying the children may have moved.
    m_listContainer.Remove(Key(container));
    delete container;
    return 0;
}

// Unhook has to come first: DestroyContainer refuses a child with another holder, and a refused
// child still listed would keep the caller's loop at the same head. Unhook leaves the reference
// count alone and DestroyContainer drops this parent's share: 1 to 0 destroys the child, 2 to 1
// keeps it below its other parent.
void C3DEnginePrivate::DestroyDetachedChild(C3DContainer* parent, C3DContainer* child)
{
    parent->Unhook(child);
    DestroyContainer(child);
}

RESULT C3DEnginePrivate::DestroyContainerChildren(C3DContainer* container)
{
    if (!container)
        return ERR_FAILED;
    // The owner is told while the children are still attached, before the loop takes them away.
    container->NotifyOwner();
    while (const PointerListNode* n = container->m_listChildren.Head())
        DestroyDetachedChild(container, Value<C3DContainer>(n->m_nValue));
    return 0;
}
