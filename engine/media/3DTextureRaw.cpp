/*
 * Holds one uncompressed picture in heap memory and fills it from a memory block, a packed entry
 * or a disk file. The three loaders empty the object, wrap their input in a CPictureSource and
 * share Decode, which picks a decoder by file extension, takes over its pixels, applies the
 * power-of-two rule and calls Resize to fit the device's limits. The object owns m_pPixels and
 * releases it with free, so buffers given to it must come from malloc. Saving encodes the held
 * picture as PNG.
 */
#include "engine/media/3DTextureRaw.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "core/Stream.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "engine/media/PictureDecoders.h"
#include "engine/media/PictureSource.h"
#include "platform/win32/WinFile.h"

namespace {

constexpr bool LOG_TEXTURE_RAW = false;

using Decoder = RESULT (*)(CPictureSource&, DecodedPicture*);

// The name's extension alone decides, ignoring case; the data is not examined. A picture loaded
// from memory therefore needs a name with a known extension too.
Decoder DecoderFor(const char16_t* name)
{
    const char16_t* extension = GetFileExtension(name);
    if (CompareNoCase(extension, u".tga") == 0)
        return DecodeTGA;
    if (CompareNoCase(extension, u".png") == 0)
        return DecodePNG;
    if (CompareNoCase(extension, u".jpg") == 0)
        return DecodeJPEG;
    if (CompareNoCase(extension, u".raw") == 0)
        return DecodeRAW;
    return nullptr;
}

// Clearing the lowest set bit leaves nothing for a power of two: 64 & 63 is 0, while 96 & 95 is
// 64. Zero is ruled out separately because it would pass the bit test.
bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

} // namespace

bool PictureByteSize(uint32_t width, uint32_t height, uint32_t bpp, size_t* bytes)
{
    if (width == 0 || height == 0 || width > PICTURE_MAX_SIDE || height > PICTURE_MAX_SIDE)
        return false;
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    // Multiplied in 64 bits, then checked against size_t, which may be narrower. On failure *bytes
    // is left unwritten.
    const uint64_t size = static_cast<uint64_t>(width) * height * (bpp / 8);
    if (size > SIZE_MAX)
        return false;
    *bytes = static_cast<size_t>(size);
    return true;
}

RESULT C3DTextureRaw::Init() { return ERR_OK; }

RESULT C3DTextureRaw::Release()
{
    std::free(m_pPixels);
    m_pPixels = nullptr;
    m_nBpp = 0;
    m_wWidth = 0;
    m_wHeight = 0;
    return ERR_OK;
}

RESULT C3DTextureRaw::Create(uint16_t width, uint16_t height, uint8_t bpp, const uint8_t* pixels)
{
    size_t bytes = 0;
    if (!PictureByteSize(width, height, bpp, &bytes))
        return ERR_FAILED;
    // The new buffer is filled before Release frees the old one, so a failed allocation keeps the
    // current picture and pixels may point into it. Null pixels give a zeroed picture.
    auto* copy = static_cast<uint8_t*>(pixels ? std::malloc(bytes) : std::calloc(bytes, 1));
    if (!copy)
        return ERR_FAILED;
    if (pixels)
        std::memcpy(copy, pixels, bytes);
    Release();
    m_pPixels = copy;
    m_wWidth = width;
    m_wHeight = height;
    m_nBpp = bpp;
    return ERR_OK;
}

RESULT C3DTextureRaw::Attach(uint16_t width, uint16_t height, uint8_t bpp, uint8_t* pixels)
{
    // Ownership of pixels passes to this object without a copy or a size check. Attaching the
    // buffer already held just changes its description, so it must not be freed first.
    if (pixels != m_pPixels)
        std::free(m_pPixels);
    m_pPixels = pixels;
    m_wWidth = width;
    m_wHeight = height;
    m_nBpp = bpp;
    return ERR_OK;
}

void C3DTextureRaw::SetLastErrorCode(RESULT code)
{
    if (m_pWorldData)
        m_pWorldData->m_nLastError = code;
}

RESULT C3DTextureRaw::Decode(CPictureSource& source, const char16_t* name, RESULT notPow2)
{
    const Decoder decoder = DecoderFor(name);
    if (!decoder)
        return ERR_FAILED;
    DecodedPicture picture;
    const RESULT result = decoder(source, &picture);
    if (Failed(result)) {
        // Other decoder failures go back to the caller without changing the world's last error.
        if (result == ERR_OUT_OF_MEMORY)
            SetLastErrorCode(result);
        return result;
    }
    // The pointer is overwritten without a free, so callers must Release first, as the three
    // loaders do.
    m_pPixels = picture.pixels;
    m_wWidth = static_cast<uint16_t>(picture.width);
    m_wHeight = static_cast<uint16_t>(picture.height);
    m_nBpp = picture.bpp;

    // Tested on the picture's original size, before Resize. The caller supplies the error code so
    // that memory and file sources can be told apart.
    if (m_pWorldData && m_pWorldData->m_bPow2Textures && (!IsPowerOfTwo(m_wWidth) || !IsPowerOfTwo(m_wHeight))) {
        Release();
        SetLastErrorCode(notPow2);
        return notPow2;
    }
    Resize(name && name[0] ? name : u"N/A texture name");
    return result;
}

RESULT C3DTextureRaw::MakeTextureFromAddress(const void* block, uint32_t size, const char16_t* name)
{
    // The old picture goes first, so a failed load leaves the object empty rather than holding the
    // previous picture.
    Release();
    CPictureSource source(block, size);
    return Decode(source, name, ERR_MEMORY_NOT_POW2);
}

RESULT C3DTextureRaw::LoadTextureFromPacker(PackerFile* packer)
{
    Release();
    if (!packer || !packer->m_pFile)
        return ERR_FAILED;
    CPictureSource source(packer->m_pFile, packer->m_dwEntrySize);
    return Decode(source, packer->m_szEntryName, ERR_FILE_NOT_POW2);
}

RESULT C3DTextureRaw::LoadTextureFromFile(const char16_t* path)
{
    Release();
    // The format comes from the name, so an unknown one is refused before the file is opened.
    if (!DecoderFor(path))
        return ERR_FAILED;
    FILE* file = _wfopen(path, u"rb");
    if (!file) {
        SetLastErrorCode(ERR_FILE_OPEN);
        return ERR_FILE_OPEN;
    }
    RESULT result = ERR_FAILED;
    if (fseeko(file, 0, SEEK_END) == 0) {
        // The length is found by seeking to the end; a negative result means failure. The file is
        // closed below whichever step fails.
        const off_t size = ftello(file);
        if (size >= 0 && fseeko(file, 0, SEEK_SET) == 0) {
            CPictureSource source(file, static_cast<uint64_t>(size));
            result = Decode(source, path, ERR_FILE_NOT_POW2);
        }
    }
    std::fclose(file);
    return result;
}

RESULT C3DTextureRaw::SaveTextureToFile(const char16_t* path)
{
    if (CompareNoCase(GetFileExtension(path), u".png") != 0)
        return ERR_FAILED;
    return SavePNG(m_wWidth, m_wHeight, m_nBpp, m_pPixels, path);
}

RESULT C3DTextureRaw::SavePNG(uint16_t width, uint16_t height, uint8_t bpp, const uint8_t* pixels, const char16_t* path)
{
    std::vector<uint8_t> file;
    // The whole PNG is encoded in memory before the stream is opened, so an encoding error leaves
    // the disk untouched.
    const RESULT encoded = EncodePNG(width, height, bpp, pixels, &file);
    if (Failed(encoded))
        return encoded == ERR_OUT_OF_MEMORY ? encoded : ERR_FAILED;
    // Written beside the target and put in place whole, so a failed save keeps the old file.
    CDiskFileStream stream(STREAM_WRITE, path);
    if (Failed(stream.Open())) {
        SetLastErrorCode(ERR_FILE_CREATE);
        return ERR_FILE_CREATE;
    }
    // Close is checked as well as Write, because the save is not complete until it succeeds.
    if (!stream.Write(file.data(), 1, file.size()) || Failed(stream.Close())) {
        SetLastErrorCode(ERR_FILE_CREATE);
        return ERR_FILE_CREATE;
    }
    return ERR_OK;
}

RESULT C3DTextureRaw::Resize(const char16_t* name)
{
    if (!m_pWorldData || !m_pPixels || (m_nBpp != 8 && m_nBpp != 16 && m_nBpp != 24 && m_nBpp != 32))
        return ERR_OK;
    const WorldData* wd = m_pWorldData;
    const uint32_t maxWidth = wd->m_dwMaxTextureWidth;
    const uint32_t maxHeight = wd->m_dwMaxTextureHeight;
    // Only power-of-two pictures on a power-of-two device are ever shrunk.
    if (!IsPowerOfTwo(maxWidth) || !IsPowerOfTwo(maxHeight) || !IsPowerOfTwo(m_wWidth) || !IsPowerOfTwo(m_wHeight))
        return ERR_OK;
    // A side fits in 16 bits, so a shift of 15 already brings it to 1 or 0; the cap also avoids
    // shifting by the full width of the integer, which is undefined.
    const uint32_t shift = wd->m_nTextureShift < 16 ? wd->m_nTextureShift : 15;
    uint32_t targetWidth = m_wWidth >> shift;
    uint32_t targetHeight = m_wHeight >> shift;
    // The device limit applies after the shift. A 1024x512 picture with a shift of 1 and a limit
    // of 256 goes to 512x256, then to 256x256.
    targetWidth = targetWidth < maxWidth ? targetWidth : maxWidth;
    targetHeight = targetHeight < maxHeight ? targetHeight : maxHeight;
    // A small picture can shift down to 0, which would divide by zero below.
    targetWidth = targetWidth ? targetWidth : 1;
    targetHeight = targetHeight ? targetHeight : 1;
    // Both sizes are powers of two, so the division is exact. Going from 1024x512 to 256x256 gives
    // fx = 4 and fy = 2.
    const uint32_t fx = (m_wWidth + targetWidth - 1) / targetWidth;
    const uint32_t fy = (m_wHeight + targetHeight - 1) / targetHeight;
    if (fx == 1 && fy == 1)
        return ERR_OK;

    Log(wd->m_szLogPath, LOG_TEXTURE_RAW, u"# C3DTextureRaw resized texture from %dx%d to %dx%d : \"%s\"\n",
        static_cast<int>(m_wWidth), static_cast<int>(m_wHeight), static_cast<int>(targetWidth),
        static_cast<int>(targetHeight), name);

    const size_t channels = m_nBpp / 8;
    const size_t sourceRow = static_cast<size_t>(m_wWidth) * channels;
    const size_t targetRow = static_cast<size_t>(targetWidth) * channels;
    // Without memory for the smaller copy the picture stays as it is; making the device
    // texture then reports whether it is too large.
    auto* shrunk = static_cast<uint8_t*>(std::malloc(targetRow * targetHeight));
    if (!shrunk)
        return ERR_OK;
    // Each target texel is the average of an fx by fy block, taken channel by channel. With fx = 4
    // and fy = 2, target texel (1, 1) reads columns 4 to 7 of rows 2 and 3 and divides by 8,
    // dropping the fraction.
    const uint64_t area = static_cast<uint64_t>(fx) * fy;
    for (uint32_t y = 0; y < targetHeight; ++y) {
        for (uint32_t x = 0; x < targetWidth; ++x) {
            for (size_t c = 0; c < channels; ++c) {
                uint64_t sum = 0;
                for (uint32_t j = 0; j < fy; ++j) {
                    const uint8_t* row = m_pPixels + static_cast<size_t>(fy * y + j) * sourceRow;
                    for (uint32_t i = 0; i < fx; ++i)
                        sum += row[static_cast<size_t>(fx * x + i) * channels + c];
                }
                shrunk[y * targetRow + x * channels + c] = static_cast<uint8_t>(sum / area);
            }
        }
    }
    // The source is freed after the last block is read, and the sizes change together with the
    // pointer so that they still describe the buffer.
    std::free(m_pPixels);
    m_pPixels = shrunk;
    m_wWidth = static_cast<uint16_t>(targetWidth);
    m_wHeight = static_cast<uint16_t>(targetHeight);
    return ERR_OK;
}
