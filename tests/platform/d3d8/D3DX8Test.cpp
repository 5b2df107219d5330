/*
 * Checks the D3DX helpers from single texels up to whole surface copies. Texels are read to and
 * written from 32-bit ARGB, the box filter works on arrays of such colours, and the surface copies
 * are tested on a device with a null back end. A copy from the back buffer has two paths: a plain
 * one may stay on the device and is read back when the texture is locked, while the others go
 * through memory. The tests tell the paths apart by counters and by a colour that only the device
 * side supplies. A back end factory has to be set before the device is made.
 */
#include "platform/d3d8/D3DX8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tests/platform/d3d8/D3D8DeviceFixture.h"

namespace {

TEST(D3DX8TexelTest, ReadsEveryFormatAsArgb)
{
    struct Case {
        D3DFORMAT format;
        std::vector<uint8_t> bytes;
        D3DCOLOR expected;
    };
    // Bytes are in memory order, low byte first, so {0x00, 0xF8} is the word 0xF800, pure red.
    // Narrow channels are spread to the full range: the nibbles of 0x8421 become 0x88, 0x44, 0x22
    // and 0x11. Formats without alpha read as opaque, luminance goes to red, green and blue alike,
    // and A8 reads as black.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, {0x11, 0x22, 0x33, 0x44}, 0x44332211u},
        {D3DFMT_X8R8G8B8, {0x11, 0x22, 0x33, 0x00}, 0xFF332211u}, // the X byte never shows
        {D3DFMT_R8G8B8, {0x11, 0x22, 0x33}, 0xFF332211u},
        {D3DFMT_R5G6B5, {0x00, 0xF8}, 0xFFFF0000u},
        {D3DFMT_R5G6B5, {0xE0, 0x07}, 0xFF00FF00u},
        {D3DFMT_R5G6B5, {0x10, 0x84}, 0xFF848284u}, // 10000 100000 10000: 5 bits 132, 6 bits 130
        {D3DFMT_A1R5G5B5, {0x1F, 0x80}, 0xFF0000FFu},
        {D3DFMT_A1R5G5B5, {0x1F, 0x00}, 0x000000FFu},
        {D3DFMT_X1R5G5B5, {0x00, 0x7C}, 0xFFFF0000u},
        {D3DFMT_A4R4G4B4, {0x21, 0x84}, 0x88442211u},
        {D3DFMT_A8L8, {0x40, 0x80}, 0x80404040u},
        {D3DFMT_L8, {0x40}, 0xFF404040u},
        {D3DFMT_A8, {0x7F}, 0x7F000000u},
    };
    for (const Case& c : cases) {
        // The byte count of a row doubles as the expected texel size. It is asserted first,
        // because a larger texel would make the read run past the row's bytes.
        ASSERT_EQ(D3DXBytesPerTexel(c.format), c.bytes.size());
        EXPECT_EQ(D3DXReadTexel(c.format, c.bytes.data()), c.expected) << "format " << c.format;
    }
}

TEST(D3DX8TexelTest, WritesRoundToNearestAndRoundTrip)
{
    struct Case {
        D3DFORMAT format;
        D3DCOLOR color;
        std::vector<uint8_t> expected;
    };
    // A channel of n bits gets value * (2^n - 1) / 255, rounded to nearest. X8R8G8B8 stores 0xFF
    // in its spare byte even when the colour's alpha is 0. The last row gives 255 * 0.7152 =
    // 182.4, stored as 0xB6.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0x44332211u, {0x11, 0x22, 0x33, 0x44}},
        {D3DFMT_X8R8G8B8, 0x00332211u, {0x11, 0x22, 0x33, 0xFF}},
        {D3DFMT_R5G6B5, 0xFF808080u, {0x10, 0x84}},   // 128 -> 16 of 31, 32 of 63
        {D3DFMT_R5G6B5, 0xFF030303u, {0x20, 0x00}},   // 3 rounds to 0 of 31 but 1 of 63
        {D3DFMT_R5G6B5, 0xFF050505u, {0x21, 0x08}},   // 5 rounds up to 1 of 31 and 1 of 63
        {D3DFMT_A1R5G5B5, 0x7FFFFFFFu, {0xFF, 0x7F}}, // alpha 127 is clear
        {D3DFMT_A1R5G5B5, 0x80000000u, {0x00, 0x80}},
        {D3DFMT_A4R4G4B4, 0x88442211u, {0x21, 0x84}},
        {D3DFMT_A8L8, 0x80FFFFFFu, {0xFF, 0x80}},
        {D3DFMT_A8L8, 0xFF00FF00u, {0xB6, 0xFF}}, // green weighs 0.7152
    };
    for (const Case& c : cases) {
        // Filled beforehand, so a byte the write leaves out shows up in the comparison.
        std::vector<uint8_t> bytes(c.expected.size(), 0xCC);
        D3DXWriteTexel(c.format, c.color, bytes.data());
        EXPECT_EQ(bytes, c.expected) << "format " << c.format << " colour " << std::hex << c.color;
    }
    // Every 16-bit value survives a read and a write.
    for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4}) {
        // The odd step walks through the whole range with low bits both set and clear, 9363 values
        // a format.
        for (uint32_t value = 0; value < 0x10000; value += 7) {
            const uint8_t in[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
            uint8_t out[2] = {};
            // Spreading a channel to 8 bits and rounding it back has to give the same bits, or
            // repeated copies of a 16-bit texture would drift.
            D3DXWriteTexel(format, D3DXReadTexel(format, in), out);
            ASSERT_EQ(std::memcmp(in, out, 2), 0) << "format " << format << " value " << value;
        }
    }
}

// A target texel is the average of the source area it covers, weighted by how much of each source
// texel lies in it.
TEST(D3DX8ResampleTest, BoxFilterAgainstHandTables)
{
    struct Case {
        // Sizes in texels; the colours are stored row by row with no padding.
        UINT sw, sh;
        std::vector<D3DCOLOR> source;
        UINT tw, th;
        std::vector<D3DCOLOR> expected;
    };
    const Case cases[] = {
        // 4 -> 2: pairs averaged, per channel, alpha included.
        {4, 1, {0xFF000000u, 0xFF0000FFu, 0x00FF0000u, 0x80FF0000u}, 2, 1, {0xFF000080u, 0x40FF0000u}},
        // 3 -> 2: the middle texel is shared half and half: (0 + 0.5 * 90) / 1.5 = 30, (45 + 180) / 1.5 = 150.
        {3, 1, {0x00000000u, 0x0000005Au, 0x000000B4u}, 2, 1, {0x0000001Eu, 0x00000096u}},
        // 2x2 -> 1x1 averages all four, rounding 40.5 up.
        {2, 2, {0x00000010u, 0x00000020u, 0x00000030u, 0x00000042u}, 1, 1, {0x00000029u}},
        // 2 -> 4 magnifies by repeating.
        {2, 1, {0x11111111u, 0x22222222u}, 4, 1, {0x11111111u, 0x11111111u, 0x22222222u, 0x22222222u}},
        // 1 -> 3 keeps a flat colour, and 5x3 -> 2x2 too.
        {1, 1, {0x80402010u}, 3, 1, {0x80402010u, 0x80402010u, 0x80402010u}},
        {5, 3, std::vector<D3DCOLOR>(15, 0xC8641E0Au), 2, 2, std::vector<D3DCOLOR>(4, 0xC8641E0Au)},
    };
    for (const Case& c : cases) {
        // The preset colour appears in no row, so a target texel that is never written fails the
        // comparison.
        std::vector<D3DCOLOR> target(static_cast<size_t>(c.tw) * c.th, 0xDEADBEEFu);
        D3DXResampleBox(c.source.data(), c.sw, c.sh, target.data(), c.tw, c.th);
        EXPECT_EQ(target, c.expected) << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th;
    }
}

class D3DX8SurfaceTest : public D3D8DeviceFixture {
protected:
    // Makes a texture with a single level on the fixture's device, so MakeDevice has to come
    // first. The caller releases it.
    IDirect3DTexture8* Texture(UINT w, UINT h, D3DFORMAT format)
    {
        IDirect3DTexture8* texture = nullptr;
        // EXPECT rather than ASSERT, since a Google Test ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_EQ(D3DXCreateTexture(m_device, w, h, 1, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
        return texture;
    }
};

// 768 is not a power of two and must not be rounded up to one. Two bytes a texel and no padding
// give a pitch of 1024 * 2 = 2048.
TEST_F(D3DX8SurfaceTest, TexturesHaveTheExactSizeAndATightPitch)
{
    MakeDevice();
    IDirect3DTexture8* texture = Texture(1024, 768, D3DFMT_A8L8);
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 1024u);
    EXPECT_EQ(desc.Height, 768u);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 2048);
    // Taken before the unlock, because it is the unlock of a writable lock that sends the level to
    // the back end.
    const uint32_t uploads = D3D8NullBackend::SharedCounts().uploads;
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(D3D8NullBackend::SharedCounts().uploads, uploads + 1);
    // The lock is gone after the first unlock, so a second is an error and not ignored.
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    texture->Release();

    // Starts as a pointer that is not null and is never followed, to show that a refused call
    // clears it.
    IDirect3DTexture8* refused = reinterpret_cast<IDirect3DTexture8*>(1);
    EXPECT_EQ(D3DXCreateTexture(m_device, 8, 8, 1, 0, 12, D3DPOOL_MANAGED, &refused), D3DERR_INVALIDCALL);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(D3DXCreateTexture(m_device, 8192, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &refused),
              D3DERR_INVALIDCALL);
}

TEST_F(D3DX8SurfaceTest, BackBufferCopiesSeeTheClearAndGainOpaqueAlpha)
{
    MakeDevice();
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    // The clear has alpha 0, so the 0xFF in the expected texels can only come from the copy.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00336699u, 1.0f, 0),
              D3D_OK);
    IDirect3DSurface8* backBuffer = nullptr;
    ASSERT_EQ(m_device->GetRenderTarget(&backBuffer), D3D_OK);

    struct Case {
        UINT w, h;
        D3DFORMAT format;
    };
    // The first two are as large as the back buffer, the third is smaller and the last larger, so
    // both directions of scaling are covered.
    for (const Case& c : {Case{64, 32, D3DFMT_A8R8G8B8}, Case{64, 32, D3DFMT_X8R8G8B8}, Case{20, 7, D3DFMT_A8R8G8B8},
                          Case{100, 50, D3DFMT_R5G6B5}}) {
        IDirect3DTexture8* texture = Texture(c.w, c.h, c.format);
        IDirect3DSurface8* level = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
        // Dithering is asked for, yet a flat colour has to arrive flat: each texel is compared
        // with the same value.
        ASSERT_EQ(D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, backBuffer, nullptr, nullptr,
                                             D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 0),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto* bits = static_cast<const uint8_t*>(locked.pBits);
        // In 16 bits the channels lose precision: 0x33 becomes 6 of 31 and reads as 49, 0x66
        // becomes 25 of 63 and reads as 101, 0x99 becomes 19 of 31 and reads as 156.
        const D3DCOLOR expected = c.format == D3DFMT_R5G6B5 ? 0xFF31659Cu : 0xFF336699u;
        for (UINT y = 0; y < c.h; ++y) {
            for (UINT x = 0; x < c.w; ++x) {
                ASSERT_EQ(D3DXReadTexel(c.format, bits + y * locked.Pitch + x * D3DXBytesPerTexel(c.format)), expected)
                    << c.w << "x" << c.h << " at " << x << "," << y;
            }
        }
        texture->UnlockRect(0);
        level->Release();
        texture->Release();
    }
    backBuffer->Release();
    m_device->EndScene();
}

// A back end that copies on the device: it counts the copies it is handed and answers a read of
// the texture with its own picture.
struct DeviceCopies {
    int copies = 0;
    int reads = 0;
};
// Global because the device gets the back end from the factory and the tests hold no pointer to
// it. Tests that compare counts have to reset it.
DeviceCopies g_deviceCopies;
// Different from the colour the back buffer is cleared to, so a texel shows whether it came from
// the device's picture or through memory.
constexpr D3DCOLOR kOnDevice = 0xFF0A0B0Cu;

class CopyingBackend : public D3D8NullBackend {
public:
    // Returning true claims the copy for the device. No texel moves, so the memory of the texture
    // is out of date from here until ReadTexture fills it.
    bool CopyBackBufferToTexture(const RECT&, const D3D8TextureView&, const RECT&, bool) override
    {
        ++g_deviceCopies.copies;
        return true;
    }
    bool ReadTexture(const D3D8TextureView& texture, uint8_t* bits) override
    {
        ++g_deviceCopies.reads;
        for (UINT y = 0; y < texture.height; ++y)
            for (UINT x = 0; x < texture.width; ++x)
                D3DXWriteTexel(texture.format, kOnDevice, bits + y * texture.pitch + x * 4);
        return true;
    }
};

TEST_F(D3DX8SurfaceTest, PlainBackBufferCopiesStayOnTheDeviceUntilTheTextureIsRead)
{
    // Set before MakeDevice, so that the device made there uses the counting back end.
    SetD3D8BackendFactory([] { return std::make_unique<CopyingBackend>(); });
    MakeDevice();
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), D3D_OK);
    IDirect3DSurface8* backBuffer = nullptr;
    ASSERT_EQ(m_device->GetRenderTarget(&backBuffer), D3D_OK);
    // Reads the top left texel through a read-only lock. The lock is what brings the device's
    // picture into memory.
    const auto first = [](IDirect3DTexture8* texture) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const D3DCOLOR color = D3DXReadTexel(desc.Format, static_cast<const uint8_t*>(locked.pBits));
        texture->UnlockRect(0);
        return color;
    };

    struct Case {
        const char* name;
        UINT w, h;
        D3DFORMAT format;
        D3DCOLOR key;
        bool onDevice;
    };
    // Only a copy of equal size, into a 32-bit format and without a colour key stays on the
    // device. Scaling, 16-bit conversion and keying each change texels and go through memory.
    const Case cases[] = {
        {"the same size", 64, 32, D3DFMT_X8R8G8B8, 0, true},
        {"with alpha", 64, 32, D3DFMT_A8R8G8B8, 0, true},
        {"scaled", 20, 7, D3DFMT_A8R8G8B8, 0, false},
        {"16 bits", 64, 32, D3DFMT_R5G6B5, 0, false},
        {"a colour key", 64, 32, D3DFMT_A8R8G8B8, 0xFF336699u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each row, so the counts below belong to one texture.
        g_deviceCopies = {};
        IDirect3DTexture8* texture = Texture(c.w, c.h, c.format);
        IDirect3DSurface8* level = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
        ASSERT_EQ(D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, backBuffer, nullptr, nullptr, 0x80004, c.key),
                  D3D_OK);
        EXPECT_EQ(g_deviceCopies.copies, c.onDevice ? 1 : 0);
        EXPECT_EQ(g_deviceCopies.reads, 0) << "nothing read before the texture is";
        if (c.onDevice) {
            EXPECT_EQ(first(texture), kOnDevice);
            EXPECT_EQ(first(texture), kOnDevice);
            // The second lock finds the memory up to date and causes no further read.
            EXPECT_EQ(g_deviceCopies.reads, 1) << "read back once";
            // A copy through memory into a part of it keeps the device's picture around the part.
            ASSERT_EQ(D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, backBuffer, nullptr, nullptr, 0x80004, 0),
                      D3D_OK);
            // The full copy just above made the device's picture the newer one again. This copy
            // fills only 10 by 10 texels in memory, so the rest has to be read back first, which
            // makes the second read. The texel at 0, 0 lies outside the part and keeps the
            // device's colour.
            const RECT part{10, 10, 20, 20};
            ASSERT_EQ(D3DXLoadSurfaceFromSurface(level, nullptr, &part, backBuffer, nullptr, nullptr, 0x80004, 0),
                      D3D_OK);
            EXPECT_EQ(g_deviceCopies.reads, 2);
            EXPECT_EQ(first(texture), kOnDevice);
        }
        level->Release();
        texture->Release();
    }
    backBuffer->Release();
}

// The back buffer's copy in memory lives only while a copy through memory reads it; a copy kept
// on the device never makes it.
TEST_F(D3DX8SurfaceTest, TheBackBufferKeepsNoCopyInMemoryBeyondARead)
{
    SetD3D8BackendFactory([] { return std::make_unique<CopyingBackend>(); });
    MakeDevice();
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), D3D_OK);
    IDirect3DSurface8* backBuffer = nullptr;
    ASSERT_EQ(m_device->GetRenderTarget(&backBuffer), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
    // The size is reported from the description, 8192 bytes, before any bits are in memory.
    EXPECT_EQ(desc.Size, 64u * 32u * 4u);
    IDirect3DTexture8* texture = Texture(64, 32, D3DFMT_A8R8G8B8);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, backBuffer, nullptr, nullptr, 0x80004, 0), D3D_OK);
    EXPECT_EQ(backBuffer->Bits(), nullptr) << "copied on the device";

    const D3DCOLOR key = 0xFF000001u; // through memory, keying out nothing of the clear
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, backBuffer, nullptr, nullptr, 0x80004, key), D3D_OK);
    // The last texel of the level, at 63, 31, so the copy reached the end. It has the colour of
    // the clear and not kOnDevice, which shows it went through memory.
    EXPECT_EQ(D3DXReadTexel(D3DFMT_A8R8G8B8, level->Bits() + 31 * level->Pitch() + 63 * 4), 0xFF336699u);
    EXPECT_EQ(backBuffer->Bits(), nullptr) << "read, and not kept";
    level->Release();
    texture->Release();
    backBuffer->Release();
}

// A part of a surface copied onto an overlapping part of itself moves what was there before the
// copy, not texels the copy has already written.
TEST_F(D3DX8SurfaceTest, ACopyOntoItselfMovesTheOriginalTexels)
{
    MakeDevice();
    IDirect3DTexture8* texture = Texture(4, 1, D3DFMT_A8R8G8B8);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT x = 0; x < 4; ++x)
        D3DXWriteTexel(D3DFMT_A8R8G8B8, 0xFF000000u + x + 1, static_cast<uint8_t*>(locked.pBits) + x * 4);
    texture->UnlockRect(0);
    // Texels 0 to 2 go to 1 to 3, so 1 and 2 are both read and written. Copying in place from the
    // left would repeat texel 0 over the whole row.
    const RECT from{0, 0, 3, 1};
    const RECT to{1, 0, 4, 1};
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(level, nullptr, &to, level, nullptr, &from, 0x80004, 0), D3D_OK);
    std::vector<D3DCOLOR> row;
    for (UINT x = 0; x < 4; ++x)
        row.push_back(D3DXReadTexel(D3DFMT_A8R8G8B8, level->Bits() + x * 4));
    // The colours were 1, 2, 3, 4. Texel 0 lies outside the target part and stays, and the first
    // three follow it.
    EXPECT_EQ(row, (std::vector<D3DCOLOR>{0xFF000001u, 0xFF000001u, 0xFF000002u, 0xFF000003u}));
    level->Release();
    texture->Release();
}

// Source and target agree in size and format, so the copy must keep each byte, alpha included,
// with no filtering or rounding.
TEST_F(D3DX8SurfaceTest, EqualSizeCopyIsExactAndBadArgumentsAreRefused)
{
    MakeDevice();
    IDirect3DTexture8* source = Texture(3, 2, D3DFMT_A8R8G8B8);
    IDirect3DTexture8* target = Texture(3, 2, D3DFMT_A8R8G8B8);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(source->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // 3 * 2 texels of 4 bytes, filled with values from 1 to 254 that do not repeat, so a misplaced
    // byte is noticed.
    for (int i = 0; i < 24; ++i) {
        static_cast<uint8_t*>(locked.pBits)[i] = static_cast<uint8_t>(i * 11 + 1);
    }
    source->UnlockRect(0);
    IDirect3DSurface8* from = nullptr;
    IDirect3DSurface8* to = nullptr;
    source->GetSurfaceLevel(0, &from);
    target->GetSurfaceLevel(0, &to);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, 0x80004, 0), D3D_OK);
    EXPECT_EQ(std::memcmp(from->Bits(), to->Bits(), 24), 0);

    // The right edge is 4 on a surface 3 texels wide. Such a rectangle is refused, not cut to fit.
    const RECT outside{0, 0, 4, 2};
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, &outside, 0x80004, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, 0x99, 0), D3DERR_INVALIDCALL);
    // A lock held on the target makes the copy fail, with arguments that succeeded above.
    ASSERT_EQ(target->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, 0x80004, 0), D3DERR_INVALIDCALL);
    target->UnlockRect(0);
    from->Release();
    to->Release();
    source->Release();
    target->Release();
}

} // namespace
