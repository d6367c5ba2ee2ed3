/*
 * Small inline helpers for points, angles and interpolation, in double precision; all take their
 * arguments by value and keep no state.
 */
#pragma once
// Plane geometry shared by the flake pictures and the flake solids.
#include <algorithm>
#include <cmath>

namespace assetgen {

constexpr double kPi = 3.14159265358979323846;

struct Vec2 {
  double x = 0.0;
  double y = 0.0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
inline double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// Positive when `b` lies counter-clockwise from `a`: (1, 0) and (0, 1) give 1. Parallel vectors
// give 0.
inline double Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline double Length(Vec2 a) { return std::sqrt(Dot(a, a)); }

// Counter-clockwise rotation by `angle` radians.
inline Vec2 Rotate(Vec2 p, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

inline Vec2 Polar(double radius, double angle) { return {radius * std::cos(angle), radius * std::sin(angle)}; }

inline double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

inline double SmoothStep(double edge0, double edge1, double x) {
  // The edges must differ. Reversed edges give a falling ramp: edges 1 and 0 with x = 0.25 give t
  // = 0.75 and a result of about 0.84.
  const double t = Clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

inline double Mix(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace assetgen
