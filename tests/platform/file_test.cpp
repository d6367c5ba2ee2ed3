/*
 * Exercises InputFile on a real ten-byte file that the fixture writes anew for each test in a
 * scratch directory. The tests follow a file through opening, partial reads, the end and closing,
 * and check that failed opens leave the object closed and usable.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include "tests/support/scratch_dir.h"

namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_ / "ten.bin").string();
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("0123456789", 1, 10, f);
    std::fclose(f);
  }
  // Must stay above dir_, which is initialised from it; members are built in declaration order.
  ScratchDir scratch_{"frostel_file_test"};
  const std::filesystem::path dir_ = scratch_.Root();
  std::string path_;
};

TEST_F(FileTest, ReadsInPiecesAndShortAtTheEnd) {
  platform::InputFile file;
  ASSERT_TRUE(file.Open(path_.c_str()));
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Length(), 10);
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // Four of the ten bytes are gone, so a request for 16 returns the 6 that are left, and the next
  // one returns 0.
  EXPECT_EQ(file.Read(buffer, 16), 6u);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(file.Read(buffer, 16), 0u);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Length(), -1);
  EXPECT_EQ(file.Read(buffer, 4), 0u);
}

TEST_F(FileTest, OpensOnlyExistingRegularFilesAndSharesReading) {
  platform::InputFile file;
  EXPECT_FALSE(file.Open((dir_ / "missing.bin").string().c_str()));
  EXPECT_FALSE(file.Open(dir_.string().c_str()));
  EXPECT_FALSE(file.Open(""));
  EXPECT_FALSE(file.Open(nullptr));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.bin"));  // never created

  // The same object opens normally after four refused attempts.
  ASSERT_TRUE(file.Open(path_.c_str()));
  platform::InputFile second;  // a second reader at the same time
  ASSERT_TRUE(second.Open(path_.c_str()));
  char c = 0;
  EXPECT_EQ(second.Read(&c, 1), 1u);
  EXPECT_EQ(c, '0');
}

}  // namespace
