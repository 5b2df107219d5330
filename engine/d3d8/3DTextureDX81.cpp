/*
 * Keeps one device texture in step with a picture and sets up the stage that draws it. Create
 * converts the picture's rows and channel order into the locked texture, and GetPixel reverses
 * that packing to return one ARGB value. Apply turns the render flags and the texture's own flags
 * into blend, combiner, addressing and filter states before binding; Bind sets the texture alone.
 * CopyFromScreen overwrites the texels from the current render target, so it needs a texture that
 * Create has already made.
 */
#include "engine/d3d8/3DTextureDX81.h"

#include <cstring>

#include "core/WorldData.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "engine/render/3DObject.h"
#include "platform/d3d8/D3DX8.h"

namespace {

// The screen and the texture usually differ in size, so the copy is filtered; dithering softens
// the banding when the texture format holds fewer levels.
constexpr DWORD COPY_FILTER = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;

// A coordinate of [0, 1] as a texel number of a side, clamped to the side.
uint32_t TexelIndex(float coordinate, uint32_t side)
{
    const float at = static_cast<float>(side) * coordinate;
    // Written as a negated comparison so that NaN also gives 0, as negative coordinates do. For a
    // side of 256, 0.5 gives texel 128 and 1.0 gives 255.
    if (!(at >= 1.0f))
        return 0;
    if (at >= static_cast<float>(side))
        return side - 1;
    return static_cast<uint32_t>(at);
}

void SetStage(IDirect3DDevice8* device, DWORD stage, DWORD type, DWORD value)
{
    device->SetTextureStageState(stage, type, value);
}

} // namespace

D3DFORMAT DX81TextureFormat(uint8_t bpp)
{
    // An 8-bit picture shares the two-byte format of a 16-bit one, and a 24-bit picture takes four
    // bytes a texel, so Create has to widen both while copying.
    switch (bpp) {
    case 8:
    case 16:
        return D3DFMT_A8L8;
    case 24:
        return D3DFMT_X8R8G8B8;
    case 32:
        return D3DFMT_A8R8G8B8;
    default:
        return D3DFMT_UNKNOWN;
    }
}

C3DTextureDX81::~C3DTextureDX81() { ReleaseTexture(); }

void C3DTextureDX81::ReleaseTexture()
{
    if (m_pTexture) {
        m_pTexture->Release();
        m_pTexture = nullptr;
    }
}

RESULT C3DTextureDX81::Release()
{
    const RESULT result = C3DTexture::Release();
    ReleaseTexture();
    return result;
}

RESULT C3DTextureDX81::Create(uint16_t width, uint16_t height, uint8_t bpp, const uint8_t* pixels, const char16_t* name)
{
    // The depth must be stored before the copy loop, because IsCoverage reads m_nBpp.
    m_nBpp = bpp;
    m_wWidth = width;
    m_wHeight = height;
    ReleaseTexture();
    const D3DFORMAT format = DX81TextureFormat(bpp);
    IDirect3DDevice8* device = DeviceDX81(m_pWorldData);
    // A texture that could not be made is left as never created.
    auto fail = [this] {
        ReleaseTexture();
        m_nBpp = 0;
        m_wWidth = m_wHeight = 0;
        return ERR_FAILED;
    };
    if (format == D3DFMT_UNKNOWN || !device)
        return fail();
    if (FAILED(D3DXCreateTexture(device, width, height, 1, 0, format, D3DPOOL_MANAGED, &m_pTexture))) {
        m_pTexture = nullptr;
        return fail();
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(m_pTexture->LockRect(0, &locked, nullptr, 0)))
        return fail();
    // Picture rows are packed without padding, while the locked texture advances by Pitch, which
    // may be wider than a row.
    const size_t pictureRow = size_t{width} * (bpp / 8);
    const bool coverage = IsCoverage();
    auto* target = static_cast<uint8_t*>(locked.pBits);
    // Pictures are stored bottom-up, textures top-down.
    for (uint32_t row = 0; pixels && row < height; ++row) {
        // With a height of 4, texture row 0 takes picture row 3 and texture row 3 takes picture
        // row 0. Null pixels skip the loop and leave the texels unwritten.
        const uint8_t* in = pixels + size_t{height - 1u - row} * pictureRow;
        uint8_t* out = target + size_t{row} * static_cast<size_t>(locked.Pitch);
        for (uint32_t x = 0; x < width; ++x) {
            switch (bpp) {
            case 8:
                // A8L8 stores luminance first and alpha second. A coverage value of 0x40 becomes
                // FF 40, white at quarter alpha; the same value in a plain picture becomes 40 FF,
                // opaque dark grey.
                out[0] = coverage ? 0xFF : in[x];
                out[1] = coverage ? in[x] : 0xFF;
                out += 2;
                break;
            case 16:
                out[0] = in[2 * x];
                out[1] = in[2 * x + 1];
                out += 2;
                break;
            case 24:
                // Direct3D's 32-bit formats lie in memory as B, G, R, A, so the picture's red and
                // blue change places.
                out[0] = in[3 * x + 2];
                out[1] = in[3 * x + 1];
                out[2] = in[3 * x];
                out[3] = 0xFF;
                out += 4;
                break;
            default:
                out[0] = in[4 * x + 2];
                out[1] = in[4 * x + 1];
                out[2] = in[4 * x];
                out[3] = in[4 * x + 3];
                out += 4;
                break;
            }
        }
    }
    if (FAILED(m_pTexture->UnlockRect(0)))
        return fail();
    // The base class records the picture last, once the device texture is complete.
    return C3DTexture::Create(width, height, bpp, pixels, name);
}

void C3DTextureDX81::Apply(uint32_t renderFlags, int32_t stageNumber)
{
    IDirect3DDevice8* device = DeviceDX81(m_pWorldData);
    if (!device || stageNumber < 0)
        return;
    const DWORD stage = static_cast<DWORD>(stageNumber);
    const uint32_t f = m_dwFlags;
    // Blending needs three agreements: the caller's render flag, the texture's own flag and the
    // world's switch. Alpha test and alpha blend go on and off together.
    const DWORD alpha = ((renderFlags & RENDER_ALPHA) && (f & TEXTURE_ALPHA) && m_pWorldData->m_bAlpha[0]) ? 1 : 0;
    device->SetRenderState(D3DRS_ALPHATESTENABLE, alpha);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, alpha);

    // Texture times the texture factor, so one constant colour tints and fades the whole draw.
    // MODULATE ignores the ARG0 settings.
    if (renderFlags & RENDER_OBJECT_COLOR) {
        SetStage(device, stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
        SetStage(device, stage, D3DTSS_COLORARG0, D3DTA_CURRENT);
        SetStage(device, stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        SetStage(device, stage, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        SetStage(device, stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        SetStage(device, stage, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
        SetStage(device, stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        SetStage(device, stage, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    } else if ((f & TEXTURE_REPLACE) || !(f & TEXTURE_INTERPOLATE)) {
        SetStage(device, stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
        SetStage(device, stage, D3DTSS_COLORARG0, D3DTA_CURRENT);
        SetStage(device, stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        SetStage(device, stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        SetStage(device, stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        SetStage(device, stage, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
        SetStage(device, stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        SetStage(device, stage, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    } else {
        // The layer reads ALPHAOP DISABLE under an enabled colour operation as the alpha passed on.
        SetStage(device, stage, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
        // MULTIPLYADD gives ARG0 + ARG1 * ARG2, here the earlier stage plus the texture times one
        // minus the diffuse colour. With 0.1 from the earlier stage, 0.8 in the texture and a
        // diffuse of 0.25, the result is 0.1 + 0.8 * 0.75 = 0.7.
        SetStage(device, stage, D3DTSS_COLORARG0, D3DTA_CURRENT);
        SetStage(device, stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        SetStage(device, stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE | D3DTA_COMPLEMENT);
        SetStage(device, stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        SetStage(device, stage, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
        SetStage(device, stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        SetStage(device, stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    }

    // This has to follow the combiner setup, because the object-colour case replaces the alpha
    // operation chosen there.
    if (f & TEXTURE_ADDITIVE) {
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        if (renderFlags & RENDER_OBJECT_COLOR) {
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            // The doubled alpha scales what is added to the frame: a texture alpha of 1 and a
            // factor alpha of 0.25 give 0.5, and a factor of 0.5 or more already gives the full
            // amount.
            SetStage(device, stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE2X);
            SetStage(device, stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
        }
    } else {
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }

    SetStage(device, stage, D3DTSS_ADDRESSU, (m_dwKind & TEXTURE_WRAP_U) ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
    SetStage(device, stage, D3DTSS_ADDRESSV, (m_dwKind & TEXTURE_WRAP_V) ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);

    SetStage(device, stage, D3DTSS_MINFILTER, (f & TEXTURE_MIN_POINT) ? D3DTEXF_POINT : D3DTEXF_LINEAR);
    DWORD magnify = D3DTEXF_LINEAR;
    // The first matching flag wins: point, then linear, then anisotropic. A projected texture
    // stays linear even when it asks for anisotropic.
    if (f & TEXTURE_MAG_POINT)
        magnify = D3DTEXF_POINT;
    else if (f & TEXTURE_MAG_LINEAR)
        magnify = D3DTEXF_LINEAR;
    else if ((f & TEXTURE_MAG_ANISOTROPIC) && !(f & TEXTURE_PROJECTED))
        magnify = D3DTEXF_ANISOTROPIC;
    SetStage(device, stage, D3DTSS_MAGFILTER, magnify);
    SetStage(device, stage, D3DTSS_MIPFILTER, magnify);

    device->SetTexture(stage, m_pTexture);
}

void C3DTextureDX81::Bind(int32_t stage)
{
    IDirect3DDevice8* device = DeviceDX81(m_pWorldData);
    // Stage states stay as they are, so the caller must have set the combiner itself.
    if (device && stage >= 0)
        device->SetTexture(static_cast<DWORD>(stage), m_pTexture);
}

RESULT C3DTextureDX81::CopyFromScreen(bool, bool, bool, int32_t)
{
    IDirect3DDevice8* device = DeviceDX81(m_pWorldData);
    if (!device || !m_pTexture)
        return ERR_FAILED;
    IDirect3DSurface8* screen = nullptr;
    IDirect3DSurface8* level = nullptr;
    HRESULT hr = device->GetRenderTarget(&screen);
    if (SUCCEEDED(hr))
        hr = m_pTexture->GetSurfaceLevel(0, &level);
    if (SUCCEEDED(hr))
        hr = D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, screen, nullptr, nullptr, COPY_FILTER, 0);
    // GetRenderTarget and GetSurfaceLevel each add a reference, released here on failure too. A
    // reference kept on the render target would make a later device Reset fail.
    if (level)
        level->Release();
    if (screen)
        screen->Release();
    return SUCCEEDED(hr) ? 0 : ERR_FAILED;
}

uint32_t C3DTextureDX81::GetPixel(float u, float v)
{
    if (!m_pTexture || m_wWidth == 0 || m_wHeight == 0)
        return 0;
    D3DLOCKED_RECT locked{};
    if (FAILED(m_pTexture->LockRect(0, &locked, nullptr, 0)))
        return 0;
    const uint32_t x = TexelIndex(u, m_wWidth);
    // Locked rows run top-down, so v = 0 is the top of the picture, which is the last row given to
    // Create.
    const uint32_t y = TexelIndex(v, m_wHeight);
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t{y} * static_cast<size_t>(locked.Pitch);
    uint32_t argb = 0;
    switch (m_nBpp) {
    case 8:
    case 16: {
        const uint32_t l = row[2 * x];
        const uint32_t a = (m_nBpp == 16 || IsCoverage()) ? row[2 * x + 1] : 0xFFu;
        // Luminance is repeated into all three colours: 0x40 with alpha 0xFF gives 0xFF404040.
        argb = a << 24 | l << 16 | l << 8 | l;
        break;
    }
    case 24:
    case 32: {
        const uint8_t* t = row + 4 * size_t{x};
        const uint32_t a = m_nBpp == 32 ? t[3] : 0xFFu;
        argb = a << 24 | uint32_t{t[2]} << 16 | uint32_t{t[1]} << 8 | t[0];
        break;
    }
    default:
        break;
    }
    if (FAILED(m_pTexture->UnlockRect(0)))
        return 0;
    return argb;
}
