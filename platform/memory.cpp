#include "platform/memory.h"

#include <cstdlib>

namespace platform {
namespace {
thread_local int allocationsBeforeFailure = -1;
thread_local std::size_t largestAllowed = 0;
}  // namespace

void* Allocate(std::size_t bytes) {
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    return nullptr;
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  if (largestAllowed != 0 && bytes > largestAllowed) return nullptr;
  // malloc(0) may return null; a block of at least one byte keeps "null means
  // failure" true for empty images.
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void Free(void* block) { std::free(block); }

namespace testing {
void FailAllocationAfter(int successes) { allocationsBeforeFailure = successes; }
void FailAllocationsLargerThan(std::size_t bytes) { largestAllowed = bytes; }
}  // namespace testing

}  // namespace platform
