/*
 * Checks CMathHelper's matrix, vector, intersection, projection and angle routines against values
 * worked out by hand or by a plain reference product. Matrices are sixteen floats in row order and
 * points are row vectors, so rows 0 to 2 hold the axes and elements 12 to 14 the translation.
 * Computed results mostly go through the Near overloads, which allow for float rounding; exact
 * comparisons serve for fixed results and for two routes that must agree to the last bit.
 */
#include "core/MathHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTolerance = 1e-5f;

// Relative for large values, absolute near 0 (angles and coordinates that should vanish).
::testing::AssertionResult Near(float expected, float actual)
{
    // The scale never drops below 1: around 1000 a difference of 0.01 is allowed, around 0 one of
    // 0.00001. A NaN on either side fails, because the <= below is then false.
    const float scale = std::max({1.0f, std::fabs(expected), std::fabs(actual)});
    if (std::fabs(expected - actual) <= kTolerance * scale)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

::testing::AssertionResult Near(const CVector3& expected, const CVector3& actual)
{
    if (Near(expected.x, actual.x) && Near(expected.y, actual.y) && Near(expected.z, actual.z))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << "), got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

::testing::AssertionResult Near(const CMatrix4& expected, const CMatrix4& actual)
{
    for (int i = 0; i < 16; ++i) {
        if (!Near(expected.m[i], actual.m[i]))
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << Near(expected.m[i], actual.m[i]).message();
    }
    return ::testing::AssertionSuccess();
}

// The reference for products: row i of a times column j of b, summed in double so that its own
// rounding stays small. It writes to a matrix of its own, so a and b may be the same.
CMatrix4 NaiveProduct(const CMatrix4& a, const CMatrix4& b)
{
    CMatrix4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a.m[4 * i + k]) * b.m[4 * k + j];
            r.m[4 * i + j] = static_cast<float>(sum);
        }
    return r;
}

constexpr CMatrix4 kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

class MathHelperTest : public ::testing::Test {
protected:
    CMathHelper math;
};

// ---- products ----------------------------------------------------------------------------------

TEST_F(MathHelperTest, MultiplyGivesTheTrueProductWhateverAliasesTheOutput)
{
    const CMatrix4 a = {{1, 2, -3, 0.5f, 4, -1, 2, 0, 0.25f, 3, 1, -2, 5, -6, 7, 1}};
    const CMatrix4 b = {{-2, 1, 0, 3, 1, 4, -1, 0.5f, 2, 0, 3, 1, -1, 2, 1, 4}};
    enum class Alias { Neither, OutIsA, OutIsB, OutIsAAndB };
    const struct {
        Alias alias;
        const char* name;
    } cases[] = {
        {Alias::Neither, "neither"},
        {Alias::OutIsA, "out = a"},
        {Alias::OutIsB, "out = b"},
        {Alias::OutIsAAndB, "out = a = b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies for each case, because an aliased input is overwritten by the product.
        CMatrix4 x = a, y = b, separate{};
        CMatrix4* out = &separate;
        const CMatrix4* pa = &x;
        const CMatrix4* pb = &y;
        CMatrix4 expected = NaiveProduct(a, b);
        switch (c.alias) {
        case Alias::Neither:
            break;
        case Alias::OutIsA:
            out = &x;
            break;
        case Alias::OutIsB:
            out = &y;
            break;
        case Alias::OutIsAAndB:
            out = &x;
            pb = &x;
            // Both factors are x here, so the product to expect is a times a; b takes no part.
            expected = NaiveProduct(a, a);
            break;
        }
        EXPECT_EQ(math.MatrixMultiply(out, pa, pb), out);
        EXPECT_TRUE(Near(expected, *out));
    }
}

TEST_F(MathHelperTest, RotationMatricesHaveTheDocumentedElements)
{
    // Row 0 is where the x axis goes: turned about z by t it becomes (cos t, sin t, 0), hence m[1]
    // = s and m[4] = -s. About y the signs stand the other way round, with m[2] = -s and m[8] = s.
    const float t = 0.7f, c = std::cos(t), s = std::sin(t);
    CMatrix4 rx = kIdentity, ry = kIdentity, rz = kIdentity;
    rx.m[5] = c, rx.m[6] = s, rx.m[9] = -s, rx.m[10] = c;
    ry.m[0] = c, ry.m[2] = -s, ry.m[8] = s, ry.m[10] = c;
    rz.m[0] = c, rz.m[1] = s, rz.m[4] = -s, rz.m[5] = c;

    using Rotate = CMatrix4* (CMathHelper::*)(CMatrix4*, float);
    const struct {
        const char* name;
        Rotate inPlace, full;
        const CMatrix4& expected;
    } cases[] = {
        {"x", &CMathHelper::MatrixRotateXInPlace, &CMathHelper::MatrixRotateX, rx},
        {"y", &CMathHelper::MatrixRotateYInPlace, &CMathHelper::MatrixRotateY, ry},
        {"z", &CMathHelper::MatrixRotateZInPlace, &CMathHelper::MatrixRotateZ, rz},
    };
    // A general matrix, so that a wrong row or sign in the partial update shows.
    const CMatrix4 general = {{1, 2, 3, 0, -4, 5, 6, 0, 7, -8, 9, 0, 10, 11, 12, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CMatrix4 m = kIdentity;
        (math.*k.inPlace)(&m, t);
        EXPECT_TRUE(Near(k.expected, m));
        m = kIdentity;
        (math.*k.full)(&m, t);
        EXPECT_TRUE(Near(k.expected, m));

        CMatrix4 partial = general, full = general;
        (math.*k.inPlace)(&partial, t);
        (math.*k.full)(&full, t);
        // The rotation stands on the left, so it mixes two rows of the matrix and leaves the
        // others: about x, row 1 becomes c times row 1 plus s times row 2. The in-place and the
        // full version must both give this.
        EXPECT_TRUE(Near(NaiveProduct(k.expected, general), partial));
        EXPECT_TRUE(Near(NaiveProduct(k.expected, general), full));
    }
}

TEST_F(MathHelperTest, TranslateAndScaleActInTheMatrixOwnFrame)
{
    // M := T x M moves along M's axes; M := S x M scales the axes and keeps the translation.
    CMatrix4 m = kIdentity;
    math.MatrixRotateZInPlace(&m, 1.5707964f);
    math.MatrixSetTranslationXYZ(&m, 10, 20, 30);
    // The quarter turn has made M's x axis (0, 1, 0), so a move of 2 along it takes y from 20 to
    // 22.
    math.MatrixTranslateX(&m, 2);
    CVector3 t;
    EXPECT_TRUE(Near(CVector3(10, 22, 30), *math.MatrixGetTranslation(&t, &m)));
    math.MatrixScale(&m, 2, 3, 4);
    CVector3 scale;
    EXPECT_TRUE(Near(CVector3(2, 3, 4), *math.MatrixGetScale(&scale, &m)));
    EXPECT_TRUE(Near(CVector3(10, 22, 30), *math.MatrixGetTranslation(&t, &m)));
}

// ---- inverse -----------------------------------------------------------------------------------

TEST_F(MathHelperTest, InverseOfAffineMatricesUndoesThem)
{
    struct Case {
        const char* name;
        CVector3 angles, scale, translation;
    };
    const Case cases[] = {
        {"rotation", {0.3f, -1.1f, 2.5f}, {1, 1, 1}, {0, 0, 0}},
        {"scale", {0, 0, 0}, {2, 0.5f, 4}, {0, 0, 0}},
        {"translation", {0, 0, 0}, {1, 1, 1}, {3, -7, 12}},
        {"all three", {-0.8f, 0.4f, 1.9f}, {0.25f, 3, 1.5f}, {-5, 2, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMatrix4 m = kIdentity;
        math.MatrixRotateXYZInPlace(&m, &c.angles);
        math.MatrixScaleVec3(&m, &c.scale);
        math.MatrixSetTranslation(&m, &c.translation);

        CMatrix4 inverse;
        float invDet = 0;
        EXPECT_EQ(math.MatrixInverse(&inverse, &invDet, &m), &inverse);
        // A rotation has determinant 1, so the determinant is the product of the scales: in the
        // last case 0.25 x 3 x 1.5 = 1.125, and invDet should come out near 0.889.
        EXPECT_TRUE(Near(1.0f / math.MatrixDeterminant(&m), invDet));
        CMatrix4 product;
        EXPECT_TRUE(Near(kIdentity, *math.MatrixMultiply(&product, &m, &inverse)));
        EXPECT_TRUE(Near(kIdentity, *math.MatrixMultiply(&product, &inverse, &m)));

        CMatrix4 inPlace = m;
        math.MatrixInvert(&inPlace);
        EXPECT_TRUE(Near(inverse, inPlace));
    }
}

TEST_F(MathHelperTest, SingularMatrixInvertsToTheIdentity)
{
    CMatrix4 m = kIdentity;
    // A scale of 0 flattens the y axis, so the determinant is 0 and there is no inverse. The call
    // then gives the identity, without the translation, and sets invDet to 0, by which a caller
    // can tell. invDet starts at 1 below so that the 0 has to be written.
    math.MatrixScale(&m, 1, 0, 2);
    math.MatrixSetTranslationXYZ(&m, 4, 5, 6);
    CMatrix4 out;
    float invDet = 1;
    math.MatrixInverse(&out, &invDet, &m);
    EXPECT_TRUE(math.MatrixIsIdentity(&out));
    EXPECT_EQ(invDet, 0.0f);

    math.MatrixInvert(&m);
    EXPECT_TRUE(math.MatrixIsIdentity(&m));
}

// ---- ray against triangle ----------------------------------------------------------------------

TEST_F(MathHelperTest, IntersectRayTriangleTable)
{
    const CVector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    const CVector3 down(0, 0, -3); // not unit: the distance is along the normalised direction
    // On a hit, u is the weight of b and v that of c, so swapping b and c swaps the two. A
    // triangle behind the origin still counts and gives a negative distance. On a miss the
    // distance is 0 and u and v are left untouched, so the table lists -1, their starting value
    // below. Although down is 3 long, the first row gives 5 and not 5/3.
    struct Case {
        const char* name;
        CVector3 origin, direction, a, b, c;
        float distance, u, v;
    };
    const Case cases[] = {
        {"centre", {0.25f, 0.25f, 5}, down, a, b, c, 5, 0.25f, 0.25f},
        {"edge u = 0", {0, 0.5f, 5}, down, a, b, c, 5, 0, 0.5f},
        {"edge v = 0", {0.5f, 0, 5}, down, a, b, c, 5, 0.5f, 0},
        {"edge u + v = det", {0.5f, 0.5f, 5}, down, a, b, c, 5, 0.5f, 0.5f},
        {"other winding", {0.25f, 0.5f, 5}, down, a, c, b, 5, 0.5f, 0.25f},
        {"from the back", {0.25f, 0.25f, -5}, {0, 0, 1}, a, b, c, 5, 0.25f, 0.25f},
        {"behind the origin", {0.25f, 0.25f, -5}, down, a, b, c, -5, 0.25f, 0.25f},
        {"outside u < 0", {-0.1f, 0.25f, 5}, down, a, b, c, 0, -1, -1},
        {"outside v < 0", {0.25f, -0.1f, 5}, down, a, b, c, 0, -1, -1},
        {"outside u + v > det", {0.6f, 0.6f, 5}, down, a, b, c, 0, -1, -1},
        {"parallel in the plane", {-1, 0.25f, 0}, {1, 0, 0}, a, b, c, 0, -1, -1},
        {"parallel above the plane", {-1, 0.25f, 1}, {1, 0, 0}, a, b, c, 0, -1, -1},
        // The parallel test is absolute, so a very small triangle is missed even dead centre.
        {"tiny triangle", {0.001f, 0.001f, 5}, down, a, {0.005f, 0, 0}, {0, 0.005f, 0}, 0, -1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        float u = -1, v = -1;
        const float d = math.IntersectRayTriangle(&k.origin, &k.direction, &k.a, &k.b, &k.c, &u, &v);
        EXPECT_TRUE(Near(k.distance, d));
        EXPECT_TRUE(Near(k.u, u));
        EXPECT_TRUE(Near(k.v, v));
        // u and v are optional: null pointers must not change the distance.
        EXPECT_EQ(d, math.IntersectRayTriangle(&k.origin, &k.direction, &k.a, &k.b, &k.c, nullptr, nullptr));
    }
}

// ---- screen projection -------------------------------------------------------------------------

TEST_F(MathHelperTest, ProjectOfAPointOnTheCameraPlaneIsOffScreen)
{
    CMatrix4 projection;
    math.MatrixPerspective(&projection, 1.0f, 1.333f, 1.0f, 100.0f);
    // With z = 0 the clip w is 0 and there is nothing to divide by. The result is then the fixed
    // (0, 0, -1), whose depth lies outside the 0 to 1 of points between the near and far planes.
    const CVector3 p(3, -2, 0);
    CVector3 out(9, 9, 9);
    math.Vec3Project(&out, 1024, 768, nullptr, &kIdentity, &projection, &p);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, -1.0f);
}

TEST_F(MathHelperTest, ProjectAndUnprojectAKnownPoint)
{
    // Quarter-turn field of view, aspect 4:3, near 1, far 100. The point (1, 1, 2) clips to
    // (0.75, 1, 2/99, 2): normalised (0.375, 0.5, 1/99), hence x = 1.375 x 512, y = 768 - 1.5 x 384.
    CMatrix4 projection;
    math.MatrixPerspective(&projection, 1.5707964f, 4.0f / 3.0f, 1.0f, 100.0f);
    const CVector3 p(1, 1, 2);
    CVector3 screen;
    math.Vec3Project(&screen, 1024, 768, nullptr, &kIdentity, &projection, &p);
    // Depth is mapped from -1..1 to 0..1: (1/99 + 1) / 2 = 50/99.
    EXPECT_TRUE(Near(CVector3(704, 192, 50.0f / 99.0f), screen));

    // Odd sizes are halved by a shift: 1025 and 769 give half sizes 512 and 384.
    math.Vec3Project(&screen, 1025, 769, nullptr, &kIdentity, &projection, &p);
    // y is taken from the full height, 769 - 576 = 193, while x is unchanged.
    EXPECT_TRUE(Near(CVector3(704, 193, 50.0f / 99.0f), screen));

    // The world matrix is applied before the view.
    CMatrix4 world = kIdentity;
    math.MatrixSetTranslationXYZ(&world, 1, 1, 0);
    const CVector3 origin(0, 0, 2);
    math.Vec3Project(&screen, 1024, 768, &world, &kIdentity, &projection, &origin);
    EXPECT_TRUE(Near(CVector3(704, 192, 50.0f / 99.0f), screen));

    // The inverse of the projection above, written out: y is not flipped on the way back, so
    // the screen point with y measured upwards returns the original point.
    const float zA = 101.0f / 99.0f, zB = -200.0f / 99.0f;
    // Worked through: (0.375, 0.5, 1/99, 1) times this matrix is (0.5, 0.5, 1, 0.5), and dividing
    // by w gives (1, 1, 2). z comes from the clip w through m[14], and the new w from m[11] and
    // m[15].
    CMatrix4 inverse{};
    inverse.m[0] = 1.0f / 0.75f;
    inverse.m[5] = 1.0f;
    inverse.m[11] = 1.0f / zB;
    inverse.m[14] = 1.0f;
    inverse.m[15] = -zA / zB;
    const CVector3 upwards(704, 768 - 192, 50.0f / 99.0f);
    CVector3 back;
    math.Vec3Unproject(&back, 1024, 768, &inverse, &upwards);
    EXPECT_TRUE(Near(p, back));

    // A zero matrix makes w 0 as well, and the result is then the origin.
    const CMatrix4 zero{};
    math.Vec3Unproject(&back, 1024, 768, &zero, &upwards);
    EXPECT_TRUE(Near(CVector3(0, 0, 0), back));
}

TEST_F(MathHelperTest, SphereVisibilityAgainstTheViewVolume)
{
    CMatrix4 projection;
    math.MatrixPerspective(&projection, 1.5707964f, 1.0f, 1.0f, 100.0f);
    CMatrix4 pushed = kIdentity; // moves the world 20 forward
    math.MatrixSetTranslationXYZ(&pushed, 0, 0, 20);
    // With a quarter-turn field of view and aspect 1 the side planes are x = z and x = -z. The
    // centre (11, 0, 10) is 1 / sqrt(2) = 0.71 outside, less than its radius of 2, so the sphere
    // is visible. At the far plane, 100.3 - 0.5 = 99.8 still reaches inside 100, while 101 - 0.5 =
    // 100.5 does not.
    const struct {
        const char* name;
        const CMatrix4& view;
        CVector3 centre;
        float radius;
        bool visible;
    } cases[] = {
        {"ahead", kIdentity, {0, 0, 10}, 1, true},
        {"behind", kIdentity, {0, 0, -10}, 1, false},
        {"behind, view moves it ahead", pushed, {0, 0, -10}, 1, true},
        {"far to the side", kIdentity, {50, 0, 10}, 1, false},
        {"straddling the side", kIdentity, {11, 0, 10}, 2, true},
        {"beyond the far plane", kIdentity, {0, 0, 101}, 0.5f, false},
        {"straddling the far plane", kIdentity, {0, 0, 100.3f}, 0.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.visible, math.IsSphereVisible(&c.view, &projection, &c.centre, c.radius));
    }
}

// ---- angles ------------------------------------------------------------------------------------

TEST_F(MathHelperTest, GetAnglesRoundTrip)
{
    // Built as Rz(roll) x Rx(pitch) x Ry(yaw) (yaw applied last, the rotation that is undone
    // first). Yaw and pitch come back whatever the roll; roll comes back exactly only without
    // pitch, since the pitch then shortens the x axis's y component.
    const float yaws[] = {-3.0f, -2.0f, -1.5707964f, -0.3f, 0.0f, 0.4f, 1.5707964f, 2.2f, 3.0f};
    const struct {
        float pitch, roll;
    } tilts[] = {{0, 0}, {0.2f, 0}, {-0.35f, 0}, {0, 0.25f}, {0, -0.4f}, {0.15f, 0.1f}};
    for (float yaw : yaws) {
        for (const auto& tilt : tilts) {
            SCOPED_TRACE(::testing::Message() << "yaw " << yaw << " pitch " << tilt.pitch << " roll " << tilt.roll);
            CMatrix4 m = kIdentity;
            math.MatrixRotateYInPlace(&m, yaw);
            math.MatrixRotateXInPlace(&m, tilt.pitch);
            math.MatrixRotateZInPlace(&m, tilt.roll);
            math.MatrixSetTranslationXYZ(&m, 5, -6, 7);

            // 9 is none of the expected angles, so a value that is not written shows.
            float pitch = 9, gotYaw = 9, roll = 9;
            math.MatrixGetAngles(&m, &pitch, &gotYaw, &roll);
            EXPECT_TRUE(Near(yaw, gotYaw));
            EXPECT_TRUE(Near(tilt.pitch, pitch));
            // With pitch 0.15 and roll 0.1 the x axis's y component is sin(0.1) x cos(0.15) =
            // 0.0987 in place of 0.0998, so roll is compared only where pitch is 0.
            if (tilt.pitch == 0) {
                EXPECT_TRUE(Near(tilt.roll, roll));
            }
            // These comparisons are exact: MatrixGetYaw and MatrixToEuler have to agree with
            // MatrixGetAngles to the last bit, with x as pitch, y as yaw and z as roll.
            EXPECT_EQ(gotYaw, math.MatrixGetYaw(&m));
            CVector3 euler;
            math.MatrixToEuler(&euler, &m);
            EXPECT_EQ(pitch, euler.x);
            EXPECT_EQ(gotYaw, euler.y);
            EXPECT_EQ(roll, euler.z);
        }
    }
}

// ---- degenerate inputs -------------------------------------------------------------------------

TEST_F(MathHelperTest, OrthonormalizeResetsTheAxesWhenOneIsZero)
{
    // Row 1 is zero and has no direction to normalise, so the axes come out as those of the
    // identity. The fourth column (0.5, 0.25, 0.125) and the translation row are kept.
    CMatrix4 m = {{2, 0, 0, 0.5f, 0, 0, 0, 0.25f, 0, 0, 3, 0.125f, 7, 8, 9, 1}};
    math.MatrixOrthonormalize(&m);
    const CMatrix4 expected = {{1, 0, 0, 0.5f, 0, 1, 0, 0.25f, 0, 0, 1, 0.125f, 7, 8, 9, 1}};
    EXPECT_TRUE(math.MatrixEquals(&expected, &m));

    const CVector3 angles(0.3f, 0.2f, 0.1f);
    CMatrix4 scaled = kIdentity;
    math.MatrixRotateXYZInPlace(&scaled, &angles);
    CMatrix4 rotation = scaled;
    // Scaling changes the lengths of the axes but not their directions, so the rotation copied
    // before it must come back.
    math.MatrixScale(&scaled, 2, 5, 0.5f);
    math.MatrixOrthonormalize(&scaled);
    EXPECT_TRUE(Near(rotation, scaled));
}

TEST_F(MathHelperTest, NormalizeLeavesZeroVectorsAlone)
{
    const CVector3 zero3(0, 0, 0);
    CVector3 out3(1, 2, 3);
    // A zero vector has no direction; it is written out as zero and not divided by its length,
    // which would give NaN. The outputs start with other numbers so that a skipped write shows.
    EXPECT_EQ(math.Vec3Normalize(&out3, &zero3), &out3);
    EXPECT_EQ(out3.x, 0.0f);
    EXPECT_EQ(out3.y, 0.0f);
    EXPECT_EQ(out3.z, 0.0f);
    const CVector2 zero2(0, 0);
    CVector2 out2(1, 2);
    math.Vec2Normalize(&out2, &zero2);
    EXPECT_EQ(out2.x, 0.0f);
    EXPECT_EQ(out2.y, 0.0f);

    const CVector3 v(3, 0, -4);
    EXPECT_TRUE(Near(CVector3(0.6f, 0, -0.8f), *math.Vec3Normalize(&out3, &v)));
}

TEST_F(MathHelperTest, DistancePointSegmentTable)
{
    // The segment runs along x from 1 to 5 at y = 1. Past an end the distance is to that end: (8,
    // 1, 4) is (3, 0, 4) away from b, which is 5 long. Where a equals b, the distance to that one
    // point is left.
    const CVector3 a(1, 1, 0), b(5, 1, 0);
    const struct {
        const char* name;
        CVector3 p, a, b;
        float distance;
    } cases[] = {
        {"beside the middle", {3, 4, 0}, a, b, 3},
        {"before a", {-2, 5, 0}, a, b, 5},
        {"beyond b", {8, 1, 4}, a, b, 5},
        // Rounding puts la - k^2 a hair below 0 here.
        {"on a skew segment", {0.484f, -1.5f, 1.988f}, {0.3f, -1.7f, 2.1f}, {4.9f, 3.3f, -0.7f}, 0},
        {"a equals b", {4, 5, 1}, a, a, std::sqrt(26.0f)},
        {"a equals b equals p", a, a, a, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The point on the skew segment lies 0.04 of the way along it. The square root of a tiny
        // negative number would be NaN, which Near rejects.
        EXPECT_TRUE(Near(c.distance, math.DistancePointSegment(&c.p, &c.a, &c.b)));
    }
}

// ---- 2D tests ----------------------------------------------------------------------------------

TEST_F(MathHelperTest, CircleIntersectsTriangleTable)
{
    // Corners (0, 0), (0, 10), (10, 0) are the recognised order; the reverse misses an inner circle.
    const struct {
        // The small circle reaches no corner and no edge, so only an inside test can find it, and
        // that depends on the order of the corners. At (14, -0.5) the line y = 0 is just 0.5 away,
        // but the edge stops at x = 10, so the circle misses it.
        const char* name;
        float cx, cy, r;
        bool recognised, reversed;
    } cases[] = {
        {"corner inside the circle", 11, 0, 1.5f, true, true},
        {"small circle inside", 2, 2, 0.1f, true, false},
        {"crosses an edge", 5, -1, 1.5f, true, true},
        {"clear of the triangle", 20, 20, 1, false, false},
        {"near the line past the edge's end", 14, -0.5f, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.recognised, math.CircleIntersectsTriangle(c.cx, c.cy, c.r, 0, 0, 0, 10, 10, 0));
        EXPECT_EQ(c.reversed, math.CircleIntersectsTriangle(c.cx, c.cy, c.r, 0, 0, 10, 0, 0, 10));
    }
}

TEST_F(MathHelperTest, TriangleWindingByType)
{
    const CVector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    for (int32_t type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        const RESULT forward = math.TriangleWinding(&a, &b, &c, 0, type);
        const RESULT backward = math.TriangleWinding(&a, &c, &b, 0, type);
        // Type 0 accepts both orders, type 2 only a, c, b, and types 1 and 3 only a, b, c.
        EXPECT_EQ(forward, type == 2 ? ERR_FAILED : ERR_OK);
        EXPECT_EQ(backward, type == 0 || type == 2 ? ERR_OK : ERR_FAILED);
    }
}

} // namespace
