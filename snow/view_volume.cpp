#include "snow/view_volume.h"

#include <algorithm>
#include <cmath>

namespace {

// How far, relative to the sizes of the summed terms, a shape must clear a
// plane: float rounding in OpenGL's transform is near 1e-7 of them.
constexpr double kMargin = 1e-4;

}  // namespace

ViewVolume::ViewVolume() {
  // w = 1 and x, y, z = 0: the whole space is inside.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) rows_[r][c] = 0.0;
  }
  rows_[3][3] = 1.0;
}

void ViewVolume::Set(const Mat4& projection, const Mat4& modelview) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) {
        sum += static_cast<double>(projection.At(r, k)) * static_cast<double>(modelview.At(k, c));
      }
      rows_[r][c] = sum;
    }
  }
}

// Each plane is w + x >= 0, w - x >= 0, and so for y and z: row 3 plus or
// minus row k. The margin is taken from both rows apart, because OpenGL forms
// x and w apart before it compares them; their difference (the far plane's
// in particular) can be far smaller than either.

bool ViewVolume::SphereOutside(const Vec3& centre, float radius) const {
  const double c[3] = {centre.x, centre.y, centre.z};
  const double r = radius;
  for (int k = 0; k < 3; ++k) {
    for (double sign : {1.0, -1.0}) {
      double distance = rows_[3][3] + sign * rows_[k][3];
      double normal = 0.0;
      double size = std::fabs(rows_[3][3]) + std::fabs(rows_[k][3]);
      for (int j = 0; j < 3; ++j) {
        const double n = rows_[3][j] + sign * rows_[k][j];
        distance += n * c[j];
        normal += n * n;
        size += (std::fabs(rows_[3][j]) + std::fabs(rows_[k][j])) * (std::fabs(c[j]) + r);
      }
      // Not finite anywhere: the comparison fails and the sphere stays in.
      if (distance + r * std::sqrt(normal) + kMargin * size < 0.0) return true;
    }
  }
  return false;
}

bool ViewVolume::BoxOutside(const Vec3& low, const Vec3& high) const {
  const double lo[3] = {low.x, low.y, low.z};
  const double hi[3] = {high.x, high.y, high.z};
  for (int k = 0; k < 3; ++k) {
    for (double sign : {1.0, -1.0}) {
      // The corner farthest into the plane's inner side.
      double distance = rows_[3][3] + sign * rows_[k][3];
      double size = std::fabs(rows_[3][3]) + std::fabs(rows_[k][3]);
      for (int j = 0; j < 3; ++j) {
        const double n = rows_[3][j] + sign * rows_[k][j];
        distance += n * (n >= 0.0 ? hi[j] : lo[j]);
        size += (std::fabs(rows_[3][j]) + std::fabs(rows_[k][j])) * std::max(std::fabs(lo[j]), std::fabs(hi[j]));
      }
      if (distance + kMargin * size < 0.0) return true;
    }
  }
  return false;
}
