#pragma once
// Runs that several frame tests draw alike: a window size, the classic
// choices (both flake counts, the speed, the counter) and a seed, on steps of
// 0.4 s, long enough for flakes to sweep through the edges of the view
// within a few frames. The classic frames test pins the hashes of their
// frames; the frame savings test draws each with and without the savings.
#include <cstdint>

struct SweepRow {
  const char* what;
  int width, height;
  std::uint32_t small, big;
  std::int32_t speed;
  std::uint32_t counter;
  std::uint32_t seed;
};

constexpr double kSweepStepSeconds = 0.4;

inline constexpr SweepRow kSweepRows[] = {
    {"defaults", 320, 240, 3, 3, 2, 0, 101u},
    {"a bunch, insane", 800, 600, 5, 5, 4, 0, 102u},
    {"16:9 with the counter", 640, 360, 5, 5, 2, 1, 103u},  // the same 1.33 projection
    {"tall", 300, 500, 1, 4, 0, 1, 104u},
    {"sprites only", 1280, 1024, 4, 0, 3, 0, 105u},
    {"meshes only", 200, 150, 0, 5, 2, 0, 106u},
#ifndef _WIN32
    // The size of the benchmarks, larger than the Wine tests' screen.
    {"benchmark size", 1920, 1080, 3, 3, 2, 0, 107u},
#endif
};
