#pragma once
// An independent model of the snowfall's random draws, written from the
// generator's definition (state x 214013 + 2531011, bits 16..30), to check
// what the emitters drew and in which order.
#include <cstdint>

#include "math/vec3.h"

class DrawModel {
 public:
  explicit DrawModel(std::uint32_t seed) : state_(seed) {}

  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
  }

  // A draw as a fraction: r times the float nearest 1/32767.
  float Fraction() { return static_cast<float>(Next()) * kScale; }

  // One value between low and high, as a spawn makes it.
  float Between(float low, float high) {
    const float f = Fraction();
    return low + f * (high - low);
  }

  Vec3 Box(const Vec3& low, const Vec3& high) {
    Vec3 v;
    v.x = Between(low.x, high.x);
    v.y = Between(low.y, high.y);
    v.z = Between(low.z, high.z);
    return v;
  }

  // A new particle's waiting delay, in [-lifetime, 0).
  float Delay(float lifetime) {
    const double f = static_cast<double>(Next()) * static_cast<double>(kScale);
    return static_cast<float>(-static_cast<double>(lifetime) + static_cast<double>(lifetime) * f);
  }

  void Skip(int draws) {
    for (int i = 0; i < draws; ++i) Next();
  }

  std::uint32_t State() const { return state_; }

  // 0x38000100.
  static constexpr float kScale = 3.0518509e-05f;

 private:
  std::uint32_t state_;
};
