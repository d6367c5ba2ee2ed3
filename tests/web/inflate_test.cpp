// The web build's inflater against zlib: what zlib compresses it inflates
// to the same bytes, the built-in assets included; damaged, cut and
// oversized streams give an error without reading or writing past either
// buffer (the sanitizer build checks that part).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "web/inflate/inflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Compress(const Bytes& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level), Z_OK);
  out.resize(size);
  return out;
}

inflater::Status Inflate(const Bytes& stream, std::size_t room, Bytes& out) {
  out.assign(room, 0);
  std::size_t written = 0;
  const inflater::Status s = inflater::InflateZlib(out.data(), out.size(), stream.data(), stream.size(), &written);
  EXPECT_LE(written, room);
  out.resize(written);
  return s;
}

Bytes Sample(const std::string& kind, std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(size) * 7919u + static_cast<unsigned>(kind.size()));
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) {
    if (kind == "noise") data[i] = static_cast<std::uint8_t>(random());
    if (kind == "text") data[i] = static_cast<std::uint8_t>("snow falls softly "[i % 18]);
    if (kind == "runs") data[i] = static_cast<std::uint8_t>((i / 300) % 3 == 0 ? 0 : random() % 4);
  }
  return data;
}

TEST(Inflate, InflatesWhatZlibCompressesAtEveryLevel) {
  // Level 0 gives stored blocks, 1 mostly fixed codes, 9 dynamic codes;
  // long inputs span several blocks and distances up to the whole window.
  for (const std::string kind : {"noise", "text", "runs"}) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{70000}, std::size_t{300000}}) {
      const Bytes data = Sample(kind, size);
      for (const int level : {0, 1, 6, 9}) {
        Bytes out;
        EXPECT_EQ(Inflate(Compress(data, level), size, out), inflater::Status::Ok)
            << kind << " " << size << " level " << level;
        EXPECT_EQ(out, data) << kind << " " << size << " level " << level;
      }
    }
  }
}

TEST(Inflate, InflatesTheBuiltInAssetsAsZlibDoes) {
  for (const char* name : {"FONT1-A.TEX", "SKY.TEX", "SNOWFLAKE1.TEX", "SNOWFLAKE7.TEX", "SF10.MSH", "SF10.TEX",
                           "SF14.MSH", "SF15.MSH", "SNOWFLAKE9.MSH"}) {
    std::ifstream file(std::string(FROSTEL_RESOURCES_DIR) + "/" + name, std::ios::binary);
    const Bytes packed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(packed.size(), 8u) << name;
    // The container: header size, ..., the unpacked size at byte 4.
    const std::size_t header = packed[0];
    const std::size_t unpacked = packed[4] | (packed[5] << 8) | (packed[6] << 16) | (packed[7] << 24);
    const Bytes stream(packed.begin() + static_cast<std::ptrdiff_t>(header), packed.end());
    Bytes expected(unpacked);
    uLongf expectedSize = static_cast<uLongf>(unpacked);
    ASSERT_EQ(uncompress(expected.data(), &expectedSize, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
    expected.resize(expectedSize);
    Bytes out;
    EXPECT_EQ(Inflate(stream, unpacked, out), inflater::Status::Ok) << name;
    EXPECT_EQ(out, expected) << name;
  }
}

TEST(Inflate, ATooSmallBufferIsFullNotOverrun) {
  const Bytes data = Sample("text", 5000);
  for (const int level : {0, 9}) {
    const Bytes stream = Compress(data, level);
    for (const std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{4999}}) {
      Bytes out;
      EXPECT_EQ(Inflate(stream, room, out), inflater::Status::OutputFull) << room;
      EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin())) << "what was written is the start";
    }
  }
}

TEST(Inflate, DamagedAndCutStreamsAreRefused) {
  const Bytes data = Sample("runs", 20000);
  for (const int level : {0, 1, 9}) {
    const Bytes stream = Compress(data, level);
    // Every cut: a stream that ends early is damaged, never a success.
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
      Bytes out;
      const Bytes part(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_EQ(Inflate(part, data.size(), out), inflater::Status::Damaged) << "cut at " << cut;
    }
    // Flipped bits: refused (the checksum catches the rest), or a success
    // only where zlib also succeeds with the same bytes.
    for (std::size_t i = 0; i < stream.size(); i += 7) {
      Bytes damaged = stream;
      damaged[i] ^= static_cast<std::uint8_t>(1u << (i % 8));
      Bytes out;
      const inflater::Status s = Inflate(damaged, data.size() + 100, out);
      Bytes theirs(data.size() + 100);
      uLongf size = static_cast<uLongf>(theirs.size());
      const int z = uncompress(theirs.data(), &size, damaged.data(), static_cast<uLong>(damaged.size()));
      EXPECT_EQ(s == inflater::Status::Ok, z == Z_OK) << "byte " << i;
      if (s == inflater::Status::Ok && z == Z_OK) {
        theirs.resize(size);
        EXPECT_EQ(out, theirs);
      }
    }
  }
}

TEST(Inflate, RefusesWhatIsNoZlibStream) {
  struct Case {
    const char* name;
    Bytes stream;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {0x78}},
      {"not deflate", {0x79, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
      {"check bits wrong", {0x78, 0x9D, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
      {"preset dictionary", {0x78, 0xBB, 0x00, 0x00, 0x00, 0x01}},
      {"reserved block type", {0x78, 0x9C, 0x07, 0x00, 0x00, 0x00, 0x00, 0x01}},
      {"stored length check wrong", {0x78, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x41, 0x00, 0x42, 0x00, 0x42}},
      {"distance before the start", {0x78, 0x9C, 0x63, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01}},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(Inflate(c.stream, 64, out), inflater::Status::Damaged) << c.name;
  }
  // The smallest good stream: an empty stored block.
  Bytes out;
  EXPECT_EQ(Inflate({0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01}, 0, out), inflater::Status::Ok);
}

}  // namespace
