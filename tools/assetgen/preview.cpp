/*
 * Draws two sheets for looking at the generated assets, with a small software renderer and no
 * graphics library. ContactSheet lays out the sprites, the sky and a Snowfall scene in a grid and
 * blends the font beside it. SolidsSheet renders each solid in three views through RenderSolid,
 * which projects, culls, depth-tests and shades with the sky as a sphere map. Place and Sample
 * fetch pixels through Read, so grey, RGB and RGBA sources all work there.
 */
#include "tools/assetgen/preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tools/assetgen/geometry2d.h"

namespace assetgen {
namespace {

using Rgb = std::array<double, 3>;

void Fill(Picture* picture, Rgb colour) {
  for (int y = 0; y < picture->height; ++y) {
    for (int x = 0; x < picture->width; ++x) {
      float* p = picture->At(x, y);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(colour[c]);
    }
  }
}

Rgb Read(const Picture& picture, int x, int y) {
  const float* p = picture.At(x, y);
  if (picture.channels == 1) return {p[0], p[0], p[0]};
  return {p[0], p[1], p[2]};
}

// Copies `tile` with its top left corner at (x0, y0).
void Place(Picture* sheet, const Picture& tile, int x0, int y0) {
  // Nothing is clipped, so the tile must fit on the sheet at this place.
  for (int y = 0; y < tile.height; ++y) {
    for (int x = 0; x < tile.width; ++x) {
      const Rgb c = Read(tile, x, y);
      float* p = sheet->At(x0 + x, y0 + y);
      for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(c[k]);
    }
  }
}

// Bilinear sample at (u, v) in 0..1 across the picture, v down.
Rgb Sample(const Picture& picture, double u, double v) {
  // Pixel centres lie at half units: u = 0.5 on 128 pixels gives 63.5, the mean of pixels 63 and
  // 64. The clamp repeats the border pixels outside their centres.
  const double x = Clamp(u * picture.width - 0.5, 0.0, picture.width - 1.0);
  const double y = Clamp(v * picture.height - 0.5, 0.0, picture.height - 1.0);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, picture.width - 1), y1 = std::min(y0 + 1, picture.height - 1);
  const double fx = x - x0, fy = y - y0;
  Rgb out{};
  const Rgb a = Read(picture, x0, y0), b = Read(picture, x1, y0), c = Read(picture, x0, y1), d = Read(picture, x1, y1);
  for (int k = 0; k < 3; ++k) out[k] = Mix(Mix(a[k], b[k], fx), Mix(c[k], d[k], fx), fy);
  return out;
}

// The sprites as the saver shows them: added onto a night-blue ground.
Picture Snowfall(const std::vector<NamedPicture>& sprites, int size) {
  Picture scene(size, size, 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float* p = scene.At(x, y);
      const double t = static_cast<double>(y) / size;
      p[0] = static_cast<float>(Mix(0.02, 0.10, t));
      p[1] = static_cast<float>(Mix(0.05, 0.16, t));
      p[2] = static_cast<float>(Mix(0.16, 0.32, t));
    }
  }
  // Index into the sprite list, then centre and width as fractions of the scene: 0.34 of 128
  // pixels is 43.5 pixels across.
  struct Flake {
    int sprite;
    double x, y, size;
  };
  const Flake flakes[] = {{0, 0.22, 0.25, 0.34}, {1, 0.70, 0.18, 0.26}, {2, 0.55, 0.60, 0.40}, {3, 0.15, 0.72, 0.22},
                          {4, 0.85, 0.55, 0.20}, {5, 0.40, 0.90, 0.18}, {6, 0.88, 0.88, 0.24}, {7, 0.45, 0.35, 0.16},
                          {0, 0.08, 0.45, 0.10}, {2, 0.65, 0.93, 0.09}, {4, 0.95, 0.30, 0.08}, {1, 0.30, 0.52, 0.09}};
  for (const Flake& f : flakes) {
    if (f.sprite >= static_cast<int>(sprites.size())) continue;
    const Picture& sprite = sprites[f.sprite].picture;
    const double half = f.size * size / 2.0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Where the pixel's centre falls in the flake's square, 0 to 1 from left to right; the
        // whole scene is scanned and pixels outside are skipped.
        const double u = (x + 0.5 - (f.x * size - half)) / (2.0 * half);
        const double v = (y + 0.5 - (f.y * size - half)) / (2.0 * half);
        if (u < 0 || u > 1 || v < 0 || v > 1) continue;
        const Rgb c = Sample(sprite, u, v);
        float* p = scene.At(x, y);
        // Light adds up and is held at 1, so black parts of a sprite leave the night showing.
        for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(std::min(1.0, p[k] + c[k]));
      }
    }
  }
  return scene;
}

}  // namespace

Picture ContactSheet(const std::vector<NamedPicture>& sprites, const Picture& sky, const Picture& font) {
  constexpr int kTile = 128, kGap = 8, kColumns = 5;
  const int gridWidth = kColumns * kTile + (kColumns + 1) * kGap;
  Picture sheet(gridWidth + font.width + kGap, 2 * kTile + 3 * kGap, 3);
  Fill(&sheet, {0.22, 0.23, 0.26});
  std::vector<const Picture*> tiles;
  for (const NamedPicture& sprite : sprites) tiles.push_back(&sprite.picture);
  tiles.push_back(&sky);
  // `tiles` keeps addresses, so this picture must live until the loop below has run.
  const Picture fall = Snowfall(sprites, kTile);
  tiles.push_back(&fall);
  for (std::size_t i = 0; i < tiles.size() && i < 2 * kColumns; ++i) {
    const int column = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
    Place(&sheet, *tiles[i], kGap + column * (kTile + kGap), kGap + row * (kTile + kGap));
  }
  // The font's alpha over a dark blue ground, as the overlay blends it.
  const int fx = gridWidth, fy = (sheet.height - font.height) / 2;
  for (int y = 0; y < font.height && fy + y < sheet.height; ++y) {
    for (int x = 0; x < font.width; ++x) {
      const float* g = font.At(x, y);
      float* p = sheet.At(fx + x, fy + y);
      const double a = font.channels == 4 ? g[3] : g[0];
      const Rgb ground{0.05, 0.08, 0.20};
      for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(Mix(ground[k], g[k], a));
    }
  }
  return sheet;
}

namespace {

using Vec3d = std::array<double, 3>;

struct View {
  double tilt;  // radians about the x axis; negative tips the top towards the viewer
  bool wire;
};

// Eye space of the saver's camera, which looks along +y with z up: eye x is
// world x, eye y is world z, eye z is -world y (towards the viewer).
Vec3d ToEye(const Vec3d& p, double tilt) {
  const double c = std::cos(tilt), s = std::sin(tilt);
  // Rotation about x, followed by the change of axes in the return. With no tilt (1, 2, 3) becomes
  // (1, 3, -2). There is no translation, so normals can use it as well.
  const double y = c * p[1] - s * p[2];
  const double z = s * p[1] + c * p[2];
  return {p[0], z, -y};
}

// Orthographic renderer: transforms the vertices, fills facing triangles into colour and depth
// buffers at three times the size, draws edges in the wire view, and averages each 3 by 3 block
// into a pixel.
Picture RenderSolid(const Solid& solid, const Picture& sky, int size, View view) {
  constexpr int kSuper = 3;
  const int n = size * kSuper;
  // Units to pixels: the largest flake (22 units) fills about 85 percent.
  const double scale = n * 0.85 / 22.0;
  std::vector<Vec3d> eye(solid.positions.size()), normal(solid.normals.size());
  std::vector<std::array<double, 2>> screen(solid.positions.size()), tex(solid.positions.size());
  for (std::size_t i = 0; i < solid.positions.size(); ++i) {
    eye[i] = ToEye(solid.positions[i], view.tilt);
    normal[i] = ToEye(solid.normals[i], view.tilt);
    screen[i] = {n / 2.0 + eye[i][0] * scale, n / 2.0 - eye[i][1] * scale};
    // Sphere-map coordinates as OpenGL makes them for a viewer far away.
    const Vec3d& m = normal[i];
    // The view direction (0, 0, -1) reflected about the normal. A normal straight at the viewer
    // gives (0, 0, 1), k = 4 and the centre of the map, (0.5, 0.5).
    const Vec3d r{2.0 * m[2] * m[0], 2.0 * m[2] * m[1], 2.0 * m[2] * m[2] - 1.0};
    const double k = 2.0 * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1.0) * (r[2] + 1.0));
    tex[i] = {r[0] / k + 0.5, r[1] / k + 0.5};
  }
  // Larger eye z is nearer, so minus infinity lets the first triangle through.
  std::vector<double> depth(static_cast<std::size_t>(n) * n, -std::numeric_limits<double>::infinity());
  // A red of -1 marks a sample that no triangle has covered; the edge pass and the averaging test
  // for it.
  std::vector<Rgb> colour(static_cast<std::size_t>(n) * n, Rgb{-1, -1, -1});
  for (const auto& t : solid.triangles) {
    const auto& a = screen[t[0]];
    const auto& b = screen[t[1]];
    const auto& c = screen[t[2]];
    // Screen y runs down, so counter-clockwise on screen has a negative area.
    const double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    // Triangles seen edge-on have zero area and go too, which keeps the divisions by `area` below
    // valid.
    if (area >= 0.0) continue;  // back face, culled as the saver does
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a[0], b[0], c[0]}))));
    const int x1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({a[0], b[0], c[0]}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a[1], b[1], c[1]}))));
    const int y1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({a[1], b[1], c[1]}))));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        // Weight of each corner: the area of the triangle the point forms with the other two, over
        // the whole. It is 1 at its own corner, 0 on the opposite side, and a negative weight
        // means outside.
        const double w0 = ((b[0] - px) * (c[1] - py) - (b[1] - py) * (c[0] - px)) / area;
        const double w1 = ((c[0] - px) * (a[1] - py) - (c[1] - py) * (a[0] - px)) / area;
        const double w2 = 1.0 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        // Plain linear weighting is right because the projection has no perspective.
        const double z = w0 * eye[t[0]][2] + w1 * eye[t[1]][2] + w2 * eye[t[2]][2];
        const std::size_t at = static_cast<std::size_t>(y) * n + x;
        if (z <= depth[at]) continue;
        depth[at] = z;
        if (view.wire) {
          colour[at] = {0.93, 0.95, 1.0};
        } else {
          const double s = w0 * tex[t[0]][0] + w1 * tex[t[1]][0] + w2 * tex[t[2]][0];
          const double u = w0 * tex[t[0]][1] + w1 * tex[t[1]][1] + w2 * tex[t[2]][1];
          // The second texture coordinate runs up, while Sample counts v downwards.
          colour[at] = Sample(sky, s, 1.0 - u);
        }
      }
    }
  }
  if (view.wire) {
    // Edges of the facing triangles, one pixel wide at the final size.
    for (const auto& t : solid.triangles) {
      const auto& a = screen[t[0]];
      const auto& b = screen[t[1]];
      const auto& c = screen[t[2]];
      if ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]) >= 0.0) continue;
      for (int e = 0; e < 3; ++e) {
        const auto& p = screen[t[e]];
        const auto& q = screen[t[(e + 1) % 3]];
        const double length = std::hypot(q[0] - p[0], q[1] - p[1]);
        // Steps of at most half a pixel, so the line has no holes; the + 1 avoids dividing by zero
        // for an edge of no length.
        const int steps = static_cast<int>(length * 2.0) + 1;
        for (int k = 0; k <= steps; ++k) {
          const double f = static_cast<double>(k) / steps;
          const int x = static_cast<int>(Mix(p[0], q[0], f)), y = static_cast<int>(Mix(p[1], q[1], f));
          for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
              if (x + dx < 0 || y + dy < 0 || x + dx >= n || y + dy >= n) continue;
              const std::size_t at = static_cast<std::size_t>(y + dy) * n + (x + dx);
              // Drawn on covered samples alone, so the outline does not grow outside the solid.
              if (colour[at][0] >= 0) colour[at] = {0.15, 0.30, 0.62};
            }
          }
        }
      }
    }
  }
  Picture out(size, size, 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgb sum{0, 0, 0};
      for (int sy = 0; sy < kSuper; ++sy) {
        for (int sx = 0; sx < kSuper; ++sx) {
          Rgb c = colour[static_cast<std::size_t>(y * kSuper + sy) * n + (x * kSuper + sx)];
          // The ground is put in before averaging, so silhouettes blend smoothly into it.
          if (c[0] < 0) {
            const double t = static_cast<double>(y) / size;
            c = {Mix(0.30, 0.16, t), Mix(0.34, 0.20, t), Mix(0.42, 0.30, t)};
          }
          for (int k = 0; k < 3; ++k) sum[k] += c[k];
        }
      }
      float* p = out.At(x, y);
      for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(sum[k] / (kSuper * kSuper));
    }
  }
  return out;
}

}  // namespace

Picture SolidsSheet(const std::vector<Solid>& solids, const Picture& sky) {
  constexpr int kTile = 160, kGap = 6;
  // One row each: level, tipped by 0.65 radians, and level with edges.
  const View views[] = {{0.0, false}, {-0.65, false}, {0.0, true}};
  const int columns = static_cast<int>(solids.size());
  // Four solids give 4 * 160 + 5 * 6 = 670 by 3 * 160 + 4 * 6 = 504 pixels.
  Picture sheet(columns * kTile + (columns + 1) * kGap, 3 * kTile + 4 * kGap, 3);
  Fill(&sheet, {0.22, 0.23, 0.26});
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < 3; ++r) {
      Place(&sheet, RenderSolid(solids[c], sky, kTile, views[r]), kGap + c * (kTile + kGap), kGap + r * (kTile + kGap));
    }
  }
  return sheet;
}

}  // namespace assetgen
