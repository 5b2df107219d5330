// A device texture made from a decoded picture. The base keeps what every renderer needs (kind,
// flags, size, name) and loads pictures; each renderer makes and applies the device texture.
#pragma once

#include <cstdint>

#include "core/PackerFile.h"
#include "core/Result.h"
#include "core/WorldObject.h"
#include "engine/render/RenderConstants.h"

// Texture kind bits, besides RESOURCE_SHARED.
inline constexpr uint32_t TEXTURE_WRAP_U = 0x2;
inline constexpr uint32_t TEXTURE_WRAP_V = 0x4;

// Texture flags.
inline constexpr uint32_t TEXTURE_MIN_POINT = 0x1;
inline constexpr uint32_t TEXTURE_MIN_LINEAR = 0x2;
inline constexpr uint32_t TEXTURE_MIN_MIPMAP = 0x4;
inline constexpr uint32_t TEXTURE_MAG_POINT = 0x8;
inline constexpr uint32_t TEXTURE_MAG_LINEAR = 0x10;
inline constexpr uint32_t TEXTURE_MAG_ANISOTROPIC = 0x20;
inline constexpr uint32_t TEXTURE_ALPHA = 0x40;
inline constexpr uint32_t TEXTURE_ADDITIVE = 0x80;
inline constexpr uint32_t TEXTURE_REPLACE = 0x100;
inline constexpr uint32_t TEXTURE_INTERPOLATE = 0x200;
inline constexpr uint32_t TEXTURE_PROJECTED = 0x400;
// Filtered both ways, with alpha: the flat pictures of the screens, the levels and the fonts.
inline constexpr uint32_t TEXTURE_LINEAR_ALPHA = TEXTURE_MIN_LINEAR | TEXTURE_MAG_LINEAR | TEXTURE_ALPHA;
static_assert(TEXTURE_LINEAR_ALPHA == 0x52);

class C3DTextureRaw;

// The name a resource keeps for a path: the path with the world's m_nResourceNameSkip leading
// characters dropped (never past its end), or its file-name part when that value is -1.
const char16_t* ResourceName(const WorldData* worldData, const char16_t* path);

class C3DTexture : public CWorldObject {
public:
    explicit C3DTexture(WorldData* worldData) : CWorldObject(worldData) {}
    ~C3DTexture() override;
    C3DTexture(const C3DTexture&) = delete;
    C3DTexture& operator=(const C3DTexture&) = delete;

    virtual RESULT Init();
    // Forgets the size (the name stays); renderers then drop the device texture.
    virtual RESULT Release();
    virtual void Apply(uint32_t renderFlags, int32_t stage);
    virtual void Bind(int32_t stage);
    virtual RESULT CopyFromScreen(bool subImage, bool screenSize, bool luminance, int32_t stage);
    virtual uint32_t GetPixel(float u, float v);
    // Pixels are rows bottom-up. The base part keeps the name; renderers make the device texture
    // first.
    virtual RESULT Create(uint16_t width, uint16_t height, uint8_t bpp, const uint8_t* pixels, const char16_t* name);
    // The three loaders decode the picture, then Release and Create; the picture's format comes
    // from the name's extension.
    virtual RESULT MakeTextureFromAddress(const void* address, uint32_t size, const char16_t* name);
    virtual RESULT LoadTextureFromPacker(PackerFile* packerEntry);
    virtual RESULT LoadTextureFromFile(const char16_t* path);
    virtual bool IsCreated();

    uint32_t m_dwKind = 0;
    uint32_t m_dwFlags = 0;
    uint8_t m_nBpp = 0; // 0: nothing created
    uint16_t m_wWidth = 0;
    uint16_t m_wHeight = 0;
    char16_t* m_pName = nullptr; // owned

protected:
    // Release, then Create from the decoded picture; the picture is released either way.
    RESULT CreateFromPicture(C3DTextureRaw* picture, RESULT decoded, const char16_t* name);
};
