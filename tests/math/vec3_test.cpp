/*
 * Checks the vector's layout, its arithmetic and its random fill. The member operations under test
 * change the vector and return it for chaining, while Negated, Scaled, MulComponents and Dot leave
 * their operands alone. The random tests seed the shared generator and an Lcg copy alike, then
 * compare both values and end state, so the number and order of draws are fixed too.
 */
#include "math/vec3.h"

#include <gtest/gtest.h>

#include "math/random.h"

namespace {

TEST(Vec3, HoldsExactlyThreeFloatsInOrder) {
  Vec3 v(1.0f, 2.0f, 3.0f);
  // Indexing from &v.x works only while x, y and z lie side by side without padding.
  const float* f = &v.x;
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[1], 2.0f);
  EXPECT_EQ(f[2], 3.0f);
  Vec3 zero;
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
}

TEST(Vec3, AddAndScaleChangeTheVectorAndChain) {
  Vec3 v(1, 2, 3);
  // (1,2,3) becomes (2,3,4), then (4,6,8), then (4.5,6,7).
  Vec3& r = v.Add(Vec3(1, 1, 1)).Scale(2.0f).Add(Vec3(0.5f, 0, -1));
  EXPECT_EQ(&r, &v);
  EXPECT_EQ(v.x, 4.5f);
  EXPECT_EQ(v.y, 6.0f);
  EXPECT_EQ(v.z, 7.0f);
  EXPECT_EQ(&v.Set(7, 8, 9), &v);
  Vec3 c;
  EXPECT_EQ(&c.Copy(v), &c);
  EXPECT_EQ(c.z, 9.0f);
}

TEST(Vec3, FreeOperationsLeaveTheirOperandsUnchanged) {
  const Vec3 a(1, -2, 3);
  const Vec3 b(4, 5, -6);
  const Vec3 n = a.Negated();
  EXPECT_EQ(n.x, -1.0f);
  EXPECT_EQ(n.y, 2.0f);
  EXPECT_EQ(n.z, -3.0f);
  const Vec3 s = Scaled(a, 2.0f);
  EXPECT_EQ(s.x, 2.0f);
  EXPECT_EQ(s.y, -4.0f);
  EXPECT_EQ(s.z, 6.0f);
  const Vec3 m = MulComponents(a, b);
  EXPECT_EQ(m.x, 4.0f);
  EXPECT_EQ(m.y, -10.0f);
  EXPECT_EQ(m.z, -18.0f);
  EXPECT_EQ(a.Dot(b), 4.0f - 10.0f - 18.0f);
  EXPECT_EQ(a.x, 1.0f);
  EXPECT_EQ(a.y, -2.0f);
  EXPECT_EQ(b.z, -6.0f);
}

// Replays the generator by hand to know the three draws RandomInRange makes.
struct Lcg {
  std::uint32_t state;
  int Next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

TEST(Vec3, RandomInRangeDrawsXThenYThenZ) {
  const std::uint32_t seed = 12345;
  SeedRandom(seed);
  Lcg lcg{seed};
  const Vec3 low(-1, -2, -3);
  const Vec3 high(1, 2, 3);
  Vec3 v;
  v.RandomInRange(low, high);
  // Declarators run left to right, so the draws land in x, y, z order.
  const int rx = lcg.Next(), ry = lcg.Next(), rz = lcg.Next();
  // Exact equality needs the same order of float operations: low + (draw * scale) * (high - low).
  EXPECT_EQ(v.x, -1.0f + (rx * RandomScale) * 2.0f);
  EXPECT_EQ(v.y, -2.0f + (ry * RandomScale) * 4.0f);
  EXPECT_EQ(v.z, -3.0f + (rz * RandomScale) * 6.0f);
  EXPECT_EQ(RandomState(), lcg.state);
  EXPECT_LE(std::abs(v.x), 1.0f);
  EXPECT_LE(std::abs(v.y), 2.0f);
  EXPECT_LE(std::abs(v.z), 3.0f);
}

TEST(Vec3, RandomInRangeWithEqualCornersStillDrawsThreeTimes) {
  SeedRandom(99);
  Lcg lcg{99};
  Vec3 v;
  const Vec3 corner(2.5f, -7.0f, 0.25f);
  v.RandomInRange(corner, corner);
  EXPECT_EQ(v.x, corner.x);
  EXPECT_EQ(v.y, corner.y);
  EXPECT_EQ(v.z, corner.z);
  lcg.Next();
  lcg.Next();
  lcg.Next();
  EXPECT_EQ(RandomState(), lcg.state);
}

TEST(Vec3, RandomInRangeAcceptsUnorderedCorners) {
  SeedRandom(7);
  for (int i = 0; i < 1000; ++i) {
    Vec3 v;
    // The widths are -10, -4 and 0, so x and y run downwards from 5 and z stays at 5.
    v.RandomInRange(Vec3(5, 5, 5), Vec3(-5, 1, 5));
    EXPECT_GE(v.x, -5.0f);
    EXPECT_LE(v.x, 5.0f);
    EXPECT_GE(v.y, 1.0f);
    EXPECT_LE(v.y, 5.0f);
    EXPECT_EQ(v.z, 5.0f);
  }
}

}  // namespace
