#pragma once
// Shared pieces of the fuzz targets: a private scratch directory for the
// files a target hands to a file reader, and checks that abort (libFuzzer
// then records the input as a finding).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// Aborts with a message naming the broken expectation.
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
  std::abort();
}

// A directory of this process's own (made on first use under $TMPDIR, else
// /dev/shm or /tmp; removed at exit), so parallel fuzzing jobs never share files.
const std::string& ScratchDir();

// Replaces the file at `path` with the bytes; false when it cannot.
bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Removes the file if it is there.
void RemoveFile(const std::string& path);

// Aborts unless all `size` bytes at `block` belong to live allocations
// (AddressSanitizer's shadow is consulted, nothing is read): a block that is
// shorter than its owner claims is a finding even where nothing reads its end.
void CheckAddressable(const void* block, std::size_t size, const char* what);

}  // namespace fuzz

#define FUZZ_CHECK(cond) ((cond) ? static_cast<void>(0) : ::fuzz::Fail(#cond, __FILE__, __LINE__))
