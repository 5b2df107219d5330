/*
 * Filters fixed-function GL calls: a typical setter compares its argument with a recorded copy,
 * returns on a match, and otherwise sends the call and records the value. Some state is deferred
 * instead: the depth state and colour control a draw leaves, the per-unit enables and the choice
 * of texture unit wait for Flush or for a call that needs them. The modelview is tracked against a
 * resting matrix, and BeginTransform and EndTransform count nesting so that Settle loads that
 * matrix only outside a transform. Invalidate marks the records unknown, which makes the next
 * setter send.
 */
#include "engine/opengl/3DStateCacheGL.h"

#include <GL/glew.h>

#include <cstring>

namespace {

constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Compares bytes, not values: 0.0 and -0.0 count as different, which costs one redundant load but
// never skips a needed one.
bool Same(const float* a, const float* b) { return std::memcmp(a, b, 16 * sizeof(float)) == 0; }

void Send(GLenum cap, bool on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

} // namespace

void C3DStateCacheGL::Invalidate()
{
    // Pending values are wiped below, so they must be sent first. The constructor also gets here,
    // before the pending fields hold anything, and the flag keeps it from reading them or calling
    // GL.
    if (m_bInitialised)
        Flush();
    m_bInitialised = true;
    m_pendingDepthTest = UNKNOWN;
    m_pendingDepthFunction = m_pendingDepthMask = m_pendingColorControl = NONE;
    for (int8_t& cap : m_caps)
        cap = UNKNOWN;
    for (Unit& unit : m_units) {
        for (int8_t& cap : unit.caps)
            cap = UNKNOWN;
        for (int8_t& cap : unit.wanted)
            cap = UNKNOWN;
        unit.texture = NONE;
        for (int64_t& value : unit.env)
            value = NONE;
    }
    // UNKNOWN makes ActiveUnit return null until ActiveTexture names a unit. Without multitexture
    // unit 0 is known from the start. SetMultitexture changes only the flag, so these two follow
    // it at the next Invalidate.
    m_nActiveUnit = m_nWantedUnit = m_bMultitexture ? UNKNOWN : 0;
    m_bUnitCapsPending = false;
    // NONE is -1 in 64 bits, which no uint32_t argument can equal once widened, so the setters
    // taking one are certain to send next time.
    m_blendSource = m_blendDestination = m_depthFunction = m_depthMask = m_polygonMode = m_frontFace = m_cullFace =
        m_colorControl = m_matrixMode = NONE;
    m_bPointSizeKnown = false;
    m_fPointSize = 0.0f;
    m_bColorKnown = false;
    m_color = 0;
    for (ArrayState& array : m_arrays)
        array = ArrayState{UNKNOWN, 0, nullptr, false};
    // m_rest and m_nOpen are left alone, so an Invalidate inside a transform still pairs with its
    // EndTransform.
    m_bProjectionKnown = false;
    m_bModelviewKnown = false;
}

void C3DStateCacheGL::Reset()
{
    Invalidate();
    m_bRestKnown = false;
    m_nOpen = 0;
}

C3DStateCacheGL::Unit* C3DStateCacheGL::ActiveUnit()
{
    // Null stands for both an unknown unit (-1) and one past the table (4 and up); callers then
    // send without recording.
    return m_nWantedUnit >= 0 && m_nWantedUnit < UNITS ? &m_units[m_nWantedUnit] : nullptr;
}

void C3DStateCacheGL::Enable(uint32_t cap, bool on)
{
    const int8_t wanted = on ? 1 : 0;
    int8_t* known = nullptr;
    switch (cap) {
    case GL_FOG:
        known = &m_caps[CAP_FOG];
        break;
    case GL_ALPHA_TEST:
        known = &m_caps[CAP_ALPHA_TEST];
        break;
    case GL_BLEND:
        known = &m_caps[CAP_BLEND];
        break;
    case GL_POINT_SPRITE_ARB:
        known = &m_caps[CAP_POINT_SPRITE];
        break;
    case GL_COLOR_MATERIAL:
        known = &m_caps[CAP_COLOR_MATERIAL];
        break;
    case GL_LIGHT0:
        known = &m_caps[CAP_LIGHT0];
        break;
    case GL_LIGHT1:
        known = &m_caps[CAP_LIGHT1];
        break;
    case GL_LIGHTING:
        known = &m_caps[CAP_LIGHTING];
        break;
    case GL_DEPTH_TEST:
        known = &m_caps[CAP_DEPTH_TEST];
        break;
    case GL_CULL_FACE:
        known = &m_caps[CAP_CULL_FACE];
        break;
    case GL_SCISSOR_TEST:
        known = &m_caps[CAP_SCISSOR_TEST];
        break;
    case GL_TEXTURE_2D:
    case GL_TEXTURE_GEN_S:
    case GL_TEXTURE_GEN_T:
    case GL_TEXTURE_GEN_R:
    case GL_TEXTURE_GEN_Q:
        if (Unit* unit = ActiveUnit()) {
            // Relies on the four GL_TEXTURE_GEN_* values being consecutive in the order S, T, R,
            // Q, like the enum: GL_TEXTURE_GEN_R is 2 above S, giving 1 + 2 = 3, UNIT_GEN_R.
            const int slot =
                cap == GL_TEXTURE_2D ? UNIT_TEXTURE_2D : UNIT_GEN_S + static_cast<int>(cap - GL_TEXTURE_GEN_S);
            unit->wanted[slot] = wanted;
            // The flag is only raised here. With GL at 1, asking for 0 and then 1 leaves it set,
            // but FlushUnitCaps then finds wanted equal to caps and sends nothing.
            m_bUnitCapsPending |= unit->caps[slot] != wanted;
            return;
        }
        // No record exists for this unit, so it is selected now and the capability goes out
        // directly below.
        CommitActiveUnit();
        break;
    default:
        break;
    }
    // An explicit request replaces the one RestoreLater left, even when the comparison below finds
    // nothing to send.
    if (cap == GL_DEPTH_TEST)
        m_pendingDepthTest = UNKNOWN;
    if (known && *known == wanted)
        return;
    Send(cap, on);
    if (known)
        *known = wanted;
}

void C3DStateCacheGL::BlendFunc(uint32_t source, uint32_t destination)
{
    if (m_blendSource == source && m_blendDestination == destination)
        return;
    glBlendFunc(source, destination);
    m_blendSource = source;
    m_blendDestination = destination;
}

void C3DStateCacheGL::DepthFunc(uint32_t function)
{
    // Cancelled before the comparison on purpose. If GL holds GL_LESS, GL_LEQUAL is pending and a
    // mesh asks for GL_LESS, nothing is sent, yet a surviving GL_LEQUAL would override the mesh at
    // Flush.
    m_pendingDepthFunction = NONE;
    if (m_depthFunction == function)
        return;
    glDepthFunc(function);
    m_depthFunction = function;
}

void C3DStateCacheGL::DepthMask(bool on)
{
    m_pendingDepthMask = NONE;
    if (m_depthMask == (on ? 1 : 0))
        return;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    m_depthMask = on ? 1 : 0;
}

void C3DStateCacheGL::ForceDepth(bool test, uint32_t function, bool mask)
{
    // Forgetting the three records keeps the setters below from returning early; those setters
    // also drop any pending depth restore.
    m_caps[CAP_DEPTH_TEST] = UNKNOWN;
    m_depthFunction = m_depthMask = NONE;
    Enable(GL_DEPTH_TEST, test);
    DepthFunc(function);
    DepthMask(mask);
}

void C3DStateCacheGL::RestoreLater(bool depthTest, uint32_t depthFunction, bool depthMask, int32_t colorControl)
{
    m_pendingDepthTest = depthTest ? 1 : 0;
    m_pendingDepthFunction = depthFunction;
    m_pendingDepthMask = depthMask ? 1 : 0;
    m_pendingColorControl = colorControl;
}

void C3DStateCacheGL::Flush()
{
    // Each setter called here clears its own pending field, so a second Flush does not repeat the
    // restore.
    if (m_pendingDepthTest != UNKNOWN)
        Enable(GL_DEPTH_TEST, m_pendingDepthTest == 1);
    if (m_pendingDepthFunction != NONE)
        DepthFunc(static_cast<uint32_t>(m_pendingDepthFunction));
    if (m_pendingDepthMask != NONE)
        DepthMask(m_pendingDepthMask == 1);
    if (m_pendingColorControl != NONE)
        LightModelColorControl(static_cast<int32_t>(m_pendingColorControl));
    // Sending unit enables can leave GL on another unit, so the wanted unit is selected last.
    FlushUnitCaps();
    CommitActiveUnit();
}

void C3DStateCacheGL::FlushUnitCaps()
{
    static constexpr GLenum CAPS_OF_UNIT[UNIT_CAPS] = {GL_TEXTURE_2D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
                                                       GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    if (!m_bUnitCapsPending)
        return;
    m_bUnitCapsPending = false;
    for (int32_t u = 0; u < UNITS; ++u) {
        Unit& unit = m_units[u];
        for (int slot = 0; slot < UNIT_CAPS; ++slot) {
            // A wanted value still UNKNOWN means nobody has asked since the last Invalidate, so GL
            // keeps whatever it has.
            if (unit.wanted[slot] == UNKNOWN || unit.wanted[slot] == unit.caps[slot])
                continue;
            SelectUnit(u);
            Send(CAPS_OF_UNIT[slot], unit.wanted[slot] == 1);
            unit.caps[slot] = unit.wanted[slot];
        }
    }
}

void C3DStateCacheGL::SelectUnit(int32_t unit)
{
    // Touches only the record of GL's selection, never m_nWantedUnit, so FlushUnitCaps can walk
    // the units without losing the caller's choice.
    if (unit == m_nActiveUnit || !glActiveTextureARB)
        return;
    glActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
    m_nActiveUnit = unit;
}

void C3DStateCacheGL::PolygonMode(uint32_t mode)
{
    if (m_polygonMode == mode)
        return;
    glPolygonMode(GL_FRONT_AND_BACK, mode);
    m_polygonMode = mode;
}

void C3DStateCacheGL::FrontFace(uint32_t mode)
{
    if (m_frontFace == mode)
        return;
    glFrontFace(mode);
    m_frontFace = mode;
}

void C3DStateCacheGL::CullFace(uint32_t mode)
{
    if (m_cullFace == mode)
        return;
    glCullFace(mode);
    m_cullFace = mode;
}

void C3DStateCacheGL::PointSize(float size)
{
    // No float value is spare to mean unknown, hence the separate flag.
    if (m_bPointSizeKnown && std::memcmp(&m_fPointSize, &size, sizeof size) == 0)
        return;
    glPointSize(size);
    m_fPointSize = size;
    m_bPointSizeKnown = true;
}

void C3DStateCacheGL::LightModelColorControl(int32_t value)
{
    m_pendingColorControl = NONE;
    if (m_colorControl == value)
        return;
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, value);
    m_colorControl = value;
}

void C3DStateCacheGL::ActiveTexture(int32_t unit)
{
    if (!glActiveTextureARB)
        return;
    // Clamping negatives to 0 also keeps UNKNOWN from coming back through this call.
    m_nWantedUnit = unit < 0 ? 0 : unit;
    // A unit the cache does not track gets its state sent straight away.
    if (m_nWantedUnit >= UNITS)
        CommitActiveUnit();
}

void C3DStateCacheGL::CommitActiveUnit()
{
    if (m_nWantedUnit >= 0)
        SelectUnit(m_nWantedUnit);
}

void C3DStateCacheGL::BindTexture(uint32_t name)
{
    Unit* unit = ActiveUnit();
    // Returning here leaves GL's selected unit as it was, so a caller that goes on to act on the
    // bound texture directly needs CommitActiveUnit as well.
    if (unit && unit->texture == name)
        return;
    CommitActiveUnit();
    glBindTexture(GL_TEXTURE_2D, name);
    if (unit)
        unit->texture = name;
}

void C3DStateCacheGL::TextureDeleted(uint32_t name)
{
    // GL may hand a deleted name out again. A stale record would then match the new texture and
    // its first bind would be skipped.
    for (Unit& unit : m_units)
        if (unit.texture == name)
            unit.texture = 0;
}

void C3DStateCacheGL::TexEnv(uint32_t name, int32_t value)
{
    int slot = -1;
    switch (name) {
    case GL_TEXTURE_ENV_MODE:
        slot = ENV_MODE;
        break;
    case GL_COMBINE_RGB_ARB:
        slot = ENV_COMBINE_RGB;
        break;
    case GL_SOURCE0_RGB_ARB:
        slot = ENV_SOURCE0;
        break;
    case GL_SOURCE1_RGB_ARB:
        slot = ENV_SOURCE1;
        break;
    case GL_SOURCE2_RGB_ARB:
        slot = ENV_SOURCE2;
        break;
    case GL_OPERAND0_RGB_ARB:
        slot = ENV_OPERAND0;
        break;
    case GL_OPERAND1_RGB_ARB:
        slot = ENV_OPERAND1;
        break;
    case GL_OPERAND2_RGB_ARB:
        slot = ENV_OPERAND2;
        break;
    default:
        break;
    }
    // A name without a slot gets a null unit, so it is sent every time and not recorded.
    Unit* unit = slot >= 0 ? ActiveUnit() : nullptr;
    if (unit && unit->env[slot] == value)
        return;
    CommitActiveUnit();
    glTexEnvi(GL_TEXTURE_ENV, name, value);
    if (unit)
        unit->env[slot] = value;
}

void C3DStateCacheGL::Color(uint32_t argb)
{
    if (m_bColorKnown && m_color == argb)
        return;
    // Bytes are unpacked from ARGB into GL's RGBA order: 0x80FF0000 gives red 1.0, green and blue
    // 0, and alpha 128/255, about 0.5.
    glColor4f(static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
              static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>((argb >> 24) & 0xFF) / 255.0f);
    m_color = argb;
    m_bColorKnown = true;
}

void C3DStateCacheGL::DisableArray(Array array)
{
    static constexpr GLenum NAMES[ARRAYS] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY};
    ArrayState& state = m_arrays[array];
    if (state.enabled == 0)
        return;
    glDisableClientState(NAMES[array]);
    // The recorded pointer stays valid, because GL keeps an array's pointer while the array is
    // disabled; enabling it again with the same one sends no pointer call.
    state.enabled = 0;
}

void C3DStateCacheGL::EnableArray(Array array, int32_t stride, const void* pointer)
{
    static constexpr GLenum NAMES[ARRAYS] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY};
    ArrayState& state = m_arrays[array];
    if (state.enabled != 1) {
        glEnableClientState(NAMES[array]);
        state.enabled = 1;
    }
    if (array == COLORS)
        m_bColorKnown = false;
    // Only address and stride are compared. GL reads client arrays at draw time, so new data at
    // the same address needs no new call.
    if (state.pointerKnown && state.stride == stride && state.pointer == pointer)
        return;
    switch (array) {
    case VERTICES:
        glVertexPointer(3, GL_FLOAT, stride, pointer);
        break;
    case NORMALS:
        glNormalPointer(GL_FLOAT, stride, pointer);
        break;
    case COLORS:
        glColorPointer(4, GL_UNSIGNED_BYTE, stride, pointer);
        break;
    case TEXCOORDS:
        glTexCoordPointer(2, GL_FLOAT, stride, pointer);
        break;
    default:
        return;
    }
    state.stride = stride;
    state.pointer = pointer;
    state.pointerKnown = true;
}

void C3DStateCacheGL::MatrixMode(uint32_t mode)
{
    if (m_matrixMode == mode)
        return;
    glMatrixMode(mode);
    m_matrixMode = mode;
}

void C3DStateCacheGL::LoadProjection(const float* matrix)
{
    // A match returns without touching the matrix mode, whereas LoadModelview sets its mode first,
    // so code after that one can count on GL_MODELVIEW.
    if (m_bProjectionKnown && Same(m_projection, matrix))
        return;
    MatrixMode(GL_PROJECTION);
    glLoadMatrixf(matrix);
    std::memcpy(m_projection, matrix, sizeof m_projection);
    m_bProjectionKnown = true;
}

void C3DStateCacheGL::LoadModelview(const float* matrix)
{
    MatrixMode(GL_MODELVIEW);
    if (m_bModelviewKnown && Same(m_modelview, matrix))
        return;
    glLoadMatrixf(matrix);
    std::memcpy(m_modelview, matrix, sizeof m_modelview);
    m_bModelviewKnown = true;
}

void C3DStateCacheGL::LoadView(const float* matrix)
{
    LoadModelview(matrix);
    std::memcpy(m_rest, matrix, sizeof m_rest);
    m_bRestKnown = true;
}

bool C3DStateCacheGL::BeginTransform(const float* matrix, bool replace)
{
    const float* target = matrix ? matrix : IDENTITY;
    if (replace && m_nOpen == 0 && m_bRestKnown) {
        // The resting matrix is known, so it can be put back later without the stack.
        LoadModelview(target);
        // Counted although nothing was pushed: a nested transform then takes the push path, and
        // Settle stays inactive until the matching EndTransform.
        ++m_nOpen;
        return false;
    }
    // An earlier screen mesh may have left its own matrix in GL. Settling first makes the pushed
    // matrix, and so the one the pop brings back, the resting one.
    if (m_nOpen == 0)
        Settle();
    MatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ++m_nOpen;
    if (replace) {
        glLoadMatrixf(target);
        std::memcpy(m_modelview, target, sizeof m_modelview);
        m_bModelviewKnown = true;
    } else if (matrix) {
        // GL computes the product and it is not read back, so the record can no longer be trusted.
        glMultMatrixf(matrix);
        m_bModelviewKnown = false;
    }
    return true;
}

void C3DStateCacheGL::EndTransform(bool pushed)
{
    if (m_nOpen > 0)
        --m_nOpen;
    MatrixMode(GL_MODELVIEW);
    // The screen mesh's matrix stays in GL: a second mesh with the same matrix sends no load, and
    // a following 3D mesh triggers Settle. The flag must be the one the matching BeginTransform
    // returned, or the GL stack goes out of step.
    if (!pushed)
        return;
    glPopMatrix();
    // Below the last push GL holds the resting matrix: a push at rest settles first.
    if (m_nOpen == 0 && m_bRestKnown) {
        std::memcpy(m_modelview, m_rest, sizeof m_modelview);
        m_bModelviewKnown = true;
    } else {
        // A nested pop returns to the outer transform's matrix, of which no copy was kept.
        m_bModelviewKnown = false;
    }
}

void C3DStateCacheGL::LoadIdentityModelview() { LoadModelview(IDENTITY); }

void C3DStateCacheGL::ModelviewChanged()
{
    m_bModelviewKnown = false;
    // With no known resting matrix Settle does nothing and BeginTransform always pushes, so the
    // matrix set from outside is preserved by the GL stack.
    if (m_nOpen == 0)
        m_bRestKnown = false;
}

void C3DStateCacheGL::Settle()
{
    // Inside a transform a load would overwrite the mesh's own matrix, so this waits until none is
    // open.
    if (m_nOpen != 0 || !m_bRestKnown || (m_bModelviewKnown && Same(m_modelview, m_rest)))
        return;
    MatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m_rest);
    std::memcpy(m_modelview, m_rest, sizeof m_modelview);
    m_bModelviewKnown = true;
}

bool C3DStateCacheGL::IsSettled() const
{
    // With no known resting matrix, whatever GL holds counts as the resting one.
    return m_nOpen == 0 && (!m_bRestKnown || (m_bModelviewKnown && Same(m_modelview, m_rest)));
}
