/*
 * Looks up assets embedded in the test executable and compares them byte for byte with the fixture
 * files on disk. It also fixes the results for missing names and null arguments and, on Windows,
 * the resource type under which the assets are stored.
 */
#include "platform/resource_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Returns an empty vector when the file cannot be opened, so callers must check for that before
// comparing.
std::vector<std::uint8_t> FixtureBytes(const char* name) {
  std::ifstream in(std::string(FROSTEL_TEST_DATA_DIR) + "/assets/" + name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// This executable embeds tests/fixtures/assets/TINY.TEX and TINY.MSH.
TEST(ResourceStore, FindsEmbeddedBytesWhateverTheCaseOfTheName) {
  // name is what the lookup is given, file the fixture whose bytes it must return.
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"TINY.TEX", "TINY.TEX"}, {"tiny.tex", "TINY.TEX"}, {"Tiny.Tex", "TINY.TEX"},
      {"tInY.mSh", "TINY.MSH"}, {"TINY.MSH", "TINY.MSH"},
  };
  for (const Case& c : cases) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(platform::FindPackedResource(c.name, &data, &size), kSuccess) << c.name;
    const std::vector<std::uint8_t> expected = FixtureBytes(c.file);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), expected) << c.name;
    // The same block every time: valid for the life of the process.
    const std::uint8_t* again = nullptr;
    std::uint32_t againSize = 0;
    ASSERT_EQ(platform::FindPackedResource(c.name, &again, &againSize), kSuccess);
    EXPECT_EQ(again, data);
    EXPECT_EQ(againSize, size);
  }
}

TEST(ResourceStore, MissingNamesAndArguments) {
  const std::uint8_t* data = nullptr;
  // A marker value: a failed lookup must leave size untouched, so it has to be 7 still after each
  // name.
  std::uint32_t size = 7;
  // Near misses of TINY.TEX: no extension, a trailing space and a missing last letter. They show
  // that the whole name has to match.
  for (const char* name : {"NONE.TEX", "TINY", "TINY.TEX ", "TINY.TE", ""}) {
    EXPECT_EQ(platform::FindPackedResource(name, &data, &size), kFail) << '"' << name << '"';
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 7u);
  }
  // A null argument gives its own result, distinct from that of a name that is not found.
  EXPECT_EQ(platform::FindPackedResource(nullptr, &data, &size), kNullPointer);
  EXPECT_EQ(platform::FindPackedResource("TINY.TEX", nullptr, &size), kNullPointer);
  EXPECT_EQ(platform::FindPackedResource("TINY.TEX", &data, nullptr), kNullPointer);
}

#ifdef _WIN32
// The assets are stored under the type NAME "RT_RCDATA", which is not the
// predefined numeric data type.
TEST(ResourceStore, TypeIsTheNameRtRcdataNotTheNumericType) {
  HMODULE self = GetModuleHandleA(nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_NE(FindResourceA(self, "TINY.TEX", "RT_RCDATA"), nullptr);
  EXPECT_NE(FindResourceA(self, "tiny.tex", "rt_rcdata"), nullptr);
  // Windows treats the number 10 and the string as different types, so this lookup fails although
  // the asset is there.
  EXPECT_EQ(FindResourceA(self, "TINY.TEX", MAKEINTRESOURCEA(10)), nullptr);
}
#endif

}  // namespace
