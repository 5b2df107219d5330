// A container that draws one mesh (or another renderable), whole or one group of it, with an
// optional texture, at its world matrix and in its colour.
#pragma once

#include "engine/render/3DContainer.h"

class C3DTexture;
class IRenderable;

class C3DObjectContainer : public C3DContainer {
public:
    C3DObjectContainer(WorldData* worldData, uint32_t id, bool isOwner);

    void Render(int32_t pass) override;
    void RenderWithMatrix(CMatrix4* matrix) override;
    // Neither the object nor the texture is owned.
    virtual void SetObject(IRenderable* object);
    virtual void SetTexture(C3DTexture* texture);
    // -1 draws the whole object.
    virtual void SetGroup(int32_t group);
    virtual IRenderable* GetObject();
    virtual C3DTexture* GetTexture();
    virtual int32_t GetGroup();

    IRenderable* m_pObject = nullptr;
    C3DTexture* m_pTexture = nullptr;
    int32_t m_nGroup = -1;

private:
    void DrawObject(CMatrix4* matrix);
};
