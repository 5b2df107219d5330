/*
 * Turns shader source from memory, a packed entry or a file on disk into one device pixel shader,
 * held in m_hShader. Each loader runs the base class's version first, assembles the text with D3DX
 * and passes the outcome to CreateFromCode, which fills the handle. Apply and Unapply then switch
 * that shader on and off around a draw.
 */
#include "engine/d3d8/3DShaderDX81.h"

#include <cstdio>
#include <vector>

#include "core/WorldData.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "engine/render/3DTexture.h"
#include "platform/d3d8/D3DX8.h"

namespace {

// Shader sources are small text files; anything larger is not one.
constexpr uint64_t MAX_SOURCE_BYTES = 0x100000;

} // namespace

C3DShaderDX81::~C3DShaderDX81() { DeleteShader(); }

void C3DShaderDX81::DeleteShader()
{
    // The device owns the shader behind the handle, so it is deleted there. Zeroing the handle
    // afterwards lets the destructor run after Release without deleting twice.
    if (m_hShader)
        if (IDirect3DDevice8* device = DeviceDX81(m_pWorldData))
            device->DeletePixelShader(m_hShader);
    m_hShader = 0;
}

RESULT C3DShaderDX81::Release()
{
    const RESULT result = C3DShader::Release();
    DeleteShader();
    return result;
}

RESULT C3DShaderDX81::CreateFromCode(HRESULT assembled, ID3DXBuffer* code)
{
    IDirect3DDevice8* device = DeviceDX81(m_pWorldData);
    RESULT result = ERR_FAILED;
    if (SUCCEEDED(assembled) && code && device) {
        DWORD handle = 0;
        if (SUCCEEDED(device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &handle))) {
            m_hShader = handle;
            result = 0;
        }
    }
    if (code)
        code->Release();
    return result;
}

RESULT C3DShaderDX81::MakeShaderFromAddress(const void* source, uint32_t size, const char16_t* name)
{
    if (C3DShader::MakeShaderFromAddress(source, size, name) < 0 || !source)
        return ERR_FAILED;
    ID3DXBuffer* code = nullptr;
    const HRESULT hr = D3DXAssembleShader(source, size, 0, nullptr, &code, nullptr);
    return CreateFromCode(hr, code);
}

RESULT C3DShaderDX81::LoadShaderFromPacker(PackerFile* packerEntry)
{
    if (C3DShader::LoadShaderFromPacker(packerEntry) < 0 || !packerEntry || !packerEntry->m_pFile)
        return ERR_FAILED;
    const uint64_t size = packerEntry->m_dwEntrySize;
    // Checked before the vector is sized, so a damaged entry size cannot ask for a huge
    // allocation.
    if (size > MAX_SOURCE_BYTES)
        return ERR_FAILED;
    std::vector<char> text(static_cast<size_t>(size));
    // An empty entry skips the read, and a short read fails here instead of assembling part of a
    // source.
    if (size != 0 && std::fread(text.data(), 1, text.size(), packerEntry->m_pFile) != text.size())
        return ERR_FAILED;
    ID3DXBuffer* code = nullptr;
    const HRESULT hr = D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), 0, nullptr, &code, nullptr);
    return CreateFromCode(hr, code);
}

RESULT C3DShaderDX81::LoadShaderFromFile(const char16_t* path)
{
    if (C3DShader::LoadShaderFromFile(path) < 0 || !path)
        return ERR_FAILED;
    ID3DXBuffer* code = nullptr;
    const HRESULT hr = D3DXAssembleShaderFromFileW(path, 0, nullptr, &code, nullptr);
    return CreateFromCode(hr, code);
}

void C3DShaderDX81::Apply(C3DTexture*, C3DTexture*, C3DTexture*)
{
    if (m_hShader)
        if (IDirect3DDevice8* device = DeviceDX81(m_pWorldData))
            device->SetPixelShader(m_hShader);
}

void C3DShaderDX81::Unapply()
{
    // Handle 0 returns the device to the fixed-function texture stages. It is set whether or not
    // this object has a shader.
    if (IDirect3DDevice8* device = DeviceDX81(m_pWorldData))
        device->SetPixelShader(0);
}

RESULT C3DShaderDX81::CaptureToTexture(C3DTexture* texture, int32_t stage)
{
    // With no shader or no texture the screen is not copied, and that counts as success.
    if (!m_hShader || !texture)
        return 0;
    return texture->CopyFromScreen(false, true, false, stage);
}
