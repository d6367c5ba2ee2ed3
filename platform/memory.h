#pragma once
// Raw byte blocks for the buffers the assets own. All of them come from here
// so that tests can make an allocation fail on purpose.
#include <cstddef>

namespace platform {

// Null when the block cannot be had (or a test asked for a failure).
void* Allocate(std::size_t bytes);
void Free(void* block);

namespace testing {
// The calling thread's next `successes` allocations succeed and the one after
// fails; a negative value (the default) turns failures off.
void FailAllocationAfter(int successes);
// The calling thread's allocations of more than `bytes` fail, so that a test
// sees a reader ask for a block that large; 0 (the default) turns it off.
void FailAllocationsLargerThan(std::size_t bytes);
}  // namespace testing

}  // namespace platform
