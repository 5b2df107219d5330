// The Direct3D 8 pixel shader: assembled by D3DX from ps.1.x source and made a device shader.
// A source that does not assemble leaves no shader, so Apply keeps the texture stages.
#pragma once

#include <cstdint>

#include "engine/render/3DShader.h"
#include "platform/d3d8/D3DX8.h"

class C3DShaderDX81 : public C3DShader {
public:
    using C3DShader::C3DShader;
    ~C3DShaderDX81() override;

    RESULT Release() override;
    RESULT CaptureToTexture(C3DTexture* texture, int32_t stage) override;
    void Apply(C3DTexture* texture0, C3DTexture* texture1, C3DTexture* texture2) override;
    void Unapply() override;
    RESULT MakeShaderFromAddress(const void* source, uint32_t size, const char16_t* name) override;
    RESULT LoadShaderFromPacker(PackerFile* packerEntry) override;
    RESULT LoadShaderFromFile(const char16_t* path) override;

    uint32_t m_hShader = 0; // 0: none

private:
    void DeleteShader();
    // Makes the device shader from assembled code; the buffer is released either way.
    RESULT CreateFromCode(HRESULT assembled, ID3DXBuffer* code);
};
