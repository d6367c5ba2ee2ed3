// Damaged files asked for through the texture cache, as a user's loose file
// in the saver's folder would be, and whatever the readers accept drawn on a
// real context: an empty texture with huge sizes is never uploaded, a mesh
// without a vertex layout is never drawn, and nothing raises an OpenGL
// error.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "assets/mesh.h"
#include "assets/packed_asset.h"
#include "assets/texture.h"
#include "assets/texture_cache.h"
#include "render/gl.h"
#include "render/gl_device.h"
#include "tests/malformed/malformed_support.h"
#include "tests/render/test_surface.h"

using malformed::Fixture;

namespace {

constexpr int kSize = 16;
const Rgb kWhite{255, 255, 255};

class MalformedDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(target_.Make(kSize, kSize));
    ASSERT_EQ(target_.Attach(device_), kSuccess);
    UseWindowCoordinates(kSize, kSize);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A quad over the whole window, with texture coordinates.
    quad_.primitiveType = PrimitiveType::Quads;
    quad_.vertexFormat = VertexFormat::TexPosition;
    ASSERT_EQ(quad_.SetGeometry(4, 1), kSuccess);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int v = 0; v < 4; ++v) {
      float* f = quad_.vertices.items + 5 * v;
      f[0] = corners[v][0];
      f[1] = corners[v][1];
      f[2] = corners[v][0] * kSize;
      f[3] = corners[v][1] * kSize;
      f[4] = 0.0f;
      quad_.indices.items[v] = static_cast<std::uint32_t>(v);
    }
  }
  void TearDown() override { device_.CreateContext(nullptr, 0); }

  TestSurface target_;
  GLDevice device_;
  Mesh quad_;
};

TEST_F(MalformedDraw, DamagedLooseFilesAreRefusedAndAddNothingToTheCache) {
  for (const char* name : {"packed_empty.tex",
                           "packed_short.tex",
                           "packed_header_size_inside_header.tex",
                           "packed_header_size_past_end.tex",
                           "packed_unpacked_size_0.tex",
                           "packed_unpacked_size_max.tex",
                           "packed_unpacked_size_too_small.tex",
                           "packed_unpacked_size_beyond_ratio.tex",
                           "packed_not_zlib.tex",
                           "packed_stream_cut.tex",
                           "packed_output_shorter_cut_image.tex",
                           "packed_stored_pixels_past_end.tex",
                           "packed_mesh_index_past_vertices.msh",
                           "bmp_height_int_min.bmp",
                           "bmp_pixel_offset_in_info_header.bmp",
                           "bmp_pixel_offset_past_end.bmp",
                           "bmp_image_size_too_small.bmp",
                           "bmp_rows_past_end.bmp",
                           "bmp_row_wraps.bmp",
                           "bmp_area_wraps.bmp",
                           "bmp_8_bit_palette.bmp",
                           "bmp_header_only.bmp"}) {
    Texture* texture = nullptr;
    EXPECT_EQ(device_.FindOrLoad(Fixture(name).c_str(), &texture), kFail) << name;
    EXPECT_EQ(texture, nullptr) << name;
  }
  EXPECT_EQ(device_.textures.entries.count, 0);
}

TEST_F(MalformedDraw, AnEmptyTextureWithHugeSizesIsCachedButNeverUploaded) {
  Texture* texture = nullptr;
  ASSERT_EQ(device_.FindOrLoad(Fixture("draw_depth_0_huge.tex").c_str(), &texture), kSuccess);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->height, 0x40000000);
  EXPECT_EQ(texture->PixelBytes(), 0u);
  glEnable(GL_TEXTURE_2D);
  EXPECT_EQ(device_.BindTexture(texture), kFail);
  EXPECT_EQ(texture->glName, 0u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MalformedDraw, ATextureFromAShortZlibStreamDraws) {
  Texture* texture = nullptr;
  ASSERT_EQ(device_.FindOrLoad(Fixture("packed_output_shorter_whole_image.tex").c_str(), &texture), kSuccess);
  glEnable(GL_TEXTURE_2D);
  ASSERT_EQ(device_.BindTexture(texture), kSuccess);
  EXPECT_NE(texture->glName, 0u);
  ASSERT_EQ(device_.DrawMesh(&quad_), kSuccess);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The texels are all dark: the quad covers the white window.
  EXPECT_NE(ReadPixel(kSize / 2, kSize / 2), kWhite);
  // Asked for again by its own name, the cache gives the same texture.
  Texture* again = nullptr;
  EXPECT_EQ(device_.FindOrLoad("\\packed.bmp", &again), kNothingToDo);
  EXPECT_EQ(again, texture);
}

TEST_F(MalformedDraw, ABitmapWithADamagedCompanionDrawsWithoutAlpha) {
  ScratchDir dir;
  const std::string path = malformed::CopyFixture(dir, "alpha_cut.bmp", "cut.bmp");
  malformed::CopyFixture(dir, "alpha_cut_a.bmp", "cut_a.bmp");
  Texture* texture = nullptr;
  ASSERT_EQ(device_.FindOrLoad(path.c_str(), &texture), kSuccess);
  EXPECT_EQ(texture->bytesPerPixel, 3);
  glEnable(GL_TEXTURE_2D);
  ASSERT_EQ(device_.BindTexture(texture), kSuccess);
  ASSERT_EQ(device_.DrawMesh(&quad_), kSuccess);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MalformedDraw, AMeshWithoutAVertexLayoutIsReadButNeverDrawn) {
  Mesh mesh;
  ASSERT_EQ(LoadPackedFile(&mesh, Fixture("draw_type_without_format.msh").c_str()), kSuccess);
  EXPECT_EQ(mesh.primitiveType, PrimitiveType::Triangles);
  // An earlier draw left its arrays enabled: they must not be read again.
  ASSERT_EQ(device_.DrawMesh(&quad_), kSuccess);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(device_.DrawMesh(&mesh), kFail);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(ReadPixel(kSize / 2, kSize / 2), kWhite);
}

TEST_F(MalformedDraw, DamagedMeshFilesAreRefusedBeforeTheyReachTheDevice) {
  for (const char* name : {"packed_mesh_index_past_vertices.msh", "packed_mesh_stored_cut.msh"}) {
    Mesh mesh;
    EXPECT_EQ(LoadPackedFile(&mesh, Fixture(name).c_str()), kFail) << name;
    // What is left is the empty mesh, which draws nothing.
    EXPECT_EQ(device_.DrawMesh(&mesh), kNothingToDo) << name;
  }
}

}  // namespace
