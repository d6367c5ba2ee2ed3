// The fourteen packed assets built into the executable, loaded the way the
// saver loads them (through the resource store, by lower-case names) and
// checked against what their consumers rely on.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/mesh.h"
#include "assets/packed_asset.h"
#include "assets/texture.h"
#include "platform/resource_store.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct TextureAsset {
  const char* resource;
  std::int32_t size;  // width and height
  std::int32_t bytesPerPixel;
  const char* fileName;
};

const TextureAsset kTextures[] = {
    {"FONT1-A.TEX", 256, 4, "\\font1-a.bmp"},
    {"SNOWFLAKE1.TEX", 128, 3, "\\snowflake1.bmp"},
    {"SNOWFLAKE2.TEX", 128, 3, "\\snowflake2.bmp"},
    {"SNOWFLAKE3.TEX", 128, 3, "\\snowflake3.bmp"},
    {"SNOWFLAKE4.TEX", 128, 3, "\\snowflake4.bmp"},
    {"SNOWFLAKE5.TEX", 128, 3, "\\snowflake5.bmp"},
    {"SNOWFLAKE6.TEX", 128, 3, "\\snowflake6.bmp"},
    {"SNOWFLAKE7.TEX", 128, 3, "\\snowflake7.bmp"},
    {"SF10.TEX", 128, 3, "\\sf10.bmp"},
    {"SKY.TEX", 128, 3, "\\sky.bmp"},
};

struct MeshAsset {
  const char* resource;
  std::int32_t vertices;
  std::int32_t triangles;
  std::uint32_t imageBytes;
  int holes;
};

const MeshAsset kMeshes[] = {
    {"SNOWFLAKE9.MSH", 96, 188, 7666, 0},
    {"SF10.MSH", 185, 366, 14786, 0},
    {"SF14.MSH", 144, 308, 12082, 6},
    {"SF15.MSH", 120, 236, 9586, 0},
};

std::uint32_t TextureImageBytes(const TextureAsset& t) {
  return 30u + static_cast<std::uint32_t>(t.size * t.size * t.bytesPerPixel);
}

// ---------------------------------------------------------------------------
// Containers

TEST(BuiltinAssets, EveryContainerHasTheStandardHeaderAndADefaultZlibStream) {
  std::vector<std::pair<std::string, std::uint32_t>> all;
  for (const TextureAsset& t : kTextures) all.push_back({t.resource, TextureImageBytes(t)});
  for (const MeshAsset& m : kMeshes) all.push_back({m.resource, m.imageBytes});
  for (const auto& [name, imageBytes] : all) {
    SCOPED_TRACE(name);
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(platform::FindPackedResource(name.c_str(), &data, &size), kSuccess);
    ASSERT_GT(size, 10u);
    EXPECT_EQ(data[0], 0x08);
    EXPECT_EQ(data[1], 0x01);
    EXPECT_EQ(data[2], 0x01);
    EXPECT_EQ(data[3], 0xCC);
    EXPECT_EQ(ReadUint32(data + 4), imageBytes);
    EXPECT_EQ(data[8], 0x78);
    EXPECT_EQ(data[9], 0x9C);
    // The stream holds exactly the announced image and nothing after it.
    std::vector<std::uint8_t> image(imageBytes + 16);
    uLongf length = static_cast<uLongf>(image.size());
    ASSERT_EQ(uncompress(image.data(), &length, data + 8, size - 8), Z_OK);
    EXPECT_EQ(length, imageBytes);
    EXPECT_EQ(image[0], name.find(".TEX") != std::string::npos ? 'G' : 'U');
    EXPECT_EQ(image[1], 1);
  }
}

// ---------------------------------------------------------------------------
// Textures

struct LoadedTexture {
  Texture texture;
  // Channel c of the pixel at column x and row y counted from the bottom.
  std::uint8_t At(int x, int y, int c = 0) const {
    return texture.pixels[(static_cast<std::size_t>(y) * texture.width + x) * texture.bytesPerPixel + c];
  }
};

void Load(const char* resource, LoadedTexture* out) {
  ASSERT_EQ(LoadPackedResource(&out->texture, Lower(resource).c_str()), kSuccess) << resource;
  ASSERT_NE(out->texture.pixels, nullptr) << resource;
}

TEST(BuiltinTextures, SizesDepthsAndNamesAsTheTextureCacheExpects) {
  for (const TextureAsset& t : kTextures) {
    SCOPED_TRACE(t.resource);
    LoadedTexture loaded;
    Load(t.resource, &loaded);
    EXPECT_EQ(loaded.texture.width, t.size);
    EXPECT_EQ(loaded.texture.height, t.size);
    EXPECT_EQ(loaded.texture.bytesPerPixel, t.bytesPerPixel);
    char expected[kAssetNameBytes] = {};
    std::memcpy(expected, t.fileName, std::strlen(t.fileName));
    EXPECT_EQ(std::memcmp(loaded.texture.fileName, expected, kAssetNameBytes), 0);
    std::int32_t measured = 0;
    loaded.texture.Serialize(true, nullptr, 0, &measured, true);
    EXPECT_EQ(static_cast<std::uint32_t>(measured), TextureImageBytes(t));
  }
}

// Grey levels of a 128 x 128 three-byte flake, checked to be grey.
std::vector<int> GreyLevels(const LoadedTexture& t) {
  std::vector<int> grey(128 * 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const int b = t.At(x, y, 0), g = t.At(x, y, 1), r = t.At(x, y, 2);
      EXPECT_TRUE(b == g && g == r) << "colour at " << x << "," << y;
      grey[y * 128 + x] = g;
    }
  }
  return grey;
}

// Mean difference between a flake and itself turned by `degrees` about the
// centre of the texture (bilinear samples).
double TurnedDifference(const std::vector<int>& grey, double degrees) {
  const double angle = degrees * 3.14159265358979323846 / 180.0;
  const double c = std::cos(angle), s = std::sin(angle);
  auto at = [&grey](int x, int y) { return (x < 0 || y < 0 || x >= 128 || y >= 128) ? 0 : grey[y * 128 + x]; };
  double sum = 0.0;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const double px = x + 0.5 - 64.0, py = y + 0.5 - 64.0;
      const double sx = c * px - s * py + 63.5, sy = s * px + c * py + 63.5;
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const double fx = sx - x0, fy = sy - y0;
      const double turned = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                            fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
      sum += std::fabs(grey[y * 128 + x] - turned);
    }
  }
  return sum / (128.0 * 128.0);
}

TEST(BuiltinTextures, SpriteFlakesAreDistinctSixArmedWhiteShapesOnBlack) {
  std::vector<std::vector<int>> flakes;
  for (int i = 1; i <= 8; ++i) {
    const TextureAsset& t = kTextures[i];
    SCOPED_TRACE(t.resource);
    LoadedTexture loaded;
    Load(t.resource, &loaded);
    const std::vector<int> grey = GreyLevels(loaded);
    // Black all around, so the additive pass adds nothing at the quad's edge.
    for (int k = 0; k < 128; ++k) {
      for (int edge : {0, 1, 126, 127}) {
        EXPECT_EQ(grey[edge * 128 + k], 0);
        EXPECT_EQ(grey[k * 128 + edge], 0);
      }
    }
    EXPECT_GE(*std::max_element(grey.begin(), grey.end()), 250);
    const auto lit = std::count_if(grey.begin(), grey.end(), [](int v) { return v > 32; });
    EXPECT_GT(lit, 128 * 128 / 20);
    EXPECT_LT(lit, 128 * 128 * 6 / 10);
    // Antialiased: the outline passes through intermediate levels.
    const auto soft = std::count_if(grey.begin(), grey.end(), [](int v) { return v > 20 && v < 200; });
    EXPECT_GT(soft, 200);
    // Six arms: turning by 60 degrees changes little, by 30 a lot.
    const double sixty = TurnedDifference(grey, 60.0), thirty = TurnedDifference(grey, 30.0);
    EXPECT_LT(sixty, thirty / 3.0);
    flakes.push_back(grey);
  }
  for (std::size_t a = 0; a < flakes.size(); ++a) {
    for (std::size_t b = a + 1; b < flakes.size(); ++b) {
      double difference = 0.0;
      for (std::size_t k = 0; k < flakes[a].size(); ++k) difference += std::abs(flakes[a][k] - flakes[b][k]);
      EXPECT_GT(difference / flakes[a].size(), 10.0)
          << kTextures[a + 1].resource << " and " << kTextures[b + 1].resource;
    }
  }
}

TEST(BuiltinTextures, Sf10IsAWhiteFlakeWithAGreyOutline) {
  LoadedTexture loaded;
  Load("SF10.TEX", &loaded);
  const std::vector<int> grey = GreyLevels(loaded);
  int white = 0, outline = 0;
  for (int y = 1; y < 127; ++y) {
    for (int x = 1; x < 127; ++x) {
      const int v = grey[y * 128 + x];
      if (v >= 250) {
        ++white;
        // Between white and black there is always grey.
        for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
          EXPECT_GT(grey[(y + dy) * 128 + x + dx], 64) << x << "," << y;
        }
      }
      if (v >= 110 && v <= 145) ++outline;
    }
  }
  EXPECT_GT(white, 1500);
  EXPECT_GT(outline, 600);
}

TEST(BuiltinTextures, SkyIsASphereMapOfBlueSkyAndCloudsOnWhite) {
  LoadedTexture loaded;
  Load("SKY.TEX", &loaded);
  int blue = 0, cloud = 0, inside = 0;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const double dx = x + 0.5 - 64.0, dy = y + 0.5 - 64.0;
      const double r = std::sqrt(dx * dx + dy * dy);
      const int b = loaded.At(x, y, 0), g = loaded.At(x, y, 1), red = loaded.At(x, y, 2);
      if (r > 65.0) {
        EXPECT_TRUE(b == 255 && g == 255 && red == 255) << "outside the ball at " << x << "," << y;
      } else if (r < 60.0) {
        ++inside;
        if (b - red > 80) ++blue;
        if (red > 225 && g > 225 && b > 225 && dy > 0.0) ++cloud;  // white in the upper half
      }
    }
  }
  EXPECT_GT(blue, inside / 3);
  EXPECT_GT(cloud, inside / 50);
  // Sky above, lighter haze below: the top of the ball is the bluer part.
  auto blueness = [&loaded](int y) {
    int sum = 0;
    for (int x = 40; x < 88; ++x) sum += loaded.At(x, y, 0) - loaded.At(x, y, 2);
    return sum;
  };
  EXPECT_GT(blueness(100), blueness(20));
}

// Cell i of the glyph grid: column i % 12 from the left, row i / 12 from the
// top; pixel rows are stored bottom-up, so the first row of cells lies at
// the end of the pixel data.
struct Cell {
  int left, right, bottom, top;  // pixel columns [left, right), rows [bottom, top)
};

Cell CellOf(int i) {
  const int column = i % 12, row = i / 12;
  return {(column * 256 + 11) / 12, ((column + 1) * 256) / 12, 256 - 32 * (row + 1), 256 - 32 * row};
}

// The ink of a cell cropped to its bounding box, rows bottom-up; empty for a
// blank cell.
std::vector<std::vector<int>> Ink(const LoadedTexture& font, int i) {
  const Cell c = CellOf(i);
  int x0 = c.right, x1 = c.left, y0 = c.top, y1 = c.bottom;
  for (int y = c.bottom; y < c.top; ++y) {
    for (int x = c.left; x < c.right; ++x) {
      if (font.At(x, y, 3) != 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x + 1);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y + 1);
      }
    }
  }
  std::vector<std::vector<int>> ink;
  for (int y = y0; y < y1; ++y) {
    ink.emplace_back();
    for (int x = x0; x < x1; ++x) ink.back().push_back(font.At(x, y, 3));
  }
  return ink;
}

// Centre of the ink of a cell in 0..1 across the cell, y up.
std::array<double, 2> InkCentre(const LoadedTexture& font, int i, int fromRow = 0, int toRow = 32) {
  const Cell c = CellOf(i);
  double sx = 0, sy = 0, sum = 0;
  for (int y = c.bottom + fromRow; y < c.bottom + toRow; ++y) {
    for (int x = c.left; x < c.right; ++x) {
      const double a = font.At(x, y, 3);
      sx += a * (x + 0.5 - c.left) / (c.right - c.left);
      sy += a * (y + 0.5 - c.bottom) / 32.0;
      sum += a;
    }
  }
  return {sx / sum, sy / sum};
}

TEST(BuiltinTextures, FontGlyphsSitInTheirGridCells) {
  LoadedTexture font;
  Load("FONT1-A.TEX", &font);
  // White with alpha equal to brightness, and no ink outside a cell or on
  // its outermost pixels, so filtering never pulls a neighbour into a quad.
  std::vector<bool> insideSomeCell(256 * 256, false);
  for (int i = 0; i < 96; ++i) {
    const Cell c = CellOf(i);
    for (int y = c.bottom + 1; y < c.top - 1; ++y) {
      for (int x = c.left + 1; x < c.right - 1; ++x) insideSomeCell[y * 256 + x] = true;
    }
  }
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const int b = font.At(x, y, 0), g = font.At(x, y, 1), r = font.At(x, y, 2), a = font.At(x, y, 3);
      ASSERT_TRUE(b == a && g == a && r == a) << x << "," << y;
      if (!insideSomeCell[y * 256 + x]) {
        ASSERT_EQ(a, 0) << x << "," << y;
      }
    }
  }
  // Characters outside the glyph string draw the texel at the origin:
  // transparent black.
  EXPECT_EQ(font.At(0, 0, 3), 0);
  // The blank is blank, every other cell has a glyph drawn crisply.
  EXPECT_TRUE(Ink(font, 0).empty());
  for (int i = 1; i < 96; ++i) {
    const auto ink = Ink(font, i);
    ASSERT_FALSE(ink.empty()) << "cell " << i;
    int solid = 0;
    for (const auto& row : ink)
      solid += static_cast<int>(std::count_if(row.begin(), row.end(), [](int v) { return v > 200; }));
    EXPECT_GT(solid, 0) << "cell " << i;
  }
  // The apostrophe (cells 7 and 64) and the double quote (2 and 94) occur
  // twice; both copies show the same glyph.
  EXPECT_EQ(Ink(font, 7), Ink(font, 64));
  EXPECT_EQ(Ink(font, 2), Ink(font, 94));
  EXPECT_NE(Ink(font, 7), Ink(font, 2));
  // Upright and unmirrored: a full stop sits low, an apostrophe high, an
  // underscore lowest; a slash leans right; an L has its stem on the left,
  // an F its bars at the top.
  EXPECT_LT(InkCentre(font, 14)[1], 0.5);                                    // .
  EXPECT_GT(InkCentre(font, 64)[1], 0.5);                                    // '
  EXPECT_LT(InkCentre(font, 63)[1], InkCentre(font, 14)[1]);                 // _
  EXPECT_LT(InkCentre(font, 15, 0, 14)[0], InkCentre(font, 15, 18, 32)[0]);  // / : low part left of high part
  EXPECT_LT(InkCentre(font, 44)[0], 0.5);                                    // L
  EXPECT_LT(InkCentre(font, 38, 0, 16)[0], InkCentre(font, 38, 16, 32)[0]);  // F
  // The glyph of A is where the glyph table looks for it: cell 33, s from
  // 9/12 to 10/12 and t from 5/8 to 6/8.
  const Cell a = CellOf(33);
  EXPECT_EQ(a.left, 192);
  EXPECT_EQ(a.bottom, 160);
  EXPECT_FALSE(Ink(font, 33).empty());
}

// ---------------------------------------------------------------------------
// Meshes

using Vec3d = std::array<double, 3>;

Vec3d Sub(const Vec3d& a, const Vec3d& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3d CrossProduct(const Vec3d& a, const Vec3d& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const Vec3d& a) { return std::sqrt(Dot(a, a)); }

template <typename T>
void ExpectTight(const SerialArray<T>& array, std::int32_t count, const char* what) {
  EXPECT_EQ(array.count, count) << what;
  EXPECT_EQ(array.capacity, array.count) << what;
  EXPECT_EQ(array.growStep, 4) << what;
}

TEST(BuiltinMeshes, CodesCountsAndArraysAsListed) {
  for (const MeshAsset& m : kMeshes) {
    SCOPED_TRACE(m.resource);
    Mesh mesh;
    ASSERT_EQ(LoadPackedResource(&mesh, Lower(m.resource).c_str()), kSuccess);
    EXPECT_EQ(mesh.primitiveType, PrimitiveType::Triangles);
    EXPECT_EQ(mesh.vertexFormat, VertexFormat::TexNormalPosition);
    EXPECT_EQ(mesh.floatsPerVertex, 8);
    ExpectTight(mesh.vertices, 8 * m.vertices, "vertices");
    ExpectTight(mesh.indices, 3 * m.triangles, "indices");
    ExpectTight(mesh.faceNormals, 3 * m.triangles, "faceNormals");
    const char empty[kAssetNameBytes] = {};
    EXPECT_EQ(std::memcmp(mesh.GetTextureName(0), empty, kAssetNameBytes), 0);
    EXPECT_EQ(std::memcmp(mesh.GetTextureName(1), empty, kAssetNameBytes), 0);
    EXPECT_EQ(mesh.GetTexture(0), nullptr);
    std::int32_t measured = 0;
    mesh.Serialize(true, nullptr, 0, &measured, true);
    EXPECT_EQ(static_cast<std::uint32_t>(measured), m.imageBytes);
  }
}

TEST(BuiltinMeshes, ClosedFlatFlakeSolidsWithUnitNormals) {
  for (const MeshAsset& m : kMeshes) {
    SCOPED_TRACE(m.resource);
    Mesh mesh;
    ASSERT_EQ(LoadPackedResource(&mesh, Lower(m.resource).c_str()), kSuccess);
    ASSERT_EQ(mesh.vertices.count, 8 * m.vertices);
    ASSERT_EQ(mesh.indices.count, 3 * m.triangles);
    ASSERT_EQ(mesh.faceNormals.count, 3 * m.triangles);

    std::vector<Vec3d> position(m.vertices), normal(m.vertices);
    Vec3d low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
    for (int v = 0; v < m.vertices; ++v) {
      const float* f = mesh.vertices.items + 8 * v;
      // Texture coordinates carry the filler bytes: sphere mapping makes its own.
      const std::uint8_t filler[8] = {0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD};
      EXPECT_EQ(std::memcmp(f, filler, 8), 0) << "vertex " << v;
      normal[v] = {f[2], f[3], f[4]};
      position[v] = {f[5], f[6], f[7]};
      EXPECT_NEAR(Norm(normal[v]), 1.0, 1e-5) << "vertex " << v;
      for (int k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], position[v][k]);
        high[k] = std::max(high[k], position[v][k]);
      }
    }
    // 15 to 22 units across in x and z, about 2 thick in y.
    EXPECT_GE(high[0] - low[0], 15.0);
    EXPECT_LE(high[0] - low[0], 22.0);
    EXPECT_GE(high[2] - low[2], 15.0);
    EXPECT_LE(high[2] - low[2], 22.0);
    EXPECT_NEAR(high[1] - low[1], 2.0, 0.5);
    // Every vertex shared: no two at the same place.
    std::set<Vec3d> distinct(position.begin(), position.end());
    EXPECT_EQ(distinct.size(), position.size());

    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    std::vector<Vec3d> around(m.vertices, Vec3d{0, 0, 0});
    std::vector<bool> used(m.vertices, false);
    double volume = 0.0;
    for (int t = 0; t < m.triangles; ++t) {
      const std::uint32_t* idx = mesh.indices.items + 3 * t;
      ASSERT_TRUE(idx[0] < static_cast<std::uint32_t>(m.vertices) && idx[1] < static_cast<std::uint32_t>(m.vertices) &&
                  idx[2] < static_cast<std::uint32_t>(m.vertices))
          << "triangle " << t;
      ASSERT_TRUE(idx[0] != idx[1] && idx[1] != idx[2] && idx[2] != idx[0]) << "triangle " << t;
      for (int k = 0; k < 3; ++k) {
        ++directed[{idx[k], idx[(k + 1) % 3]}];
        used[idx[k]] = true;
      }
      const Vec3d& a = position[idx[0]];
      const Vec3d& b = position[idx[1]];
      const Vec3d& c = position[idx[2]];
      const Vec3d cross = CrossProduct(Sub(b, a), Sub(c, a));
      ASSERT_GT(Norm(cross), 1e-6) << "triangle " << t << " has no area";
      volume += Dot(a, CrossProduct(b, c)) / 6.0;
      const Vec3d face{mesh.faceNormals.items[3 * t], mesh.faceNormals.items[3 * t + 1],
                       mesh.faceNormals.items[3 * t + 2]};
      EXPECT_NEAR(Norm(face), 1.0, 1e-5) << "triangle " << t;
      EXPECT_GT(Dot(face, cross) / Norm(cross), 0.9999) << "face normal of triangle " << t;
      for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) around[idx[k]][j] += face[j];
      }
    }
    EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; }));
    // Closed and consistently wound: every edge belongs to exactly two
    // triangles, which run along it in opposite directions.
    std::size_t edges = 0;
    for (const auto& [edge, n] : directed) {
      EXPECT_EQ(n, 1) << "edge " << edge.first << "-" << edge.second;
      EXPECT_EQ(directed.count({edge.second, edge.first}), 1u) << "open edge " << edge.first << "-" << edge.second;
      if (edge.first < edge.second) ++edges;
    }
    // Counter-clockwise seen from outside (the front faces the culling keeps):
    // the enclosed volume comes out positive. A slab of about 2 units over
    // most of its outline encloses a good part of its area.
    EXPECT_GT(volume, 100.0);
    // V - E + F = 2 - 2g: a slab with g holes.
    EXPECT_EQ(m.vertices - static_cast<int>(edges) + m.triangles, 2 - 2 * m.holes);
    // Vertex normals lean the same way as the triangles around them.
    for (int v = 0; v < m.vertices; ++v) {
      EXPECT_GT(Dot(normal[v], around[v]), 0.0) << "vertex " << v;
    }
  }
}

}  // namespace
