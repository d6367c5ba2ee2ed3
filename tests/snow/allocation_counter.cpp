// The replaceable global allocation functions, counting per thread. Every
// plain and array form and its matching deallocation is replaced so that
// memory never passes between this pair and the library's (the sanitizers
// check that news and deletes match).
#include "tests/snow/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool counting = false;
thread_local std::size_t counted = 0;

void* CountedAllocate(std::size_t size) {
  if (counting) ++counted;
  return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

namespace allocation_counter {
void Start() {
  counted = 0;
  counting = true;
}
std::size_t Stop() {
  counting = false;
  return counted;
}
}  // namespace allocation_counter

void* operator new(std::size_t size) {
  void* p = CountedAllocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) {
  void* p = CountedAllocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
