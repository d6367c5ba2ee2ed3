#pragma once
// 4x4 float matrix in OpenGL column-major order: row i, column j is float
// 4j + i. Transforms are built by post-multiplying (M := M x T), so the
// transform added last acts on a point first, as with OpenGL's own stack.
#include "math/vec3.h"

struct Mat4 {
  float m[16];

  // Leaves the values unset; every user sets them before use.
  Mat4() {}
  Mat4(const Mat4& o) = default;
  Mat4& operator=(const Mat4& o) = default;

  Mat4& Copy(const Mat4& o) {
    *this = o;
    return *this;
  }

  // Arguments row by row; the stored array is their transpose.
  // clang-format off
  Mat4& Set(float r0c0, float r0c1, float r0c2, float r0c3,
            float r1c0, float r1c1, float r1c2, float r1c3,
            float r2c0, float r2c1, float r2c2, float r2c3,
            float r3c0, float r3c1, float r3c2, float r3c3);
  // clang-format on

  void Identity();

  float& At(int row, int col) { return m[4 * col + row]; }
  float At(int row, int col) const { return m[4 * col + row]; }

  // this := this x n; n may be this matrix itself.
  Mat4& MultiplyBy(const Mat4& n);

  // this := this x rotation; angles in radians, right-handed.
  void RotateX(float angle);
  void RotateY(float angle);
  void RotateZ(float angle);

  // this := this x translation.
  void Translate(const Vec3& t);
  void Translate(float x, float y, float z);

  // A perspective projection: `fovyDegrees` of vertical field of view,
  // `aspect` width / height, the eye looking along -z between the near and
  // far planes (both distances above 0). Formed in double precision, each
  // element then rounded to float. Arguments that make no volume (aspect 0,
  // near equal to far, a field of view of 0 or 180 degrees) give the
  // identity.
  static Mat4 Perspective(double fovyDegrees, double aspect, double nearPlane, double farPlane);
  // A parallel projection of the box from (left, bottom, -near) to (right,
  // top, -far) onto -1..1 on every axis, formed in float. A box without
  // extent on some axis gives the identity.
  static Mat4 Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane);
};

static_assert(sizeof(Mat4) == 64, "Mat4 must be exactly 16 floats");

// A new identity matrix.
inline Mat4 IdentityMatrix() {
  Mat4 m;
  m.Identity();
  return m;
}

// The inverse transpose of the upper 3 x 3 of `m`, column-major, as OpenGL
// transforms normals; zero for a singular matrix.
void NormalMatrix(const Mat4& m, float out[9]);

// out := a x b; out must be a third matrix.
void Multiply(const Mat4& a, const Mat4& b, Mat4& out);

// out := p transformed by m with the perspective divide; out may be p.
// A w of zero gives infinite or undefined components; nothing is reported.
Vec3& TransformPoint(Vec3& out, const Mat4& m, const Vec3& p);
