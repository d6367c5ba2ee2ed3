#include "snow/natural_motion.h"

#include <cmath>

#include "math/random.h"
#include "snow/flake_emitter.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
// The eye's world y: a flake at y lies y + 50 from it.
constexpr float kEyeY = -50.0f;
// How far a tumbling flake tilts out of facing the viewer, radians (52
// degrees): far enough to catch the light anew, never so far that most
// flakes are seen edge on.
constexpr float kTilt = 0.9f;

// sin x with only +, - and x after an exact reduction, so that every build
// computes the same (the library's sin may differ in its last bit between
// the desktop's and the web page's, and the sway decides where a flake
// leaves the view). Within 1e-7 of sin x for |x| up to a few thousand.
double PortableSin(double x) {
  constexpr double kPi = 3.14159265358979323846;
  const double turns = std::floor(x / (2.0 * kPi) + 0.5);
  double r = x - turns * (2.0 * kPi);
  if (r > 0.5 * kPi) r = kPi - r;
  if (r < -0.5 * kPi) r = -kPi - r;
  const double r2 = r * r;
  return r * (1.0 -
              r2 / 6.0 *
                  (1.0 - r2 / 20.0 * (1.0 - r2 / 42.0 * (1.0 - r2 / 72.0 * (1.0 - r2 / 110.0 * (1.0 - r2 / 156.0))))));
}

float Between(float low, float high) { return low + (high - low) * RandomFraction(); }

// A distance in [near, far] drawn with a density that grows as distance^power:
// power 2 fills the slab evenly (the view's cross-section grows with the
// square of the distance), power 1 is where the even fall enters it (the
// top edge grows linearly, and each flake crosses the view in a time that
// grows linearly too). Only +, -, x, / and the square root, which IEEE
// arithmetic rounds the same everywhere: the web page's build must place
// every flake where the desktop's does.
float DrawDepth(float nearDepth, float farDepth, int power) {
  const double n = nearDepth, f = farDepth;
  const double u = static_cast<double>(RandomFraction());
  if (power == 1) return static_cast<float>(std::sqrt(n * n + u * (f * f - n * n)));
  const double cube = n * n * n + u * (f * f * f - n * n * n);
  // The cube root by Newton's steps from above (f^3 >= cube), which fall
  // monotonically onto it.
  double root = f;
  for (int i = 0; i < 40 && root > 0.0; ++i) {
    const double next = root - (root * root * root - cube) / (3.0 * root * root);
    if (!(next < root)) break;
    root = next;
  }
  return static_cast<float>(root);
}

}  // namespace

void PlaceNaturalFlake(const NaturalFall& fall, bool entering, Particle& p) {
  // One draw a statement, in this order: the order of a call's arguments is
  // the compiler's, and the web page's compiler takes another than the
  // desktop's.
  const float depth = DrawDepth(fall.nearDepth, fall.farDepth, entering ? 1 : 2);
  const float halfWidth = depth * fall.halfTanX + fall.margin;
  const float halfHeight = depth * fall.halfTanY + fall.margin;
  p.age = 0.0f;
  p.position.x = Between(-halfWidth, halfWidth);
  p.position.y = depth + kEyeY;
  p.position.z = entering ? halfHeight : Between(-halfHeight, halfHeight);
  p.velocity.Set(0.0f, 0.0f, -Between(fall.speedMin, fall.speedMax));
  const float amplitude = Between(fall.swayMin, fall.swayMax) * depth * fall.halfTanY;
  const float rate = Between(fall.swayRateMin, fall.swayRateMax);
  const float phase = Between(0.0f, kTwoPi);
  p.acceleration.Set(amplitude, rate, phase);
  // Each axis at its own rate, either way.
  float spin[3];
  for (float& s : spin) {
    s = Between(fall.tumbleMin, fall.tumbleMax);
    if (DrawRandom() & 1) s = -s;
  }
  p.spin.Set(spin[0], spin[1], spin[2]);
  p.reserved[0] = Between(0.0f, kTwoPi);
  p.reserved[1] = 0.0f;
  p.reserved[2] = Between(0.0f, kTwoPi);
  const float turn = Between(0.0f, kTwoPi);
  p.rotation.Set(kTilt * static_cast<float>(PortableSin(p.reserved[0])), turn,
                 kTilt * static_cast<float>(PortableSin(p.reserved[2])));
}

void StepNaturalFlakes(const NaturalFall& fall, const Vec3& wind, bool tumbles, float dt, Particle* particles,
                       std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    Particle& p = particles[i];
    p.age += dt;
    // The sway's velocity at the middle of the step: x = A sin(phase), its
    // phase running at the sway's rate.
    const float amplitude = p.acceleration.x;
    const float rate = p.acceleration.y;
    const float middle = p.acceleration.z + 0.5f * rate * dt;
    const float sway = static_cast<float>(PortableSin(static_cast<double>(middle) + 1.5707963267948966));
    p.position.x += (wind.x + amplitude * rate * sway) * dt;
    p.position.z += p.velocity.z * dt;
    float phase = p.acceleration.z + rate * dt;
    if (phase > kTwoPi) phase -= kTwoPi;
    p.acceleration.z = phase;
    if (tumbles) {
      // The phases and the turn kept within a turn, so that they keep their
      // precision.
      float* angle[3] = {&p.reserved[0], &p.rotation.y, &p.reserved[2]};
      const float rates[3] = {p.spin.x, p.spin.y, p.spin.z};
      for (int k = 0; k < 3; ++k) {
        float a = *angle[k] + rates[k] * dt;
        if (a > kTwoPi) a -= kTwoPi;
        if (a < -kTwoPi) a += kTwoPi;
        *angle[k] = a;
      }
      p.rotation.x = kTilt * static_cast<float>(PortableSin(p.reserved[0]));
      p.rotation.z = kTilt * static_cast<float>(PortableSin(p.reserved[2]));
    }
    const float depth = p.position.y - kEyeY;
    const float halfHeight = depth * fall.halfTanY + fall.margin;
    if (p.position.z < -halfHeight) {
      PlaceNaturalFlake(fall, true, p);
      continue;
    }
    // Put back at the other side's outer edge, however far out a long step
    // carried it: just beyond the view, never inside it.
    const float halfWidth = depth * fall.halfTanX + fall.margin;
    if (p.position.x > halfWidth) {
      p.position.x = -halfWidth;
    } else if (p.position.x < -halfWidth) {
      p.position.x = halfWidth;
    }
  }
}

Vec3 NaturalWind(double seconds, float scale) {
  // Two slow swells of unrelated periods (47 and 19 s), so that the drift
  // never quite repeats; at most 1 world unit a second before `scale`.
  const double swell = 0.65 * PortableSin(seconds * (6.283185307179586 / 47.0)) +
                       0.35 * PortableSin(seconds * (6.283185307179586 / 19.0) + 1.3);
  return Vec3{static_cast<float>(swell) * scale, 0.0f, 0.0f};
}
