// The pieces of the frame drawn for less that can be wrong on their own: the
// part of a sprite texture its quads may be trimmed to, and the mesh batch's
// refusals and its sphere-map coordinates. (Whole lean frames against full
// ones: tests/snow/shader_frames_test.cpp.)
#include "snow/lean_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/memory.h"

namespace {

// A w x h texture of `depth` bytes a pixel, black but for the texels listed
// (column, row from the bottom), which get `value` in every byte.
struct Lit {
  int col, row;
};
void MakeTexture(Texture& t, int w, int h, int depth, const std::vector<Lit>& lit, std::uint8_t value = 200) {
  t.width = w;
  t.height = h;
  t.bytesPerPixel = depth;
  t.pixels = static_cast<std::uint8_t*>(platform::Allocate(static_cast<std::size_t>(w) * h * depth));
  std::memset(t.pixels, 0, static_cast<std::size_t>(w) * h * depth);
  for (const Lit& l : lit) std::memset(t.pixels + (static_cast<std::size_t>(l.row) * w + l.col) * depth, value, depth);
}

TEST(NonBlackTrim, KeepsEveryLitTexelAndOneAroundIt) {
  const struct {
    const char* what;
    int depth;
    std::vector<Lit> lit;
    QuadTrim want;
  } cases[] = {
      {"a block in the middle", 3, {{3, 2}, {4, 5}}, {2.0f / 10, 1.0f / 8, 6.0f / 10, 7.0f / 8}},
      {"one texel", 3, {{5, 3}}, {4.0f / 10, 2.0f / 8, 7.0f / 10, 5.0f / 8}},
      // The margin would reach the edge: the repeating filter wraps there.
      {"touching the left edge", 3, {{0, 3}, {4, 4}}, {0.0f, 2.0f / 8, 1.0f, 6.0f / 8}},
      {"one in from the top: the margin is the top row", 3, {{4, 6}, {4, 2}}, {3.0f / 10, 1.0f / 8, 6.0f / 10, 1.0f}},
      {"in the top row", 3, {{4, 7}, {4, 2}}, {3.0f / 10, 0.0f, 6.0f / 10, 1.0f}},
      {"all black", 3, {}, {}},
      {"with alpha (Decal shows the colour through it)", 4, {{4, 4}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Texture t;
    MakeTexture(t, 10, 8, c.depth, c.lit);
    const QuadTrim got = NonBlackTrim(t);
    EXPECT_FLOAT_EQ(got.s0, c.want.s0);
    EXPECT_FLOAT_EQ(got.t0, c.want.t0);
    EXPECT_FLOAT_EQ(got.s1, c.want.s1);
    EXPECT_FLOAT_EQ(got.t1, c.want.t1);
  }
  Texture empty;
  const QuadTrim none = NonBlackTrim(empty);
  EXPECT_EQ(none.s0, 0.0f);
  EXPECT_EQ(none.s1, 1.0f);
}

TEST(GreyImage, OnlyWhenEveryPixelIsGrey) {
  Texture grey, coloured, empty;
  MakeTexture(grey, 4, 4, 3, {{1, 1}, {2, 3}});
  MakeTexture(coloured, 4, 4, 3, {{1, 1}});
  coloured.pixels[(1 * 4 + 1) * 3 + 2] = 10;
  EXPECT_TRUE(GreyImage(grey));
  EXPECT_FALSE(GreyImage(coloured));
  EXPECT_FALSE(GreyImage(empty));
}

// One triangle with normals (0, 0, 1), NormalPosition vertices.
void MakeTriangle(Mesh& mesh, std::uint32_t lastIndex = 2) {
  const float vertices[] = {0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0};
  mesh.vertexFormat = VertexFormat::NormalPosition;
  mesh.primitiveType = PrimitiveType::Triangles;
  mesh.vertices.Resize(18, false);
  std::memcpy(mesh.vertices.items, vertices, sizeof(vertices));
  mesh.vertices.count = 18;
  mesh.indices.Resize(3, false);
  mesh.indices.items[0] = 0;
  mesh.indices.items[1] = 1;
  mesh.indices.items[2] = lastIndex;
  mesh.indices.count = 3;
}

TEST(MeshBatch, RefusesMeshesItCannotTakeAndFlakesPastItsRoom) {
  Mesh good, strayIndex, lines, noNormals;
  MakeTriangle(good);
  MakeTriangle(strayIndex, 3);
  MakeTriangle(lines);
  lines.primitiveType = PrimitiveType::Lines;
  MakeTriangle(noNormals);
  noNormals.vertexFormat = VertexFormat::TexPosition;
  const Mat4 identity = IdentityMatrix();
  MeshBatch batch;
  for (const Mesh* refused : {&strayIndex, &lines, &noNormals}) {
    EXPECT_FALSE(batch.Begin(*refused, 4));
    EXPECT_FALSE(batch.Add(*refused, identity, 1.0f));
  }
  ASSERT_TRUE(batch.Begin(good, 2));
  EXPECT_TRUE(batch.Add(good, identity, 1.0f));
  EXPECT_TRUE(batch.Add(good, identity, 1.0f));
  EXPECT_FALSE(batch.Add(good, identity, 1.0f)) << "room for two";
  EXPECT_EQ(batch.Flakes(), 2);
}

}  // namespace
