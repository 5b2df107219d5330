// Vectors, matrices and the framework's stateless maths object.
//
// Points are row vectors multiplied on the left (p' = p x M): rows 0, 1 and 2 of a transform are
// its x, y and z axes and elements 12, 13 and 14 its translation. A product a x b applies a first,
// then b. Every operation that produces a vector or a matrix writes it through its first pointer
// and returns that pointer; the inputs may be the output unless a comment says otherwise.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/Result.h"

struct CVector2 {
    float x, y;

    CVector2() = default;
    constexpr CVector2(float vx, float vy) : x(vx), y(vy) {}
};

struct CVector3 {
    float x, y, z;

    CVector3() = default;
    constexpr CVector3(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}
};

struct CVector4 {
    float x, y, z, w;

    CVector4() = default;
    constexpr CVector4(float vx, float vy, float vz, float vw) : x(vx), y(vy), z(vz), w(vw) {}
};

// Row by row: m[4 * r + c] is row r, column c.
struct CMatrix4 {
    float m[16];
};

// These are copied and laid out inside shared records, so they must stay plain data.
static_assert(std::is_trivially_copyable_v<CVector2> && std::is_standard_layout_v<CVector2>);
static_assert(std::is_trivially_copyable_v<CVector3> && std::is_standard_layout_v<CVector3>);
static_assert(std::is_trivially_copyable_v<CVector4> && std::is_standard_layout_v<CVector4>);
static_assert(std::is_trivially_copyable_v<CMatrix4> && std::is_standard_layout_v<CMatrix4>);

inline constexpr float MATH_PI = 3.1415927f;
inline constexpr float MATH_HALF_PI = 1.5707964f;

class CMathHelper {
public:
    CMathHelper() = default;
    virtual ~CMathHelper();

    // A zero vector is copied unchanged.
    virtual CVector2* Vec2Normalize(CVector2* out, const CVector2* v);
    virtual float Vec2Length(const CVector2* v);
    virtual CVector3* Vec3Cross(CVector3* out, const CVector3* a, const CVector3* b);
    virtual float Vec3Dot(const CVector3* a, const CVector3* b);
    // A zero vector is copied unchanged.
    virtual CVector3* Vec3Normalize(CVector3* out, const CVector3* v);
    virtual float Vec3Length(const CVector3* v);
    // (p, 1) x M without the division by w.
    virtual CVector3* Vec3TransformCoord(CVector3* out, const CVector3* p, const CMatrix4* m);
    virtual float Vec3TransformZ(const CVector3* p, const CMatrix4* m);
    virtual CVector3* Vec3Cross2(CVector3* out, const CVector3* a, const CVector3* b);
    // Screen point of p: x and y in pixels with y downwards, z in [0, 1]. A point on the camera
    // plane (w = 0) gives (0, 0, -1). world may be null for the identity.
    virtual CVector3* Vec3Project(CVector3* out, uint32_t width, uint32_t height, const CMatrix4* world,
                                  const CMatrix4* view, const CMatrix4* projection, const CVector3* p);
    // Back from screen space through the inverse of view x projection; y is not flipped.
    virtual CVector3* Vec3Unproject(CVector3* out, uint32_t width, uint32_t height, const CMatrix4* inverse,
                                    const CVector3* p);
    // Raises each component to min, then lowers it to max.
    virtual CVector3* Vec3Clamp(CVector3* v, const CVector3* max, const CVector3* min);
    virtual CVector3* Vec3Clamped(CVector3* out, const CVector3* v, const CVector3* max, const CVector3* min);
    virtual bool IsSphereVisible(const CMatrix4* view, const CMatrix4* projection, const CVector3* centre,
                                 float radius);
    virtual float DistancePointSegment(const CVector3* p, const CVector3* a, const CVector3* b);
    virtual CVector4* Vec4Transform(CVector4* out, const CVector4* v, const CMatrix4* m);

    virtual CMatrix4* MatrixReset(CMatrix4* m);
    virtual float MatrixDeterminant(const CMatrix4* m);
    virtual CVector3* MatrixGetTranslation(CVector3* out, const CMatrix4* m);
    virtual CMatrix4* MatrixSetTranslation(CMatrix4* m, const CVector3* v);
    virtual CMatrix4* MatrixSetTranslationXYZ(CMatrix4* m, float x, float y, float z);
    virtual CMatrix4* MatrixIdentity(CMatrix4* m);
    // Exact comparisons.
    virtual bool MatrixIsIdentity(const CMatrix4* m);
    virtual bool MatrixEquals(const CMatrix4* a, const CMatrix4* b);
    virtual CMatrix4* MatrixTranspose(CMatrix4* out, const CMatrix4* m);
    virtual CMatrix4* MatrixMultiply(CMatrix4* out, const CMatrix4* a, const CMatrix4* b);
    // Inverse of an affine matrix; 1 / determinant goes to invDet when it is not null. A singular
    // matrix gives the identity and 0.
    virtual CMatrix4* MatrixInverse(CMatrix4* out, float* invDet, const CMatrix4* m);
    virtual CMatrix4* MatrixInvert(CMatrix4* m);
    // Normalises the three axes; when one of them is zero all three become the unit axes.
    virtual CMatrix4* MatrixOrthonormalize(CMatrix4* m);
    virtual CVector3* MatrixGetScale(CVector3* out, const CMatrix4* m);
    virtual CMatrix4* MatrixScaleUniform(CMatrix4* m, float s);
    virtual CMatrix4* MatrixScaleVec3(CMatrix4* m, const CVector3* v);
    // M := S x M: scales the axes, leaves the translation.
    virtual CMatrix4* MatrixScale(CMatrix4* m, float x, float y, float z);
    virtual CMatrix4* MatrixTranslateX(CMatrix4* m, float d);
    virtual CMatrix4* MatrixTranslateY(CMatrix4* m, float d);
    virtual CMatrix4* MatrixTranslateZ(CMatrix4* m, float d);
    virtual CMatrix4* MatrixTranslateVec3(CMatrix4* m, const CVector3* v);
    // M := T x M: moves along the matrix's own axes.
    virtual CMatrix4* MatrixTranslate(CMatrix4* m, float x, float y, float z);
    // Rotations about X, then Y, then Z, each M := R x M.
    virtual CMatrix4* MatrixRotateXYZInPlace(CMatrix4* m, const CVector3* angles);
    virtual CMatrix4* MatrixRotateXInPlace(CMatrix4* m, float angle);
    virtual CMatrix4* MatrixRotateYInPlace(CMatrix4* m, float angle);
    virtual CMatrix4* MatrixRotateZInPlace(CMatrix4* m, float angle);
    virtual CMatrix4* MatrixRotateVec3(CMatrix4* m, const CVector3* angles);
    virtual CMatrix4* MatrixRotateX(CMatrix4* m, float angle);
    virtual CMatrix4* MatrixRotateY(CMatrix4* m, float angle);
    virtual CMatrix4* MatrixRotateZ(CMatrix4* m, float angle);
    // Turns the axes so that z points from the translation to target, keeping y up.
    virtual CMatrix4* MatrixLookAt(CMatrix4* m, const CVector3* target);
    virtual CMatrix4* MatrixLookAt2(CMatrix4* m, const CVector3* target);
    // M := M x b with M's translation kept.
    virtual CMatrix4* MatrixMultiplyLocal(CMatrix4* m, const CMatrix4* b);
    virtual CMatrix4* MatrixPerspectiveRH(CMatrix4* out, float fov, float aspect, float zNear, float zFar);
    virtual CMatrix4* MatrixPerspective(CMatrix4* out, float fov, float aspect, float zNear, float zFar);
    virtual RESULT MatrixFixedPair(CMatrix4* outA, CMatrix4* outB, float width, float height);
    virtual CMatrix4* MatrixOrtho(CMatrix4* out, float left, float right, float bottom, float top, float zNear,
                                  float zFar);
    virtual CVector3* MatrixGetRow2(CVector3* out, const CMatrix4* m);
    virtual CVector3* MatrixGetRow1(CVector3* out, const CMatrix4* m);
    virtual CVector3* MatrixGetRow0(CVector3* out, const CMatrix4* m);
    virtual CMatrix4* MatrixSetRow2(CMatrix4* m, const CVector3* v);
    virtual CMatrix4* MatrixSetRow1(CMatrix4* m, const CVector3* v);
    virtual CMatrix4* MatrixSetRow0(CMatrix4* m, const CVector3* v);
    // (pitch, yaw, roll).
    virtual CVector3* MatrixToEuler(CVector3* out, const CMatrix4* m);
    virtual float MatrixGetYaw(const CMatrix4* m);
    // Yaw is taken from the z axis, then pitch and roll from the y and x axes with the yaw undone.
    // Of Rz(roll) x Rx(pitch) x Ry(yaw) it gives back yaw and pitch, and roll when pitch is 0.
    virtual void MatrixGetAngles(const CMatrix4* m, float* pitch, float* yaw, float* roll);
    // 0 or ERR_FAILED after the sign of the z of (a - b) x (a - c); type 0 always gives 0.
    virtual RESULT TriangleWinding(const CVector3* a, const CVector3* b, const CVector3* c, int32_t unused,
                                   int32_t type);
    // Distance along the normalised direction, negative behind the origin, 0 for no hit; both
    // windings hit. u and v may be null.
    virtual float IntersectRayTriangle(const CVector3* origin, const CVector3* direction, const CVector3* a,
                                       const CVector3* b, const CVector3* c, float* u, float* v);
    // The inside test knows one winding of the corners only.
    virtual bool CircleIntersectsTriangle(float cx, float cy, float r, float x1, float y1, float x2, float y2, float x3,
                                          float y3);
    // Row i of out := row i of a x b.
    virtual CMatrix4* MatrixMultiplyRow0(CMatrix4* out, const CMatrix4* a, const CMatrix4* b);
    virtual CMatrix4* MatrixMultiplyRow1(CMatrix4* out, const CMatrix4* a, const CMatrix4* b);
    virtual CMatrix4* MatrixMultiplyRow2(CMatrix4* out, const CMatrix4* a, const CMatrix4* b);
    virtual CMatrix4* MatrixMultiplyRow3(CMatrix4* out, const CMatrix4* a, const CMatrix4* b);
};
