/*
 * Converts three angles to a unit quaternion, and a quaternion to a column-major matrix that Mat4
 * can multiply. FromAngles rescales its result because ToMatrix never divides by the length.
 */
#include "math/quaternion.h"

#include <cmath>

// Any index outside 1 to 3 reaches w, not just 0.
float& Quaternion::operator[](int index) {
  switch (index) {
    case 1: return v.x;
    case 2: return v.y;
    case 3: return v.z;
    default: return w;
  }
}

float Quaternion::operator[](int index) const { return const_cast<Quaternion&>(*this)[index]; }

void Quaternion::FromAngles(float aboutZ, float aboutY, float aboutX) {
  const float cz = std::cos(aboutZ * 0.5f), sz = std::sin(aboutZ * 0.5f);
  const float cy = std::cos(aboutY * 0.5f), sy = std::sin(aboutY * 0.5f);
  const float cx = std::cos(aboutX * 0.5f), sx = std::sin(aboutX * 0.5f);
  // Hamilton product qZ * qY * qX.
  w = cz * cy * cx + sz * sy * sx;
  v.x = cz * cy * sx - sz * sy * cx;
  v.y = cz * sy * cx + sz * cy * sx;
  v.z = sz * cy * cx - cz * sy * sx;
  const float n = w * w + v.x * v.x + v.y * v.y + v.z * v.z;
  // Suits only lengths near 1: a length of 2 would become 0.5.
  const float inv = 1.0f / n;
  w *= inv;
  v.Scale(inv);
}

Mat4& Quaternion::ToMatrix(Mat4& out) const {
  const float x = v.x, y = v.y, z = v.z;
  float* m = out.m;
  m[0] = 1.0f - 2.0f * (y * y + z * z);
  // A quarter turn about Z has w = z = 0.7071, giving m[0] = 0 and m[1] = 1: +x turns onto +y.
  m[1] = 2.0f * (x * y + z * w);
  m[2] = 2.0f * (x * z - y * w);
  m[3] = 0.0f;
  m[4] = 2.0f * (x * y - z * w);
  m[5] = 1.0f - 2.0f * (x * x + z * z);
  m[6] = 2.0f * (y * z + x * w);
  m[7] = 0.0f;
  m[8] = 2.0f * (x * z + y * w);
  m[9] = 2.0f * (y * z - x * w);
  m[10] = 1.0f - 2.0f * (x * x + y * y);
  m[11] = 0.0f;
  m[12] = 0.0f;
  m[13] = 0.0f;
  m[14] = 0.0f;
  m[15] = 1.0f;
  return out;
}
