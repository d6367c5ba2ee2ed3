/*
 * Covers a texture's whole life outside the graphics device: its binary image, the red and blue
 * swap for uploads, the import of bitmap files and the merging of an alpha map into the pixels.
 * Expected pixels come from a bitmap builder that can also give the same picture without row
 * padding. Much of the checking concerns the state after a failure, which depends on how far the
 * call got. A refused image or a path that cannot be opened changes nothing, while a bitmap that
 * opens but does not load leaves the texture empty.
 */
#include "assets/texture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "asset_test_support.h"
#include "tests/support/test_texture.h"
#include "tests/support/message_box_capture.h"
#include "platform/memory.h"
#include "platform/message_box.h"

namespace {

using asset_test::Bmp;
using asset_test::Bytes;
using asset_test::kSep;
using asset_test::TextureImage;

// The name field needs no terminator when it is full, so the length is bounded by the field size.
std::string NameOf(const Texture& t) { return std::string(t.fileName, strnlen(t.fileName, sizeof t.fileName)); }

Bytes PixelsOf(const Texture& t) {
  // A failed allocation can leave sizes without pixels, so the pointer decides and not
  // PixelBytes().
  if (!t.pixels) return {};
  return Bytes(t.pixels, t.pixels + t.PixelBytes());
}

// A texture holding something, to see what a failure leaves behind.
void MakeLoaded(Texture& t) {
  // A failed ASSERT here returns from this helper alone, and the calling test carries on.
  ASSERT_EQ(asset_test::ReadImage(t, TextureImage(2, 2, 3, 12, 1, "\\old.bmp")), kSuccess);
  // Neither value is the default of 0 and true, so a reset by the code under test becomes visible.
  t.glName = 7;
  t.dirty = false;
}

void ExpectUnchangedLoaded(const Texture& t) {
  EXPECT_EQ(t.width, 2);
  EXPECT_EQ(t.height, 2);
  EXPECT_EQ(t.bytesPerPixel, 3);
  EXPECT_NE(t.pixels, nullptr);
  EXPECT_EQ(t.glName, 7u);
  EXPECT_FALSE(t.dirty);
  EXPECT_EQ(NameOf(t), "\\old.bmp");
}

void ExpectEmpty(const Texture& t) {
  EXPECT_EQ(t.width, 0);
  EXPECT_EQ(t.height, 0);
  EXPECT_EQ(t.bytesPerPixel, 0);
  EXPECT_EQ(t.pixels, nullptr);
  EXPECT_EQ(t.glName, 0u);
  EXPECT_TRUE(t.dirty);
}

// ---- The texture format ----------------------------------------------------

TEST(TextureImage, NewTextureIsEmptyAndWritesItsHeaderOnly) {
  Texture t;
  ExpectEmpty(t);
  for (char c : t.fileName) EXPECT_EQ(c, '\0');
  const Bytes image = asset_test::ImageOf(t);
  // The header is 2 bytes of signature and version, three 4-byte sizes and the 16-byte name: 2 +
  // 12 + 16 = 30.
  ASSERT_EQ(image.size(), 30u);
  EXPECT_EQ(image[0], 'G');
  EXPECT_EQ(image[1], 1);
}

TEST(TextureImage, SkySizedImageRoundTripsThroughAssignFrom) {
  Texture sky;
  ASSERT_EQ(asset_test::ReadImage(sky, TextureImage(128, 128, 3, 49152, 1, "\\sky.bmp")), kSuccess);
  std::int32_t size = 5;
  sky.Serialize(true, nullptr, 0, &size, true);
  EXPECT_EQ(size, 5 + 49182);  // measuring adds to what is there

  Texture copy;
  // Set away from the defaults, so the checks below prove that reading resets both and the copy
  // does not pass for already uploaded.
  copy.glName = 3;
  copy.dirty = false;
  ASSERT_EQ(copy.AssignFrom(sky), kSuccess);
  EXPECT_EQ(copy.width, 128);
  EXPECT_EQ(copy.height, 128);
  EXPECT_EQ(copy.bytesPerPixel, 3);
  EXPECT_EQ(copy.glName, 0u);
  EXPECT_TRUE(copy.dirty);
  EXPECT_EQ(NameOf(copy), "\\sky.bmp");
  EXPECT_EQ(asset_test::ImageOf(copy), asset_test::ImageOf(sky));
}

// Width and height differ and every byte is written out here, so a reader
// or writer that swaps or misplaces a field cannot agree with it.
TEST(TextureImage, NonSquareImageReadsAndWritesTheBytesAsLaidOut) {
  const Bytes image = {
      'G',
      1,  // signature, version
      3,
      0,
      0,
      0,  // width 3
      2,
      0,
      0,
      0,  // height 2
      4,
      0,
      0,
      0,  // 4 bytes per pixel
      '\\',
      'w',
      'i',
      'd',
      'e',
      '.',
      'b',
      'm',
      'p',
      0,
      0,
      0,
      0,
      0,
      0,
      0,  // "\wide.bmp"
      // bottom row, then the top row: blue, green, red, alpha
      0x10,
      0x11,
      0x12,
      0x13,
      0x20,
      0x21,
      0x22,
      0x23,
      0x30,
      0x31,
      0x32,
      0x33,
      0x40,
      0x41,
      0x42,
      0x43,
      0x50,
      0x51,
      0x52,
      0x53,
      0x60,
      0x61,
      0x62,
      0x63,
  };
  ASSERT_EQ(image.size(), 30u + 24u);
  Texture t;
  ASSERT_EQ(asset_test::ReadImage(t, image), kSuccess);
  EXPECT_EQ(t.width, 3);
  EXPECT_EQ(t.height, 2);
  EXPECT_EQ(t.bytesPerPixel, 4);
  EXPECT_EQ(NameOf(t), "\\wide.bmp");
  // Pixels start at offset 30 and are kept in file order, bottom row first, with no padding after
  // the 12-byte rows.
  EXPECT_EQ(PixelsOf(t), Bytes(image.begin() + 30, image.end()));
  EXPECT_EQ(asset_test::ImageOf(t), image);
}

// Versions up to 1 are accepted in a signed comparison: 0x80 counts as -128 and 0xFF as -1, so
// both pass, while 2 and 0x7F = 127 do not.
TEST(TextureImage, VersionByteTakenAsSigned) {
  struct Case {
    std::uint8_t version;
    ResultCode expected;
  } cases[] = {{0, kSuccess}, {1, kSuccess}, {2, kFail}, {0x7F, kFail}, {0x80, kSuccess}, {0xFF, kSuccess}};
  for (const Case& c : cases) {
    Texture t;
    EXPECT_EQ(asset_test::ReadImage(t, TextureImage(2, 1, 4, 8, c.version)), c.expected) << int(c.version);
  }
}

TEST(TextureImage, DamagedImagesAreRefusedAndLeaveTheTextureUnchanged) {
  const Bytes whole = TextureImage(2, 2, 3, 12);
  // Several sizes are picked so that careless arithmetic would accept them. 0x40000000 * 4 * 4 is
  // 2^34 and wraps to 0 in 32 bits, and -2 * -2 * 3 gives 12, exactly the pixel bytes present.
  // Each factor therefore has to be checked by itself before the product is used.
  struct Case {
    const char* what;
    Bytes image;
  } cases[] = {
      {"wrong signature",
       [] {
         Bytes b = TextureImage(2, 2, 3, 12);
         b[0] = 'U';
         return b;
       }()},
      {"shorter than the header", Bytes(whole.begin(), whole.begin() + 29)},
      {"pixels run past the buffer", TextureImage(2, 2, 3, 11)},
      {"sizes claim gigabytes", TextureImage(65536, 65536, 4, 16)},
      {"product wraps 32 bits", TextureImage(0x40000000, 4, 4, 16)},
      {"negative width", TextureImage(-2, 2, 3, 12)},
      {"negative height", TextureImage(2, -2, 3, 12)},
      {"INT_MIN height", TextureImage(1, INT_MIN, 3, 12)},
      {"two negatives make a positive", TextureImage(-2, -2, 3, 12)},
      {"negative depth", TextureImage(2, 2, -3, 12)},
      {"depth the device cannot upload", TextureImage(2, 2, 2, 8)},
  };
  for (const Case& c : cases) {
    Texture t;
    MakeLoaded(t);
    EXPECT_EQ(asset_test::ReadImage(t, c.image), kFail) << c.what;
    ExpectUnchangedLoaded(t);
  }
}

// This failure differs from a refused image: the header was valid, so the new sizes are already in
// place and the old pixels are gone. Code that walks the pixels has to test the pointer, because
// the sizes alone do not promise a block.
TEST(TextureImage, FailedPixelAllocationKeepsTheSizesWithoutPixels) {
  Texture t;
  MakeLoaded(t);
  const Bytes image = TextureImage(4, 4, 4, 64);
  platform::testing::FailAllocationAfter(0);
  EXPECT_EQ(asset_test::ReadImage(t, image), kOutOfMemory);
  platform::testing::FailAllocationAfter(-1);
  EXPECT_EQ(t.width, 4);
  EXPECT_EQ(t.height, 4);
  EXPECT_EQ(t.bytesPerPixel, 4);
  EXPECT_EQ(t.pixels, nullptr);
  EXPECT_EQ(t.glName, 0u);
}

TEST(TextureImage, WritingNeedsRoomForTheWholeImage) {
  Texture t;
  MakeLoaded(t);
  // The loaded texture needs 30 + 12 = 42 bytes, so this buffer is one byte short.
  Bytes buffer(41, 0);
  EXPECT_EQ(t.Serialize(true, buffer.data(), 41, nullptr, false), kFail);
  EXPECT_EQ(t.Serialize(true, nullptr, 42, nullptr, false), kFail);
  std::int32_t size = 0;
  buffer.resize(42);
  EXPECT_EQ(t.Serialize(true, buffer.data(), 42, &size, false), kSuccess);
  EXPECT_EQ(size, 42);
}

// Red first for devices without BGR uploads; alpha stays last.
TEST(TextureImage, RgbPixelsSwapRedAndBlue) {
  for (std::int32_t depth : {3, 4}) {
    SCOPED_TRACE(depth);
    // Blue, green, red (and alpha) of two pixels.
    Texture t;
    ASSERT_TRUE(
        test_texture::Copy(t, 2, 1, depth, depth == 3 ? Bytes{1, 2, 3, 5, 6, 7} : Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    Bytes out(8, 0xEE);
    // One byte less than the two pixels need, 5 for depth 3 and 7 for depth 4. The refusal must
    // come before the first byte is written, which the 0xEE filling shows.
    EXPECT_EQ(t.CopyRgbPixels(out.data(), static_cast<std::uint32_t>(2 * depth) - 1), kFail);
    EXPECT_EQ(out, Bytes(8, 0xEE));
    ASSERT_EQ(t.CopyRgbPixels(out.data(), 8), kSuccess);
    // With three bytes per pixel six bytes are written, and the last two keep their 0xEE although
    // the buffer had room.
    const Bytes rgb = depth == 3 ? Bytes{3, 2, 1, 7, 6, 5, 0xEE, 0xEE} : Bytes{3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(out, rgb);
  }
  // No image, or one of a depth the upload would misread.
  Texture empty;
  Bytes out(16, 0);
  EXPECT_EQ(empty.CopyRgbPixels(out.data(), 16), kFail);
  Texture odd;
  // Two bytes per pixel leave no third byte to swap with the first.
  ASSERT_TRUE(test_texture::Fill(odd, 2, 2, 2, 0));
  EXPECT_EQ(odd.CopyRgbPixels(out.data(), 16), kFail);
}

// ---- Bitmap import ---------------------------------------------------------

TEST(TextureBitmap, SnowBitmapGivesTheDocumentedTexture) {
  ScratchDir dir;
  Bmp bmp;
  bmp.width = 128;
  bmp.height = 128;
  asset_test::WriteFile(dir.File("snow.bmp"), bmp.Build());
  Texture t;
  t.glName = 9;
  t.dirty = false;
  ASSERT_EQ(t.LoadBitmap(dir.File("snow.bmp").c_str(), false), kSuccess);
  EXPECT_EQ(t.width, 128);
  EXPECT_EQ(t.height, 128);
  EXPECT_EQ(t.bytesPerPixel, 3);
  EXPECT_EQ(t.PixelBytes(), 49152u);
  EXPECT_EQ(t.glName, 0u);
  EXPECT_TRUE(t.dirty);
  // The stored name begins with the separator in front of the last path component, and that
  // character counts towards the 16 of the field.
  EXPECT_EQ(NameOf(t), std::string(1, kSep) + "snow.bmp");
  EXPECT_EQ(PixelsOf(t), bmp.Tight());
  EXPECT_EQ(asset_test::ImageOf(t).size(), 49182u);
}

// Bitmap rows are padded to a multiple of four bytes and may run bottom-up or, with a negative
// height, top-down. The texture holds them unpadded and in one order, so the same comparison
// serves every variant. Width 5 at 24 bits, for example, has 15 bytes per row, stored as 16.
TEST(TextureBitmap, StandardBitmapsLoadAsThePictureTheyShow) {
  struct Case {
    const char* what;
    Bmp bmp;
  };
  auto make = [](std::int32_t w, std::int32_t h, std::uint16_t bits) {
    Bmp b;
    b.width = w;
    b.height = h;
    b.bits = bits;
    return b;
  };
  std::vector<Case> cases = {
      {"24 bits, width 1 (row padded by 1)", make(1, 3, 24)},
      {"24 bits, width 2 (padded by 2)", make(2, 2, 24)},
      {"24 bits, width 3 (padded by 3)", make(3, 5, 24)},
      {"24 bits, width 5", make(5, 4, 24)},
      {"24 bits, top-down", make(5, -4, 24)},
      {"32 bits keeps its fourth byte", make(3, 2, 32)},
      {"32 bits, top-down", make(3, -2, 32)},
  };
  {
    Case c{"image size 0 means the padded rows", make(5, 3, 24)};
    c.bmp.imageSize = 0;
    cases.push_back(c);
  }
  {
    Case c{"image size larger than the rows", make(5, 3, 24)};
    c.bmp.imageSize = 16 * 3 + 2;  // rows of 16 bytes, and two more
    cases.push_back(c);
  }
  {
    Case c{"colour table before the rows is skipped", make(4, 2, 24)};
    c.bmp.extraBytes = 16;
    cases.push_back(c);
  }
  {
    // The most the import reads between the file header and the rows.
    Case c{"16 KiB between the file header and the rows", make(4, 2, 24)};
    // The information header takes 40 bytes of the 16384, and the extra bytes fill the rest
    // exactly.
    c.bmp.extraBytes = 16 * 1024 - 40;
    cases.push_back(c);
  }
  {
    Case c{"BITMAPV5HEADER", make(3, 3, 24)};
    c.bmp.infoSize = 124;
    cases.push_back(c);
  }
  {
    Case c{"32 bits, BI_BITFIELDS with the usual masks", make(3, 3, 32)};
    c.bmp.compression = 3;
    cases.push_back(c);
  }
  {
    Case c{"32 bits, BI_BITFIELDS in a V4 header", make(3, -3, 32)};
    // Compression 3 is BI_BITFIELDS, where channel masks describe the pixel layout.
    c.bmp.compression = 3;
    c.bmp.infoSize = 108;
    cases.push_back(c);
  }
  // Tall pictures whose rows are read in several blocks, bottom-up and
  // top-down, padded and not.
  cases.push_back(Case{"tall, padded rows across read blocks", make(1, 40001, 24)});
  cases.push_back(Case{"tall, top-down across read blocks", make(3, -30001, 24)});
  cases.push_back(Case{"tall, unpadded rows across read blocks", make(2, 20001, 32)});
  ScratchDir dir;
  for (Case& c : cases) {
    Bytes file = c.bmp.Build();
    // The larger image size claims 50 bytes where the rows take 48. The file has to contain them,
    // or the case would turn into an image size past the end of the file, which is refused.
    if (c.bmp.imageSize > 0 && static_cast<std::size_t>(c.bmp.imageSize) > c.bmp.StoredRowBytes() * c.bmp.Rows()) {
      file.resize(file.size() + 2, 0);  // the bytes the larger size claims
    }
    asset_test::WriteFile(dir.File("pic.bmp"), file);
    Texture t;
    // Loading as an alpha map keeps the companion and "-a" rules out, so the depth stays that of
    // the file.
    ASSERT_EQ(t.LoadBitmap(dir.File("pic.bmp").c_str(), true), kSuccess) << c.what;
    EXPECT_EQ(t.width, c.bmp.width) << c.what;
    EXPECT_EQ(t.height, c.bmp.Rows()) << c.what;
    EXPECT_EQ(t.bytesPerPixel, c.bmp.bits / 8) << c.what;
    EXPECT_EQ(PixelsOf(t), c.bmp.Tight()) << c.what;
  }
}

TEST(TextureBitmap, BitmapsTheTextureCannotHoldAreRefusedAndLeaveItEmpty) {
  struct Case {
    const char* what;
    Bmp bmp;
  };
  std::vector<Case> cases;
  // Starts each case from a default bitmap that loads and applies the change to it, so the named
  // fault is what gets the file refused. The default has a 54-byte header and three rows of 12
  // bytes.
  auto add = [&cases](const char* what, auto change) {
    Case c{what, Bmp{}};
    change(c.bmp);
    cases.push_back(c);
  };
  add("file shorter than its file header", [](Bmp& b) { b.truncateTo = 10; });
  add("not BM", [](Bmp& b) { b.signature = "MB"; });
  add("ends inside the information header", [](Bmp& b) { b.truncateTo = 30; });
  add("pixel offset inside the file header", [](Bmp& b) { b.pixelOffset = 10; });
  // The fields up to the image size end at 14 + 24 = 38, so 37 cuts into the last of them.
  add("pixel offset before the fields read end", [](Bmp& b) { b.pixelOffset = 37; });
  // One byte before the end of a 40-byte information header, 14 + 40 = 54.
  add("pixel offset inside the information header", [](Bmp& b) { b.pixelOffset = 53; });
  add("pixel offset past the end", [](Bmp& b) {
    b.pixelOffset = 100000;
    b.truncateTo = 200;
  });
  // One byte more than the largest gap accepted in the test above.
  add("more than 16 KiB between the file header and the rows", [](Bmp& b) { b.extraBytes = 16 * 1024 - 40 + 1; });
  add("old 12-byte core header", [](Bmp& b) { b.infoSize = 12; });
  // A 124-byte header would end at 14 + 124 = 138, far behind the stated offset of 54.
  add("information header longer than the offset allows", [](Bmp& b) {
    b.infoSize = 124;
    b.pixelOffset = 54;
  });
  add("8 bits with a palette", [](Bmp& b) {
    b.bits = 8;
    b.extraBytes = 1024;
  });
  add("1 bit", [](Bmp& b) {
    b.bits = 1;
    b.extraBytes = 8;
  });
  add("16 bits", [](Bmp& b) { b.bits = 16; });
  add("run-length compressed", [](Bmp& b) { b.compression = 1; });
  add("JPEG inside", [](Bmp& b) { b.compression = 4; });
  add("BI_BITFIELDS on 24 bits", [](Bmp& b) { b.compression = 3; });
  // The texture expects blue, green, red and alpha as whole bytes, and a mask of 0x0000F800 does
  // not describe such a layout.
  add("BI_BITFIELDS with other masks", [](Bmp& b) {
    b.bits = 32;
    b.compression = 3;
    b.masks[0] = 0x0000F800u;
  });
  add("two planes", [](Bmp& b) { b.planes = 2; });
  add("width 0", [](Bmp& b) { b.width = 0; });
  add("negative width", [](Bmp& b) { b.width = -4; });
  add("height 0", [](Bmp& b) { b.height = 0; });
  // INT_MIN has no positive counterpart in 32 bits, so it cannot be turned into a row count by
  // negating it.
  add("INT_MIN height", [](Bmp& b) {
    b.height = INT_MIN;
    b.truncateTo = 54;
  });
  // At three bytes per pixel this is 12 GiB, and the product 3 * 2^32 wraps to 0 in 32 bits.
  add("sizes claim gigabytes", [](Bmp& b) {
    b.width = 65536;
    b.height = 65536;
    b.truncateTo = 60;
  });
  // The three rows take 36 bytes, one more than claimed.
  add("image size smaller than the rows", [](Bmp& b) { b.imageSize = 35; });
  add("image size past the end of the file", [](Bmp& b) { b.imageSize = 1000; });
  add("rows cut short", [](Bmp& b) { b.truncateTo = 54 + 12 * 3 - 1; });
  // With image size 0 the needed length has to be worked out from the rows: 36 bytes, of which 24
  // are in the file.
  add("rows cut short, image size 0", [](Bmp& b) {
    b.imageSize = 0;
    b.truncateTo = 54 + 12 * 2;
  });

  ScratchDir dir;
  for (const Case& c : cases) {
    asset_test::WriteFile(dir.File("bad.bmp"), c.bmp.Build());
    Texture t;
    // Loaded beforehand, so that an empty texture afterwards is the work of the failed load.
    MakeLoaded(t);
    EXPECT_EQ(t.LoadBitmap(dir.File("bad.bmp").c_str(), false), kFail) << c.what;
    ExpectEmpty(t);
    EXPECT_EQ(NameOf(t), "") << c.what;
  }
}

// A loose bitmap of a few KiB on disk that claims its rows start near 4 GiB:
// a sparse file whose length really reaches past the pixel offset. Read in
// one block, the gap would cost gigabytes; it is refused before anything of
// that size is asked for.
TEST(TextureBitmap, SparseFileWithAPixelOffsetNear4GiBIsRefusedWithoutAHugeBlock) {
  ScratchDir dir;
  const std::string path = dir.File("sky.tex");
  constexpr std::uint32_t kOffset = 0xF0000000u;
  Bytes header = Bmp{}.Build();
  // The pixel offset is the four-byte field at byte 10 of a bitmap's file header.
  WriteInt32(header.data() + 10, static_cast<std::int32_t>(kOffset));
  asset_test::WriteFile(path, header);
  std::error_code error;
  // The file must really extend past the offset. Otherwise the check against its end would refuse
  // it, and the limit on the gap before the rows would go untested.
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(kOffset) + 4096, error);
  ASSERT_FALSE(error) << error.message();
  ASSERT_GT(std::filesystem::file_size(path), kOffset);

  for (bool isAlphaMap : {true, false}) {
    Texture t;
    MakeLoaded(t);
    // Any block above 1 MiB fails: a reader that asks for one gets
    // E_OUTOFMEMORY here instead of the refusal.
    platform::testing::FailAllocationsLargerThan(1024 * 1024);
    const ResultCode result = t.LoadBitmap(path.c_str(), isAlphaMap);
    // Lifted before the checks, so that nothing after the load runs under the limit.
    platform::testing::FailAllocationsLargerThan(0);
    EXPECT_EQ(result, kFail) << isAlphaMap;
    ExpectEmpty(t);
  }
  std::filesystem::remove(path);
}

// Opening comes before any change to the texture, so the old picture survives here, in contrast to
// a file that opens and turns out to be damaged.
TEST(TextureBitmap, PathsThatCannotBeOpenedLeaveTheTextureUnchanged) {
  ScratchDir dir;
  const std::string tooLong = dir.File(std::string(300, 'x') + ".bmp");
  const std::string cases[] = {dir.File("missing.bmp"), dir.Path(), "", tooLong};
  for (const std::string& path : cases) {
    Texture t;
    MakeLoaded(t);
    EXPECT_EQ(t.LoadBitmap(path.c_str(), false), kFail) << path;
    ExpectUnchangedLoaded(t);
  }
  Texture t;
  MakeLoaded(t);
  EXPECT_EQ(t.LoadBitmap(nullptr, false), kNullPointer);
  ExpectUnchangedLoaded(t);
}

TEST(TextureBitmap, FailedAllocationsLeaveTheTextureEmpty) {
  ScratchDir dir;
  asset_test::WriteFile(dir.File("snow.bmp"), Bmp{}.Build());
  for (int successes : {0, 1}) {  // the header block, then the pixels
    Texture t;
    MakeLoaded(t);
    // With 0 the header block fails, with 1 it succeeds and the pixel block fails. The file had
    // been opened by then, so both end with an empty texture and not the old one.
    platform::testing::FailAllocationAfter(successes);
    EXPECT_EQ(t.LoadBitmap(dir.File("snow.bmp").c_str(), true), kOutOfMemory) << successes;
    platform::testing::FailAllocationAfter(-1);
    ExpectEmpty(t);
  }
}

TEST(TextureBitmap, FileNamePartIsCutTo16CharactersWithAWarning) {
  struct Case {
    std::string file;    // name inside the scratch folder
    std::string stored;  // fileName, without the separator
    bool warned;
  } cases[] = {
      {"snow.bmp", "snow.bmp", false},
      {"snowflake11.bmp", "snowflake11.bmp", false},  // 16 with the separator: fills the field
      {"snowflake123.bmp", "snowflake123.bm", true},  // 17 with the separator
      {"a_very_long_texture_name.bmp", "a_very_long_tex", true},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    asset_test::WriteFile(dir.File(c.file), Bmp{}.Build());
    // Has to exist before the load, since it collects the boxes shown while it is alive.
    MessageBoxCapture boxes;
    Texture t;
    ASSERT_EQ(t.LoadBitmap(dir.File(c.file).c_str(), true), kSuccess) << c.file;
    EXPECT_EQ(NameOf(t), std::string(1, kSep) + c.stored) << c.file;
    const auto shown = boxes.Shown();
    if (c.warned) {
      ASSERT_EQ(shown.size(), 1u) << c.file;
      EXPECT_EQ(shown[0].caption, "Warning");
      // The warning names the file in full and without the separator, not the shortened form that
      // is stored.
      EXPECT_EQ(shown[0].text, "Texture file name " + c.file + " is over 16 characters.");
      EXPECT_EQ(shown[0].owner, nullptr);
      EXPECT_EQ(shown[0].style, platform::kMessageBoxOk);
    } else {
      EXPECT_TRUE(shown.empty()) << c.file;
    }
  }
}

// A path of exactly `length` characters to a bitmap file "<n...>.bmp" inside
// `dir`, with a sub-folder to stay under the usual 255-character limit on one
// file name; also writes the alpha companion when there is room for it.
std::string LongPath(const ScratchDir& dir, std::size_t length) {
  // What is left for the part behind the separator. With a folder path of 10 characters and length
  // 253 this is 242: the file name takes 240, and a sub-folder "d" with its separator takes the
  // other 2.
  const std::size_t room = length - dir.Path().size() - 1;
  const std::size_t leafLength = room < 240 ? room : 240;
  std::string sub = dir.Path();
  if (room > leafLength) {
    sub += kSep + std::string(room - leafLength - 1, 'd');
    std::filesystem::create_directories(sub);
  }
  const std::string base = sub + kSep + std::string(leafLength - 4, 'n');
  asset_test::WriteFile(base + ".bmp", Bmp{}.Build());
  Bmp alpha;
  // Another seed gives the companion pixels of its own.
  alpha.seed = 90;
  // "_a.bmp" replaces ".bmp" and makes the path two characters longer. At the longest length
  // tested, 256, the companion path has 258 characters, so the file is written for each of the
  // four cases. A texture left at three bytes per pixel therefore means that its path was refused,
  // not that it was absent.
  if (base.size() + 6 <= 260) asset_test::WriteFile(base + "_a.bmp", alpha.Build());
  return base + ".bmp";
}

TEST(TextureBitmap, LongPathsUpToTheBufferSizes) {
  struct Case {
    std::size_t length;
    ResultCode expected;
    std::int32_t bytesPerPixel;  // 4: the alpha companion was applied
  } cases[] = {{253, kSuccess, 4}, {254, kSuccess, 3}, {255, kSuccess, 3}, {256, kFail, 0}};
  for (const Case& c : cases) {
    ScratchDir dir;
    // Leaves room for a file name. With a longer scratch folder the unsigned subtractions in
    // LongPath could wrap.
    ASSERT_LT(dir.Path().size() + 30, c.length);
    const std::string path = LongPath(dir, c.length);
    ASSERT_EQ(path.size(), c.length);
    MessageBoxCapture boxes;
    Texture t;
    EXPECT_EQ(t.LoadBitmap(path.c_str(), false), c.expected) << c.length;
    EXPECT_EQ(t.bytesPerPixel, c.bytesPerPixel) << c.length;
    // One warning for the colour file name and one for the alpha file name.
    EXPECT_EQ(boxes.Shown().size(), c.expected == kSuccess ? (c.bytesPerPixel == 4 ? 2u : 1u) : 0u) << c.length;
  }
}

// A path without a separator is stored as it stands, with nothing in front. The names of one to
// three characters are shorter than ".bmp", so code that inspects the end of a path must not step
// back past its beginning.
TEST(TextureBitmap, RelativePathsAndPathsTooShortForTheAlphaRule) {
  ScratchDir dir;
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  struct Case {
    const char* path;
    const char* stored;
  } cases[] = {{"snow.bmp", "snow.bmp"}, {"abc", "abc"}, {"ab", "ab"}, {"b", "b"}};
  for (const Case& c : cases) {
    asset_test::WriteFile(c.path, Bmp{}.Build());
    Texture t;
    // EXPECT and not ASSERT, because leaving the test here would skip restoring the working
    // directory, which the whole process shares.
    EXPECT_EQ(t.LoadBitmap(c.path, false), kSuccess) << c.path;
    EXPECT_EQ(NameOf(t), c.stored);
    EXPECT_EQ(t.bytesPerPixel, 3);
  }
  std::filesystem::current_path(saved);
}

// ---- Alpha maps ------------------------------------------------------------

TEST(TextureAlpha, CompanionBitmapSuppliesAlphaFromItsBlueBytes) {
  ScratchDir dir;
  Bmp colour;
  colour.width = 5;
  colour.height = 3;
  asset_test::WriteFile(dir.File("snow.bmp"), colour.Build());
  struct Case {
    const char* what;
    Bmp alpha;
    bool applies;
  };
  Bmp same = colour;
  same.seed = 40;
  Bmp same32 = same;
  same32.bits = 32;
  Bmp sameTopDown = same;
  sameTopDown.height = -3;
  Bmp wider = same;
  wider.width = 6;
  Bmp taller = same;
  taller.height = 4;
  const Case cases[] = {
      {"same size", same, true},
      {"32-bit alpha bitmap", same32, true},
      {"top-down alpha bitmap", sameTopDown, true},
      {"other width", wider, false},
      {"other height", taller, false},
  };
  for (const Case& c : cases) {
    // Overwrites the companion of the previous case while the colour bitmap stays the same.
    asset_test::WriteFile(dir.File("snow_a.bmp"), c.alpha.Build());
    Texture t;
    ASSERT_EQ(t.LoadBitmap(dir.File("snow.bmp").c_str(), false), kSuccess) << c.what;
    EXPECT_EQ(NameOf(t), std::string(1, kSep) + "snow.bmp") << c.what;
    const Bytes rgb = colour.Tight();
    // A companion of another size is passed over without an error: the load succeeds and keeps the
    // three-byte picture.
    if (!c.applies) {
      EXPECT_EQ(t.bytesPerPixel, 3) << c.what;
      EXPECT_EQ(PixelsOf(t), rgb) << c.what;
      continue;
    }
    ASSERT_EQ(t.bytesPerPixel, 4) << c.what;
    EXPECT_EQ(t.glName, 0u);
    const Bytes a = c.alpha.Tight();
    // Blue is the first byte of a pixel, so stepping by the pixel size visits the blue bytes. The
    // alpha of pixel 2 comes from byte 6 of a 24-bit companion and from byte 8 of a 32-bit one.
    const std::size_t alphaStep = static_cast<std::size_t>(c.alpha.bits / 8);
    const Bytes got = PixelsOf(t);
    ASSERT_EQ(got.size(), 5u * 3u * 4u);
    for (std::size_t p = 0; p < 15; ++p) {
      EXPECT_EQ(got[4 * p + 0], rgb[3 * p + 0]);
      EXPECT_EQ(got[4 * p + 1], rgb[3 * p + 1]);
      EXPECT_EQ(got[4 * p + 2], rgb[3 * p + 2]);
      EXPECT_EQ(got[4 * p + 3], a[alphaStep * p]) << c.what << " pixel " << p;
    }
  }
}

// Without a companion file, a name ending in "-a.bmp" makes the picture its own alpha map: each
// pixel grows to four bytes, its colour stays, and its blue value is repeated as alpha.
TEST(TextureAlpha, DashAPathTakesAlphaFromItsOwnBlueBytes) {
  ScratchDir dir;
  Bmp font;
  font.width = 6;
  font.height = 2;
  asset_test::WriteFile(dir.File("font1-a.bmp"), font.Build());
  Texture t;
  ASSERT_EQ(t.LoadBitmap(dir.File("font1-a.bmp").c_str(), false), kSuccess);
  ASSERT_EQ(t.bytesPerPixel, 4);
  const Bytes rgb = font.Tight();
  const Bytes got = PixelsOf(t);
  for (std::size_t p = 0; p < 12; ++p) {
    EXPECT_EQ(got[4 * p + 3], rgb[3 * p]);
    EXPECT_EQ(got[4 * p + 2], rgb[3 * p + 2]);
  }
  // As an alpha map itself, the same file stays at three bytes.
  Texture plain;
  ASSERT_EQ(plain.LoadBitmap(dir.File("font1-a.bmp").c_str(), true), kSuccess);
  EXPECT_EQ(plain.bytesPerPixel, 3);
}

TEST(TextureAlpha, CompanionWinsOverTheDashARuleAndA32BitImageKeepsItsAlpha) {
  ScratchDir dir;
  Bmp colour;
  asset_test::WriteFile(dir.File("sf-a.bmp"), colour.Build());
  Bmp alpha;
  alpha.seed = 200;
  // The companion name is formed by adding "_a" even when the name already ends in "-a". The
  // different seed tells the two possible alpha sources apart.
  asset_test::WriteFile(dir.File("sf-a_a.bmp"), alpha.Build());
  Texture t;
  ASSERT_EQ(t.LoadBitmap(dir.File("sf-a.bmp").c_str(), false), kSuccess);
  ASSERT_EQ(t.bytesPerPixel, 4);
  EXPECT_EQ(t.pixels[3], alpha.Tight()[0]);

  Bmp rgba;
  // A 32-bit file already carries a fourth byte, which the "-a" rule must not overwrite with blue.
  rgba.bits = 32;
  asset_test::WriteFile(dir.File("rgba-a.bmp"), rgba.Build());
  Texture own;
  ASSERT_EQ(own.LoadBitmap(dir.File("rgba-a.bmp").c_str(), false), kSuccess);
  EXPECT_EQ(own.bytesPerPixel, 4);
  EXPECT_EQ(PixelsOf(own), rgba.Tight());
}

TEST(TextureAlpha, AlphaFileNameOver16CharactersWarnsNamingTheAlphaFile) {
  ScratchDir dir;
  asset_test::WriteFile(dir.File("abcdefghij.bmp"), Bmp{}.Build());    // 15 with the separator
  asset_test::WriteFile(dir.File("abcdefghij_a.bmp"), Bmp{}.Build());  // 17
  MessageBoxCapture boxes;
  Texture t;
  ASSERT_EQ(t.LoadBitmap(dir.File("abcdefghij.bmp").c_str(), false), kSuccess);
  EXPECT_EQ(t.bytesPerPixel, 4);
  EXPECT_EQ(NameOf(t), std::string(1, kSep) + "abcdefghij.bmp");
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  // The colour name fits into the field, so the single box is about the alpha file, whose name is
  // checked although the texture does not store it.
  EXPECT_EQ(shown[0].text, "Texture file name abcdefghij_a.bmp is over 16 characters.");
}

TEST(TextureAlpha, ApplyAlphaMapFailuresLeaveTheTextureUnchanged) {
  ScratchDir dir;
  Bmp alpha;
  alpha.width = 2;
  alpha.height = 2;
  asset_test::WriteFile(dir.File("a.bmp"), alpha.Build());
  Bmp other;
  asset_test::WriteFile(dir.File("other.bmp"), other.Build());
  // Three bytes are fewer than the 14 of a bitmap file header.
  asset_test::WriteFile(dir.File("broken.bmp"), Bytes{'B', 'M', 0});

  struct Case {
    const char* what;
    std::string path;
    ResultCode expected;
  } cases[] = {
      {"missing", dir.File("none.bmp"), kFail},
      {"damaged", dir.File("broken.bmp"), kFail},
      {"other size", dir.File("other.bmp"), kFail},
  };
  for (const Case& c : cases) {
    Texture t;
    MakeLoaded(t);
    EXPECT_EQ(t.ApplyAlphaMap(c.path.c_str()), c.expected) << c.what;
    // The alpha bitmap must be loaded and compared in size before the target is touched, since a
    // failed LoadBitmap on the target itself would have emptied it.
    ExpectUnchangedLoaded(t);
  }
  Texture t;
  MakeLoaded(t);
  EXPECT_EQ(t.ApplyAlphaMap(nullptr), kNullPointer);
  ExpectUnchangedLoaded(t);

  // The new pixel block is the third allocation: alpha header, alpha pixels, then it.
  platform::testing::FailAllocationAfter(2);
  EXPECT_EQ(t.ApplyAlphaMap(dir.File("a.bmp").c_str()), kOutOfMemory);
  platform::testing::FailAllocationAfter(-1);
  // The old pixels may be released once the new block is there, not earlier, or this failure would
  // lose the picture.
  ExpectUnchangedLoaded(t);

  // Already four bytes per pixel: nothing to put the alpha on.
  ASSERT_EQ(t.ApplyAlphaMap(dir.File("a.bmp").c_str()), kSuccess);
  EXPECT_EQ(t.bytesPerPixel, 4);
  EXPECT_FALSE(t.dirty);  // kept; glName 0 makes the device upload again
  EXPECT_EQ(t.glName, 0u);
  EXPECT_EQ(t.ApplyAlphaMap(dir.File("a.bmp").c_str()), kFail);
  EXPECT_EQ(t.bytesPerPixel, 4);
}

}  // namespace
