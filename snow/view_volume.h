#pragma once
// The volume OpenGL draws into, as the six planes of a clip matrix
// (projection x modelview): in clip coordinates -w <= x, y, z <= w. A shape
// that lies wholly on the outer side of one plane is clipped away entirely
// and gives no fragment, so it can be left out of a frame without changing a
// pixel.
//
// The tests are conservative. OpenGL transforms vertices in float with its
// own rounding; a shape counts as outside only when it clears a plane by a
// margin far above that rounding (a relative 1e-4 of the sizes of the terms
// that the plane sums), and a shape with a coordinate that is not finite
// never counts as outside.
#include "math/mat4.h"
#include "math/vec3.h"

class ViewVolume {
 public:
  // Until Set: planes that nothing lies outside of.
  ViewVolume();

  // The planes of clip = projection x modelview, formed in double precision,
  // in the coordinates that the modelview takes: eye space for an identity
  // modelview, world space for the view matrix.
  void Set(const Mat4& projection, const Mat4& modelview);

  // True when every point within `radius` of `centre` lies outside.
  bool SphereOutside(const Vec3& centre, float radius) const;
  // True when every point of the box from `low` to `high` (each component
  // low <= high; a flat box is fine) lies outside.
  bool BoxOutside(const Vec3& low, const Vec3& high) const;

 private:
  // Rows of the clip matrix: x, y, z and w as functions of (x, y, z, 1).
  double rows_[4][4];
};
