// frostel-render's animated PNG: a PNG reader shows its first frame, and its
// chunks are what an animation viewer walks (each checksum right, the
// sequence numbers in order, every frame's rows as given).
#include "tools/render/apng_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

std::uint32_t Get32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// A 3 x 2 frame of RGBA rows, bottom row first, every pixel different.
std::vector<std::uint8_t> Frame(std::uint8_t seed) {
  std::vector<std::uint8_t> rgba(3 * 2 * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(seed + 37 * i);
  return rgba;
}

// Pixel (x, y) of a frame, y counted from the top, as RGB.
void Pixel(const std::vector<std::uint8_t>& rgba, int x, int y, std::uint8_t out[3]) {
  const std::uint8_t* p = rgba.data() + ((1 - y) * 3 + x) * 4;
  for (int c = 0; c < 3; ++c) out[c] = p[c];
}

std::string TempPath() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/frostel-apng-test-" + std::to_string(::getpid()) + ".png";
}

TEST(ApngWriter, WritesFramesThatPngReadersAndAnimationViewersRead) {
  const std::string path = TempPath();
  const std::vector<std::uint8_t> frames[] = {Frame(1), Frame(90), Frame(200)};
  {
    ApngWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, 3, 2, 3, 40, error)) << error;
    for (const auto& f : frames) ASSERT_TRUE(writer.AddFrame(f.data()));
    EXPECT_FALSE(writer.AddFrame(frames[0].data())) << "no more frames than announced";
    ASSERT_TRUE(writer.Close());
  }

  // A plain PNG reader: the first frame.
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> first(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, first.data(), 0, nullptr)) << image.message;
  ASSERT_EQ(image.width, 3u);
  ASSERT_EQ(image.height, 2u);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      std::uint8_t want[3];
      Pixel(frames[0], x, y, want);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(first[(y * 3 + x) * 3 + c], want[c]) << x << ", " << y;
    }
  }

  // The chunks, one by one.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<std::uint8_t> bytes;
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(file);
  std::remove(path.c_str());
  ASSERT_GT(bytes.size(), 8u);
  std::vector<std::string> types;
  std::uint32_t sequence = 0;
  int frame = 0;
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = Get32(&bytes[at]);
    ASSERT_LE(at + 12 + length, bytes.size());
    const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    const std::uint8_t* data = &bytes[at + 8];
    const uLong crc = crc32(crc32(0L, &bytes[at + 4], 4), data, length);
    EXPECT_EQ(Get32(data + length), crc) << type;
    types.push_back(type);
    if (type == "acTL") {
      EXPECT_EQ(Get32(data), 3u) << "frames";
      EXPECT_EQ(Get32(data + 4), 0u) << "played forever";
    } else if (type == "fcTL") {
      EXPECT_EQ(Get32(data), sequence++);
      EXPECT_EQ(Get32(data + 4), 3u);
      EXPECT_EQ(Get32(data + 8), 2u);
      EXPECT_EQ((data[20] << 8) | data[21], 40) << "ms shown";
      EXPECT_EQ((data[22] << 8) | data[23], 1000);
    } else if (type == "IDAT" || type == "fdAT") {
      const std::uint8_t* packed = data;
      uLong packedSize = length;
      if (type == "fdAT") {
        EXPECT_EQ(Get32(data), sequence++);
        packed += 4;
        packedSize -= 4;
      }
      std::vector<std::uint8_t> raw(2 * (1 + 9));
      uLongf rawSize = raw.size();
      ASSERT_EQ(uncompress(raw.data(), &rawSize, packed, packedSize), Z_OK) << type;
      ASSERT_EQ(rawSize, raw.size());
      // Rows filtered "Up": each byte the difference to the row above.
      for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(raw[y * 10], 2);
        for (int x = 0; x < 3; ++x) {
          std::uint8_t want[3], above[3] = {0, 0, 0};
          Pixel(frames[frame], x, y, want);
          if (y > 0) Pixel(frames[frame], x, y - 1, above);
          for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(static_cast<std::uint8_t>(raw[y * 10 + 1 + 3 * x + c] + above[c]), want[c]) << frame;
          }
        }
      }
      ++frame;
    }
    at += 12 + length;
  }
  const std::vector<std::string> expected = {"IHDR", "acTL", "fcTL", "IDAT", "fcTL", "fdAT", "fcTL", "fdAT", "IEND"};
  EXPECT_EQ(types, expected);
}

TEST(ApngWriter, RefusesWhatItCannotWrite) {
  std::string error;
  for (const auto& [width, height, frames, delay] : std::vector<std::tuple<int, int, int, int>>{
           {0, 2, 1, 40}, {3, 16385, 1, 40}, {3, 2, 0, 40}, {3, 2, 1, 0}, {3, 2, 1, 65536}}) {
    ApngWriter writer;
    EXPECT_FALSE(writer.Open(TempPath(), width, height, frames, delay, error)) << width << " x " << height;
    EXPECT_FALSE(error.empty());
  }
  ApngWriter nowhere;
  EXPECT_FALSE(nowhere.Open("/nonexistent-folder/x.png", 3, 2, 1, 40, error));
  EXPECT_FALSE(nowhere.AddFrame(Frame(1).data()));
  EXPECT_FALSE(nowhere.Close());
  // A file closed before its last frame is no whole animation.
  const std::string path = TempPath();
  ApngWriter shortOne;
  ASSERT_TRUE(shortOne.Open(path, 3, 2, 2, 40, error)) << error;
  ASSERT_TRUE(shortOne.AddFrame(Frame(1).data()));
  EXPECT_FALSE(shortOne.Close());
  std::remove(path.c_str());
}

}  // namespace
