/*
 * Draws a frame of textured quads with fixed-function OpenGL and waits until it is done.
 * DrawPlainGLQuads clears, sets the state, issues one draw per quad and presents, repeating the
 * setup each frame so that nothing depends on what ran before. A GL context must be current on the
 * thread, with dc as its device context.
 */
#include "bench/support/PlainGLQuads.h"

void ClearPlainGLFrame(int width, int height)
{
    glClearColor(0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // y grows downwards: the bottom edge is 0. NOLINTNEXTLINE(readability-suspicious-call-argument)
    glOrtho(0, width, height, 0, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void SetPlainGLDrawState()
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    // Drops fragments whose alpha is 0 after texture and vertex colour are multiplied; 1/255 still
    // passes.
    glAlphaFunc(GL_GEQUAL, 1.0f / 255.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void PresentPlainGLFrame(HDC dc)
{
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    SwapBuffers(dc);
    // Blocks until the GL has completed the commands, so a timed pass covers the drawing and not
    // just its queueing.
    glFinish();
}

void DrawPlainGLQuads(HDC dc, int width, int height, const std::vector<PlainVertex>& vertices,
                      const GLuint* textureOfQuad)
{
    static const uint16_t strip[4] = {0, 1, 2, 3};
    ClearPlainGLFrame(width, height);
    // Filled, without a program: a module that loaded on this context may have left a wireframe
    // mesh's state or a combiner program behind.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // GLEW's entry is a function pointer, null where it was not loaded.
    if (glUseProgram)
        glUseProgram(0);
    SetPlainGLDrawState();
    // Whole quads only: 10 vertices give 2 quads. textureOfQuad must hold an entry for each.
    for (size_t q = 0; q < vertices.size() / 4; ++q) {
        const PlainVertex* first = &vertices[4 * q];
        glBindTexture(GL_TEXTURE_2D, textureOfQuad[q]);
        // The array pointers move to the quad's first vertex, so the same indices 0 to 3 serve
        // every quad. They are memory addresses only while no array buffer is bound.
        glVertexPointer(3, GL_FLOAT, sizeof(PlainVertex), &first->x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PlainVertex), first->rgba.data());
        glTexCoordPointer(2, GL_FLOAT, sizeof(PlainVertex), &first->u);
        glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, strip);
    }
    PresentPlainGLFrame(dc);
}

void RunPlainGLQuads(benchmark::State& state, HDC dc, int width, int height, const std::vector<PlainVertex>& vertices,
                     const GLuint* textureOfQuad)
{
    for (auto _ : state)
        DrawPlainGLQuads(dc, width, height, vertices, textureOfQuad);
}
