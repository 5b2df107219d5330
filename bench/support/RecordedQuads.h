// A frame's draws, recorded on the recording renderer (with its m_bKeepVertices), as the plain
// quads of the frame benchmarks' floor: each strip of four, or each pair of triangles of a text,
// with its vertices moved by its matrix and its colours by the object's colour.
#pragma once

#include <GL/glew.h>

#include <functional>
#include <vector>

#include "bench/support/PlainGLQuads.h"
#include "tests/support/RecordingEngine.h"

// Appends the quads, and for each the texture that textureOf gives for the draw's first stage.
void AppendRecordedQuads(const std::vector<RecordedDraw>& draws,
                         const std::function<GLuint(const C3DTexture*)>& textureOf, std::vector<PlainVertex>& vertices,
                         std::vector<GLuint>& textureOfQuad);
