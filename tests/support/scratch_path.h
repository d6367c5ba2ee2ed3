#pragma once
// A path for a test's scratch folder that no other process uses: the temporary
// folder, a name for the test, this process's id and a count. Two checkouts
// (or a native and a Windows run) testing at once never share a folder, and
// one test run never removes another's.
#include <atomic>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <process.h>
#define FROSTEL_TEST_PID _getpid()
#else
#include <unistd.h>
#define FROSTEL_TEST_PID ::getpid()
#endif

inline std::filesystem::path UniqueScratchPath(std::string leaf) {
  static std::atomic<unsigned> count{0};
  for (char& c : leaf) {
    if (c == '/' || c == '\\') c = '_';
  }
  leaf += "-" + std::to_string(static_cast<long long>(FROSTEL_TEST_PID)) + "-" + std::to_string(++count);
  return std::filesystem::temp_directory_path() / leaf;
}
