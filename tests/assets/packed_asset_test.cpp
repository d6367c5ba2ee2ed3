/*
 * Exercises unpacking of asset containers from memory, from a file and from resources embedded in
 * the test executable. The tests build a container around an image, damage or resize one part of
 * it, and compare the result code with the expected one. A recording target shows which bytes come
 * out of the unpacking, while real textures and meshes show that the target itself accepts or
 * refuses the image. Allocation failures are armed through process-wide state in the platform
 * layer, so a test that arms one has to disarm it before the next step.
 */
#include "assets/packed_asset.h"

#include <gtest/gtest.h>

#include <string>

#include "asset_test_support.h"
#include "assets/mesh.h"
#include "assets/texture.h"
#include "platform/memory.h"

namespace {

using asset_test::Bytes;
using asset_test::Container;
using asset_test::TextureImage;

// Records what UnpackAsset hands over.
class Recorder final : public Serializable {
 public:
  Bytes seen;
  // Kept apart from the bytes, because an empty hand-over would leave them looking the same as no
  // call.
  bool called = false;
  // Accepts whatever it is given and ignores the size pointer, so a failure code seen by a test
  // comes from the unpacking and not from the target.
  ResultCode Serialize(bool write, std::uint8_t* buffer, std::uint32_t bufferSize, std::int32_t*, bool) override {
    EXPECT_FALSE(write);
    called = true;
    seen.assign(buffer, buffer + bufferSize);
    return kSuccess;
  }
};

Bytes SkyImage() { return TextureImage(128, 128, 3, 49152, 1, "\\sky.bmp"); }

ResultCode Unpack(Serializable& target, const Bytes& container) {
  return UnpackAsset(&target, container.data(), static_cast<std::uint32_t>(container.size()));
}

TEST(PackedAsset, SkySizedContainerUnpacksToItsTexture) {
  const Bytes container = Container(SkyImage());
  ASSERT_GE(container.size(), 10u);
  EXPECT_EQ(container[0], 0x08);
  EXPECT_EQ(container[8], 0x78);  // zlib, default compression
  EXPECT_EQ(container[9], 0x9C);
  // The image is a 30-byte texture header plus 128 * 128 * 3 = 49152 pixel bytes, which makes
  // 49182.
  EXPECT_EQ(ReadUint32(container.data() + 4), 49182u);
  Recorder recorder;
  ASSERT_EQ(Unpack(recorder, container), kSuccess);
  EXPECT_EQ(recorder.seen, SkyImage());

  Texture sky;
  ASSERT_EQ(Unpack(sky, container), kSuccess);
  EXPECT_EQ(sky.width, 128);
  EXPECT_EQ(sky.height, 128);
  EXPECT_EQ(sky.bytesPerPixel, 3);
  EXPECT_EQ(asset_test::ImageOf(sky), SkyImage());
}

TEST(PackedAsset, PayloadPlacementAndSizes) {
  const Bytes image = TextureImage(3, 2, 4, 24);
  // The cases share one image of 30 + 24 = 54 bytes. A stored payload ignores unpackedSize, even
  // 0xDEADBEEF or 0. For a compressed one the field is an upper bound: with 1054 announced, the
  // target still receives 54 bytes.
  struct Case {
    const char* what;
    Bytes container;
  } cases[] = {
      {"compressed 0 hands the payload over as is", Container(image, 0, 8, 0xDEADBEEF)},
      {"compressed 0, headerSize 12", Container(image, 0, 12, 0)},
      {"any non-zero compressed byte means zlib", Container(image, 0x80)},
      {"headerSize 20 moves the payload", Container(image, 1, 20)},
      {"unpackedSize above the real size", Container(image, 1, 8, static_cast<std::int64_t>(image.size()) + 1000)},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    EXPECT_EQ(Unpack(recorder, c.container), kSuccess) << c.what;
    EXPECT_EQ(recorder.seen, image) << c.what;  // exactly the image, with its own length
  }
}

// The result code tells two stages apart. A header size below 8 or beyond the container gives
// kFail; a header that fits but whose payload does not unpack gives kInvalidArg. A header size
// equal to the container length belongs to the second group, since it leaves an empty stream.
TEST(PackedAsset, DamagedContainersAreRefusedWithoutReachingTheTarget) {
  const Bytes image = TextureImage(16, 16, 3, 768);
  const Bytes good = Container(image);
  Bytes flipped = good;
  // Byte 20 lies behind the 8-byte header and the two zlib header bytes, so the damage is in the
  // compressed data itself.
  flipped[20] ^= 0x5A;
  Bytes badChecksum = good;
  ASSERT_GT(badChecksum.size(), 20u);
  // A zlib stream ends in a four-byte checksum, so here the data still decodes and the mismatch
  // shows at the very end.
  badChecksum[badChecksum.size() - 1] ^= 1;
  Bytes badZlibHeader = good;
  // The low four bits of the first zlib byte name the method: 8 is deflate, and 0x12 carries 2.
  badZlibHeader[8] = 0x12;
  struct Case {
    const char* what;
    Bytes container;
    ResultCode expected;
  } cases[] = {
      {"one byte", Bytes{8}, kFail},
      {"shorter than the header", Bytes(good.begin(), good.begin() + 7), kFail},
      {"header only, compressed", Bytes(good.begin(), good.begin() + 8), kInvalidArg},
      {"headerSize past the end",
       [] {
         // A 42-byte image keeps the container far below 255 bytes, so 0xFF points past its end.
         // The next case needs this too, because there the whole length has to fit into the single
         // header size byte.
         Bytes b = Container(TextureImage(2, 2, 3, 12));
         b[0] = 0xFF;
         return b;
       }(),
       kFail},
      {"headerSize at the end",
       [] {
         Bytes b = Container(TextureImage(2, 2, 3, 12));
         b[0] = static_cast<std::uint8_t>(b.size());
         return b;
       }(),
       kInvalidArg},
      {"headerSize past the end, stored",
       [&] {
         Bytes b = Container(image, 0);
         b[0] = 0xF0;
         // The header size of 240 now lies beyond the 100 bytes that remain, and without
         // compression no zlib error could catch it later.
         b.resize(100);
         return b;
       }(),
       kFail},
      {"headerSize inside the header",
       [&] {
         Bytes b = good;
         b[0] = 4;
         return b;
       }(),
       kFail},
      {"unpackedSize too small", Container(image, 1, 8, static_cast<std::int64_t>(image.size()) - 1), kInvalidArg},
      {"unpackedSize 0", Container(image, 1, 8, 0), kInvalidArg},
      {"unpackedSize 0xFFFFFFFF", Container(image, 1, 8, 0xFFFFFFFF), kInvalidArg},
      {"unpackedSize past the cap", Container(image, 1, 8, kMaxUnpackedBytes + 1LL), kInvalidArg},
      {"unpackedSize no deflate stream this short can reach", Container(image, 1, 8, 40000000), kInvalidArg},
      {"stream cut short", Bytes(good.begin(), good.end() - 10), kInvalidArg},
      {"stream without its checksum", Bytes(good.begin(), good.end() - 4), kInvalidArg},
      {"damaged stream", flipped, kInvalidArg},
      {"wrong checksum", badChecksum, kInvalidArg},
      {"not a zlib stream", badZlibHeader, kInvalidArg},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    // No case may even ask for memory it cannot justify: the one allocation
    // allowed is the image block of a plausible unpackedSize.
    EXPECT_EQ(Unpack(recorder, c.container), c.expected) << c.what;
    EXPECT_FALSE(recorder.called) << c.what;
  }
  EXPECT_EQ(UnpackAsset(nullptr, good.data(), 100), kNullPointer);
  Recorder recorder;
  EXPECT_EQ(UnpackAsset(&recorder, nullptr, 100), kNullPointer);
}

TEST(PackedAsset, ImpossibleSizesAreRefusedBeforeAnyAllocation) {
  const Bytes image = TextureImage(4, 4, 3, 48);
  // Deflate expands by roughly 1032 to 1 at most. The image has 78 bytes, so its stream of under
  // 100 bytes cannot reach 30000000, and the size can be refused from the lengths alone.
  for (std::int64_t unpacked :
       {std::int64_t{0}, std::int64_t{0xFFFFFFFF}, std::int64_t{kMaxUnpackedBytes} + 1, std::int64_t{30000000}}) {
    Recorder recorder;
    platform::testing::FailAllocationAfter(0);  // an attempt would show as kOutOfMemory
    // The container is built with the failure already armed, so the helper must not draw on the
    // platform allocator.
    EXPECT_EQ(Unpack(recorder, Container(image, 1, 8, unpacked)), kInvalidArg) << unpacked;
    platform::testing::FailAllocationAfter(-1);
  }
}

TEST(PackedAsset, ImageBlockAllocationFailure) {
  Recorder recorder;
  platform::testing::FailAllocationAfter(0);
  EXPECT_EQ(Unpack(recorder, Container(SkyImage())), kOutOfMemory);
  platform::testing::FailAllocationAfter(-1);
  EXPECT_FALSE(recorder.called);
}

TEST(PackedAsset, TargetDecidesTheKind) {
  Mesh mesh;
  mesh.primitiveType = PrimitiveType::Points;
  mesh.vertexFormat = VertexFormat::Position;
  ASSERT_EQ(mesh.SetGeometry(1, 1), kSuccess);
  mesh.vertices.items[0] = mesh.vertices.items[1] = mesh.vertices.items[2] = 2.0f;
  mesh.indices.items[0] = 0;
  const Bytes before = asset_test::ImageOf(mesh);
  // The container does not reject the mismatch itself: the mesh reads the texture image, refuses
  // it, and its kFail is passed on with the geometry untouched.
  EXPECT_EQ(Unpack(mesh, Container(SkyImage())), kFail);
  EXPECT_EQ(asset_test::ImageOf(mesh), before);

  Texture texture;
  EXPECT_EQ(Unpack(texture, Container(before)), kFail);
  Mesh copy;
  EXPECT_EQ(Unpack(copy, Container(before)), kSuccess);
  EXPECT_EQ(asset_test::ImageOf(copy), before);
  // A stored payload shorter than the image it starts.
  EXPECT_EQ(Unpack(copy, Container(Bytes(before.begin(), before.end() - 1), 0)), kFail);
}

TEST(PackedFile, LoadsAContainerFileWhole) {
  ScratchDir dir;
  asset_test::WriteFile(dir.File("sky.tex"), Container(SkyImage()));
  Texture sky;
  ASSERT_EQ(LoadPackedFile(&sky, dir.File("sky.tex").c_str()), kSuccess);
  EXPECT_EQ(asset_test::ImageOf(sky), SkyImage());

  asset_test::WriteFile(dir.File("empty.tex"), Bytes{});
  const Bytes whole = Container(SkyImage());
  // Thirty bytes keep the 8-byte header whole and cut the stream after 22, hence kInvalidArg where
  // the empty file gives kFail.
  asset_test::WriteFile(dir.File("cut.tex"), Bytes(whole.begin(), whole.begin() + 30));
  struct Case {
    const char* what;
    std::string path;
    ResultCode expected;
  } cases[] = {
      {"missing", dir.File("none.tex"), kFail},
      {"a folder", dir.Path(), kFail},
      {"empty file", dir.File("empty.tex"), kFail},
      {"cut short", dir.File("cut.tex"), kInvalidArg},
  };
  for (const Case& c : cases) {
    Texture t;
    EXPECT_EQ(LoadPackedFile(&t, c.path.c_str()), c.expected) << c.what;
    EXPECT_EQ(t.pixels, nullptr) << c.what;
  }
  Texture t;
  EXPECT_EQ(LoadPackedFile(&t, nullptr), kNullPointer);
  platform::testing::FailAllocationAfter(0);
  EXPECT_EQ(LoadPackedFile(&t, dir.File("sky.tex").c_str()), kOutOfMemory);
  platform::testing::FailAllocationAfter(-1);
  EXPECT_EQ(t.pixels, nullptr);
}

// The test executable embeds the containers of tests/fixtures/assets.
TEST(PackedResource, NamesMatchWithoutCase) {
  for (const char* name : {"TINY.TEX", "tiny.tex", "Tiny.Tex"}) {
    Texture t;
    ASSERT_EQ(LoadPackedResource(&t, name), kSuccess) << name;
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 2);
    EXPECT_EQ(t.bytesPerPixel, 3);
    EXPECT_EQ(std::string(t.fileName), "\\tiny.bmp");
    ASSERT_NE(t.pixels, nullptr);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(t.pixels[i], i);
  }
  Mesh m;
  ASSERT_EQ(LoadPackedResource(&m, "tiny.msh"), kSuccess);
  EXPECT_EQ(m.primitiveType, PrimitiveType::Triangles);
  EXPECT_EQ(m.VertexCount(), 3);
  EXPECT_EQ(m.indices.count, 3);
}

TEST(PackedResource, MissingWrongKindAndDamagedResources) {
  struct Case {
    const char* name;
    bool mesh;
    ResultCode expected;
  } cases[] = {
      {"none.tex", false, kFail},          {"tiny", false, kFail}, {"", false, kFail},
      {"tiny.tex", true, kFail},   // a texture into a mesh: the next source is tried
      {"tiny.msh", false, kFail},  // and the other way round
      {"damaged.tex", false, kInvalidArg},
  };
  for (const Case& c : cases) {
    Texture t;
    Mesh m;
    // Both arms are cast because Mesh* and Texture* have no common type that the conditional
    // operator could pick.
    Serializable* target = c.mesh ? static_cast<Serializable*>(&m) : static_cast<Serializable*>(&t);
    EXPECT_EQ(LoadPackedResource(target, c.name), c.expected) << c.name;
    EXPECT_EQ(t.pixels, nullptr);
    EXPECT_EQ(m.vertices.count, 0);
  }
  Texture t;
  EXPECT_EQ(LoadPackedResource(&t, nullptr), kNullPointer);
  EXPECT_EQ(LoadPackedResource(nullptr, "tiny.tex"), kNullPointer);
}

}  // namespace
