/*
 * Serves textures by name, so that a repeated request for a shared one costs a reference instead
 * of a second load. The three loaders differ only in key and source and meet in CachedTexture,
 * which searches the list, then creates and loads. Counting acts on the list's current entry, so a
 * search has to come directly before it.
 */
#include "engine/render/3DEngine.h"

#include "core/WideString.h"
#include "core/WorldData.h"
#include "engine/render/3DTexture.h"
#include "engine/render/ResourceList.h"

bool g_bRenderLog = false;

using resource_list::FindNode;
using resource_list::Key;
using resource_list::Value;

bool C3DEngine::AddTextureReference(C3DTexture* texture)
{
    // FindNode does more than test: it leaves the list's cursor on the texture, and AddRef counts
    // whatever entry the cursor is on.
    if (!texture || !FindNode(m_plistTextures, Key(texture)))
        return false;
    m_plistTextures.AddRef();
    return true;
}

uint32_t C3DEngine::GetTextureRefCount(C3DTexture* texture)
{
    return texture && FindNode(m_plistTextures, Key(texture)) ? m_plistTextures.GetRefCount() : 0;
}

C3DTexture* C3DEngine::FindCachedTexture(uint32_t kind, uint32_t textureFlags, const char16_t* key)
{
    // An unshared kind or a missing name skips the cache, so each such request loads a texture of
    // its own.
    if (!(kind & RESOURCE_SHARED) || !key)
        return nullptr;
    for (uintptr_t v = m_plistTextures.GetFirst(); v != 0; v = m_plistTextures.GetNext()) {
        C3DTexture* texture = Value<C3DTexture>(v);
        if (m_plistTextures.GetValue() && texture->m_dwFlags == textureFlags && texture->m_dwKind == kind &&
            texture->m_pName && StrCmpW(texture->m_pName, key) == 0) {
            m_plistTextures.AddRef();
            return texture;
        }
    }
    return nullptr;
}

template <class Loader>
C3DTexture* C3DEngine::CachedTexture(uint32_t kind, uint32_t textureFlags, const char16_t* key, Loader load)
{
    if (C3DTexture* cached = FindCachedTexture(kind, textureFlags, key))
        return cached;
    C3DTexture* texture = CreateTexture(kind, textureFlags);
    if (!texture)
        return nullptr;
    // CreateTexture has already listed the texture with its first reference, so a failed load must
    // go through DestroyTexture, which takes it off the list before deleting it.
    if (load(texture) < 0) {
        DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

C3DTexture* C3DEngine::MakeTextureFromAddress(uint32_t kind, uint32_t textureFlags, const void* address, uint32_t size,
                                              const char16_t* name)
{
    return CachedTexture(kind, textureFlags, name,
                         [&](C3DTexture* texture) { return texture->MakeTextureFromAddress(address, size, name); });
}

C3DTexture* C3DEngine::LoadTextureFromPacker(uint32_t kind, uint32_t textureFlags, PackerFile* packerEntry)
{
    if (!packerEntry)
        return nullptr;
    return CachedTexture(kind, textureFlags, packerEntry->m_szEntryName,
                         [&](C3DTexture* texture) { return texture->LoadTextureFromPacker(packerEntry); });
}

C3DTexture* C3DEngine::LoadTextureFromFile(uint32_t kind, uint32_t textureFlags, const char16_t* path)
{
    return CachedTexture(kind, textureFlags, ResourceName(m_pWorldData, path),
                         [&](C3DTexture* texture) { return texture->LoadTextureFromFile(path); });
}
