/*
 * Exercises Mesh through its binary image, its geometry sizing and its texture slots, and checks
 * how a MeshInstance starts out. MeshImage builds the bytes by hand, ReadImage loads them into a
 * Mesh, and ImageOf turns a mesh back into bytes. Comparing two such images is how the tests show
 * that a refused call changed nothing; bound texture pointers are not in the image, so they are
 * checked separately. Tests that make allocations fail set a switch in the platform layer and must
 * set it back to -1 before going on.
 */
#include "assets/mesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "asset_test_support.h"
#include "platform/memory.h"

namespace {

using asset_test::Bytes;
using asset_test::PutInt32;
using asset_test::PutName;

// A mesh image built field by field, so that tests can damage any of them.
struct MeshImage {
  std::uint8_t signature = 'U';
  std::uint8_t version = 1;
  std::int32_t type = 1;    // Triangles
  std::int32_t format = 1;  // Position
  std::int32_t floatsPerVertex = 3;
  const char* name0 = "sky.tex";
  const char* name1 = "";
  // Four corners of a unit square, three floats each, to match floatsPerVertex.
  std::vector<float> vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  // Two triangles that share the edge between vertices 1 and 2.
  std::vector<std::uint32_t> indices = {0, 1, 2, 2, 1, 3};
  // One normal of three floats per triangle, not per vertex; both point along +z.
  std::vector<float> normals = {0, 0, 1, 0, 0, 1};
  // Lies outside the int32 range, so that every value a field can hold, zero and negatives
  // included, stays free for use as damage.
  static constexpr std::int64_t kReal = INT64_MIN;
  std::int64_t vertexCapacity = kReal;  // kReal: the count
  std::int64_t indexCountField = kReal;

  // Two single bytes, three int32 fields and two 16-byte names make a fixed part of 46 bytes.
  // Three arrays follow, each with a 12-byte head. The defaults hold 12 floats, 6 indices and 6
  // normal floats, so the image is 46 + 36 + 4 * 24 = 178 bytes.
  Bytes Build() const {
    Bytes b = {signature, version};
    PutInt32(b, type);
    PutInt32(b, format);
    PutInt32(b, floatsPerVertex);
    PutName(b, name0);
    PutName(b, name1);
    // The head is capacity, grow step, count. The elements copied always follow the real count, so
    // an overridden capacity or count disagrees with the data behind it, which is the damage
    // wanted. Floats and indices are both four bytes wide, hence one lambda for all three arrays.
    auto putArray = [&b](const void* data, std::size_t count, std::int64_t capacity, std::int64_t countField) {
      PutInt32(b, static_cast<std::int32_t>(capacity == kReal ? static_cast<std::int64_t>(count) : capacity));
      PutInt32(b, 4);
      PutInt32(b, static_cast<std::int32_t>(countField == kReal ? static_cast<std::int64_t>(count) : countField));
      const auto* p = static_cast<const std::uint8_t*>(data);
      b.insert(b.end(), p, p + 4 * count);
    };
    putArray(vertices.data(), vertices.size(), vertexCapacity, kReal);
    putArray(indices.data(), indices.size(), kReal, indexCountField);
    putArray(normals.data(), normals.size(), kReal, kReal);
    return b;
  }
};

// A mesh with some state, to see what a failure leaves behind.
void MakeLoaded(Mesh& m, Texture* texture) {
  // A failed ASSERT leaves only this helper; the calling test would carry on with an unloaded
  // mesh.
  ASSERT_EQ(asset_test::ReadImage(m, MeshImage{}.Build()), kSuccess);
  // Set directly and after the read, since the image carries names but no pointers.
  m.boundTextures[0] = texture;
}

TEST(MeshImage, NewMeshWritesAnEmptyImageThatReadsBack) {
  Mesh m;
  EXPECT_EQ(m.primitiveType, PrimitiveType::None);
  EXPECT_EQ(m.vertexFormat, VertexFormat::None);
  EXPECT_EQ(m.floatsPerVertex, 0);
  EXPECT_EQ(m.GetTexture(0), nullptr);
  const Bytes image = asset_test::ImageOf(m);
  // The fixed 46 bytes plus three heads of empty arrays, 82 bytes in all.
  ASSERT_EQ(image.size(), 46u + 3 * 12);
  Mesh copy;
  EXPECT_EQ(copy.AssignFrom(m), kSuccess);
  EXPECT_EQ(asset_test::ImageOf(copy), image);
}

TEST(MeshImage, ImageRoundTripsAndReadingKeepsBoundTextures) {
  Texture sky;
  Mesh m;
  MakeLoaded(m, &sky);
  EXPECT_EQ(m.primitiveType, PrimitiveType::Triangles);
  EXPECT_EQ(m.vertexFormat, VertexFormat::Position);
  EXPECT_EQ(m.VertexCount(), 4);
  EXPECT_STREQ(m.GetTextureName(0), "sky.tex");
  EXPECT_EQ(asset_test::ImageOf(m), MeshImage{}.Build());

  // Reading never touches the texture pointers: a fresh mesh has none.
  Mesh fresh;
  // AssignFrom copies the name with the rest of the image, but the pointer stays behind with the
  // source.
  ASSERT_EQ(fresh.AssignFrom(m), kSuccess);
  EXPECT_EQ(fresh.GetTexture(0), nullptr);
  EXPECT_EQ(m.GetTexture(0), &sky);
  MeshImage other;
  other.name0 = "other.tex";
  // Reading a different name into slot 0 keeps the old pointer, unlike SetTextureName, which
  // clears it when the name changes.
  ASSERT_EQ(asset_test::ReadImage(m, other.Build()), kSuccess);
  EXPECT_EQ(m.GetTexture(0), &sky);
  EXPECT_STREQ(m.GetTextureName(0), "other.tex");
}

TEST(MeshImage, MeasuringGivesTheImageSizeOfAFlakeMesh) {
  // The counts of the SF10 flake: 185 vertices of 8 floats, 366 triangles.
  Mesh m;
  m.primitiveType = PrimitiveType::Triangles;
  m.vertexFormat = VertexFormat::TexNormalPosition;
  // The type and format have to be set first: SetGeometry derives the array sizes from them.
  ASSERT_EQ(m.SetGeometry(185, 366), kSuccess);
  for (std::int32_t i = 0; i < m.vertices.count; ++i) m.vertices.items[i] = 0.5f;
  // The remainder keeps each index below the vertex count; reading the image back would otherwise
  // be refused.
  for (std::int32_t i = 0; i < m.indices.count; ++i) m.indices.items[i] = static_cast<std::uint32_t>(i % 185);
  for (std::int32_t i = 0; i < m.faceNormals.count; ++i) m.faceNormals.items[i] = 1.0f;
  EXPECT_EQ(m.vertices.count, 1480);
  EXPECT_EQ(m.indices.count, 1098);
  EXPECT_EQ(m.faceNormals.count, 1098);
  // Starts at 100 rather than 0 to show that measuring adds to the caller's running total instead
  // of overwriting it.
  std::int32_t size = 100;
  m.Serialize(true, nullptr, 0, &size, true);
  // 46 fixed bytes, 36 for the heads and 4 * (1480 + 1098 + 1098) = 14704 for the elements give
  // 14786.
  EXPECT_EQ(size, 100 + 14786);
  const Bytes image = asset_test::ImageOf(m);
  EXPECT_EQ(image.size(), 14786u);
  Mesh back;
  ASSERT_EQ(asset_test::ReadImage(back, image), kSuccess);
  EXPECT_EQ(back.floatsPerVertex, 8);
  EXPECT_EQ(back.vertices.capacity, 1480);
  EXPECT_EQ(back.vertices.growStep, 4);
  EXPECT_EQ(asset_test::ImageOf(back), image);
}

// Versions above 1 are refused, but 0x80 is -128 as a signed byte and so passes. An unsigned
// comparison would turn it down.
TEST(MeshImage, VersionByteTakenAsSigned) {
  struct Case {
    std::uint8_t version;
    ResultCode expected;
  } cases[] = {{0, kSuccess}, {1, kSuccess}, {2, kFail}, {0x80, kSuccess}};
  for (const Case& c : cases) {
    MeshImage image;
    image.version = c.version;
    Mesh m;
    EXPECT_EQ(asset_test::ReadImage(m, image.Build()), c.expected) << int(c.version);
  }
}

TEST(MeshImage, DamagedImagesAreRefusedAndLeaveTheMeshUnchanged) {
  struct Case {
    const char* what;
    Bytes image;
  };
  std::vector<Case> cases;
  // Every case starts from a fresh valid image, so the one change made by the lambda is the sole
  // reason for refusal.
  auto add = [&cases](const char* what, auto change) {
    MeshImage image;
    change(image);
    cases.push_back({what, image.Build()});
  };
  auto addBytes = [&cases](const char* what, Bytes image) { cases.push_back({what, std::move(image)}); };
  add("signature G", [](MeshImage& i) { i.signature = 'G'; });
  add("type code 10", [](MeshImage& i) { i.type = 10; });
  add("type code -1", [](MeshImage& i) { i.type = -1; });
  add("format code 5 (coloured quads, built in memory only)", [](MeshImage& i) {
    // The float count is set to the 6 that this format really uses, so that the refusal comes from
    // the format code and not from a mismatched count.
    i.format = 5;
    i.floatsPerVertex = 6;
  });
  add("format code 6", [](MeshImage& i) { i.format = 6; });
  add("format code -1", [](MeshImage& i) { i.format = -1; });
  add("floatsPerVertex not the format's", [](MeshImage& i) { i.floatsPerVertex = 8; });
  add("floatsPerVertex 0 with a format", [](MeshImage& i) { i.floatsPerVertex = 0; });
  // Thirteen floats do not divide into vertices of three.
  add("vertex floats not whole vertices", [](MeshImage& i) { i.vertices.push_back(1); });
  // With four vertices the valid indices are 0 to 3, so 4 is the smallest bad one.
  add("index past the last vertex", [](MeshImage& i) { i.indices[4] = 4; });
  add("huge index", [](MeshImage& i) { i.indices[0] = 0xFFFFFFFFu; });
  add("vertices without a format", [](MeshImage& i) {
    // Format and float count agree with each other here; what is wrong is the twelve floats still
    // in the array.
    i.format = 0;
    i.floatsPerVertex = 0;
  });
  add("indices without vertices", [](MeshImage& i) { i.vertices.clear(); });
  // A capacity of 6 against a count of 12.
  add("array count above its capacity", [](MeshImage& i) { i.vertexCapacity = 6; });
  add("array capacity of gigabytes", [](MeshImage& i) { i.vertexCapacity = 0x7FFFFFFF; });
  // A thousand indices would need 4000 bytes, far more than the 178 of the whole image.
  add("index count claims more than the image holds", [](MeshImage& i) { i.indexCountField = 1000; });
  add("negative array count", [](MeshImage& i) { i.indexCountField = -5; });
  const Bytes whole = MeshImage{}.Build();
  // The cuts fall at the borders of the layout: nothing, the signature alone, one byte short of
  // the fixed part, the fixed part alone, one byte short of the first array's head, that head
  // without its elements, and everything but the last byte.
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{45}, std::size_t{46}, std::size_t{57},
                          std::size_t{58}, whole.size() - 1}) {
    addBytes("cut short", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
  }
  Texture texture;
  for (const Case& c : cases) {
    Mesh m;
    MakeLoaded(m, &texture);
    // Taken from a loaded mesh, not an empty one, so that a reader which clears or half fills its
    // target before failing is caught.
    const Bytes before = asset_test::ImageOf(m);
    EXPECT_EQ(asset_test::ReadImage(m, c.image), kFail) << c.what << " (" << c.image.size() << " bytes)";
    EXPECT_EQ(asset_test::ImageOf(m), before) << c.what;
    EXPECT_EQ(m.GetTexture(0), &texture);
  }
}

TEST(MeshImage, ImagesOfOtherKindsAreRefused) {
  Mesh m;
  Texture texture;
  MakeLoaded(m, &texture);
  const Bytes before = asset_test::ImageOf(m);
  // The refusal works both ways: a mesh rejects a texture's image, and below a texture rejects a
  // mesh's.
  EXPECT_EQ(asset_test::ReadImage(m, asset_test::TextureImage(2, 2, 3, 12)), kFail);
  EXPECT_EQ(asset_test::ImageOf(m), before);
  Texture t;
  EXPECT_EQ(asset_test::ReadImage(t, MeshImage{}.Build()), kFail);
}

TEST(MeshImage, WritingNeedsRoomForTheWholeImage) {
  Mesh m;
  Texture texture;
  MakeLoaded(m, &texture);
  const Bytes image = asset_test::ImageOf(m);
  // Too little room for anything, for the fixed part, for the first array's elements (they start
  // at byte 58), and for the last byte.
  for (std::size_t room : {std::size_t{0}, std::size_t{45}, std::size_t{60}, image.size() - 1}) {
    // The extra byte keeps data() from being null when the room is 0; a null buffer is what the
    // measuring calls pass.
    Bytes buffer(room + 1, 0);
    EXPECT_EQ(m.Serialize(true, buffer.data(), static_cast<std::uint32_t>(room), nullptr, false), kFail) << room;
  }
}

// ---- Geometry ----------------------------------------------------------------

TEST(MeshGeometry, IndexCountsFor100Primitives) {
  // Separate primitives need their full number of corners each, such as 4 * 100 for quads. Strips
  // and fans share corners: a triangle strip needs 100 + 2, a quad strip 2 * 100 + 2, a line strip
  // 100 + 1. A line loop closes on itself and needs just 100.
  struct Case {
    PrimitiveType type;
    std::int32_t indices;
  } cases[] = {
      {PrimitiveType::Triangles, 300}, {PrimitiveType::TriangleStrip, 102}, {PrimitiveType::TriangleFan, 102},
      {PrimitiveType::Quads, 400},     {PrimitiveType::QuadStrip, 202},     {PrimitiveType::Lines, 200},
      {PrimitiveType::LineLoop, 100},  {PrimitiveType::LineStrip, 101},     {PrimitiveType::Points, 100},
  };
  for (const Case& c : cases) {
    Mesh m;
    m.primitiveType = c.type;
    m.vertexFormat = VertexFormat::TexPosition;
    ASSERT_EQ(m.SetGeometry(400, 100), kSuccess) << static_cast<int>(c.type);
    EXPECT_EQ(m.floatsPerVertex, 5);
    // 400 vertices of 5 floats.
    EXPECT_EQ(m.vertices.count, 2000);
    EXPECT_EQ(m.vertices.capacity, 2000);
    EXPECT_EQ(m.indices.count, c.indices) << static_cast<int>(c.type);
    EXPECT_EQ(m.indices.capacity, c.indices);
    // Three floats per primitive whatever its type, so even lines and points get room for normals.
    EXPECT_EQ(m.faceNormals.count, 300);
    EXPECT_EQ(m.faceNormals.capacity, 300);
    EXPECT_EQ(m.VertexCount(), 400);
  }
}

// The layouts of OpenGL's interleaved formats: texture coordinates first,
// then the colour or the normal, the position last.
TEST(MeshGeometry, FloatsPerVertexFollowTheFormat) {
  struct Case {
    VertexFormat format;
    std::int32_t floats;
    // In order: floats per vertex, then the offsets of texture coordinates, normal, position and
    // colour, counted in floats, with -1 for a part the format lacks. In the last row the colour
    // sits at 2 and the position at 3, so the colour takes the room of a single float.
    VertexLayout layout;
  } cases[] = {{VertexFormat::Position, 3, {3, -1, -1, 0, -1}},
               {VertexFormat::TexPosition, 5, {5, 0, -1, 2, -1}},
               {VertexFormat::NormalPosition, 6, {6, -1, 0, 3, -1}},
               {VertexFormat::TexNormalPosition, 8, {8, 0, 2, 5, -1}},
               {VertexFormat::TexColorPosition, 6, {6, 0, -1, 3, 2}}};
  for (const Case& c : cases) {
    const VertexLayout layout = VertexLayoutOf(c.format);
    EXPECT_EQ(layout.floats, c.layout.floats);
    EXPECT_EQ(layout.texCoord, c.layout.texCoord);
    EXPECT_EQ(layout.normal, c.layout.normal);
    EXPECT_EQ(layout.position, c.layout.position);
    EXPECT_EQ(layout.color, c.layout.color);
    Mesh m;
    m.primitiveType = PrimitiveType::Quads;
    m.vertexFormat = c.format;
    ASSERT_EQ(m.SetGeometry(4 * 7, 7), kSuccess);
    EXPECT_EQ(m.floatsPerVertex, c.floats);
    EXPECT_EQ(m.vertices.count, 4 * 7 * c.floats);
    EXPECT_EQ(m.indices.count, 28);
    EXPECT_EQ(m.faceNormals.count, 21);
  }
  // None and the values just outside the known codes 0 to 5 give a layout with no floats and no
  // parts, not a failure.
  for (VertexFormat none : {VertexFormat::None, static_cast<VertexFormat>(6), static_cast<VertexFormat>(-1)}) {
    const VertexLayout layout = VertexLayoutOf(none);
    EXPECT_EQ(layout.floats, 0);
    EXPECT_EQ(layout.texCoord, -1);
    EXPECT_EQ(layout.normal, -1);
    EXPECT_EQ(layout.position, -1);
    EXPECT_EQ(layout.color, -1);
    EXPECT_EQ(FloatsPerVertex(none), 0);
  }
}

// The two overflow rows land exactly one past the int32 maximum: 0x10000000 vertices * 8 floats
// and 0x20000000 quads * 4 indices are both 2^31.
TEST(MeshGeometry, RefusedRequestsChangeNothing) {
  struct Case {
    const char* what;
    PrimitiveType type;
    VertexFormat format;
    std::int32_t vertices;
    std::int32_t primitives;
  } cases[] = {
      {"no primitives", PrimitiveType::Quads, VertexFormat::TexPosition, 4, 0},
      {"no vertices", PrimitiveType::Quads, VertexFormat::TexPosition, 0, 1},
      {"negative count", PrimitiveType::Quads, VertexFormat::TexPosition, -4, 1},
      {"type None", PrimitiveType::None, VertexFormat::TexPosition, 4, 1},
      {"format None", PrimitiveType::Quads, VertexFormat::None, 4, 1},
      {"unknown type", static_cast<PrimitiveType>(42), VertexFormat::TexPosition, 4, 1},
      {"unknown format", PrimitiveType::Quads, static_cast<VertexFormat>(9), 4, 1},
      {"vertex floats past int32", PrimitiveType::Points, VertexFormat::TexNormalPosition, 0x10000000, 1},
      {"indices past int32", PrimitiveType::Quads, VertexFormat::Position, 4, 0x20000000},
  };
  for (const Case& c : cases) {
    Mesh m;
    Texture texture;
    MakeLoaded(m, &texture);
    const Bytes before = asset_test::ImageOf(m);
    // These two members are inputs to SetGeometry, so the test changes them itself before the
    // call.
    m.primitiveType = c.type;
    m.vertexFormat = c.format;
    EXPECT_EQ(m.SetGeometry(c.vertices, c.primitives), kFail) << c.what;
    // Both are part of the image. They go back to what MakeLoaded read, so that the comparison
    // shows only what SetGeometry might have altered, floatsPerVertex included.
    m.primitiveType = PrimitiveType::Triangles;
    m.vertexFormat = VertexFormat::Position;
    EXPECT_EQ(asset_test::ImageOf(m), before) << c.what;
  }
}

TEST(MeshGeometry, FailedAllocationChangesNothing) {
  // The number of allocations allowed to succeed before one fails. Failing the first, second and
  // third in turn shows that the old arrays are kept until the new ones are all there.
  for (int successes : {0, 1, 2}) {
    Mesh m;
    Texture texture;
    MakeLoaded(m, &texture);
    const Bytes before = asset_test::ImageOf(m);
    platform::testing::FailAllocationAfter(successes);
    EXPECT_EQ(m.SetGeometry(10, 10), kOutOfMemory) << successes;
    // Switches the failures off again before the mesh is written out for the comparison.
    platform::testing::FailAllocationAfter(-1);
    EXPECT_EQ(asset_test::ImageOf(m), before);
  }
}

// Quads as triangle pairs: refused counts (none, or arrays past int32) and
// no memory leave the caller without quads; a quad's indices count from its
// first vertex.
TEST(MeshGeometry, QuadsAreShapedAsTrianglePairs) {
  // 107374183 is the smallest count that overflows: at 4 vertices of 5 floats it needs 2147483660
  // floats, while one quad fewer needs 2147483640 and still fits an int32.
  for (std::int32_t quads : {0, -1, 107374183, 0x7FFFFFFF}) {
    Mesh m;
    EXPECT_EQ(ShapeQuads(m, quads), kFail) << quads;
    EXPECT_EQ(m.indices.count, 0) << quads;
  }
  Mesh starved;
  // One allocation succeeds and the next fails, so the shaping breaks off partway.
  platform::testing::FailAllocationAfter(1);
  EXPECT_EQ(ShapeQuads(starved, 3), kOutOfMemory);
  platform::testing::FailAllocationAfter(-1);

  Mesh m;
  ASSERT_EQ(ShapeQuads(m, 2), kSuccess);
  EXPECT_EQ(m.primitiveType, PrimitiveType::Triangles);
  EXPECT_EQ(m.vertexFormat, VertexFormat::TexPosition);
  EXPECT_EQ(m.VertexCount(), 8);
  // Each quad is cut along the diagonal from its corner 1 to its corner 3. The second quad repeats
  // the pattern with 4 added.
  const std::uint32_t expected[12] = {0, 1, 3, 1, 2, 3, 4, 5, 7, 5, 6, 7};
  ASSERT_EQ(m.indices.count, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m.indices.items[i], expected[i]) << i;

  // Quads with a colour a corner: the same indices, six floats a vertex; no
  // other format.
  Mesh coloured;
  ASSERT_EQ(ShapeQuads(coloured, 2, VertexFormat::TexColorPosition), kSuccess);
  EXPECT_EQ(coloured.vertexFormat, VertexFormat::TexColorPosition);
  EXPECT_EQ(coloured.vertices.count, 8 * 6);
  ASSERT_EQ(coloured.indices.count, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(coloured.indices.items[i], expected[i]) << i;
  Mesh other;
  // SetGeometry accepts this format, so the refusal is ShapeQuads' own rule.
  EXPECT_EQ(ShapeQuads(other, 2, VertexFormat::TexNormalPosition), kFail);
  EXPECT_EQ(other.indices.count, 0);
}

// ---- Texture slots -----------------------------------------------------------

TEST(MeshTextures, SetTextureSlots) {
  Texture a, b;
  Mesh m;
  // The steps run in order on one mesh, so the slots expected in a row include what earlier rows
  // left. Slot 2 is an error while slot -1 reports success and stores nothing. A null texture is
  // refused and does not empty the slot. The last step puts one texture in both slots.
  struct Case {
    Texture* texture;
    std::int32_t slot;
    ResultCode expected;
    Texture* slot0;
    Texture* slot1;
  } steps[] = {
      {&a, 0, kSuccess, &a, nullptr}, {&b, 1, kSuccess, &a, &b},          {&b, 2, kFail, &a, &b},
      {&b, -1, kSuccess, &a, &b},     {nullptr, 0, kNullPointer, &a, &b}, {&b, 0, kSuccess, &b, &b},
  };
  for (const Case& s : steps) {
    EXPECT_EQ(m.SetTexture(s.texture, s.slot), s.expected) << s.slot;
    EXPECT_EQ(m.GetTexture(0), s.slot0);
    EXPECT_EQ(m.GetTexture(1), s.slot1);
  }
  EXPECT_EQ(m.GetTexture(2), nullptr);
  EXPECT_EQ(m.GetTexture(-1), nullptr);
}

// The comparison uses the whole name given, not just the 16 characters that fit. A 17-character
// name whose first 16 match the stored ones therefore drops the texture, although the stored bytes
// end up the same.
TEST(MeshTextures, SetTextureNameDropsTheTextureOnlyWhenTheNameChanges) {
  Texture sky;
  struct Case {
    const char* what;
    const char* stored;
    const char* name;
    std::int32_t slot;
    ResultCode expected;
    bool keepsTexture;
    std::string field;  // the slot's 16 bytes afterwards, zero bytes trimmed
  } cases[] = {
      {"same name", "sky.tex", "sky.tex", 0, kSuccess, true, "sky.tex"},
      {"other name", "sky.tex", "sf10.tex", 0, kSuccess, false, "sf10.tex"},
      {"case differs", "sky.tex", "SKY.TEX", 0, kSuccess, false, "SKY.TEX"},
      {"longer name", "sky.tex", "sky.tex2", 1, kSuccess, false, "sky.tex2"},
      {"17 characters", "", "abcdefghijklmnopq", 1, kSuccess, false, "abcdefghijklmnop"},
      {"same 16 characters", "abcdefghijklmnop", "abcdefghijklmnop", 0, kSuccess, true, "abcdefghijklmnop"},
      {"17 with the stored 16 as prefix", "abcdefghijklmnop", "abcdefghijklmnopq", 0, kSuccess, false,
       "abcdefghijklmnop"},
      {"slot 2", "sky.tex", "x", 2, kFail, true, "sky.tex"},
      {"slot -1", "sky.tex", "x", -1, kSuccess, true, "sky.tex"},
      {"no name", "sky.tex", nullptr, 0, kNullPointer, true, "sky.tex"},
  };
  for (const Case& c : cases) {
    // The slot to watch. For the out-of-range slots 2 and -1 it is slot 0, which must come through
    // untouched.
    const std::int32_t slot = c.slot == 1 ? 1 : 0;
    Mesh m;
    // The name goes in before the texture, because a changed name would clear the pointer again.
    ASSERT_EQ(m.SetTextureName(c.stored, slot), kSuccess);
    ASSERT_EQ(m.SetTexture(&sky, slot), kSuccess);
    EXPECT_EQ(m.SetTextureName(c.name, c.slot), c.expected) << c.what;
    EXPECT_EQ(m.GetTexture(slot), c.keepsTexture ? &sky : nullptr) << c.what;
    const char* field = m.GetTextureName(slot);
    // A name of 16 characters fills the field and leaves no terminator, so the length has to be
    // bounded.
    EXPECT_EQ(std::string(field, strnlen(field, 16)), c.field) << c.what;
    // The rest of the field must be zeroed, with no remains of a longer earlier name.
    for (std::size_t i = c.field.size(); i < 16; ++i) EXPECT_EQ(field[i], '\0') << c.what;
    EXPECT_EQ(m.GetTextureName(1 - slot)[0], '\0') << c.what;
  }
  Mesh m;
  // Reading a name outside slots 0 and 1 gives null on both sides, whereas the setters tell 2 from
  // -1.
  EXPECT_EQ(m.GetTextureName(2), nullptr);
  EXPECT_EQ(m.GetTextureName(-1), nullptr);
}

TEST(MeshInstanceTest, StartsWithTheIdentityAndNoMesh) {
  MeshInstance instance;
  EXPECT_EQ(instance.mesh, nullptr);
  for (int row = 0; row < 4; ++row) {
    // Ones on the diagonal and zeros elsewhere, compared exactly since nothing has been computed
    // yet.
    for (int col = 0; col < 4; ++col) EXPECT_EQ(instance.transform.At(row, col), row == col ? 1.0f : 0.0f);
  }
}

}  // namespace
