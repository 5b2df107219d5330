/*
 * Builds one screen mesh of nine quads and rewrites its 36 vertices at every resize. Create comes
 * first, as it makes the mesh and binds the texture of part g to group g; SetSize then places the
 * quads. Render hands the current colour and matrix to the mesh at each draw, so a change of
 * colour or alpha needs no new vertices.
 */
#include "ui/screens/NinePatchFrame.h"

#include <cmath>

#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "ui/screens/WorldRenderer.h"

namespace {

constexpr uint32_t FRAME_CREATE_FLAGS = OBJECT_FORMAT_SCREEN | OBJECT_INDEX16 | OBJECT_COLOR;
constexpr uint32_t FRAME_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK | RENDER_TEXTURE0 | RENDER_OBJECT_COLOR;
static_assert(FRAME_CREATE_FLAGS == 0x28010 && FRAME_RENDER_FLAGS == 0x20C29);

// To the nearest whole number, halves going down.
float Round(float v) { return std::ceil(v - 0.5f); }

// One part's rectangle, top being the smaller y, with the texture coordinates of its right and
// bottom edges; those of the left and top edges are 0.
struct Quad {
    float left, right, top, bottom, su, sv;
};

} // namespace

CNinePatchFrame::CNinePatchFrame(WorldData* worldData) : IRenderable(worldData)
{
    Math().MatrixIdentity(&m_matrix);
    ResetMatrixPointer();
}

RESULT CNinePatchFrame::Release()
{
    if (C3DEngine* engine = WorldRenderer(m_pWorldData); engine && m_pObject)
        engine->DestroyObject(m_pObject);
    m_pObject = nullptr;
    return 0;
}

void CNinePatchFrame::Render()
{
    if (!m_pObject)
        return;
    m_pObject->SetColor(m_color);
    m_pObject->SetMatrixPointer(m_pMatrix);
    m_pObject->Render();
}

uint32_t CNinePatchFrame::SetAlpha(int32_t alpha)
{
    // Only the low eight bits of alpha survive the shift: 256 would give 0.
    m_color = (static_cast<uint32_t>(alpha) << 24) | (m_color & 0x00FFFFFFu);
    return m_color;
}

RESULT CNinePatchFrame::Create(C3DTexture* const textures[kParts])
{
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    m_pObject = engine ? engine->CreateObject(FRAME_CREATE_FLAGS, FRAME_RENDER_FLAGS) : nullptr;
    if (!m_pObject)
        return ERR_FAILED;
    m_pObject->Create(kParts, 4 * kParts, 4 * kParts);
    m_pObject->Lock();
    m_pObject->ResetIndices();
    for (int32_t g = 0; g < kParts; ++g) {
        const int32_t j = 4 * g;
        // Each part has four vertices and four indices of its own, drawn as a strip of two
        // triangles; part 4 owns 16 to 19.
        m_pObject->SetGroup(g, j, 4, j, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, -1);
        m_pObject->SetIndexRange(static_cast<uint32_t>(j), 4);
        m_pObject->SetGroupTexture(textures ? textures[g] : nullptr, g, 0);
    }
    m_pObject->Finalize(false);
    return 0;
}

CVector4 CNinePatchFrame::SetSize(float width, float height, float border, uint32_t vertexColor)
{
    m_fWidth = width;
    m_fHeight = height;
    // Halves going down on both sides keep an odd size whole: a width of 5 runs from -3 to 2.
    const float L = Round(-width / 2.0f), R = Round(width / 2.0f), b = Round(border);
    float T = Round(-height / 2.0f), Bo = Round(height / 2.0f);

    // Both repeat counts come from the upper edge's texture; without a usable one each edge and
    // the body show their picture once.
    float U = 1.0f, V = 1.0f;
    C3DTexture* edge = m_pObject ? m_pObject->GetGroupTexture(1, 0) : nullptr;
    if (edge && edge->m_wWidth && edge->m_wHeight) {
        // Whole repeats keep a picture from being cut off at the corner: 80 units over a texture
        // 32 wide are 2.5, so it is shown twice, a little stretched.
        U = Round(((R - b) - (L + b)) / edge->m_wWidth);
        V = Round(((Bo - b) - (T + b)) / edge->m_wHeight);
    }
    if (!m_pObject)
        return CVector4(L, T, R, Bo);

    m_pObject->Lock();
    // At most two borders high: the upper and lower rows meet on the middle line and the middle
    // band is folded away.
    const bool middleBand = T + b < Bo - b;
    if (!middleBand) {
        // A height of 20 with a border of 16 gives T = -10, Bo = 10 and d = 6, so the frame grows
        // to -16 and 16 and the rows meet at 0. The caller gets this grown rectangle, while
        // m_fHeight stays 20.
        const float d = ((T + b) - (Bo - b)) / 2.0f;
        T -= d;
        Bo += d;
    }
    const Quad quads[kParts] = {
        {L, L + b, T, T + b, 1, 1},      {L + b, R - b, T, T + b, U, 1},      {R - b, R, T, T + b, 1, 1},
        {L, L + b, T + b, Bo - b, 1, V}, {L + b, R - b, T + b, Bo - b, U, V}, {R - b, R, T + b, Bo - b, 1, V},
        {L, L + b, Bo - b, Bo, 1, 1},    {L + b, R - b, Bo - b, Bo, U, 1},    {R - b, R, Bo - b, Bo, 1, 1},
    };
    for (uint32_t g = 0; g < kParts; ++g) {
        const uint32_t v = 4 * g;
        if (!middleBand && g >= 3 && g <= 5) {
            // Four corners on one point have no area, so the part draws nothing but keeps its
            // group.
            for (uint32_t k = 0; k < 4; ++k)
                m_pObject->SetVertex(v + k, 0, 0, 0, vertexColor, 0, 0, 0, 0, 0, 0);
            continue;
        }
        const Quad& q = quads[g];
        m_pObject->SetVertex(v, q.left, q.top, 0, vertexColor, 0, 0, 0, 0, 0, 0);
        m_pObject->SetVertex(v + 1, q.right, q.top, 0, vertexColor, q.su, 0, 0, 0, 0, 0);
        m_pObject->SetVertex(v + 2, q.left, q.bottom, 0, vertexColor, 0, q.sv, 0, 0, 0, 0);
        m_pObject->SetVertex(v + 3, q.right, q.bottom, 0, vertexColor, q.su, q.sv, 0, 0, 0, 0);
    }
    m_pObject->Finalize(false);
    return CVector4(L, T, R, Bo);
}
