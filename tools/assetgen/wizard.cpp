#include "tools/assetgen/wizard.h"

#include <cstdint>

#include "tools/assetgen/geometry2d.h"
#include "tools/assetgen/icon.h"

namespace assetgen {

Picture PaintWizardPicture() {
  Picture picture(kWizardWidth, kWizardHeight, 3);
  // Night blue at the top to the default background (0.8, 0.9, 1.0) at the
  // bottom.
  for (int y = 0; y < kWizardHeight; ++y) {
    const double t = SmoothStep(0.0, 1.0, static_cast<double>(y) / (kWizardHeight - 1));
    for (int x = 0; x < kWizardWidth; ++x) {
      float* p = picture.At(x, y);
      p[0] = static_cast<float>(Mix(0.04, 0.80, t));
      p[1] = static_cast<float>(Mix(0.08, 0.90, t));
      p[2] = static_cast<float>(Mix(0.19, 1.00, t));
    }
  }
  // Soft round flakes at places from a fixed linear congruential sequence,
  // so every run paints the same ones.
  std::uint32_t state = 20260101u;
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0;
  };
  for (int flake = 0; flake < 90; ++flake) {
    const Vec2 centre{next() * kWizardWidth, next() * kWizardHeight};
    const double radius = 0.8 + 2.2 * next() * next();
    const double strength = 0.45 + 0.5 * next();
    const int x0 = static_cast<int>(centre.x - radius - 2);
    const int y0 = static_cast<int>(centre.y - radius - 2);
    for (int y = y0; y <= y0 + static_cast<int>(2 * radius) + 4; ++y) {
      for (int x = x0; x <= x0 + static_cast<int>(2 * radius) + 4; ++x) {
        if (x < 0 || y < 0 || x >= kWizardWidth || y >= kWizardHeight) continue;
        const double d = Length(Vec2{x + 0.5, y + 0.5} - centre);
        const double a = strength * (1.0 - SmoothStep(radius * 0.4, radius + 0.8, d));
        float* p = picture.At(x, y);
        for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(Mix(p[c], 1.0, a));
      }
    }
  }
  // The icon's flake, 128 pixels, a third of the way down.
  const Picture icon = PaintIcon(128);
  const int left = (kWizardWidth - icon.width) / 2;
  const int top = 56;
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      const float* s = icon.At(x, y);
      float* p = picture.At(left + x, top + y);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(Mix(p[c], s[c], s[3]));
    }
  }
  return picture;
}

}  // namespace assetgen
