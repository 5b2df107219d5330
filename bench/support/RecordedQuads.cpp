/*
 * Flattens recorded draws into four-corner strips with one texture each, the form DrawPlainGLQuads
 * takes. Quads are appended in draw order, which blending depends on. Texture q belongs to
 * vertices 4q to 4q + 3 only if both output vectors start empty or already in step.
 */
#include "bench/support/RecordedQuads.h"

#include <array>
#include <cstdint>

void AppendRecordedQuads(const std::vector<RecordedDraw>& draws,
                         const std::function<GLuint(const C3DTexture*)>& textureOf, std::vector<PlainVertex>& vertices,
                         std::vector<GLuint>& textureOfQuad)
{
    // Multiplies one 8-bit channel of two packed colours, with 255 as the neutral factor: 128 by
    // 128 gives 16384 / 255 = 64.
    const auto scale = [](uint32_t a, uint32_t b, int shift) {
        return static_cast<uint8_t>(((a >> shift) & 0xFF) * ((b >> shift) & 0xFF) / 255);
    };
    for (const RecordedDraw& draw : draws) {
        const GLuint texture = textureOf(draw.textures[0]);
        const bool strip = draw.record.m_nPrimitiveType == PRIMITIVE_TRIANGLE_STRIP;
        const size_t step = strip ? 4 : 6;
        // Vertices left over after the last full group are ignored.
        for (size_t first = 0; first + step <= draw.vertices.size(); first += step) {
            // A text's glyph is written a, b, c, c, b, d.
            const size_t corners[4] = {0, 1, 2, strip ? 3u : 5u};
            for (const size_t k : corners) {
                const RecordedVertex& v = draw.vertices[first + k];
                const CMatrix4& m = draw.matrix;
                const float x = v.position.x * m.m[0] + v.position.y * m.m[4] + v.position.z * m.m[8] + m.m[12];
                const float y = v.position.x * m.m[1] + v.position.y * m.m[5] + v.position.z * m.m[9] + m.m[13];
                // The shifts read a packed colour with alpha in the top byte, then red, green and
                // blue; the output bytes are in red, green, blue, alpha order.
                const std::array<uint8_t, 4> rgba{scale(v.diffuse, draw.color, 16), scale(v.diffuse, draw.color, 8),
                                                  scale(v.diffuse, draw.color, 0), scale(v.diffuse, draw.color, 24)};
                vertices.push_back({x, y, 0.0f, rgba, v.uv0[0], 1.0f - v.uv0[1]});
            }
            textureOfQuad.push_back(texture);
        }
    }
}
