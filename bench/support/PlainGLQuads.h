// The plain-GL floor of the frame benchmarks: textured, vertex-coloured quads drawn as the renderer
// modules draw their screen meshes, with the same blend and alpha test, then presented.
#pragma once

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/wgl/WinGL.h"

struct PlainVertex {
    float x, y, z;
    std::array<uint8_t, 4> rgba;
    float u, v;
};

// A floor's frame up to its draws: cleared to the frames' colour, in a width x height pixel
// projection with y growing downwards.
void ClearPlainGLFrame(int width, int height);
// Textured and vertex-coloured, blended and alpha-tested as the modules' screen meshes, without
// depth, lighting or culling; drawn from vertex, colour and texture-coordinate arrays.
void SetPlainGLDrawState();
// The arrays turned off again, the frame swapped on `dc` and waited for with glFinish.
void PresentPlainGLFrame(HDC dc);

// One frame on the current context of `dc`, in a width x height pixel projection: quad q is
// vertices 4q to 4q + 3 as a strip, with texture textureOfQuad[q].
void DrawPlainGLQuads(HDC dc, int width, int height, const std::vector<PlainVertex>& vertices,
                      const GLuint* textureOfQuad);
// The floor's loop: that frame once a pass.
void RunPlainGLQuads(benchmark::State& state, HDC dc, int width, int height, const std::vector<PlainVertex>& vertices,
                     const GLuint* textureOfQuad);
