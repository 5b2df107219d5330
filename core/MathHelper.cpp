/*
 * Vector, matrix and intersection routines for a row-vector convention: a point is multiplied from
 * the left, rows 0 to 2 of a matrix are its axes and elements 12 to 14 its translation. In a
 * product a * b, therefore, a acts on the point first. The scale, translate and rotate methods
 * multiply from the left, so they work in the matrix's own axes, while the projection methods
 * build a fresh matrix. Many methods return their output pointer so that calls can be nested, and
 * the code itself often passes one object as both input and output.
 */
#include "core/MathHelper.h"

#include <cfloat>
#include <cmath>

namespace {

// Row i of the product needs row i of a and the whole of b. It is gathered in a local array first,
// since out may share that row with a.
CMatrix4* MultiplyRow(CMatrix4* out, const CMatrix4* a, const CMatrix4* b, int i)
{
    const float* ra = &a->m[4 * i];
    float row[4];
    for (int j = 0; j < 4; ++j)
        row[j] = ra[0] * b->m[j] + ra[1] * b->m[4 + j] + ra[2] * b->m[8 + j] + ra[3] * b->m[12 + j];
    for (int j = 0; j < 4; ++j)
        out->m[4 * i + j] = row[j];
    return out;
}

// The angle is in radians, and a positive one turns the y axis towards z: row 1 becomes (0, cos,
// sin).
CMatrix4 RotationX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}};
}

// A positive angle turns the z axis towards x, which puts the minus sign in row 0 instead of row
// 2.
CMatrix4 RotationY(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}};
}

CMatrix4 RotationZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// Rows r and t of m := (c * r + s * t, -s * r + c * t), the two rows an axis rotation changes.
void RotateRows(CMatrix4* m, int r, int t, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    float* pr = &m->m[4 * r];
    float* pt = &m->m[4 * t];
    for (int j = 0; j < 4; ++j) {
        // Both old values are taken before either row is written, because each new row mixes the
        // two.
        const float vr = pr[j], vt = pt[j];
        pr[j] = c * vr + s * vt;
        pt[j] = c * vt - s * vr;
    }
}

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

CMathHelper::~CMathHelper() = default;

CVector2* CMathHelper::Vec2Normalize(CVector2* out, const CVector2* v)
{
    const float length = Vec2Length(v);
    // A zero vector has no direction and is handed back unchanged, so callers can get a result
    // whose length is not 1.
    if (length == 0.0f) {
        *out = *v;
        return out;
    }
    *out = CVector2(v->x / length, v->y / length);
    return out;
}

float CMathHelper::Vec2Length(const CVector2* v) { return std::sqrt(v->x * v->x + v->y * v->y); }

CVector3* CMathHelper::Vec3Cross(CVector3* out, const CVector3* a, const CVector3* b)
{
    *out = CVector3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    return out;
}

float CMathHelper::Vec3Dot(const CVector3* a, const CVector3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

CVector3* CMathHelper::Vec3Normalize(CVector3* out, const CVector3* v)
{
    const float length = Vec3Length(v);
    if (length == 0.0f) {
        *out = *v;
        return out;
    }
    *out = CVector3(v->x / length, v->y / length, v->z / length);
    return out;
}

float CMathHelper::Vec3Length(const CVector3* v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }

// Treats p as a point with w = 1 and so adds the translation. The fourth column is ignored and
// nothing is divided by w; projections go through Vec4Transform instead.
CVector3* CMathHelper::Vec3TransformCoord(CVector3* out, const CVector3* p, const CMatrix4* m)
{
    const float* e = m->m;
    *out = CVector3(p->x * e[0] + p->y * e[4] + p->z * e[8] + e[12], p->x * e[1] + p->y * e[5] + p->z * e[9] + e[13],
                    p->x * e[2] + p->y * e[6] + p->z * e[10] + e[14]);
    return out;
}

float CMathHelper::Vec3TransformZ(const CVector3* p, const CMatrix4* m)
{
    const float* e = m->m;
    return p->x * e[2] + p->y * e[6] + p->z * e[10] + e[14];
}

CVector3* CMathHelper::Vec3Cross2(CVector3* out, const CVector3* a, const CVector3* b)
{
    *out = CVector3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    return out;
}

// Takes a point through world, view and projection to pixels with y counted down from the top edge
// and depth mapped from -1..1 to 0..1. At 800 x 600 a point in the middle of the view lands on
// (400, 300). A null world counts as the identity.
CVector3* CMathHelper::Vec3Project(CVector3* out, uint32_t width, uint32_t height, const CMatrix4* world,
                                   const CMatrix4* view, const CMatrix4* projection, const CVector3* p)
{
    CMatrix4 identity;
    if (!world)
        world = MatrixIdentity(&identity);
    CVector3 q;
    Vec3TransformCoord(&q, p, world);
    CVector4 r(q.x, q.y, q.z, 1.0f);
    Vec4Transform(&r, &r, view);
    Vec4Transform(&r, &r, projection);
    // A point with w = 0 has no place on the screen. The depth of -1 marks it, as depths inside
    // the view volume run from 0 to 1.
    if (r.w == 0.0f) {
        *out = CVector3(0.0f, 0.0f, -1.0f);
        return out;
    }
    const float halfWidth = static_cast<float>(width >> 1);
    const float halfHeight = static_cast<float>(height >> 1);
    *out = CVector3((r.x / r.w + 1.0f) * halfWidth, static_cast<float>(height) - (r.y / r.w + 1.0f) * halfHeight,
                    (r.z / r.w + 1.0f) * 0.5f);
    return out;
}

// Maps pixels and a 0..1 depth back to -1..1, applies the given inverse and divides by w. Here y =
// 0 becomes -1, so y is counted up from the bottom edge, whereas Vec3Project returns it counted
// down from the top.
CVector3* CMathHelper::Vec3Unproject(CVector3* out, uint32_t width, uint32_t height, const CMatrix4* inverse,
                                     const CVector3* p)
{
    CVector4 v(2.0f * p->x / static_cast<float>(width) - 1.0f, 2.0f * p->y / static_cast<float>(height) - 1.0f,
               2.0f * p->z - 1.0f, 1.0f);
    Vec4Transform(&v, &v, inverse);
    if (v.w == 0.0f) {
        *out = CVector3(0.0f, 0.0f, 0.0f);
        return out;
    }
    *out = CVector3(v.x / v.w, v.y / v.w, v.z / v.w);
    return out;
}

// Works in place, and takes max before min. If a bound pair is reversed, max wins because it is
// tested last.
CVector3* CMathHelper::Vec3Clamp(CVector3* v, const CVector3* max, const CVector3* min)
{
    float* c[3] = {&v->x, &v->y, &v->z};
    const float lo[3] = {min->x, min->y, min->z};
    const float hi[3] = {max->x, max->y, max->z};
    for (int i = 0; i < 3; ++i) {
        if (*c[i] < lo[i])
            *c[i] = lo[i];
        if (*c[i] > hi[i])
            *c[i] = hi[i];
    }
    return v;
}

CVector3* CMathHelper::Vec3Clamped(CVector3* out, const CVector3* v, const CVector3* max, const CVector3* min)
{
    CVector3 copy = *v;
    Vec3Clamp(&copy, max, min);
    *out = copy;
    return out;
}

// Tests three segments through the centre, each reaching radius to both sides along one world
// axis. A segment is rejected when both of its ends lie behind the same clip plane, and one
// segment that is not rejected makes the sphere visible. With identity matrices, centre (-3, 0, 0)
// and radius 1, all three fail against x >= -1; radius 2.5 brings one end to x = -0.5 and passes.
bool CMathHelper::IsSphereVisible(const CMatrix4* view, const CMatrix4* projection, const CVector3* centre,
                                  float radius)
{
    CMatrix4 clip;
    MatrixMultiply(&clip, view, projection);
    // With row vectors the clip coordinates come from the columns of the product; transposing
    // turns them into rows that can be added directly.
    MatrixTranspose(&clip, &clip);
    // Row 3 of the transpose plus and minus each of rows 0-2: w + x >= 0, w - x >= 0 and so on.
    float planes[6][4];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            planes[2 * i][j] = clip.m[12 + j] + clip.m[4 * i + j];
            planes[2 * i + 1][j] = clip.m[12 + j] - clip.m[4 * i + j];
        }
    }
    const float c[3] = {centre->x, centre->y, centre->z};
    for (int axis = 0; axis < 3; ++axis) {
        float lo[3] = {c[0], c[1], c[2]};
        float hi[3] = {c[0], c[1], c[2]};
        lo[axis] -= radius;
        hi[axis] += radius;
        bool outside = false;
        for (int k = 0; k < 6 && !outside; ++k) {
            // The planes are not normalised, so these values are not true distances; just their
            // signs are used.
            const float dLo = Dot3(planes[k], lo) + planes[k][3];
            const float dHi = Dot3(planes[k], hi) + planes[k][3];
            outside = dLo < 0.0f && dHi < 0.0f;
        }
        if (!outside)
            return true;
    }
    return false;
}

float CMathHelper::DistancePointSegment(const CVector3* p, const CVector3* a, const CVector3* b)
{
    const CVector3 pa(p->x - a->x, p->y - a->y, p->z - a->z);
    const CVector3 pb(p->x - b->x, p->y - b->y, p->z - b->z);
    const CVector3 ab(a->x - b->x, a->y - b->y, a->z - b->z);
    const float la = Vec3Dot(&pa, &pa);
    const float lb = Vec3Dot(&pb, &pb);
    const float length = Vec3Length(&ab);
    // A segment of one point has no direction to project on.
    if (length == 0.0f)
        return std::sqrt(la);
    // The law of cosines gives k, the distance from a to the foot of the perpendicular. For a =
    // (0, 0, 0), b = (10, 0, 0) and p = (3, 4, 0), la is 25 and lb is 65, so k = (25 + 100 - 65) /
    // 20 = 3 and the distance is sqrt(25 - 9) = 4. A foot outside the segment makes the nearer end
    // decide.
    const float k = (la + length * length - lb) / (2.0f * length);
    if (k < 0.0f)
        return std::sqrt(la);
    if (k > length)
        return std::sqrt(lb);
    // Rounding can take a point on the segment a hair below 0.
    const float d2 = la - k * k;
    return d2 > 0.0f ? std::sqrt(d2) : 0.0f;
}

// The full result is built before it is stored, so out may be v, as Vec3Project relies on.
CVector4* CMathHelper::Vec4Transform(CVector4* out, const CVector4* v, const CMatrix4* m)
{
    const float* e = m->m;
    *out = CVector4(v->x * e[0] + v->y * e[4] + v->z * e[8] + v->w * e[12],
                    v->x * e[1] + v->y * e[5] + v->z * e[9] + v->w * e[13],
                    v->x * e[2] + v->y * e[6] + v->z * e[10] + v->w * e[14],
                    v->x * e[3] + v->y * e[7] + v->z * e[11] + v->w * e[15]);
    return out;
}

CMatrix4* CMathHelper::MatrixReset(CMatrix4* m) { return MatrixIdentity(m); }

float CMathHelper::MatrixDeterminant(const CMatrix4* m)
{
    const float* e = m->m;
    // 2 x 2 minors of the lower two rows, then expansion along the upper two.
    const float s0 = e[8] * e[13] - e[9] * e[12];
    const float s1 = e[8] * e[14] - e[10] * e[12];
    const float s2 = e[8] * e[15] - e[11] * e[12];
    const float s3 = e[9] * e[14] - e[10] * e[13];
    const float s4 = e[9] * e[15] - e[11] * e[13];
    const float s5 = e[10] * e[15] - e[11] * e[14];
    const float c0 = e[0] * e[5] - e[1] * e[4];
    const float c1 = e[0] * e[6] - e[2] * e[4];
    const float c2 = e[0] * e[7] - e[3] * e[4];
    const float c3 = e[1] * e[6] - e[2] * e[5];
    const float c4 = e[1] * e[7] - e[3] * e[5];
    const float c5 = e[2] * e[7] - e[3] * e[6];
    return c0 * s5 - c1 * s4 + c2 * s3 + c3 * s2 - c4 * s1 + c5 * s0;
}

CVector3* CMathHelper::MatrixGetTranslation(CVector3* out, const CMatrix4* m)
{
    *out = CVector3(m->m[12], m->m[13], m->m[14]);
    return out;
}

CMatrix4* CMathHelper::MatrixSetTranslation(CMatrix4* m, const CVector3* v)
{
    m->m[12] = v->x;
    m->m[13] = v->y;
    m->m[14] = v->z;
    return m;
}

CMatrix4* CMathHelper::MatrixSetTranslationXYZ(CMatrix4* m, float x, float y, float z)
{
    const CVector3 v(x, y, z);
    return MatrixSetTranslation(m, &v);
}

CMatrix4* CMathHelper::MatrixIdentity(CMatrix4* m)
{
    // Set every frame for every screen: one copy, not a loop of tests.
    static constexpr CMatrix4 IDENTITY = {
        {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
    *m = IDENTITY;
    return m;
}

bool CMathHelper::MatrixIsIdentity(const CMatrix4* m)
{
    for (int i = 0; i < 16; ++i) {
        // Every fifth element is on the diagonal. The comparisons are exact, and the negated form
        // makes a NaN count as a difference.
        if (i % 5 == 0 ? !(m->m[i] == 1.0f) : !(m->m[i] == 0.0f))
            return false;
    }
    return true;
}

bool CMathHelper::MatrixEquals(const CMatrix4* a, const CMatrix4* b)
{
    for (int i = 0; i < 16; ++i) {
        if (a->m[i] != b->m[i])
            return false;
    }
    return true;
}

CMatrix4* CMathHelper::MatrixTranspose(CMatrix4* out, const CMatrix4* m)
{
    // The copy lets a matrix be transposed onto itself.
    const CMatrix4 copy = *m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out->m[4 * r + c] = copy.m[4 * c + r];
    return out;
}

// Computes a * b, which applies a to a point first and b second; swapping them generally gives
// another transform.
CMatrix4* CMathHelper::MatrixMultiply(CMatrix4* out, const CMatrix4* a, const CMatrix4* b)
{
    // The rows are written one after the other, so an operand that is also the output is copied;
    // when all three are the same matrix the one copy serves both sides.
    CMatrix4 copy;
    if (out == a) {
        copy = *a;
        if (b == a)
            b = &copy;
        a = &copy;
    } else if (out == b) {
        copy = *b;
        b = &copy;
    }
    MatrixMultiplyRow0(out, a, b);
    MatrixMultiplyRow1(out, a, b);
    MatrixMultiplyRow2(out, a, b);
    MatrixMultiplyRow3(out, a, b);
    return out;
}

// Inverts the upper 3 x 3 part by cofactors and derives the translation from it, while the fourth
// column is copied as it stands. The result is a true inverse for matrices whose fourth column is
// 0, 0, 0, 1. With an x scale of 2 and an x translation of 5, the new values are 0.5 and -2.5,
// which takes 7 back to 1. A singular input gives the identity, with *invDet = 0 as the sign of
// it.
CMatrix4* CMathHelper::MatrixInverse(CMatrix4* out, float* invDet, const CMatrix4* m)
{
    const float det = MatrixDeterminant(m);
    // Below the smallest normal float 1 / det is no longer finite; a singular matrix has no inverse.
    if (!(std::fabs(det) >= FLT_MIN)) {
        if (invDet)
            *invDet = 0.0f;
        return MatrixIdentity(out);
    }
    const float inv = 1.0f / det;
    const float* e = m->m;
    // Everything needed is read into locals before the first write, so out may be the input
    // matrix, as in MatrixInvert.
    const float a = e[0], b = e[1], c = e[2], d = e[4], f = e[5], g = e[6], h = e[8], i = e[9], k = e[10];
    const float tx = e[12], ty = e[13], tz = e[14];
    const float w0 = e[3], w1 = e[7], w2 = e[11], w3 = e[15];

    float r[9] = {
        (f * k - g * i) * inv, (c * i - b * k) * inv, (b * g - c * f) * inv,
        (g * h - d * k) * inv, (a * k - c * h) * inv, (c * d - a * g) * inv,
        (d * i - f * h) * inv, (b * h - a * i) * inv, (a * f - b * d) * inv,
    };
    out->m[0] = r[0];
    out->m[1] = r[1];
    out->m[2] = r[2];
    out->m[3] = w0;
    out->m[4] = r[3];
    out->m[5] = r[4];
    out->m[6] = r[5];
    out->m[7] = w1;
    out->m[8] = r[6];
    out->m[9] = r[7];
    out->m[10] = r[8];
    out->m[11] = w2;
    out->m[12] = -(tx * r[0] + ty * r[3] + tz * r[6]);
    out->m[13] = -(tx * r[1] + ty * r[4] + tz * r[7]);
    out->m[14] = -(tx * r[2] + ty * r[5] + tz * r[8]);
    out->m[15] = w3;
    if (invDet)
        *invDet = inv;
    return out;
}

// The inverse determinant is dropped, so a singular matrix turns into the identity without the
// caller being told.
CMatrix4* CMathHelper::MatrixInvert(CMatrix4* m)
{
    float invDet;
    return MatrixInverse(m, &invDet, m);
}

// Brings rows 0 to 2 to length 1, which removes scale; the angles between them stay as they are,
// and so does the translation. All lengths are checked before anything is written, and one zero
// axis resets all three to the unit axes.
CMatrix4* CMathHelper::MatrixOrthonormalize(CMatrix4* m)
{
    CVector3 axes[3];
    for (int i = 0; i < 3; ++i) {
        axes[i] = CVector3(m->m[4 * i], m->m[4 * i + 1], m->m[4 * i + 2]);
        if (Vec3Length(&axes[i]) == 0.0f) {
            // A lost axis cannot be rebuilt from the others alone, so the frame starts over.
            const CVector3 unit[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
            MatrixSetRow0(m, &unit[0]);
            MatrixSetRow1(m, &unit[1]);
            MatrixSetRow2(m, &unit[2]);
            return m;
        }
    }
    for (CVector3& axis : axes)
        Vec3Normalize(&axis, &axis);
    MatrixSetRow0(m, &axes[0]);
    MatrixSetRow1(m, &axes[1]);
    MatrixSetRow2(m, &axes[2]);
    return m;
}

// The scale along each axis is the length of its row, so a mirrored axis still reports a positive
// value.
CVector3* CMathHelper::MatrixGetScale(CVector3* out, const CMatrix4* m)
{
    const float* e = m->m;
    *out = CVector3(std::sqrt(Dot3(e, e)), std::sqrt(Dot3(e + 4, e + 4)), std::sqrt(Dot3(e + 8, e + 8)));
    return out;
}

CMatrix4* CMathHelper::MatrixScaleUniform(CMatrix4* m, float s) { return MatrixScale(m, s, s, s); }

CMatrix4* CMathHelper::MatrixScaleVec3(CMatrix4* m, const CVector3* v) { return MatrixScale(m, v->x, v->y, v->z); }

// Scales the rows of the axes and leaves row 3 alone, so the object grows about its own origin
// without moving.
CMatrix4* CMathHelper::MatrixScale(CMatrix4* m, float x, float y, float z)
{
    const float s[3] = {x, y, z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m->m[4 * r + c] *= s[r];
    return m;
}

CMatrix4* CMathHelper::MatrixTranslateX(CMatrix4* m, float d) { return MatrixTranslate(m, d, 0.0f, 0.0f); }

CMatrix4* CMathHelper::MatrixTranslateY(CMatrix4* m, float d) { return MatrixTranslate(m, 0.0f, d, 0.0f); }

CMatrix4* CMathHelper::MatrixTranslateZ(CMatrix4* m, float d) { return MatrixTranslate(m, 0.0f, 0.0f, d); }

CMatrix4* CMathHelper::MatrixTranslateVec3(CMatrix4* m, const CVector3* v)
{
    return MatrixTranslate(m, v->x, v->y, v->z);
}

// Moves along the matrix's own axes, not the world's: the offset is a sum of its rows. If row 0 is
// (2, 0, 0), an x of 3 moves the position by 6.
CMatrix4* CMathHelper::MatrixTranslate(CMatrix4* m, float x, float y, float z)
{
    float* e = m->m;
    for (int c = 0; c < 4; ++c)
        e[12 + c] += x * e[c] + y * e[4 + c] + z * e[8 + c];
    return m;
}

// Each turn multiplies from the left, so the product is Rz * Ry * Rx * m and a point meets the z
// turn first. The order of the calls is part of the result. MatrixRotateVec3 forms the same
// product through full matrix multiplications.
CMatrix4* CMathHelper::MatrixRotateXYZInPlace(CMatrix4* m, const CVector3* angles)
{
    MatrixRotateXInPlace(m, angles->x);
    MatrixRotateYInPlace(m, angles->y);
    MatrixRotateZInPlace(m, angles->z);
    return m;
}

// Equals multiplying by the x rotation from the left, but only rows 1 and 2 change, so the other
// two need no work.
CMatrix4* CMathHelper::MatrixRotateXInPlace(CMatrix4* m, float angle)
{
    RotateRows(m, 1, 2, angle);
    return m;
}

CMatrix4* CMathHelper::MatrixRotateYInPlace(CMatrix4* m, float angle)
{
    // Ry has -s in row 0 and +s in row 2, the reverse of Rx and Rz.
    RotateRows(m, 2, 0, angle);
    return m;
}

CMatrix4* CMathHelper::MatrixRotateZInPlace(CMatrix4* m, float angle)
{
    RotateRows(m, 0, 1, angle);
    return m;
}

CMatrix4* CMathHelper::MatrixRotateVec3(CMatrix4* m, const CVector3* angles)
{
    MatrixRotateX(m, angles->x);
    MatrixRotateY(m, angles->y);
    MatrixRotateZ(m, angles->z);
    return m;
}

CMatrix4* CMathHelper::MatrixRotateX(CMatrix4* m, float angle)
{
    const CMatrix4 r = RotationX(angle);
    // The output is also the right operand here; MatrixMultiply copies it before writing.
    return MatrixMultiply(m, &r, m);
}

CMatrix4* CMathHelper::MatrixRotateY(CMatrix4* m, float angle)
{
    const CMatrix4 r = RotationY(angle);
    return MatrixMultiply(m, &r, m);
}

CMatrix4* CMathHelper::MatrixRotateZ(CMatrix4* m, float angle)
{
    const CMatrix4 r = RotationZ(angle);
    return MatrixMultiply(m, &r, m);
}

// Turns the z axis towards the target and keeps the position; any earlier scale is lost, as the
// new axes have length 1. The target must differ from the position and must not lie straight above
// or below it, since the cross product with the up vector needs two different directions.
CMatrix4* CMathHelper::MatrixLookAt(CMatrix4* m, const CVector3* target)
{
    CVector3 position;
    MatrixGetTranslation(&position, m);
    CVector3 z(target->x - position.x, target->y - position.y, target->z - position.z);
    const CVector3 up(0.0f, 1.0f, 0.0f);
    CVector3 x, y;
    // The order of the operands sets the handedness: up x z gives x, and z x x gives y. For z =
    // (0, 0, 1) this yields the unit axes.
    Vec3Cross(&x, &up, &z);
    Vec3Cross(&y, &z, &x);
    Vec3Normalize(&z, &z);
    Vec3Normalize(&x, &x);
    Vec3Normalize(&y, &y);
    MatrixSetRow0(m, &x);
    MatrixSetRow1(m, &y);
    MatrixSetRow2(m, &z);
    return m;
}

CMatrix4* CMathHelper::MatrixLookAt2(CMatrix4* m, const CVector3* target) { return MatrixLookAt(m, target); }

// Multiplies by b on the right but puts the old position back, so b turns or scales the axes about
// the object's own place, and the translation of b has no effect.
CMatrix4* CMathHelper::MatrixMultiplyLocal(CMatrix4* m, const CMatrix4* b)
{
    CVector3 position;
    MatrixGetTranslation(&position, m);
    MatrixMultiply(m, m, b);
    return MatrixSetTranslation(m, &position);
}

// Changes the sign of the two elements that multiply z, so that w becomes -z and the view looks
// along negative z.
CMatrix4* CMathHelper::MatrixPerspectiveRH(CMatrix4* out, float fov, float aspect, float zNear, float zFar)
{
    MatrixPerspective(out, fov, aspect, zNear, zFar);
    out->m[10] = -out->m[10];
    out->m[11] = -1.0f;
    return out;
}

// Looks along positive z with w = z; fov is the full vertical angle in radians and aspect is width
// over height. Depth runs from -1 at zNear to 1 at zFar: with 1 and 3, element 10 is 2 and element
// 14 is -3, so z = 1 gives -1 / 1 and z = 3 gives 3 / 3. zNear and zFar must differ.
CMatrix4* CMathHelper::MatrixPerspective(CMatrix4* out, float fov, float aspect, float zNear, float zFar)
{
    const float t = std::tan(fov / 2.0f);
    *out = CMatrix4{};
    out->m[0] = 1.0f / (aspect * t);
    out->m[5] = 1.0f / t;
    out->m[10] = (zNear + zFar) / (zFar - zNear);
    out->m[11] = 1.0f;
    out->m[14] = -(2.0f * zNear * zFar) / (zFar - zNear);
    return out;
}

RESULT CMathHelper::MatrixFixedPair(CMatrix4* outA, CMatrix4* outB, float width, float height)
{
    MatrixIdentity(outA);
    outA->m[0] = 0.49382713f;
    outA->m[5] = 0.42735043f;
    outA->m[10] = 0.5f;
    outA->m[12] = -0.009876533f;
    outA->m[13] = 0.94658118f;
    outA->m[14] = 0.5f;
    MatrixIdentity(outB);
    // This matrix stretches a 0..1 square to the given size and flips y: (0, 0) goes to (0,
    // height) and (1, 1) to (width, 0).
    outB->m[0] = width;
    outB->m[5] = -height;
    outB->m[12] = 0.0f;
    outB->m[13] = height;
    return ERR_OK;
}

CMatrix4* CMathHelper::MatrixOrtho(CMatrix4* out, float left, float right, float bottom, float top, float zNear,
                                   float zFar)
{
    *out = CMatrix4{};
    // The bounds enter as differences alone and no translation is set: -400 and 400 give an x
    // scale of 0.0025. Each pair of bounds must differ.
    out->m[0] = 2.0f / (right - left);
    out->m[5] = 2.0f / (top - bottom);
    out->m[10] = -2.0f / (zFar - zNear);
    out->m[15] = 1.0f;
    return out;
}

CVector3* CMathHelper::MatrixGetRow2(CVector3* out, const CMatrix4* m)
{
    *out = CVector3(m->m[8], m->m[9], m->m[10]);
    return out;
}

CVector3* CMathHelper::MatrixGetRow1(CVector3* out, const CMatrix4* m)
{
    *out = CVector3(m->m[4], m->m[5], m->m[6]);
    return out;
}

CVector3* CMathHelper::MatrixGetRow0(CVector3* out, const CMatrix4* m)
{
    *out = CVector3(m->m[0], m->m[1], m->m[2]);
    return out;
}

CMatrix4* CMathHelper::MatrixSetRow2(CMatrix4* m, const CVector3* v)
{
    m->m[8] = v->x;
    m->m[9] = v->y;
    m->m[10] = v->z;
    return m;
}

CMatrix4* CMathHelper::MatrixSetRow1(CMatrix4* m, const CVector3* v)
{
    m->m[4] = v->x;
    m->m[5] = v->y;
    m->m[6] = v->z;
    return m;
}

CMatrix4* CMathHelper::MatrixSetRow0(CMatrix4* m, const CVector3* v)
{
    m->m[0] = v->x;
    m->m[1] = v->y;
    m->m[2] = v->z;
    return m;
}

CVector3* CMathHelper::MatrixToEuler(CVector3* out, const CMatrix4* m)
{
    float pitch, yaw, roll;
    MatrixGetAngles(m, &pitch, &yaw, &roll);
    *out = CVector3(pitch, yaw, roll);
    return out;
}

// Measures the heading of the z axis in the xz plane, 0 along positive z and growing towards
// positive x.
float CMathHelper::MatrixGetYaw(const CMatrix4* m)
{
    CVector3 z;
    MatrixGetRow2(&z, m);
    Vec3Normalize(&z, &z);
    // An axis with z = 0 divides to an infinity, whose arc tangent is the right quarter turn.
    float yaw = std::atan(z.x / z.z);
    // The arc tangent covers just the half with z > 0. For z axis direction (1, 0, -1) it gives
    // -45 degrees, and adding half a turn gives the right 135.
    if (z.z < 0.0f)
        yaw = (z.x > 0.0f) ? yaw + MATH_PI : yaw - MATH_PI;
    return yaw;
}

// Finds the yaw first, undoes it on the other two axes, and then reads pitch from the y axis and
// roll from the x axis. The order matters, because both later angles are measured in the frame
// without yaw.
void CMathHelper::MatrixGetAngles(const CMatrix4* m, float* pitch, float* yaw, float* roll)
{
    CMatrix4 copy = *m;
    MatrixSetTranslationXYZ(&copy, 0.0f, 0.0f, 0.0f);
    const float angleY = MatrixGetYaw(&copy);

    CMatrix4 undo;
    MatrixIdentity(&undo);
    MatrixRotateYInPlace(&undo, -angleY);

    CVector3 y;
    MatrixGetRow1(&y, &copy);
    Vec3Normalize(&y, &y);
    Vec3TransformCoord(&y, &y, &undo);
    // A plain arc tangent keeps the pitch between minus and plus a quarter turn.
    const float angleX = std::atan(y.z / y.y);

    CVector3 x;
    MatrixGetRow0(&x, &copy);
    Vec3Normalize(&x, &x);
    Vec3TransformCoord(&x, &x, &undo);
    // This angle is measured from the y axis, hence the subtraction from a quarter turn below. For
    // a pure z rotation of 30 degrees it is 60, and the roll comes out as 30.
    float a = std::atan(x.x / x.y);
    if (x.y < 0.0f)
        a += MATH_PI;

    *pitch = angleX;
    *yaw = angleY;
    *roll = MATH_HALF_PI - a;
}

// Filters triangles by the direction in which their corners run in the xy plane. Type 0 accepts
// all, type 2 rejects a positive z and other types require one. Corners (0, 0), (1, 0), (0, 1)
// give z = 1. A triangle with no area gives 0, which type 2 accepts and the others refuse.
RESULT CMathHelper::TriangleWinding(const CVector3* a, const CVector3* b, const CVector3* c, int32_t, int32_t type)
{
    if (type == 0)
        return ERR_OK;
    const float z = (a->x - b->x) * (a->y - c->y) - (a->y - b->y) * (a->x - c->x);
    if (type == 2)
        return z > 0.0f ? ERR_FAILED : ERR_OK;
    return z > 0.0f ? ERR_OK : ERR_FAILED;
}

// Returns the distance along the normalised direction, or 0 for a miss; u and v may be null and
// are written only on a hit. They weigh the edges from a to b and from a to c. From (0, 0, -5)
// along (0, 0, 2), the triangle (-1, -1, 0), (3, -1, 0), (-1, 3, 0) gives distance 5 with u = v =
// 0.25. A triangle behind the origin gives a negative distance.
float CMathHelper::IntersectRayTriangle(const CVector3* origin, const CVector3* direction, const CVector3* a,
                                        const CVector3* b, const CVector3* c, float* u, float* v)
{
    CVector3 d;
    Vec3Normalize(&d, direction);
    const CVector3 e1(b->x - a->x, b->y - a->y, b->z - a->z);
    const CVector3 e2(c->x - a->x, c->y - a->y, c->z - a->z);
    CVector3 pv;
    Vec3Cross(&pv, &d, &e2);
    float det = Vec3Dot(&e1, &pv);
    CVector3 tv;
    if (det > 0.0f) {
        tv = CVector3(origin->x - a->x, origin->y - a->y, origin->z - a->z);
    } else {
        // Seen from its other side the triangle has a negative determinant. Reversing this vector
        // along with it lets the range tests below serve both sides.
        tv = CVector3(a->x - origin->x, a->y - origin->y, a->z - origin->z);
        det = -det;
    }
    // Near 0 the ray is almost parallel to the triangle, or the triangle has almost no area, and
    // the division would be unstable.
    if (det < 0.0001f)
        return 0.0f;
    const float uu = Vec3Dot(&tv, &pv);
    // The comparison is with det instead of 1, which puts off the division until a hit is certain.
    if (uu < 0.0f || uu > det)
        return 0.0f;
    CVector3 qv;
    Vec3Cross(&qv, &tv, &e1);
    const float vv = Vec3Dot(&d, &qv);
    if (vv < 0.0f || uu + vv > det)
        return 0.0f;
    const float inv = 1.0f / det;
    if (u)
        *u = uu * inv;
    if (v)
        *v = vv * inv;
    return Vec3Dot(&e2, &qv) * inv;
}

// Tries the cheap cases first: a corner within the circle, then the centre inside the triangle,
// then an edge that passes close enough. Touching counts as intersecting.
bool CMathHelper::CircleIntersectsTriangle(float cx, float cy, float r, float x1, float y1, float x2, float y2,
                                           float x3, float y3)
{
    const float px[3] = {x1, x2, x3};
    const float py[3] = {y1, y2, y3};
    const float rr = r * r;
    float wx[3], wy[3], cc[3];
    for (int i = 0; i < 3; ++i) {
        wx[i] = cx - px[i];
        wy[i] = cy - py[i];
        cc[i] = wx[i] * wx[i] + wy[i] * wy[i] - rr;
        if (cc[i] <= 0.0f)
            return true;
    }
    float ex[3], ey[3];
    for (int i = 0; i < 3; ++i) {
        ex[i] = px[(i + 1) % 3] - px[i];
        ey[i] = py[(i + 1) % 3] - py[i];
    }
    bool inside = true;
    for (int i = 0; i < 3; ++i)
        inside = inside && (wx[i] * ey[i] - wy[i] * ex[i] >= 0.0f);
    if (inside)
        return true;
    for (int i = 0; i < 3; ++i) {
        const float k = wx[i] * ex[i] + wy[i] * ey[i];
        const float len2 = ex[i] * ex[i] + ey[i] * ey[i];
        // k between 0 and len2 puts the foot of the perpendicular within the edge. The last test
        // compares squared distance with squared radius, multiplied out to avoid a division and a
        // root. For the edge (0, 0) to (4, 0), centre (2, 1) and radius 1.5, k is 8, len2 is 16
        // and cc is 2.75, so 64 >= 44 holds.
        if (k > 0.0f && k < len2 && k * k >= len2 * cc[i])
            return true;
    }
    return false;
}

// The row methods do not copy whole operands, so out must not be b, and a caller filling several
// rows must keep a and b apart from out, as MatrixMultiply does.
CMatrix4* CMathHelper::MatrixMultiplyRow0(CMatrix4* out, const CMatrix4* a, const CMatrix4* b)
{
    return MultiplyRow(out, a, b, 0);
}

CMatrix4* CMathHelper::MatrixMultiplyRow1(CMatrix4* out, const CMatrix4* a, const CMatrix4* b)
{
    return MultiplyRow(out, a, b, 1);
}

CMatrix4* CMathHelper::MatrixMultiplyRow2(CMatrix4* out, const CMatrix4* a, const CMatrix4* b)
{
    return MultiplyRow(out, a, b, 2);
}

CMatrix4* CMathHelper::MatrixMultiplyRow3(CMatrix4* out, const CMatrix4* a, const CMatrix4* b)
{
    return MultiplyRow(out, a, b, 3);
}
