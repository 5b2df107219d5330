#include "engine/opengl/3DViewGL.h"

#include <GL/glew.h>

void C3DViewGL::Apply3D()
{
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m_pWorldData->m_matProjection3D.m);
}

void C3DViewGL::Apply2D()
{
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m_pWorldData->m_matProjection2D.m);
}

RESULT C3DViewGL::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    glViewport(x, y, width, height);
    return 0;
}

RESULT C3DViewGL::DisableScissor()
{
    glDisable(GL_SCISSOR_TEST);
    return 0;
}

RESULT C3DViewGL::EnableScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The real height: glScissor works in window pixels, which differ from the layout's when the
    // picture is scaled.
    glScissor(x, static_cast<int32_t>(m_pWorldData->m_wRealHeight) - y - height, width, height);
    glEnable(GL_SCISSOR_TEST);
    return 0;
}
