#include "math/vec3.h"

#include "math/random.h"

void Vec3::RandomInRange(const Vec3& low, const Vec3& high) {
  // Separate statements fix the draw order: x, then y, then z.
  const float fx = static_cast<float>(DrawRandom()) * RandomScale;
  x = low.x + fx * (high.x - low.x);
  const float fy = static_cast<float>(DrawRandom()) * RandomScale;
  y = low.y + fy * (high.y - low.y);
  const float fz = static_cast<float>(DrawRandom()) * RandomScale;
  z = low.z + fz * (high.z - low.z);
}
