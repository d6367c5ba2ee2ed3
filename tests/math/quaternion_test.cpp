/*
 * Checks quaternions built from three angles, passed in the order z, y, x, against the rotations
 * they stand for. FromAngles works on half angles and ToMatrix turns the result into a Mat4, which
 * is compared with known values or with a chain of single-axis turns. The last test repeats the
 * formula itself and demands identical floats.
 */
#include "math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

TEST(Quaternion, ComponentsAreWThenXYZ) {
  Quaternion q(1, 2, 3, 4);
  EXPECT_EQ(q[0], 1.0f);
  EXPECT_EQ(q[1], 2.0f);
  EXPECT_EQ(q[2], 3.0f);
  EXPECT_EQ(q[3], 4.0f);
  // Index 2 must write through to v.y, as w takes index 0.
  q[2] = 9.0f;
  EXPECT_EQ(q.v.y, 9.0f);
  static_assert(offsetof(Quaternion, w) == 0, "w comes first");
}

TEST(Quaternion, ZeroAnglesGiveTheIdentity) {
  Quaternion q;
  q.FromAngles(0, 0, 0);
  EXPECT_EQ(q.w, 1.0f);
  EXPECT_EQ(q.v.x, 0.0f);
  EXPECT_EQ(q.v.y, 0.0f);
  EXPECT_EQ(q.v.z, 0.0f);
  Mat4 m;
  q.ToMatrix(m);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

TEST(Quaternion, CameraOrientationLooksAlongY) {
  Quaternion q;
  // The third angle turns about x: a quarter turn backwards takes +y to -z.
  q.FromAngles(0, 0, -kPi / 2);
  EXPECT_NEAR(q.w, std::cos(kPi / 4), 1e-6f);
  EXPECT_NEAR(q.v.x, -std::sin(kPi / 4), 1e-6f);
  EXPECT_NEAR(q.v.y, 0.0f, 1e-7f);
  EXPECT_NEAR(q.v.z, 0.0f, 1e-7f);
  Mat4 m;
  q.ToMatrix(m);
  Vec3 out;
  TransformPoint(out, m, Vec3(0, 1, 0));
  EXPECT_NEAR(out.x, 0.0f, 1e-6f);
  EXPECT_NEAR(out.y, 0.0f, 1e-6f);
  EXPECT_NEAR(out.z, -1.0f, 1e-6f);
}

TEST(Quaternion, MatrixEqualsRotateZThenYThenX) {
  const float angles[][3] = {{0.3f, -1.1f, 2.0f}, {kPi, 0.5f, -0.25f}, {-2.5f, 1.5f, 0.1f}, {0, 0, -kPi / 2}};
  for (const auto& a : angles) {
    Quaternion q;
    q.FromAngles(a[0], a[1], a[2]);
    // This is the squared length, which is 1 exactly when the length is, so no root is needed.
    const float length = q.w * q.w + q.v.Dot(q.v);
    EXPECT_NEAR(length, 1.0f, 1e-6f);
    Mat4 fromQ;
    q.ToMatrix(fromQ);
    Mat4 chain;
    chain.Identity();
    // The turn added last acts first, so a point is turned about x, then y, then z.
    chain.RotateZ(a[0]);
    chain.RotateY(a[1]);
    chain.RotateX(a[2]);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(fromQ.m[i], chain.m[i], 2e-6f) << i;
  }
}

TEST(Quaternion, NormalisesByTheSquaredLength) {
  // FromAngles divides by n, not sqrt(n): replaying the formula shows which.
  const float az = 0.7f, ay = -0.4f, ax = 1.3f;
  const float cz = std::cos(az * 0.5f), sz = std::sin(az * 0.5f);
  const float cy = std::cos(ay * 0.5f), sy = std::sin(ay * 0.5f);
  const float cx = std::cos(ax * 0.5f), sx = std::sin(ax * 0.5f);
  const float w = cz * cy * cx + sz * sy * sx;
  const float x = cz * cy * sx - sz * sy * cx;
  const float y = cz * sy * cx + sz * cy * sx;
  const float z = sz * cy * cx - cz * sy * sx;
  // The sum is already within rounding of 1, so dividing by n or by its root differs only in the
  // last bits. Hence the exact comparisons below.
  const float inv = 1.0f / (w * w + x * x + y * y + z * z);
  Quaternion q;
  q.FromAngles(az, ay, ax);
  EXPECT_EQ(q.w, w * inv);
  EXPECT_EQ(q.v.x, x * inv);
  EXPECT_EQ(q.v.y, y * inv);
  EXPECT_EQ(q.v.z, z * inv);
}

}  // namespace
