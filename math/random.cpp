/*
 * Steps a per-thread number sequence that seeding restarts.
 */
#include "math/random.h"

namespace {
thread_local std::uint32_t randomState = 1;
}

void SeedRandom(std::uint32_t seed) { randomState = seed; }

int DrawRandom() {
  randomState = randomState * 214013u + 2531011u;
  // State 1 steps to 2745024, which returns 41.
  return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

std::uint32_t RandomState() { return randomState; }
