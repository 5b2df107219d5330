// What an object container draws: a mesh, or anything else that draws itself the same way (the
// nine-patch frame).
#pragma once

#include <cstdint>

#include "engine/render/3DTransform.h"

class C3DTexture;

class IRenderable : public C3DTransform {
public:
    using C3DTransform::C3DTransform;
    ~IRenderable() override = default;

    virtual void Render() = 0;
    virtual void RenderGroup(int32_t group) = 0;
    // The plain setters: they bind without taking a reference.
    virtual void SetTexture(C3DTexture* texture, int32_t stage) = 0;
    virtual void SetGroupTexture(C3DTexture* texture, int32_t group, int32_t stage) = 0;
    // Alpha into the top byte of the colour, the rest kept; returns the new colour.
    virtual uint32_t SetAlpha(int32_t alpha) = 0;
    virtual void SetColor(uint32_t argb) = 0;
};
