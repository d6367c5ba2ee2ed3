// LoadMatrix, DrawMesh and BindTexture on a real context: what they draw is
// read back from the framebuffer, what they upload from the texture object.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/mesh.h"
#include "assets/texture.h"
#include "math/mat4.h"
#include "platform/memory.h"
#include "render/gl.h"
#include "render/gl_device.h"
#include "tests/render/test_surface.h"
#include "tests/support/test_texture.h"

namespace {

// Surface side and coordinate range both come from this value, so one unit is one pixel: a vertex
// at 2.5 sits on the centre of pixel 2.
constexpr int kSize = 32;
const Rgb kBlack{0, 0, 0};
const Rgb kWhite{255, 255, 255};

// Builds a mesh from literal data. Type and format come in as plain integers, so the refusal tests
// can pass codes such as 10 or -1 that stand for no entry of the tables.
void Shape(Mesh& mesh, std::int32_t type, std::int32_t format, const std::vector<float>& vertices,
           const std::vector<std::uint32_t>& indices) {
  mesh.primitiveType = static_cast<PrimitiveType>(type);
  mesh.vertexFormat = static_cast<VertexFormat>(format);
  // The stride follows from the format, not from the data, so a vertex list of the wrong length
  // stays wrong and reaches the device that way.
  mesh.floatsPerVertex = FloatsPerVertex(mesh.vertexFormat);
  mesh.vertices.Resize(static_cast<std::int32_t>(vertices.size()), false);
  // Storage and items in use are separate fields (capacity and count), so the count is set by hand
  // beside the Resize.
  mesh.vertices.count = static_cast<std::int32_t>(vertices.size());
  // An empty vector may return a null data(), and memcpy must not be given a null pointer even for
  // zero bytes.
  if (!vertices.empty()) std::memcpy(mesh.vertices.items, vertices.data(), vertices.size() * sizeof(float));
  mesh.indices.Resize(static_cast<std::int32_t>(indices.size()), false);
  mesh.indices.count = static_cast<std::int32_t>(indices.size());
  if (!indices.empty()) std::memcpy(mesh.indices.items, indices.data(), indices.size() * sizeof(std::uint32_t));
}

// The bound texture's level 0 as RGBA bytes.
std::vector<std::uint8_t> BoundImage(int width, int height) {
  // Prefilled with 0xEE, a byte none of the expected images contains, so a readback that wrote
  // nothing fails the comparison.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0xEE);
  // The buffer has no room for row padding. An alignment of 8, for example, would stretch a row of
  // one RGBA pixel from 4 to 8 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

// Starts from -1 so that a query that wrote nothing is not taken for 0, which is OpenGL's default
// texture.
GLint BoundTexture() {
  GLint name = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
  return name;
}

// Asks the texture environment, which is state of the texture unit and not of the bound texture
// object.
GLint TextureEnvMode() {
  GLint mode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  return mode;
}

// Googletest builds a new fixture for each test, so a matrix, environment mode or bound texture
// left behind by one test does not reach the next.
class Drawing : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on an
    // attached device.
    ASSERT_TRUE(target.Make(kSize, kSize));
    ASSERT_EQ(target.Attach(device), kSuccess);
    // Has to come after Attach: OpenGL calls need a current context.
    UseWindowCoordinates(kSize, kSize);
    // Creation leaves red as the current colour. White is what the probes compare with, and with
    // colour material on it is also the ambient and diffuse material of the lit cases.
    glColor3f(1.0f, 1.0f, 1.0f);
    ClearBlack();
  }

  void ClearBlack() {
    // Packed as RGBA with red in the top byte, so 0x000000FF is opaque black.
    device.SetClearColor(0x000000FFu);
    // Depth is cleared along with colour because the draws of a test lie in the same plane; under
    // a less-than depth test an earlier one would hide the next.
    device.Clear(true, true);
  }

  // A square over the whole window in the Position format.
  void ShapeFullSquare(Mesh& mesh) {
    // Type 4 is quads and format 1 is three position floats. The corners run round the edge;
    // listed crosswise, the quad would fold over itself.
    Shape(mesh, 4, 1, {0, 0, 0, kSize, 0, 0, kSize, kSize, 0, 0, kSize, 0}, {0, 1, 2, 3});
  }

  // Declared before the device and so destroyed after it: the surface outlives the context that
  // draws into it.
  TestSurface target;
  GLDevice device;
};

TEST_F(Drawing, LoadMatrixLoadsTheColumnMajorFloats) {
  Mat4 m;
  // Sixteen different values from -3 to 4.5, all exact in binary, so they can be compared with ==.
  // A transposed load would show: element 1 is -2.5 and element 4 is -1.
  for (int i = 0; i < 16; ++i) m.m[i] = 0.5f * static_cast<float>(i) - 3.0f;
  glMatrixMode(GL_MODELVIEW);
  EXPECT_EQ(device.LoadMatrix(&m), kSuccess);
  GLfloat loaded[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, loaded);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(loaded[i], m.m[i]) << i;

  EXPECT_EQ(device.LoadMatrix(nullptr), kNullPointer);
  // Element 15 was 0.5 * 15 - 3 = 4.5. Had the null call reset the matrix to identity, it would
  // read 1.
  glGetFloatv(GL_MODELVIEW_MATRIX, loaded);
  EXPECT_EQ(loaded[15], m.m[15]) << "a null matrix loads nothing";

  // The matrix is the transform of what is drawn next.
  m.Identity();
  // Moves the square from x 0..32 to x 16..48, so the window's left half stays black and its right
  // half turns white.
  m.Translate(16.0f, 0.0f, 0.0f);
  device.LoadMatrix(&m);
  Mesh square;
  ShapeFullSquare(square);
  ASSERT_EQ(device.DrawMesh(&square), kSuccess);
  EXPECT_EQ(ReadPixel(8, 8), kBlack);
  EXPECT_EQ(ReadPixel(24, 8), kWhite);
}

// The corners of the probe layout, on pixel centres.
constexpr float kA[] = {2.5f, 2.5f, 0.0f};
// A and B share the lower y, C and D the higher one. The order A, B, C, D therefore zigzags as
// strips need, while A, B, D, C walks round the edge as loops, fans and quads need.
constexpr float kB[] = {29.5f, 2.5f, 0.0f};
constexpr float kC[] = {2.5f, 29.5f, 0.0f};
constexpr float kD[] = {29.5f, 29.5f, 0.0f};

// One primitive code with the pixels it must turn white and those it must leave black. Without the
// unlit list a mode that covers too much would pass.
struct PrimitiveCase {
  const char* name;
  std::int32_t type;
  std::vector<std::uint32_t> indices;  // into A, B, C, D
  std::vector<std::pair<int, int>> lit;
  std::vector<std::pair<int, int>> unlit;
};

// With A, B, C, D, lines join A-B and C-D only, and triangles use the first three and ignore D, so
// (26, 26) stays black. The strip adds triangle B, C, D and fills it. A line strip over A, B, D, C
// lacks the closing edge C-A that the loop draws through (2, 16). Pixel (1, 1) lies outside the
// corners at 2.5.
TEST_F(Drawing, DrawMeshDrawsEachPrimitiveType) {
  const std::vector<float> corners = {kA[0], kA[1], kA[2], kB[0], kB[1], kB[2],
                                      kC[0], kC[1], kC[2], kD[0], kD[1], kD[2]};
  // The probes tell each mode from the ones a wrong table entry would give.
  const PrimitiveCase cases[] = {
      {"None (points)", 0, {0, 3}, {{2, 2}, {29, 29}}, {{16, 16}, {29, 2}}},
      {"Points", 9, {0, 3}, {{2, 2}, {29, 29}}, {{16, 16}, {29, 2}}},
      {"Lines", 6, {0, 1, 2, 3}, {{16, 2}, {16, 29}}, {{2, 16}, {15, 16}, {16, 15}}},
      {"LineLoop", 7, {0, 1, 3, 2}, {{16, 2}, {29, 16}, {16, 29}, {2, 16}}, {{16, 16}}},
      {"LineStrip", 8, {0, 1, 3, 2}, {{16, 2}, {29, 16}, {16, 29}}, {{2, 16}, {16, 16}}},
      {"Triangles", 1, {0, 1, 2, 3}, {{6, 6}}, {{26, 26}}},
      {"TriangleStrip", 2, {0, 1, 2, 3}, {{6, 6}, {26, 26}}, {{1, 1}}},
      {"TriangleFan", 3, {0, 1, 3, 2}, {{26, 6}, {6, 24}}, {{1, 1}}},
      {"Quads", 4, {0, 1, 3, 2}, {{26, 6}, {6, 24}, {16, 16}}, {{1, 1}}},
      {"QuadStrip", 5, {0, 1, 2, 3}, {{26, 6}, {6, 24}, {6, 16}, {26, 16}}, {{1, 1}}},
  };
  for (const PrimitiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, white pixels from the previous primitive could satisfy the lit probes or spoil
    // the unlit ones.
    ClearBlack();
    Mesh mesh;
    Shape(mesh, c.type, 1, corners, c.indices);
    EXPECT_EQ(device.DrawMesh(&mesh), kSuccess);
    for (const auto& p : c.lit) EXPECT_EQ(ReadPixel(p.first, p.second), kWhite) << p.first << ", " << p.second;
    for (const auto& p : c.unlit) EXPECT_EQ(ReadPixel(p.first, p.second), kBlack) << p.first << ", " << p.second;
  }
  // OpenGL holds an error until it is read, so one query after the loop covers errors left unread
  // by any of the draws.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The first quads of a mesh: what a sprite group draws once it has left out
// the flakes it does not show. Only the indices drawn are checked.
TEST_F(Drawing, DrawMeshPartDrawsTheFirstIndices) {
  // The boundary between the two quads, x = 16.
  const float h = kSize / 2.0f;
  Mesh halves;
  // Left half, then right half; the third index set points past the vertices.
  Shape(halves, 4, 1, {0, 0, 0, h,     0, 0, h,     kSize, 0, 0, kSize, 0,  //
                       h, 0, 0, kSize, 0, 0, kSize, kSize, 0, h, kSize, 0},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  // Four indices are the first quad, so x = 8 is white while x = 24 is still black; eight indices
  // add the second quad.
  ASSERT_EQ(device.DrawMeshPart(&halves, 4), kSuccess);
  EXPECT_EQ(ReadPixel(8, 16), kWhite);
  EXPECT_EQ(ReadPixel(24, 16), kBlack);
  ClearBlack();
  ASSERT_EQ(device.DrawMeshPart(&halves, 8), kSuccess);
  EXPECT_EQ(ReadPixel(8, 16), kWhite);
  EXPECT_EQ(ReadPixel(24, 16), kWhite);
  ClearBlack();
  // Zero indices count as success here, whereas DrawMesh answers kNothingToDo for an empty mesh.
  EXPECT_EQ(device.DrawMeshPart(&halves, 0), kSuccess);
  EXPECT_EQ(ReadPixel(8, 16), kBlack);

  // The mesh has 24 floats, so 8 vertices, and the last four indices are 8 to 11. Their presence
  // did not disturb the draws of 4 and 8 above; once they are included the whole call is refused,
  // as is DrawMesh, which takes the full list.
  EXPECT_EQ(device.DrawMeshPart(&halves, 12), kFail) << "an index past the vertices";
  EXPECT_EQ(device.DrawMesh(&halves), kFail);
  EXPECT_EQ(device.DrawMeshPart(&halves, 13), kFail) << "more indices than the mesh has";
  EXPECT_EQ(device.DrawMeshPart(&halves, -1), kFail);
  EXPECT_EQ(device.DrawMeshPart(nullptr, 0), kFail);
  // The window was last cleared before the draw of zero indices, so a white pixel here would have
  // to come from one of the calls since.
  EXPECT_EQ(ReadPixel(8, 16), kBlack) << "refused draws draw nothing";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// One vertex layout together with the lighting, texturing and environment state that makes its
// extra floats visible as a colour.
struct FormatCase {
  const char* name;
  std::int32_t format;
  bool lighting;
  bool texturing;
  // Decal with a texture without alpha shows the plain texel and hides lighting. Modulate
  // multiplies the two, which the cases testing normal and texture together need.
  GLint envMode;
  std::vector<float> vertex;  // one vertex without its position, repeated for all four
  Rgb expected;
};

TEST_F(Drawing, DrawMeshReadsEachVertexFormat) {
  // A 2 x 1 BGR texture: texel 0 blue, texel 1 red. s = 0.25 and s = 0.75
  // hit the texel centres exactly, so linear filtering gives pure colours.
  Texture texture;
  test_texture::Copy(texture, 2, 1, 3, {0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF});
  // Bound once, before the loop, because the upload sets the environment mode to decal; each case
  // then sets its own mode on top.
  ASSERT_EQ(device.BindTexture(&texture), kSuccess);

  // Lit white with the default light: facing it 0.2 + 1 (clamped), facing
  // away only the 0.2 of the ambient light.
  const int ambient = 51;
  // 51 is 0.2 * 255. In the last case the red texel (255, 0, 0) is multiplied by that 0.2 and
  // gives (51, 0, 0).
  const FormatCase cases[] = {
      {"Position", 1, false, false, GL_DECAL, {}, kWhite},
      {"TexPosition s 0.75", 2, false, true, GL_DECAL, {0.75f, 0.5f}, {255, 0, 0}},
      {"TexPosition s 0.25", 2, false, true, GL_DECAL, {0.25f, 0.5f}, {0, 0, 255}},
      {"NormalPosition facing", 3, true, false, GL_DECAL, {0, 0, 1}, kWhite},
      {"NormalPosition away", 3, true, false, GL_DECAL, {0, 0, -1}, {ambient, ambient, ambient}},
      {"TexNormalPosition facing", 4, true, true, GL_MODULATE, {0.25f, 0.5f, 0, 0, 1}, {0, 0, 255}},
      {"TexNormalPosition away", 4, true, true, GL_MODULATE, {0.75f, 0.5f, 0, 0, -1}, {ambient, 0, 0}},
  };
  const float positions[4][3] = {{0, 0, 0}, {kSize, 0, 0}, {kSize, kSize, 0}, {0, kSize, 0}};
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearBlack();
    // Both switches are set in both directions each round, so a case does not inherit the state of
    // the one before.
    c.lighting ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
    c.texturing ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, c.envMode);
    std::vector<float> vertices;
    for (const auto& p : positions) {
      // Texture coordinates and normal come before the position. A TexNormalPosition vertex is
      // thus s, t, three normal floats and x, y, z: 8 floats, 32 for the square.
      vertices.insert(vertices.end(), c.vertex.begin(), c.vertex.end());
      vertices.insert(vertices.end(), p, p + 3);
    }
    Mesh mesh;
    Shape(mesh, 4, c.format, vertices, {0, 1, 2, 3});
    EXPECT_EQ(device.DrawMesh(&mesh), kSuccess);
    // The four corners carry the same attributes, so the square must have one colour throughout. A
    // wrong stride or offset would give the corners different values and change the colour along
    // this diagonal.
    for (const auto& probe : {std::make_pair(3, 3), std::make_pair(16, 16), std::make_pair(28, 28)}) {
      const Rgb got = ReadPixel(probe.first, probe.second);
      // Two steps of slack for rounding in lighting and filtering; the colours of the table differ
      // by far more.
      EXPECT_NEAR(got.r, c.expected.r, 2) << got;
      EXPECT_NEAR(got.g, c.expected.g, 2) << got;
      EXPECT_NEAR(got.b, c.expected.b, 2) << got;
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Drawing, DrawMeshWithoutCodesDrawsNothing) {
  Mesh empty;
  EXPECT_EQ(device.DrawMesh(&empty), kNothingToDo);
  Mesh codeless;
  ShapeFullSquare(codeless);
  // Only both codes at None mean nothing to do. Type None with a real format draws points, and
  // format None with a real type is refused.
  codeless.primitiveType = PrimitiveType::None;
  codeless.vertexFormat = VertexFormat::None;
  EXPECT_EQ(device.DrawMesh(&codeless), kNothingToDo);
  EXPECT_EQ(ReadPixel(16, 16), kBlack);
  // A null mesh gives kFail, while LoadMatrix and BindTexture answer a null argument with
  // kNullPointer.
  EXPECT_EQ(device.DrawMesh(nullptr), kFail);

  Mesh square;
  ShapeFullSquare(square);
  // The fixture's context is still current, so a draw that ignored the missing attachment would
  // show up as a white pixel.
  GLDevice detached;
  EXPECT_EQ(detached.DrawMesh(&square), kFail);
  EXPECT_EQ(ReadPixel(16, 16), kBlack);
}

TEST_F(Drawing, DrawMeshRefusesMeshesItCannotDrawSafely) {
  // One fault per case, with the rest of the mesh kept valid where it can be, so that the refusal
  // points to that fault.
  struct Case {
    const char* name;
    std::int32_t type;
    std::int32_t format;
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
  };
  // Twelve floats are four Position vertices, so 3 is the highest valid index and 4 the first one
  // outside.
  const std::vector<float> square = {0, 0, 0, kSize, 0, 0, kSize, kSize, 0, 0, kSize, 0};
  // The huge index 0xFFFFFFFF reads as -1 when taken as signed; a signed comparison with the
  // vertex count would let it through.
  const Case cases[] = {
      {"type past the table", 10, 1, square, {0, 1, 2, 3}},
      {"negative type", -1, 1, square, {0, 1, 2, 3}},
      {"format past the table", 4, 5, square, {0, 1, 2, 3}},
      {"negative format", 4, -1, square, {0, 1, 2, 3}},
      {"format None with a type", 4, 0, square, {0, 1, 2, 3}},
      {"index past the last vertex", 4, 1, square, {0, 1, 2, 4}},
      {"huge index", 4, 1, square, {0, 1, 2, 0xFFFFFFFFu}},
      // 11 floats hold three whole Position vertices: index 3 is past them.
      {"partial last vertex", 4, 1, std::vector<float>(square.begin(), square.end() - 1), {0, 1, 2, 3}},
      // Read with the TexPosition layout the 12 floats are two vertices.
      {"layout of another format", 4, 2, square, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The arrays of an earlier good draw are still set up in OpenGL.
    Mesh good;
    ShapeFullSquare(good);
    ASSERT_EQ(device.DrawMesh(&good), kSuccess);
    // Wipes the good square, so anything white after this was drawn by the bad mesh.
    ClearBlack();
    Mesh bad;
    Shape(bad, c.type, c.format, c.vertices, c.indices);
    EXPECT_EQ(device.DrawMesh(&bad), kFail);
    EXPECT_EQ(ReadPixel(16, 16), kBlack);
    EXPECT_EQ(ReadPixel(2, 2), kBlack);
  }

  // Counts that do not match the storage.
  Mesh overCounted;
  ShapeFullSquare(overCounted);
  // One more than the storage holds. The check must work from the capacity, as reading the extra
  // index would already run out of bounds.
  overCounted.indices.count = overCounted.indices.capacity + 1;
  EXPECT_EQ(device.DrawMesh(&overCounted), kFail);
  Mesh noIndexStorage;
  ShapeFullSquare(noIndexStorage);
  // Released first and counted afterwards, so the mesh claims four indices with no storage behind
  // them.
  noIndexStorage.indices.Release();
  noIndexStorage.indices.count = 4;
  EXPECT_EQ(device.DrawMesh(&noIndexStorage), kFail);
  Mesh negativeCount;
  ShapeFullSquare(negativeCount);
  // Taken as unsigned, -12 would be a huge count that lets the indices pass.
  negativeCount.vertices.count = -12;
  EXPECT_EQ(device.DrawMesh(&negativeCount), kFail);
  EXPECT_EQ(ReadPixel(16, 16), kBlack);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Drawing, BindTextureUploadsOnceAndAgainWhenDirty) {
  Texture texture;
  test_texture::Copy(texture, 1, 1, 3, {0x10, 0x20, 0x30});
  ASSERT_TRUE(texture.dirty);
  ASSERT_EQ(device.BindTexture(&texture), kSuccess);
  const GLuint first = texture.glName;
  EXPECT_NE(first, 0u);
  EXPECT_FALSE(texture.dirty);
  EXPECT_TRUE(glIsTexture(first));
  EXPECT_EQ(BoundTexture(), static_cast<GLint>(first));
  // The pixel goes in as blue 0x10, green 0x20, red 0x30 and is read back as RGBA. The texture has
  // no alpha, so OpenGL supplies 0xFF.
  EXPECT_EQ(BoundImage(1, 1), (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 0xFF}));

  // Bound again without an upload: changed pixels do not reach OpenGL.
  Texture other;
  test_texture::Copy(other, 1, 1, 3, {1, 2, 3});
  // With another texture bound in between, the later check of the binding proves that BindTexture
  // binds again even when it skips the upload.
  ASSERT_EQ(device.BindTexture(&other), kSuccess);
  EXPECT_NE(other.glName, first);
  // Changes the blue byte while dirty stays false; the image read back must still hold 0x10.
  texture.pixels[0] = 0x99;
  ASSERT_EQ(device.BindTexture(&texture), kSuccess);
  EXPECT_EQ(texture.glName, first);
  EXPECT_EQ(BoundTexture(), static_cast<GLint>(first));
  EXPECT_EQ(BoundImage(1, 1), (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 0xFF}));

  // Dirty: the old texture object goes and the pixels go up again.
  texture.dirty = true;
  ASSERT_EQ(device.BindTexture(&texture), kSuccess);
  EXPECT_NE(texture.glName, 0u);
  EXPECT_FALSE(texture.dirty);
  EXPECT_EQ(BoundTexture(), static_cast<GLint>(texture.glName));
  EXPECT_EQ(BoundImage(1, 1), (std::vector<std::uint8_t>{0x30, 0x20, 0x99, 0xFF}));
  // OpenGL may hand the freed name out again; any other old name is gone.
  if (texture.glName != first) {
    EXPECT_FALSE(glIsTexture(first));
  }
  // Replacing one texture object leaves those of other textures alone.
  EXPECT_TRUE(glIsTexture(other.glName));
}

TEST_F(Drawing, BindTextureUploadsBgrWithThreeComponentsAndBgraWithFour) {
  // Rows of three BGR pixels are 9 bytes: read tightly packed, not padded.
  Texture bgr;
  // The values show where each row is read from. With OpenGL's default alignment of 4 the second
  // row would start at byte 12 and begin with 13 instead of 10.
  test_texture::Copy(bgr, 3, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
  ASSERT_EQ(device.BindTexture(&bgr), kSuccess);
  EXPECT_EQ(BoundImage(3, 2), (std::vector<std::uint8_t>{3,  2,  1,  255, 6,  5,  4,  255, 9,  8,  7,  255,
                                                         12, 11, 10, 255, 15, 14, 13, 255, 18, 17, 16, 255}));
  GLint alphaBits = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
  // No alpha bits shows that the texture is stored with three components; the 255 read back above
  // does not prove it alone.
  EXPECT_EQ(alphaBits, 0);
  GLint width = 0;
  GLint height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);

  Texture bgra;
  test_texture::Copy(bgra, 1, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_EQ(device.BindTexture(&bgra), kSuccess);
  // The fourth byte of each pixel passes through as alpha: 1, 2, 3, 4 comes back as 3, 2, 1, 4.
  EXPECT_EQ(BoundImage(1, 2), (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
  // Only the presence of alpha is checked, as the number of bits is the implementation's choice.
  EXPECT_GT(alphaBits, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Drawing, AnUploadSetsDecalAndTheSamplingOfTheTexture) {
  // Set away from decal first, so the decal found after the bind must come from the upload.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  Texture texture;
  test_texture::Copy(texture, 1, 1, 3, {0, 0, 0});
  ASSERT_EQ(device.BindTexture(&texture), kSuccess);
  EXPECT_EQ(TextureEnvMode(), GL_DECAL);
  GLint value = 0;
  for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
    glGetTexParameteriv(GL_TEXTURE_2D, wrap, &value);
    EXPECT_EQ(value, GL_REPEAT);
  }
  // Both filters must avoid mipmaps: OpenGL's default for minification uses them, and a texture
  // with only level 0 would then be incomplete.
  for (GLenum filter : {GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER}) {
    glGetTexParameteriv(GL_TEXTURE_2D, filter, &value);
    EXPECT_EQ(value, GL_LINEAR);
  }
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 1);

  // The mode belongs to the texture unit: binding an uploaded texture keeps
  // whatever was set since, the next upload sets decal again.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  ASSERT_EQ(device.BindTexture(&texture), kSuccess);
  EXPECT_EQ(TextureEnvMode(), GL_MODULATE);
  Texture second;
  test_texture::Copy(second, 1, 1, 4, {0, 0, 0, 0});
  ASSERT_EQ(device.BindTexture(&second), kSuccess);
  EXPECT_EQ(TextureEnvMode(), GL_DECAL);
}

TEST_F(Drawing, BindTextureRefusesTexturesItCannotUploadSafely) {
  EXPECT_EQ(device.BindTexture(nullptr), kNullPointer);

  // The sizes a texture claims, written over those of a valid one. Two bytes per pixel at 2 x 1
  // needs exactly the 4 bytes held, so there the pixel size alone is the reason for refusal.
  struct Case {
    const char* name;
    std::int32_t width, height, bytesPerPixel;
  };
  // Each holds a block of 4 bytes whatever its sizes claim.
  const Case cases[] = {
      {"two bytes per pixel", 2, 1, 2},
      {"five bytes per pixel", 1, 1, 5},
      {"no bytes per pixel", 1, 1, 0},
      {"negative bytes per pixel", 1, 1, -3},
      {"no width", 0, 1, 4},
      {"negative height", 1, -1, 4},
      {"sizes no block of the texture covers", 5000, 5000, 3},
      {"sizes past 32 bits", 0x7FFFFFFF, 0x7FFFFFFF, 4},
  };
  // 5000 * 5000 * 3 is 75,000,000 bytes against the 4 held. The last case needs (2^31 - 1)^2 * 4
  // bytes, just under 2^64, so the product overflows even a signed 64-bit integer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Texture texture;
    test_texture::Copy(texture, 1, 1, 4, {1, 2, 3, 4});
    texture.width = c.width;
    texture.height = c.height;
    texture.bytesPerPixel = c.bytesPerPixel;
    EXPECT_EQ(device.BindTexture(&texture), kFail);
    // A refusal leaves no texture name and keeps dirty set, so a later bind of the corrected
    // texture uploads it.
    EXPECT_EQ(texture.glName, 0u);
    EXPECT_TRUE(texture.dirty);
  }

  // The sizes are valid here, but no pixels were ever put in.
  Texture empty;
  empty.width = 1;
  empty.height = 1;
  empty.bytesPerPixel = 3;
  EXPECT_EQ(device.BindTexture(&empty), kFail);
  EXPECT_EQ(empty.glName, 0u);

  // A dirty texture whose pixels went loses its old texture object anyway.
  Texture uploaded;
  test_texture::Copy(uploaded, 1, 1, 3, {1, 2, 3});
  ASSERT_EQ(device.BindTexture(&uploaded), kSuccess);
  const GLuint old = uploaded.glName;
  platform::Free(uploaded.pixels);
  // Cleared after the free, so the bind meets a texture without pixels and not a stale pointer.
  uploaded.pixels = nullptr;
  uploaded.dirty = true;
  EXPECT_EQ(device.BindTexture(&uploaded), kFail);
  // The name is reset together with the deletion, so the texture does not keep a name OpenGL may
  // give to something else.
  EXPECT_EQ(uploaded.glName, 0u);
  EXPECT_TRUE(uploaded.dirty);
  EXPECT_FALSE(glIsTexture(old));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Drawing, AnUploadOpenGLRejectsCountsAsDone) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  ASSERT_GT(maxSize, 0);
  Texture tooWide;
  // The block really holds (maxSize + 1) * 3 bytes, so the device's own checks pass and OpenGL is
  // the one to reject the width.
  test_texture::Copy(tooWide, maxSize + 1, 1, 3,
                     std::vector<std::uint8_t>(static_cast<std::size_t>(maxSize + 1) * 3, 0x40));
  EXPECT_EQ(device.BindTexture(&tooWide), kSuccess);
  EXPECT_NE(tooWide.glName, 0u);
  // Not dirty any more: the rejected upload is not tried again at each bind.
  EXPECT_FALSE(tooWide.dirty);
  // The error was read and dropped.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
