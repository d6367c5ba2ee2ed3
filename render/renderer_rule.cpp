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

int LlvmpipeThreadsFor(const FrameWork& frame, int cores) {
  // One processor: the drawing thread rasterises itself.
  if (cores <= 1) return 0;
  const bool sized = frame.width > 0 && frame.height > 0 && frame.width <= 65536 && frame.height <= 65536;
  const std::int64_t samples = frame.samples >= 1 && frame.samples <= 64 ? frame.samples : 1;
  const auto level = [](int l) { return l < 0 ? 0 : (l > 5 ? 5 : l); };
  // Pixels as the default frame's: each sample is rasterised, shaded and
  // resolved like a pixel, and the flakes' share of a frame grows with their
  // levels (the defaults, 3 and 3, count 1; none 1/4; "A bunch" 3/2).
  // A lean frame's flakes count half.
  const std::int64_t flakes = level(frame.smallLevel) + level(frame.bigLevel);
  const std::int64_t work =
      sized ? frame.width * frame.height * samples * (frame.lean ? 4 + flakes : 2 * (2 + flakes)) / 16 : 0;
  // Measured: up to 640 x 480 no rasteriser thread at all is cheapest; at
  // 1280 x 1024 one holds 60 frames a second with room to spare; 1920 x 1080
  // needs two for the full frame (one stays near 50), and three at "A
  // bunch"; the lean frame holds 60 on one there (two at "A bunch"); at
  // 3840 x 2160 six give the most frames for their processor time. The steps
  // between are taken in proportion.
  int threads;
  if (work <= 640 * 480) {
    threads = 0;
  } else if (work <= 1280 * 1024) {
    threads = 1;
  } else if (work <= 1920 * 1200) {
    threads = 2;
  } else if (work <= 1920 * 1080 * 8 / 5) {
    threads = 3;
  } else if (work <= 2560 * 1600) {
    threads = 4;
  } else {
    threads = 6;
  }
  return threads < cores ? threads : cores;
}

int LlvmpipeThreadsToSet(const char* current, const char* renderer, const FrameWork& frame, int cores) {
  if (current || !IsLlvmpipe(renderer)) return -1;
  return LlvmpipeThreadsFor(frame, cores);
}

}  // namespace render
