// A decoded picture in memory, between a picture file and a device texture.
//
// Pixels are rows of width x bits / 8 bytes without padding, the first row in memory being the
// bottom row of the picture, with channels grey, grey + alpha, R G B or R G B A. Every loader
// delivers this layout. Pixel buffers always come from malloc and go back with free, including
// those handed over by Attach.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/PackerFile.h"
#include "core/Result.h"
#include "core/WorldObject.h"

class CPictureSource;

// Longest side a loader accepts; larger headers are refused before anything is allocated.
// Fuzzing builds lower it so that each input stays quick to decode.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr uint32_t PICTURE_MAX_SIDE = 1024;
#else
inline constexpr uint32_t PICTURE_MAX_SIDE = 16384;
#endif

// The byte size of a width x height picture of bpp bits per pixel, computed in 64 bits; false when
// a side is 0 or above PICTURE_MAX_SIDE or bpp is not 8, 16, 24 or 32.
bool PictureByteSize(uint32_t width, uint32_t height, uint32_t bpp, size_t* bytes);

// Where the row that is `rowFromTop` rows below the top of a picture lives in a bottom-up buffer.
inline uint8_t* BottomUpRow(uint8_t* pixels, size_t rowBytes, uint32_t height, uint32_t rowFromTop)
{
    return pixels + static_cast<size_t>(height - 1 - rowFromTop) * rowBytes;
}

class C3DTextureRaw : public CWorldObject {
public:
    explicit C3DTextureRaw(WorldData* worldData) : CWorldObject(worldData) {}
    // Frees nothing: the owner calls Release first, and a buffer lent through Attach may still
    // belong to the caller until then.
    ~C3DTextureRaw() override = default;
    C3DTextureRaw(const C3DTextureRaw&) = delete;
    C3DTextureRaw& operator=(const C3DTextureRaw&) = delete;

    virtual RESULT Init();
    // Frees the pixels and empties the picture.
    virtual RESULT Release();
    // Copies width x height x bpp / 8 bytes from pixels (zeros when pixels is null).
    virtual RESULT Create(uint16_t width, uint16_t height, uint8_t bpp, const uint8_t* pixels);
    // Adopts a malloc buffer of width x height x bpp / 8 bytes without copying.
    virtual RESULT Attach(uint16_t width, uint16_t height, uint8_t bpp, uint8_t* pixels);
    // Decodes a memory block; the name only chooses the format and is used in messages.
    virtual RESULT MakeTextureFromAddress(const void* block, uint32_t size, const char16_t* name);
    // Decodes the entry that LookupEntry has just found, from the archive's current position and
    // never beyond the entry's size.
    virtual RESULT LoadTextureFromPacker(PackerFile* packer);
    // Missing file: ERR_FILE_OPEN, also kept as the world's last error code.
    virtual RESULT LoadTextureFromFile(const char16_t* path);
    // Only ".png" is written.
    virtual RESULT SaveTextureToFile(const char16_t* path);

    // Writes the picture as PNG, the last row in memory (the top row) first.
    RESULT SavePNG(uint16_t width, uint16_t height, uint8_t bpp, const uint8_t* pixels, const char16_t* path);
    // Shrinks a power-of-two picture by box averaging until it fits the device.
    RESULT Resize(const char16_t* name);

    uint8_t m_nBpp = 0;
    uint16_t m_wWidth = 0;
    uint16_t m_wHeight = 0;
    uint8_t* m_pPixels = nullptr;

private:
    RESULT Decode(CPictureSource& source, const char16_t* name, RESULT notPow2);
    void SetLastErrorCode(RESULT code);
};
