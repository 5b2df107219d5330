// The GL back end of the Direct3D 8 layer on a real window of the X display: pixels read back
// through the back-buffer surface (and, for Present, from the window's frame buffer).
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/d3d8/D3D8Device.h"
#include "platform/d3d8/D3D8GLBackend.h"
#include "platform/d3d8/D3D8Log.h"
#include "platform/d3d8/D3DX8.h"
#include "platform/win32/WinNative.h"
#include "platform/win32/WinWindow.h"
#include "tests/platform/d3d8/D3D8TestParameters.h"

namespace {

// MakeWindow compares the style it is given with this one to decide whether the window has a
// border to allow for, so the two style constants must stay different from each other.
constexpr DWORD kWindowedStyle = kD3D8TestWindowedStyle;
constexpr DWORD kFullscreenStyle = kD3D8TestFullscreenStyle;
// Most probe positions below are literal numbers worked out for a back buffer of 160 x 120.
// Changing the size means recomputing them: the stencil test, for example, covers the whole target
// with a quad to (160, 120), and the pixel shader tests place three squares of 48 pixels side by
// side in 160 columns.
constexpr UINT kWidth = 160;
constexpr UINT kHeight = 120;
// A vertex format code fixes the order of the fields in memory: position, then rhw, then the
// diffuse colour, then the texture coordinates. The structs below must follow that order without
// padding, since the draws pass their size as the stride.
constexpr DWORD kTLColor = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD kTLTextured = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kXYZColor = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Matches kTLColor. The position is already in pixels, so no matrix touches it; rhw is 1 in nearly
// all the tests, which leaves colours and texture coordinates interpolated linearly across the
// screen.
struct TLVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};
// Four floats and one 32-bit colour: 16 + 4 = 20 bytes. Padding added by a new field would shift
// each vertex after the first against the format code, and this stops the build before that can
// happen.
static_assert(sizeof(TLVertex) == 20);

// Matches kTLTextured: the fields of TLVertex with one set of texture coordinates behind them, 20
// + 8 = 28 bytes.
struct TLTexturedVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(TLTexturedVertex) == 28);

// Matches kXYZColor. Without rhw the position goes through the world, view and projection
// matrices, so tests using it first set Ortho2D or a similar projection.
struct XYZVertex {
    float x, y, z;
    D3DCOLOR color;
};
static_assert(sizeof(XYZVertex) == 16);

// The renderer's mesh vertex: XYZ | DIFFUSE | TEX1.
struct MeshVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(MeshVertex) == 24);

// Used to put the world matrix back between cases once a state block has moved it, and as the
// start of a matrix that differs from it in a single entry.
constexpr D3DMATRIX kIdentityMatrix = {
    {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

// The window class needs a procedure, and these tests have no message handling of their own, so
// everything goes to the default one.
LRESULT Pass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Compares red, green and blue separately, each within 2 steps of 255, which leaves room for
// rounding in blending and interpolation. The top byte is ignored, so an expected colour may be
// written with or without alpha: 0xFF2040C0 and 0x2040C0 pass for the same pixels. Tests that care
// about alpha read the top byte themselves.
void ExpectColor(D3DCOLOR actual, D3DCOLOR expected, const char* where)
{
    SCOPED_TRACE(where);
    for (int shift : {16, 8, 0}) {
        EXPECT_NEAR(static_cast<int>((actual >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), 2)
            << std::hex << "actual 0x" << actual << " expected 0x" << expected;
    }
}

// The renderer's 2D projection: pixels to NDC, y down, z scaled by -2 / (far - near) without a
// translation, for the screen range -1000..1000.
D3DMATRIX Ortho2D(float width, float height)
{
    // Vectors are rows multiplied from the left, so the translation sits in the last row. With 160
    // x 120, x = 160 gives 160 * 2 / 160 - 1 = 1, the right edge, and y = 120 gives -120 * 2 / 120
    // + 1 = -1, the bottom edge.
    D3DMATRIX m{};
    m.m[0][0] = 2.0f / width;
    m.m[1][1] = -2.0f / height;
    // One unit of z becomes -0.001 of depth: z = -500 lands at 0.5 and z = -1000 at 1. Nothing is
    // added, so a positive z comes out negative, in front of Direct3D's near plane at 0.
    m.m[2][2] = -2.0f / 2000.0f;
    m.m[3][0] = -1.0f;
    m.m[3][1] = 1.0f;
    m.m[3][3] = 1.0f;
    return m;
}

// Base of the test classes here. SetUp prepares the windowing layer, a window class and the
// Direct3D object but no device, so a test can first set the back end's static switches and then
// call MakeDevice. After that a scene is open and the 2D states are set; the test draws, and
// ReadBack with At gives the pixels to compare. TearDown undoes everything, also when an assertion
// ended the test early.
class D3D8GLBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp leaves the test body out, but TearDown still runs, which is why TearDown
        // checks its pointers for null before using them.
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display";
        }
        // Has to be in the environment before SDL starts its video system, because SDL reads the
        // variable at that moment. It pins SDL to X11, which the GL context and the frame-buffer
        // readings of these tests are made for.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ResetWindowingState();
        D3D8ResetTestHooks();
        SetD3D8BackendFactory(nullptr); // the default: GL
        // The process id makes the class name differ between test processes running side by side.
        // The digits are plain ASCII, so widening them one by one into UTF-16 gives the same text.
        // The name is a member because MakeWindow needs it again for CreateWindowExW.
        const std::string pid = std::to_string(getpid());
        m_className = u"D3D8 GL Test " + std::u16string(pid.begin(), pid.end());
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Pass;
        windowClass.lpszClassName = m_className.c_str();
        // RegisterClassW returns an atom, and 0 means failure. Without the class no window could
        // be created later, so the test stops here.
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
    }

    // The switches of D3D8GLBackend are static and outlive the device. They are put back first, so
    // that a test which forced a fallback path or installed a probe does not change the tests that
    // run after it in the same process.
    void TearDown() override
    {
        D3D8GLBackend::SetPresentProbe(nullptr);
        D3D8GLBackend::SetClipControlDisabled(false);
        D3D8GLBackend::SetWindowDrawingDisabled(false);
        D3D8GLBackend::SetDeviceCopyDisabled(false);
        D3D8GLBackend::SetTextureCoordinateLimit(0);
        if (m_device != nullptr) {
            // A test can stop inside or outside a scene, depending on which assertion failed or
            // whether it presented last. Asking the device keeps BeginScene and EndScene paired
            // before it is released.
            if (m_device->InScene()) {
                m_device->EndScene();
            }
            m_device->Release();
        }
        // The Direct3D object goes after the device that was created from it, and the windowing
        // state is reset last, when nothing draws into the window any more.
        if (m_d3d != nullptr) {
            m_d3d->Release();
        }
        D3D8ResetTestHooks();
        ResetWindowingState();
    }

    // Returns a shown window whose client area is width x height, or null when each attempt
    // failed; MakeDevice turns the null into a test failure together with SDL's error text.
    HWND MakeWindow(DWORD style, UINT width, UINT height)
    {
        RECT rect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        if (style == kWindowedStyle) {
            // CreateWindowExW takes the outer size, frame and title bar included. AdjustWindowRect
            // grows the rectangle outwards, so left and top become negative and the size must be
            // taken as right - left and bottom - top. Without this the client area would be
            // smaller than the back buffer, and frames could not go straight into the window.
            AdjustWindowRect(&rect, style, 0);
        }
        // Right after the previous test closed its display connection, opening one fails for a
        // moment under Xvfb; a few tries ride that out.
        HWND window = nullptr;
        // At most five attempts with 100 ms between them, so a display that really is out of reach
        // costs 0.4 seconds before the test fails. The first attempt does not wait.
        for (int attempt = 0; attempt < 5 && window == nullptr; ++attempt) {
            if (attempt != 0) {
                SDL_Delay(100);
            }
            window = CreateWindowExW(0, m_className.c_str(), u"D3D8", style, 0, 0, rect.right - rect.left,
                                     rect.bottom - rect.top, GetDesktopWindow(), nullptr, nullptr, nullptr);
        }
        if (window != nullptr) {
            ShowWindow(window, SW_SHOW);
            // A full-screen device counts as lost while its window has no focus, as the device
            // loss test below shows, so the window is brought to the front before the device is
            // created on it.
            SetForegroundWindow(window);
        }
        return window;
    }

    // Full screen presents immediately: the tests must not wait for the display.
    static D3DPRESENT_PARAMETERS Parameters(HWND window, bool windowed, UINT width, UINT height)
    {
        return D3D8TestParameters(window, windowed, width, height, D3DPRESENT_INTERVAL_IMMEDIATE);
    }

    // Leaves the device inside a scene with the 2D states set, so a test can clear and draw at
    // once but must call EndScene before Present. The assertions in here return only from this
    // function; callers wrap the call in ASSERT_NO_FATAL_FAILURE so that the test stops too
    // instead of going on with a null device.
    void MakeDevice(bool windowed = true, UINT width = kWidth, UINT height = kHeight,
                    D3DFORMAT format = D3DFMT_X8R8G8B8)
    {
        m_window = MakeWindow(windowed ? kWindowedStyle : kFullscreenStyle, width, height);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
        // Kept in a member because the device loss test hands the same parameters to Reset. The
        // back-buffer format is put in afterwards, since the shared helper is not given one.
        m_parameters = Parameters(m_window, windowed, width, height);
        m_parameters.BackBufferFormat = format;
        ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &m_parameters,
                                      &m_device),
                  D3D_OK);
        ASSERT_EQ(m_device->BeginScene(), D3D_OK);
        Set2D();
    }

    // A windowed device whose frames go straight into its window, or through the FBO.
    void MakeDeviceDrawingInto(bool window, D3DFORMAT format = D3DFMT_X8R8G8B8)
    {
        // The switch is set before the device exists, so it already holds when the back end picks
        // its target. The check after the creation makes sure that the wanted path is really the
        // one under test; otherwise both parameter values could quietly test the same path.
        D3D8GLBackend::SetWindowDrawingDisabled(!window);
        ASSERT_NO_FATAL_FAILURE(MakeDevice(true, kWidth, kHeight, format));
        ASSERT_EQ(Backend().DrawsIntoWindow(), window);
    }

    // The cast relies on SetUp having selected the default back end, GL. It needs a created
    // device, so it is of no use before MakeDevice.
    D3D8GLBackend& Backend() { return static_cast<D3D8GLBackend&>(m_device->Backend()); }

    // Pre-transformed, unlit, uncull'd, no depth, the stage passing the vertex colour.
    void Set2D()
    {
        // Called again after Reset and wherever a test wants to return from its own stage setup.
        // It covers just these states: blending, the alpha test, bound textures, filters and the
        // stages above 0 keep whatever they were last given.
        m_device->SetRenderState(D3DRS_LIGHTING, 0);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // Direct3D starts stage 0 as texture times current colour. Selecting the diffuse argument
        // makes the output exactly the vertex colour, so an expected pixel can be read straight
        // from the vertices of the draw.
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }

    // Clears colour and leaves depth and stencil as they are; tests that need those cleared call
    // Clear themselves. It reaches only as far as the current viewport, so after SetViewport it is
    // a partial clear.
    void ClearAll(D3DCOLOR color) { ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK); }

    // Draws with pixel coordinates and no matrices. The corners go top left, top right, bottom
    // left, bottom right, the order in which a strip of two triangles fills a rectangle; the first
    // triangle is clockwise on screen, and a strip counts as having the winding of its first. With
    // whole-number edges the quad covers left to right - 1 and top to bottom - 1. It leaves
    // kTLColor selected, which some tests use for a following draw of their own.
    void Quad(float left, float top, float right, float bottom, D3DCOLOR color, float z = 0.0f)
    {
        const TLVertex v[4] = {{left, top, z, 1.0f, color},
                               {right, top, z, 1.0f, color},
                               {left, bottom, z, 1.0f, color},
                               {right, bottom, z, 1.0f, color}};
        m_device->SetVertexShader(kTLColor);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)), D3D_OK);
    }

    // Stretches the whole texture over the rectangle, with (0, 0) at the top left. The vertices
    // are white, so a stage that multiplies texture and diffuse shows the texels unchanged. The
    // texture and the stage states are the caller's to set.
    void TexturedQuad(float left, float top, float right, float bottom)
    {
        const TLTexturedVertex v[4] = {{left, top, 0.0f, 1.0f, 0xFFFFFFFF, 0.0f, 0.0f},
                                       {right, top, 0.0f, 1.0f, 0xFFFFFFFF, 1.0f, 0.0f},
                                       {left, bottom, 0.0f, 1.0f, 0xFFFFFFFF, 0.0f, 1.0f},
                                       {right, bottom, 0.0f, 1.0f, 0xFFFFFFFF, 1.0f, 1.0f}};
        m_device->SetVertexShader(kTLTextured);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLTexturedVertex)), D3D_OK);
    }

    // The back buffer as the program sees it, through its lockable surface.
    std::vector<D3DCOLOR> ReadBack()
    {
        // GetRenderTarget hands out a reference of its own, given back at the end. Locking the
        // surface makes the back end deliver what has been drawn so far, so this works in the
        // middle of a scene and drawing may go on afterwards.
        IDirect3DSurface8* surface = nullptr;
        EXPECT_EQ(m_device->GetRenderTarget(&surface), D3D_OK);
        D3DSURFACE_DESC desc{};
        surface->GetDesc(&desc);
        D3DLOCKED_RECT locked{};
        std::vector<D3DCOLOR> pixels;
        // If the lock fails the result stays empty. The next At then throws from the vector's
        // range check, so the test fails rather than comparing made-up pixels.
        if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            pixels.resize(static_cast<size_t>(desc.Width) * desc.Height);
            for (UINT y = 0; y < desc.Height; ++y) {
                // Rows are copied one at a time because Pitch, the distance between rows in the
                // locked memory, may be larger than the width times 4. Four bytes per pixel hold
                // for both back-buffer formats used here, X8R8G8B8 and A8R8G8B8.
                std::memcpy(&pixels[static_cast<size_t>(y) * desc.Width],
                            static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                            desc.Width * 4u);
            }
            surface->UnlockRect();
        }
        surface->Release();
        // At needs the row length to find a pixel. It is that of the latest reading, so pixels
        // from two readings can be mixed only while the back buffer keeps its size, as it does
        // within each test.
        m_readWidth = desc.Width;
        return pixels;
    }

    // The offset is y * width + x, with row 0 at the top: in a back buffer 160 wide, (10, 2) is
    // element 330. A position past the end throws, but an x beyond the row would run on into the
    // next one.
    D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, UINT x, UINT y) const
    {
        return pixels.at(static_cast<size_t>(y) * m_readWidth + x);
    }

    // Creates a texture of one level and fills it with the given bytes; the caller owns the
    // returned reference. The bytes are copied as a single block, so they must be laid out just as
    // the locked level is, row after row at its pitch. The managed pool keeps a copy in system
    // memory, which lets a texture outlive a Reset.
    IDirect3DTexture8* MakeTexture(UINT width, UINT height, D3DFORMAT format, const std::vector<uint8_t>& bytes)
    {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(D3DXCreateTexture(m_device, width, height, 1, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
        if (texture == nullptr) {
            return nullptr;
        }
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        std::memcpy(locked.pBits, bytes.data(), bytes.size());
        texture->UnlockRect(0);
        return texture;
    }

    // Assembles the text and creates a pixel shader from the resulting tokens. When either step
    // fails the handle stays 0, which SetPixelShader takes as no shader at all, so callers check
    // for 0 to avoid testing the texture stages by mistake. The assembler's message is printed
    // with the failure.
    DWORD CreateShader(const char* text)
    {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), 0, nullptr, &code, &errors), D3D_OK)
            << (errors != nullptr ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        DWORD handle = 0;
        if (code != nullptr) {
            EXPECT_EQ(m_device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &handle),
                      D3D_OK);
            // The token buffer is needed only during CreatePixelShader; both buffers belong to
            // this function and are released before it returns.
            code->Release();
        }
        if (errors != nullptr) {
            errors->Release();
        }
        return handle;
    }

    std::u16string m_className;
    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
    HWND m_window = nullptr;
    D3DPRESENT_PARAMETERS m_parameters{};
    UINT m_readWidth = 0;
};

TEST_F(D3D8GLBackendTest, ClearFillsTheViewportOnly)
{
    // The first clear runs with the default viewport, the whole back buffer, and so gives the
    // surroundings a known colour. The second one must then stop at the viewport: starting at (40,
    // 30) with 80 x 60 pixels, it covers columns 40 to 119 and rows 30 to 89. The probes sit on
    // both sides of those limits.
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    ClearAll(0xFFFF0000);
    const D3DVIEWPORT8 viewport{40, 30, 80, 60, 0.0f, 1.0f};
    ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
    ClearAll(0xFF00FF00);
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 10, 10), 0xFF0000, "outside, top left");
    ExpectColor(At(pixels, 40, 30), 0x00FF00, "the viewport's first pixel");
    ExpectColor(At(pixels, 119, 89), 0x00FF00, "the viewport's last pixel");
    ExpectColor(At(pixels, 120, 89), 0xFF0000, "right of the viewport");
    ExpectColor(At(pixels, 119, 90), 0xFF0000, "below the viewport");
}

TEST_F(D3D8GLBackendTest, PretransformedQuadKeepsItsColourAndDirect3DsPixelCentres)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    ClearAll(0xFF000000);
    // Edges on half pixels: Direct3D's pixel centres are the integers, so the quad covers the
    // pixels 11..20 both ways; GL's own centres would give 10..19.
    ASSERT_NO_FATAL_FAILURE(Quad(10.5f, 10.5f, 20.5f, 20.5f, 0xFF2040C0));
    // The shapes do not overlap: the triangle's long edge runs along x + y = 150, and this quad's
    // nearest corner has 100 + 60 = 160. The black probes around the quad are therefore not
    // disturbed by the triangle.
    ASSERT_NO_FATAL_FAILURE(Quad(100.0f, 60.0f, 130.0f, 90.0f, 0xFF30A050));
    // A coloured triangle: red, green and blue corners.
    const TLVertex triangle[3] = {{40.0f, 10.0f, 0.0f, 1.0f, 0xFFFF0000},
                                  {140.0f, 10.0f, 0.0f, 1.0f, 0xFF00FF00},
                                  {40.0f, 110.0f, 0.0f, 1.0f, 0xFF0000FF}};
    // The vertex format is still the one that Quad selected. The expected corner colours come from
    // linear interpolation: at (41, 11), one pixel of 100 towards green and one towards blue, red
    // is 0.98 * 255 = 250 = 0xFA and the other two are 0.01 * 255 = 3.
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(TLVertex)), D3D_OK);
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 15, 15), 0x2040C0, "inside: bytes B, G, R, A");
    ExpectColor(At(pixels, 10, 15), 0x000000, "left edge pixel");
    ExpectColor(At(pixels, 11, 15), 0x2040C0, "first pixel");
    ExpectColor(At(pixels, 20, 15), 0x2040C0, "last pixel");
    ExpectColor(At(pixels, 21, 15), 0x000000, "right of it");
    ExpectColor(At(pixels, 15, 10), 0x000000, "top edge pixel");
    ExpectColor(At(pixels, 15, 20), 0x2040C0, "bottom pixel");
    ExpectColor(At(pixels, 15, 21), 0x000000, "below it");
    // Edges on whole pixels: the top-left rule keeps the top row and the left column and leaves
    // the bottom and right ones: columns 100..129, rows 60..89.
    ExpectColor(At(pixels, 115, 59), 0x000000, "above the whole-pixel quad");
    ExpectColor(At(pixels, 115, 60), 0x30A050, "its top row");
    ExpectColor(At(pixels, 115, 89), 0x30A050, "its bottom row");
    ExpectColor(At(pixels, 115, 90), 0x000000, "below it");
    ExpectColor(At(pixels, 99, 75), 0x000000, "left of it");
    ExpectColor(At(pixels, 100, 75), 0x30A050, "its left column");
    ExpectColor(At(pixels, 129, 75), 0x30A050, "its right column");
    ExpectColor(At(pixels, 130, 75), 0x000000, "right of it");
    ExpectColor(At(pixels, 41, 11), 0xFA0303, "red corner");
    ExpectColor(At(pixels, 137, 11), 0x05F703, "green corner");
    ExpectColor(At(pixels, 41, 107), 0x0503F7, "blue corner");
}

TEST_F(D3D8GLBackendTest, TexturesKeepTheirTopLeftAndByteOrder)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    // 2 x 2, top row first: red, green / blue, grey; A8R8G8B8 lies in memory as B, G, R, A.
    const std::vector<uint8_t> argb = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF,
                                       0xFF, 0x00, 0x00, 0xFF, 0x80, 0x80, 0x80, 0xFF};
    // A8L8 as the renderer writes 8-bit alpha pictures: L = 255, A = the value; bytes L, A.
    const std::vector<uint8_t> a8l8 = {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF};
    // The two textures differ in bytes per texel, 4 against 2, so a swapped byte order or a wrong
    // row length in either format would show up as another colour in one of the four texels.
    IDirect3DTexture8* texture = MakeTexture(2, 2, D3DFMT_A8R8G8B8, argb);
    IDirect3DTexture8* alpha = MakeTexture(2, 2, D3DFMT_A8L8, a8l8);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(alpha, nullptr);
    ClearAll(0xFF0000FF);
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // The quad is 64 pixels wide over two texels, so each texel covers 32 x 32 pixels; the probes
    // at 16 and 48 are the texel centres, far from any edge that filtering could soften.
    ASSERT_NO_FATAL_FAILURE(TexturedQuad(0.0f, 0.0f, 64.0f, 64.0f));
    // The alpha picture over blue, blended: opaque texels white, clear ones let the blue through.
    m_device->SetTexture(0, alpha);
    // Set2D had the alpha come from the vertex, which is opaque. Blending must use the picture's
    // own alpha: with 255 the white of the L channel replaces the blue, with 0 the blue stays.
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    ASSERT_NO_FATAL_FAILURE(TexturedQuad(80.0f, 0.0f, 144.0f, 64.0f));
    // Taken off the stage before the references are given back, so the device no longer holds it
    // when the test releases its own.
    m_device->SetTexture(0, nullptr);
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 16, 16), 0xFF0000, "top left texel");
    ExpectColor(At(pixels, 48, 16), 0x00FF00, "top right texel");
    ExpectColor(At(pixels, 16, 48), 0x0000FF, "bottom left texel");
    ExpectColor(At(pixels, 48, 48), 0x808080, "bottom right texel");
    ExpectColor(At(pixels, 96, 16), 0xFFFFFF, "opaque alpha texel");
    ExpectColor(At(pixels, 128, 16), 0x0000FF, "clear alpha texel");
    ExpectColor(At(pixels, 96, 48), 0x0000FF, "clear alpha texel below");
    ExpectColor(At(pixels, 128, 48), 0xFFFFFF, "opaque alpha texel below");
    texture->Release();
    alpha->Release();
}

TEST_F(D3D8GLBackendTest, TexturesFirstUploadedInOneDrawStayOnTheirOwnStages)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    // The black texture was never locked, so the draw itself uploads it: that upload must not
    // take the first stage's unit.
    IDirect3DTexture8* red = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0x00, 0x00, 0xFF, 0xFF});
    IDirect3DTexture8* black = nullptr;
    ASSERT_EQ(D3DXCreateTexture(m_device, 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &black), D3D_OK);
    ASSERT_NE(red, nullptr);
    ClearAll(0xFF000000);
    m_device->SetTexture(0, red);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTexture(1, black);
    // A stage reads the coordinate set of its own number by default, and these vertices carry only
    // set 0. Without this, stage 1 would read coordinates that the quad does not have.
    m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    // Red plus black is red. Had the upload of the black texture replaced the one on the first
    // unit, both stages would read black and the pixel would be black.
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    ASSERT_NO_FATAL_FAILURE(TexturedQuad(0.0f, 0.0f, 32.0f, 32.0f));
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m_device->SetTexture(1, nullptr);
    m_device->SetTexture(0, nullptr);
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 16, 16), 0xFF0000, "red on the first stage, plus black on the second");
    red->Release();
    black->Release();
}

TEST_F(D3D8GLBackendTest, TextureTransformScrollsTheCoordinates)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    // 2 x 1: red | green, scrolled by half its width, wrapping.
    const std::vector<uint8_t> texels = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF};
    IDirect3DTexture8* texture = MakeTexture(2, 1, D3DFMT_A8R8G8B8, texels);
    ASSERT_NE(texture, nullptr);
    D3DMATRIX scroll{};
    scroll.m[0][0] = scroll.m[1][1] = scroll.m[2][2] = scroll.m[3][3] = 1.0f;
    // With two coordinates per vertex, Direct3D extends them to (u, v, 1), so a shift belongs in
    // the third row, not in the fourth as in a position matrix. Here u grows by 0.5: the pixel at
    // a quarter of the width reads 0.75, green, and the one at three quarters reads 1.25, which
    // wraps to 0.25, red.
    scroll.m[2][0] = 0.5f;
    ASSERT_EQ(m_device->SetTransform(D3DTS_TEXTURE0, &scroll), D3D_OK);
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ClearAll(0xFF000000);
    // Drawn with the matrix set but the transform flags still off, so this quad also checks that
    // the matrix alone has no effect.
    ASSERT_NO_FATAL_FAILURE(TexturedQuad(0.0f, 0.0f, 64.0f, 32.0f));
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    ASSERT_NO_FATAL_FAILURE(TexturedQuad(0.0f, 40.0f, 64.0f, 72.0f));
    m_device->SetTexture(0, nullptr);
    texture->Release();
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 16, 16), 0xFF0000, "unscrolled left");
    ExpectColor(At(pixels, 48, 16), 0x00FF00, "unscrolled right");
    ExpectColor(At(pixels, 16, 56), 0x00FF00, "scrolled left");
    ExpectColor(At(pixels, 48, 56), 0xFF0000, "scrolled right");
}

TEST_F(D3D8GLBackendTest, BlendingAndAlphaTest)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    // One row is one draw: the blend factors, the alpha test and the colour expected where the
    // quad lies over the blue clear. Each loop pass sets all of these states again, so no row
    // depends on the one before.
    struct Case {
        const char* name;
        DWORD source, destination;
        bool alphaTest;
        DWORD alphaFunc, alphaRef;
        D3DCOLOR expected;
    };
    // A half-transparent red (alpha 0x80) over blue.
    const Case cases[] = {
        {"no blending", D3DBLEND_ONE, D3DBLEND_ZERO, false, D3DCMP_ALWAYS, 0, 0xFF0000},
        {"source alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, D3DCMP_ALWAYS, 0, 0x80007F},
        {"additive", D3DBLEND_ONE, D3DBLEND_ONE, false, D3DCMP_ALWAYS, 0, 0xFF00FF},
        {"multiply", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, false, D3DCMP_ALWAYS, 0, 0x000000},
        {"alpha test passes", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true, D3DCMP_GREATEREQUAL, 0x80, 0x80007F},
        {"alpha test rejects", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true, D3DCMP_GREATER, 0x80, 0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A clear ignores blending and the alpha test, so the background is the full blue even
        // though the states of the previous row are still set.
        ClearAll(0xFF0000FF);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        m_device->SetRenderState(D3DRS_SRCBLEND, c.source);
        m_device->SetRenderState(D3DRS_DESTBLEND, c.destination);
        m_device->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaTest ? 1 : 0);
        m_device->SetRenderState(D3DRS_ALPHAFUNC, c.alphaFunc);
        m_device->SetRenderState(D3DRS_ALPHAREF, c.alphaRef);
        // The alpha of 0x80 is 128 / 255 = 0.502. Under source alpha, red becomes 255 * 0.502 =
        // 128 = 0x80 and the blue behind it 255 * 0.498 = 127 = 0x7F. The same 0x80 is also the
        // reference of the alpha test, so GREATEREQUAL passes on equality and GREATER rejects.
        ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 80.0f, 60.0f, 0x80FF0000));
        const auto pixels = ReadBack();
        ExpectColor(At(pixels, 40, 30), c.expected, "inside");
        ExpectColor(At(pixels, 120, 90), 0x0000FF, "outside");
    }
}

TEST_F(D3D8GLBackendTest, CullModesAgainstScreenWinding)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    // Only the XYZ half of the test uses the matrix. It maps the same pixel coordinates to the
    // same places as the pretransformed vertices, including the turned y axis, so both halves
    // share their triangles and expectations.
    const D3DMATRIX ortho = Ortho2D(static_cast<float>(kWidth), static_cast<float>(kHeight));
    m_device->SetTransform(D3DTS_PROJECTION, &ortho);
    struct Case {
        DWORD mode;
        bool clockwiseDrawn;
        bool counterClockwiseDrawn;
    };
    // The mode names the winding that is thrown away: D3DCULL_CW removes clockwise triangles. The
    // value 0 is not one of the D3DCULL constants and is expected to cull nothing, like
    // D3DCULL_NONE.
    const Case cases[] = {
        {0, true, true}, {D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (bool pretransformed : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (pretransformed ? "XYZRHW" : "XYZ") << " cull " << c.mode);
            ClearAll(0xFF000000);
            m_device->SetRenderState(D3DRS_CULLMODE, c.mode);
            // On screen, y down: right then down-left is clockwise.
            const float corners[2][3][2] = {{{10, 10}, {70, 10}, {10, 70}}, {{90, 10}, {90, 70}, {150, 10}}};
            // The second triangle goes down first and then up to the right, which is
            // counter-clockwise on screen. Both are drawn with the same states, so one reading
            // shows which of the two was culled.
            for (const auto& triangle : corners) {
                if (pretransformed) {
                    TLVertex v[3];
                    for (int i = 0; i < 3; ++i) {
                        v[i] = {triangle[i][0], triangle[i][1], 0.0f, 1.0f, 0xFF00FF00};
                    }
                    m_device->SetVertexShader(kTLColor);
                    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]), D3D_OK);
                } else {
                    XYZVertex v[3];
                    for (int i = 0; i < 3; ++i) {
                        v[i] = {triangle[i][0], triangle[i][1], 0.0f, 0xFF00FF00};
                    }
                    m_device->SetVertexShader(kXYZColor);
                    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]), D3D_OK);
                }
            }
            const auto pixels = ReadBack();
            ExpectColor(At(pixels, 20, 20), c.clockwiseDrawn ? 0x00FF00 : 0x000000, "clockwise");
            ExpectColor(At(pixels, 100, 20), c.counterClockwiseDrawn ? 0x00FF00 : 0x000000, "counter-clockwise");
        }
    }
}

// The parameter chooses how Direct3D's depth range of 0 to 1 is reached in GL: true through
// ARB_clip_control, false through a correction of the projection matrix. Both must clip and test
// depth alike.
class D3D8GLDepthTest : public D3D8GLBackendTest, public ::testing::WithParamInterface<bool> {};

TEST_P(D3D8GLDepthTest, TheTwoDimensionalProjectionKeepsDirect3DsDepthRange)
{
    // Set before the device is created, so that the back end already finds the extension switched
    // off when it looks for it.
    D3D8GLBackend::SetClipControlDisabled(!GetParam());
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    // A driver may lack the extension, and then the run that needs it has nothing to test. The
    // other run works on any driver, since it does without.
    if (GetParam() && !Backend().HasClipControl()) {
        GTEST_SKIP() << "no ARB_clip_control";
    }
    EXPECT_EQ(Backend().HasClipControl(), GetParam());
    const D3DMATRIX ortho = Ortho2D(static_cast<float>(kWidth), static_cast<float>(kHeight));
    m_device->SetTransform(D3DTS_PROJECTION, &ortho);
    // Twenty pixels wide and forty high, so the calls below fill neighbouring columns and each can
    // be probed ten pixels in. The assertion inside leaves only this lambda, not the test.
    auto quad = [&](float left, float z, D3DCOLOR color) {
        const XYZVertex v[4] = {{left, 0.0f, z, color},
                                {left + 20.0f, 0.0f, z, color},
                                {left, 40.0f, z, color},
                                {left + 20.0f, 40.0f, z, color}};
        m_device->SetVertexShader(kXYZColor);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    };
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    // Clip volume: z in -1000..0 is drawn, z > 0 is not (depth = -z / 1000).
    quad(0.0f, 10.0f, 0xFFFF0000);
    // The quad before this one has a depth of -0.01. GL's own range reaches down to -1 and would
    // show it, so its staying black proves that the range was converted. This one has 0.01 and
    // must appear.
    quad(20.0f, -10.0f, 0xFF00FF00);
    quad(40.0f, 0.0f, 0xFF00FF00);     // the near plane
    quad(60.0f, -999.0f, 0xFF00FF00);  // almost at the far plane
    // At a depth of 1.001 it is just outside, while the quad before it at 0.999 is just inside:
    // together they fix the far plane to within a thousandth.
    quad(80.0f, -1001.0f, 0xFFFF0000); // beyond it
    // Depth test, LESSEQUAL by default: nearer wins whatever the order.
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // The three quads share one place with depths 0.5, 0.1 and 0.8. The second passes because it
    // is nearer, the third fails against the stored 0.1, so green remains. The quads before this
    // were drawn with depth off and in other columns, so here the buffer still holds the cleared
    // 1.
    quad(100.0f, -500.0f, 0xFFFF0000);
    quad(100.0f, -100.0f, 0xFF00FF00);
    quad(100.0f, -800.0f, 0xFF0000FF);
    // Without depth writes the next quad leaves the buffer as it was.
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    // This one passes at 0.3 but does not store its depth. The next, at 0.6, is then compared with
    // the cleared 1 and covers it; had 0.3 been stored, the pixel would have stayed blue.
    quad(120.0f, -300.0f, 0xFF0000FF);
    quad(120.0f, -600.0f, 0xFF00FF00);
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 10, 20), 0x000000, "z = +10 is outside");
    ExpectColor(At(pixels, 30, 20), 0x00FF00, "z = -10 is inside");
    ExpectColor(At(pixels, 50, 20), 0x00FF00, "z = 0");
    ExpectColor(At(pixels, 70, 20), 0x00FF00, "z = -999");
    ExpectColor(At(pixels, 90, 20), 0x000000, "z = -1001");
    ExpectColor(At(pixels, 110, 20), 0x00FF00, "the nearest of three");
    ExpectColor(At(pixels, 130, 20), 0x00FF00, "no depth write");
}

INSTANTIATE_TEST_SUITE_P(ClipControlOrFixup, D3D8GLDepthTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ClipControl" : "ProjectionFixup"; });

TEST_F(D3D8GLBackendTest, StencilMasksWhereTheShapeWasDrawn)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    // Depth is left out of the clear because Set2D has switched the depth test off. The stencil
    // starts at 0, which the counting below relies on.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0), D3D_OK);
    // Two overlapping shapes counted into the stencil, without colour.
    m_device->SetRenderState(D3DRS_STENCILENABLE, 1);
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    // With the next quad this leaves counts of 1 in columns 0 to 39, 2 in 40 to 79, 1 in 80 to 119
    // and 0 elsewhere, in the upper 60 rows. The colour is red so that a failing write mask would
    // be visible.
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 80.0f, 60.0f, 0xFFFF0000));
    ASSERT_NO_FATAL_FAILURE(Quad(40.0f, 0.0f, 120.0f, 60.0f, 0xFFFF0000));
    // Saturating decrement: 0 stays 0, 2 becomes 1, 1 becomes 0.
    m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT);
    // Lowers the whole target by one. Only the twice-counted columns 40 to 79 are left at 1; a
    // decrement that wrapped instead of stopping at 0 would give 255 in the untouched areas.
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 160.0f, 120.0f, 0xFFFF0000));
    m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // From here on the stencil is only compared, since KEEP leaves the counts alone. The green
    // quad covers the whole target and passes where the count equals 1, so its shape is the
    // overlap of the two counted quads.
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    m_device->SetRenderState(D3DRS_STENCILREF, 1);
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 160.0f, 120.0f, 0xFF00FF00));
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    m_device->SetRenderState(D3DRS_STENCILREF, 0);
    // The mask applies to both sides: the count 1 and the reference 0 both become 0 under 0xFE, so
    // NOTEQUAL fails everywhere. Without the mask the blue quad would cover the green overlap.
    m_device->SetRenderState(D3DRS_STENCILMASK, 0xFE); // the low bit is masked out: nothing passes
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 160.0f, 120.0f, 0xFF0000FF));
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 20, 30), 0x000000, "counted once");
    ExpectColor(At(pixels, 60, 30), 0x00FF00, "counted twice");
    ExpectColor(At(pixels, 100, 30), 0x000000, "counted once");
    ExpectColor(At(pixels, 140, 100), 0x000000, "never counted");
}

TEST_F(D3D8GLBackendTest, CaptureRoundTripThroughATexture)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    ClearAll(0xFF000000);
    // Four quarters of different colours, so a copy that is mirrored, turned or upside down puts a
    // wrong colour under at least two probes.
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 80.0f, 60.0f, 0xFFFF0000));
    ASSERT_NO_FATAL_FAILURE(Quad(80.0f, 0.0f, 160.0f, 60.0f, 0xFF00FF00));
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 60.0f, 80.0f, 120.0f, 0xFF0000FF));
    ASSERT_NO_FATAL_FAILURE(Quad(80.0f, 60.0f, 160.0f, 120.0f, 0xFFFFFF00));
    // Inside the scene, with the draws still pending.
    IDirect3DSurface8* backBuffer = nullptr;
    ASSERT_EQ(m_device->GetRenderTarget(&backBuffer), D3D_OK);
    IDirect3DTexture8* capture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(m_device, kWidth, kHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &capture), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(capture->GetSurfaceLevel(0, &level), D3D_OK);
    // Null rectangles mean the whole surface on both sides. Source and target have the same size,
    // so the triangle filter has nothing to scale. The surface references were needed just for
    // this call; the texture itself stays alive through its own reference.
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, backBuffer, nullptr, nullptr,
                                         D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 0),
              D3D_OK);
    level->Release();
    backBuffer->Release();

    // Grey is in none of the quarters. Once the back buffer is overwritten, the four colours can
    // come back only from the texture.
    ClearAll(0xFF808080);
    m_device->SetTexture(0, capture);
    // The second argument is left at its default, the current colour, which in stage 0 is the
    // diffuse colour. That is white here, so the texels come out unchanged.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Pixel centres are whole numbers, so a texture drawn at its own size is sampled on the
    // borders between texels and linear filtering averages neighbours. The probes are in the
    // middle of the quarters, where the neighbours are equal.
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    ASSERT_NO_FATAL_FAILURE(TexturedQuad(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)));
    m_device->SetTexture(0, nullptr);
    capture->Release();
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 40, 30), 0xFF0000, "top left");
    ExpectColor(At(pixels, 120, 30), 0x00FF00, "top right");
    ExpectColor(At(pixels, 40, 90), 0x0000FF, "bottom left");
    ExpectColor(At(pixels, 120, 90), 0xFFFF00, "bottom right");
}

// A copy of the back buffer into a texture stays on the graphics card where a plain copy serves
// (8-bit formats, no resampling); it must leave in the texture, and show when drawn, the picture
// the copy through memory leaves, whatever the frames are drawn into.
struct DeviceCopyCase {
    // Becomes the name of the test instance, so it may hold only letters, digits and underscores
    // and must be different in each case.
    const char* name;
    // True when frames are drawn straight into the window, false for the FBO; the two formats
    // below are those of the source and the target of the copy.
    bool window;
    D3DFORMAT backBuffer;
    D3DFORMAT texture;
};

// Copies the same picture once on the graphics card and once through memory and compares the
// results, first as drawn and then as texels. The back end's copy counter proves which way each
// copy took. Order matters: Drawn overwrites the back buffer, so both copies have to be made
// before it, and locking a texture comes last.
class D3D8GLDeviceCopyTest : public D3D8GLBackendTest, public ::testing::WithParamInterface<DeviceCopyCase> {
protected:
    // The back buffer's rectangle into the texture's, through the card or through memory.
    void Copy(IDirect3DTexture8* texture, const RECT* from, const RECT* to, bool onCard)
    {
        // The switch is set for this single copy and cleared again afterwards, so other copies are
        // not affected.
        D3D8GLBackend::SetDeviceCopyDisabled(!onCard);
        const uint32_t before = Backend().DeviceCopyCount();
        IDirect3DSurface8* backBuffer = nullptr;
        IDirect3DSurface8* level = nullptr;
        ASSERT_EQ(m_device->GetRenderTarget(&backBuffer), D3D_OK);
        ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
        EXPECT_EQ(D3DXLoadSurfaceFromSurface(level, nullptr, to, backBuffer, nullptr, from,
                                             D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 0),
                  D3D_OK);
        level->Release();
        backBuffer->Release();
        D3D8GLBackend::SetDeviceCopyDisabled(false);
        // The counter rises by one for a copy on the card and stays put for one through memory.
        // Without this check a fallback to memory would go unnoticed, because the two pictures
        // would then agree trivially.
        EXPECT_EQ(Backend().DeviceCopyCount(), before + (onCard ? 1u : 0u));
    }

    // What the texels mean: the X byte of X8R8G8B8 holds nothing.
    static std::vector<uint8_t> Texels(IDirect3DTexture8* texture)
    {
        // Returns the bytes of level 0 as the program would see them by locking it. A failed lock
        // gives an empty vector.
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        D3DLOCKED_RECT locked{};
        std::vector<uint8_t> texels;
        if (texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            const auto* bits = static_cast<const uint8_t*>(locked.pBits);
            texels.assign(bits, bits + static_cast<size_t>(locked.Pitch) * desc.Height);
            texture->UnlockRect(0);
        }
        // In the memory order B, G, R, X the unused byte is the fourth of each texel, at 3, 7, 11
        // and so on. The two ways of copying may leave different values there, so it is set to 0
        // before the comparison. For A8R8G8B8 the same byte is the alpha and must agree.
        if (desc.Format == D3DFMT_X8R8G8B8)
            for (size_t i = 3; i < texels.size(); i += 4)
                texels[i] = 0;
        return texels;
    }

    // The texture over the whole back buffer, colour and alpha as they are.
    std::vector<D3DCOLOR> Drawn(IDirect3DTexture8* texture)
    {
        // Shows the texture at its own size and returns the picture. Blending is off in this test,
        // so the alpha does not alter the colour. Set2D at the end returns the stage to the vertex
        // colour, which the pattern of the next round needs; the point filters stay set.
        ClearAll(0xFF000000);
        m_device->SetTexture(0, texture);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        TexturedQuad(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight));
        m_device->SetTexture(0, nullptr);
        Set2D();
        return ReadBack();
    }
};

TEST_P(D3D8GLDeviceCopyTest, TheCopyOnTheCardGivesThePictureOfTheCopyThroughMemory)
{
    const DeviceCopyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeDeviceDrawingInto(c.window, c.backBuffer));
    // No two quarters alike, and alphas the back buffer may or may not keep.
    const auto pattern = [this] {
        // Drawn unblended, so the alphas go into the back buffer as given, if its format keeps
        // any. The small white mark near the top left breaks the symmetry inside a quarter, which
        // makes a shifted or mirrored copy visible.
        ClearAll(0xFF000000);
        Quad(0.0f, 0.0f, 80.0f, 60.0f, 0x80FF0000);
        Quad(80.0f, 0.0f, 160.0f, 60.0f, 0x4000FF00);
        Quad(0.0f, 60.0f, 80.0f, 120.0f, 0xFF0000FF);
        Quad(80.0f, 60.0f, 160.0f, 120.0f, 0x20FFFF00);
        Quad(10.0f, 5.0f, 30.0f, 15.0f, 0xFFFFFFFF);
    };
    // Both textures start as grey, 0x77 in each byte. A partial copy must leave the texels outside
    // its target rectangle at this value, and the comparison of the texels covers them too.
    const std::vector<uint8_t> grey(static_cast<size_t>(kWidth) * kHeight * 4, 0x77);
    // The rectangles are left, top, right, bottom. In the partial case both are 80 x 60, so the
    // picture moves by (20, 40) without being resampled; `whole` passes null pointers instead of
    // rectangles.
    struct Rects {
        const char* name;
        RECT from, to;
        bool whole;
    };
    for (const Rects& r :
         {Rects{"whole", {}, {}, true}, Rects{"a part into a part", {20, 10, 100, 70}, {40, 50, 120, 110}, false}}) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(pattern());
        IDirect3DTexture8* onCard = MakeTexture(kWidth, kHeight, c.texture, grey);
        IDirect3DTexture8* throughMemory = MakeTexture(kWidth, kHeight, c.texture, grey);
        ASSERT_NE(onCard, nullptr);
        ASSERT_NE(throughMemory, nullptr);
        ASSERT_NO_FATAL_FAILURE(Copy(onCard, r.whole ? nullptr : &r.from, r.whole ? nullptr : &r.to, true));
        ASSERT_NO_FATAL_FAILURE(Copy(throughMemory, r.whole ? nullptr : &r.from, r.whole ? nullptr : &r.to, false));
        // The pixel probe first, while the card's copy has not been read back.
        const auto shownOnCard = Drawn(onCard);
        const auto shownThroughMemory = Drawn(throughMemory);
        // The loop below indexes both vectors with one counter, so unequal sizes have to stop the
        // test first.
        ASSERT_EQ(shownOnCard.size(), shownThroughMemory.size());
        size_t differing = 0;
        // Counts pixels rather than reporting each, and leaves out the top byte. Unlike
        // ExpectColor it allows no tolerance: a copy of 8-bit channels without scaling has nothing
        // to round.
        for (size_t i = 0; i < shownOnCard.size(); ++i)
            differing += (shownOnCard[i] & 0xFFFFFF) != (shownThroughMemory[i] & 0xFFFFFF) ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "pixels drawn differently";
        // The comparison alone would also pass if both copies were empty. In the whole copy two
        // known places, the white mark and the yellow quarter, show that the picture really
        // arrived.
        if (r.whole) {
            ExpectColor(At(shownOnCard, 20, 10), 0xFFFFFF, "the white mark, top left");
            ExpectColor(At(shownOnCard, 120, 90), 0xFFFF00, "bottom right");
        }
        EXPECT_EQ(Texels(onCard), Texels(throughMemory)) << "the CPU copies";
        onCard->Release();
        throughMemory->Release();
    }
}

INSTANTIATE_TEST_SUITE_P(
    TargetsAndFormats, D3D8GLDeviceCopyTest,
    ::testing::Values(DeviceCopyCase{"WindowIntoX8", true, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8},
                      DeviceCopyCase{"WindowIntoA8", true, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
                      DeviceCopyCase{"FboIntoA8", false, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
                      DeviceCopyCase{"FboWithAlphaIntoA8", false, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
                      DeviceCopyCase{"FboWithAlphaIntoX8", false, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}),
    [](const ::testing::TestParamInfo<DeviceCopyCase>& info) { return std::string(info.param.name); });

// Frames go straight into a window that matches the back buffer, else into the FBO; both must
// give the same picture, the same way up.
class D3D8GLTargetTest : public D3D8GLBackendTest, public ::testing::WithParamInterface<bool> {};

TEST_P(D3D8GLTargetTest, BothTargetsGiveTheSamePicture)
{
    // Set before MakeDevice for the same reason as in MakeDeviceDrawingInto, and checked after it.
    D3D8GLBackend::SetWindowDrawingDisabled(!GetParam());
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    EXPECT_EQ(Backend().DrawsIntoWindow(), GetParam());
    // Turning a picture upside down reverses the winding of its triangles. Since GL counts rows
    // from the bottom, a target that handles this differently would drop the clockwise quad or
    // show the counter-clockwise triangle, and culling makes that visible.
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // The second round repeats the frame after a Present, which touches the window and GL state.
    // The target must be the same one as before and the picture must not change.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame == 0 ? "first frame" : "after a Present");
        ClearAll(0xFF000000);
        ASSERT_NO_FATAL_FAILURE(Quad(10.5f, 10.5f, 20.5f, 20.5f, 0xFF2040C0)); // clockwise: drawn
        const TLVertex counterClockwise[3] = {{40.0f, 10.0f, 0.0f, 1.0f, 0xFFFFFFFF},
                                              {40.0f, 50.0f, 0.0f, 1.0f, 0xFFFFFFFF},
                                              {80.0f, 10.0f, 0.0f, 1.0f, 0xFFFFFFFF}};
        m_device->SetVertexShader(kTLColor);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counterClockwise, sizeof(TLVertex)), D3D_OK);
        ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 100.0f, 160.0f, 120.0f, 0xFF00FF00));
        const auto pixels = ReadBack();
        ExpectColor(At(pixels, 11, 11), 0x2040C0, "the quad's first pixel");
        ExpectColor(At(pixels, 10, 11), 0x000000, "left of it");
        ExpectColor(At(pixels, 45, 15), 0x000000, "culled");
        ExpectColor(At(pixels, 80, 110), 0x00FF00, "bottom strip");
        ExpectColor(At(pixels, 80, 90), 0x000000, "above the strip");
        ASSERT_EQ(m_device->EndScene(), D3D_OK);
        ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(Backend().DrawsIntoWindow(), GetParam());
        // Opens the scene for the next round, and after the last round leaves one open, which
        // TearDown closes.
        ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    }
}

// Where the two targets could part from Direct3D 8, each rule is probed in both.

TEST_P(D3D8GLTargetTest, AStageReadingAMissingTexturePassesTheCurrentColourOn)
{
    ASSERT_NO_FATAL_FAILURE(MakeDeviceDrawingInto(GetParam()));
    ClearAll(0xFF000000);
    // Stage 0 selects TEXTURE, and nothing is bound: the diffuse colour comes through.
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 40.0f, 40.0f, 0xFF2040C0));
    // Stage 1 adds its missing texture and passes the colour on; stage 2 still halves it.
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // The factor 0x80 is about one half, so 0x20, 0x40 and 0xC0 become 0x10, 0x20 and 0x60. The
    // halving shows that stages after the one without a texture still run, and the unchanged ratio
    // shows that the stage in between added nothing.
    m_device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_CURRENT);
    m_device->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF808080);
    ASSERT_NO_FATAL_FAILURE(Quad(40.0f, 0.0f, 80.0f, 40.0f, 0xFF2040C0));
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 20, 20), 0x2040C0, "stage 0 without its texture");
    ExpectColor(At(pixels, 60, 20), 0x102060, "stage 1 without its texture, stage 2 after it");
}

TEST_P(D3D8GLTargetTest, FogFactorFollowsTheFogModesAndTheProjection)
{
    ASSERT_NO_FATAL_FAILURE(MakeDeviceDrawingInto(GetParam()));
    // The specular colour follows the diffuse one in both vertex types. Its alpha byte is the fog
    // factor when the vertices supply it, with 255 meaning no fog; its red, green and blue are
    // left at 0 here.
    struct SpecularTLVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    };
    struct SpecularVertex {
        float x, y, z;
        D3DCOLOR diffuse, specular;
    };
    // Pixels to NDC, y down, with the projected z = z / 1000: orthographic.
    D3DMATRIX ortho = Ortho2D(static_cast<float>(kWidth), static_cast<float>(kHeight));
    // Replaces the scale of Ortho2D so that z counts upwards away from the viewer: z = 200
    // projects to 0.2. The x and y parts stay as they are.
    ortho.m[2][2] = 1.0f / 1000.0f;
    m_device->SetTransform(D3DTS_PROJECTION, &ortho);
    ClearAll(0xFF000000);
    m_device->SetRenderState(D3DRS_FOGENABLE, 1);
    m_device->SetRenderState(D3DRS_FOGCOLOR, 0xFF00FF00);
    // Render states are 32-bit integers, and the fog limits are floats, so their bit patterns are
    // passed rather than converted numbers.
    m_device->SetRenderState(D3DRS_FOGSTART, FloatToStateBits(0.0f));
    struct Case {
        const char* name;
        DWORD table, vertex;
        bool pretransformed;
        float z, rhw; // z in pixels' units for XYZ, in [0, 1] for XYZRHW
        uint8_t specularAlpha;
        float fogEnd;
        D3DCOLOR expected; // red fogged to green
    };
    // The expected colour is red * f + green * (1 - f). A specular alpha of 0x40 gives 0x40BF00.
    // Linear fog gives f = (end - distance) / (end - start): an eye distance of 50 with an end of
    // 100 gives 0.5, as does a projected z of 0.2 with an end of 0.4. In the pretransformed table
    // case rhw is 0.5, so fog running in w = 2 instead of z would be complete.
    const Case cases[] = {
        {"both modes off, XYZRHW: the specular alpha", D3DFOG_NONE, D3DFOG_NONE, true, 0.5f, 1.0f, 0x80, 100.0f,
         0x808000},
        {"both modes off, XYZ: the specular alpha", D3DFOG_NONE, D3DFOG_NONE, false, 50.0f, 1.0f, 0x40, 100.0f,
         0x40BF00},
        {"vertex fog, XYZRHW: the specular alpha", D3DFOG_NONE, D3DFOG_LINEAR, true, 0.5f, 1.0f, 0xC0, 100.0f,
         0xC03F00},
        {"vertex fog, XYZ: the eye distance", D3DFOG_NONE, D3DFOG_LINEAR, false, 50.0f, 1.0f, 0x00, 100.0f, 0x808000},
        {"table fog, orthographic, XYZRHW: the projected z", D3DFOG_LINEAR, D3DFOG_NONE, true, 0.2f, 0.5f, 0xFF, 0.4f,
         0x808000},
        {"table fog, orthographic, XYZ: the projected z", D3DFOG_LINEAR, D3DFOG_NONE, false, 200.0f, 1.0f, 0xFF, 0.4f,
         0x808000},
    };
    // Each case fills its own strip of 20 columns from left to right, which lets a single reading
    // at the end serve them all: case i is probed at column 20 * i + 10.
    float left = 0.0f;
    for (const Case& c : cases) {
        m_device->SetRenderState(D3DRS_FOGTABLEMODE, c.table);
        m_device->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertex);
        m_device->SetRenderState(D3DRS_FOGEND, FloatToStateBits(c.fogEnd));
        const D3DCOLOR specular = static_cast<D3DCOLOR>(c.specularAlpha) << 24;
        const float right = left + 20.0f;
        // Pretransformed vertices skip the projection, so z is given in the final range of 0 to 1;
        // the other branch gives it in the units that the matrix scales by 1 / 1000.
        if (c.pretransformed) {
            const SpecularTLVertex v[4] = {{left, 10.0f, c.z, c.rhw, 0xFFFF0000, specular},
                                           {right, 10.0f, c.z, c.rhw, 0xFFFF0000, specular},
                                           {left, 50.0f, c.z, c.rhw, 0xFFFF0000, specular},
                                           {right, 50.0f, c.z, c.rhw, 0xFFFF0000, specular}};
            m_device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
            ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK) << c.name;
        } else {
            const SpecularVertex v[4] = {{left, 10.0f, c.z, 0xFFFF0000, specular},
                                         {right, 10.0f, c.z, 0xFFFF0000, specular},
                                         {left, 50.0f, c.z, 0xFFFF0000, specular},
                                         {right, 50.0f, c.z, 0xFFFF0000, specular}};
            m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
            ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK) << c.name;
        }
        left = right;
    }
    // Table fog under a perspective projection (w = the eye z) runs in the eye distance: a quad
    // 50 away, from 0 to 100, below the others.
    D3DMATRIX perspective{};
    // A near plane of 1 and a far plane of 1000. At z = 50 the projected depth is about 0.98,
    // which against an end of 100 would leave the quad nearly pure red. The expected even mix
    // therefore shows that the distance, 50 of 100, is what counts.
    perspective.m[0][0] = perspective.m[1][1] = 1.0f;
    perspective.m[2][2] = 1000.0f / 999.0f;
    perspective.m[2][3] = 1.0f;
    perspective.m[3][2] = -1000.0f / 999.0f;
    m_device->SetTransform(D3DTS_PROJECTION, &perspective);
    m_device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    m_device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    m_device->SetRenderState(D3DRS_FOGEND, FloatToStateBits(100.0f));
    // x and y in [-10, 10] at z = 50 are NDC [-0.2, 0.2]: pixels 64..96 across, 48..72 down.
    const SpecularVertex v[4] = {{-10.0f, 10.0f, 50.0f, 0xFFFF0000, 0xFF000000},
                                 {10.0f, 10.0f, 50.0f, 0xFFFF0000, 0xFF000000},
                                 {-10.0f, -10.0f, 50.0f, 0xFFFF0000, 0xFF000000},
                                 {10.0f, -10.0f, 50.0f, 0xFFFF0000, 0xFF000000}};
    m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    // The perspective quad starts at row 48 and reaches into the strips above, which end at row
    // 49. The strips are probed at row 30, so the overlap does not matter.
    const auto pixels = ReadBack();
    for (size_t i = 0; i < std::size(cases); ++i) {
        ExpectColor(At(pixels, static_cast<UINT>(i) * 20 + 10, 30), cases[i].expected, cases[i].name);
    }
    ExpectColor(At(pixels, 80, 60), 0x808000, "table fog, perspective: the eye distance");
}

TEST_P(D3D8GLTargetTest, AlphaRefKeepsItsWholeValueAndComparesItsLowByte)
{
    ASSERT_NO_FATAL_FAILURE(MakeDeviceDrawingInto(GetParam()));
    // The state must be returned as written, while the comparison uses only the low byte, 0x70.
    // Comparing with the whole value, or with it cut down to 255, would reject both quads below.
    ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHAREF, 0xFF70), D3D_OK);
    DWORD alphaRef = 0;
    ASSERT_EQ(m_device->GetRenderState(D3DRS_ALPHAREF, &alphaRef), D3D_OK);
    EXPECT_EQ(alphaRef, 0xFF70u);
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    ClearAll(0xFF000000);
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 40.0f, 40.0f, 0x80FFFFFF));
    ASSERT_NO_FATAL_FAILURE(Quad(40.0f, 0.0f, 80.0f, 40.0f, 0x60FFFFFF));
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 20, 20), 0xFFFFFF, "alpha 0x80 passes 0x70");
    ExpectColor(At(pixels, 60, 20), 0x000000, "alpha 0x60 does not");
}

TEST_P(D3D8GLTargetTest, ClearTakesRectanglesOnlyWhenThereAreSome)
{
    ASSERT_NO_FATAL_FAILURE(MakeDeviceDrawingInto(GetParam()));
    ClearAll(0xFFFF0000);
    // The first clear passes a rectangle with a count of 0, the second a count of 1 with no
    // rectangle. Both calls succeed: the first changes nothing, the second is treated as a clear
    // without rectangles.
    const D3DRECT rect{0, 0, 80, 60};
    ASSERT_EQ(m_device->Clear(0, &rect, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    auto pixels = ReadBack();
    ExpectColor(At(pixels, 10, 10), 0xFF0000, "a rectangle counted 0 is not cleared");
    ASSERT_EQ(m_device->Clear(1, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    pixels = ReadBack();
    ExpectColor(At(pixels, 10, 10), 0x0000FF, "a count without rectangles clears everything: top left");
    ExpectColor(At(pixels, kWidth - 1, kHeight - 1), 0x0000FF, "bottom right");
}

TEST_P(D3D8GLTargetTest, PretransformedVerticesAreNotClippedInDepthWithoutTheZTest)
{
    ASSERT_NO_FATAL_FAILURE(MakeDeviceDrawingInto(GetParam()));
    ClearAll(0xFF000000);
    // Depths of -0.5 and 1.5 lie outside the range of 0 to 1. Set2D has switched the depth test
    // off, and in that case such vertices must be drawn rather than clipped.
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 40.0f, 40.0f, 0xFF00FF00, -0.5f));
    ASSERT_NO_FATAL_FAILURE(Quad(40.0f, 0.0f, 80.0f, 40.0f, 0xFF00FF00, 1.5f));
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 20, 20), 0x00FF00, "z below 0");
    ExpectColor(At(pixels, 60, 20), 0x00FF00, "z above 1");
}

TEST_P(D3D8GLTargetTest, VerticesWhereSlantedEdgesMeetFollowTheTopLeftRule)
{
    ASSERT_NO_FATAL_FAILURE(MakeDeviceDrawingInto(GetParam()));
    ClearAll(0xFF000000);
    // A pixel centre on a vertex lies on both of its edges: it is drawn only when neither is a
    // right or a bottom edge. Top vertex at (30, 10), bottom vertex at (70, 30).
    const TLVertex triangles[6] = {{30.0f, 10.0f, 0.0f, 1.0f, 0xFFFFFFFF}, {40.0f, 30.0f, 0.0f, 1.0f, 0xFFFFFFFF},
                                   {20.0f, 30.0f, 0.0f, 1.0f, 0xFFFFFFFF}, {60.0f, 10.0f, 0.0f, 1.0f, 0xFFFFFFFF},
                                   {80.0f, 10.0f, 0.0f, 1.0f, 0xFFFFFFFF}, {70.0f, 30.0f, 0.0f, 1.0f, 0xFFFFFFFF}};
    // Probes one row inside each tip show that the triangles were drawn at all: one row from its
    // tip a triangle is a single pixel wide, since its half-width grows by 0.5 per row.
    m_device->SetVertexShader(kTLColor);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, triangles, sizeof(TLVertex)), D3D_OK);
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 30, 10), 0x000000, "the top vertex");
    ExpectColor(At(pixels, 30, 11), 0xFFFFFF, "below it");
    ExpectColor(At(pixels, 70, 30), 0x000000, "the bottom vertex");
    ExpectColor(At(pixels, 70, 29), 0xFFFFFF, "above it");
}

INSTANTIATE_TEST_SUITE_P(WindowOrFbo, D3D8GLTargetTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Window" : "Fbo"; });

// Destination alpha, probed through the blend factors that read it and through the back buffer.
class D3D8GLDestinationAlphaTest : public D3D8GLBackendTest,
                                   public ::testing::WithParamInterface<std::tuple<bool, D3DFORMAT>> {};

TEST_P(D3D8GLDestinationAlphaTest, DestinationAlphaFollowsTheBackBufferFormat)
{
    constexpr DWORD kDestAlpha = 7;    // D3DBLEND_DESTALPHA
    constexpr DWORD kInvDestAlpha = 8; // D3DBLEND_INVDESTALPHA
    // The pair comes from a combination of both targets with both formats, so each format is
    // probed in the window and in the FBO. A window that cannot keep alpha is caught by the check
    // in MakeDeviceDrawingInto.
    const auto [window, format] = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeDeviceDrawingInto(window, format));
    // In X8R8G8B8 the top byte has no meaning, and destination alpha then counts as 1 whatever was
    // cleared or drawn.
    const bool kept = format == D3DFMT_A8R8G8B8;
    // Stores alpha 0x40 with black; the quad that follows replaces it by 0x80 in the right half of
    // the upper 60 rows. Black leaves the colours at 0, so what shows later comes from the blend
    // factors alone.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x40000000, 1.0f, 0), D3D_OK);
    // Unblended, a draw writes its alpha as it is.
    ASSERT_NO_FATAL_FAILURE(Quad(80.0f, 0.0f, 160.0f, 60.0f, 0x80000000));
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    m_device->SetRenderState(D3DRS_SRCBLEND, kDestAlpha);
    // The destination factor is zero, so the result is white times the source factor. With alpha
    // kept, the left side becomes 255 * 0x40 / 255 = 0x40 and the right side 255 - 0x80 = 0x7F.
    // Without it the factors are 1 and 0, giving white and black.
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 80.0f, 60.0f, 0xFFFFFFFF));
    m_device->SetRenderState(D3DRS_SRCBLEND, kInvDestAlpha);
    ASSERT_NO_FATAL_FAILURE(Quad(80.0f, 0.0f, 160.0f, 60.0f, 0xFFFFFFFF));
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 40, 30), kept ? 0x404040 : 0xFFFFFF, "white times the cleared alpha");
    ExpectColor(At(pixels, 120, 30), kept ? 0x7F7F7F : 0x000000, "white times one less the drawn alpha");
    // Row 90 lies below both quads, so its alpha is still the one from the clear. A format without
    // alpha is expected to read back as opaque.
    EXPECT_NEAR(static_cast<int>(At(pixels, 40, 90) >> 24), kept ? 0x40 : 0xFF, 1) << "the cleared alpha read back";
}

INSTANTIATE_TEST_SUITE_P(WindowOrFbo, D3D8GLDestinationAlphaTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Window" : "Fbo") +
                                    (std::get<1>(info.param) == D3DFMT_A8R8G8B8 ? "A8R8G8B8" : "X8R8G8B8");
                         });

// What Present put into the window's frame buffer, read before the swap.
struct Presented {
    // Filled by CapturePresented, with the size of the window's frame buffer, which in full screen
    // can differ from that of the back buffer.
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // GL rows, bottom first

    // Takes a position counted from the top left. The rows are stored bottom first, so with a
    // height of 120, y = 0 is stored row 119. The bytes R, G, B are put together as 0x00RRGGBB,
    // the order ExpectColor compares; the position must lie inside the picture.
    D3DCOLOR AtScreen(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        return (static_cast<D3DCOLOR>(rgba[i]) << 16) | (static_cast<D3DCOLOR>(rgba[i + 1]) << 8) | rgba[i + 2];
    }
};

// The probe is a plain function that receives nothing but a size, so the picture passes through
// this one object. It keeps the latest capture until the next Present with the probe installed,
// and a test must present before reading it.
Presented& LastPresented()
{
    static Presented presented;
    return presented;
}

// Runs inside Present, with the finished frame in the window's buffer; after a swap the contents
// of that buffer would be undefined. RGBA rows are multiples of four bytes, so GL's row alignment
// adds no padding and the size computed here is exact.
void CapturePresented(int width, int height)
{
    Presented& p = LastPresented();
    p.width = width;
    p.height = height;
    p.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
}

TEST_F(D3D8GLBackendTest, PresentAppliesTheGammaRamp)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    EXPECT_TRUE(Backend().DrawsIntoWindow());
    // Installed after the device is made and removed by TearDown. The first frame is presented
    // without a ramp, which shows that the frame reaches the window unchanged.
    D3D8GLBackend::SetPresentProbe(&CapturePresented);
    ClearAll(0xFF204080);
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 80.0f, 60.0f, 0xFFFFFFFF));
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(LastPresented().width, static_cast<int>(kWidth));
    ExpectColor(LastPresented().AtScreen(120, 90), 0x204080, "identity ramp");
    ExpectColor(LastPresented().AtScreen(10, 10), 0xFFFFFF, "identity ramp, top left");

    // Inverted red, halved green, blue untouched.
    D3DGAMMARAMP ramp{};
    // A ramp entry has 16 bits. Multiplying by 257 stretches a byte over them exactly, 255 * 257 =
    // 65535. Through this ramp 0x204080 becomes red 255 - 0x20 = 0xDF, green 0x40 / 2 = 0x20 and
    // blue 0x80, while white becomes 0x007FFF.
    for (int i = 0; i < 256; ++i) {
        ramp.red[i] = static_cast<WORD>((255 - i) * 257);
        ramp.green[i] = static_cast<WORD>(i * 257 / 2);
        ramp.blue[i] = static_cast<WORD>(i * 257);
    }
    // Set between two scenes. The frame that follows is checked in two places, since the pass must
    // treat the cleared area and the drawn quad alike.
    ASSERT_EQ(m_device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    ClearAll(0xFF204080);
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 80.0f, 60.0f, 0xFFFFFFFF));
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ExpectColor(LastPresented().AtScreen(120, 90), 0xDF2080, "ramped");
    ExpectColor(LastPresented().AtScreen(10, 10), 0x007FFF, "ramped white, top left");
    // The ramp stays: the next frames go through the FBO and the ramp pass.
    EXPECT_FALSE(Backend().DrawsIntoWindow());
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    ClearAll(0xFF204080);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // This frame has no quad, so the position that was white before now shows the ramped clear
    // colour. That also rules out a leftover of the previous frame.
    ExpectColor(LastPresented().AtScreen(10, 10), 0xDF2080, "ramped from the FBO");

    // The state cache survives the gamma pass: the next frame draws as before.
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    ClearAll(0xFF000000);
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 80.0f, 60.0f, 0xFF00FF00));
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 10, 10), 0x00FF00, "drawn after the gamma pass");
    ExpectColor(At(pixels, 120, 90), 0x000000, "cleared after the gamma pass");
}

TEST_F(D3D8GLBackendTest, FullScreenPresentScalesIntoALetterbox)
{
    // 320 x 200 is wider than the desktop: bars above and below.
    constexpr UINT kBackWidth = 320;
    constexpr UINT kBackHeight = 200;
    ASSERT_NO_FATAL_FAILURE(MakeDevice(false, kBackWidth, kBackHeight));
    int x = 0, y = 0, width = 0, height = 0;
    // Returns where in the window the back buffer is shown. The expected positions are derived
    // from this rectangle, so the test works at any desktop size.
    ASSERT_TRUE(GetPresentRect(m_window, &x, &y, &width, &height));
    D3D8GLBackend::SetPresentProbe(&CapturePresented);
    // GL's window frame buffer takes the new size at the next swap: the second frame shows it.
    for (int frame = 0; frame < 2; ++frame) {
        // MakeDevice has already opened the scene for the first frame.
        if (frame != 0) {
            ASSERT_EQ(m_device->BeginScene(), D3D_OK);
        }
        ClearAll(0xFFFF0000);
        ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 160.0f, 100.0f, 0xFF00FF00));
        ASSERT_EQ(m_device->EndScene(), D3D_OK);
        ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    const Presented& p = LastPresented();
    ASSERT_GT(p.width, 0);
    // With no scaling and no bars there is nothing to check, so the test is skipped rather than
    // passed.
    if (width == static_cast<int>(kBackWidth) && height == static_cast<int>(kBackHeight)) {
        GTEST_SKIP() << "the desktop has the program's size: no letterbox";
    }
    ASSERT_GE(p.height, y + height);
    // Maps a back-buffer position to the window by the scale of the shown rectangle. If that is
    // 1024 x 640 at (0, 64), the point (40, 25) lands at (128, 144): 40 * 1024 / 320, and 64 + 25
    // * 640 / 200.
    const auto toScreen = [&](float bx, float by) {
        return std::pair<int, int>{x + static_cast<int>(bx * static_cast<float>(width) / kBackWidth),
                                   y + static_cast<int>(by * static_cast<float>(height) / kBackHeight)};
    };
    auto [gx, gy] = toScreen(40.0f, 25.0f);
    ExpectColor(p.AtScreen(gx, gy), 0x00FF00, "green quarter, scaled");
    auto [rx, ry] = toScreen(280.0f, 175.0f);
    ExpectColor(p.AtScreen(rx, ry), 0xFF0000, "red rest, scaled");
    // The green quarter ends at column 160. Five columns further on, the smoothing of the scaled
    // edge has ended and the colour must be pure red.
    auto [ex, ey] = toScreen(165.0f, 50.0f);
    ExpectColor(p.AtScreen(ex, ey), 0xFF0000, "right of the quarter's scaled edge");
    // Bars lie above and below or at the sides, depending on which way the desktop is the wider
    // one, so each pair is checked only where the rectangle leaves room. The probes are in the
    // middle of the bars.
    if (y > 0) {
        ExpectColor(p.AtScreen(p.width / 2, y / 2), 0x000000, "top bar");
        ExpectColor(p.AtScreen(p.width / 2, y + height + (p.height - y - height) / 2), 0x000000, "bottom bar");
    }
    if (x > 0) {
        ExpectColor(p.AtScreen(x / 2, p.height / 2), 0x000000, "left bar");
    }
}

TEST_F(D3D8GLBackendTest, FullScreenDeviceIsLostWithItsWindowAndResetsWithItsTextures)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice(false));
    // The loop below expects to start outside a scene, because it loses and resets the device
    // before it draws; each round ends outside one again.
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    const std::vector<uint8_t> green = {0x00, 0xFF, 0x00, 0xFF};
    IDirect3DTexture8* texture = MakeTexture(1, 1, D3DFMT_A8R8G8B8, green);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    SDL_Window* native = GetNativeWindow(m_window);
    ASSERT_NE(native, nullptr);
    // Passes made-up SDL events straight to the windowing layer. The test does not have to
    // minimise the real window and wait for a window manager, which may not even be running.
    auto windowEvent = [&](Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(native);
        event.window.event = what;
        TranslateSdlEvent(event);
    };
    struct Case {
        const char* name;
        Uint8 away;
        Uint8 back;
    };
    const Case cases[] = {{"minimised", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
                          {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // While the window is away, the state query, Present and Reset all report the loss. Once
        // it is back the answer changes to D3DERR_DEVICENOTRESET, and only a successful Reset
        // makes the device usable again. A program polls in just this order.
        windowEvent(c.away);
        EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
        EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
        EXPECT_EQ(m_device->Reset(&m_parameters), D3DERR_DEVICELOST);
        windowEvent(c.back);
        // A restored window must also have the focus again before the device can be reset. In the
        // focus case this repeats the event, which must not change anything.
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
        ASSERT_EQ(m_device->Reset(&m_parameters), D3D_OK);
        EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);

        // The texture survived; Reset unbound it and put the defaults back.
        ASSERT_EQ(m_device->BeginScene(), D3D_OK);
        // Reset has returned the states to Direct3D's defaults, with lighting and culling on, so
        // the 2D setup has to be made again before drawing.
        Set2D();
        ClearAll(0xFF000000);
        // The test never fills the texture again. Its green can come only from the copy that the
        // managed pool kept over the Reset.
        m_device->SetTexture(0, texture);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        ASSERT_NO_FATAL_FAILURE(TexturedQuad(0.0f, 0.0f, 40.0f, 40.0f));
        m_device->SetTexture(0, nullptr);
        const auto pixels = ReadBack();
        ExpectColor(At(pixels, 20, 20), 0x00FF00, "texture after Reset");
        ExpectColor(At(pixels, 60, 60), 0x000000, "cleared after Reset");
        ASSERT_EQ(m_device->EndScene(), D3D_OK);
        EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    texture->Release();
}

TEST_F(D3D8GLBackendTest, IndexedDrawsFromBuffersWithABaseVertex)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    const D3DMATRIX ortho = Ortho2D(static_cast<float>(kWidth), static_cast<float>(kHeight));
    m_device->SetTransform(D3DTS_PROJECTION, &ortho);
    // Four junk vertices, then two quads.
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    // The junk vertices all lie at the origin. If the base vertex were ignored, the indices 0 to 3
    // would draw a quad without area and the red one would be missing.
    std::vector<MeshVertex> vertices(4, MeshVertex{0, 0, 0, 0xFFFFFFFF, 0, 0});
    for (float left : {10.0f, 90.0f}) {
        const D3DCOLOR color = left < 50.0f ? 0xFFFF0000 : 0xFF0000FF;
        vertices.push_back({left, 10.0f, 0.0f, color, 0.0f, 0.0f});
        vertices.push_back({left + 60.0f, 10.0f, 0.0f, color, 1.0f, 0.0f});
        vertices.push_back({left, 70.0f, 0.0f, color, 0.0f, 1.0f});
        vertices.push_back({left + 60.0f, 70.0f, 0.0f, color, 1.0f, 1.0f});
    }
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(static_cast<UINT>(vertices.size() * sizeof(MeshVertex)), 0x208, fvf,
                                           D3DPOOL_SYSTEMMEM, &vb),
              D3D_OK);
    BYTE* bytes = nullptr;
    // An offset and size of 0 lock the whole buffer. The same pointer variable serves the index
    // buffers further down, each time after the previous lock has ended.
    ASSERT_EQ(vb->Lock(0, 0, &bytes, 0), D3D_OK);
    std::memcpy(bytes, vertices.data(), vertices.size() * sizeof(MeshVertex));
    vb->Unlock();
    struct Case {
        const char* name;
        D3DFORMAT format;
        DWORD type;
        std::vector<uint32_t> indices;
        std::vector<UINT> bases; // one draw from each
    };
    // Indices count from the base vertex 4: the first quad is 0..3, the second 4..7. Drawn one by
    // one, as the groups of a text are, each quad is 0..3 from its own base.
    const Case cases[] = {
        {"16-bit strip", D3DFMT_INDEX16, D3DPT_TRIANGLESTRIP, {0, 1, 2, 3, 3, 4, 4, 5, 6, 7}, {4}},
        {"32-bit list", D3DFMT_INDEX32, D3DPT_TRIANGLELIST, {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}, {4}},
        {"a draw per quad", D3DFMT_INDEX16, D3DPT_TRIANGLESTRIP, {0, 1, 2, 3}, {4, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UINT size = c.format == D3DFMT_INDEX16 ? 2 : 4;
        IDirect3DIndexBuffer8* ib = nullptr;
        ASSERT_EQ(m_device->CreateIndexBuffer(static_cast<UINT>(c.indices.size()) * size, 0x200, c.format,
                                              D3DPOOL_SYSTEMMEM, &ib),
                  D3D_OK);
        ASSERT_EQ(ib->Lock(0, 0, &bytes, 0), D3D_OK);
        for (size_t i = 0; i < c.indices.size(); ++i) {
            // The cases hold their indices as 32-bit numbers; for a 16-bit buffer each is narrowed
            // before it is copied. The values stay below 8, so nothing is lost.
            if (size == 2) {
                const uint16_t small = static_cast<uint16_t>(c.indices[i]);
                std::memcpy(bytes + i * 2, &small, 2);
            } else {
                std::memcpy(bytes + i * 4, &c.indices[i], 4);
            }
        }
        ib->Unlock();
        ClearAll(0xFF000000);
        m_device->SetVertexShader(fvf);
        m_device->SetStreamSource(0, vb, sizeof(MeshVertex));
        // A strip of n indices has n - 2 triangles, a list n / 3. The draw call wants this number
        // and not the number of indices.
        const UINT primitives = c.type == D3DPT_TRIANGLESTRIP ? static_cast<UINT>(c.indices.size()) - 2
                                                              : static_cast<UINT>(c.indices.size()) / 3;
        for (UINT base : c.bases) {
            m_device->SetIndices(ib, base);
            // The buffer holds 12 vertices, so 12 - base of them can be reached from the base: 8
            // from base 4 and 4 from base 8. The index range given to the draw is counted from the
            // base as well.
            ASSERT_EQ(m_device->DrawIndexedPrimitive(c.type, 0, 12 - base, 0, primitives), D3D_OK);
        }
        // The index buffer is taken off the device before the round releases it; the vertex buffer
        // stays set for the next one.
        m_device->SetIndices(nullptr, 0);
        const auto pixels = ReadBack();
        ExpectColor(At(pixels, 40, 40), 0xFF0000, "first quad");
        ExpectColor(At(pixels, 120, 40), 0x0000FF, "second quad");
        ExpectColor(At(pixels, 80, 40), 0x000000, "between them");
        ExpectColor(At(pixels, 40, 100), 0x000000, "below");
        ib->Release();
    }
    vb->Release();
}

TEST_F(D3D8GLBackendTest, LightingAndFog)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    const D3DMATRIX ortho = Ortho2D(static_cast<float>(kWidth), static_cast<float>(kHeight));
    m_device->SetTransform(D3DTS_PROJECTION, &ortho);
    // The normal stands between position and colour, as the format code demands. The normals here
    // have length 1, so the light is not scaled by them.
    struct LitVertex {
        float x, y, z;
        float nx, ny, nz;
        D3DCOLOR color;
    };
    static_assert(sizeof(LitVertex) == 28);
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
    auto quad = [&](float left, float z, float nz, D3DCOLOR color) {
        const LitVertex v[4] = {{left, 10.0f, z, 0.0f, 0.0f, nz, color},
                                {left + 30.0f, 10.0f, z, 0.0f, 0.0f, nz, color},
                                {left, 50.0f, z, 0.0f, 0.0f, nz, color},
                                {left + 30.0f, 50.0f, z, 0.0f, 0.0f, nz, color}};
        m_device->SetVertexShader(fvf);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    };
    ClearAll(0xFF000000);
    // A white directional light travelling into the screen (+z): it lights faces whose normal
    // points back at the viewer (-z). The vertex colour is the diffuse material (COLOR1).
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
    ASSERT_EQ(m_device->SetLight(0, &light), D3D_OK);
    ASSERT_EQ(m_device->LightEnable(0, 1), D3D_OK);
    m_device->SetRenderState(D3DRS_LIGHTING, 1);
    m_device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    // The diffuse part stays 0. If the material were used in place of the vertex colour, the first
    // quad would show no red, so this also checks where the diffuse colour comes from.
    D3DMATERIAL8 material{};
    material.Ambient = D3DCOLORVALUE{0.0f, 0.0f, 1.0f, 1.0f};
    ASSERT_EQ(m_device->SetMaterial(&material), D3D_OK);
    // The normal points against the light, so the full red is added to the ambient part: 0x40 of
    // ambient light times a material that reflects only blue, together 0xFF0040. The next quad has
    // its normal turned round and keeps just the 0x000040. Culling is off, so facing away concerns
    // the normal alone.
    ASSERT_NO_FATAL_FAILURE(quad(0.0f, 0.0f, -1.0f, 0xFFFF0000));
    ASSERT_NO_FATAL_FAILURE(quad(40.0f, 0.0f, 1.0f, 0xFFFF0000));
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
    // Linear table fog to green; under the orthographic projection it runs in the projected z
    // (-z / 1000 here), from 0 to 0.4.
    m_device->SetRenderState(D3DRS_FOGENABLE, 1);
    m_device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    m_device->SetRenderState(D3DRS_FOGCOLOR, 0xFF00FF00);
    m_device->SetRenderState(D3DRS_FOGSTART, FloatToStateBits(0.0f));
    m_device->SetRenderState(D3DRS_FOGEND, FloatToStateBits(0.4f));
    // Depth 0.2 of 0.4 gives a factor of one half; the last quad at 0.5 is past the end and
    // becomes pure fog colour. Lighting is off by now, so both start from the plain vertex red.
    ASSERT_NO_FATAL_FAILURE(quad(80.0f, -200.0f, -1.0f, 0xFFFF0000));
    ASSERT_NO_FATAL_FAILURE(quad(120.0f, -500.0f, -1.0f, 0xFFFF0000));
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 15, 30), 0xFF0040, "lit: the diffuse colour plus ambient");
    ExpectColor(At(pixels, 55, 30), 0x000040, "facing away: ambient only");
    ExpectColor(At(pixels, 95, 30), 0x808000, "half fogged");
    ExpectColor(At(pixels, 135, 30), 0x00FF00, "fully fogged");
}

TEST_F(D3D8GLBackendTest, CombinerProgramsAreSharedByEqualStages)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    ClearAll(0xFF000000);
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 10.0f, 10.0f, 0xFFFFFFFF));
    // Counted after the first draw, so the program for the plain diffuse colour is already
    // included. The next quad has the same stages and must not add one.
    const size_t programs = Backend().CombinerProgramCount();
    ASSERT_NO_FATAL_FAILURE(Quad(20.0f, 0.0f, 30.0f, 10.0f, 0xFFFFFFFF));
    // TFACTOR through SELECTARG1: a new program, and the factor as its colour.
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF3366CC);
    ASSERT_NO_FATAL_FAILURE(Quad(40.0f, 0.0f, 50.0f, 10.0f, 0xFFFFFFFF));
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFCC6633);
    ASSERT_NO_FATAL_FAILURE(Quad(60.0f, 0.0f, 70.0f, 10.0f, 0xFFFFFFFF));
    // One new program for the changed argument, none for the second factor value: the factor is
    // data for the program and not part of it. Building it in would add a program for each new
    // value.
    EXPECT_EQ(Backend().CombinerProgramCount(), programs + 1);
    // The complement of the diffuse colour.
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE | D3DTA_COMPLEMENT);
    ASSERT_NO_FATAL_FAILURE(Quad(80.0f, 0.0f, 90.0f, 10.0f, 0xFF3366CC));
    // Two stages: the texture factor modulated in by stage 1, doubled.
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // Twice the product: 0x60 * 0x80 * 2 / 255 is again about 0x60, while the factor's blue of
    // 0x40 gives 0x20 * 0x40 * 2 / 255 = 16 = 0x10.
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF808040);
    ASSERT_NO_FATAL_FAILURE(Quad(100.0f, 0.0f, 110.0f, 10.0f, 0xFF604020));
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 45, 5), 0x3366CC, "texture factor");
    ExpectColor(At(pixels, 65, 5), 0xCC6633, "texture factor changed");
    ExpectColor(At(pixels, 85, 5), 0xCC9933, "complement");
    ExpectColor(At(pixels, 105, 5), 0x604010, "modulate 2x");
}

// A draw that changes only its world matrix or its texture factor sends only that; whatever else
// changed since the draw before must still reach GL, and a state written over with its own value
// must not be lost either.
TEST_F(D3D8GLBackendTest, EachDrawGetsWhatChangedSinceTheDrawBefore)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    const D3DMATRIX ortho = Ortho2D(static_cast<float>(kWidth), static_cast<float>(kHeight));
    m_device->SetTransform(D3DTS_PROJECTION, &ortho);
    // All steps draw these same four vertices. What moves the quads apart is the world matrix, so
    // a draw can differ from the previous one in nothing else.
    const XYZVertex red[4] = {{0.0f, 0.0f, 0.0f, 0xFFFF0000},
                              {10.0f, 0.0f, 0.0f, 0xFFFF0000},
                              {0.0f, 20.0f, 0.0f, 0xFFFF0000},
                              {10.0f, 20.0f, 0.0f, 0xFFFF0000}};
    struct Step {
        const char* name;
        DWORD colorArg;  // stage 0 colour: the vertex colour or the texture factor
        D3DCOLOR factor; // written just before the draw
        DWORD writeMask; // D3DRS_COLORWRITEENABLE
        bool writeOver;  // the factor and the colour argument written to another value and back first
        D3DCOLOR expected;
    };
    // The rows build on one another and must keep their order: each is described by what changes
    // against the row before it. Yellow appears as red in the row with write mask 0x1, since only
    // the red channel is written there.
    const Step steps[] = {
        {"the first draw", D3DTA_DIFFUSE, 0xFF00FF00, 0xF, false, 0xFF0000},
        {"the world alone", D3DTA_DIFFUSE, 0xFF00FF00, 0xF, false, 0xFF0000},
        {"a stage state with the world", D3DTA_TFACTOR, 0xFF00FF00, 0xF, false, 0x00FF00},
        {"the texture factor with the world", D3DTA_TFACTOR, 0xFF0000FF, 0xF, false, 0x0000FF},
        {"states written over with their own values", D3DTA_TFACTOR, 0xFF0000FF, 0xF, true, 0x0000FF},
        {"the stage state back", D3DTA_DIFFUSE, 0xFF0000FF, 0xF, false, 0xFF0000},
        {"the first program again, its factor unchanged", D3DTA_TFACTOR, 0xFF0000FF, 0xF, false, 0x0000FF},
        {"the factor again, then a render state", D3DTA_TFACTOR, 0xFFFFFF00, 0x1, false, 0xFF0000},
        {"the render state back after a world-only draw", D3DTA_TFACTOR, 0xFFFFFF00, 0xF, false, 0xFFFF00},
    };
    ClearAll(0xFF000000);
    m_device->SetVertexShader(kXYZColor);
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        // Writes other values that no draw ever uses, then the loop sets the old ones again. A
        // cache that remembers only that something was written, or compares too early, would draw
        // white here.
        if (step.writeOver) {
            m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
            m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        }
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, step.colorArg);
        m_device->SetRenderState(D3DRS_TEXTUREFACTOR, step.factor);
        m_device->SetRenderState(D3DRS_COLORWRITEENABLE, step.writeMask);
        D3DMATRIX world{};
        world.m[0][0] = world.m[1][1] = world.m[2][2] = world.m[3][3] = 1.0f;
        // Quad i covers columns 16 * i to 16 * i + 9 in rows 10 to 29. The probes are at 16 * i +
        // 5 inside and 8 further on in the gap, so a world matrix that arrives a draw late leaves
        // one place empty.
        world.m[3][0] = 16.0f * static_cast<float>(i);
        world.m[3][1] = 10.0f;
        m_device->SetTransform(D3DTS_WORLD, &world);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, red, sizeof red[0]), D3D_OK);
    }
    m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    const auto pixels = ReadBack();
    for (size_t i = 0; i < std::size(steps); ++i) {
        const UINT x = static_cast<UINT>(16 * i + 5);
        ExpectColor(At(pixels, x, 20), steps[i].expected, steps[i].name);
        ExpectColor(At(pixels, x + 8, 20), 0x000000, steps[i].name);
    }
}

// The draw after another may keep every state but one the last draw's arrays or matrices hold:
// what reads the vertices at the same address with another stride, or a state block that moves
// the world and the viewport, reaches GL all the same.
TEST_F(D3D8GLBackendTest, TheDrawAfterAnotherTakesItsStrideAndTheWorldAndViewportOfAStateBlock)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    const D3DMATRIX ortho = Ortho2D(static_cast<float>(kWidth), static_cast<float>(kHeight));
    m_device->SetTransform(D3DTS_PROJECTION, &ortho);
    // One buffer, refilled between the draws: first as XYZ | DIFFUSE, then as the mesh vertex.
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(4 * sizeof(MeshVertex), 0x208, 0, D3DPOOL_SYSTEMMEM, &vb), D3D_OK);
    // The argument stays an array, so sizeof gives all its bytes for the copy and the size of an
    // element for the stride: 16 for the first format and 24 for the mesh vertex. The buffer was
    // made for four of the larger ones. The caller sets the matching vertex format.
    const auto fill = [&](const auto& vertices) {
        BYTE* bytes = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &bytes, 0), D3D_OK);
        std::memcpy(bytes, vertices, sizeof vertices);
        vb->Unlock();
        m_device->SetStreamSource(0, vb, sizeof vertices[0]);
    };
    const auto red = [&](float x0, float y0) {
        const XYZVertex v[4] = {{x0, y0, 0.0f, 0xFFFF0000},
                                {x0 + 20.0f, y0, 0.0f, 0xFFFF0000},
                                {x0, y0 + 20.0f, 0.0f, 0xFFFF0000},
                                {x0 + 20.0f, y0 + 20.0f, 0.0f, 0xFFFF0000}};
        fill(v);
        m_device->SetVertexShader(kXYZColor);
    };
    DWORD placing = 0;
    D3DMATRIX moved = kIdentityMatrix;
    moved.m[3][0] = 100.0f;
    // The top half of the back buffer: the picture, made for the whole of it, halved in height.
    const D3DVIEWPORT8 topHalf{0, 0, kWidth, kHeight / 2, 0.0f, 1.0f};
    const D3DVIEWPORT8 whole{0, 0, kWidth, kHeight, 0.0f, 1.0f};
    // The block is recorded outside a scene. Between BeginStateBlock and EndStateBlock the calls
    // are stored and not carried out, so the world and the viewport do not change until
    // ApplyStateBlock.
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    ASSERT_EQ(m_device->BeginStateBlock(), D3D_OK);
    m_device->SetTransform(D3DTS_WORLD, &moved);
    m_device->SetViewport(&topHalf);
    ASSERT_EQ(m_device->EndStateBlock(&placing), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    struct Case {
        const char* name;
        // Runs between the two draws of a case. The first case replaces the vertices and the
        // stride at the same address; the second leaves buffer and format alone and changes only
        // what the state block holds.
        std::function<void()> second; // refills the buffer, or places the quad, for the second draw
        D3DCOLOR color;               // of the second quad
        UINT x, y;                    // inside it
        UINT belowX, belowY;          // just below it
    };
    // In the second case the red quad moves 100 to the right, and the half-height viewport
    // squeezes its 20 rows into 10. Row 5 is then inside and row 15 below it; with the old
    // viewport, row 15 would be red.
    const Case cases[] = {
        {"one buffer in two vertex formats of other strides",
         [&] {
             const MeshVertex v[4] = {{100.0f, 0.0f, 0.0f, 0xFF00FF00, 0.0f, 0.0f},
                                      {120.0f, 0.0f, 0.0f, 0xFF00FF00, 1.0f, 0.0f},
                                      {100.0f, 20.0f, 0.0f, 0xFF00FF00, 0.0f, 1.0f},
                                      {120.0f, 20.0f, 0.0f, 0xFF00FF00, 1.0f, 1.0f}};
             fill(v);
             m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
         },
         0x00FF00, 110, 10, 110, 30},
        {"a state block of a world matrix and a viewport", [&] { m_device->ApplyStateBlock(placing); }, 0xFF0000, 110,
         5, 110, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state block of an earlier case leaves its matrix and viewport in place. Both are put
        // back before the clear, which would otherwise fill only the top half.
        m_device->SetTransform(D3DTS_WORLD, &kIdentityMatrix);
        m_device->SetViewport(&whole);
        ClearAll(0xFF000000);
        red(0.0f, 0.0f);
        ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        c.second();
        ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        const auto pixels = ReadBack();
        ExpectColor(At(pixels, 10, 10), 0xFF0000, "the first quad");
        ExpectColor(At(pixels, c.x, c.y), c.color, "the second quad");
        ExpectColor(At(pixels, c.belowX, c.belowY), 0x000000, "below the second quad");
    }
    // The stream is cleared before the buffer is released, and the viewport is returned to the
    // whole target.
    m_device->SetStreamSource(0, nullptr, 0);
    m_device->SetViewport(&whole);
    ASSERT_EQ(m_device->DeleteStateBlock(placing), D3D_OK);
    vb->Release();
}

// The texture factor rides the current coordinates of the last unit only where GL has that
// coordinate set; on a GL with fewer it is the program's uniform, and that unit is left alone.
TEST_F(D3D8GLBackendTest, OnAGLWithFewerCoordinateSetsTheFactorIsAUniform)
{
    // Limits the coordinate sets the back end believes GL has, before the device is created. That
    // forces the path of a smaller GL on any driver.
    D3D8GLBackend::SetTextureCoordinateLimit(4);
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    ClearAll(0xFF000000);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF00FF00);
    // Two draws with different factors: the second value must reach the uniform although the
    // program itself stays the same.
    ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 40.0f, 40.0f, 0xFFFFFFFF));
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF0000FF);
    ASSERT_NO_FATAL_FAILURE(Quad(40.0f, 0.0f, 80.0f, 40.0f, 0xFFFFFFFF));
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 20, 20), 0x00FF00, "the first factor");
    ExpectColor(At(pixels, 60, 20), 0x0000FF, "the second factor");
    // Asks GL directly, so the back end's context must still be current. The active unit is saved
    // and restored because the query has to switch units, and the back end did not make that
    // switch itself. The values (0, 0, 0, 1) are GL's initial ones and show that no factor was
    // sent this way.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + kD3D8GLFactorUnit);
    float coordinates[4] = {};
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coordinates);
    glActiveTexture(static_cast<GLenum>(active));
    EXPECT_EQ(coordinates[0], 0.0f);
    EXPECT_EQ(coordinates[1], 0.0f);
    EXPECT_EQ(coordinates[2], 0.0f);
    EXPECT_EQ(coordinates[3], 1.0f) << "the last unit's coordinates as GL starts them";
}

// A point sprite's coordinates replace those of the sampling stages only: the texture factor,
// which the combiner takes through the coordinates of an unused unit, stays the factor.
TEST_F(D3D8GLBackendTest, PointSpritesKeepTheTextureFactor)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    const D3DMATRIX ortho = Ortho2D(static_cast<float>(kWidth), static_cast<float>(kHeight));
    m_device->SetTransform(D3DTS_PROJECTION, &ortho);
    ClearAll(0xFF000000);
    m_device->SetRenderState(D3DRS_POINTSPRITEENABLE, 1);
    m_device->SetRenderState(D3DRS_POINTSIZE, FloatToStateBits(8.0f));
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // White vertices times the factor leave the factor itself. Were the sprite's coordinates put
    // in place of the factor, the colour would vary across the point instead.
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    m_device->SetVertexShader(kXYZColor);
    const D3DCOLOR factors[] = {0xFF00FF00, 0xFF0000FF};
    // Points of 8 pixels centred on columns 20 and 40 reach from about 16 to 24 and 36 to 44, so
    // column 30 lies free between them. The second point checks that a new factor arrives while
    // sprites stay enabled.
    for (size_t i = 0; i < std::size(factors); ++i) {
        const XYZVertex point{20.0f + 20.0f * static_cast<float>(i), 20.0f, 0.0f, 0xFFFFFFFF};
        m_device->SetRenderState(D3DRS_TEXTUREFACTOR, factors[i]);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
    }
    m_device->SetRenderState(D3DRS_POINTSPRITEENABLE, 0);
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 20, 20), 0x00FF00, "the first factor");
    ExpectColor(At(pixels, 40, 20), 0x0000FF, "the second factor");
    ExpectColor(At(pixels, 30, 20), 0x000000, "between the points");
}

// ---- Draws after a point sprite ----

// The sprite state belongs to the point draws: anything drawn after a sprite reads its own
// texture coordinates, and its own texture factor through the last unit's current coordinates,
// in the sprite's frame and in the frames after it.
class D3D8GLAfterASpriteTest : public D3D8GLBackendTest {
protected:
    // The factor is a full colour with alpha, because it is written as a render state; the
    // comparisons mask the alpha off. It is green, a colour that the texture's red and white
    // columns do not contain on their own.
    static constexpr D3DCOLOR kFactor = 0xFF00FF00;
    static constexpr D3DCOLOR kRed = 0xFF0000;
    static constexpr D3DCOLOR kWhite = 0xFFFFFF;

    // The ways a sprite can leave GL state behind: drawn plainly, under a pixel shader, with
    // textures on all eight stages, or coloured by the factor. The other list names what is drawn
    // afterwards.
    enum class Sprite { Plain, UnderAPixelShader, SamplingEightStages, OfTheFactor };
    enum class Later { TexturedQuad, FactorQuad };

    // A skip in the base class returns only from the base SetUp, so it is checked again here
    // before anything is created.
    void SetUp() override
    {
        D3D8GLBackendTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(MakeDevice());
        // 2 x 2, the left column red and the right one white: whatever reads a single texel shows.
        m_columns = MakeTexture(
            2, 2, D3DFMT_A8R8G8B8,
            {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        ASSERT_NE(m_columns, nullptr);
        // Passes the vertex colour through. The sprite then looks like a plain one, but it is
        // drawn by a shader program instead of the stages' combiner.
        m_shader = CreateShader("ps.1.1\nmov r0, v0\n");
        ASSERT_NE(m_shader, 0u);
        // Point filtering and clamping on all stages give pure red and pure white right up to the
        // edges. With wrapping or smoothing the two columns would mix and the probes would be less
        // clear.
        for (DWORD stage = 0; stage < kD3D8StageCount; ++stage) {
            m_device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_POINT);
            m_device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_POINT);
            m_device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
            m_device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        }
        m_device->SetRenderState(D3DRS_POINTSIZE, FloatToStateBits(16.0f));
    }

    // The stages let go of the texture first, then the test's own reference is released, and the
    // base class releases the device last. The checks for null cover a test that was skipped or
    // stopped during SetUp.
    void TearDown() override
    {
        if (m_device != nullptr) {
            ResetStages();
        }
        if (m_columns != nullptr) {
            m_columns->Release();
        }
        D3D8GLBackendTest::TearDown();
    }

    // No pixel shader, no textures, stage 0 passing the diffuse colour and the others off.
    void ResetStages()
    {
        // Run after each draw of these tests, so the next one starts from the same states. Filters
        // and addressing are left alone, since SetUp chose them for the whole test.
        m_device->SetPixelShader(0);
        for (DWORD stage = 0; stage < kD3D8StageCount; ++stage) {
            m_device->SetTexture(stage, nullptr);
        }
        Set2D();
        // The stages end at the first one whose colour operation is DISABLE. Switching off stage 1
        // is therefore enough, although stages 2 and up keep the operation the eight-stage sprite
        // gave them.
        m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }

    // A white sprite of 16 x 16 pixels centred on (x, y).
    void DrawSprite(Sprite kind, float x, float y)
    {
        // The stage states start as ResetStages left them, with stage 0 showing the diffuse
        // colour; each kind changes only what it needs.
        switch (kind) {
        case Sprite::Plain:
            break;
        case Sprite::UnderAPixelShader:
            m_device->SetPixelShader(m_shader);
            break;
        case Sprite::SamplingEightStages:
            // Each stage multiplies in the texture at the sprite's coordinates.
            for (DWORD stage = 0; stage < kD3D8StageCount; ++stage) {
                // Multiplying keeps both colours: red times red stays red and white stays white,
                // also after eight stages. A stage that got other coordinates than the sprite's
                // would turn part of the white half red.
                m_device->SetTexture(stage, m_columns);
                m_device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
                m_device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                m_device->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
            }
            break;
        case Sprite::OfTheFactor:
            // The first argument is still the diffuse colour, white here, so the sprite takes the
            // colour of the factor.
            m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
            m_device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
            break;
        }
        const TLVertex point{x, y, 0.0f, 1.0f, 0xFFFFFFFF};
        // Sprites are enabled for this draw alone and switched off right after it. What the tests
        // look for is GL state that outlasts this switch.
        m_device->SetRenderState(D3DRS_POINTSPRITEENABLE, 1);
        m_device->SetVertexShader(kTLColor);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
        m_device->SetRenderState(D3DRS_POINTSPRITEENABLE, 0);
        ResetStages();
    }

    // Over (0, 0) to (64, 64): the texture's two columns, or the factor.
    void DrawLater(Later kind)
    {
        // A textured quad checks the coordinates of the first unit, a quad coloured by the factor
        // those of the last one. Both cover the same area, so ExpectLater can use the same two
        // places for either.
        if (kind == Later::TexturedQuad) {
            m_device->SetTexture(0, m_columns);
            m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            ASSERT_NO_FATAL_FAILURE(TexturedQuad(0.0f, 0.0f, 64.0f, 64.0f));
        } else {
            m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
            m_device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
            ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 64.0f, 64.0f, 0xFFFFFFFF));
        }
        ResetStages();
    }

    // Takes the way to read a pixel as a parameter, so that the same checks serve the back buffer
    // and the picture caught from the window. The two places lie in the left and the right half of
    // the quad.
    template <class Read> void ExpectLater(Later kind, Read read, const char* where)
    {
        SCOPED_TRACE(where);
        if (kind == Later::TexturedQuad) {
            ExpectColor(read(16, 32), kRed, "the texture's left column");
            ExpectColor(read(48, 32), kWhite, "the texture's right column");
        } else {
            ExpectColor(read(16, 32), kFactor & 0xFFFFFF, "the factor");
            ExpectColor(read(48, 32), kFactor & 0xFFFFFF, "the factor");
        }
    }

    IDirect3DTexture8* m_columns = nullptr;
    DWORD m_shader = 0;
};

TEST_F(D3D8GLAfterASpriteTest, DrawsAfterASpriteReadTheirOwnCoordinatesAndFactorAlsoAfterAPresent)
{
    struct Case {
        const char* name;
        Sprite sprite;
        Later later;
    };
    const Case cases[] = {
        {"a textured quad after a sprite", Sprite::Plain, Later::TexturedQuad},
        {"the factor after a sprite under a pixel shader", Sprite::UnderAPixelShader, Later::FactorQuad},
        {"the factor after a sprite sampling eight stages", Sprite::SamplingEightStages, Later::FactorQuad},
    };
    // Near the identity, but a ramp: Present draws the frame into the window through its pass.
    D3DGAMMARAMP identity{}, ramp{};
    for (int i = 0; i < 256; ++i) {
        identity.red[i] = identity.green[i] = identity.blue[i] = static_cast<WORD>(i * 257);
    }
    ramp = identity;
    // The only entry that differs: full red comes out as 254 instead of 255. That is enough to
    // make the ramp no identity, and it stays within the tolerance of ExpectColor, so both rounds
    // share their expected colours.
    ramp.red[255] = 254 * 257;
    D3D8GLBackend::SetPresentProbe(&CapturePresented);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs once with Present handing over the frame as drawn and once through the
        // ramp pass, because the pass draws a quad of its own with GL state of its own.
        for (const D3DGAMMARAMP* present : {&identity, &ramp}) {
            SCOPED_TRACE(present == &ramp ? "presented through the ramp" : "presented as drawn");
            ASSERT_EQ(m_device->SetGammaRamp(D3DSGR_NO_CALIBRATION, present), D3D_OK);
            ClearAll(0xFF000000);
            // The sprite covers columns 112 to 127 and rows 72 to 87, clear of the later quad in
            // the upper left 64 x 64 pixels. Drawing it a second time before Present therefore
            // does not touch the probed places.
            ASSERT_NO_FATAL_FAILURE(DrawSprite(c.sprite, 120.0f, 80.0f));
            ASSERT_NO_FATAL_FAILURE(DrawLater(c.later));
            const auto pixels = ReadBack();
            ExpectLater(
                c.later, [&](UINT x, UINT y) { return At(pixels, x, y); }, "in the sprite's frame");
            // The frame ends with a sprite.
            ASSERT_NO_FATAL_FAILURE(DrawSprite(c.sprite, 120.0f, 80.0f));
            ASSERT_EQ(m_device->EndScene(), D3D_OK);
            ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            ExpectLater(
                c.later, [](int x, int y) { return LastPresented().AtScreen(x, y); }, "presented");
            // The new frame holds no sprite at all. Whatever the last sprite or the ramp pass left
            // behind would show in this quad.
            ASSERT_EQ(m_device->BeginScene(), D3D_OK);
            ClearAll(0xFF000000);
            ASSERT_NO_FATAL_FAILURE(DrawLater(c.later));
            const auto next = ReadBack();
            ExpectLater(
                c.later, [&](UINT x, UINT y) { return At(next, x, y); }, "in the next frame");
        }
    }
}

// The last unit takes a sprite's coordinates only where a stage samples it; it keeps the factor
// for the rest, whatever was drawn between two sprites.
TEST_F(D3D8GLAfterASpriteTest, TheLastUnitTakesTheSpriteCoordinatesOnlyForAStageAfterOtherDraws)
{
    ClearAll(0xFF000000);
    // The order is the point of the test: the last unit carries the factor, then sprite
    // coordinates for the eighth stage, then the factor again, with ordinary draws in between. The
    // three sprites and the quad do not overlap.
    ASSERT_NO_FATAL_FAILURE(DrawSprite(Sprite::OfTheFactor, 100.0f, 20.0f));
    ASSERT_NO_FATAL_FAILURE(DrawLater(Later::TexturedQuad));
    ASSERT_NO_FATAL_FAILURE(DrawSprite(Sprite::SamplingEightStages, 120.0f, 60.0f));
    ASSERT_NO_FATAL_FAILURE(DrawLater(Later::FactorQuad));
    ASSERT_NO_FATAL_FAILURE(DrawSprite(Sprite::OfTheFactor, 140.0f, 100.0f));
    const auto pixels = ReadBack();
    // Each sprite is probed 4 pixels left and right of its centre. A factor sprite that took its
    // colour from sprite coordinates would differ from one side to the other.
    ExpectColor(At(pixels, 96, 20), kFactor & 0xFFFFFF, "the first factor sprite, left");
    ExpectColor(At(pixels, 104, 20), kFactor & 0xFFFFFF, "the first factor sprite, right");
    ExpectColor(At(pixels, 116, 60), kRed, "the sampling sprite's left column");
    ExpectColor(At(pixels, 124, 60), kWhite, "the sampling sprite's right column");
    ExpectColor(At(pixels, 136, 100), kFactor & 0xFFFFFF, "the second factor sprite, left");
    ExpectColor(At(pixels, 144, 100), kFactor & 0xFFFFFF, "the second factor sprite, right");
    ExpectLater(
        Later::FactorQuad, [&](UINT x, UINT y) { return At(pixels, x, y); }, "the quad between");
}

// A stage that samples a texture from a vertex without coordinates reads the current ones,
// (0, 0, 0, 1): its top-left texel. They are sent again once anything else has set them: the
// gamma pass of Present draws with coordinates of its own.
TEST_F(D3D8GLBackendTest, ATextureReadWithoutCoordinatesTakesItsFirstTexelAlsoAfterTheGammaPass)
{
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    // 2 x 2, top-left red, the others blue.
    const std::vector<uint8_t> texels = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF,
                                         0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF};
    IDirect3DTexture8* texture = MakeTexture(2, 2, D3DFMT_A8R8G8B8, texels);
    ASSERT_NE(texture, nullptr);
    D3DGAMMARAMP ramp{};
    // Halving green makes this ramp differ from the identity, so Present needs its pass. ReadBack
    // is taken from the back buffer before that, so the expected red is not ramped.
    for (int i = 0; i < 256; ++i) {
        ramp.red[i] = ramp.blue[i] = static_cast<WORD>(i * 257);
        ramp.green[i] = static_cast<WORD>(i * 257 / 2);
    }
    ASSERT_EQ(m_device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp), D3D_OK);
    for (const char* frame : {"the first frame", "the frame after the gamma pass"}) {
        SCOPED_TRACE(frame);
        ClearAll(0xFF000000);
        m_device->SetTexture(0, texture);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        // Clamped, so that the pass's last coordinates, (1, 1), would read another texel.
        m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        m_device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        // Quad sends vertices without texture coordinates while stage 0 samples a texture. All its
        // pixels then read the coordinates (0, 0), so the whole quad has the colour of one texel.
        ASSERT_NO_FATAL_FAILURE(Quad(0.0f, 0.0f, 40.0f, 40.0f, 0xFFFFFFFF));
        const auto pixels = ReadBack();
        ExpectColor(At(pixels, 20, 20), 0xFF0000, "the top-left texel");
        // Ends and presents the frame, so that the second round starts right after the gamma pass.
        ASSERT_EQ(m_device->EndScene(), D3D_OK);
        ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    }
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

// ---- Pixel shaders against the texture stages ----

// Each shader draws the square the stages draw beside it, and the two pictures agree. Blending
// over the clear colour shows the alpha too.
class D3D8GLPixelShaderTest : public D3D8GLBackendTest {
protected:
    // Squares of 48 pixels stand at columns 4, 56 and 108, the last ending at 155, and the tests
    // place rows of them at 4 and 60. Both rows and all three columns fit into 160 x 120 without
    // touching.
    static constexpr UINT kSide = 48;
    static constexpr UINT kStagesX = 4;
    static constexpr UINT kShaderX = 56;
    static constexpr UINT kThirdX = 108;
    static constexpr D3DCOLOR kClear = 0xFF102030;
    static constexpr DWORD kBlendCurrentAlpha = 16; // D3DTOP_BLENDCURRENTALPHA

    // Position, rhw, colour and two sets of coordinates: 36 bytes, as the format code in
    // ShadedSquare describes them.
    struct TwoSetVertex {
        float x, y, z, rhw;
        D3DCOLOR color;
        float u0, v0, u1, v1;
    };

    void SetUp() override
    {
        D3D8GLBackendTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(MakeDevice());
        // The clear comes before any square, and its colour is neither black nor grey. Blended
        // over it, a wrong alpha changes the visible colour, so comparing red, green and blue also
        // covers alpha.
        ClearAll(kClear);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        for (DWORD stage : {0u, 1u}) {
            m_device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            m_device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        }
    }

    void TearDown() override
    {
        // The list owns one reference for each texture that went through Bind. They are released
        // before the base class releases the device.
        for (IDirect3DTexture8* texture : m_textures) {
            texture->Release();
        }
        D3D8GLBackendTest::TearDown();
    }

    // 4 x 4 texels of distinct colours and alphas, bound to the stage; `binaryAlpha` makes every
    // other texel clear and the rest opaque.
    void BindPattern(DWORD stage, uint32_t seed, bool binaryAlpha = false)
    {
        std::vector<uint8_t> texels;
        for (uint32_t i = 0; i < 16; ++i) {
            // A simple formula spreads the values, so neighbouring texels and different seeds look
            // different. For texel 0 and seed 1, k is 5: blue 200, green 255 - 65 = 190, red 335 -
            // 256 = 79, alpha 255 - 45 = 210.
            const uint32_t k = i * 7 + seed * 5;
            const uint8_t alpha =
                binaryAlpha ? ((i + i / 4) % 2 == 0 ? 0x00 : 0xFF) : static_cast<uint8_t>(255 - 9 * k % 160);
            texels.insert(texels.end(), {static_cast<uint8_t>(40 * k % 256), static_cast<uint8_t>(255 - 13 * k % 256),
                                         static_cast<uint8_t>(67 * k % 256), alpha});
        }
        Bind(stage, MakeTexture(4, 4, D3DFMT_A8R8G8B8, texels));
    }

    void Bind(DWORD stage, IDirect3DTexture8* texture)
    {
        ASSERT_NE(texture, nullptr);
        // From here on the list holds the caller's reference, and a test can bind several textures
        // to one stage in turn without keeping track of them.
        m_textures.push_back(texture);
        m_device->SetTexture(stage, texture);
    }

    // Colour and alpha get the same operation and arguments, as a shader instruction without a
    // write mask treats all four channels alike. The third argument, arg0, matters only for
    // operations with three inputs such as LERP.
    void SetStage(DWORD stage, DWORD op, DWORD arg1, DWORD arg2, DWORD arg0 = D3DTA_CURRENT)
    {
        m_device->SetTextureStageState(stage, D3DTSS_COLOROP, op);
        m_device->SetTextureStageState(stage, D3DTSS_COLORARG0, arg0);
        m_device->SetTextureStageState(stage, D3DTSS_COLORARG1, arg1);
        m_device->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
        m_device->SetTextureStageState(stage, D3DTSS_ALPHAOP, op);
        m_device->SetTextureStageState(stage, D3DTSS_ALPHAARG0, arg0);
        m_device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, arg1);
        m_device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, arg2);
    }

    // A square of four vertex colours, alphas included; coordinate set 1 runs mirrored. The
    // coordinates start half a pixel in, so that no pixel centre falls on a texel edge.
    void ShadedSquare(UINT left, UINT top)
    {
        const auto x0 = static_cast<float>(left);
        const auto y0 = static_cast<float>(top);
        const float x1 = x0 + kSide;
        const float y1 = y0 + kSide;
        // Pixel n of the square reads u = (n + 0.5) / 48. A texel of the 4 x 4 pattern spans 12
        // pixels, and (n + 0.5) / 12 is never a whole number, so rounding cannot pick different
        // texels for the two squares. The mirrored set gives (48.5 - n) / 48, for which the same
        // holds.
        const float a = 0.5f / kSide;
        const float b = 1.0f + a;
        const TwoSetVertex v[4] = {{x0, y0, 0.0f, 1.0f, 0xFFFF8040, a, a, b, a},
                                   {x1, y0, 0.0f, 1.0f, 0xC040FF80, b, a, a, a},
                                   {x0, y1, 0.0f, 1.0f, 0x8080C0FF, a, b, b, b},
                                   {x1, y1, 0.0f, 1.0f, 0xFFFFFFFF, b, b, a, b}};
        m_device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    }

    // The stages' square on the left, the shader's beside it; the stages stay set.
    void DrawBeside(DWORD shader, UINT top)
    {
        // Both squares are drawn with the same vertices, textures and blending, so the colour
        // computation is the only difference. The shader is switched off again, which lets the
        // next call draw its first square with the stages.
        ASSERT_NO_FATAL_FAILURE(ShadedSquare(kStagesX, top));
        ASSERT_EQ(m_device->SetPixelShader(shader), D3D_OK);
        ASSERT_NO_FATAL_FAILURE(ShadedSquare(kShaderX, top));
        ASSERT_EQ(m_device->SetPixelShader(0), D3D_OK);
    }

    // Two squares of a row, channel by channel; a step of one is the order of float operations.
    void ExpectSamePictures(const std::vector<D3DCOLOR>& pixels, UINT firstX, UINT secondX, UINT top)
    {
        // Remembers the largest difference and where it was, so a failure prints one useful place
        // instead of thousands of pixels.
        int worst = 0;
        std::string where;
        for (UINT y = top; y < top + kSide; ++y) {
            for (UINT x = 0; x < kSide; ++x) {
                const D3DCOLOR first = At(pixels, firstX + x, y);
                const D3DCOLOR second = At(pixels, secondX + x, y);
                for (int shift : {16, 8, 0}) {
                    const int difference = std::abs(static_cast<int>((first >> shift) & 0xFF) -
                                                    static_cast<int>((second >> shift) & 0xFF));
                    if (difference > worst) {
                        worst = difference;
                        std::ostringstream text;
                        text << "at (" << x << ", " << y << "): 0x" << std::hex << first << " and 0x" << second;
                        where = text.str();
                    }
                }
            }
        }
        EXPECT_LE(worst, 1) << where;
        // Not a flat or empty square: the comparison would prove nothing.
        EXPECT_NE(At(pixels, firstX + 4, top + 4), At(pixels, firstX + kSide - 5, top + kSide - 5));
        // The first corner must also differ from the clear colour. Together the two checks rule
        // out squares that agree because neither was drawn.
        EXPECT_NE(At(pixels, firstX + 4, top + 4) & 0xFFFFFF, kClear & 0xFFFFFF);
    }

    std::vector<IDirect3DTexture8*> m_textures;
};

TEST_F(D3D8GLPixelShaderTest, TextureTimesDiffuseAsModulate)
{
    BindPattern(0, 1);
    SetStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    const char* text = "ps.1.1\ntex t0\nmul r0, t0, v0\n";
    // Two handles are made from this same text; they must differ, yet share a program later. The
    // shader between them writes colour and alpha with two paired instructions, which must give
    // the same picture as the single one.
    const DWORD plain = CreateShader(text);
    const DWORD coissued = CreateShader("ps.1.1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\n");
    const DWORD again = CreateShader(text);
    const DWORD magenta = CreateShader("ps.1.1\ndef c0, 1, 0, 1, 1\nmov r0, c0\n");
    ASSERT_NE(plain, 0u);
    ASSERT_NE(coissued, 0u);
    ASSERT_NE(magenta, 0u);
    ASSERT_NE(again, plain);
    // Counted after the shaders were created but before any of them was used for a draw. The count
    // is expected to rise by three all the same, so a program is made on use and not with its
    // handle.
    const size_t programs = Backend().PixelShaderProgramCount();
    ASSERT_NO_FATAL_FAILURE(DrawBeside(plain, 4));
    ASSERT_NO_FATAL_FAILURE(DrawBeside(coissued, 60));
    // Shader 0 gives the draw back to the stages.
    ASSERT_EQ(m_device->SetPixelShader(magenta), D3D_OK);
    ASSERT_NO_FATAL_FAILURE(ShadedSquare(kThirdX, 4));
    ASSERT_EQ(m_device->SetPixelShader(0), D3D_OK);
    ASSERT_NO_FATAL_FAILURE(ShadedSquare(kThirdX, 60));
    const auto pixels = ReadBack();
    ExpectSamePictures(pixels, kStagesX, kShaderX, 4);
    ExpectSamePictures(pixels, kStagesX, kShaderX, 60);
    ExpectColor(At(pixels, kThirdX + 24, 28), 0xFF00FF, "the constant shader");
    ExpectSamePictures(pixels, kStagesX, kThirdX, 60);
    // Equal token streams share their program.
    ASSERT_EQ(m_device->SetPixelShader(again), D3D_OK);
    ASSERT_NO_FATAL_FAILURE(ShadedSquare(kShaderX, 4));
    // Three programs for the plain, the paired and the constant shader. The second handle of the
    // plain text adds none. Its draw comes after the reading and has no part in the comparisons
    // above.
    EXPECT_EQ(Backend().PixelShaderProgramCount(), programs + 3);
}

TEST_F(D3D8GLPixelShaderTest, TwoTexturesMixedByAConstantAsLerp)
{
    BindPattern(0, 2);
    BindPattern(1, 3);
    // The factor 0x99, 0x40, 0x80, 0xC0 as the constant's red, green, blue and alpha.
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x994080C0);
    SetStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // The stage computes factor * current + (1 - factor) * texture, with current being texture 0.
    // The shader's lrp takes its operands in the same order: c0, t0, t1.
    SetStage(1, D3DTOP_LERP, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_TFACTOR);
    // A constant is written red, green, blue, alpha, while a D3DCOLOR has alpha in the top byte.
    // The factor 0x994080C0 therefore reads as red 0x40 / 255 = 0.2510, green 0x80 / 255 = 0.5020,
    // blue 0xC0 / 255 = 0.7529 and alpha 0x99 / 255 = 0.6.
    const DWORD shader = CreateShader(
        "ps.1.1\n"
        "def c0, 0.2509803922, 0.5019607843, 0.7529411765, 0.6\n"
        "tex t0\n"
        "tex t1\n"
        "lrp r0, c0, t0, t1\n");
    ASSERT_NE(shader, 0u);
    ASSERT_NO_FATAL_FAILURE(DrawBeside(shader, 4));
    ExpectSamePictures(ReadBack(), kStagesX, kShaderX, 4);
}

TEST_F(D3D8GLPixelShaderTest, ConditionOnTheAlphaOfR0AsABlendByCurrentAlpha)
{
    // Texture 0 is clear or opaque texel by texel, so blending by its alpha selects as cnd does.
    BindPattern(0, 4, true);
    BindPattern(1, 5);
    for (DWORD stage : {0u, 1u}) {
        // Linear filtering would produce alphas between 0 and 1 along the texel edges. There the
        // stage would mix its two colours while cnd still picks one, and the pictures would
        // differ.
        m_device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_POINT);
        m_device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    }
    SetStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // Stage 0 passes texture 0 on, so its alpha is the current alpha. At 1 the blend gives texture
    // 1 and at 0 the diffuse colour, which is what the shader takes from t1 and v0.
    SetStage(1, kBlendCurrentAlpha, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    const DWORD shader = CreateShader(
        "ps.1.1\n"
        "tex t0\n"
        "tex t1\n"
        "mov r0, t0\n"
        "cnd r0, r0.a, t1, v0\n");
    ASSERT_NE(shader, 0u);
    ASSERT_NO_FATAL_FAILURE(DrawBeside(shader, 4));
    ExpectSamePictures(ReadBack(), kStagesX, kShaderX, 4);

    // Either side of one half: alpha 0x70 takes v0 (white), 0x90 takes t1 (green).
    const std::vector<uint8_t> halves = {0x00, 0x00, 0xFF, 0x70, 0x00, 0x00, 0xFF, 0x90};
    const std::vector<uint8_t> green = {0x40, 0xC0, 0x20, 0xFF};
    Bind(0, MakeTexture(2, 1, D3DFMT_A8R8G8B8, halves));
    // A single texel, so it does not matter which coordinates stage 1 gets from a quad that has
    // one set only.
    Bind(1, MakeTexture(1, 1, D3DFMT_A8R8G8B8, green));
    // With blending off the result is written as it is, and the expected colours can be read
    // directly from the bytes: B 0x40, G 0xC0, R 0x20.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    ASSERT_EQ(m_device->SetPixelShader(shader), D3D_OK);
    ASSERT_NO_FATAL_FAILURE(TexturedQuad(0.0f, 60.0f, 64.0f, 92.0f));
    const auto pixels = ReadBack();
    ExpectColor(At(pixels, 16, 76), 0xFFFFFF, "alpha below one half");
    ExpectColor(At(pixels, 48, 76), 0x20C040, "alpha above one half");
}

TEST_F(D3D8GLPixelShaderTest, Ps14DependentReadAfterPhaseAsTwoModulatingStages)
{
    BindPattern(0, 6);
    BindPattern(1, 7);
    SetStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    SetStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    // The stages read each other's coordinate sets: stage 0 the mirrored one.
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    ASSERT_NO_FATAL_FAILURE(ShadedSquare(kStagesX, 4));
    // The shader does the same with the sets in their own places: phase 1 takes the coordinates
    // of set 1, phase 2 reads stage 0 at them and stage 1 at set 0.
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    // The coordinates travel through a register: phase 1 copies set 1 into r0, and after the phase
    // marker r0 is used as the address for texture 0. Both textures and the diffuse colour are
    // then multiplied, which is the product the two stages form.
    const DWORD shader = CreateShader(
        "ps.1.4\n"
        "texcrd r0.rgb, t1\n"
        "phase\n"
        "texld r0, r0\n"
        "texld r1, t0\n"
        "mul r0, r0, v0\n"
        "mul r0, r0, r1\n");
    ASSERT_NE(shader, 0u);
    ASSERT_EQ(m_device->SetPixelShader(shader), D3D_OK);
    ASSERT_NO_FATAL_FAILURE(ShadedSquare(kShaderX, 4));
    // The mirrored set makes the squares sensitive to the exchange: reading texture 0 at set 0
    // instead would show its pattern the other way round and the comparison would fail.
    ExpectSamePictures(ReadBack(), kStagesX, kShaderX, 4);
}

} // namespace
