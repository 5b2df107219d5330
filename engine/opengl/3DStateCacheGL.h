// What the module last sent to GL, so that each draw sends only the state that changes: the
// enables, blend, depth, cull and polygon modes, per texture unit the enables, the bound texture
// and the environment, the current colour, the client arrays, the matrix mode, the projection and
// the modelview.
//
// The cache must be told the truth. Module code sends these states only through it; code that
// changes them behind its back calls Invalidate afterwards, and a context that may hold foreign
// state (a new frame, a new window, a load) is met with Reset.
//
// The modelview: between draws the meshes return it to the resting matrix (the view matrix the
// frame loaded). A screen mesh at rest loads its own matrix without a push, and the resting matrix
// is put back only when something needs it (a 3D mesh, a light, the stencil shadow, the end of the
// frame), so a run of screen meshes sends one matrix each, or none when it repeats.
#pragma once

#include <cstdint>

class C3DStateCacheGL {
public:
    static constexpr int UNITS = 4;

    C3DStateCacheGL() { Reset(); }

    // Forgets everything GL holds, after sending what is left to restore; keeps the resting
    // modelview, which is the module's own.
    void Invalidate();
    // Forgets everything, the resting modelview included.
    void Reset();
    // Without multitexture every stage lands on unit 0 and the active unit never changes.
    void SetMultitexture(bool available) { m_bMultitexture = available; }

    // Capabilities; per-unit ones (GL_TEXTURE_2D, GL_TEXTURE_GEN_*) apply to the active unit and
    // reach GL at the next Flush, so that a unit reset and the texture that turns the unit back on
    // before the draw cost GL nothing. A capability the cache does not track is sent every time.
    void Enable(uint32_t cap, bool on);
    void BlendFunc(uint32_t source, uint32_t destination);
    void DepthFunc(uint32_t function);
    void DepthMask(bool on);
    void PolygonMode(uint32_t mode); // both faces
    void FrontFace(uint32_t mode);
    void CullFace(uint32_t mode);
    void PointSize(float size);
    void LightModelColorControl(int32_t value);
    // Sends the depth state even when the cache believes GL holds it.
    void ForceDepth(bool test, uint32_t function, bool mask);
    // The depth state and colour control a draw leaves behind. They are sent at the next Flush
    // unless a setter asks for something else first, as the next mesh's render state does at once.
    void RestoreLater(bool depthTest, uint32_t depthFunction, bool depthMask, int32_t colorControl);
    // Sends what RestoreLater asked for and the unit enables, and selects the unit last asked for;
    // every draw, clear and swap of the module comes after one.
    void Flush();

    // Texture units. ActiveTexture is only used with multitexture. The unit is selected in GL only
    // when a state of it is sent, or at CommitActiveUnit and Flush: a reset that finds both units
    // already disabled selects nothing.
    void ActiveTexture(int32_t unit);
    // Selects in GL the unit last asked for, before GL calls that act on it directly.
    void CommitActiveUnit();
    void BindTexture(uint32_t name);           // on the active unit
    void TexEnv(uint32_t name, int32_t value); // GL_TEXTURE_ENV of the active unit
    // GL unbinds a deleted texture from the units that hold it.
    void TextureDeleted(uint32_t name);

    // The current colour, which object-colour meshes draw in, as ARGB. A compiled list sets it behind
    // the cache: ColorChanged follows every glCallList. A draw with the colour array on leaves it
    // undefined, so enabling that array forgets it too.
    void Color(uint32_t argb);
    void ColorChanged() { m_bColorKnown = false; }

    // Client arrays; the pointer is sent with an enabled array only.
    enum Array { VERTICES, NORMALS, COLORS, TEXCOORDS, ARRAYS };
    void DisableArray(Array array);
    void EnableArray(Array array, int32_t stride, const void* pointer);

    // Matrices.
    void MatrixMode(uint32_t mode);
    void LoadProjection(const float* matrix);
    // The frame's view matrix: loaded into the modelview and kept as the resting matrix.
    void LoadView(const float* matrix);
    // A mesh's transform: a screen mesh replaces the modelview with its matrix (null: identity), a
    // 3D mesh multiplies the resting one by its matrix (null: none). Returns what EndTransform needs.
    bool BeginTransform(const float* matrix, bool replace);
    void EndTransform(bool pushed);
    // Loads identity into the modelview, inside a transform.
    void LoadIdentityModelview();
    // The modelview was changed behind the cache (a look-at, say); outside a transform the change
    // is what the meshes rest on from now on.
    void ModelviewChanged();
    // Puts the resting modelview back into GL when it is not there.
    void Settle();

    // For tests: whether GL holds the resting modelview as far as the cache knows.
    bool IsSettled() const;

private:
    enum Cap {
        CAP_FOG,
        CAP_ALPHA_TEST,
        CAP_BLEND,
        CAP_POINT_SPRITE,
        CAP_COLOR_MATERIAL,
        CAP_LIGHT0,
        CAP_LIGHT1,
        CAP_LIGHTING,
        CAP_DEPTH_TEST,
        CAP_CULL_FACE,
        CAP_SCISSOR_TEST,
        CAPS
    };
    enum UnitCap { UNIT_TEXTURE_2D, UNIT_GEN_S, UNIT_GEN_T, UNIT_GEN_R, UNIT_GEN_Q, UNIT_CAPS };
    enum Env {
        ENV_MODE,
        ENV_COMBINE_RGB,
        ENV_SOURCE0,
        ENV_SOURCE1,
        ENV_SOURCE2,
        ENV_OPERAND0,
        ENV_OPERAND1,
        ENV_OPERAND2,
        ENVS
    };
    static constexpr int8_t UNKNOWN = -1;
    static constexpr int64_t NONE = -1;

    struct Unit {
        int8_t caps[UNIT_CAPS];   // what GL holds
        int8_t wanted[UNIT_CAPS]; // what the next Flush sends
        int64_t texture;
        int64_t env[ENVS];
    };
    struct ArrayState {
        int8_t enabled;
        int32_t stride;
        const void* pointer;
        bool pointerKnown;
    };

    Unit* ActiveUnit();
    void SelectUnit(int32_t unit);
    void FlushUnitCaps();
    void LoadModelview(const float* matrix);

    int8_t m_caps[CAPS];
    Unit m_units[UNITS];
    int32_t m_nActiveUnit;   // what GL has selected
    int32_t m_nWantedUnit;   // what the module asked for last
    bool m_bUnitCapsPending; // some unit's wanted enables differ from what GL holds
    bool m_bMultitexture = true;
    bool m_bInitialised = false;
    int64_t m_blendSource, m_blendDestination, m_depthFunction, m_depthMask, m_polygonMode, m_frontFace, m_cullFace,
        m_colorControl, m_matrixMode;
    float m_fPointSize;
    bool m_bPointSizeKnown;
    uint32_t m_color;
    bool m_bColorKnown;
    ArrayState m_arrays[ARRAYS];

    int8_t m_pendingDepthTest;
    int64_t m_pendingDepthFunction, m_pendingDepthMask, m_pendingColorControl;

    float m_projection[16];
    bool m_bProjectionKnown;
    float m_modelview[16]; // what GL holds, when known
    bool m_bModelviewKnown;
    float m_rest[16]; // what the meshes return to
    bool m_bRestKnown;
    int32_t m_nOpen; // transforms begun and not ended
};
