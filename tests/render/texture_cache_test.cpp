// The texture cache against real files in a scratch current directory and
// real packed resources built into this test.
#include "assets/texture_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "assets/mesh.h"
#include "assets/texture.h"
#include "platform/memory.h"
#include "render/gl_device.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
const char kSeparator = '\\';
#else
const char kSeparator = '/';
#endif

// Relative paths land in the current directory, where the cache looks. The stream closes on
// return, so the file is complete before the next request opens it.
void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Appends v low byte first whatever the host's byte order: 54 becomes 54, 0, 0, 0.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 24-bit bottom-up bitmap of width x height pixels all of one colour,
// rows padded to four bytes as Windows writes them.
std::vector<std::uint8_t> Bitmap(int width, int height, std::uint8_t blue) {
  // Rounds up to a multiple of four: width 2 gives (6 + 3) & ~3 = 8, two bytes of padding, while
  // width 4 gives 12 and none.
  const std::uint32_t row = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t imageBytes = row * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> b = {'B', 'M'};
  // The pixels start after a 14-byte file header and a 40-byte info header, hence 54; a 2 x 2
  // bitmap is 54 + 16 = 70 bytes long.
  Put32(b, 54 + imageBytes);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  // Two 16-bit fields, low byte first: one plane, 24 bits per pixel.
  b.push_back(1);
  b.push_back(0);
  b.push_back(24);
  b.push_back(0);
  Put32(b, 0);  // no compression
  Put32(b, imageBytes);
  for (int i = 0; i < 16; ++i) b.push_back(0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      b.push_back(blue);
      b.push_back(0x22);
      b.push_back(0x33);
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < row; ++pad) b.push_back(0);
  }
  return b;
}

// An uncompressed packed texture container of a 1 x 1 image named `name`.
std::vector<std::uint8_t> PackedTexture(const char* name) {
  std::vector<std::uint8_t> image = {'G', 1};
  Put32(image, 1);
  Put32(image, 1);
  Put32(image, 3);
  char field[16] = {};
  // Pads a short name with zeros and cuts a long one, so the field is 16 bytes either way; a name
  // of 16 characters gets no terminator.
  std::strncpy(field, name, sizeof(field));
  image.insert(image.end(), field, field + 16);
  image.insert(image.end(), {1, 2, 3});
  std::vector<std::uint8_t> container = {8, 1, 0, 0xCC};
  // The size covers the whole image, 2 + 12 + 16 + 3 = 33 bytes, and the eight header bytes before
  // it are not counted.
  Put32(container, static_cast<std::uint32_t>(image.size()));
  container.insert(container.end(), image.begin(), image.end());
  return container;
}

// The length is bounded by the field, so a name that fills it without a terminator is not read
// past its end.
std::string KeyOf(const Texture& t) { return std::string(t.fileName, strnlen(t.fileName, sizeof(t.fileName))); }

// Every test runs in a scratch directory of its own: the file sources look
// in the current directory.
class TextureCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    // Remembered before the move, because TearDown has to go back there.
    previous_ = fs::current_path();
    scratch_ = std::make_unique<ScratchDir>(std::string("frostel-cache-") +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(scratch_->Root() / "dir");
    fs::current_path(scratch_->Root());
  }
  void TearDown() override {
    // The out-of-memory test ends with allocations still set to fail, and a failed ASSERT can
    // leave a test early, so the limit is lifted here for whatever runs next.
    platform::testing::FailAllocationAfter(-1);
    // Leaves the scratch directory before its object goes: Windows does not remove a directory
    // that is a process's current one.
    fs::current_path(previous_);
    scratch_.reset();
  }

  // The framework builds a new fixture for each test, so no entries carry over and the counts
  // below are exact.
  TextureCache cache;

 private:
  fs::path previous_;
  std::unique_ptr<ScratchDir> scratch_;
};

TEST_F(TextureCacheTest, ABitmapNamedByItsOwnNameLoadsOnce) {
  WriteFile("snow.bmp", Bitmap(2, 2, 0x11));
  Texture* first = nullptr;
  ASSERT_EQ(cache.FindOrLoad("snow.bmp", &first), kSuccess);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(KeyOf(*first), "snow.bmp");
  EXPECT_EQ(first->width, 2);
  EXPECT_EQ(first->bytesPerPixel, 3);
  Texture* second = nullptr;
  // The result tells a hit from a load: kNothingToDo comes with the pointer already held, and no
  // entry is added.
  EXPECT_EQ(cache.FindOrLoad("snow.bmp", &second), kNothingToDo);
  EXPECT_EQ(second, first);
  EXPECT_EQ(cache.entries.count, 1);
  // Keys are compared exactly: case counts, and so does every character.
  // (Windows opens the file under the other case too: a second copy.)
  Texture* other = nullptr;
  EXPECT_NE(cache.FindOrLoad("SNOW.BMP", &other), kNothingToDo);
  EXPECT_NE(other, first);
  // Cleared so that the null check below speaks for the next two requests, not for a copy loaded
  // under the other case.
  other = nullptr;
  // One character more than the key, then one less: a comparison by prefix would take one of them
  // for a hit.
  EXPECT_LT(cache.FindOrLoad("snow.bmp2", &other), 0);
  EXPECT_LT(cache.FindOrLoad("snow.bm", &other), 0);
  EXPECT_EQ(other, nullptr);
}

// The cache looks for the whole path but files the bitmap under its name with the separator in
// front, so dir/snow.bmp is kept as /snow.bmp. The path never equals that key, and each request
// loads another copy.
TEST_F(TextureCacheTest, ABitmapInADirectoryIsLoadedOnEveryRequest) {
  WriteFile(fs::path("dir") / "snow.bmp", Bitmap(2, 2, 0x11));
  const std::string path = std::string("dir") + kSeparator + "snow.bmp";
  const std::string key = std::string(1, kSeparator) + "snow.bmp";
  Texture* first = nullptr;
  Texture* second = nullptr;
  ASSERT_EQ(cache.FindOrLoad(path.c_str(), &first), kSuccess);
  EXPECT_EQ(KeyOf(*first), key);
  ASSERT_EQ(cache.FindOrLoad(path.c_str(), &second), kSuccess);
  EXPECT_NE(second, first);
  EXPECT_EQ(KeyOf(*second), key);
  EXPECT_EQ(cache.entries.count, 2);
  // Asked for by its key, the first copy is found.
  Texture* byKey = nullptr;
  EXPECT_EQ(cache.FindOrLoad(key.c_str(), &byKey), kNothingToDo);
  EXPECT_EQ(byKey, first);
}

// The key is the name stored in the resource, not the one asked for. A second request therefore
// misses as well and adds a second entry with the same key.
TEST_F(TextureCacheTest, APackedResourceKeepsTheNameInsideIt) {
  Texture* first = nullptr;
  Texture* second = nullptr;
  ASSERT_EQ(cache.FindOrLoad("cache-flake.tex", &first), kSuccess);
  // This backslash is data from the resource, so it is the same on every platform and kSeparator
  // plays no part.
  EXPECT_EQ(KeyOf(*first), "\\cacheflake.bmp");
  EXPECT_EQ(first->width, 2);
  EXPECT_EQ(first->height, 2);
  ASSERT_EQ(cache.FindOrLoad("cache-flake.tex", &second), kSuccess);
  EXPECT_NE(second, first);
  EXPECT_EQ(cache.entries.count, 2);
  // Two entries share this key; the search returns the one added first.
  EXPECT_EQ(cache.Find("\\cacheflake.bmp"), first);
}

TEST_F(TextureCacheTest, TheBuiltInSnowflakeLoadsTwice) {
  Texture* first = nullptr;
  Texture* second = nullptr;
  ASSERT_EQ(cache.FindOrLoad("snowflake1.tex", &first), kSuccess);
  EXPECT_EQ(KeyOf(*first), "\\snowflake1.bmp");
  EXPECT_EQ(first->width, 128);
  EXPECT_EQ(first->height, 128);
  EXPECT_EQ(first->bytesPerPixel, 3);
  ASSERT_EQ(cache.FindOrLoad("snowflake1.tex", &second), kSuccess);
  EXPECT_NE(second, first);
  EXPECT_EQ(cache.entries.count, 2);
}

// The order is bitmap file, loose packed file, embedded resource. No requested name equals a key
// already held, so each of the three requests really loads and the count ends at 3.
TEST_F(TextureCacheTest, SourcesAreTriedInOrder) {
  // A loose packed file beats the resource of the same name.
  WriteFile("cache-flake.tex", PackedTexture("\\loose.bmp"));
  Texture* texture = nullptr;
  ASSERT_EQ(cache.FindOrLoad("cache-flake.tex", &texture), kSuccess);
  EXPECT_EQ(KeyOf(*texture), "\\loose.bmp");

  // A bitmap comes first of all, whatever the name says.
  WriteFile("sky.tex", Bitmap(4, 1, 0x55));
  ASSERT_EQ(cache.FindOrLoad("sky.tex", &texture), kSuccess);
  // The bitmap is filed under the name requested, whereas a packed texture brings its own; the key
  // thus shows which source was used.
  EXPECT_EQ(KeyOf(*texture), "sky.tex");
  EXPECT_EQ(texture->width, 4);

  // A damaged loose file is passed over for the resource.
  fs::create_directories("damaged");
  WriteFile(fs::path("damaged") / "cache-flake.tex", {8, 1, 1, 0xCC, 50, 0, 0, 0, 0x78, 0x9C, 0xFF, 0xFF});
  // The scratch directory still holds the sound cache-flake.tex from the first step. Moving away
  // hides it, while the request keeps the bare name that the resource answers to.
  fs::current_path("damaged");
  ASSERT_EQ(cache.FindOrLoad("cache-flake.tex", &texture), kSuccess);
  EXPECT_EQ(KeyOf(*texture), "\\cacheflake.bmp");
  fs::current_path("..");
  EXPECT_EQ(cache.entries.count, 3);
}

TEST_F(TextureCacheTest, ANameNoSourceHoldsFailsAndAddsNothing) {
  // An address no load could return, used only for comparison and never dereferenced: a failed
  // request must leave the output alone, not set it to null.
  Texture* untouched = reinterpret_cast<Texture*>(&cache);
  Texture* out = untouched;
  EXPECT_EQ(cache.FindOrLoad("no-such-texture.tex", &out), kFail);
  EXPECT_EQ(out, untouched);
  EXPECT_EQ(cache.entries.count, 0);
  EXPECT_EQ(cache.FindOrLoad(nullptr, &out), kNullPointer);
  EXPECT_EQ(cache.FindOrLoad("snow.bmp", nullptr), kNullPointer);
}

TEST_F(TextureCacheTest, RunningOutOfMemoryKeepsTheEntriesLoaded) {
  // Four loads bring the count up to the capacity, as checked below, so that growing the list is
  // among the allocations the fifth load can fail at.
  for (int i = 0; i < 4; ++i) {
    const std::string name = "t" + std::to_string(i) + ".bmp";
    WriteFile(name, Bitmap(1, 1, static_cast<std::uint8_t>(i)));
    Texture* t = nullptr;
    ASSERT_EQ(cache.FindOrLoad(name.c_str(), &t), kSuccess);
  }
  ASSERT_EQ(cache.entries.count, cache.entries.capacity) << "the next entry needs the list to grow";
  // The pointers are copied out because growing may move the items array; the textures they point
  // to must stay the same.
  std::vector<Texture*> before(cache.entries.items, cache.entries.items + cache.entries.count);

  // Fail each allocation of the next load in turn: every failure leaves the
  // cache as it was, and the load succeeds once memory suffices.
  WriteFile("next.bmp", Bitmap(1, 1, 9));
  bool loaded = false;
  // Each round allows one more allocation: 0 fails the first, 1 lets one through and fails the
  // second, and so on until the load gets all it needs. The bound of 50 only ends the loop if the
  // load never succeeds.
  for (int successes = 0; successes < 50 && !loaded; ++successes) {
    SCOPED_TRACE(successes);
    platform::testing::FailAllocationAfter(successes);
    Texture* t = nullptr;
    const ResultCode result = cache.FindOrLoad("next.bmp", &t);
    platform::testing::FailAllocationAfter(-1);
    if (result == kSuccess) {
      loaded = true;
      ASSERT_EQ(cache.entries.count, 5);
      EXPECT_EQ(cache.entries.items[4], t);
    } else {
      EXPECT_LT(result, 0);
      EXPECT_EQ(t, nullptr);
      ASSERT_EQ(cache.entries.count, 4);
    }
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(cache.entries.items[i], before[i]);
  }
  EXPECT_TRUE(loaded);

  platform::testing::FailAllocationAfter(0);
  Texture* none = nullptr;
  EXPECT_EQ(cache.FindOrLoad("t0.bmp", &none), kNothingToDo) << "finding needs no memory";
}

// The result speaks of the mesh, not of the cache: kNothingToDo means that texture 0 was already
// set or has no name, while a texture merely found in the cache still gives kSuccess.
TEST_F(TextureCacheTest, AttachMeshTextureSetsTextureZeroByName) {
  WriteFile("snow.bmp", Bitmap(2, 2, 0x11));
  Mesh mesh;
  ASSERT_EQ(mesh.SetTextureName("snow.bmp", 0), kSuccess);
  EXPECT_EQ(cache.AttachMeshTexture(&mesh), kSuccess);
  ASSERT_NE(mesh.GetTexture(0), nullptr);
  EXPECT_EQ(KeyOf(*mesh.GetTexture(0)), "snow.bmp");
  EXPECT_EQ(mesh.GetTexture(1), nullptr);
  // Already attached: nothing to do.
  EXPECT_EQ(cache.AttachMeshTexture(&mesh), kNothingToDo);
  EXPECT_EQ(cache.entries.count, 1);

  // Found in the cache counts as set too.
  Mesh twin;
  twin.SetTextureName("snow.bmp", 0);
  EXPECT_EQ(cache.AttachMeshTexture(&twin), kSuccess);
  EXPECT_EQ(twin.GetTexture(0), mesh.GetTexture(0));
  EXPECT_EQ(cache.entries.count, 1);

  Mesh unnamed;
  EXPECT_EQ(cache.AttachMeshTexture(&unnamed), kNothingToDo);
  EXPECT_EQ(unnamed.GetTexture(0), nullptr);

  // A 16-character name fills its field without a terminator.
  Mesh missing;
  // Cut to abcdefghijklmnop; code that took the field for a terminated string would read on into
  // what follows it.
  missing.SetTextureName("abcdefghijklmnop-and-more", 0);
  EXPECT_EQ(cache.AttachMeshTexture(&missing), kFail);
  EXPECT_EQ(missing.GetTexture(0), nullptr);
  EXPECT_EQ(cache.entries.count, 1);
  EXPECT_EQ(cache.AttachMeshTexture(nullptr), kNullPointer);
}

TEST_F(TextureCacheTest, TheDeviceHoldsTheCache) {
  WriteFile("snow.bmp", Bitmap(2, 2, 0x11));
  // No context is created here: loading and attaching work before the device has a window.
  GLDevice device;
  Texture* texture = nullptr;
  ASSERT_EQ(device.FindOrLoad("snow.bmp", &texture), kSuccess);
  EXPECT_EQ(device.textures.entries.count, 1);
  EXPECT_EQ(device.textures.entries.items[0], texture);
  Mesh mesh;
  mesh.SetTextureName("snow.bmp", 0);
  EXPECT_EQ(device.AttachMeshTexture(&mesh), kSuccess);
  EXPECT_EQ(mesh.GetTexture(0), texture);
}

}  // namespace
