#pragma once
// How close two renderers' frames of the same snowfall must be. A pixel
// matches when each of its channels lies within kChannelSlack of the other
// frame's (rounding of the lit colour and the texture filter); the frames
// match within the edge tolerance when at most kEdgeShare of the pixels do
// not (pixels on a triangle's edge that one rasteriser covers and the other
// not). The browser test (web/test/) holds the same numbers.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace frame_tolerance {

constexpr int kChannelSlack = 2;
constexpr double kEdgeShare = 0.005;

struct Difference {
  std::size_t pixels = 0;
  std::size_t unmatched = 0;
  int largest = 0;
  bool sameSize = true;

  bool WithinEdgeTolerance() const {
    return sameSize && pixels > 0 && static_cast<double>(unmatched) <= kEdgeShare * static_cast<double>(pixels);
  }
  std::string Describe() const {
    if (!sameSize) return "the frames differ in size";
    return std::to_string(unmatched) + " of " + std::to_string(pixels) + " pixels differ by more than " +
           std::to_string(kChannelSlack) + " (largest difference " + std::to_string(largest) + ")";
  }
};

// Two RGB frames of the same size.
inline Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  Difference d;
  if (a.size() != b.size() || a.size() % 3 != 0) {
    d.sameSize = false;
    return d;
  }
  d.pixels = a.size() / 3;
  for (std::size_t i = 0; i < a.size(); i += 3) {
    int worst = 0;
    for (int k = 0; k < 3; ++k) {
      const int delta = std::abs(static_cast<int>(a[i + k]) - static_cast<int>(b[i + k]));
      if (delta > worst) worst = delta;
    }
    if (worst > kChannelSlack) ++d.unmatched;
    if (worst > d.largest) d.largest = worst;
  }
  return d;
}

// The share of pixels whose colour is not the frame's commonest.
inline double ShareUnlikeCommonest(const std::vector<std::uint8_t>& rgb) {
  std::map<std::uint32_t, std::size_t> histogram;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    ++histogram[(static_cast<std::uint32_t>(rgb[i]) << 16) | (rgb[i + 1] << 8) | rgb[i + 2]];
  }
  std::size_t best = 0;
  for (const auto& h : histogram) best = h.second > best ? h.second : best;
  const std::size_t total = rgb.size() / 3;
  return total ? 1.0 - static_cast<double>(best) / static_cast<double>(total) : 0.0;
}

}  // namespace frame_tolerance
