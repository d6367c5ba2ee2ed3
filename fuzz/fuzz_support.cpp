#include "fuzz/fuzz_support.h"

#include <sanitizer/asan_interface.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace fuzz {
namespace {

std::string gScratch;

void RemoveScratch() {
  if (gScratch.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(gScratch, ignored);
}

}  // namespace

const std::string& ScratchDir() {
  if (gScratch.empty()) {
    // Memory-backed /dev/shm when there is one: the file targets write every
    // input to a file. mkdtemp fills the Xs with letters and digits only, so
    // no "-a" can appear in the directory name (LoadBitmap treats "-a"
    // specially).
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    if (!tmp && access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    std::string pattern = base + "/frostel_fuzz_XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    gScratch = pattern;
    std::atexit(RemoveScratch);
  }
  return gScratch;
}

bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size);
  return std::fclose(f) == 0 && ok;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

void CheckAddressable(const void* block, std::size_t size, const char* what) {
  if (size == 0) return;
  if (!block || __asan_region_is_poisoned(const_cast<void*>(block), size)) {
    std::fprintf(stderr, "fuzz check failed: %s: %zu bytes at %p are not all addressable\n", what, size, block);
    std::abort();
  }
}

}  // namespace fuzz
