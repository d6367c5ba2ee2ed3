/*
 * Pins the generator's arithmetic exactly: the scale constant, the first values from seed 1,
 * wrap-around at 32 bits and a separate state for each thread. Tests that need a known start seed
 * first, because the state belongs to the thread and carries over from one test to the next.
 */
#include "math/random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "math/vec3.h"

namespace {

// 0x38000100 is 2^-15 * (1 + 2^-15), which 1/32767 rounds to.
TEST(Random, ScaleIsTheFloatNearestOneOver32767) {
  std::uint32_t bits;
  std::memcpy(&bits, &RandomScale, 4);
  EXPECT_EQ(bits, 0x38000100u);
  EXPECT_EQ(0 * RandomScale, 0.0f);
  EXPECT_NEAR(32767 * RandomScale, 1.0f, 1e-6f);
}

TEST(Random, KnownSequenceFromSeedOne) {
  // state 1 -> 1*214013+2531011 = 2745024 -> >>16 = 41; the next values follow
  // the same recurrence and must match it exactly.
  SeedRandom(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int e : expected) EXPECT_EQ(DrawRandom(), e);
}

TEST(Random, StateWrapsModulo2To32AndOutputIs15Bits) {
  SeedRandom(0xFFFFFFFFu);
  // 0xFFFFFFFF acts as -1 modulo 2^32, so next is 2531011 - 214013 = 2316998 and the draw is 35.
  const std::uint32_t next = 0xFFFFFFFFu * 214013u + 2531011u;
  EXPECT_EQ(DrawRandom(), static_cast<int>((next >> 16) & 0x7FFF));
  for (int i = 0; i < 10000; ++i) {
    const int r = DrawRandom();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, kRandomMax);
  }
}

TEST(Random, EachThreadHasItsOwnStateStartingAtOne) {
  SeedRandom(424242);
  const std::uint32_t before = RandomState();
  int first = -1;
  std::uint32_t otherInitial = 0;
  std::thread t([&] {
    otherInitial = RandomState();
    first = DrawRandom();
  });
  t.join();
  EXPECT_EQ(otherInitial, 1u);
  EXPECT_EQ(first, 41);
  EXPECT_EQ(RandomState(), before);
}

}  // namespace
