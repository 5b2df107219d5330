/*
 * Holds the part of a texture that does not depend on the renderer: its size, its name and the
 * loading of pictures. The three loaders decode into a temporary C3DTextureRaw and meet in
 * CreateFromPicture, which calls the virtual Release and Create. The device operations here do
 * nothing or report failure until a renderer overrides them.
 */
#include "engine/render/3DTexture.h"

#include <new>

#include "core/WideString.h"
#include "core/WorldData.h"
#include "engine/media/3DTextureRaw.h"

const char16_t* ResourceName(const WorldData* worldData, const char16_t* path)
{
    if (!path)
        return nullptr;
    const int32_t skip = worldData ? worldData->m_nResourceNameSkip : 0;
    if (skip == -1)
        return GetFileName(path);
    if (skip <= 0)
        return path;
    // With a skip of 5, a path of 12 characters is returned from its sixth character on, while one
    // of 3 yields its terminator, an empty name. The result points into path, so it lives only as
    // long as path does.
    const size_t length = StrLenW(path);
    return path + (static_cast<size_t>(skip) < length ? static_cast<size_t>(skip) : length);
}

C3DTexture::~C3DTexture() { delete[] m_pName; }

RESULT C3DTexture::Init() { return 0; }

RESULT C3DTexture::Release()
{
    m_wWidth = 0;
    m_wHeight = 0;
    m_nBpp = 0;
    return 0;
}

void C3DTexture::Apply(uint32_t, int32_t) {}

void C3DTexture::Bind(int32_t) {}

RESULT C3DTexture::CopyFromScreen(bool, bool, bool, int32_t) { return ERR_FAILED; }

uint32_t C3DTexture::GetPixel(float, float) { return 0; }

RESULT C3DTexture::Create(uint16_t, uint16_t, uint8_t, const uint8_t*, const char16_t* name)
{
    if (!name)
        return 0;
    const char16_t* kept = ResourceName(m_pWorldData, name);
    const size_t length = StrLenW(kept);
    auto* copy = new (std::nothrow) char16_t[length + 1];
    if (!copy)
        return ERR_OUT_OF_MEMORY;
    StrCopyW(copy, length + 1, kept);
    // The old name goes only after the copy succeeded, so a failed allocation keeps it.
    delete[] m_pName;
    m_pName = copy;
    return 0;
}

RESULT C3DTexture::CreateFromPicture(C3DTextureRaw* picture, RESULT decoded, const char16_t* name)
{
    RESULT result = ERR_FAILED;
    // A picture that failed to decode leaves the present texture as it was.
    if (decoded >= 0 && Release() >= 0)
        result = Create(picture->m_wWidth, picture->m_wHeight, picture->m_nBpp, picture->m_pPixels, name);
    picture->Release();
    return result;
}

RESULT C3DTexture::MakeTextureFromAddress(const void* address, uint32_t size, const char16_t* name)
{
    C3DTextureRaw picture(m_pWorldData);
    const RESULT decoded = picture.MakeTextureFromAddress(address, size, name);
    return CreateFromPicture(&picture, decoded, name);
}

RESULT C3DTexture::LoadTextureFromPacker(PackerFile* packerEntry)
{
    if (!packerEntry)
        return ERR_FAILED;
    C3DTextureRaw picture(m_pWorldData);
    const RESULT decoded = picture.LoadTextureFromPacker(packerEntry);
    return CreateFromPicture(&picture, decoded, packerEntry->m_szEntryName);
}

RESULT C3DTexture::LoadTextureFromFile(const char16_t* path)
{
    C3DTextureRaw picture(m_pWorldData);
    const RESULT decoded = picture.LoadTextureFromFile(path);
    return CreateFromPicture(&picture, decoded, path);
}

bool C3DTexture::IsCreated() { return m_nBpp != 0 || m_wWidth != 0 || m_wHeight != 0; }
