#pragma once
// Shared pieces of the fuzz targets: a private scratch directory for the
// files a target hands to a file reader, and checks that abort (libFuzzer
// then records the input as a finding).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// A command line from fuzz input: the arguments are the runs of bytes
// between NUL bytes (none for empty input).
inline std::vector<std::string> SplitArguments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (size > 0) args.push_back(current);
  return args;
}

}  // namespace fuzz

#define FUZZ_CHECK(cond) ((cond) ? static_cast<void>(0) : ::fuzz::Fail(#cond, __FILE__, __LINE__))
