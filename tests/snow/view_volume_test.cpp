// The view volume the frame culls flakes against: which spheres and boxes
// lie wholly outside the planes of a perspective projection, in eye space and
// through a view matrix in world space.
#include "snow/view_volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/quaternion.h"

namespace {

// The snowfall's projection: 50 degrees, aspect 1.33, planes 1 and 4000.
const Mat4 kSnow = Mat4::Perspective(50.0, 1.33f, 1.0, 4000.0);
// Right (and left) edge of that volume at eye depth d: x = d * 1.33 * tan 25.
double RightEdge(double depth, double aspect = 1.33f) {
  return depth * aspect * std::tan(25.0 * 3.14159265358979323846 / 180.0);
}
double TopEdge(double depth) { return depth * std::tan(25.0 * 3.14159265358979323846 / 180.0); }

TEST(ViewVolume, SpheresInEyeSpace) {
  ViewVolume v;
  v.Set(kSnow, IdentityMatrix());
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double d = 500.0;
  struct Case {
    const char* what;
    Vec3 centre;
    float radius;
    bool outside;
  } cases[] = {
      {"straight ahead", Vec3(0, 0, -d), 1, false},
      {"centre past the right edge, sphere reaching in", Vec3(static_cast<float>(RightEdge(d) + 5), 0, -d), 10, false},
      {"wholly past the right edge", Vec3(static_cast<float>(RightEdge(d) + 15), 0, -d), 10, true},
      {"wholly past the left edge", Vec3(static_cast<float>(-RightEdge(d) - 15), 0, -d), 10, true},
      {"centre above the top, reaching in", Vec3(0, static_cast<float>(TopEdge(d) + 5), -d), 10, false},
      {"wholly above the top", Vec3(0, static_cast<float>(TopEdge(d) + 15), -d), 10, true},
      {"wholly below the bottom", Vec3(0, static_cast<float>(-TopEdge(d) - 15), -d), 10, true},
      {"behind the eye", Vec3(0, 0, 20), 10, true},
      {"between the eye and the near plane", Vec3(0, 0, -0.5f), 0.4f, true},
      {"reaching past the near plane", Vec3(0, 0, -0.5f), 0.6f, false},
      // Far from the eye the margin is wide: only well past the far plane
      // counts as outside.
      {"well past the far plane", Vec3(0, 0, -8000), 10, true},
      {"at the far plane", Vec3(0, 0, -4005), 10, false},
      {"not a number", Vec3(nan, 0, -d), 1, false},
      {"infinitely far right", Vec3(inf, 0, -d), 1, false},
      {"infinite radius", Vec3(static_cast<float>(RightEdge(d) + 100), 0, -d), inf, false},
  };
  for (const Case& c : cases) EXPECT_EQ(v.SphereOutside(c.centre, c.radius), c.outside) << c.what;
}

// Flat boxes as the sprite quads are: a square at one eye depth.
TEST(ViewVolume, FlatBoxesInEyeSpace) {
  ViewVolume v;
  v.Set(kSnow, IdentityMatrix());
  const double d = 300.0;
  const float edge = static_cast<float>(RightEdge(d));
  const float top = static_cast<float>(TopEdge(d));
  const float h = 5.0f;
  struct Case {
    const char* what;
    float x, y, z;
    bool outside;
  } cases[] = {
      {"in the middle", 0, 0, static_cast<float>(-d), false},
      // The centre is outside, the left half of the square is not.
      {"centre just past the right edge", edge + 0.5f * h, 0, static_cast<float>(-d), false},
      {"square just past the right edge", edge + 1.2f * h, 0, static_cast<float>(-d), true},
      {"corner reaching over the top right", edge + 0.5f * h, top + 0.5f * h, static_cast<float>(-d), false},
      {"square just past the bottom", 0, -top - 1.2f * h, static_cast<float>(-d), true},
      // The unit squares a rebuild leaves sit at depth 0, at the eye.
      {"at the eye", 0, 0, 0, true},
      {"just before the near plane", 0, 0, -0.999f, true},
      {"just past the near plane", 0, 0, -1.001f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(v.BoxOutside(Vec3(c.x - h, c.y - h, c.z), Vec3(c.x + h, c.y + h, c.z)), c.outside) << c.what;
  }
}

// The planes follow the matrices loaded, not one projection: a wider aspect
// takes in what the 1.33 one leaves out, and a view matrix moves the volume
// into world space (the snowfall's camera at (0, -50, 0) looking along +y).
TEST(ViewVolume, PlanesComeFromTheMatrices) {
  const double d = 400.0;
  const Vec3 between(static_cast<float>(0.5 * (RightEdge(d) + RightEdge(d, 1.78))), 0, static_cast<float>(-d));
  ViewVolume narrow, wide;
  narrow.Set(kSnow, IdentityMatrix());
  wide.Set(Mat4::Perspective(50.0, 1.78, 1.0, 4000.0), IdentityMatrix());
  EXPECT_TRUE(narrow.SphereOutside(between, 1.0f));
  EXPECT_FALSE(wide.SphereOutside(between, 1.0f));

  Quaternion q;
  q.FromAngles(0.0f, 0.0f, -1.5707963267948966f);
  Mat4 view, rotation;
  view.Identity();
  view.Translate(0.0f, 0.0f, -50.0f);
  view.MultiplyBy(q.ToMatrix(rotation));
  ViewVolume world;
  world.Set(kSnow, view);
  // World (x, y, z) is eye (x, z, -50 - y): depth y + 50.
  EXPECT_FALSE(world.SphereOutside(Vec3(0, 350, 0), 1.0f));
  EXPECT_TRUE(world.SphereOutside(Vec3(0, -60, 0), 5.0f)) << "behind the camera";
  EXPECT_TRUE(world.SphereOutside(Vec3(0, 350, static_cast<float>(TopEdge(d) + 12)), 10.0f)) << "above the view";
  EXPECT_FALSE(world.SphereOutside(Vec3(0, 350, static_cast<float>(TopEdge(d) + 8)), 10.0f))
      << "reaching in from above";
  EXPECT_TRUE(world.SphereOutside(Vec3(static_cast<float>(RightEdge(d) + 12), 350, 0), 10.0f)) << "right of the view";

  // Before Set nothing is outside.
  ViewVolume unset;
  EXPECT_FALSE(unset.SphereOutside(Vec3(1e6f, 0, 0), 1.0f));
  EXPECT_FALSE(unset.BoxOutside(Vec3(0, 0, 1e6f), Vec3(1, 1, 1e6f)));
}

}  // namespace
