// The shader device on a real OpenGL ES 2 context (EGL, llvmpipe): the
// fixed-function state its program stands in for, read back as pixels, and
// what it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "assets/mesh.h"
#include "assets/texture.h"
#include "math/mat4.h"
#include "render/osmesa/osmesa_context.h"
#include "render/shader/egl_context.h"
#include "render/shader/shader_device.h"
#include "tests/support/test_texture.h"

namespace {

constexpr int kSize = 16;

struct Pixel {
  int r, g, b;
};

class ShaderDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(surface.Resize(kSize, kSize), kSuccess);
    ASSERT_EQ(device.CreateContext(&surface, 32), kSuccess) << device.BuildLog();
    // Window coordinates, no depth or lighting.
    device.SetProjection(Mat4::Ortho(0.0f, kSize, 0.0f, kSize, -1.0f, 1.0f));
    device.SetLighting(false);
    device.SetDepthTest(false);
    device.SetClearColor(0x000000FFu);
  }
  void TearDown() override { device.CreateContext(nullptr, 0); }

  Pixel At(int x, int y) {
    device.Swap();
    const std::uint8_t* p = surface.pixels + (static_cast<std::size_t>(y) * kSize + x) * 4;
    return {p[0], p[1], p[2]};
  }

  // A square over the whole surface: TexNormalPosition with the normal
  // given, texture coordinates 0..1.
  void Square(Mesh& mesh, PrimitiveType type, float nx, float ny, float nz) {
    mesh.primitiveType = type;
    mesh.vertexFormat = VertexFormat::TexNormalPosition;
    mesh.floatsPerVertex = 8;
    const float s = kSize;
    const std::vector<float> v = {0, 0, nx, ny, nz, 0, 0, 0, 1, 0, nx, ny, nz, s, 0, 0,
                                  1, 1, nx, ny, nz, s, s, 0, 0, 1, nx, ny, nz, 0, s, 0};
    const std::vector<std::uint32_t> quad = {0, 1, 2, 3};
    const std::vector<std::uint32_t> triangles = {0, 1, 3, 1, 2, 3};
    const auto& i = type == PrimitiveType::Quads ? quad : triangles;
    mesh.vertices.Resize(static_cast<std::int32_t>(v.size()), false);
    mesh.vertices.count = static_cast<std::int32_t>(v.size());
    std::memcpy(mesh.vertices.items, v.data(), v.size() * sizeof(float));
    mesh.indices.Resize(static_cast<std::int32_t>(i.size()), false);
    mesh.indices.count = static_cast<std::int32_t>(i.size());
    std::memcpy(mesh.indices.items, i.data(), i.size() * sizeof(std::uint32_t));
  }

  render::OffscreenSurface surface;
  ShaderDevice device{&render::EglKind()};
};

TEST_F(ShaderDeviceTest, LightZeroWithColourMaterialAsOpenGL11) {
  // colour x (0.2 scene ambient + max(n.z, 0) diffuse), clamped.
  struct Case {
    float nz;
    float red;
    Pixel expected;
  };
  const Case cases[] = {
      {1.0f, 0.5f, {153, 0, 0}},  // 0.5 x 1.2 = 0.6
      {0.0f, 1.0f, {51, 0, 0}},   // ambient only
      {-1.0f, 1.0f, {51, 0, 0}},  // facing away: ambient only
      {1.0f, 1.0f, {255, 0, 0}},  // 1.2 clamped
  };
  Mesh mesh;
  device.SetLighting(true);
  for (const Case& c : cases) {
    Square(mesh, PrimitiveType::Triangles, 0.0f, 0.0f, c.nz);
    device.SetColor(c.red, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(device.Clear(true, true), kSuccess);
    ASSERT_EQ(device.DrawMesh(&mesh), kSuccess);
    const Pixel p = At(8, 8);
    EXPECT_NEAR(p.r, c.expected.r, 1) << "normal z " << c.nz;
    EXPECT_EQ(p.g, 0);
  }
}

TEST_F(ShaderDeviceTest, DecalAndModulateMeetTheTextureAsOpenGL11) {
  // One RGBA texel (stored BGRA): blue 0, green 128, red 255, alpha 64.
  Texture texture;
  ASSERT_TRUE(test_texture::Copy(texture, 1, 1, 4, {0, 128, 255, 64}));
  Mesh mesh;
  Square(mesh, PrimitiveType::Triangles, 0.0f, 0.0f, 1.0f);
  device.SetColor(0.0f, 0.0f, 1.0f, 1.0f);
  ASSERT_EQ(device.BindTexture(&texture), kSuccess);
  // Decal: colour x (1 - 64/255) + texel x 64/255.
  device.Clear(true, false);
  device.DrawMesh(&mesh);
  Pixel p = At(8, 8);
  EXPECT_NEAR(p.r, 64, 1);
  EXPECT_NEAR(p.g, 32, 1);
  EXPECT_NEAR(p.b, 191, 1);
  // Modulate: colour x texel.
  device.SetTextureMode(TextureMode::Modulate);
  device.SetColor(1.0f, 0.5f, 1.0f, 1.0f);
  device.Clear(true, false);
  device.DrawMesh(&mesh);
  p = At(8, 8);
  EXPECT_NEAR(p.r, 255, 1);
  EXPECT_NEAR(p.g, 64, 1);
  EXPECT_NEAR(p.b, 0, 1);
  // Every upload puts Decal back.
  texture.dirty = true;
  ASSERT_EQ(device.BindTexture(&texture), kSuccess);
  device.Clear(true, false);
  device.DrawMesh(&mesh);
  EXPECT_NEAR(At(8, 8).b, 191, 1);
}

TEST_F(ShaderDeviceTest, UploadsOnceAgainWhenDirtyAndDrawsUntexturedWithoutATexture) {
  Texture texture;
  ASSERT_TRUE(test_texture::Fill(texture, 2, 2, 3, 200));
  ASSERT_EQ(device.BindTexture(&texture), kSuccess);
  const std::uint32_t first = texture.glName;
  EXPECT_NE(first, 0u);
  EXPECT_TRUE(device.TextureReady(texture));
  ASSERT_EQ(device.BindTexture(&texture), kSuccess);
  EXPECT_EQ(texture.glName, first) << "bound again without an upload";
  texture.dirty = true;
  EXPECT_FALSE(device.TextureReady(texture));
  ASSERT_EQ(device.BindTexture(&texture), kSuccess);
  EXPECT_FALSE(texture.dirty);

  // A fresh context with no texture bound draws the colour alone, as
  // OpenGL 1.1 does with no complete texture.
  device.CreateContext(&surface, 32);
  device.SetProjection(Mat4::Ortho(0.0f, kSize, 0.0f, kSize, -1.0f, 1.0f));
  device.SetLighting(false);
  device.SetColor(0.0f, 1.0f, 0.0f, 1.0f);
  Mesh mesh;
  Square(mesh, PrimitiveType::Triangles, 0.0f, 0.0f, 1.0f);
  device.Clear(true, true);
  ASSERT_EQ(device.DrawMesh(&mesh), kSuccess);
  const Pixel p = At(4, 4);
  EXPECT_EQ(p.g, 255);
  EXPECT_EQ(p.r, 0);
}

TEST_F(ShaderDeviceTest, SphereMapTakesTheCoordinatesFromTheEyeSpaceNormal) {
  // 2 x 1 texture: left texel red, right texel blue, clamped by the lookup
  // at the texel centres s = 0.25 and 0.75.
  Texture texture;
  ASSERT_TRUE(test_texture::Copy(texture, 2, 1, 3, {0, 0, 255, 255, 0, 0}));
  ASSERT_EQ(device.BindTexture(&texture), kSuccess);
  Mesh mesh;
  // Facing the viewer, the vertex straight ahead: r = (0, 0, 1), s = t = 1/2
  // (between the texels); tilted normals move s left or right.
  struct Case {
    float nx;
    bool redder;
  };
  for (const Case c : {Case{-0.3f, true}, Case{0.3f, false}}) {
    Square(mesh, PrimitiveType::Triangles, c.nx, 0.0f, 1.0f);
    // Eye at the origin looking down -z, the square at z = -10 in front.
    Mat4 move = IdentityMatrix();
    move.Translate(-8.0f, -8.0f, -10.0f);
    device.SetProjection(Mat4::Ortho(-8.0f, 8.0f, -8.0f, 8.0f, 1.0f, 100.0f));
    device.LoadMatrix(&move);
    device.EnableSphereMap();
    device.Clear(true, true);
    ASSERT_EQ(device.DrawMesh(&mesh), kSuccess);
    const Pixel p = At(8, 8);
    if (c.redder) {
      EXPECT_GT(p.r, p.b) << "normal x " << c.nx;
    } else {
      EXPECT_GT(p.b, p.r) << "normal x " << c.nx;
    }
  }
}

TEST_F(ShaderDeviceTest, RefusesWhatItCannotDrawSafely) {
  Mesh quads;
  Square(quads, PrimitiveType::Quads, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(device.DrawMesh(&quads), kFail) << "ES has no quads";
  Mesh past;
  Square(past, PrimitiveType::Triangles, 0.0f, 0.0f, 1.0f);
  past.indices.items[2] = 4;
  EXPECT_EQ(device.DrawMesh(&past), kFail) << "an index past the last vertex";
  EXPECT_EQ(device.DrawMeshPart(&past, 7), kFail) << "more indices than the mesh holds";
  EXPECT_EQ(device.DrawMeshPart(&past, 0), kSuccess);
  Mesh none;
  EXPECT_EQ(device.DrawMesh(&none), kNothingToDo);
  EXPECT_EQ(device.DrawMesh(nullptr), kFail);
  Texture empty;
  EXPECT_EQ(device.BindTexture(&empty), kFail);
  EXPECT_EQ(device.BindTexture(nullptr), kNullPointer);

  device.CreateContext(nullptr, 0);
  EXPECT_EQ(device.window, nullptr);
  EXPECT_EQ(device.DrawMesh(&past), kFail);
  EXPECT_EQ(device.Clear(true, true), kFail);
}

TEST(ShaderDeviceContext, AKindWithoutEntryPointsLeavesItDetached) {
  render::OffscreenSurface surface;
  ASSERT_EQ(surface.Resize(8, 8), kSuccess);
  // OSMesa's kind names no entry points: the classic device links them.
  ShaderDevice device(&render::OSMesaKind());
  EXPECT_EQ(device.CreateContext(&surface, 32), kFail);
  EXPECT_EQ(device.window, nullptr);
  // What it made was given back: the surface takes a context again.
  ShaderDevice other(&render::EglKind());
  EXPECT_EQ(other.CreateContext(&surface, 32), kSuccess);
  EXPECT_GE(other.depthBits, 16);
  EXPECT_EQ(other.viewport[2], 8);
  other.CreateContext(nullptr, 0);
  ShaderDevice noKind;
  EXPECT_EQ(noKind.CreateContext(&surface, 32), kFail);
}

}  // namespace
