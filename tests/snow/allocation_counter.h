#pragma once
// Counts the calls of the global operator new made on the calling thread
// between Start and Stop (allocation_counter.cpp replaces the operator for
// the whole test program).
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/memory.h"

namespace allocation_counter {

void Start();
// The count since Start.
std::size_t Stop();

// What one frame allocated: the calls of operator new, and whether it asked
// for a platform block (the first platform allocation after the start is
// made to fail: a probe after the frame that succeeds shows the frame had
// that failure).
struct FrameAllocations {
  std::size_t news = 0;
  bool block = false;
};

template <typename Frame>
FrameAllocations During(Frame&& frame) {
  platform::testing::FailAllocationAfter(0);
  Start();
  frame();
  FrameAllocations out;
  out.news = Stop();
  void* probe = platform::Allocate(1);
  platform::testing::FailAllocationAfter(-1);
  out.block = probe != nullptr;
  platform::Free(probe);
  return out;
}

// A frame with the counter hidden allocates nothing; with it shown its text
// line does, which shows that the probes see allocations.
inline void ExpectNoneUnlessCounterShown(const FrameAllocations& frame, bool counterShown) {
  if (counterShown) {
    EXPECT_TRUE(frame.block || frame.news > 0);
  } else {
    EXPECT_EQ(frame.news, 0u);
    EXPECT_FALSE(frame.block);
  }
}

}  // namespace allocation_counter
