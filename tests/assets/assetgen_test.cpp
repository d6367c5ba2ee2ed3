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

namespace {

namespace fs = std::filesystem;

const char* const kAssets[] = {
    "FONT1-A.TEX",    "SNOWFLAKE1.TEX", "SNOWFLAKE2.TEX", "SNOWFLAKE3.TEX",
    "SNOWFLAKE4.TEX", "SNOWFLAKE5.TEX", "SNOWFLAKE6.TEX", "SNOWFLAKE7.TEX",
    "SF10.TEX",       "SKY.TEX",        "SNOWFLAKE9.MSH", "SF10.MSH",
    "SF14.MSH",       "SF15.MSH",       "frostel.ico",    "installer-finish.bmp",
};

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ScratchDir {
  fs::path path;
  ScratchDir() {
    path = fs::temp_directory_path() / ("frostel-assetgen-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

int RunGenerator(const std::string& arguments) {
  const std::string command = std::string("\"") + FROSTEL_ASSETGEN + "\" " + arguments;
  return std::system(command.c_str());
}

TEST(AssetGenerator, ReproducesTheCommittedAssetsByteForByte) {
  ScratchDir out;
  ASSERT_EQ(RunGenerator("\"" + out.path.string() + "\""), 0);
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(out.path)) written.insert(entry.path().filename().string());
  EXPECT_EQ(written, std::set<std::string>(std::begin(kAssets), std::end(kAssets)));
  for (const char* name : kAssets) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> made = ReadAll(out.path / name);
    const std::vector<std::uint8_t> committed = ReadAll(fs::path(FROSTEL_RESOURCES_DIR) / name);
    ASSERT_FALSE(committed.empty());
    EXPECT_EQ(made.size(), committed.size());
    std::size_t first = 0;
    while (first < made.size() && first < committed.size() && made[first] == committed[first]) ++first;
    EXPECT_TRUE(made == committed) << "first difference at byte " << first;
  }
}

TEST(AssetGenerator, RefusesMissingArgumentsAndAMissingFont) {
  ScratchDir out;
  EXPECT_NE(RunGenerator(""), 0);
  EXPECT_NE(RunGenerator("--font \"" + (out.path / "no-such-font.ttf").string() + "\" \"" + out.path.string() + "\""),
            0);
  EXPECT_NE(RunGenerator("\"" + (out.path / "no" / "such" / "folder").string() + "\""), 0);
}

}  // namespace
