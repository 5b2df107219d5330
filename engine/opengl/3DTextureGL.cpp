/*
 * Manages one GL texture name: it uploads pixels or copies the frame buffer into it, sets up a
 * texture unit to draw with it, and deletes it. Binding, enables and environment go through the
 * shared state cache, which is also told of deletions. Because the cache selects units lazily, GL
 * calls that act directly on the bound texture or its unit come after CommitActiveUnit.
 */
#include "engine/opengl/3DTextureGL.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <utility>

#include "core/WorldData.h"
#include "engine/opengl/3DEngineGL.h"
#include "engine/render/3DObject.h"

namespace {

bool HasMultitexture(const WorldData* wd)
{
    const auto* device = wd ? static_cast<const C3DDeviceGL*>(wd->m_p3DDevice) : nullptr;
    // The device flag alone is not enough: the entry point must also have been loaded before units
    // can be switched.
    return device && device->m_bMultitexture && glActiveTextureARB;
}

GLsizei PowerOfTwo(uint32_t side)
{
    // Rounds up within 2 to 32768: 0 gives 2, 800 gives 1024, and 1024 stays.
    uint32_t size = 2;
    while (size < side && size < 0x8000u)
        size <<= 1;
    return static_cast<GLsizei>(size);
}

// The eye planes of the projected texture coordinates, for S, T, R and Q.
constexpr GLfloat PROJECTION_PLANES[4][4] = {
    {-0.97830999f, -0.46783715f, -0.72879684f, 1603.1221f},
    {-0.92340457f, -0.041891571f, 0.92340457f, 1603.1221f},
    {-0.24951814f, -0.93569303f, 0.24951814f, 3205.3083f},
    {-0.24951315f, -0.93567431f, 0.24951315f, 3206.2441f},
};

} // namespace

C3DTextureGL::~C3DTextureGL() { DeleteName(); }

void C3DTextureGL::DeleteName()
{
    // Zero means no name, so Release, Create and the destructor can each call this without
    // checking.
    if (m_nTextureId) {
        const GLuint name = m_nTextureId;
        glDeleteTextures(1, &name);
        StateCacheGL(m_pWorldData).TextureDeleted(name);
        m_nTextureId = 0;
    }
}

RESULT C3DTextureGL::Release()
{
    // When the base class reports failure the GL name is kept.
    if (C3DTexture::Release() < 0)
        return ERR_FAILED;
    DeleteName();
    return 0;
}

RESULT C3DTextureGL::Create(uint16_t width, uint16_t height, uint8_t bpp, const uint8_t* pixels, const char16_t* name)
{
    GLenum format;
    GLint internal;
    // The plain numbers 1 to 4 are GL's old component counts, used as internal formats. An 8-bit
    // image becomes either pure alpha or pure brightness, depending on the flag.
    switch (bpp) {
    case 8:
        format = (m_dwFlags & TEXTURE_ALPHA) ? GL_ALPHA : GL_LUMINANCE;
        internal = (m_dwFlags & TEXTURE_ALPHA) ? GL_ALPHA8 : 1;
        break;
    case 16:
        format = GL_LUMINANCE_ALPHA;
        internal = 2;
        break;
    case 24:
        format = GL_RGB;
        internal = 3;
        break;
    case 32:
        format = GL_RGBA;
        internal = 4;
        break;
    default:
        return ERR_FAILED;
    }
    // Checked before DeleteName, so a call with bad arguments leaves the existing texture in
    // place.
    if (!pixels || width == 0 || height == 0)
        return ERR_FAILED;
    DeleteName();
    m_nBpp = bpp;
    m_wWidth = width;
    m_wHeight = height;
    GLuint id = 0;
    glGenTextures(1, &id);
    m_nTextureId = id;
    if (!id)
        return ERR_FAILED;
    C3DStateCacheGL& state = StateCacheGL(m_pWorldData);
    state.BindTexture(id);
    state.CommitActiveUnit();
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                    static_cast<GLfloat>((m_dwKind & TEXTURE_WRAP_U) ? GL_REPEAT : GL_CLAMP_TO_EDGE));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                    static_cast<GLfloat>((m_dwKind & TEXTURE_WRAP_V) ? GL_REPEAT : GL_CLAMP_TO_EDGE));
    // The first matching flag wins, so point beats linear and linear beats mipmap. A projected
    // texture never gets the mipmap filter and falls back to linear.
    GLenum minFilter = GL_LINEAR;
    if (m_dwFlags & TEXTURE_MIN_POINT)
        minFilter = GL_NEAREST;
    else if (m_dwFlags & TEXTURE_MIN_LINEAR)
        minFilter = GL_LINEAR;
    else if ((m_dwFlags & TEXTURE_MIN_MIPMAP) && !(m_dwFlags & TEXTURE_PROJECTED))
        minFilter = GL_LINEAR_MIPMAP_LINEAR;
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(minFilter));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    static_cast<GLfloat>((m_dwFlags & TEXTURE_MAG_POINT) ? GL_NEAREST : GL_LINEAR));
    // The mipmap chain is built whichever filter was chosen. On failure Release drops the name
    // made above; the base class's Create runs only once the upload has succeeded.
    if (gluBuild2DMipmaps(GL_TEXTURE_2D, internal, width, height, format, GL_UNSIGNED_BYTE, pixels) != 0) {
        Release();
        return ERR_FAILED;
    }
    return C3DTexture::Create(width, height, bpp, pixels, name);
}

void C3DTextureGL::Apply(uint32_t renderFlags, int32_t stage)
{
    const WorldData* wd = m_pWorldData;
    C3DStateCacheGL& state = StateCacheGL(wd);
    // Blending needs the world's setting, the caller's flag and the texture's own alpha flag
    // together; alpha testing follows the same condition.
    const bool blend = wd->m_bAlpha[0] && (renderFlags & RENDER_ALPHA) && (m_dwFlags & TEXTURE_ALPHA);
    state.Enable(GL_BLEND, blend);
    state.Enable(GL_ALPHA_TEST, blend);
    state.BlendFunc(GL_SRC_ALPHA, (m_dwFlags & TEXTURE_ADDITIVE) ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    // Must precede the enables, bind and environment below, since they are recorded for the unit
    // last asked for.
    if (HasMultitexture(wd))
        state.ActiveTexture(stage < 0 ? 0 : stage);
    state.Enable(GL_TEXTURE_2D, true);
    state.BindTexture(m_nTextureId);
    // Clears what a projected texture may have left on this unit. On a tracked unit these are
    // deferred, so when the projected branch turns them on again, enables GL already holds cost no
    // call.
    state.Enable(GL_TEXTURE_GEN_S, false);
    state.Enable(GL_TEXTURE_GEN_T, false);
    state.Enable(GL_TEXTURE_GEN_R, false);
    state.Enable(GL_TEXTURE_GEN_Q, false);
    if (m_dwFlags & TEXTURE_REPLACE) {
        state.TexEnv(GL_TEXTURE_ENV_MODE, GL_REPLACE);
        return;
    }
    if (m_dwFlags & TEXTURE_INTERPOLATE) {
        // Interpolation yields source0 * source2 + source1 * (1 - source2). With a primary colour
        // of 0.25 that is a quarter of the previous stage plus three quarters of this texture.
        state.TexEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        state.TexEnv(GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
        state.TexEnv(GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
        state.TexEnv(GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
        state.TexEnv(GL_SOURCE1_RGB_ARB, GL_TEXTURE);
        state.TexEnv(GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
        state.TexEnv(GL_SOURCE2_RGB_ARB, GL_PRIMARY_COLOR_ARB);
        state.TexEnv(GL_OPERAND2_RGB_ARB, GL_SRC_COLOR);
        return;
    }
    if (m_dwFlags & TEXTURE_PROJECTED) {
        // The look-at replaces the modelview the draw that follows uses.
        const float* eye = wd->m_aLights[0].m_afPosition;
        // The order matters: GL transforms an eye plane by the inverse of the modelview current
        // when the plane is set, so the look-at has to be loaded before the glTexGenfv calls.
        state.MatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(eye[0], eye[1], eye[2], 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
        // The calls above bypassed the cache, so its modelview record is dropped before anything
        // compares against it.
        state.ModelviewChanged();
        state.CommitActiveUnit();
        const GLenum coordinates[4] = {GL_S, GL_T, GL_R, GL_Q};
        const GLenum bits[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
        for (int i = 0; i < 4; ++i) {
            glTexGeni(coordinates[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGenfv(coordinates[i], GL_EYE_PLANE, PROJECTION_PLANES[i]);
            state.Enable(bits[i], true);
        }
    }
    // Plain and projected textures both end here. The combine values have no effect in modulate
    // mode; they replace what an interpolating texture may have left on the unit.
    state.TexEnv(GL_TEXTURE_ENV_MODE, GL_MODULATE);
    state.TexEnv(GL_COMBINE_RGB_ARB, GL_MODULATE);
    state.TexEnv(GL_SOURCE0_RGB_ARB, GL_TEXTURE);
    state.TexEnv(GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
}

// The stage is ignored: the bind goes to the unit last asked for.
void C3DTextureGL::Bind(int32_t) { StateCacheGL(m_pWorldData).BindTexture(m_nTextureId); }

RESULT C3DTextureGL::CopyFromScreen(bool subImage, bool screenSize, bool luminance, int32_t stage)
{
    const WorldData* wd = m_pWorldData;
    StateCacheGL(wd).Enable(GL_TEXTURE_2D, true);
    // A name is made on demand, so a texture can be filled from the screen without Create.
    if (!m_nTextureId) {
        GLuint id = 0;
        glGenTextures(1, &id);
        m_nTextureId = id;
    }
    Bind(stage);
    // The copied area is the rounded-up size: an 800 by 600 screen copies 1024 by 1024.
    // Orientations 3 and 4 exchange the two sides.
    GLsizei width = PowerOfTwo(screenSize ? wd->m_wRealWidth : m_wWidth);
    GLsizei height = PowerOfTwo(screenSize ? wd->m_wRealHeight : m_wHeight);
    if (wd->m_nOrientation == 3 || wd->m_nOrientation == 4)
        std::swap(width, height);
    const GLint level = stage < 0 ? 0 : stage;
    StateCacheGL(wd).CommitActiveUnit();
    // The sub-image copy writes into storage that must already exist at this level and be large
    // enough, while the full copy allocates it anew.
    if (subImage)
        glCopyTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, 0, 0, width, height);
    else
        glCopyTexImage2D(GL_TEXTURE_2D, level, luminance ? GL_LUMINANCE : GL_RGB, 0, 0, width, height, 0);
    return 0;
}
