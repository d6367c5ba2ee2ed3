#pragma once
// A fresh scratch folder of a test's own, removed with everything in it by
// the destructor. Only its owner may enter it, as with mkdtemp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/scratch_path.h"

// "Suite_Name" of the running test.
inline std::string CurrentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "_" + info->name() : std::string("no_test");
}

class ScratchDir {
 public:
  // The folder's name starts with `leaf`.
  explicit ScratchDir(const std::string& leaf) : root_(UniqueScratchPath(leaf)) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    path_ = root_.string();
  }
  // Named after the running test.
  ScratchDir() : ScratchDir("frostel_" + CurrentTestName()) {}
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  const std::string& Path() const { return path_; }
  // `name` inside the folder, joined with the platform's separator.
  std::string File(const std::string& name) const { return (root_ / name).string(); }

 private:
  std::filesystem::path root_;
  std::string path_;
};
