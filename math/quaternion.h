#pragma once
// Rotation quaternion: w, then the vector part x, y, z.
#include "math/mat4.h"
#include "math/vec3.h"

struct Quaternion {
  float w;
  Vec3 v;

  // Leaves w unset (v starts at zero); every user sets it before use.
  Quaternion() {}
  Quaternion(float wv, float xv, float yv, float zv) : w(wv), v(xv, yv, zv) {}

  // 0 is w, 1 x, 2 y, 3 z.
  float& operator[](int index);
  float operator[](int index) const;

  // The rotation that turns first about X, then about Y, then about Z
  // (arguments in the order Z, Y, X; radians). Normalised by the squared
  // length, which is 1 up to rounding.
  void FromAngles(float aboutZ, float aboutY, float aboutX);

  // The rotation matrix; assumes unit length.
  Mat4& ToMatrix(Mat4& out) const;
};

static_assert(sizeof(Quaternion) == 16, "Quaternion must be exactly four floats");
