#pragma once
// The damaged files of tests/fixtures/malformed/ (made by make_fixtures.py
// there), and a scratch folder for copies of them under other names.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "tests/support/scratch_path.h"

namespace malformed {

using Bytes = std::vector<std::uint8_t>;

inline std::string Fixture(const std::string& name) {
  return std::string(FROSTEL_TEST_DATA_DIR) + "/malformed/" + name;
}

inline Bytes ReadFixture(const std::string& name) {
  std::ifstream in(Fixture(name), std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << name;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder, removed with everything in it at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = UniqueScratchPath(std::string("frostel_malformed_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string Path() const { return path_.string(); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Copies a fixture into the folder under `name`; returns its path.
  std::string CopyFixture(const std::string& fixture, const std::string& name) const {
    const std::string to = File(name);
    std::filesystem::copy_file(Fixture(fixture), to, std::filesystem::copy_options::overwrite_existing);
    return to;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace malformed
