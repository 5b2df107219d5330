// The plain-GL floor of the frame benchmarks: textured, vertex-coloured quads drawn as the renderer
// modules draw their screen meshes, with the same blend and alpha test, then presented.
#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/wgl/WinGL.h"

struct PlainVertex {
    float x, y, z;
    std::array<uint8_t, 4> rgba;
    float u, v;
};

// One frame on the current context of `dc`, in a width x height pixel projection: quad q is
// vertices 4q to 4q + 3 as a strip, with texture textureOfQuad[q].
void DrawPlainGLQuads(HDC dc, int width, int height, const std::vector<PlainVertex>& vertices,
                      const GLuint* textureOfQuad);
