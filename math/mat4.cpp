#include "math/mat4.h"

#include <cmath>

// clang-format off
Mat4& Mat4::Set(float r0c0, float r0c1, float r0c2, float r0c3,
                float r1c0, float r1c1, float r1c2, float r1c3,
                float r2c0, float r2c1, float r2c2, float r2c3,
                float r3c0, float r3c1, float r3c2, float r3c3) {
  // Each line fills one row, so indices step by 4: r0c3, the x translation, lands in m[12].
  m[0] = r0c0; m[4] = r0c1; m[8] = r0c2;  m[12] = r0c3;
  m[1] = r1c0; m[5] = r1c1; m[9] = r1c2;  m[13] = r1c3;
  m[2] = r2c0; m[6] = r2c1; m[10] = r2c2; m[14] = r2c3;
  m[3] = r3c0; m[7] = r3c1; m[11] = r3c2; m[15] = r3c3;
  return *this;
}
// clang-format on

void Mat4::Identity() {
  for (float& v : m) v = 0.0f;
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void Multiply(const Mat4& a, const Mat4& b, Mat4& out) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Elements of out are stored while a and b are still being read, so sharing storage would
      // corrupt later sums.
      out.At(i, j) =
          a.At(i, 0) * b.At(0, j) + a.At(i, 1) * b.At(1, j) + a.At(i, 2) * b.At(2, j) + a.At(i, 3) * b.At(3, j);
    }
  }
}

Mat4& Mat4::MultiplyBy(const Mat4& n) {
  // The temporary keeps both factors intact until every element is formed, which lets n be this
  // matrix.
  Mat4 product;
  Multiply(*this, n, product);
  *this = product;
  return *this;
}

// A quarter turn (c = 0, s = 1) carries +y onto +z.
void Mat4::RotateX(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  Mat4 r;
  // clang-format off
  r.Set(1, 0, 0, 0,
        0, c, -s, 0,
        0, s, c, 0,
        0, 0, 0, 1);
  // clang-format on
  MultiplyBy(r);
}

// The minus sign sits below the diagonal here, so a quarter turn carries +z onto +x.
void Mat4::RotateY(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  Mat4 r;
  // clang-format off
  r.Set(c, 0, s, 0,
        0, 1, 0, 0,
        -s, 0, c, 0,
        0, 0, 0, 1);
  // clang-format on
  MultiplyBy(r);
}

void Mat4::RotateZ(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  Mat4 r;
  // clang-format off
  r.Set(c, -s, 0, 0,
        s, c, 0, 0,
        0, 0, 1, 0,
        0, 0, 0, 1);
  // clang-format on
  MultiplyBy(r);
}

void Mat4::Translate(float x, float y, float z) {
  Mat4 t;
  t.Identity();
  t.m[12] = x;
  t.m[13] = y;
  t.m[14] = z;
  MultiplyBy(t);
}

void Mat4::Translate(const Vec3& t) { Translate(t.x, t.y, t.z); }

Mat4 Mat4::Perspective(double fovyDegrees, double aspect, double nearPlane, double farPlane) {
  constexpr double kPi = 3.14159265358979323846;
  Mat4 p;
  p.Identity();
  const double half = fovyDegrees / 2.0 * kPi / 180.0;
  const double depth = farPlane - nearPlane;
  const double sine = std::sin(half);
  // Each of these is a divisor below.
  if (depth == 0.0 || sine == 0.0 || aspect == 0.0) return p;
  const double cotangent = std::cos(half) / sine;
  p.At(0, 0) = static_cast<float>(cotangent / aspect);
  p.At(1, 1) = static_cast<float>(cotangent);
  // Near 1 and far 3 give -2 here and -3 in the next element: z = -1 maps to -1 / 1 = -1, and z =
  // -3 to 3 / 3 = 1.
  p.At(2, 2) = static_cast<float>(-(farPlane + nearPlane) / depth);
  p.At(2, 3) = static_cast<float>(-2.0 * nearPlane * farPlane / depth);
  // Makes w equal -z, so the later divide shrinks distant points; the identity's 1 in the corner
  // must go too.
  p.At(3, 2) = -1.0f;
  p.At(3, 3) = 0.0f;
  return p;
}

Mat4 Mat4::Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
  Mat4 p;
  p.Identity();
  if (left == right || bottom == top || nearPlane == farPlane) return p;
  // Left 0 and right 4 give scale 0.5 and offset -1, so x = 4 maps to 1.
  p.At(0, 0) = 2.0f / (right - left);
  p.At(1, 1) = 2.0f / (top - bottom);
  p.At(2, 2) = -2.0f / (farPlane - nearPlane);
  // + 0: a centred box's translation is +0, not -0, as in the product with
  // the identity that OpenGL's own glOrtho forms.
  p.At(0, 3) = -(right + left) / (right - left) + 0.0f;
  p.At(1, 3) = -(top + bottom) / (top - bottom) + 0.0f;
  p.At(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane) + 0.0f;
  return p;
}

Vec3& TransformPoint(Vec3& out, const Mat4& m, const Vec3& p) {
  const float x = p.x;
  const float y = p.y;
  const float z = p.z;
  const float w = m.At(3, 0) * x + m.At(3, 1) * y + m.At(3, 2) * z + m.At(3, 3);
  const float inv = 1.0f / w;  // formed once
  const float ox = (m.At(0, 0) * x + m.At(0, 1) * y + m.At(0, 2) * z + m.At(0, 3)) * inv;
  const float oy = (m.At(1, 0) * x + m.At(1, 1) * y + m.At(1, 2) * z + m.At(1, 3)) * inv;
  const float oz = (m.At(2, 0) * x + m.At(2, 1) * y + m.At(2, 2) * z + m.At(2, 3)) * inv;
  out.Set(ox, oy, oz);
  return out;
}

// The inverse transpose of the upper 3 x 3 of `m`, column-major, as OpenGL
// transforms normals; zero for a singular matrix.
void NormalMatrix(const Mat4& m, float out[9]) {
  const float a = m.At(0, 0), b = m.At(0, 1), c = m.At(0, 2);
  const float d = m.At(1, 0), e = m.At(1, 1), f = m.At(1, 2);
  const float g = m.At(2, 0), h = m.At(2, 1), i = m.At(2, 2);
  const float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
  const float det = a * c00 + b * c01 + c * c02;
  if (det == 0.0f) {
    for (int k = 0; k < 9; ++k) out[k] = 0.0f;
    return;
  }
  const float s = 1.0f / det;
  // Cofactor matrix / det is the inverse transpose; stored column by column.
  const float rows[3][3] = {
      {c00, c01, c02}, {c * h - b * i, a * i - c * g, b * g - a * h}, {b * f - c * e, c * d - a * f, a * e - b * d}};
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) out[3 * col + row] = rows[row][col] * s;
  }
}
