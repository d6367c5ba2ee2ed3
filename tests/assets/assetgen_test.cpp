// The generator of the built-in assets (and of the saver's icon and the
// installer's Finish page picture) reproduces
// the files committed in resources/ byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const char* const kAssets[] = {
    "FONT1-A.TEX",          "SNOWFLAKE1.TEX",  "SNOWFLAKE2.TEX",   "SNOWFLAKE3.TEX",   "SNOWFLAKE4.TEX",
    "SNOWFLAKE5.TEX",       "SNOWFLAKE6.TEX",  "SNOWFLAKE7.TEX",   "SF10.TEX",         "SKY.TEX",
    "SNOWFLAKE9.MSH",       "SF10.MSH",        "SF14.MSH",         "SF15.MSH",         "frostel.ico",
    "installer-finish.bmp", "web-icon-32.png", "web-icon-192.png", "web-icon-512.png",
};

// A path that cannot be opened yields an empty vector, not an error, so callers have to check for
// emptiness themselves.
std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The command goes through the shell. The generator's own path is quoted here, but the arguments
// are passed as they are, so callers quote their paths. The result is the raw status from
// std::system, good only for telling zero from nonzero.
int RunGenerator(const std::string& arguments) {
  const std::string command = std::string("\"") + FROSTEL_ASSETGEN + "\" " + arguments;
  return std::system(command.c_str());
}

TEST(AssetGenerator, ReproducesTheCommittedAssetsByteForByte) {
  ScratchDir out("frostel-assetgen");
  ASSERT_EQ(RunGenerator("\"" + out.Root().string() + "\""), 0);
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(out.Root())) written.insert(entry.path().filename().string());
  EXPECT_EQ(written, std::set<std::string>(std::begin(kAssets), std::end(kAssets)));
  for (const char* name : kAssets) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> made = ReadAll(out.Root() / name);
    const std::vector<std::uint8_t> committed = ReadAll(fs::path(FROSTEL_RESOURCES_DIR) / name);
    // Without this, two files that both failed to open would compare equal.
    ASSERT_FALSE(committed.empty());
    EXPECT_EQ(made.size(), committed.size());
    // Stops at the first mismatch or at the end of the shorter file; if one is a prefix of the
    // other, this is the shorter length.
    std::size_t first = 0;
    while (first < made.size() && first < committed.size() && made[first] == committed[first]) ++first;
    EXPECT_TRUE(made == committed) << "first difference at byte " << first;
  }
}

TEST(AssetGenerator, RefusesMissingArgumentsAndAMissingFont) {
  ScratchDir out("frostel-assetgen");
  EXPECT_NE(RunGenerator(""), 0);
  EXPECT_NE(
      RunGenerator("--font \"" + (out.Root() / "no-such-font.ttf").string() + "\" \"" + out.Root().string() + "\""), 0);
  EXPECT_NE(RunGenerator("\"" + (out.Root() / "no" / "such" / "folder").string() + "\""), 0);
}

}  // namespace
