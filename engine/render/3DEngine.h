// The renderer interface: the one module that creates, tracks and destroys every render
// resource, owns the view, keeps the video-mode settings in WorldData and brackets each frame.
//
// This class is the interface and the resource lists. Its virtual operations are defined here,
// as the defaults of a renderer that has nothing (null resources, ERR_FAILED refusals), so that
// code which only calls through a C3DEngine pointer, like the world, needs no link to the
// renderer library and a test double of the world needs only what it uses. The rules both
// renderers share (factories, reference counts, container destruction, leak reports) are
// C3DEnginePrivate's, which every renderer derives from.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/PackerFile.h"
#include "core/PointerList.h"
#include "core/Result.h"
#include "core/WorldData.h"
#include "core/WorldObject.h"
#include "engine/render/3DView.h"
#include "engine/render/RenderConstants.h"
#include "platform/win32/WinTypes.h"

class C3DContainer;
class C3DObject;
class C3DObjectContainer;
class C3DObjectIndex;
class C3DShader;
class C3DStencilShadow;
class C3DTextContainer;
class C3DTexture;

class C3DEngine : public CWorldObject {
public:
    explicit C3DEngine(WorldData* worldData) : CWorldObject(worldData) {}
    ~C3DEngine() override = default;
    C3DEngine(const C3DEngine&) = delete;
    C3DEngine& operator=(const C3DEngine&) = delete;

    // Renderers create their device and view, then call this.
    virtual RESULT Load(HWND) { return 0; }
    // Renderers release their device objects first, then call this: it destroys what is left in
    // the lists and reports each list that still held something.
    virtual RESULT Unload() { return DestroyResources(); }
    // Renderers reset their device first, then call this: the mode goes to WorldData, the
    // resources are told of the reset (resetResources; the first failure gives ERR_FAILED) and
    // the view gets the scaled viewport.
    inline virtual RESULT SetVideoMode(HWND hWnd, uint16_t width, uint16_t height, bool fullscreen, uint8_t colorDepth,
                                       bool resetResources);
    // The lost-device notice to the meshes and index buffers (with resetResources).
    virtual RESULT ReleaseVideoMode(bool resetResources) { return resetResources ? NotifyLostDevice() : 0; }
    // Feeds world light `index` to the device.
    virtual RESULT SetLight(int32_t) { return ERR_FAILED; }
    // SetLight for each light (its results do not count); -1 means both world lights.
    virtual RESULT LightingInit(int32_t count)
    {
        for (int32_t i = 0; i < (count == -1 ? 2 : count); ++i)
            SetLight(i);
        return 0;
    }
    virtual RESULT PointSpriteInit() = 0;
    virtual RESULT FogingInit() = 0;
    virtual RESULT BeginRender() { return 0; }
    virtual RESULT EndRender() { return 0; }
    virtual void Clear() {}

    // The mesh class is picked by the first format bit of the creation flags.
    virtual C3DObject* CreateObject(uint32_t, uint32_t) { return nullptr; }
    virtual RESULT DestroyObject(C3DObject*) { return ERR_FAILED; }
    virtual C3DObjectIndex* CreateIndexBuffer(uint32_t, uint32_t) { return nullptr; }
    virtual RESULT DestroyIndexBuffer(C3DObjectIndex*) { return ERR_FAILED; }
    // One more reference of a listed texture whose kind has RESOURCE_SHARED; null otherwise.
    virtual C3DTexture* AddRefTexture(C3DTexture*) { return nullptr; }
    virtual C3DTexture* CreateTexture(uint32_t, uint32_t) { return nullptr; }
    // Drops one reference; the last one releases and deletes the texture.
    virtual RESULT DestroyTexture(C3DTexture*) { return ERR_FAILED; }
    virtual C3DShader* CreateShader(uint32_t, uint32_t) { return nullptr; }
    virtual RESULT DestroyShader(C3DShader*) { return ERR_FAILED; }
    virtual C3DStencilShadow* CreateStencilShadow(int32_t, uint32_t) { return nullptr; }
    virtual RESULT DestroyStencilShadow(C3DStencilShadow*) { return ERR_FAILED; }
    virtual C3DContainer* CreateContainer(uint32_t, bool) { return nullptr; }
    virtual C3DObjectContainer* CreateObjectContainer(uint32_t, bool) { return nullptr; }
    virtual C3DTextContainer* CreateTextContainer(uint32_t, bool) { return nullptr; }
    // Destroys the node with its subtree.
    virtual RESULT DestroyContainer(C3DContainer*) { return ERR_FAILED; }
    // Empties the node; the node stays.
    virtual RESULT DestroyContainerChildren(C3DContainer*) { return ERR_FAILED; }
    // Whether the device offers what the renderer needs.
    virtual RESULT CheckCaps() { return ERR_FAILED; }

    // The texture cache: an already loaded texture of the same kind, flags and name when the kind
    // has RESOURCE_SHARED (one more reference), else a new one made by CreateTexture and loaded
    // from the source (DestroyTexture when that fails).
    C3DTexture* MakeTextureFromAddress(uint32_t kind, uint32_t textureFlags, const void* address, uint32_t size,
                                       const char16_t* name);
    // The key is the entry name that LookupEntry left in the record.
    C3DTexture* LoadTextureFromPacker(uint32_t kind, uint32_t textureFlags, PackerFile* packerEntry);
    // The key is the world's resource name of the path.
    C3DTexture* LoadTextureFromFile(uint32_t kind, uint32_t textureFlags, const char16_t* path);

    // One more reference of a listed texture whatever its kind, for a mesh that binds one loaded
    // texture to several entries and lets each entry own one reference. False when not listed.
    bool AddTextureReference(C3DTexture* texture);
    // The reference count of a listed texture; 0 when it is not listed.
    uint32_t GetTextureRefCount(C3DTexture* texture);

    C3DView* m_pView = nullptr;  // made by the renderer's Load; null before it and after Unload
    CCountedList m_plistObjects; // node flag = RESOURCE_SHARED of the creation flags
    CPointerList m_plistObjectsIndex;
    CCountedList m_plistTextures; // node flag = RESOURCE_SHARED of the kind; count = references
    CCountedList m_plistShaders;
    CPointerList m_listStencilShadow;
    CPointerList m_listContainer;

protected:
    // What Unload, SetVideoMode and ReleaseVideoMode do to the resources; C3DEnginePrivate's.
    virtual RESULT DestroyResources() { return 0; }
    virtual RESULT NotifyResetDevice() { return 0; }
    virtual RESULT NotifyLostDevice() { return 0; }
    // The renderer's classes for the factories of C3DEnginePrivate. Each returns a new, unlisted
    // resource, or null without memory; the factories then apply the shared rules.
    virtual C3DObject* NewObject(uint32_t) { return nullptr; }
    virtual C3DObjectIndex* NewIndexBuffer(uint32_t) { return nullptr; }
    virtual C3DTexture* NewTexture() { return nullptr; }
    virtual C3DShader* NewShader() { return nullptr; }
    virtual C3DStencilShadow* NewStencilShadow() { return nullptr; }

private:
    C3DTexture* FindCachedTexture(uint32_t kind, uint32_t textureFlags, const char16_t* key);
    template <class Loader>
    C3DTexture* CachedTexture(uint32_t kind, uint32_t textureFlags, const char16_t* key, Loader load);
};

inline RESULT C3DEngine::SetVideoMode(HWND hWnd, uint16_t width, uint16_t height, bool fullscreen, uint8_t colorDepth,
                                      bool resetResources)
{
    WorldData* wd = m_pWorldData;
    wd->m_wVirtualWidth = width;
    wd->m_wVirtualHeight = height;
    wd->m_bFullscreen = fullscreen ? 1 : 0;
    wd->m_nColorDepth = colorDepth;
    wd->m_hWnd = hWnd;
    if (resetResources && NotifyResetDevice() < 0)
        return ERR_FAILED;
    if (m_pView) {
        // Each side of the real size is kept to 16 bits.
        auto side = [](uint16_t size, float scale) -> int32_t {
            const float real = std::floor(static_cast<float>(size) * scale);
            return real <= 0.0f ? 0 : real >= 65535.0f ? 0xFFFF : static_cast<int32_t>(real);
        };
        m_pView->SetViewport(0, 0, side(wd->m_wVirtualWidth, wd->m_vScale.x),
                             side(wd->m_wVirtualHeight, wd->m_vScale.y));
    }
    return 0;
}
