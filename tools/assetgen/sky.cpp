#include "tools/assetgen/sky.h"

#include <cmath>
#include <cstdint>

#include "tools/assetgen/geometry2d.h"

namespace assetgen {
namespace {

constexpr int kSize = 128;

struct Colour {
  double r, g, b;
};

Colour MixColour(Colour a, Colour b, double t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }

// Value noise on an integer lattice, hashed: the same clouds on every run.
double LatticeValue(int x, int y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ static_cast<std::uint32_t>(y) * 0xD8163841u;
  h ^= h >> 13;
  h *= 0x85EBCA6Bu;
  h ^= h >> 16;
  return (h & 0xFFFFFFu) / static_cast<double>(0xFFFFFF);
}

double ValueNoise(double x, double y) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const double tx = SmoothStep(0.0, 1.0, x - fx);
  const double ty = SmoothStep(0.0, 1.0, y - fy);
  const double top = Mix(LatticeValue(ix, iy), LatticeValue(ix + 1, iy), tx);
  const double bottom = Mix(LatticeValue(ix, iy + 1), LatticeValue(ix + 1, iy + 1), tx);
  return Mix(top, bottom, ty);
}

double Fractal(double x, double y) {
  double sum = 0.0;
  double amplitude = 0.5;
  for (int octave = 0; octave < 5; ++octave) {
    sum += amplitude * ValueNoise(x, y);
    // Rotate each octave a little so the lattice does not show.
    const double nx = 1.6 * x + 1.2 * y + 17.3;
    const double ny = -1.2 * x + 1.6 * y + 5.9;
    x = nx;
    y = ny;
    amplitude *= 0.5;
  }
  return sum;
}

// The sky in direction (x, y, z): y up, z towards the viewer. The horizon
// sits well below eye level so that a flake seen face on mirrors open sky.
Colour Sky(double x, double y, double z) {
  const double elevation = y + 0.45;
  const Colour zenith{0.12, 0.34, 0.78};
  const Colour high{0.30, 0.56, 0.92};
  const Colour horizon{0.78, 0.87, 0.97};
  const Colour haze{0.95, 0.97, 1.0};
  if (elevation <= 0.0) return MixColour(horizon, haze, SmoothStep(0.0, 0.25, -elevation));
  Colour sky = MixColour(horizon, high, SmoothStep(0.0, 0.45, elevation));
  sky = MixColour(sky, zenith, SmoothStep(0.35, 1.3, elevation));

  // Clouds on a flat layer overhead: seen towards the horizon they crowd
  // together and thin out into the haze.
  const double lift = elevation + 0.18;
  const double u = x / lift * 1.7 + 3.1;
  const double v = z / lift * 1.7 - 1.4;
  const double warp = Fractal(u * 0.7 + 11.0, v * 0.7 - 4.0);
  const double puff = Fractal(u + 1.8 * warp, v + 1.8 * warp);
  const double cover = SmoothStep(0.47, 0.68, puff) * SmoothStep(0.02, 0.22, elevation);
  if (cover > 0.0) {
    // Lit from above: tops white, the thick parts greyer underneath.
    const double thickness = SmoothStep(0.55, 0.85, puff);
    const Colour cloud = MixColour(Colour{1.0, 1.0, 1.0}, Colour{0.72, 0.77, 0.87}, thickness * 0.8);
    sky = MixColour(sky, cloud, cover);
  }

  // A soft sun high on the left.
  const double sx = -0.45, sy = 0.62, sz = 0.64;
  const double facing = std::max(0.0, (x * sx + y * sy + z * sz) / std::sqrt(sx * sx + sy * sy + sz * sz));
  const double glow = 0.55 * std::pow(facing, 60.0) + 0.25 * std::pow(facing, 8.0);
  return {std::min(1.0, sky.r + glow), std::min(1.0, sky.g + glow * 0.97), std::min(1.0, sky.b + glow * 0.85)};
}

}  // namespace

Picture PaintSkySphere() {
  Picture picture(kSize, kSize, 3);
  constexpr int kSamples = 4;
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      Colour sum{0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Sphere-map coordinates: s to the right, t up, the ball filling
          // the square.
          const double s = (px + (sx + 0.5) / kSamples) / kSize * 2.0 - 1.0;
          const double t = 1.0 - (py + (sy + 0.5) / kSamples) / kSize * 2.0;
          const double rr = s * s + t * t;
          Colour c{1.0, 1.0, 1.0};
          if (rr < 1.0) {
            // The normal of the ball at (s, t) reflects the view ray into
            // r = 2 (n.v) n - v with v = (0, 0, 1).
            const double nz = std::sqrt(1.0 - rr);
            c = Sky(2.0 * nz * s, 2.0 * nz * t, 2.0 * nz * nz - 1.0);
          }
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
      }
      float* out = picture.At(px, py);
      constexpr double kCount = kSamples * kSamples;
      out[0] = static_cast<float>(sum.r / kCount);
      out[1] = static_cast<float>(sum.g / kCount);
      out[2] = static_cast<float>(sum.b / kCount);
    }
  }
  return picture;
}

}  // namespace assetgen
