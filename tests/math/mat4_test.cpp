/*
 * Checks the 4x4 matrix against numbers worked out by hand: its storage order, products,
 * translations, quarter turns, point transformation and the two projections. A test builds a
 * matrix, then reads it back through `m` or `At`, or sends a point through TransformPoint. Set and
 * At speak in rows and columns while `m` holds one column after another, so a mixed-up layout
 * shows as a transposed result.
 */
#include "math/mat4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kHalfPi = 1.57079632679f;

// The tolerance is absolute: near 5, neighbouring floats lie about 4.8e-7 apart, so only two steps
// of rounding pass there.
void ExpectNear(const Vec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-6f);
  EXPECT_NEAR(v.y, y, 1e-6f);
  EXPECT_NEAR(v.z, z, 1e-6f);
}

TEST(Mat4, SetTakesRowsAndStoresColumns) {
  Mat4 m;
  m.Set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  // Row r, column c sits at m[4 * c + r]: At(0, 3) reads m[12], which is 4, and At(3, 0) reads
  // m[3], which is 13.
  const float expected[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], expected[i]) << i;
  EXPECT_EQ(m.At(0, 3), 4.0f);
  EXPECT_EQ(m.At(3, 0), 13.0f);
}

TEST(Mat4, IdentityHasOnesOnTheDiagonalOnly) {
  Mat4 m;
  // Filled with nines first, so an element that Identity fails to write is noticed.
  m.Set(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
  m.Identity();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

TEST(Mat4, MultiplyIsTheRowByColumnProduct) {
  Mat4 a, b, out;
  a.Set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  b.Set(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  Multiply(a, b, out);
  // Row 0 of a times the columns of b.
  EXPECT_EQ(out.At(0, 0), 1 * 16 + 2 * 12 + 3 * 8 + 4 * 4);
  // The order of the factors matters: a times b gives 80 at (0, 0), b times a would give 386.
  EXPECT_EQ(out.At(0, 3), 1 * 13 + 2 * 9 + 3 * 5 + 4 * 1);
  EXPECT_EQ(out.At(3, 1), 13 * 15 + 14 * 11 + 15 * 7 + 16 * 3);
  Mat4 self = a;
  // The argument is the matrix being changed, so the product must not read elements it has already
  // overwritten.
  self.MultiplyBy(self);
  Mat4 aa;
  Multiply(a, a, aa);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(self.m[i], aa.m[i]) << i;
}

TEST(Mat4, TranslateThenTransformTheOrigin) {
  Mat4 m;
  m.Identity();
  m.Translate(Vec3(1, 2, 3));
  EXPECT_EQ(m.m[12], 1.0f);
  EXPECT_EQ(m.m[13], 2.0f);
  EXPECT_EQ(m.m[14], 3.0f);
  EXPECT_EQ(m.m[15], 1.0f);
  Vec3 out;
  ExpectNear(TransformPoint(out, m, Vec3()), 1, 2, 3);
}

struct RotationCase {
  const char* name;
  void (Mat4::*rotate)(float);
  Vec3 in;
  Vec3 expected;
};

TEST(Mat4, QuarterTurnsAreRightHanded) {
  const RotationCase cases[] = {
      {"X turns +y to +z", &Mat4::RotateX, Vec3(0, 1, 0), Vec3(0, 0, 1)},
      {"Y turns +z to +x", &Mat4::RotateY, Vec3(0, 0, 1), Vec3(1, 0, 0)},
      {"Z turns +x to +y", &Mat4::RotateZ, Vec3(1, 0, 0), Vec3(0, 1, 0)},
  };
  for (const RotationCase& c : cases) {
    SCOPED_TRACE(c.name);
    Mat4 m;
    m.Identity();
    (m.*c.rotate)(kHalfPi);
    Vec3 out;
    ExpectNear(TransformPoint(out, m, c.in), c.expected.x, c.expected.y, c.expected.z);
  }
}

TEST(Mat4, TheTransformAddedLastActsFirst) {
  Mat4 m;
  m.Identity();
  m.Translate(5, 0, 0);
  // The turn takes (1, 0, 0) to (0, 1, 0), then the shift gives (5, 1, 0). The other order would
  // give (0, 6, 0).
  m.RotateZ(kHalfPi);
  Vec3 out;
  ExpectNear(TransformPoint(out, m, Vec3(1, 0, 0)), 5, 1, 0);
}

TEST(Mat4, TransformPointDividesByWAndMayWorkInPlace) {
  Mat4 m;
  m.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2);
  Vec3 p(2, 4, 6);
  TransformPoint(p, m, p);
  ExpectNear(p, 1, 2, 3);
}

TEST(Mat4, ZeroWGivesNonFiniteComponents) {
  Mat4 m;
  m.Identity();
  // With w at 0 nothing guards the division: 1/0 is infinite and 0/0 is NaN, so callers must
  // expect both.
  m.m[15] = 0.0f;
  Vec3 out;
  TransformPoint(out, m, Vec3(1, 1, 1));
  EXPECT_FALSE(std::isfinite(out.x));
  TransformPoint(out, m, Vec3(0, 0, 0));
  EXPECT_TRUE(std::isnan(out.x));
}

// The corners of the view volume land on the corners of -1..1: the near
// plane at z -1, the far one at +1, the field of view's edges at y +-1.
TEST(Mat4, PerspectiveMapsTheFrustumOntoTheUnitCube) {
  const Mat4 p = Mat4::Perspective(90.0, 2.0, 1.0, 3.0);
  // Half of 90 degrees has tangent 1, so m[5] is 1 and m[0] is 1/2. Depth gives (3 + 1) / (1 - 3)
  // = -2 and 2 * 3 * 1 / (1 - 3) = -3. The -1 at m[11] makes w equal to -z.
  const float expected[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(p.m[i], expected[i]) << i;
  Vec3 out;
  ExpectNear(TransformPoint(out, p, Vec3(2, 1, -1)), 1, 1, -1);
  ExpectNear(TransformPoint(out, p, Vec3(-6, -3, -3)), -1, -1, 1);
  // The snowfall's: 50 degrees, planes 1 and 4000.
  const Mat4 snow = Mat4::Perspective(50.0, 1.33f, 1.0, 4000.0);
  const double f = 1.0 / std::tan(25.0 * 3.14159265358979323846 / 180.0);
  EXPECT_NEAR(snow.m[0], f / 1.33, 1e-6);
  EXPECT_NEAR(snow.m[5], f, 1e-6);
  EXPECT_NEAR(snow.m[10], -4001.0 / 3999.0, 1e-6);
  EXPECT_NEAR(snow.m[14], -8000.0 / 3999.0, 1e-6);
}

TEST(Mat4, OrthoMapsTheBoxOntoTheUnitCube) {
  const Mat4 o = Mat4::Ortho(0.0f, 100.0f, 0.0f, 50.0f, -1.0f, 1.0f);
  Vec3 out;
  ExpectNear(TransformPoint(out, o, Vec3(0, 0, 0)), -1, -1, 0);
  // The view looks down -z, so z -1 is the far side and lands on +1.
  ExpectNear(TransformPoint(out, o, Vec3(100, 50, -1)), 1, 1, 1);
  ExpectNear(TransformPoint(out, o, Vec3(50, 25, 1)), 0, 0, -1);
  // A box centred in depth has a depth translation of +0, as OpenGL's own.
  EXPECT_EQ(o.m[14], 0.0f);
  // -0 compares equal to 0, so only the sign bit tells them apart.
  EXPECT_FALSE(std::signbit(o.m[14]));
  EXPECT_EQ(o.m[15], 1.0f);
}

TEST(Mat4, ProjectionsWithoutAVolumeAreTheIdentity) {
  // Each case has one zero divisor: aspect, depth range, field of view, then width, height and
  // depth of the box.
  const Mat4 cases[] = {
      Mat4::Perspective(50.0, 0.0, 1.0, 100.0),        Mat4::Perspective(50.0, 1.0, 5.0, 5.0),
      Mat4::Perspective(0.0, 1.0, 1.0, 100.0),         Mat4::Ortho(1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f),
      Mat4::Ortho(0.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f), Mat4::Ortho(0.0f, 1.0f, 0.0f, 1.0f, 3.0f, 3.0f),
  };
  for (const Mat4& m : cases) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  }
}

}  // namespace
