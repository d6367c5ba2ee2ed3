// Damaged asset files through every reader that takes them: array, texture
// and mesh images, packed containers read from disk, bitmaps and their alpha
// companions. A refused file leaves the object as it was (a bitmap import
// leaves it empty), and no refusal costs an allocation the bytes cannot
// justify. Each fixture is described in tests/fixtures/malformed/
// make_fixtures.py; the asset tests (tests/assets/) cover the same readers
// case by case in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "assets/mesh.h"
#include "assets/packed_asset.h"
#include "assets/serial_array.h"
#include "assets/texture.h"
#include "platform/memory.h"
#include "tests/malformed/malformed_support.h"
#include "tests/support/sentinel_assets.h"

using malformed::Bytes;
using malformed::Fixture;
using malformed::ReadFixture;

namespace {

// The expected values are those sentinel::Make puts in, so the two must change together. A 1 x 2
// image at 3 bytes per pixel has 6 bytes, and pixels[5] is the last of them. A failed ASSERT
// returns from this helper but not from the test that called it.
void ExpectLoaded(const Texture& t, const std::string& what) {
  EXPECT_EQ(t.width, 1) << what;
  EXPECT_EQ(t.height, 2) << what;
  EXPECT_EQ(t.bytesPerPixel, 3) << what;
  ASSERT_NE(t.pixels, nullptr) << what;
  EXPECT_EQ(t.pixels[5], 0xA5) << what;
  EXPECT_EQ(t.glName, 77u) << what;
  EXPECT_FALSE(t.dirty) << what;
  EXPECT_STREQ(t.fileName, sentinel::kName) << what;
}

// Three floats at 3 per vertex make one vertex, so 0 is the one index that is in range. The counts
// are asserted before the items are read, so a mesh that was emptied fails here without an access
// through its arrays.
void ExpectLoaded(const Mesh& m, const std::string& what) {
  EXPECT_EQ(m.primitiveType, PrimitiveType::Points) << what;
  EXPECT_EQ(m.vertexFormat, VertexFormat::Position) << what;
  EXPECT_EQ(m.floatsPerVertex, 3) << what;
  ASSERT_EQ(m.vertices.count, 3) << what;
  EXPECT_EQ(m.vertices.items[2], 0.5f) << what;
  ASSERT_EQ(m.indices.count, 1) << what;
  EXPECT_EQ(m.indices.items[0], 0u) << what;
  EXPECT_STREQ(m.textureNames[0], sentinel::kName) << what;
}

// The image is taken by value, so the caller's copy is unchanged and can be packed by Stored
// afterwards. Callers that do not check the number of bytes read leave consumed null.
ResultCode Read(Serializable& object, Bytes bytes, std::int32_t* consumed = nullptr) {
  return object.Serialize(false, bytes.data(), static_cast<std::uint32_t>(bytes.size()), consumed, false);
}

// The image inside a container that stores it uncompressed.
Bytes Stored(const Bytes& image) {
  // Eight header bytes come first, then the image unchanged: an image of 30 bytes gives a
  // container of 38. Header bytes not set below stay zero.
  Bytes b(8 + image.size(), 0);
  b[0] = 8;
  b[1] = 1;
  b[3] = 0xCC;
  std::copy(image.begin(), image.end(), b.begin() + 8);
  return b;
}

TEST(MalformedArray, RefusedImagesLeaveTheArrayAsItWas) {
  for (const char* name : {"array_short_header.arr", "array_count_above_capacity.arr", "array_count_past_end.arr",
                           "array_negative_count.arr", "array_capacity_wraps.arr", "array_capacity_huge.arr"}) {
    SerialArray<float> a;
    for (int i = 0; i < 3; ++i) a.Append(static_cast<float>(i));
    // Comparing the address as well as the contents also catches a reader that frees the block and
    // builds an equal one.
    const float* items = a.items;
    // Starting from 0, the check below fails if a refused read reports the part it got through
    // before it gave up.
    std::int32_t consumed = 0;
    EXPECT_EQ(Read(a, ReadFixture(name), &consumed), kFail) << name;
    EXPECT_EQ(consumed, 0) << name;
    EXPECT_EQ(a.items, items) << name;
    EXPECT_EQ(a.count, 3) << name;
    EXPECT_EQ(a.capacity, 4) << name;
    EXPECT_EQ(a.items[2], 2.0f) << name;
  }
}

TEST(MalformedArray, CapacityAboveTheBoundIsRefusedBeforeAnyAllocation) {
  // Reading a refused image allocates nothing: an attempt would fail here
  // and show as kOutOfMemory.
  for (const char* name : {"array_capacity_wraps.arr", "array_capacity_huge.arr"}) {
    SerialArray<std::uint32_t> a;
    // From here no allocation succeeds. ReadFixture runs under this limit too, so the test relies
    // on Bytes not drawing on the counted allocator.
    platform::testing::FailAllocationAfter(0);
    EXPECT_EQ(Read(a, ReadFixture(name)), kFail) << name;
    // The limit outlives the array, so it has to be lifted before the next round or test. The
    // check above is an EXPECT, which carries on to this line even when it fails.
    platform::testing::FailAllocationAfter(-1);
  }
}

// Such an image counts as a valid empty array and not as damage: the read succeeds, and the
// element appended beforehand is gone.
TEST(MalformedArray, ACapacityOfZeroOrLessCarriesNoElements) {
  SerialArray<float> a;
  a.Append(9.0f);
  std::int32_t consumed = 0;
  EXPECT_EQ(Read(a, ReadFixture("array_negative_capacity.arr"), &consumed), kSuccess);
  EXPECT_EQ(consumed, 12);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.items, nullptr);
}

// A stored step that cannot be used is replaced by 4 when the array next grows, not when it is
// read. Each expected capacity is therefore the count read plus 4: 1 gives 5, 2 gives 6 and 0
// gives 4.
TEST(MalformedArray, DamagedGrowStepsStillGrowByAFewElements) {
  struct Case {
    const char* name;
    std::int32_t countRead;
    std::int32_t capacityAfterOneAppend;
  } cases[] = {
      {"array_grow_step_zero.arr", 1, 5},
      {"array_grow_step_negative.arr", 2, 6},
      // Fuzzing found this one: the first append asked for 0xF1F1F1 floats.
      {"array_grow_step_huge.arr", 0, 4},
  };
  for (const Case& c : cases) {
    SerialArray<float> a;
    ASSERT_EQ(Read(a, ReadFixture(c.name)), kSuccess) << c.name;
    EXPECT_EQ(a.count, c.countRead) << c.name;
    a.Append(42.0f);
    EXPECT_EQ(a.capacity, c.capacityAfterOneAppend) << c.name;
    ASSERT_EQ(a.count, c.countRead + 1) << c.name;
    EXPECT_EQ(a.items[c.countRead], 42.0f) << c.name;
    // The huge-step image holds no elements, so there items[0] is the 42 just appended.
    if (c.countRead > 0) {
      EXPECT_EQ(a.items[0], 1.5f) << c.name;
    }
    // Twenty more appends show that the replacement step holds for later growth too. From a count
    // of 1 the array ends with 22 elements and may have room for 26 at most; doubling from 5 would
    // reach 40 and fail.
    for (int i = 0; i < 20; ++i) a.Append(static_cast<float>(i));
    EXPECT_EQ(a.count, c.countRead + 21) << c.name;
    EXPECT_LE(a.capacity, c.countRead + 21 + 4) << c.name;
  }
}

// The bound applies to bytes, not elements. The step 0xF1F1F1 is 15,856,113 elements: that many
// bytes here, but 63,424,452 bytes as floats, which is why the test above expects the small step
// for the same file.
TEST(MalformedArray, AGrowStepThatFitsTheBoundIsKept) {
  // The same image read as bytes asks for 15.8 MB: within the bound, so the
  // stored step is used as it stands.
  SerialArray<std::uint8_t> a;
  ASSERT_EQ(Read(a, ReadFixture("array_grow_step_huge.arr")), kSuccess);
  a.Append(1);
  EXPECT_EQ(a.capacity, 0x00F1F1F1);
  EXPECT_EQ(a.count, 1);
}

// An image with depth 0 does not belong in this list, however large its sides: it reads
// successfully as an empty texture, as a test below shows.
const char* const kRefusedTextureImages[] = {
    "texture_short_header.img",       "texture_version_2.img",      "texture_size_wraps_to_zero.img",
    "texture_size_wraps_to_four.img", "texture_height_int_min.img", "texture_negative_width.img",
    "texture_pixels_past_end.img",    "texture_depth_2.img",        "texture_depth_negative.img",
};

TEST(MalformedTexture, RefusedImagesLeaveTheTextureAsItWas) {
  for (const char* name : kRefusedTextureImages) {
    const Bytes image = ReadFixture(name);
    Texture t;
    sentinel::Make(t);
    EXPECT_EQ(Read(t, image), kFail) << name;
    ExpectLoaded(t, name);
    // The same image inside a stored container.
    const Bytes container = Stored(image);
    // A second object keeps the two paths apart, so harm done by the direct read cannot show up as
    // a failure of the packed one.
    Texture u;
    sentinel::Make(u);
    // The container itself is sound, so the code expected is the image reader's own kFail, passed
    // on by UnpackAsset, and not the kInvalidArg of a bad container.
    EXPECT_EQ(UnpackAsset(&u, container.data(), static_cast<std::uint32_t>(container.size())), kFail) << name;
    ExpectLoaded(u, std::string(name) + " (packed)");
  }
}

// A size product cut to 32 bits can look tiny: 0x40000000 x 4 is 2^32, which becomes 0. The result
// has to be kFail; kOutOfMemory would mean that the reader had already tried to allocate.
TEST(MalformedTexture, WrappingSizesAskForNoMemory) {
  for (const char* name : {"texture_size_wraps_to_zero.img", "texture_size_wraps_to_four.img"}) {
    Texture t;
    platform::testing::FailAllocationAfter(0);
    EXPECT_EQ(Read(t, ReadFixture(name)), kFail) << name;
    platform::testing::FailAllocationAfter(-1);
  }
}

// With a depth of 0 the product is 0 whatever the sides are, so nothing is missing from the file
// and the read succeeds with the huge sides kept.
TEST(MalformedTexture, HugeSizesWithDepthZeroReadAsAnEmptyTexture) {
  Texture t;
  sentinel::Make(t);
  std::int32_t consumed = 0;
  ASSERT_EQ(Read(t, ReadFixture("texture_depth_0_huge.img"), &consumed), kSuccess);
  EXPECT_EQ(consumed, 30);
  EXPECT_EQ(t.width, 20053);
  EXPECT_EQ(t.height, 0x40000000);
  EXPECT_EQ(t.bytesPerPixel, 0);
  EXPECT_EQ(t.PixelBytes(), 0u);
  // A successful read resets what a refused one keeps: the sentinel's name 77 becomes 0 and dirty
  // is set.
  EXPECT_EQ(t.glName, 0u);
  EXPECT_TRUE(t.dirty);
}

TEST(MalformedMesh, RefusedImagesLeaveTheMeshAsItWas) {
  for (const char* name :
       {"mesh_index_past_vertices.img", "mesh_index_max.img", "mesh_partial_vertex.img",
        "mesh_floats_per_vertex_lies.img", "mesh_unknown_type.img", "mesh_negative_format.img",
        "mesh_vertices_without_format.img", "mesh_index_count_above_capacity.img", "mesh_face_normals_past_end.img",
        "mesh_vertex_capacity_wraps.img", "mesh_arrays_missing.img"}) {
    const Bytes image = ReadFixture(name);
    Mesh m;
    // Unlike the texture's, this setup can fail, and without it the comparison with the sentinel
    // would mean nothing.
    ASSERT_TRUE(sentinel::Make(m));
    std::int32_t consumed = 0;
    EXPECT_EQ(Read(m, image, &consumed), kFail) << name;
    EXPECT_EQ(consumed, 0) << name;
    ExpectLoaded(m, name);
    const Bytes container = Stored(image);
    Mesh n;
    ASSERT_TRUE(sentinel::Make(n));
    EXPECT_EQ(UnpackAsset(&n, container.data(), static_cast<std::uint32_t>(container.size())), kFail) << name;
    ExpectLoaded(n, std::string(name) + " (packed)");
  }
}

// The type may be set while the format is None as long as there are no vertices or indices. The
// refused list above has the opposite case, vertices without a format.
TEST(MalformedMesh, ATypeWithoutAFormatReadsOnlyWithoutData) {
  Mesh m;
  ASSERT_TRUE(sentinel::Make(m));
  ASSERT_EQ(Read(m, ReadFixture("mesh_type_without_format.img")), kSuccess);
  EXPECT_EQ(m.primitiveType, PrimitiveType::Triangles);
  EXPECT_EQ(m.vertexFormat, VertexFormat::None);
  EXPECT_EQ(m.vertices.count, 0);
  EXPECT_EQ(m.indices.count, 0);
  EXPECT_EQ(m.VertexCount(), 0);
}

// The expected code tells which stage refused the file: kInvalidArg for the unpacked size or the
// compressed stream, kFail for a short file, a bad header size or the image inside.
TEST(MalformedPacked, DamagedContainerFilesAreRefusedAndLeaveTheTarget) {
  struct Case {
    const char* name;
    ResultCode expected;
  } cases[] = {
      {"packed_empty.tex", kFail},
      {"packed_short.tex", kFail},
      {"packed_header_size_inside_header.tex", kFail},
      {"packed_header_size_past_end.tex", kFail},
      {"packed_unpacked_size_0.tex", kInvalidArg},
      {"packed_unpacked_size_max.tex", kInvalidArg},
      {"packed_unpacked_size_too_small.tex", kInvalidArg},
      {"packed_unpacked_size_beyond_ratio.tex", kInvalidArg},
      {"packed_not_zlib.tex", kInvalidArg},
      {"packed_stream_cut.tex", kInvalidArg},
      {"packed_output_shorter_cut_image.tex", kFail},
      {"packed_stored_pixels_past_end.tex", kFail},
      {"packed_mesh_index_past_vertices.msh", kFail},
      {"packed_mesh_stored_cut.msh", kFail},
  };
  for (const Case& c : cases) {
    const std::string path = Fixture(c.name);
    // The last letter of the extension picks the object: "x" for .tex, and anything else, here
    // .msh, is loaded as a mesh.
    if (path.back() == 'x') {
      Texture t;
      sentinel::Make(t);
      EXPECT_EQ(LoadPackedFile(&t, path.c_str()), c.expected) << c.name;
      ExpectLoaded(t, c.name);
    } else {
      Mesh m;
      ASSERT_TRUE(sentinel::Make(m));
      EXPECT_EQ(LoadPackedFile(&m, path.c_str()), c.expected) << c.name;
      ExpectLoaded(m, c.name);
    }
  }
}

TEST(MalformedPacked, ImpossibleUnpackedSizesAskOnlyForTheFileBlock) {
  // The file's own bytes are the one allocation; a second attempt (for an
  // image block the sizes cannot justify) would fail and show as
  // kOutOfMemory.
  for (const char* name :
       {"packed_unpacked_size_0.tex", "packed_unpacked_size_max.tex", "packed_unpacked_size_beyond_ratio.tex"}) {
    Texture t;
    // One allocation is allowed and the next one fails. Expecting kInvalidArg exactly is what
    // separates a refusal by size from a failed request for memory.
    platform::testing::FailAllocationAfter(1);
    EXPECT_EQ(LoadPackedFile(&t, Fixture(name).c_str()), kInvalidArg) << name;
    platform::testing::FailAllocationAfter(-1);
  }
}

// Output shorter than declared is no fault in itself; what counts is whether the image in it is
// complete. The cut image in the table above gives kFail, while this whole one loads.
TEST(MalformedPacked, ZlibOutputShorterThanDeclaredIsTheImage) {
  Texture t;
  sentinel::Make(t);
  ASSERT_EQ(LoadPackedFile(&t, Fixture("packed_output_shorter_whole_image.tex").c_str()), kSuccess);
  EXPECT_EQ(t.width, 2);
  EXPECT_EQ(t.height, 2);
  EXPECT_EQ(t.bytesPerPixel, 3);
  ASSERT_NE(t.pixels, nullptr);
  // The 2 x 2 x 3 = 12 pixel bytes count up from 0 to 11, so a shifted or missing byte shows at
  // its own index.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t.pixels[i], i);
  EXPECT_STREQ(t.fileName, "\\packed.bmp");
}

// A bitmap import differs from the image readers: on refusal the old content is dropped, not kept.
// The texture is filled first so that the empty state must come from the call and not from
// construction.
TEST(MalformedBitmap, DamagedBitmapsAreRefusedAndLeaveTheTextureEmpty) {
  for (const char* name : {"bmp_height_int_min.bmp",
                           "bmp_pixel_offset_in_file_header.bmp",
                           "bmp_pixel_offset_in_info_header.bmp",
                           "bmp_pixel_offset_past_end.bmp",
                           "bmp_image_size_too_small.bmp",
                           "bmp_image_size_past_end.bmp",
                           "bmp_rows_past_end.bmp",
                           "bmp_row_wraps.bmp",
                           "bmp_area_wraps.bmp",
                           "bmp_negative_width.bmp",
                           "bmp_info_size_past_offset.bmp",
                           "bmp_core_header.bmp",
                           "bmp_8_bit_palette.bmp",
                           "bmp_rle.bmp",
                           "bmp_masks_swapped.bmp",
                           "bmp_masks_missing.bmp",
                           "bmp_planes_0.bmp",
                           "bmp_not_bm.bmp",
                           "bmp_short_file_header.bmp",
                           "bmp_header_only.bmp"}) {
    Texture t;
    sentinel::Make(t);
    EXPECT_EQ(t.LoadBitmap(Fixture(name).c_str(), false), kFail) << name;
    EXPECT_EQ(t.pixels, nullptr) << name;
    EXPECT_EQ(t.width, 0) << name;
    EXPECT_EQ(t.height, 0) << name;
    EXPECT_EQ(t.bytesPerPixel, 0) << name;
    EXPECT_EQ(t.glName, 0u) << name;
    EXPECT_TRUE(t.dirty) << name;
    EXPECT_EQ(t.fileName[0], '\0') << name;
  }
}

TEST(MalformedBitmap, SizesThatWrapAskForNoPixelMemory) {
  // Only the header block is allocated before the sizes are refused.
  for (const char* name : {"bmp_row_wraps.bmp", "bmp_area_wraps.bmp", "bmp_height_int_min.bmp"}) {
    Texture t;
    // The one allocation allowed is for the headers, so a request for pixels would fail and give a
    // code other than kFail.
    platform::testing::FailAllocationAfter(1);
    EXPECT_EQ(t.LoadBitmap(Fixture(name).c_str(), true), kFail) << name;
    platform::testing::FailAllocationAfter(-1);
  }
}

TEST(MalformedBitmap, ADamagedCompanionLeavesTheColourImageAlone) {
  // Copies in a folder of our own, whose path holds no "-a" (such a path
  // would take its alpha from its own blue bytes).
  ScratchDir dir;
  for (const std::string name : {"alpha_cut", "alpha_palette", "alpha_int_min"}) {
    // Each round uses the same two file names, so CopyFixture has to replace the pair from the
    // round before. The companion is found by its name, the colour file's with "_a" added.
    const std::string path = malformed::CopyFixture(dir, name + ".bmp", "colour.bmp");
    malformed::CopyFixture(dir, name + "_a.bmp", "colour_a.bmp");
    // This load is the reference for the colour bytes; the one below, with false, is the one the
    // damaged companion could affect.
    Texture colour;
    ASSERT_EQ(colour.LoadBitmap(path.c_str(), true), kSuccess) << name;
    Texture t;
    ASSERT_EQ(t.LoadBitmap(path.c_str(), false), kSuccess) << name;
    // Three bytes per pixel mean that no alpha channel was added.
    EXPECT_EQ(t.bytesPerPixel, 3) << name;
    EXPECT_EQ(t.width, 3) << name;
    EXPECT_EQ(t.height, 2) << name;
    // The sizes must match before memcmp, which reads colour.PixelBytes() bytes from both blocks.
    ASSERT_EQ(t.PixelBytes(), colour.PixelBytes()) << name;
    EXPECT_EQ(std::memcmp(t.pixels, colour.pixels, colour.PixelBytes()), 0) << name;
  }
}

}  // namespace
