#pragma once
// Three-component float vector: positions, velocities, extents and colours
// (red, green, blue in 0..1). Exactly three floats, so records can hold
// several of them back to back.

struct Vec3 {
  float x;
  float y;
  float z;

  Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
  Vec3(float xv, float yv, float zv) : x(xv), y(yv), z(zv) {}

  Vec3& Set(float xv, float yv, float zv) {
    x = xv;
    y = yv;
    z = zv;
    return *this;
  }
  Vec3& Copy(const Vec3& o) { return Set(o.x, o.y, o.z); }
  Vec3& Add(const Vec3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vec3& Scale(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
  Vec3 Negated() const { return Vec3(-x, -y, -z); }

  // Overwrites the vector with a random point of the box between the two
  // corners: one draw per component, x first. The corners need not be ordered.
  void RandomInRange(const Vec3& low, const Vec3& high);
};

static_assert(sizeof(Vec3) == 12, "Vec3 must be exactly three floats");

inline Vec3 Scaled(const Vec3& v, float s) { return Vec3(v.x * s, v.y * s, v.z * s); }
inline Vec3 MulComponents(const Vec3& a, const Vec3& b) { return Vec3(a.x * b.x, a.y * b.y, a.z * b.z); }
