/*
 * Keeps a heap copy of a shader's name and does no device work. The three loaders first call the
 * virtual Release, so a renderer's override runs as well, then derive a name and hand it to
 * KeepName; their result is that of the copy.
 */
#include "engine/render/3DShader.h"

#include <new>

#include "core/WideString.h"
#include "engine/render/3DTexture.h"

C3DShader::~C3DShader() { delete[] m_pName; }

RESULT C3DShader::Init() { return 0; }

RESULT C3DShader::Release()
{
    delete[] m_pName;
    m_pName = nullptr;
    return 0;
}

RESULT C3DShader::CaptureToTexture(C3DTexture*, int32_t) { return 0; }

void C3DShader::Apply(C3DTexture*, C3DTexture*, C3DTexture*) {}

void C3DShader::Unapply() {}

RESULT C3DShader::KeepName(const char16_t* name)
{
    // The old name is freed before the new one is read, so name must not point into m_pName. If
    // the allocation fails, the name stays null.
    delete[] m_pName;
    m_pName = nullptr;
    if (!name)
        return 0;
    const size_t length = StrLenW(name);
    m_pName = new (std::nothrow) char16_t[length + 1];
    if (!m_pName)
        return ERR_OUT_OF_MEMORY;
    StrCopyW(m_pName, length + 1, name);
    return 0;
}

RESULT C3DShader::MakeShaderFromAddress(const void*, uint32_t, const char16_t* name)
{
    Release();
    return KeepName(GetFileName(name));
}

RESULT C3DShader::LoadShaderFromPacker(PackerFile* packerEntry)
{
    Release();
    return KeepName(packerEntry ? packerEntry->m_szEntryName : nullptr);
}

RESULT C3DShader::LoadShaderFromFile(const char16_t* path)
{
    Release();
    return KeepName(ResourceName(m_pWorldData, path));
}
