#include "tools/assetgen/sprites.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "tools/assetgen/geometry2d.h"

namespace assetgen {
namespace {

// Every shape is given for one arm lying along +u (u, v are the arm's own
// axes, in pixels from the flake's centre) on the v >= 0 side or on the axis;
// painting mirrors it across the axis and repeats it for all six arms.

// A segment with round ends whose radius runs from ra at a to rb at b.
struct Stroke {
  Vec2 a, b;
  double ra, rb;
};

// A regular hexagon; angle 0 puts corners on the arm axis.
struct Hexagon {
  Vec2 centre;
  double radius;
  double angle;
};

// A convex polygon, corners counter-clockwise.
struct Blade {
  std::vector<Vec2> corners;
};

struct Design {
  std::vector<Stroke> strokes;
  std::vector<Hexagon> plates;
  std::vector<Blade> blades;
  // Hexagonal bands centred on the flake: radius and half-width.
  struct Band {
    double radius, halfWidth, angle;
  };
  std::vector<Band> bands;
  // Bright lines inside the shape (crystal ridges): strokes and bands that
  // light up what they cover but add no area.
  std::vector<Stroke> ridges;
  std::vector<Band> ridgeBands;
  // Brightness of the flat inside of the shape; edges and ridges reach 1.
  double body = 0.6;
  // Width in pixels of the bright rim just inside the outline.
  double rim = 2.0;
  // A second bright line this far inside the outline (0: none).
  double contour = 0.0;
};

double StrokeDistance(const Stroke& s, Vec2 p) {
  const Vec2 ab = s.b - s.a;
  const double h = Clamp(Dot(p - s.a, ab) / Dot(ab, ab), 0.0, 1.0);
  return Length(p - (s.a + ab * h)) - Mix(s.ra, s.rb, h);
}

// The outward normals of a regular hexagon turned by `angle`.
struct HexagonFrame {
  Vec2 normals[6];
  explicit HexagonFrame(double angle) {
    for (int k = 0; k < 6; ++k) normals[k] = Polar(1.0, angle + kPi / 6.0 + k * kPi / 3.0);
  }
};

// Signed distance to a regular hexagon (exact inside, close outside).
double HexagonDistance(Vec2 p, Vec2 centre, double radius, const HexagonFrame& frame) {
  const Vec2 q = p - centre;
  const double apothem = radius * std::cos(kPi / 6.0);
  double d = -std::numeric_limits<double>::infinity();
  for (const Vec2& n : frame.normals) d = std::max(d, Dot(q, n) - apothem);
  return d;
}

double HexagonDistance(Vec2 p, const Hexagon& h) {
  // A hexagon repeats every 60 degrees, and the designs turn theirs by
  // multiples of 30: two frames serve them all.
  static const HexagonFrame kFrames[] = {HexagonFrame(0.0), HexagonFrame(kPi / 6.0)};
  const int turn = static_cast<int>(std::lround(h.angle / (kPi / 6.0))) % 2;
  return HexagonDistance(p, h.centre, h.radius, kFrames[turn]);
}

double BladeDistance(const Blade& blade, Vec2 p) {
  double d = -std::numeric_limits<double>::infinity();
  const std::size_t n = blade.corners.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = blade.corners[i];
    const Vec2 b = blade.corners[(i + 1) % n];
    const Vec2 e = b - a;
    const Vec2 outward = Vec2{e.y, -e.x} * (1.0 / Length(e));
    d = std::max(d, Dot(p - a, outward));
  }
  return d;
}

Vec2 Mirror(Vec2 p) { return {p.x, -p.y}; }

struct Sample {
  double shape;  // signed distance to the outline, negative inside
  double ridge;  // distance to the nearest ridge line
};

// Evaluates the design at p (pixels from the centre, arm 0 pointing up).
Sample Evaluate(const Design& design, Vec2 p) {
  Sample s{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  // Centred bands are symmetric already.
  for (const Design::Band& band : design.bands) {
    s.shape =
        std::min(s.shape, std::fabs(HexagonDistance(p, Hexagon{{0, 0}, band.radius, band.angle})) - band.halfWidth);
  }
  for (const Design::Band& band : design.ridgeBands) {
    s.ridge =
        std::min(s.ridge, std::fabs(HexagonDistance(p, Hexagon{{0, 0}, band.radius, band.angle})) - band.halfWidth);
  }
  // The arm nearest to p and its two neighbours cover everything that can
  // reach p; arm 0 points along +y.
  const double sector = kPi / 3.0;
  const double angle = std::atan2(p.y, p.x) - kPi / 2.0;
  const double nearest = std::floor(angle / sector + 0.5);
  for (int k = -1; k <= 1; ++k) {
    const Vec2 q = Rotate(p, -(kPi / 2.0 + (nearest + k) * sector));
    for (int side = 0; side < 2; ++side) {
      const Vec2 r = side ? Mirror(q) : q;
      for (const Stroke& stroke : design.strokes) s.shape = std::min(s.shape, StrokeDistance(stroke, r));
      for (const Hexagon& h : design.plates) {
        s.shape = std::min(s.shape, HexagonDistance(r, h));
      }
      for (const Blade& blade : design.blades) s.shape = std::min(s.shape, BladeDistance(blade, r));
      for (const Stroke& ridge : design.ridges) s.ridge = std::min(s.ridge, StrokeDistance(ridge, r));
    }
  }
  return s;
}

// Four by four samples per pixel where an edge or a ridge passes; each
// sample's own edge is half a pixel wide, which leaves the outline smooth
// without blurring thin branches. Pixels that no edge comes near take one
// sample: the distances change by at most their own change in position.
constexpr int kSamples = 4;
constexpr double kNearEdge = 1.6;

// `edges` are the signed distances at which the shading changes abruptly.
template <typename Shade>
Picture Paint(const Design& design, std::initializer_list<double> edges, Shade shade) {
  Picture picture(kSpriteSize, kSpriteSize, 1);
  const double centre = kSpriteSize / 2.0;
  for (int y = 0; y < kSpriteSize; ++y) {
    for (int x = 0; x < kSpriteSize; ++x) {
      const Sample middle = Evaluate(design, {x + 0.5 - centre, centre - (y + 0.5)});
      bool smooth = middle.ridge > kNearEdge + 0.9;
      for (double edge : edges) smooth = smooth && std::fabs(middle.shape - edge) > kNearEdge;
      double value = shade(middle);
      if (!smooth) {
        double sum = 0.0;
        for (int sy = 0; sy < kSamples; ++sy) {
          for (int sx = 0; sx < kSamples; ++sx) {
            const Vec2 p{x + (sx + 0.5) / kSamples - centre, centre - (y + (sy + 0.5) / kSamples)};
            sum += shade(Evaluate(design, p));
          }
        }
        value = sum / (kSamples * kSamples);
      }
      picture.At(x, y)[0] = static_cast<float>(value);
    }
  }
  return picture;
}

double Coverage(double distance) { return Clamp(0.5 - 2.0 * distance, 0.0, 1.0); }

// Backlit ice: bright rim and ridges, a dimmer flat inside.
Picture PaintCrystal(const Design& design) {
  return Paint(design, {0.0, -design.contour}, [&design](const Sample& s) {
    const double depth = -s.shape;
    double light = std::exp(-std::max(depth, 0.0) / design.rim);
    if (design.contour > 0.0) light = std::max(light, 0.8 * std::exp(-std::fabs(depth - design.contour) / 0.7));
    light = std::max(light, Clamp(1.0 - s.ridge / 0.9, 0.0, 1.0));
    return Coverage(s.shape) * (design.body + (1.0 - design.body) * light);
  });
}

Vec2 Along(double u) { return {u, 0.0}; }

// A side branch leaving the arm at u, tilted 60 degrees towards the tip, as
// real branches grow: parallel to the neighbouring arm.
Vec2 BranchEnd(double u, double length) { return Vec2{u, 0.0} + Polar(length, kPi / 3.0); }

// 1: a fern-like dendrite, long side branches in the middle of each arm.
Design FernDendrite() {
  Design d;
  d.plates.push_back({{0, 0}, 7.5, 0.0});
  d.strokes.push_back({{0, 0}, Along(57), 2.3, 1.0});
  d.ridges.push_back({{0, 0}, Along(54), 0.3, 0.2});
  for (int i = 0; i < 8; ++i) {
    const double u = 10.0 + 6.0 * i;
    const double length = std::min(0.8 * u, (57.0 - u) * 0.55);
    const Vec2 end = BranchEnd(u, length);
    d.strokes.push_back({Along(u), end, 1.35, 0.8});
    // Twigs on the outer side of the longer branches, parallel to the arm.
    if (length > 9.0) {
      for (double t : {0.45, 0.72}) {
        const Vec2 root = Along(u) + Polar(length * t, kPi / 3.0);
        d.strokes.push_back({root, root + Polar(length * (1.0 - t) * 0.55, 0.0), 0.9, 0.6});
      }
    }
  }
  d.body = 0.62;
  d.rim = 1.6;
  return d;
}

// 2: a stellar plate: broad centre plate, arms ending in hexagonal plates.
Design StellarPlate() {
  Design d;
  d.plates.push_back({{0, 0}, 17.0, 0.0});
  d.ridgeBands.push_back({11.0, 0.35, 0.0});
  d.strokes.push_back({{0, 0}, Along(46), 4.0, 3.2});
  d.plates.push_back({Along(47), 10.0, 0.0});
  const Vec2 end = BranchEnd(28, 12.5);
  d.strokes.push_back({Along(27), end, 2.6, 2.0});
  d.plates.push_back({end, 4.2, kPi / 3.0});
  d.ridges.push_back({{11, 0}, Along(55), 0.3, 0.3});
  d.ridges.push_back({Along(28), end, 0.25, 0.25});
  d.body = 0.42;
  d.rim = 2.2;
  return d;
}

// 3: a sectored plate: six broad blades around a hexagon, ridged and
// outlined inside.
Design SectoredPlate() {
  Design d;
  d.plates.push_back({{0, 0}, 27.0, 0.0});
  d.blades.push_back({{{12, -13}, {44, -10}, {56, 0}, {44, 10}, {12, 13}}});
  d.ridges.push_back({{0, 0}, Along(53), 0.4, 0.25});
  for (double u : {24.0, 36.0, 46.0}) {
    d.ridges.push_back({Along(u), Along(u) + Polar(0.28 * (60.0 - u), kPi / 3.0), 0.25, 0.2});
  }
  d.body = 0.34;
  d.rim = 1.8;
  d.contour = 4.5;
  return d;
}

// 4: broad branches: two pairs of branches and the tip end in small plates,
// around a hollow hexagon.
Design BroadBranches() {
  Design d;
  d.bands.push_back({10.5, 1.6, kPi / 6.0});
  d.plates.push_back({{0, 0}, 4.0, 0.0});
  d.strokes.push_back({Along(8), Along(50), 2.8, 2.2});
  d.plates.push_back({Along(52), 7.5, 0.0});
  for (auto [u, length] : {std::pair{19.0, 15.0}, std::pair{34.0, 11.0}}) {
    const Vec2 end = BranchEnd(u, length);
    d.strokes.push_back({Along(u), end, 2.4, 1.8});
    d.plates.push_back({end, 3.8, kPi / 3.0});
  }
  d.ridges.push_back({Along(10), Along(55), 0.3, 0.3});
  d.body = 0.5;
  d.rim = 1.8;
  return d;
}

// 5: a twelve-branched star: six long arms with arrow heads, six short ones
// between them, tied by a ring.
Design TwelveBranchedStar() {
  Design d;
  d.bands.push_back({17.0, 1.2, 0.0});
  d.plates.push_back({{0, 0}, 5.5, kPi / 6.0});
  d.strokes.push_back({{0, 0}, Along(50), 2.0, 1.4});
  d.blades.push_back({{{45, 0}, {59, 0}, {41, 7}}});
  const Vec2 shortTip = Polar(30, kPi / 6.0);
  d.strokes.push_back({{0, 0}, shortTip, 1.5, 1.0});
  d.plates.push_back({shortTip, 3.0, kPi / 6.0});
  for (double u : {26.0, 33.0}) {
    d.strokes.push_back({Along(u), BranchEnd(u, 0.3 * (52.0 - u)), 1.0, 0.7});
  }
  d.ridges.push_back({{0, 0}, Along(56), 0.3, 0.3});
  d.body = 0.55;
  d.rim = 1.5;
  return d;
}

// 6: a hollow hexagon whose arms end in forked, pine-like tips.
Design ForkedArms() {
  Design d;
  d.bands.push_back({15.0, 2.2, kPi / 6.0});
  d.plates.push_back({{0, 0}, 6.5, 0.0});
  d.ridgeBands.push_back({15.0, 0.3, kPi / 6.0});
  d.strokes.push_back({Along(4), Along(55), 2.6, 1.0});
  for (auto [u, length] : {std::pair{39.0, 14.0}, std::pair{47.0, 8.0}}) {
    d.strokes.push_back({Along(u), Along(u) + Polar(length, 0.52), 1.8, 0.8});
  }
  d.strokes.push_back({Along(25), BranchEnd(25, 9), 1.6, 1.1});
  d.ridges.push_back({Along(17), Along(52), 0.3, 0.3});
  d.body = 0.55;
  d.rim = 1.7;
  return d;
}

// 7: a dense dendrite whose branches end in tiny plates.
Design PlatedDendrite() {
  Design d;
  d.plates.push_back({{0, 0}, 10.0, kPi / 6.0});
  d.ridgeBands.push_back({6.0, 0.3, kPi / 6.0});
  d.strokes.push_back({{0, 0}, Along(55), 2.0, 1.3});
  d.plates.push_back({Along(56), 4.0, 0.0});
  for (int i = 0; i < 6; ++i) {
    const double u = 13.0 + 7.0 * i;
    const double length = std::min(0.75 * u, (60.0 - u) * 0.6);
    const Vec2 end = BranchEnd(u, length);
    d.strokes.push_back({Along(u), end, 1.5, 1.0});
    d.plates.push_back({end, 2.6, kPi / 3.0});
    if (length > 12.0) {
      const Vec2 root = Along(u) + Polar(length * 0.55, kPi / 3.0);
      d.strokes.push_back({root, root + Polar(length * 0.3, 0.0), 1.0, 0.7});
      d.strokes.push_back({root, root + Polar(length * 0.3, 2.0 * kPi / 3.0), 1.0, 0.7});
    }
  }
  d.ridges.push_back({{0, 0}, Along(54), 0.3, 0.3});
  d.body = 0.58;
  d.rim = 1.5;
  return d;
}

// The flake of SF10: a stellar dendrite, drawn solid.
Design OutlinedDendrite() {
  Design d;
  d.plates.push_back({{0, 0}, 12.0, 0.0});
  d.strokes.push_back({{0, 0}, Along(46), 3.4, 2.6});
  d.plates.push_back({Along(47), 6.0, 0.0});
  for (auto [u, length] : {std::pair{18.0, 14.0}, std::pair{32.0, 10.5}}) {
    const Vec2 end = BranchEnd(u, length);
    d.strokes.push_back({Along(u), end, 2.5, 1.9});
    d.plates.push_back({end, 3.4, kPi / 3.0});
  }
  return d;
}

}  // namespace

Picture PaintSnowflake(int number) {
  switch (number) {
    case 1: return PaintCrystal(FernDendrite());
    case 2: return PaintCrystal(StellarPlate());
    case 3: return PaintCrystal(SectoredPlate());
    case 4: return PaintCrystal(BroadBranches());
    case 5: return PaintCrystal(TwelveBranchedStar());
    case 6: return PaintCrystal(ForkedArms());
    default: return PaintCrystal(PlatedDendrite());
  }
}

Picture PaintOutlinedFlake() {
  // White inside, a grey band about three pixels wide around the outline.
  constexpr double kOutline = 3.0;
  constexpr double kGrey = 0.5;
  return Paint(OutlinedDendrite(), {0.0, kOutline}, [](const Sample& s) {
    const double inside = Coverage(s.shape);
    const double band = Coverage(s.shape - kOutline);
    return inside + (band - inside) * kGrey;
  });
}

}  // namespace assetgen
