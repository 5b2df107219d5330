// The renderer-independent engine layer that both renderers derive from: the resource factories
// and destroys with their reference counts, container destruction, the device notices to the
// resources and the leak report at unload. A renderer adds its device, lights, frame and the
// classes the factories make (C3DEngine::NewObject and its kin). A renderer that overrides one of
// the operations here and wants the shared body calls this class's, not C3DEngine's.
#pragma once

#include "engine/render/3DEngine.h"

class C3DEnginePrivate : public C3DEngine {
public:
    using C3DEngine::C3DEngine;
    ~C3DEnginePrivate() override = default;

    // No format bit: ERR_INVALID_OBJECT as the last error, null.
    C3DObject* CreateObject(uint32_t createFlags, uint32_t renderFlags) override;
    // ERR_FAILED while other references remain or when the mesh is not listed; the mesh stays.
    RESULT DestroyObject(C3DObject* object) override;
    // Only C3DObject::Create asks for one; indexCount sizes nothing here.
    C3DObjectIndex* CreateIndexBuffer(uint32_t indexCount, uint32_t indexType) override;
    // A buffer that is not listed gives 0 and is left alone.
    RESULT DestroyIndexBuffer(C3DObjectIndex* buffer) override;
    C3DTexture* AddRefTexture(C3DTexture* texture) override;
    C3DTexture* CreateTexture(uint32_t kind, uint32_t textureFlags) override;
    // 0 while references remain or when the texture is not listed.
    RESULT DestroyTexture(C3DTexture* texture) override;
    C3DShader* CreateShader(uint32_t kind, uint32_t reserved) override;
    RESULT DestroyShader(C3DShader* shader) override;
    C3DStencilShadow* CreateStencilShadow(int32_t casterCount, uint32_t shadowColor) override;
    RESULT DestroyStencilShadow(C3DStencilShadow* shadow) override;
    C3DContainer* CreateContainer(uint32_t id, bool isOwner) override;
    C3DObjectContainer* CreateObjectContainer(uint32_t id, bool isOwner) override;
    C3DTextContainer* CreateTextContainer(uint32_t id, bool isOwner) override;
    // A node that other parents (or holders) still reference keeps everything and gives
    // ERR_FAILED; otherwise it is detached from every parent that still lists it, its children
    // are destroyed the same way, and it is deleted.
    RESULT DestroyContainer(C3DContainer* container) override;
    // Each child leaves the node and is destroyed as above.
    RESULT DestroyContainerChildren(C3DContainer* container) override;

protected:
    // Destroys what is left in every list, meshes first (their Release gives back their own index
    // buffers and textures), and reports each list that still held something.
    RESULT DestroyResources() override;
    // Meshes, then index buffers; the first failure ends the walk.
    RESULT NotifyResetDevice() override;
    RESULT NotifyLostDevice() override;

private:
    // A child that left parent as that parent is emptied or destroyed.
    void DestroyDetachedChild(C3DContainer* parent, C3DContainer* child);
};
