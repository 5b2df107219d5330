// The OpenGL fragment shader: a GLSL program of one fragment shader object whose samplers are
// named Texture0, Texture1 and Texture2.
#pragma once

#include <cstdint>

#include "engine/render/3DShader.h"

class C3DShaderGL : public C3DShader {
public:
    using C3DShader::C3DShader;
    ~C3DShaderGL() override;

    RESULT Release() override;
    RESULT CaptureToTexture(C3DTexture* texture, int32_t stage) override;
    void Apply(C3DTexture* texture0, C3DTexture* texture1, C3DTexture* texture2) override;
    void Unapply() override;
    RESULT MakeShaderFromAddress(const void* source, uint32_t size, const char16_t* name) override;
    RESULT LoadShaderFromPacker(PackerFile* packerEntry) override;
    RESULT LoadShaderFromFile(const char16_t* path) override;

    uint32_t m_hShader = 0;
    uint32_t m_hProgram = 0;

private:
    void DeleteObjects();
    // Compiles and links the source; the compile and link status are only logged.
    RESULT Build(const char* source, uint32_t size);
};
