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
#include "tests/support/scratch_dir.h"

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

// Copies a fixture into `dir` under `name`; returns its path.
inline std::string CopyFixture(const ScratchDir& dir, const std::string& fixture, const std::string& name) {
  const std::string to = dir.File(name);
  std::filesystem::copy_file(Fixture(fixture), to, std::filesystem::copy_options::overwrite_existing);
  return to;
}

}  // namespace malformed
