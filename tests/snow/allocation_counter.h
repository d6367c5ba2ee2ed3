#pragma once
// Counts the calls of the global operator new made on the calling thread
// between Start and Stop (allocation_counter.cpp replaces the operator for
// the whole test program).
#include <cstddef>

namespace allocation_counter {

void Start();
// The count since Start.
std::size_t Stop();

}  // namespace allocation_counter
