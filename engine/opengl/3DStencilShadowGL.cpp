/*
 * Draws one caster's shadow volume with stencil counting on depth pass, then blends a black quad
 * over the pixels whose count is not zero. Render has the cache send its pending state and restore
 * the resting view matrix, then sets GL directly, using the cache only for the matrix mode, and
 * ends with Invalidate. The outer matrix push keeps the modelview for the whole method, while the
 * inner one covers the quad's identity matrix.
 */
#include "engine/opengl/3DStencilShadowGL.h"

#include <GL/glew.h>

#include <algorithm>

#include "core/WorldData.h"
#include "engine/opengl/3DEngineGL.h"
#include "engine/render/3DEngine.h"

namespace {

void DrawTriangles(const std::vector<CVector3>& points, int32_t count)
{
    // A negative count draws nothing and one past the vector is cut to its size. The remainder is
    // then dropped to leave whole triangles: 10 points draw 9.
    size_t n = count < 0 ? 0 : std::min(static_cast<size_t>(count), points.size());
    n -= n % 3;
    glBegin(GL_TRIANGLES);
    for (size_t k = 0; k < n; ++k)
        glVertex3f(points[k].x, points[k].y, points[k].z);
    glEnd();
}

} // namespace

void C3DStencilShadowGL::Render(int32_t i)
{
    if (i < 0 || i >= m_nCasters || !m_pCasters)
        return;
    const StencilCaster& caster = m_pCasters[i];
    if (caster.m_nSideCount <= 0)
        return;
    C3DView* view = m_p3DEngine ? m_p3DEngine->m_pView : nullptr;
    const WorldData* wd = m_pWorldData;
    // The volumes are in world coordinates: they need the view matrix a mesh rests on. The passes
    // below set GL directly, so the cache forgets what it knew afterwards.
    C3DStateCacheGL& state = StateCacheGL(wd);
    // Sent now so that the Invalidate at the end finds no earlier request to send over the state
    // set here.
    state.Flush();
    state.Settle();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    if (view)
        view->Apply3D();
    state.MatrixMode(GL_MODELVIEW);
    glPushMatrix();

    glCullFace(GL_FRONT);
    glEnable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_STENCIL_TEST);
    glClear(GL_STENCIL_BUFFER_BIT);
    // With colour and depth writes both off, the volume changes only the stencil buffer.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, 0xFFFFFFFFu);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);

    const GLenum fronts[2] = {GL_CCW, GL_CW};
    const GLenum passes[2] = {GL_INCR, GL_DECR};
    // Front faces are culled, so the first pass draws clockwise triangles and the second
    // counter-clockwise ones. Where both pass the depth test the count is 1 - 1 = 0; where only
    // the clockwise one passes it stays 1. Incrementing comes first because GL_DECR stops at 0 and
    // would lose its effect on a cleared buffer.
    for (int pass = 0; pass < 2; ++pass) {
        glFrontFace(fronts[pass]);
        glStencilOp(GL_KEEP, GL_KEEP, passes[pass]);
        DrawTriangles(caster.m_avSides, caster.m_nSideCount);
        if (caster.m_nCapCount > 0)
            DrawTriangles(caster.m_avCaps, caster.m_nCapCount);
    }

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glFrontFace(GL_CCW);
    if (view)
        view->Apply2D();
    state.MatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const float w = wd->m_wVirtualWidth;
    const float h = wd->m_wVirtualHeight;
    // Clockwise on screen, so the front-face culling of the passes keeps it.
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f - static_cast<float>(m_dwShadowColor >> 24) / 255.0f);
    // The alpha just set falls as the shadow colour's top byte rises: 0x40 gives 1 - 64/255, about
    // 0.75, leaving a quarter of the pixel's brightness, and 0xFF leaves it unchanged.
    glBegin(GL_QUADS);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(w, 0.0f, 0.0f);
    glVertex3f(w, h, 0.0f);
    glVertex3f(0.0f, h, 0.0f);
    glEnd();
    glPopMatrix();

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);

    if (m_bShowConstruct) {
        if (view)
            view->Apply3D();
        state.MatrixMode(GL_MODELVIEW);
        glDisable(GL_LIGHT0);
        // Culling is off so that the wireframe shows both sides of the volume; fill mode is put
        // back after it.
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        DrawTriangles(caster.m_avSides, caster.m_nSideCount);
        DrawTriangles(caster.m_avCaps, caster.m_nCapCount);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    state.MatrixMode(GL_MODELVIEW);
    glPopMatrix();
    state.Invalidate();
}
