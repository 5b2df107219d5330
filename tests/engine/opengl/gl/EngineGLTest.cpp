// The OpenGL module on a real window of the X display: load, clear, present, read back.
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/MathHelper.h"
#include "core/WorldData.h"
#include "engine/opengl/3DEngineGL.h"
#include "engine/opengl/3DObjectGL.h"
#include "engine/opengl/3DObjectIndexGL.h"
#include "engine/opengl/3DShaderGL.h"
#include "engine/opengl/3DTextureGL.h"
#include "engine/opengl/3DViewGL.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DStencilShadow.h"
#include "platform/wgl/WinGL.h"
#include "platform/win32/WinDisplay.h"
#include "platform/win32/WinNative.h"
#include "platform/win32/WinWindow.h"

namespace {

constexpr DWORD kWindowedStyle = 0x06CA0000;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

LRESULT Pass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct Pixel {
    int r, g, b;
};

Pixel ReadPixel(int x, int y)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

void ExpectNear(const Pixel& pixel, int r, int g, int b)
{
    EXPECT_NEAR(pixel.r, r, 2);
    EXPECT_NEAR(pixel.g, g, 2);
    EXPECT_NEAR(pixel.b, b, 2);
}

class EngineGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ResetWindowingState();
        const std::string pid = std::to_string(getpid());
        m_className = u"Engine GL Test " + std::u16string(pid.begin(), pid.end());
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Pass;
        windowClass.lpszClassName = m_className.c_str();
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        m_window = MakeWindow();
        ASSERT_NE(m_window, nullptr) << SDL_GetError();

        m_wd = std::make_unique<WorldData>();
        WorldData* wd = m_wd.get();
        wd->m_pMathHelper = &m_math;
        wd->m_vScale = CVector3(1.0f, 1.0f, 1.0f);
        wd->m_wVirtualWidth = wd->m_wRealWidth = kWidth;
        wd->m_wVirtualHeight = wd->m_wRealHeight = kHeight;
        wd->m_nColorDepth = 32;
        wd->m_fViewNear = 1.0f;
        wd->m_fViewFar = 1000.0f;
        wd->m_fViewNearScreen = -1000.0f;
        wd->m_fViewFarScreen = 1000.0f;
        wd->m_fViewFieldDeg = 45.0f;
        m_math.MatrixIdentity(&wd->m_matCamera);
        m_math.MatrixIdentity(&wd->m_matView3D);
        m_engine = std::make_unique<C3DEngineGL>(wd);
    }

    void TearDown() override
    {
        if (m_engine && m_loaded)
            m_engine->Unload();
        m_engine.reset();
        ResetWindowingState();
    }

    HWND MakeWindow()
    {
        RECT rect{0, 0, kWidth, kHeight};
        AdjustWindowRect(&rect, kWindowedStyle, 0);
        // Right after the previous test closed its display connection, opening one now and then
        // fails for a moment under Xvfb; a few tries ride that out.
        HWND window = nullptr;
        for (int attempt = 0; attempt < 5 && !window; ++attempt) {
            if (attempt)
                SDL_Delay(100);
            window = CreateWindowExW(0, m_className.c_str(), u"GL", kWindowedStyle, 0, 0, rect.right - rect.left,
                                     rect.bottom - rect.top, GetDesktopWindow(), nullptr, nullptr, nullptr);
        }
        if (window)
            ShowWindow(window, 1);
        return window;
    }

    void Load()
    {
        ASSERT_EQ(m_engine->Load(m_window), 0);
        m_loaded = true;
    }

    std::u16string m_className;
    HWND m_window = nullptr;
    CMathHelper m_math;
    std::unique_ptr<WorldData> m_wd;
    std::unique_ptr<C3DEngineGL> m_engine;
    bool m_loaded = false;
};

TEST_F(EngineGLTest, LoadPublishesTheDeviceAndProbesTheContext)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_EQ(m_wd->m_p3DDevice, &m_engine->m_Device);
    EXPECT_NE(m_engine->m_Device.m_hRC, nullptr);
    EXPECT_EQ(m_engine->m_Device.m_bVersion14, 1);
    EXPECT_EQ(m_engine->m_Device.m_bMultitexture, 1);
    EXPECT_GE(m_wd->m_dwMaxTextureWidth, 1024u);
    EXPECT_EQ(m_wd->m_dwMaxTextureHeight2, m_wd->m_dwMaxTextureWidth);
    ASSERT_NE(m_engine->m_pView, nullptr);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1);
    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_GE(depthBits, 16);
    EXPECT_GE(stencilBits, 8);
}

TEST_F(EngineGLTest, ClearFillsTheBackBufferAndRestoresTheDepthState)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
    m_wd->m_dwClearColor = 0xFF336699;
    ASSERT_EQ(m_engine->BeginRender(), 0);
    ExpectNear(ReadPixel(0, 0), 0x33, 0x66, 0x99);
    ExpectNear(ReadPixel(kWidth - 1, kHeight - 1), 0x33, 0x66, 0x99);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint func = 0, mask = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    glGetIntegerv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(func, GL_LESS);
    EXPECT_EQ(mask, GL_TRUE);
    EXPECT_EQ(m_engine->EndRender(), 0);

    // The next frame shows the new colour.
    m_wd->m_dwClearColor = 0xFFC00010;
    m_engine->BeginRender();
    ExpectNear(ReadPixel(kWidth / 2, kHeight / 2), 0xC0, 0x00, 0x10);
    m_engine->EndRender();
}

TEST_F(EngineGLTest, DirectionalLightIsSentNormalisedAndDisabledLightsStayOff)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    LightInfo& light = m_wd->m_aLights[0];
    light.m_bEnabled = 1;
    light.m_nType = 0;
    light.m_afPosition[0] = 0.0f;
    light.m_afPosition[1] = 10.0f;
    light.m_afPosition[2] = 0.0f;
    light.m_fDiffuse = 0.5f;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ASSERT_EQ(m_engine->SetLight(0), 0);
    float position[4] = {};
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_FLOAT_EQ(position[0], 0.0f);
    EXPECT_FLOAT_EQ(position[1], 1.0f);
    EXPECT_FLOAT_EQ(position[2], 0.0f);
    EXPECT_FLOAT_EQ(position[3], 0.0f);
    EXPECT_FLOAT_EQ(light.m_afDirection[1], 1.0f);
    float diffuse[4] = {};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 0.5f);

    light.m_bEnabled = 0;
    m_engine->BeginRender();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    m_engine->EndRender();
}

TEST_F(EngineGLTest, ScissorBoxCountsRowsFromTheTopOfTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    m_engine->m_pView->EnableScissor(0, 0, 100, 50);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], kHeight - 50);
    EXPECT_EQ(box[2], 100);
    EXPECT_EQ(box[3], 50);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    m_engine->m_pView->DisableScissor();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(EngineGLTest, TheContextMovesToARecreatedWindowAndKeepsItsObjects)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char red[4] = {255, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);

    ASSERT_EQ(m_engine->ReleaseVideoMode(true), 0);
    DestroyWindow(m_window);
    m_window = MakeWindow();
    ASSERT_NE(m_window, nullptr);
    ASSERT_EQ(m_engine->SetVideoMode(m_window, kWidth, kHeight, false, 32, true), 0);
    ReleaseDestroyedWindows();
    EXPECT_EQ(m_wd->m_hWnd, m_window);
    EXPECT_TRUE(glIsTexture(texture));

    // The texture still draws on the new window.
    m_engine->BeginRender();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0);
    glVertex3f(-1, -1, 0);
    glTexCoord2f(1, 0);
    glVertex3f(1, -1, 0);
    glTexCoord2f(0, 1);
    glVertex3f(-1, 1, 0);
    glTexCoord2f(1, 1);
    glVertex3f(1, 1, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    ExpectNear(ReadPixel(kWidth / 2, kHeight / 2), 255, 0, 0);
    m_engine->EndRender();
    glDeleteTextures(1, &texture);
}

TEST_F(EngineGLTest, NullWindowIsNotAvailable)
{
    EXPECT_EQ(m_engine->SetVideoMode(nullptr, kWidth, kHeight, false, 32, false), ERR_NOT_AVAILABLE);
    EXPECT_EQ(m_wd->m_nLastError, ERR_NOT_AVAILABLE);
}

} // namespace

namespace {

constexpr uint32_t kScreen = OBJECT_FORMAT_SCREEN;
constexpr uint32_t kStateOnly = RENDER_STATE_BLOCK;

class MeshGLTest : public EngineGLTest {
protected:
    void SetUp() override
    {
        EngineGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(Load());
        m_engine->m_pView->BuildProjections();
        m_math.MatrixIdentity(&m_identity);
    }

    // A screen rectangle in layout pixels (origin top-left) as one four-vertex strip group.
    C3DObject* Rectangle(uint32_t createFlags, uint32_t renderFlags, float x0, float y0, float x1, float y1,
                         uint32_t diffuse, int32_t cullMode = 0)
    {
        C3DObject* mesh = m_engine->CreateObject(kScreen | createFlags, renderFlags);
        if (!mesh || mesh->Create(1, 4, 4) < 0)
            return nullptr;
        mesh->m_pMatrix = &m_identity;
        mesh->Lock();
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
        for (uint32_t i = 0; i < 4; ++i)
            mesh->SetVertex(i, corners[i][0], corners[i][1], 0.0f, diffuse, 0, 0, 0, 0, 0, 0);
        mesh->ResetIndices();
        mesh->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, cullMode, 0);
        mesh->Finalize(true);
        return mesh;
    }

    // Layout pixel (x, y) from the top-left, read from the bottom-up back buffer.
    static Pixel At(int x, int y) { return ReadPixel(x, kHeight - 1 - y); }

    CMatrix4 m_identity{};
};

TEST_F(MeshGLTest, ObjectColourMeshDrawsFromArraysAndFollowsSetColor)
{
    m_wd->m_dwClearColor = 0xFF000000;
    C3DObject* mesh = Rectangle(OBJECT_COLOR, kStateOnly | RENDER_OBJECT_COLOR, 0, 0, 160, 240, 0xFFFFFFFF);
    ASSERT_NE(mesh, nullptr);
    auto* indices = dynamic_cast<C3DObjectIndexGL*>(mesh->m_pCurrentObjectIndex);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->m_nListBase, 0u);

    mesh->SetColor(0xFF00FF00);
    m_engine->BeginRender();
    mesh->Render();
    ExpectNear(At(80, 120), 0, 255, 0);
    ExpectNear(At(240, 120), 0, 0, 0);
    mesh->SetColor(0xFFFF0000);
    mesh->Render();
    ExpectNear(At(80, 120), 255, 0, 0);
    m_engine->EndRender();
    EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
}

TEST_F(MeshGLTest, CompiledGroupsDrawInTheirDrawOrder)
{
    // Two overlapping groups; step 0 draws group 1, step 1 group 0, so group 0 ends on top.
    C3DObject* mesh = m_engine->CreateObject(kScreen, kStateOnly);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->Create(2, 8, 8), 0);
    mesh->m_pMatrix = &m_identity;
    mesh->Lock();
    const struct {
        float x0, x1;
        uint32_t color;
    } quads[2] = {{0, 200, 0xFFFF0000}, {100, 320, 0xFF0000FF}};
    for (uint32_t q = 0; q < 2; ++q) {
        const float corners[4][2] = {{quads[q].x0, 0}, {quads[q].x1, 0}, {quads[q].x0, 240}, {quads[q].x1, 240}};
        for (uint32_t i = 0; i < 4; ++i)
            mesh->SetVertex(q * 4 + i, corners[i][0], corners[i][1], 0, quads[q].color, 0, 0, 0, 0, 0, 0);
    }
    mesh->ResetIndices();
    for (uint32_t i = 4; i < 8; ++i)
        mesh->SetIndex(i, i - 4);
    mesh->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, 1);
    mesh->SetGroup(1, 4, 4, 4, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, 0);
    ASSERT_EQ(mesh->Finalize(true), 0);
    auto* indices = dynamic_cast<C3DObjectIndexGL*>(mesh->m_pCurrentObjectIndex);
    ASSERT_NE(indices, nullptr);
    EXPECT_NE(indices->m_nListBase, 0u);
    EXPECT_NE(indices->m_pListIds[0], 0u);
    EXPECT_NE(indices->m_pListIds[1], 0u);

    m_engine->BeginRender();
    mesh->Render();
    ExpectNear(At(50, 120), 255, 0, 0);
    ExpectNear(At(150, 120), 255, 0, 0); // group 0 over group 1
    ExpectNear(At(300, 120), 0, 0, 255);
    m_engine->EndRender();

    // A rebuild replaces the lists rather than leaking them.
    const uint32_t oldBase = indices->m_nListBase;
    mesh->Lock();
    mesh->Finalize(true);
    EXPECT_FALSE(glIsList(oldBase) && oldBase != indices->m_nListBase);
    EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
}

TEST_F(MeshGLTest, PrimitiveTypesAndIndexWidthsCoverTheirPixels)
{
    struct Case {
        const char* name;
        uint32_t createFlags;
        int32_t type;
        int32_t primitives;
    };
    const Case cases[] = {
        {"strip 16", OBJECT_INDEX16, PRIMITIVE_TRIANGLE_STRIP, 2},
        {"strip 32", OBJECT_INDEX32, PRIMITIVE_TRIANGLE_STRIP, 2},
        {"fan of 4 (6 indices)", OBJECT_INDEX16, PRIMITIVE_TRIANGLE_FAN, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C3DObject* mesh =
            m_engine->CreateObject(kScreen | OBJECT_COLOR | c.createFlags, kStateOnly | RENDER_OBJECT_COLOR);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->Create(1, 6, 6), 0);
        uint8_t indexSize = 0;
        mesh->GetIndexBuffer(&indexSize);
        EXPECT_EQ(indexSize, (c.createFlags & OBJECT_INDEX32) ? 4 : 2);
        mesh->m_pMatrix = &m_identity;
        mesh->Lock();
        if (c.type == PRIMITIVE_TRIANGLE_STRIP) {
            const float v[4][2] = {{0, 0}, {320, 0}, {0, 240}, {320, 240}};
            for (uint32_t i = 0; i < 4; ++i)
                mesh->SetVertex(i, v[i][0], v[i][1], 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
        } else {
            // A centre and five rim points: four triangles over the whole window.
            const float v[6][2] = {{160, 120}, {0, 0}, {320, 0}, {320, 240}, {0, 240}, {0, 0}};
            for (uint32_t i = 0; i < 6; ++i)
                mesh->SetVertex(i, v[i][0], v[i][1], 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
        }
        mesh->ResetIndices();
        mesh->SetGroup(0, 0, 6, 0, 6, c.primitives, c.type, 0, 0);
        mesh->Finalize(true);
        mesh->SetColor(0xFF10E030);
        m_wd->m_dwClearColor = 0xFF000000;
        m_engine->BeginRender();
        mesh->Render();
        for (const auto& p : {std::pair{10, 10}, std::pair{310, 10}, std::pair{160, 230}, std::pair{5, 200}})
            ExpectNear(At(p.first, p.second), 0x10, 0xE0, 0x30);
        m_engine->EndRender();
        EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
    }
}

TEST_F(MeshGLTest, CullModesKeepOrDropByOnScreenWinding)
{
    // A strip from the top-left corner to the right first runs clockwise on screen (y down); the
    // mirrored strip runs counter-clockwise. Mode 1 (what the game's quads use) culls the latter.
    struct Case {
        int32_t cullMode;
        bool mirrored;
        bool drawn;
    };
    const Case cases[] = {{0, false, true}, {0, true, true},   {1, false, true},
                          {1, true, false}, {2, false, false}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cull " << c.cullMode << (c.mirrored ? " mirrored" : ""));
        C3DObject* mesh = c.mirrored ? Rectangle(0, kStateOnly, 320, 0, 0, 240, 0xFFFFFFFF, c.cullMode)
                                     : Rectangle(0, kStateOnly, 0, 0, 320, 240, 0xFFFFFFFF, c.cullMode);
        ASSERT_NE(mesh, nullptr);
        m_wd->m_dwClearColor = 0xFF000000;
        m_engine->BeginRender();
        mesh->Render();
        const int expected = c.drawn ? 255 : 0;
        ExpectNear(At(20, 20), expected, expected, expected);
        ExpectNear(At(300, 220), expected, expected, expected);
        m_engine->EndRender();
        EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
    }
}

TEST_F(MeshGLTest, AfterAMeshClearRestoresTheDepthState)
{
    C3DObject* mesh = Rectangle(0, kStateOnly, 0, 0, 10, 10, 0xFFFFFFFF);
    ASSERT_NE(mesh, nullptr);
    m_engine->BeginRender();
    mesh->ApplyRenderState(); // no depth test: GL_NEVER and the test off
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    m_engine->Clear();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
    m_engine->EndRender();
    EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
}

} // namespace

namespace {

class TextureGLTest : public MeshGLTest {
protected:
    C3DTextureGL* MakeTexture(uint32_t kind, uint32_t flags, uint16_t w, uint16_t h, uint8_t bpp,
                              const std::vector<uint8_t>& pixels)
    {
        auto* texture = static_cast<C3DTextureGL*>(m_engine->CreateTexture(kind, flags));
        if (texture && texture->Create(w, h, bpp, pixels.data(), u"test.tga") < 0) {
            m_engine->DestroyTexture(texture);
            return nullptr;
        }
        return texture;
    }
};

TEST_F(TextureGLTest, FormatsByDepthAndFiltersByFlags)
{
    struct Case {
        uint8_t bpp;
        uint32_t flags;
        GLint internal;
    };
    // The internal format is kept as asked: a component count, or GL_ALPHA8 for alpha pictures.
    const Case cases[] = {
        {8, 0x12, 1}, {8, 0x52, GL_ALPHA8}, {16, 0x52, 2}, {24, 0x52, 3}, {32, 0x52, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.bpp});
        C3DTextureGL* texture = MakeTexture(0, c.flags, 5, 3, c.bpp, std::vector<uint8_t>(5 * 3 * 4, 0x80));
        ASSERT_NE(texture, nullptr);
        glBindTexture(GL_TEXTURE_2D, texture->m_nTextureId);
        GLint internal = 0, minFilter = 0, wrap = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(internal, c.internal);
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(m_engine->DestroyTexture(texture), 0);
    }
    // 12 bits per pixel is no format: no texture name is made.
    auto* texture = static_cast<C3DTextureGL*>(m_engine->CreateTexture(0, 0x52));
    ASSERT_NE(texture, nullptr);
    std::vector<uint8_t> pixels(64, 0);
    EXPECT_EQ(texture->Create(4, 4, 12, pixels.data(), u"x.tga"), ERR_FAILED);
    EXPECT_EQ(texture->m_nTextureId, 0u);
    m_engine->DestroyTexture(texture);

    C3DTextureGL* wrapped = MakeTexture(TEXTURE_WRAP_U | TEXTURE_WRAP_V, TEXTURE_MIN_MIPMAP | TEXTURE_MAG_POINT, 4, 4,
                                        32, std::vector<uint8_t>(64, 0));
    ASSERT_NE(wrapped, nullptr);
    glBindTexture(GL_TEXTURE_2D, wrapped->m_nTextureId);
    GLint minFilter = 0, magFilter = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(magFilter, GL_NEAREST);
    EXPECT_EQ(wrapT, GL_REPEAT);
    m_engine->DestroyTexture(wrapped);
}

TEST_F(TextureGLTest, TightlyPackedRowsDrawUnsheared)
{
    // 2 x 2, 24 bits: rows of 6 bytes, bottom-up: bottom red green, top white yellow. (Sides stay
    // powers of two, because the mipmap builder rescales any other size.)
    const std::vector<uint8_t> pixels = {255, 0, 0, 0, 255, 0, 255, 255, 255, 255, 255, 0};
    C3DTextureGL* texture = MakeTexture(0, TEXTURE_MIN_POINT | TEXTURE_MAG_POINT, 2, 2, 24, pixels);
    ASSERT_NE(texture, nullptr);
    C3DObject* mesh = m_engine->CreateObject(kScreen, kStateOnly | RENDER_TEXTURE0);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->Create(1, 4, 4), 0);
    mesh->m_pMatrix = &m_identity;
    mesh->Lock();
    const float corners[4][4] = {{30, 20, 0, 0}, {50, 20, 1, 0}, {30, 40, 0, 1}, {50, 40, 1, 1}};
    for (uint32_t i = 0; i < 4; ++i)
        mesh->SetVertex(i, corners[i][0], corners[i][1], 0, 0xFFFFFFFF, corners[i][2], corners[i][3], 0, 0, 0, 0);
    mesh->ResetIndices();
    mesh->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, 0);
    mesh->SetTexture(texture, 0);
    mesh->Finalize(true);
    m_engine->BeginRender();
    mesh->Render();
    // Each texel covers 10 x 10 layout pixels; sample their centres.
    ExpectNear(At(35, 25), 255, 255, 255);
    ExpectNear(At(45, 25), 255, 255, 0);
    ExpectNear(At(35, 35), 255, 0, 0);
    ExpectNear(At(45, 35), 0, 255, 0);
    m_engine->EndRender();
    mesh->SetTexture(nullptr, 0);
    EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
    EXPECT_EQ(m_engine->DestroyTexture(texture), 0);
}

TEST_F(TextureGLTest, EnvironmentFollowsTheFlagsAndCaptureRoundsUp)
{
    C3DTextureGL* additive = MakeTexture(0, 0x52 | TEXTURE_ADDITIVE, 2, 2, 32, std::vector<uint8_t>(16, 0));
    C3DTextureGL* interpolate = MakeTexture(0, 0x52 | TEXTURE_INTERPOLATE, 2, 2, 32, std::vector<uint8_t>(16, 0));
    C3DTextureGL* plain = MakeTexture(0, 0x52, 300, 200, 24, std::vector<uint8_t>(300 * 200 * 3, 0));
    ASSERT_TRUE(additive && interpolate && plain);
    additive->Apply(0, 0);
    GLint value = 0;
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE);
    interpolate->Apply(0, 0);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_COMBINE_ARB);
    plain->Apply(0, 0);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_MODULATE);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, &value);
    EXPECT_EQ(value, GL_TEXTURE);

    EXPECT_EQ(plain->CopyFromScreen(false, false, false, 0), 0);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 256);
    for (C3DTextureGL* t : {additive, interpolate, plain})
        EXPECT_EQ(m_engine->DestroyTexture(t), 0);
}

} // namespace

namespace {

TEST_F(MeshGLTest, FragmentShaderFromMemoryColoursTheDrawAndAMissingFileIsReported)
{
    C3DShader* missing = m_engine->CreateShader(0, 0);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->LoadShaderFromFile(u"no\\such\\shader.frag"), ERR_FILE_OPEN);
    EXPECT_EQ(m_wd->m_nLastError, ERR_FILE_OPEN);
    EXPECT_EQ(m_engine->DestroyShader(missing), 0);

    const char source[] = "uniform sampler2D Texture0;\nvoid main() { gl_FragColor = vec4(0.0, 0.5, 1.0, 1.0); }\n";
    auto* shader = static_cast<C3DShaderGL*>(m_engine->CreateShader(0, 0));
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->MakeShaderFromAddress(source, sizeof source - 1, u"blue.frag"), 0);
    EXPECT_NE(shader->m_hProgram, 0u);
    C3DObject* mesh = Rectangle(0, kStateOnly, 0, 0, 320, 240, 0xFFFFFFFF);
    ASSERT_NE(mesh, nullptr);
    m_wd->m_dwClearColor = 0xFF000000;
    m_engine->BeginRender();
    shader->Apply(nullptr, nullptr, nullptr);
    mesh->Render();
    shader->Unapply();
    ExpectNear(At(160, 120), 0, 128, 255);
    m_engine->EndRender();
    EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
    EXPECT_EQ(m_engine->DestroyShader(shader), 0);
}

} // namespace

namespace {

TEST_F(MeshGLTest, StencilShadowDarkensOnlyInsideTheVolumeByTheShadowAlpha)
{
    // One triangle, clockwise on screen, in front of the camera (which looks along +z) stands in
    // for a volume: the first pass marks it, the second culls it, and the darkening scales the
    // marked pixels by 0x80 / 255.
    C3DStencilShadow* shadow = m_engine->CreateStencilShadow(1, 0x80000000u);
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(shadow->m_pCasters, nullptr);
    StencilCaster& caster = shadow->m_pCasters[0];
    caster.m_avSides = {CVector3(-1.0f, -1.0f, 3.0f), CVector3(0.0f, 1.0f, 3.0f), CVector3(1.0f, -1.0f, 3.0f)};
    caster.m_nSideCount = 3;
    caster.m_nCapCount = 0;
    m_wd->m_dwClearColor = 0xFFFFFFFF;
    m_engine->BeginRender();
    shadow->Render(0);
    ExpectNear(At(kWidth / 2, kHeight / 2), 128, 128, 128);
    ExpectNear(At(5, 5), 255, 255, 255);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    m_engine->EndRender();
    caster.m_avSides.clear();
    caster.m_nSideCount = 0;
    EXPECT_EQ(m_engine->DestroyStencilShadow(shadow), 0);
}

} // namespace

namespace {

constexpr DWORD kFullscreenStyle = 0x96080000;

TEST_F(EngineGLTest, LetterboxedFullScreenDrawsIntoATargetOfTheProgramSize)
{
    // The full-screen window is desktop-size; the program keeps drawing its own 320 x 240.
    HWND fullscreen = CreateWindowExW(0, m_className.c_str(), u"GL", kFullscreenStyle, 0, 0, kWidth, kHeight,
                                      GetDesktopWindow(), nullptr, nullptr, nullptr);
    ASSERT_NE(fullscreen, nullptr) << SDL_GetError();
    ShowWindow(fullscreen, 1);
    DestroyWindow(m_window);
    m_window = fullscreen;
    m_wd->m_bFullscreen = 1;
    ASSERT_NO_FATAL_FAILURE(Load());
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(GetPresentRect(m_window, &x, &y, &width, &height));
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    if (width == kWidth && height == kHeight) {
        EXPECT_EQ(target, 0); // the desktop has the program's size: no letterbox
    } else {
        EXPECT_NE(target, 0);
    }
    m_wd->m_dwClearColor = 0xFF00C000;
    m_engine->BeginRender();
    ExpectNear(ReadPixel(kWidth - 1, kHeight - 1), 0, 0xC0, 0);
    EXPECT_EQ(m_engine->EndRender(), 0);
    // Drawing goes on into the target after the swap.
    GLint after = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, target);
}

} // namespace

namespace {

TEST_F(TextureGLTest, EightBitAndOddWidthPicturesKeepTheirColumns)
{
    // 15 x 8, the left 7 columns one colour and the right 8 another. Rows are tightly packed, so
    // with the default unpack alignment of 4 each row would start a little further right and the
    // top rows would show the right colour on the left. The mipmap builder rescales the odd width;
    // the probes stay well inside each block, and below the top texel row, which the rescaler
    // leaves dark.
    struct Case {
        const char* name;
        uint8_t bpp;
        uint8_t left[3];
        uint8_t right[3];
    };
    const Case cases[] = {
        {"8-bit grey", 8, {0x30, 0x30, 0x30}, {0xD0, 0xD0, 0xD0}},
        {"24-bit", 24, {255, 0, 0}, {0, 0, 255}},
    };
    constexpr uint16_t w = 15, h = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t channels = c.bpp / 8u;
        std::vector<uint8_t> pixels;
        for (uint16_t y = 0; y < h; ++y)
            for (uint16_t x = 0; x < w; ++x)
                pixels.insert(pixels.end(), x < 7 ? c.left : c.right, (x < 7 ? c.left : c.right) + channels);
        C3DTextureGL* texture = MakeTexture(0, TEXTURE_MIN_POINT | TEXTURE_MAG_POINT, w, h, c.bpp, pixels);
        ASSERT_NE(texture, nullptr);
        C3DObject* mesh = m_engine->CreateObject(kScreen, kStateOnly | RENDER_TEXTURE0);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->Create(1, 4, 4), 0);
        mesh->m_pMatrix = &m_identity;
        mesh->Lock();
        const float corners[4][4] = {{10, 10, 0, 0}, {160, 10, 1, 0}, {10, 90, 0, 1}, {160, 90, 1, 1}};
        for (uint32_t i = 0; i < 4; ++i)
            mesh->SetVertex(i, corners[i][0], corners[i][1], 0, 0xFFFFFFFF, corners[i][2], corners[i][3], 0, 0, 0, 0);
        mesh->ResetIndices();
        mesh->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, 0);
        mesh->SetTexture(texture, 0);
        mesh->Finalize(true);
        m_wd->m_dwClearColor = 0xFF000000;
        m_engine->BeginRender();
        mesh->Render();
        for (int y : {30, 50, 86}) { // texel rows 6, 4 and 0
            SCOPED_TRACE(y);
            ExpectNear(At(20, y), c.left[0], c.left[1], c.left[2]);
            ExpectNear(At(150, y), c.right[0], c.right[1], c.right[2]);
        }
        m_engine->EndRender();
        mesh->SetTexture(nullptr, 0);
        EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
        EXPECT_EQ(m_engine->DestroyTexture(texture), 0);
    }
}

TEST_F(MeshGLTest, ThePerspectiveQuadLandsWhereTheProjectionPutsIt)
{
    // The camera stands at x = 0.5 and looks along +z; a quad 10 units ahead, off-centre, must
    // cover the pixels that the view and projection matrices map it to, and no more.
    m_wd->m_matCamera.m[12] = 0.5f;
    m_engine->m_pView->UpdateView();
    m_engine->m_pView->BuildProjections();
    constexpr float cx = 1.3f, cy = 0.5f, half = 0.3f, z = 10.0f;
    C3DObject* mesh = m_engine->CreateObject(OBJECT_FORMAT_LIT | OBJECT_COLOR, kStateOnly | RENDER_OBJECT_COLOR);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->Create(1, 4, 4), 0);
    mesh->m_pMatrix = &m_identity;
    mesh->Lock();
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (uint32_t i = 0; i < 4; ++i)
        mesh->SetVertex(i, cx + corners[i][0] * half, cy + corners[i][1] * half, z, 0xFFFFFFFF, 0, 0, 0, 0, -1, 0);
    mesh->ResetIndices();
    mesh->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, 0);
    mesh->Finalize(true);
    mesh->SetColor(0xFF20C040);
    m_wd->m_dwClearColor = 0xFF000000;
    m_engine->BeginRender();
    mesh->Render();

    struct Probe {
        float x, y;
        bool covered;
    };
    const Probe probes[] = {
        {cx, cy, true},
        {cx - half + 0.15f, cy + half - 0.15f, true},
        {cx + half - 0.15f, cy - half + 0.15f, true},
        {cx - half - 0.15f, cy, false},
        {cx + half + 0.15f, cy, false},
        {cx, cy + half + 0.15f, false},
        {cx, cy - half - 0.15f, false},
        {0.5f, 0.0f, false}, // the centre of the screen
    };
    for (const Probe& p : probes) {
        CVector3 world(p.x, p.y, z);
        CVector3 screen;
        m_math.Vec3Project(&screen, kWidth, kHeight, nullptr, &m_wd->m_matView3D, &m_wd->m_matProjection3D, &world);
        SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ") -> " << screen.x << ", " << screen.y);
        ASSERT_GE(screen.x, 0.0f);
        ASSERT_LT(screen.x, kWidth);
        ASSERT_GE(screen.y, 0.0f);
        ASSERT_LT(screen.y, kHeight);
        const Pixel pixel = At(static_cast<int>(screen.x), static_cast<int>(screen.y));
        if (p.covered)
            ExpectNear(pixel, 0x20, 0xC0, 0x40);
        else
            ExpectNear(pixel, 0, 0, 0);
    }
    m_engine->EndRender();
    EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
}

// Refuses every step of the format fallback whose depth is above a limit, and records the steps.
struct FallbackRecord {
    int maxDepth = 0;
    int maxStencil = 0;
    std::vector<std::pair<int, int>> steps;
};
FallbackRecord g_fallback;

void* RefusingContextMaker(void* nativeWindow, int depth, int stencil)
{
    g_fallback.steps.emplace_back(depth, stencil);
    if (depth > g_fallback.maxDepth || stencil > g_fallback.maxStencil)
        return nullptr;
    return SDL_GL_CreateContext(static_cast<SDL_Window*>(nativeWindow));
}

TEST_F(EngineGLTest, RefusedFormatsFallBackStepwiseAndTheObtainedFormatIsReported)
{
    struct Case {
        const char* name;
        int maxDepth, maxStencil;
        std::vector<std::pair<int, int>> steps;
        bool loads;
    };
    const Case cases[] = {
        {"no stencil", 24, 0, {{24, 8}, {24, 0}}, true},
        {"16-bit depth", 16, 0, {{24, 8}, {24, 0}, {16, 0}}, true},
        {"nothing", 0, 0, {{24, 8}, {24, 0}, {16, 0}}, false},
    };
    struct Restore {
        ~Restore() { WglSetContextMaker(nullptr); }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_fallback = FallbackRecord{c.maxDepth, c.maxStencil, {}};
        WglSetContextMaker(&RefusingContextMaker);
        m_engine = std::make_unique<C3DEngineGL>(m_wd.get());
        const RESULT result = m_engine->Load(m_window);
        EXPECT_EQ(g_fallback.steps, c.steps);
        if (!c.loads) {
            EXPECT_LT(result, 0);
            EXPECT_EQ(m_engine->m_Device.m_hRC, nullptr);
            continue;
        }
        ASSERT_EQ(result, 0);
        PIXELFORMATDESCRIPTOR pfd{};
        ASSERT_EQ(DescribePixelFormat(GetDC(m_window), 1, sizeof pfd, &pfd), 1);
        GLint depthBits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        EXPECT_EQ(pfd.cDepthBits, depthBits);
        EXPECT_GE(pfd.cDepthBits, 16);
        EXPECT_EQ(pfd.cRedBits, 8);
        EXPECT_EQ(m_engine->Unload(), 0);
    }
}

} // namespace

namespace {

// Meshes for the fixed-function features and the state cache: a point, a 3D quad straight ahead
// of the camera, and probes at world points.
class FeatureGLTest : public TextureGLTest {
protected:
    // A 3D quad of object colour in the plane z, centred on (cx, cy).
    C3DObject* Quad3D(uint32_t renderFlags, float cx, float cy, float half, float z, uint32_t color)
    {
        C3DObject* mesh = m_engine->CreateObject(OBJECT_FORMAT_LIT | OBJECT_COLOR, renderFlags | RENDER_OBJECT_COLOR);
        if (!mesh || mesh->Create(1, 4, 4) < 0)
            return nullptr;
        mesh->m_pMatrix = &m_identity;
        mesh->Lock();
        const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        for (uint32_t i = 0; i < 4; ++i)
            mesh->SetVertex(i, cx + corners[i][0] * half, cy + corners[i][1] * half, z, 0xFFFFFFFF, 0, 0, 0, 0, -1, 0);
        mesh->ResetIndices();
        mesh->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, 0);
        mesh->Finalize(true);
        mesh->SetColor(color);
        return mesh;
    }

    // The layout pixel a world point lands on through the given view matrix.
    CVector3 Project(const CVector3& world, const CMatrix4& view)
    {
        CVector3 screen;
        CVector3 point = world;
        m_math.Vec3Project(&screen, kWidth, kHeight, nullptr, &view, &m_wd->m_matProjection3D, &point);
        return screen;
    }

    // A texture of nearest texels, each (r, g, b, a) from the function of its column and row.
    template <typename Texel> C3DTextureGL* Texels(uint32_t kind, uint32_t flags, uint16_t w, uint16_t h, Texel texel)
    {
        std::vector<uint8_t> pixels;
        for (uint16_t y = 0; y < h; ++y)
            for (uint16_t x = 0; x < w; ++x) {
                const std::array<uint8_t, 4> c = texel(x, y);
                pixels.insert(pixels.end(), c.begin(), c.end());
            }
        return MakeTexture(kind, flags | TEXTURE_MIN_POINT | TEXTURE_MAG_POINT, w, h, 32, pixels);
    }
};

TEST_F(FeatureGLTest, PointSpritesAreSquaresOfThePointSizeTexturedAcross)
{
    // Left column red, right column blue: across a sprite the texture coordinate runs 0 to 1.
    C3DTextureGL* texture = Texels(0, 0, 2, 2, [](uint16_t x, uint16_t) {
        return x == 0 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 0, 255, 255};
    });
    ASSERT_NE(texture, nullptr);
    C3DObject* mesh = m_engine->CreateObject(OBJECT_FORMAT_POINT, kStateOnly | RENDER_TEXTURE0);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->Create(1, 1, 1), 0);
    mesh->m_pMatrix = &m_identity;
    mesh->m_fPointSize = 16.0f;
    mesh->Lock();
    mesh->SetVertex(0, 0.0f, 0.0f, 10.0f, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
    mesh->ResetIndices();
    mesh->SetGroup(0, 0, 1, 0, 1, 1, PRIMITIVE_POINT_LIST, 0, 0);
    mesh->SetTexture(texture, 0);
    mesh->Finalize(true);
    m_wd->m_dwClearColor = 0xFF000000;
    m_engine->BeginRender();
    mesh->Render();
    EXPECT_TRUE(glIsEnabled(GL_POINT_SPRITE_ARB));
    const CVector3 centre = Project(CVector3(0.0f, 0.0f, 10.0f), m_wd->m_matView3D);
    const int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y);
    ExpectNear(At(x - 4, y), 255, 0, 0);
    ExpectNear(At(x + 3, y), 0, 0, 255);
    ExpectNear(At(x - 4, y - 6), 255, 0, 0); // square corners, not a smoothed disc
    ExpectNear(At(x + 3, y + 5), 0, 0, 255);
    ExpectNear(At(x - 12, y), 0, 0, 0);
    ExpectNear(At(x, y + 12), 0, 0, 0);
    m_engine->EndRender();
    mesh->SetTexture(nullptr, 0);
    EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
    EXPECT_EQ(m_engine->DestroyTexture(texture), 0);
}

TEST_F(FeatureGLTest, LinearFogMixesByEyeDepthWhenTheWorldAndTheMeshAskForIt)
{
    // A white quad 10 units ahead under blue fog: the fog factor is (end - 10) / (end - start).
    struct Case {
        const char* name;
        bool worldFog;
        uint32_t meshFlags;
        float start, end;
        float factor;
    };
    const Case cases[] = {
        {"halfway", true, RENDER_FOG, 0.0f, 20.0f, 0.5f},
        {"near the start", true, RENDER_FOG, 5.0f, 45.0f, 0.875f},
        {"beyond the end", true, RENDER_FOG, 0.0f, 8.0f, 0.0f},
        {"world fog off", false, RENDER_FOG, 0.0f, 20.0f, 1.0f},
        {"mesh without fog", true, 0, 0.0f, 20.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FogInfo& fog = m_wd->m_Fog[0];
        fog.m_bEnabled = c.worldFog ? 1 : 0;
        fog.m_dwColor = 0xFF0000FF;
        fog.m_fStart = c.start;
        fog.m_fEnd = c.end;
        C3DObject* mesh = Quad3D(kStateOnly | c.meshFlags, 0.0f, 0.0f, 2.0f, 10.0f, 0xFFFFFFFF);
        ASSERT_NE(mesh, nullptr);
        m_wd->m_dwClearColor = 0xFF000000;
        m_engine->BeginRender();
        mesh->Render();
        const int grey = static_cast<int>(std::lround(c.factor * 255.0f));
        ExpectNear(At(kWidth / 2, kHeight / 2), grey, grey, 255);
        m_engine->EndRender();
        EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
    }
    m_wd->m_Fog[0].m_bEnabled = 0;
}

TEST_F(FeatureGLTest, WireframeDrawsTheEdgesUntexturedAndLeavesTheInsideEmpty)
{
    C3DTextureGL* red = Texels(0, 0, 2, 2, [](uint16_t, uint16_t) { return std::array<uint8_t, 4>{255, 0, 0, 255}; });
    ASSERT_NE(red, nullptr);
    struct Case {
        const char* name;
        uint32_t meshFlags;
        uint8_t worldWireframe;
    };
    const Case cases[] = {{"mesh flag", RENDER_WIREFRAME, 0}, {"world switch", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_wd->m_bWireframe = c.worldWireframe;
        // Edges on pixel centres, so that each lands on one known row or column.
        C3DObject* mesh =
            Rectangle(0, kStateOnly | RENDER_TEXTURE0 | c.meshFlags, 40.5f, 40.5f, 280.5f, 200.5f, 0xFFFFFF00);
        ASSERT_NE(mesh, nullptr);
        mesh->SetTexture(red, 0);
        m_wd->m_dwClearColor = 0xFF000000;
        m_engine->BeginRender();
        mesh->Render();
        GLint mode[2] = {};
        glGetIntegerv(GL_POLYGON_MODE, mode);
        EXPECT_EQ(mode[0], GL_LINE);
        ExpectNear(At(100, 60), 0, 0, 0);
        ExpectNear(At(250, 180), 0, 0, 0);
        // Under the world switch the texture still applies; with the mesh flag it does not.
        const int green = c.meshFlags ? 255 : 0;
        ExpectNear(At(160, 40), 255, green, 0);
        ExpectNear(At(40, 120), 255, green, 0);
        m_engine->EndRender();
        mesh->SetTexture(nullptr, 0);
        EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
    }
    m_wd->m_bWireframe = 0;
    EXPECT_EQ(m_engine->DestroyTexture(red), 0);
}

TEST_F(FeatureGLTest, ProjectedTexturesFollowTheFixedPlanesThroughTheLookAtFromLightZero)
{
    // Light 0 at (0, 0, 2000): the look-at maps (x, y, z) to eye (x, y, z - 2000), so a quad at
    // z = 3000 is 1000 ahead. The texture coordinates are the planes applied to object points.
    m_wd->m_fViewFar = 5000.0f;
    m_engine->m_pView->BuildProjections();
    LightInfo& light = m_wd->m_aLights[0];
    light.m_afPosition[0] = light.m_afPosition[1] = 0.0f;
    light.m_afPosition[2] = 2000.0f;
    constexpr int kTexels = 8;
    C3DTextureGL* texture =
        Texels(TEXTURE_WRAP_U | TEXTURE_WRAP_V, TEXTURE_PROJECTED, kTexels, kTexels, [](uint16_t x, uint16_t y) {
            return std::array<uint8_t, 4>{uint8_t(x * 32 + 16), uint8_t(y * 32 + 16), 128, 255};
        });
    ASSERT_NE(texture, nullptr);
    C3DObject* mesh = m_engine->CreateObject(OBJECT_FORMAT_LIT, kStateOnly | RENDER_TEXTURE0);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->Create(1, 4, 4), 0);
    mesh->m_pMatrix = &m_identity;
    mesh->Lock();
    constexpr float z = 3000.0f, half = 1500.0f;
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (uint32_t i = 0; i < 4; ++i)
        mesh->SetVertex(i, corners[i][0] * half, corners[i][1] * half, z, 0xFFFFFFFF, 0, 0, 0, 0, -1, 0);
    mesh->ResetIndices();
    mesh->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, 0);
    mesh->SetTexture(texture, 0);
    mesh->Finalize(true);
    m_wd->m_dwClearColor = 0xFF000000;
    m_engine->BeginRender();
    mesh->Render();

    CMatrix4 lookAt{};
    m_math.MatrixIdentity(&lookAt);
    lookAt.m[14] = -2000.0f;
    const double planes[4][4] = {{-0.97830999, -0.46783715, -0.72879684, 1603.1221},
                                 {-0.92340457, -0.041891571, 0.92340457, 1603.1221},
                                 {},
                                 {-0.24951315, -0.93567431, 0.24951315, 3206.2441}};
    auto coordinate = [&](int plane, double x, double y) {
        const double* p = planes[plane];
        const double value = (p[0] * x + p[1] * y + p[2] * z + p[3]) /
                             (planes[3][0] * x + planes[3][1] * y + planes[3][2] * z + planes[3][3]);
        return (value - std::floor(value)) * kTexels; // repeat wrap, in texels
    };
    int probed = 0;
    for (double y = -400; y <= 400; y += 50)
        for (double x = -500; x <= 500; x += 50) {
            const double s = coordinate(0, x, y), t = coordinate(1, x, y);
            // Only probes well inside a texel.
            if (std::fabs(s - std::floor(s) - 0.5) > 0.3 || std::fabs(t - std::floor(t) - 0.5) > 0.3)
                continue;
            const CVector3 screen = Project(CVector3(float(x), float(y), z), lookAt);
            if (screen.x < 2 || screen.x >= kWidth - 2 || screen.y < 2 || screen.y >= kHeight - 2)
                continue;
            SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ") texel " << s << ", " << t);
            ExpectNear(At(int(screen.x), int(screen.y)), int(s) * 32 + 16, int(t) * 32 + 16, 128);
            ++probed;
        }
    EXPECT_GE(probed, 8);
    m_engine->EndRender();
    mesh->SetTexture(nullptr, 0);
    EXPECT_EQ(m_engine->DestroyObject(mesh), 0);
    EXPECT_EQ(m_engine->DestroyTexture(texture), 0);
}

} // namespace

namespace {

// The module sends only the state that changed since its last send. Whatever changes GL state on
// the way must leave the cache truthful, or the next draw would skip a state it needs: each
// interlude below runs between two draws of the same scene, and the second must then look as
// the second does in a frame without one.
class StateCacheGLTest : public FeatureGLTest {
protected:
    void SetUp() override
    {
        FeatureGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_wd->m_bAlpha[0] = 1;
        // Half-transparent red, blended.
        m_texture = Texels(0, TEXTURE_ALPHA, 2, 2, [](uint16_t, uint16_t) {
            return std::array<uint8_t, 4>{255, 0, 0, 128};
        });
        ASSERT_NE(m_texture, nullptr);
        // Cull mode 1, as the game's quads: clockwise on screen survives only with GL_BACK culled.
        m_background = Rectangle(0, kStateOnly, 0, 0, 320, 240, 0xFF404040, 1);
        m_textured = Rectangle(0, kStateOnly | RENDER_TEXTURE0 | RENDER_ALPHA, 20, 20, 120, 120, 0xFFFFFFFF, 1);
        // Mirrored, so counter-clockwise on screen, with cull mode 2: drawn only with GL_BACK culled.
        m_coloured = Rectangle(OBJECT_COLOR, kStateOnly | RENDER_OBJECT_COLOR, 300, 150, 200, 230, 0xFFFFFFFF, 2);
        m_solid3D = Quad3D(kStateOnly, 0.0f, 0.0f, 0.5f, 10.0f, 0xFF20C040);
        ASSERT_TRUE(m_background && m_textured && m_coloured && m_solid3D);
        m_textured->SetTexture(m_texture, 0);
        m_coloured->SetColor(0xFF2040E0);
    }

    void TearDown() override
    {
        if (m_textured)
            m_textured->SetTexture(nullptr, 0);
        for (C3DObject* mesh : {m_background, m_textured, m_coloured, m_solid3D})
            if (mesh)
                m_engine->DestroyObject(mesh);
        if (m_texture)
            m_engine->DestroyTexture(m_texture);
        FeatureGLTest::TearDown();
    }

    void DrawScene()
    {
        for (C3DObject* mesh : {m_background, m_textured, m_solid3D, m_coloured})
            mesh->Render();
    }

    // The scene drawn, the interlude, a clear and the scene again, read at the probes.
    std::vector<Pixel> Frame(const std::function<void()>& interlude)
    {
        m_wd->m_dwClearColor = 0xFF000000;
        m_engine->BeginRender();
        DrawScene();
        interlude();
        m_engine->Clear();
        DrawScene();
        std::vector<Pixel> pixels;
        for (const auto& p :
             {std::pair{5, 5}, std::pair{70, 70}, std::pair{160, 120}, std::pair{250, 190}, std::pair{310, 230}})
            pixels.push_back(At(p.first, p.second));
        m_engine->EndRender();
        return pixels;
    }

    C3DTextureGL* m_texture = nullptr;
    C3DObject* m_background = nullptr;
    C3DObject* m_textured = nullptr;
    C3DObject* m_coloured = nullptr;
    C3DObject* m_solid3D = nullptr;
};

TEST_F(StateCacheGLTest, ADrawAfterAnInterludeLooksAsInAFreshFrame)
{
    const std::vector<Pixel> fresh = Frame([] {});
    // The frame itself: the background survived its culling, and the blend and texture applied.
    ExpectNear(fresh[0], 0x40, 0x40, 0x40);
    ExpectNear(fresh[1], 0xA0, 0x20, 0x20); // red at half alpha over the grey
    ExpectNear(fresh[3], 0x20, 0x40, 0xE0);

    C3DStencilShadow* shadow = m_engine->CreateStencilShadow(1, 0x80000000u);
    ASSERT_NE(shadow, nullptr);
    StencilCaster& caster = shadow->m_pCasters[0];
    // A volume behind the camera marks nothing; its passes still change the state.
    caster.m_avSides = {CVector3(-1.0f, -1.0f, -3.0f), CVector3(0.0f, 1.0f, -3.0f), CVector3(1.0f, -1.0f, -3.0f)};
    caster.m_nSideCount = 3;
    C3DTextureGL* capture = MakeTexture(0, 0x52, 64, 64, 24, std::vector<uint8_t>(64 * 64 * 3, 0));
    ASSERT_NE(capture, nullptr);
    const char source[] = "uniform sampler2D Texture0;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    auto* shader = static_cast<C3DShaderGL*>(m_engine->CreateShader(0, 0));
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->MakeShaderFromAddress(source, sizeof source - 1, u"white.frag"), 0);
    C3DObject* wire = Rectangle(0, kStateOnly | RENDER_WIREFRAME, 0, 0, 1, 1, 0xFFFFFFFF);
    C3DObject* point = m_engine->CreateObject(OBJECT_FORMAT_POINT, kStateOnly);
    ASSERT_TRUE(wire && point);
    ASSERT_EQ(point->Create(1, 1, 1), 0);
    point->m_pMatrix = &m_identity;
    point->m_fPointSize = 4.0f;
    point->Lock();
    point->ResetIndices();
    point->SetGroup(0, 0, 1, 0, 1, 1, PRIMITIVE_POINT_LIST, 0, 0);
    point->Finalize(true);

    struct Case {
        const char* name;
        std::function<void()> interlude;
    };
    const Case cases[] = {
        {"stencil shadow", [&] { shadow->Render(0); }},
        {"capture", [&] { capture->CopyFromScreen(false, false, false, 0); }},
        {"capture on the second unit", [&] { capture->CopyFromScreen(false, false, false, 1); }},
        {"shader",
         [&] {
             shader->Apply(capture, nullptr, nullptr);
             shader->Unapply();
         }},
        {"wireframe and point meshes",
         [&] {
             wire->Render();
             point->Render();
         }},
        {"a light set mid-frame",
         [&] {
             m_wd->m_aLights[0].m_bEnabled = 1;
             m_engine->SetLight(0);
             m_wd->m_aLights[0].m_bEnabled = 0;
             m_engine->SetLight(0);
         }},
        {"a mesh finalized mid-frame",
         [&] {
             m_coloured->Lock();
             m_textured->Lock();
             m_textured->Finalize(true);
             m_coloured->Finalize(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Pixel> pixels = Frame(c.interlude);
        for (size_t i = 0; i < pixels.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectNear(pixels[i], fresh[i].r, fresh[i].g, fresh[i].b);
        }
    }
    caster.m_avSides.clear();
    caster.m_nSideCount = 0;
    EXPECT_EQ(m_engine->DestroyStencilShadow(shadow), 0);
    EXPECT_EQ(m_engine->DestroyShader(shader), 0);
    EXPECT_EQ(m_engine->DestroyTexture(capture), 0);
    EXPECT_EQ(m_engine->DestroyObject(wire), 0);
    EXPECT_EQ(m_engine->DestroyObject(point), 0);
}

TEST_F(StateCacheGLTest, TheFrameEndsWithTheStateTheDrawsLeaveAndTheViewMatrix)
{
    // Between draws the depth restore and the resting modelview are put off until something needs
    // them; the end of the frame is such a point.
    m_wd->m_matCamera.m[12] = 0.5f;
    m_engine->m_pView->UpdateView();
    m_engine->BeginRender();
    DrawScene();
    m_engine->EndRender();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint func = 0, mask = 0, control = 0, depth = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    glGetIntegerv(GL_DEPTH_WRITEMASK, &mask);
    glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &control);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(func, GL_LESS);
    EXPECT_EQ(mask, GL_TRUE);
    EXPECT_EQ(control, GL_SEPARATE_SPECULAR_COLOR);
    EXPECT_EQ(depth, 1);
    float modelview[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(modelview[i], m_wd->m_matView3D.m[i]) << i;
    EXPECT_TRUE(m_engine->m_Device.m_State.IsSettled());
}

} // namespace
