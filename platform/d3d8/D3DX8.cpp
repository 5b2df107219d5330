/*
 * Moves pixels between surfaces in memory and turns shader text into token buffers. Every
 * conversion passes through 32-bit ARGB: reading a texel widens its channels to 8 bits, writing
 * one narrows them again, and any scaling happens in between. A surface load checks its arguments,
 * tries a copy by the back end, and otherwise refreshes both surfaces, reads, scales if the sizes
 * differ, writes, and reports the target as changed. The file entry point of the assembler loads
 * the text and hands it to the memory entry point, which returns tokens or an error text in a new
 * buffer.
 */
#include "platform/d3d8/D3DX8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d8/D3D8Device.h"
#include "platform/win32/WinFile.h"

namespace {

// Repeats the high bits in the low ones, so that 0 stays 0 and the largest value becomes exactly
// 255. With 5 bits, 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132. The value must already be
// masked to its width, because nothing is cut off here.
uint32_t Expand(uint32_t value, uint32_t bits)
{
    switch (bits) {
    case 1:
        return value != 0 ? 255 : 0;
    case 4:
        return value * 17;
    case 5:
        return (value << 3) | (value >> 2);
    case 6:
        return (value << 2) | (value >> 4);
    default:
        return value;
    }
}

// Rounds to nearest, the 127 being half the divisor: 128 to 5 bits is (128 * 31 + 127) / 255 = 16.
// What Expand made of a 4, 5 or 6 bit value comes back unchanged, so copying between equal formats
// loses nothing.
uint32_t Reduce(uint32_t channel, uint32_t bits)
{
    const uint32_t max = (1u << bits) - 1;
    return (channel * max + 127) / 255;
}

// Puts the bytes together low byte first, so the texel needs no 16-bit alignment.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void Write16(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

D3DCOLOR Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// The weights add up to 10000, so white stays 255, and the 5000 rounds to nearest. Pure green
// gives (255 * 7152 + 5000) / 10000 = 182.
uint32_t Luminance(D3DCOLOR c)
{
    const uint32_t r = (c >> 16) & 0xFF;
    const uint32_t g = (c >> 8) & 0xFF;
    const uint32_t b = c & 0xFF;
    return (r * 2126 + g * 7152 + b * 722 + 5000) / 10000;
}

// One source position's share in a target position along a single axis; the weights for one target
// position add up to 1, apart from rounding.
struct Tap {
    UINT index;
    double weight;
};

// For each target position, the source positions its box covers and how much of each.
std::vector<std::vector<Tap>> BoxTaps(UINT source, UINT target)
{
    std::vector<std::vector<Tap>> taps(target);
    // Scaling 3 to 2 gives a scale of 1.5: target 0 covers 0 to 1.5 and takes source 0 with weight
    // 2/3 and source 1 with 1/3. When enlarging 2 to 4, each target lies inside one source
    // position and gets a single tap of weight 1.
    const double scale = static_cast<double>(source) / target;
    for (UINT t = 0; t < target; ++t) {
        const double begin = t * scale;
        const double end = (t + 1) * scale;
        auto first = static_cast<UINT>(std::floor(begin));
        // The test against source keeps the index in range even if rounding puts the end of the
        // last box slightly past the edge.
        for (UINT s = first; s < source && s < end; ++s) {
            const double covered = std::min<double>(end, s + 1.0) - std::max<double>(begin, s);
            if (covered > 0.0) {
                taps[t].push_back(Tap{s, covered / scale});
            }
        }
    }
    return taps;
}

bool ResolveRect(const RECT* rect, const IDirect3DSurface8& surface, RECT* out)
{
    if (rect == nullptr) {
        *out = RECT{0, 0, static_cast<LONG>(surface.Width()), static_cast<LONG>(surface.Height())};
        return true;
    }
    // A given rectangle must hold at least one texel and lie wholly inside the surface. The signs
    // are tested first, so right and bottom are positive by the time they are cast to unsigned. On
    // failure the output is left as it was.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<UINT>(rect->right) > surface.Width() || static_cast<UINT>(rect->bottom) > surface.Height()) {
        return false;
    }
    *out = *rect;
    return true;
}

// A D3DX buffer holding a text and its terminating 0.
ID3DXBuffer* TextBuffer(const std::string& text)
{
    // The extra byte is for the terminator, and the copy below must use the same length.
    auto* buffer = new ID3DXBuffer(static_cast<UINT>(text.size() + 1));
    std::memcpy(buffer->GetBufferPointer(), text.c_str(), text.size() + 1);
    return buffer;
}

} // namespace

// The zero doubles as the test for a supported format in D3DXLoadSurfaceFromSurface. A format
// added here also needs its case in D3DXReadTexel and D3DXWriteTexel, or its texels would read as
// 0 and writes would do nothing.
UINT D3DXBytesPerTexel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
        return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    default:
        return 0;
    }
}

D3DCOLOR D3DXReadTexel(D3DFORMAT format, const uint8_t* t)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
        // The formats are stored low byte first, so blue is at offset 0 and alpha, where there is
        // one, at offset 3.
        return Argb(t[3], t[2], t[1], t[0]);
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
        return Argb(255, t[2], t[1], t[0]);
    case D3DFMT_R5G6B5: {
        const uint32_t v = Read16(t);
        return Argb(255, Expand(v >> 11, 5), Expand((v >> 5) & 0x3F, 6), Expand(v & 0x1F, 5));
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        const uint32_t v = Read16(t);
        const uint32_t a = format == D3DFMT_A1R5G5B5 ? Expand(v >> 15, 1) : 255;
        return Argb(a, Expand((v >> 10) & 0x1F, 5), Expand((v >> 5) & 0x1F, 5), Expand(v & 0x1F, 5));
    }
    case D3DFMT_A4R4G4B4: {
        const uint32_t v = Read16(t);
        return Argb(Expand(v >> 12, 4), Expand((v >> 8) & 0xF, 4), Expand((v >> 4) & 0xF, 4), Expand(v & 0xF, 4));
    }
    case D3DFMT_A8L8:
        return Argb(t[1], t[0], t[0], t[0]);
    case D3DFMT_L8:
        return Argb(255, t[0], t[0], t[0]);
    case D3DFMT_A8:
        return Argb(t[0], 0, 0, 0);
    default:
        return 0;
    }
}

void D3DXWriteTexel(D3DFORMAT format, D3DCOLOR c, uint8_t* t)
{
    const uint32_t a = c >> 24;
    const uint32_t r = (c >> 16) & 0xFF;
    const uint32_t g = (c >> 8) & 0xFF;
    const uint32_t b = c & 0xFF;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        t[0] = static_cast<uint8_t>(b);
        t[1] = static_cast<uint8_t>(g);
        t[2] = static_cast<uint8_t>(r);
        // The unused byte of X8R8G8B8 is filled with 255, matching the opaque alpha D3DXReadTexel
        // reports for it.
        t[3] = static_cast<uint8_t>(format == D3DFMT_A8R8G8B8 ? a : 255);
        break;
    case D3DFMT_R8G8B8:
        t[0] = static_cast<uint8_t>(b);
        t[1] = static_cast<uint8_t>(g);
        t[2] = static_cast<uint8_t>(r);
        break;
    case D3DFMT_R5G6B5:
        Write16(t, (Reduce(r, 5) << 11) | (Reduce(g, 6) << 5) | Reduce(b, 5));
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        // One bit of alpha is set from 128 upwards, the same split Reduce would make. Without an
        // alpha channel the spare top bit is written as 1.
        const uint32_t top = format == D3DFMT_A1R5G5B5 ? (a >= 128 ? 1u : 0u) : 1u;
        Write16(t, (top << 15) | (Reduce(r, 5) << 10) | (Reduce(g, 5) << 5) | Reduce(b, 5));
        break;
    }
    case D3DFMT_A4R4G4B4:
        Write16(t, (Reduce(a, 4) << 12) | (Reduce(r, 4) << 8) | (Reduce(g, 4) << 4) | Reduce(b, 4));
        break;
    case D3DFMT_A8L8:
        t[0] = static_cast<uint8_t>(Luminance(c));
        t[1] = static_cast<uint8_t>(a);
        break;
    case D3DFMT_L8:
        t[0] = static_cast<uint8_t>(Luminance(c));
        break;
    case D3DFMT_A8:
        t[0] = static_cast<uint8_t>(a);
        break;
    default:
        break;
    }
}

// The filter is separable: the weight of a source texel is its row weight times its column weight,
// so taps are worked out once per axis. Shrinking 2x2 to 1x1 weighs each texel 0.5 * 0.5 = 0.25.
// The target must not overlap the source, which is still being read while results are stored.
void D3DXResampleBox(const D3DCOLOR* source, UINT sourceWidth, UINT sourceHeight, D3DCOLOR* target, UINT targetWidth,
                     UINT targetHeight)
{
    const auto columns = BoxTaps(sourceWidth, targetWidth);
    const auto rows = BoxTaps(sourceHeight, targetHeight);
    for (UINT y = 0; y < targetHeight; ++y) {
        for (UINT x = 0; x < targetWidth; ++x) {
            double sum[4] = {0.0, 0.0, 0.0, 0.0};
            for (const Tap& row : rows[y]) {
                for (const Tap& column : columns[x]) {
                    const D3DCOLOR c = source[static_cast<size_t>(row.index) * sourceWidth + column.index];
                    const double w = row.weight * column.weight;
                    for (int channel = 0; channel < 4; ++channel) {
                        sum[channel] += w * ((c >> (channel * 8)) & 0xFF);
                    }
                }
            }
            D3DCOLOR out = 0;
            for (int channel = 0; channel < 4; ++channel) {
                // Rounding happens once, after summing in doubles: two texels of 0 and two of 255
                // give 127.5, stored as 128. The clamp keeps a rounding error from spilling into
                // the neighbouring channel.
                const double rounded = std::floor(sum[channel] + 0.5);
                const auto value = static_cast<uint32_t>(std::min(255.0, std::max(0.0, rounded)));
                out |= value << (channel * 8);
            }
            target[static_cast<size_t>(y) * targetWidth + x] = out;
        }
    }
}

HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, DWORD pool, IDirect3DTexture8** texture)
{
    // Cleared before the checks, so a caller that ignores a failure finds null and not an old
    // pointer.
    if (texture != nullptr) {
        *texture = nullptr;
    }
    if (device == nullptr || texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    (void)mipLevels; // one level, whatever is asked
    return device->CreateTexture(width, height, 1, usage, format, pool, texture);
}

namespace {

// A plain copy of the back buffer into a texture of its device gives what the memory path gives:
// 8-bit channels on both sides, no resampling and no colour key.
bool CopiesOnDevice(const IDirect3DSurface8& source, const IDirect3DSurface8& target, bool sameSize, D3DCOLOR colorKey)
{
    const auto eightBit = [](D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8; };
    // The caller dereferences the target's texture after this test, so the null check on it has to
    // stay.
    return sameSize && colorKey == 0 && source.IsBackBuffer() && target.Texture() != nullptr &&
           target.Device() == source.Device() && eightBit(source.Format()) && eightBit(target.Format());
}

} // namespace

// The loops write no texel until the arguments, the rectangles and both Refresh calls have passed,
// and nothing can return an error after that point.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* target, const void* targetPalette, const RECT* targetRect,
                                   IDirect3DSurface8* source, const void* sourcePalette, const RECT* sourceRect,
                                   DWORD filter, D3DCOLOR colorKey)
{
    // The low byte picks the filter and must lie between NONE and BOX. These flags are accepted
    // but change nothing below; any other bit makes the call fail.
    constexpr DWORD kFilterFlags = 0x70000u | D3DX_FILTER_DITHER;
    const DWORD kind = filter & 0xFFu;
    if (target == nullptr || source == nullptr || targetPalette != nullptr || sourcePalette != nullptr ||
        kind < D3DX_FILTER_NONE || kind > D3DX_FILTER_BOX || (filter & ~(0xFFu | kFilterFlags)) != 0 ||
        target->IsLocked() || source->IsLocked() || D3DXBytesPerTexel(target->Format()) == 0 ||
        D3DXBytesPerTexel(source->Format()) == 0) {
        return D3DERR_INVALIDCALL;
    }
    RECT from{};
    RECT to{};
    if (!ResolveRect(sourceRect, *source, &from) || !ResolveRect(targetRect, *target, &to)) {
        return D3DERR_INVALIDCALL;
    }
    const auto sw = static_cast<UINT>(from.right - from.left);
    const auto sh = static_cast<UINT>(from.bottom - from.top);
    const auto tw = static_cast<UINT>(to.right - to.left);
    const auto th = static_cast<UINT>(to.bottom - to.top);
    // The back end is asked only when the result would match, and if it declines, the memory path
    // below does the work. Its last argument is true for X8R8G8B8, whose alpha the memory path
    // reads as 255.
    if (CopiesOnDevice(*source, *target, sw == tw && sh == th, colorKey) &&
        target->Device()->Backend().CopyBackBufferToTexture(from, target->Texture()->View(), to,
                                                            source->Format() == D3DFMT_X8R8G8B8)) {
        target->CopiedOnDevice();
        return D3D_OK;
    }
    // A target only partly written keeps the rest of what it holds.
    if (!source->Refresh() || !target->Refresh()) {
        return D3DERR_INVALIDCALL;
    }

    const UINT sourceTexel = D3DXBytesPerTexel(source->Format());
    const UINT targetTexel = D3DXBytesPerTexel(target->Format());
    // Both helpers take coordinates relative to their rectangle and add its corner, which
    // ResolveRect has shown to be inside the surface.
    const auto read = [&](UINT x, UINT y) {
        const D3DCOLOR c =
            D3DXReadTexel(source->Format(), source->Bits() + static_cast<size_t>(from.top + y) * source->Pitch() +
                                                static_cast<size_t>(from.left + x) * sourceTexel);
        // The key is compared after widening to ARGB, alpha included. Opaque magenta 0xFFFF00FF
        // therefore matches an R5G6B5 texel with red and blue at 31 and green at 0. A key of 0
        // means no key.
        return colorKey != 0 && c == colorKey ? D3DCOLOR{0} : c;
    };
    const auto write = [&](UINT x, UINT y, D3DCOLOR c) {
        D3DXWriteTexel(target->Format(), c,
                       target->Bits() + static_cast<size_t>(to.top + y) * target->Pitch() +
                           static_cast<size_t>(to.left + x) * targetTexel);
    };
    // Texel for texel, without a picture of the whole in between, unless a surface is copied
    // onto itself.
    if (sw == tw && sh == th && source != target) {
        // On one surface, a copy shifted right by one texel would read back what it had just
        // written and smear the first column over the whole row.
        for (UINT y = 0; y < th; ++y) {
            for (UINT x = 0; x < tw; ++x) {
                write(x, y, read(x, y));
            }
        }
        target->Changed();
        source->Read();
        return D3D_OK;
    }

    // The key is applied while the picture is filled, before scaling, so a box blend mixes
    // matching texels in as 0.
    std::vector<D3DCOLOR> picture(static_cast<size_t>(sw) * sh);
    for (UINT y = 0; y < sh; ++y) {
        for (UINT x = 0; x < sw; ++x) {
            picture[static_cast<size_t>(y) * sw + x] = read(x, y);
        }
    }
    // A surface copied onto itself reports only the change, at the end.
    if (source != target) {
        source->Read();
    }

    std::vector<D3DCOLOR> scaled;
    const std::vector<D3DCOLOR>* result = &picture;
    // Equal sizes get this far only for a surface copied onto itself; the picture is then written
    // back as it is.
    if (sw != tw || sh != th) {
        scaled.resize(static_cast<size_t>(tw) * th);
        if (kind == D3DX_FILTER_NONE || kind == D3DX_FILTER_POINT) {
            for (UINT y = 0; y < th; ++y) {
                // Samples at the centre of each target texel: 4 rows to 2 picks rows 1 and 3, and
                // 2 rows to 4 picks 0, 0, 1, 1. The result stays below sh because 2y + 1 is less
                // than 2 * th, and 64 bits keep the product from overflowing.
                const auto sy = static_cast<UINT>((static_cast<uint64_t>(y) * 2 + 1) * sh / (2ull * th));
                for (UINT x = 0; x < tw; ++x) {
                    const auto sx = static_cast<UINT>((static_cast<uint64_t>(x) * 2 + 1) * sw / (2ull * tw));
                    scaled[static_cast<size_t>(y) * tw + x] = picture[static_cast<size_t>(sy) * sw + sx];
                }
            }
        } else {
            D3DXResampleBox(picture.data(), sw, sh, scaled.data(), tw, th);
        }
        result = &scaled;
    }

    for (UINT y = 0; y < th; ++y) {
        for (UINT x = 0; x < tw; ++x) {
            write(x, y, (*result)[static_cast<size_t>(y) * tw + x]);
        }
    }
    target->Changed();
    return D3D_OK;
}

HRESULT D3DXAssembleShader(const void* sourceData, UINT sourceLength, DWORD flags, ID3DXBuffer** constants,
                           ID3DXBuffer** compiledShader, ID3DXBuffer** errors)
{
    (void)flags; // neither debug information nor skipped validation changes the stream
    // On failure only the error text may be set, on success only the shader, and the constants
    // stay null, so each output can be tested by itself.
    for (ID3DXBuffer** out : {constants, compiledShader, errors}) {
        if (out != nullptr) {
            *out = nullptr;
        }
    }
    if (sourceData == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The text ends at its length or at a 0 byte, whichever comes first.
    const char* text = static_cast<const char*>(sourceData);
    D3DXShaderAssembler assembler(std::string_view(text, strnlen(text, sourceLength)));
    const HRESULT result = assembler.Assemble();
    if (FAILED(result)) {
        if (errors != nullptr) {
            *errors = TextBuffer(assembler.Error());
        }
        return result;
    }
    // Without an output for the shader the text is still assembled and checked, and the result
    // tells whether it is valid.
    if (compiledShader != nullptr) {
        const std::vector<DWORD>& tokens = assembler.Tokens();
        *compiledShader = new ID3DXBuffer(static_cast<UINT>(tokens.size() * sizeof(DWORD)));
        std::memcpy((*compiledShader)->GetBufferPointer(), tokens.data(), tokens.size() * sizeof(DWORD));
    }
    return D3D_OK;
}

HRESULT D3DXAssembleShaderFromFileW(const char16_t* sourceFile, DWORD flags, ID3DXBuffer** constants,
                                    ID3DXBuffer** compiledShader, ID3DXBuffer** errors)
{
    // Repeated here because the early returns below never reach D3DXAssembleShader.
    for (ID3DXBuffer** out : {constants, compiledShader, errors}) {
        if (out != nullptr) {
            *out = nullptr;
        }
    }
    FILE* file = sourceFile != nullptr ? _wfopen(sourceFile, u"rb") : nullptr;
    if (file == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Shader texts are small; a file larger than this is not one.
    constexpr size_t kMaxSource = 1u << 20;
    std::string text;
    char chunk[4096];
    size_t read = 0;
    // The size is tested before each read, so the text can pass the limit by one chunk at most. A
    // file of exactly the limit gets one more read, which shows whether anything follows.
    while (text.size() <= kMaxSource && (read = std::fread(chunk, 1, sizeof chunk, file)) != 0) {
        text.append(chunk, read);
    }
    // A read of 0 bytes means either the end or an error, and the stream can only be asked which
    // before it is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return D3DERR_INVALIDCALL;
    }
    if (text.size() > kMaxSource) {
        if (errors != nullptr) {
            *errors = TextBuffer("line 1: larger than a shader text can be");
        }
        return D3DXERR_INVALIDDATA;
    }
    // The limit above keeps the size well within a UINT.
    return D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), flags, constants, compiledShader, errors);
}
