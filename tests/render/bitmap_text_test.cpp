// The bitmap font's glyph table, the line mesh PrintText builds, and what
// PrintText draws, read back through OpenGL's feedback mode.
#include "render/bitmap_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "render/gl.h"
#include "render/gl_device.h"
#include "tests/render/test_surface.h"

namespace {

// Edges of one glyph's cell in texture coordinates, with t growing upwards.
struct Cell {
  float left, right, bottom, top;
};

// Cell i: column i mod 12 from the left, row i / 12 from the top.
Cell CellOf(int i) {
  // Cell 33 is column 9, row 2: left 0.75, right 0.8333, bottom 0.625, top 0.75. Rows count from
  // the top while t counts from the bottom, hence the subtraction from 1.
  const float column = static_cast<float>(i % 12);
  const float row = static_cast<float>(i / 12);
  return {column / 12.0f, (column + 1.0f) / 12.0f, 1.0f - (row + 1.0f) / 8.0f, 1.0f - row / 8.0f};
}

// Glyph::st holds four s,t pairs, counter-clockwise from the bottom left. The mesh and feedback
// checks rely on the same corner order.
void ExpectGlyphIsCell(const BitmapFont::Glyph& g, int i) {
  const Cell c = CellOf(i);
  const float expected[8] = {c.left, c.bottom, c.right, c.bottom, c.right, c.top, c.left, c.top};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(g.st[k], expected[k], 1e-6) << "cell " << i << ", float " << k;
}

bool IsZero(const BitmapFont::Glyph& g) {
  for (float v : g.st) {
    if (v != 0.0f) return false;
  }
  return true;
}

// 96 characters fill 12 columns by 8 rows. The substrings start at multiples of 12, so they are
// rows 0, 2, 5 and 7. The apostrophe occurs again at 64 and the double quote at 94, while the
// backquote is absent.
TEST(BitmapFont, GlyphStringLaysOutTheGrid) {
  const std::string glyphs = BitmapFont::kGlyphString;
  ASSERT_EQ(glyphs.size(), 96u);
  EXPECT_EQ(glyphs.substr(0, 12), " !\"#$%&'()*+");
  EXPECT_EQ(glyphs.substr(24, 12), "89:;<=>?@ABC");
  EXPECT_EQ(glyphs.substr(60, 12), "\\]^_'abcdefg");
  EXPECT_EQ(glyphs.substr(84, 12), "tuvwxyz{|}\"~");
  EXPECT_EQ(glyphs.find('`'), std::string::npos);
}

TEST(BitmapFont, EntriesHoldTheirCellsCornersAndLaterDuplicatesWin) {
  const BitmapFont::Glyph* table = BitmapFont::Table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(BitmapFont::Table(), table) << "built once";
  ExpectGlyphIsCell(table['A'], 33);
  EXPECT_NEAR(table['A'].st[0], 9.0f / 12.0f, 1e-6);
  EXPECT_NEAR(table['A'].st[2], 10.0f / 12.0f, 1e-6);
  EXPECT_NEAR(table['A'].st[1], 5.0f / 8.0f, 1e-6);
  EXPECT_NEAR(table['A'].st[5], 6.0f / 8.0f, 1e-6);
  // The apostrophe also sits in cell 7 and the double quote in cell 2; the later cells 64 and 94
  // must win.
  ExpectGlyphIsCell(table['\''], 64);
  ExpectGlyphIsCell(table['"'], 94);
  ExpectGlyphIsCell(table[' '], 0);
  ExpectGlyphIsCell(table['~'], 95);
  ExpectGlyphIsCell(table['a'], 65);

  // Every character gets the last cell it occupies; the rest stay zero.
  int lastCell[128];
  // -1 marks a character without a cell. The next loop overwrites earlier finds, so the entry for
  // the double quote goes from 2 to 94.
  for (int& c : lastCell) c = -1;
  for (int i = 0; i < 96; ++i) lastCell[static_cast<unsigned char>(BitmapFont::kGlyphString[i])] = i;
  for (int code = 0; code < 128; ++code) {
    SCOPED_TRACE(code);
    if (lastCell[code] >= 0) {
      ExpectGlyphIsCell(table[code], lastCell[code]);
    } else {
      EXPECT_TRUE(IsZero(table[code]));
    }
  }
  EXPECT_TRUE(IsZero(table['`']));
  EXPECT_TRUE(IsZero(table['\n']));
  EXPECT_TRUE(IsZero(table[127]));
}

TEST(BitmapFont, CodesFrom128UpNeverIndexPastTheTable) {
  const BitmapFont::Glyph* table = BitmapFont::Table();
  for (int code = 128; code < 256; ++code) {
    // Where char is signed, code 128 arrives as -128 and would index before the table; unsigned,
    // it would index behind it. Lookup must return an all-zero glyph either way.
    const BitmapFont::Glyph& g = BitmapFont::Lookup(static_cast<char>(code));
    EXPECT_TRUE(IsZero(g)) << code;
    // Checks the address as well, since memory behind the table could happen to hold zeros.
    EXPECT_FALSE(&g >= table + BitmapFont::kEntries && &g < table + 256) << code;
  }
  EXPECT_EQ(&BitmapFont::Lookup('A'), &table['A']);
}

// Mirrors the five floats of a TexPosition vertex, in order, so that VertexAt can copy one whole.
struct Vertex {
  float s, t, x, y, z;
};

Vertex VertexAt(const Mesh& mesh, int i) {
  Vertex v;
  // Vertex i starts at float 5 * i; i must be below vertices.count / 5.
  std::memcpy(&v, mesh.vertices.items + 5 * i, sizeof(v));
  return v;
}

TEST(TextMesh, FpsLineIsSevenUnitQuadsInARow) {
  const char* text = "FPS: 60";
  Mesh mesh;
  ASSERT_EQ(BuildTextMesh(mesh, 1.0f, 0.667f, 0, text, 7), kSuccess);
  EXPECT_EQ(mesh.primitiveType, PrimitiveType::Triangles);
  EXPECT_EQ(mesh.vertexFormat, VertexFormat::TexPosition);
  // A glyph takes 4 corners of 5 floats, and 6 indices.
  ASSERT_EQ(mesh.vertices.count, 7 * 20);
  ASSERT_EQ(mesh.indices.count, 7 * 6);
  // Two triangles a glyph, split as OpenGL splits a quad.
  const std::uint32_t triangles[6] = {0, 1, 3, 1, 2, 3};
  // Index 8 belongs to glyph 1: 4 * 1 + triangles[2] = 7, its top left corner.
  for (int i = 0; i < 42; ++i) EXPECT_EQ(mesh.indices.items[i], 4u * (i / 6) + triangles[i % 6]);
  for (int j = 0; j < 7; ++j) {
    SCOPED_TRACE(j);
    const float left = 1.0f + static_cast<float>(j);
    const BitmapFont::Glyph& g = BitmapFont::Lookup(text[j]);
    // Listed in the order of Glyph::st, so k picks matching position and texture coordinates.
    const float corners[4][2] = {{left, 0.667f}, {left + 1, 0.667f}, {left + 1, 1.667f}, {left, 1.667f}};
    for (int k = 0; k < 4; ++k) {
      const Vertex v = VertexAt(mesh, 4 * j + k);
      EXPECT_EQ(v.s, g.st[2 * k]);
      EXPECT_EQ(v.t, g.st[2 * k + 1]);
      EXPECT_FLOAT_EQ(v.x, corners[k][0]);
      EXPECT_FLOAT_EQ(v.y, corners[k][1]);
      EXPECT_EQ(v.z, 0.0f);
    }
  }
}

TEST(TextMesh, CentringMovesTheLineByHalfItsLength) {
  struct Case {
    std::int32_t length;
    float x;
    std::int32_t flags;
    float first, last;  // left edge of the first glyph, right edge of the last
  };
  // Centring starts the line at x - length / 2: 20 characters at 50 start at 40, and 7 at 10 start
  // at 6.5, so the half is not rounded. Only the kTextCentered bit decides, whatever else is set.
  const Case cases[] = {
      {20, 50.0f, kTextCentered, 40.0f, 60.0f}, {7, 10.0f, kTextCentered, 6.5f, 13.5f}, {7, 10.0f, 0, 10.0f, 17.0f},
      {7, 10.0f, ~kTextCentered, 10.0f, 17.0f},  // other bits mean nothing
      {7, 10.0f, 0x7FFFFFFF, 6.5f, 13.5f},
  };
  const std::string text(20, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " chars, flags " << c.flags);
    Mesh mesh;
    ASSERT_EQ(BuildTextMesh(mesh, c.x, 0.0f, c.flags, text.c_str(), c.length), kSuccess);
    EXPECT_FLOAT_EQ(VertexAt(mesh, 0).x, c.first);
    // Vertex 4 * length - 3 is corner 1, the bottom right, of the last glyph: for 7 characters, 25
    // = 4 * 6 + 1.
    EXPECT_FLOAT_EQ(VertexAt(mesh, 4 * c.length - 3).x, c.last);
  }
}

TEST(TextMesh, RefusesLengthsOutsideTheBufferAndReportsNoMemory) {
  Mesh mesh;
  const std::string text(2000, 'x');
  EXPECT_EQ(BuildTextMesh(mesh, 0, 0, 0, text.c_str(), 0), kFail);
  EXPECT_EQ(BuildTextMesh(mesh, 0, 0, 0, text.c_str(), kMaxTextChars + 1), kFail);
  EXPECT_EQ(BuildTextMesh(mesh, 0, 0, 0, nullptr, 3), kFail);
  ASSERT_EQ(BuildTextMesh(mesh, 0, 0, 0, text.c_str(), kMaxTextChars), kSuccess);
  EXPECT_EQ(mesh.indices.count, 6 * kMaxTextChars);

  // A fresh mesh, because the one above already has room for a full line and might not need to
  // allocate.
  Mesh starved;
  // 0 makes the next allocation fail and -1 switches that off again. Without the reset, later
  // tests would inherit the setting.
  platform::testing::FailAllocationAfter(0);
  EXPECT_EQ(BuildTextMesh(starved, 0, 0, 0, "abc", 3), kOutOfMemory);
  platform::testing::FailAllocationAfter(-1);
}

// One polygon OpenGL would have drawn, in window coordinates.
struct FedVertex {
  float x, y, s, t;
};
using Polygon = std::vector<FedVertex>;

// Runs `draw` in feedback mode and returns the polygons it produced.
template <typename Draw>
std::vector<Polygon> Feedback(Draw draw) {
  // A triangle takes 2 + 3 * 11 = 35 floats and a glyph two triangles, so this holds 2857 glyphs.
  // The buffer has to be set before feedback mode is entered.
  std::vector<GLfloat> buffer(200000);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of floats written, or a negative number if the buffer
  // overflowed; the loop below then does not run.
  const GLint used = glRenderMode(GL_RENDER);
  std::vector<Polygon> polygons;
  // Tokens; each vertex is x y z, an RGBA colour and s t r q.
  constexpr int kVertexFloats = 11;
  // The step is made inside: 2 for the token and the vertex count, then 11 for each vertex.
  for (GLint i = 0; i < used;) {
    const auto token = static_cast<GLint>(buffer[static_cast<std::size_t>(i)]);
    // The length of another token's data is not handled here, so parsing stops at the first one.
    if (token != GL_POLYGON_TOKEN) {
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
    const auto count = static_cast<int>(buffer[static_cast<std::size_t>(i) + 1]);
    i += 2;
    Polygon polygon;
    for (int k = 0; k < count; ++k, i += kVertexFloats) {
      const GLfloat* v = buffer.data() + i;
      // Floats 3 to 6 are the colour, which puts s and t at 7 and 8.
      polygon.push_back({v[0], v[1], v[7], v[8]});
    }
    polygons.push_back(polygon);
  }
  return polygons;
}

// Checks that the polygons cover exactly `text` as unit quads from x0 at
// y0, in order, with each corner's texture coordinates from the font.
void ExpectLine(const std::vector<Polygon>& polygons, const std::string& text, float x0, float y0) {
  ASSERT_FALSE(polygons.empty());
  std::vector<int> seen;
  for (const Polygon& polygon : polygons) {
    float minX = polygon[0].x;
    for (const FedVertex& v : polygon) minX = std::min(minX, v.x);
    // Both triangles of a glyph touch its left edge, so the smallest x identifies it: 4.0 with x0
    // at 1 is glyph 3. Adding 0.5 rounds to the nearest position.
    const int j = static_cast<int>(minX - x0 + 0.5f);
    ASSERT_GE(j, 0);
    ASSERT_LT(j, static_cast<int>(text.size()));
    // The two triangles of a glyph come one after the other and count once. A glyph drawn again
    // later adds a second entry and fails the size check below.
    if (seen.empty() || seen.back() != j) seen.push_back(j);
    const BitmapFont::Glyph& g = BitmapFont::Lookup(text[static_cast<std::size_t>(j)]);
    for (const FedVertex& v : polygon) {
      // Comparing with the glyph's middle tells which corner is meant, even if the position is
      // slightly off; the checks below then measure how far.
      const bool right = v.x > x0 + static_cast<float>(j) + 0.5f;
      const bool top = v.y > y0 + 0.5f;
      const int corner = top ? (right ? 2 : 3) : (right ? 1 : 0);
      EXPECT_NEAR(v.x, x0 + static_cast<float>(j) + (right ? 1.0f : 0.0f), 1e-3) << "glyph " << j;
      EXPECT_NEAR(v.y, y0 + (top ? 1.0f : 0.0f), 1e-3) << "glyph " << j;
      EXPECT_NEAR(v.s, g.st[2 * corner], 1e-6) << "glyph " << j;
      EXPECT_NEAR(v.t, g.st[2 * corner + 1], 1e-6) << "glyph " << j;
    }
  }
  ASSERT_EQ(seen.size(), text.size()) << "every glyph once, left to right";
  for (std::size_t j = 0; j < seen.size(); ++j) EXPECT_EQ(seen[j], static_cast<int>(j));
}

class PrintingText : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(target.Make(64, 64));
    ASSERT_EQ(target.Attach(device), kSuccess);
    // One text unit per window pixel, and a viewport wide enough for the
    // longest line: feedback reports vertices before they meet the window.
    glViewport(0, 0, 2048, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 2048.0, 0.0, 64.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  TestSurface target;
  // Declared after target, so it is destroyed first, while the surface it is attached to still
  // exists.
  GLDevice device;
};

TEST_F(PrintingText, DrawsTheFormattedLineAsOneQuadPerCharacter) {
  ResultCode result = kFail;
  const auto polygons = Feedback([&] { result = device.PrintText(1.0f, 2.0f, 0, "FPS: %d", 60); });
  EXPECT_EQ(result, kSuccess);
  ExpectLine(polygons, "FPS: 60", 1.0f, 2.0f);

  // The formatted line has 4 characters, so centring on 100 starts it at 98.
  const auto centred = Feedback([&] { result = device.PrintText(100.0f, 2.0f, kTextCentered, "%s'\"", "ab"); });
  EXPECT_EQ(result, kSuccess);
  ExpectLine(centred, "ab'\"", 98.0f, 2.0f);
}

TEST_F(PrintingText, CharactersOutsideTheFontDrawWithZeroCoordinates) {
  // Nine characters, five of them without a cell. Tab and newline move nothing: each takes one
  // unit like a letter, so the final ~ stands at x 8.
  const std::string text = "a\tb\n`\x80\xC3\xFF~";
  const auto polygons = Feedback([&] { EXPECT_EQ(device.PrintText(0.0f, 0.0f, 0, "%s", text.c_str()), kSuccess); });
  ExpectLine(polygons, text, 0.0f, 0.0f);
}

TEST_F(PrintingText, TextPastTheBufferIsCut) {
  const std::string longText(2000, 'W');
  const auto polygons = Feedback([&] { EXPECT_EQ(device.PrintText(0.0f, 0.0f, 0, "%s", longText.c_str()), kSuccess); });
  ExpectLine(polygons, longText.substr(0, kMaxTextChars), 0.0f, 0.0f);

  // A line of exactly kMaxTextChars must come out whole, which pins the cut to the first character
  // beyond it.
  const std::string exact(kMaxTextChars, 'x');
  const auto all = Feedback([&] { EXPECT_EQ(device.PrintText(0.0f, 0.0f, 0, "%s", exact.c_str()), kSuccess); });
  ExpectLine(all, exact, 0.0f, 0.0f);
}

TEST_F(PrintingText, EmptyTextDrawsNothingEvenWithoutAWindow) {
  const auto polygons = Feedback([&] { EXPECT_EQ(device.PrintText(0.0f, 0.0f, 0, "%s", ""), kNothingToDo); });
  EXPECT_TRUE(polygons.empty());
  GLDevice detached;
  // Empty text is answered before the missing window is noticed: the detached device reports
  // kNothingToDo here, but kFail for a line with characters.
  EXPECT_EQ(detached.PrintText(0.0f, 0.0f, 0, "%s", ""), kNothingToDo);
  const auto none = Feedback([&] { EXPECT_EQ(detached.PrintText(0.0f, 0.0f, 0, "FPS: %d", 60), kFail); });
  EXPECT_TRUE(none.empty());
}

TEST_F(PrintingText, LeavesTheCallersStateAlone) {
  Texture font;
  font.width = 1;
  font.height = 1;
  font.bytesPerPixel = 4;
  font.pixels = static_cast<std::uint8_t*>(platform::Allocate(4));
  std::memset(font.pixels, 0xFF, 4);
  ASSERT_EQ(device.BindTexture(&font), kSuccess);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // The colour and the translation differ from OpenGL's defaults, so state that was reset instead
  // of restored would show.
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(3.0f, 0.0f, 0.0f);

  EXPECT_EQ(device.PrintText(0.0f, 0.0f, 0, "hello"), kSuccess);

  GLint value = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
  EXPECT_EQ(value, static_cast<GLint>(font.glName));
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
  EXPECT_EQ(value, GL_MODULATE);
  glGetIntegerv(GL_MATRIX_MODE, &value);
  EXPECT_EQ(value, GL_MODELVIEW);
  GLfloat modelview[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  // Matrices are stored by column, so element 12 is the x translation set above.
  EXPECT_EQ(modelview[12], 3.0f);
  GLfloat color[4];
  glGetFloatv(GL_CURRENT_COLOR, color);
  EXPECT_EQ(color[0], 0.25f);
  EXPECT_EQ(color[2], 0.75f);
  // Only the vertex arrays change, as for any mesh of this layout.
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PrintingText, ReportsALineItCannotHold) {
  platform::testing::FailAllocationAfter(0);
  EXPECT_EQ(device.PrintText(0.0f, 0.0f, 0, "abc"), kOutOfMemory);
  platform::testing::FailAllocationAfter(-1);
  // The same device prints normally once memory is available, so the failed call has left nothing
  // behind that blocks it.
  EXPECT_EQ(device.PrintText(0.0f, 0.0f, 0, "abc"), kSuccess);
}

}  // namespace
