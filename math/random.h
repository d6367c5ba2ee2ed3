#pragma once
// The snowfall's random source: a 32-bit linear congruential generator with
// 15-bit output, one state per thread (a thread that never seeds starts at 1).
#include <cstdint>

// The float nearest to 1/32767 (bit pattern 0x38000100): a draw times this is
// a fraction from 0 to 1.
constexpr float RandomScale = 3.0518509e-05f;

constexpr int kRandomMax = 32767;

void SeedRandom(std::uint32_t seed);

// Advances the calling thread's state one step; returns 0..32767.
int DrawRandom();

// One draw scaled to 0..1.
inline float RandomFraction() { return static_cast<float>(DrawRandom()) * RandomScale; }

// The calling thread's raw state, for tests that compare sequences.
std::uint32_t RandomState();
