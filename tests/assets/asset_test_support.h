#pragma once
// Helpers for the asset tests: images and containers built in memory,
// bitmap files written to a scratch folder.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/bytes.h"
#include "assets/serializable.h"
#include "tests/support/scratch_dir.h"

namespace asset_test {

using Bytes = std::vector<std::uint8_t>;

#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

inline void PutInt32(Bytes& b, std::int32_t v) {
  std::uint8_t p[4];
  WriteInt32(p, v);
  b.insert(b.end(), p, p + 4);
}
inline void PutUint16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutName(Bytes& b, const char* text) {
  char field[16] = {};
  for (std::size_t i = 0; i < sizeof field && text[i] != '\0'; ++i) field[i] = text[i];
  b.insert(b.end(), field, field + 16);
}

// The image an object writes, measured first.
inline Bytes ImageOf(Serializable& object) {
  std::int32_t size = 0;
  EXPECT_EQ(object.Serialize(true, nullptr, 0, &size, true), kSuccess);
  Bytes image(static_cast<std::size_t>(size));
  std::int32_t written = 0;
  EXPECT_EQ(object.Serialize(true, image.data(), static_cast<std::uint32_t>(image.size()), &written, false), kSuccess);
  EXPECT_EQ(written, size);
  return image;
}

inline ResultCode ReadImage(Serializable& object, Bytes image) {
  return object.Serialize(false, image.data(), static_cast<std::uint32_t>(image.size()), nullptr, false);
}

// A texture image with the given header fields and `pixelBytes` bytes
// 0, 1, 2, ... after it.
inline Bytes TextureImage(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel, std::size_t pixelBytes,
                          std::uint8_t version = 1, const char* name = "\\tex.bmp") {
  Bytes b = {'G', version};
  PutInt32(b, width);
  PutInt32(b, height);
  PutInt32(b, bytesPerPixel);
  PutName(b, name);
  for (std::size_t i = 0; i < pixelBytes; ++i) b.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  return b;
}

inline Bytes Compress(const Bytes& image) {
  uLongf size = compressBound(static_cast<uLong>(image.size()));
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, image.data(), static_cast<uLong>(image.size())), Z_OK);
  out.resize(size);
  return out;
}

// A container: header fields as given, then the payload (compressed with
// zlib's defaults unless `compressed` is 0).
inline Bytes Container(const Bytes& image, std::uint8_t compressed = 1, std::uint8_t headerSize = 8,
                       std::int64_t unpackedSize = -1) {
  Bytes b = {headerSize, 1, compressed, 0xCC};
  PutInt32(b, static_cast<std::int32_t>(unpackedSize < 0 ? static_cast<std::int64_t>(image.size()) : unpackedSize));
  while (b.size() < headerSize) b.push_back(0xEE);
  const Bytes payload = compressed ? Compress(image) : image;
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

// A Windows bitmap. Fields left at their defaults give a valid uncompressed
// bitmap of width x height pixels (bits 24 or 32) whose pixel (x, y), y
// counted from the bottom row of the picture, is PixelByte(x, y, c) in
// channel c.
struct Bmp {
  std::int32_t width = 4;
  std::int32_t height = 3;  // negative: rows stored top to bottom
  std::uint16_t bits = 24;
  std::uint16_t planes = 1;
  std::uint32_t compression = 0;
  std::uint32_t infoSize = 40;
  std::int64_t imageSize = -1;    // -1: the padded rows' size
  std::int64_t pixelOffset = -1;  // -1: right after the headers and the extra bytes
  std::uint32_t extraBytes = 0;   // colour table or masks between the headers and the rows
  std::uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};  // written when compression is 3
  std::int64_t truncateTo = -1;                                      // cut the file to this many bytes
  std::uint8_t seed = 0;                                             // varies the picture
  const char* signature = "BM";

  std::uint8_t PixelByte(std::int32_t x, std::int32_t y, int c) const {
    return static_cast<std::uint8_t>(seed + 31 * x + 17 * y + 5 * c + (c == 3 ? 100 : 0));
  }
  std::size_t RowBytes() const { return static_cast<std::size_t>(width) * (bits / 8); }
  std::size_t StoredRowBytes() const { return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4; }
  std::int32_t Rows() const { return height == INT32_MIN ? 0 : height < 0 ? -height : height; }

  Bytes Build() const {
    Bytes b;
    b.push_back(static_cast<std::uint8_t>(signature[0]));
    b.push_back(static_cast<std::uint8_t>(signature[1]));
    const std::uint32_t maskBytes = compression == 3 && infoSize == 40 ? 12 : 0;
    const std::uint32_t headersEnd = 14 + infoSize + maskBytes + extraBytes;
    const std::size_t stored = width > 0 ? StoredRowBytes() * static_cast<std::size_t>(Rows()) : 0;
    PutInt32(b, static_cast<std::int32_t>(headersEnd + stored));
    PutInt32(b, 0);
    PutInt32(b, static_cast<std::int32_t>(pixelOffset < 0 ? headersEnd : pixelOffset));
    // BITMAPINFOHEADER, then zero for the rest of a longer header.
    Bytes info;
    PutInt32(info, static_cast<std::int32_t>(infoSize));
    PutInt32(info, width);
    PutInt32(info, height);
    PutUint16(info, planes);
    PutUint16(info, bits);
    PutInt32(info, static_cast<std::int32_t>(compression));
    PutInt32(info, static_cast<std::int32_t>(imageSize < 0 ? stored : imageSize));
    PutInt32(info, 2835);
    PutInt32(info, 2835);
    PutInt32(info, 0);
    PutInt32(info, 0);
    info.resize(infoSize >= 40 ? infoSize : 40, 0);
    if (compression == 3 && infoSize >= 52) {
      for (int i = 0; i < 3; ++i) WriteInt32(info.data() + 40 + 4 * i, static_cast<std::int32_t>(masks[i]));
    }
    info.resize(infoSize);
    b.insert(b.end(), info.begin(), info.end());
    if (maskBytes) {
      for (int i = 0; i < 3; ++i) PutInt32(b, static_cast<std::int32_t>(masks[i]));
    }
    b.insert(b.end(), extraBytes, 0x77);
    if (pixelOffset >= 0)
      b.resize(static_cast<std::size_t>(pixelOffset) > b.size() ? static_cast<std::size_t>(pixelOffset) : b.size(),
               0x55);
    const bool cut = truncateTo >= 0;
    if (width > 0) {
      for (std::int32_t r = 0; r < Rows() && !(cut && b.size() >= static_cast<std::size_t>(truncateTo)); ++r) {
        // Stored row r shows picture row y.
        const std::int32_t y = height < 0 ? Rows() - 1 - r : r;
        for (std::int32_t x = 0; x < width; ++x) {
          for (int c = 0; c < bits / 8; ++c) b.push_back(PixelByte(x, y, c));
        }
        for (std::size_t p = RowBytes(); p < StoredRowBytes(); ++p) b.push_back(0xA5);
      }
    }
    if (cut) b.resize(static_cast<std::size_t>(truncateTo));
    return b;
  }

  // The tight bottom-up rows a texture holds for this picture.
  Bytes Tight() const {
    Bytes out;
    for (std::int32_t y = 0; y < Rows(); ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        for (int c = 0; c < bits / 8; ++c) out.push_back(PixelByte(x, y, c));
      }
    }
    return out;
  }
};

}  // namespace asset_test
