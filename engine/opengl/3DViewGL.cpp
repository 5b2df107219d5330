#include "engine/opengl/3DViewGL.h"

#include <GL/glew.h>

#include "engine/opengl/3DEngineGL.h"

// A projection GL already holds is not sent again, and the matrix mode then stays as it was:
// every user of the matrices in this module selects its own mode.
void C3DViewGL::Apply3D() { StateCacheGL(m_pWorldData).LoadProjection(m_pWorldData->m_matProjection3D.m); }

void C3DViewGL::Apply2D() { StateCacheGL(m_pWorldData).LoadProjection(m_pWorldData->m_matProjection2D.m); }

RESULT C3DViewGL::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    glViewport(x, y, width, height);
    return 0;
}

RESULT C3DViewGL::DisableScissor()
{
    StateCacheGL(m_pWorldData).Enable(GL_SCISSOR_TEST, false);
    return 0;
}

RESULT C3DViewGL::EnableScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The real height: glScissor works in window pixels, which differ from the layout's when the
    // picture is scaled.
    glScissor(x, static_cast<int32_t>(m_pWorldData->m_wRealHeight) - y - height, width, height);
    StateCacheGL(m_pWorldData).Enable(GL_SCISSOR_TEST, true);
    return 0;
}
