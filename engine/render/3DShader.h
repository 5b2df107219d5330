// A pixel shader assembled from source text. The base keeps the name; each renderer assembles
// and applies the shader.
#pragma once

#include <cstdint>

#include "core/PackerFile.h"
#include "core/Result.h"
#include "core/WorldObject.h"

class C3DTexture;

class C3DShader : public CWorldObject {
public:
    explicit C3DShader(WorldData* worldData) : CWorldObject(worldData) {}
    ~C3DShader() override;
    C3DShader(const C3DShader&) = delete;
    C3DShader& operator=(const C3DShader&) = delete;

    virtual RESULT Init();
    // Frees the name; renderers also drop the device shader.
    virtual RESULT Release();
    virtual RESULT CaptureToTexture(C3DTexture* texture, int32_t stage);
    virtual void Apply(C3DTexture* texture0, C3DTexture* texture1, C3DTexture* texture2);
    virtual void Unapply();
    // Each loader runs Release and keeps the name; the base assembles nothing and succeeds.
    virtual RESULT MakeShaderFromAddress(const void* source, uint32_t size, const char16_t* name);
    virtual RESULT LoadShaderFromPacker(PackerFile* packerEntry);
    virtual RESULT LoadShaderFromFile(const char16_t* path);

    char16_t* m_pName = nullptr; // owned

protected:
    // Replaces the kept name with a copy of name (null keeps none).
    RESULT KeepName(const char16_t* name);
};
