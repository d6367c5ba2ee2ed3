#include "render/renderer_rule.h"

#include <cctype>
#include <cstring>

namespace render {
namespace {

// `text` holds `word`, without regard to case.
bool Holds(const char* text, const char* word) {
  if (!text) return false;
  const std::size_t length = std::strlen(word);
  for (const char* at = text; *at; ++at) {
    std::size_t i = 0;
    while (i < length && at[i] &&
           std::tolower(static_cast<unsigned char>(at[i])) == std::tolower(static_cast<unsigned char>(word[i]))) {
      ++i;
    }
    if (i == length) return true;
  }
  return false;
}

}  // namespace

bool IsSoftwareRenderer(const char* renderer, const char* vendor, AcceleratedAnswer answer) {
  if (answer == AcceleratedAnswer::No) return true;
  // Names that only software rasterisers give. Mesa's classic swrast calls
  // itself "Software Rasterizer"; SwiftShader appears behind ANGLE too.
  static const char* const kSoftware[] = {"llvmpipe",    "softpipe",    "software rasterizer", "swrast",
                                          "swiftshader", "gdi generic", "basic render driver"};
  for (const char* name : kSoftware) {
    if (Holds(renderer, name)) return true;
  }
  // Old Mesa builds name only the window system: "Mesa X11", "Mesa OffScreen".
  if (Holds(vendor, "brian paul") ||
      (renderer && (std::strcmp(renderer, "Mesa X11") == 0 || std::strcmp(renderer, "Mesa OffScreen") == 0))) {
    return true;
  }
  return false;
}

bool IsLlvmpipe(const char* renderer) { return Holds(renderer, "llvmpipe"); }

int LlvmpipeThreadsFor(std::int64_t width, std::int64_t height, int samples, int cores) {
  // One processor: the drawing thread rasterises itself.
  if (cores <= 1) return 0;
  if (samples < 1 || samples > 64) samples = 1;
  // Each sample is rasterised, shaded and resolved like a pixel.
  const std::int64_t pixels =
      width > 0 && height > 0 && width < (1 << 20) && height < (1 << 20) ? width * height * samples : 0;
  // Measured: up to 640 x 480 no rasteriser thread at all is cheapest; at
  // 1280 x 1024 one holds 60 frames a second with room to spare; 1920 x 1080
  // needs two (one stays near 50); at 3840 x 2160 nothing holds 60 and six
  // give the most frames for their processor time. The steps between are
  // taken in proportion; a multisampled frame counts all its samples.
  int threads;
  if (pixels <= 640 * 480) {
    threads = 0;
  } else if (pixels <= 1280 * 1024) {
    threads = 1;
  } else if (pixels <= 1920 * 1200) {
    threads = 2;
  } else if (pixels <= 2560 * 1600) {
    threads = 4;
  } else {
    threads = 6;
  }
  return threads < cores ? threads : cores;
}

int LlvmpipeThreadsToSet(const char* current, const char* renderer, std::int64_t width, std::int64_t height,
                         int samples, int cores) {
  if (current || !IsLlvmpipe(renderer)) return -1;
  return LlvmpipeThreadsFor(width, height, samples, cores);
}

}  // namespace render
