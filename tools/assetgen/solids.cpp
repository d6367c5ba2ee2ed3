#include "tools/assetgen/solids.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "tools/assetgen/geometry2d.h"

namespace assetgen {
namespace {

// ---------------------------------------------------------------------------
// Outlines. A flake is drawn for one arm lying along +u, as the points of its
// clockwise side (v < 0) from the valley before it out to the tip; the other
// side is the mirror image and the six arms are copies turned by 60 degrees.
// Arm 0 points along +z.

struct ArmProfile {
  Vec2 valley;              // on the line 30 degrees clockwise of the arm
  std::vector<Vec2> side;   // v < 0, from the valley outwards
  bool pointedTip = false;  // a last point on the axis at `tipLength`
  double tipLength = 0.0;
};

// One 2D polygon outline with holes, plus points inside the caps.
struct Shape {
  std::vector<Vec2> outline;             // counter-clockwise
  std::vector<std::vector<Vec2>> holes;  // clockwise
  std::vector<Vec2> frontPoints;         // extra cap vertices, front (-y) cap
  std::vector<Vec2> backPoints;          // and back (+y) cap
};

constexpr double kArmStep = kPi / 3.0;
constexpr double kArm0 = kPi / 2.0;

Vec2 ArmPoint(Vec2 local, int arm) { return Rotate(local, kArm0 + arm * kArmStep); }

std::vector<Vec2> StarOutline(const ArmProfile& profile) {
  std::vector<Vec2> outline;
  for (int arm = 0; arm < 6; ++arm) {
    outline.push_back(ArmPoint(profile.valley, arm));
    for (const Vec2& p : profile.side) outline.push_back(ArmPoint(p, arm));
    if (profile.pointedTip) outline.push_back(ArmPoint({profile.tipLength, 0.0}, arm));
    for (auto it = profile.side.rbegin(); it != profile.side.rend(); ++it) {
      outline.push_back(ArmPoint({it->x, -it->y}, arm));
    }
  }
  return outline;
}

// ---------------------------------------------------------------------------
// Cap triangulation: ear clipping of the outline with its holes bridged in,
// extra points inserted, then edge flips towards the constrained Delaunay
// triangulation, which keeps the triangles as round as the outline allows.

struct Planar {
  std::vector<Vec2> points;
  std::vector<std::array<int, 3>> triangles;  // counter-clockwise
  std::set<std::pair<int, int>> fixedEdges;   // the outline, unordered pairs
};

std::pair<int, int> EdgeKey(int a, int b) { return a < b ? std::pair{a, b} : std::pair{b, a}; }

double Orient(Vec2 a, Vec2 b, Vec2 c) { return Cross(b - a, c - a); }

bool ProperlyCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  const double d1 = Orient(a, b, c), d2 = Orient(a, b, d), d3 = Orient(c, d, a), d4 = Orient(c, d, b);
  return ((d1 > 1e-12 && d2 < -1e-12) || (d1 < -1e-12 && d2 > 1e-12)) &&
         ((d3 > 1e-12 && d4 < -1e-12) || (d3 < -1e-12 && d4 > 1e-12));
}

// Point strictly inside or on the edges of the counter-clockwise triangle.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  return Orient(a, b, p) >= -1e-12 && Orient(b, c, p) >= -1e-12 && Orient(c, a, p) >= -1e-12;
}

double MinAngle(Vec2 a, Vec2 b, Vec2 c) {
  auto angle = [](Vec2 p, Vec2 q, Vec2 r) {
    const Vec2 u = q - p, w = r - p;
    return std::atan2(std::fabs(Cross(u, w)), Dot(u, w));
  };
  return std::min({angle(a, b, c), angle(b, c, a), angle(c, a, b)});
}

// Joins every hole to the outline by a two-way bridge: the shortest segment
// from an outline vertex to a hole vertex that crosses no edge.
std::vector<int> BridgeHoles(const Planar& planar, const std::vector<int>& outer,
                             const std::vector<std::vector<int>>& holes) {
  std::vector<int> ring = outer;
  std::vector<std::pair<int, int>> edges;
  auto addEdges = [&edges](const std::vector<int>& loop) {
    for (std::size_t i = 0; i < loop.size(); ++i) edges.push_back({loop[i], loop[(i + 1) % loop.size()]});
  };
  addEdges(outer);
  for (const auto& hole : holes) addEdges(hole);
  for (const auto& hole : holes) {
    double best = 1e300;
    std::size_t bestRing = 0, bestHole = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      for (std::size_t j = 0; j < hole.size(); ++j) {
        const Vec2 a = planar.points[ring[i]], b = planar.points[hole[j]];
        const double length = Length(b - a);
        if (length >= best) continue;
        bool clear = true;
        for (const auto& [p, q] : edges) {
          if (ProperlyCross(a, b, planar.points[p], planar.points[q])) {
            clear = false;
            break;
          }
        }
        // The bridge must leave the outline vertex into the shape: inside
        // the angle its two edges make.
        if (clear) {
          const std::size_t n = ring.size();
          const Vec2 prev = planar.points[ring[(i + n - 1) % n]], next = planar.points[ring[(i + 1) % n]];
          const Vec2 here = planar.points[ring[i]];
          const bool convex = Orient(prev, here, next) > 0.0;
          const bool leftOfIn = Orient(prev, here, b) > 0.0;
          const bool leftOfOut = Orient(here, next, b) > 0.0;
          clear = convex ? (leftOfIn && leftOfOut) : (leftOfIn || leftOfOut);
        }
        if (clear) {
          best = length;
          bestRing = i;
          bestHole = j;
        }
      }
    }
    // ring[..i], hole[j..], hole[..j], ring[i..]
    std::vector<int> merged(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(bestRing) + 1);
    for (std::size_t k = 0; k <= hole.size(); ++k) merged.push_back(hole[(bestHole + k) % hole.size()]);
    merged.insert(merged.end(), ring.begin() + static_cast<std::ptrdiff_t>(bestRing), ring.end());
    ring = std::move(merged);
    edges.push_back({ring[bestRing], hole[bestHole]});
  }
  return ring;
}

bool ClipEars(Planar* planar, std::vector<int> ring) {
  while (ring.size() > 3) {
    const std::size_t n = ring.size();
    double bestQuality = -1.0;
    std::size_t bestEar = n;
    for (std::size_t i = 0; i < n; ++i) {
      const int ia = ring[(i + n - 1) % n], ib = ring[i], ic = ring[(i + 1) % n];
      const Vec2 a = planar->points[ia], b = planar->points[ib], c = planar->points[ic];
      if (Orient(a, b, c) <= 1e-12) continue;
      bool empty = true;
      for (std::size_t k = 0; k < n && empty; ++k) {
        const int ik = ring[k];
        if (ik == ia || ik == ib || ik == ic) continue;
        if (InTriangle(planar->points[ik], a, b, c)) empty = false;
      }
      if (!empty) continue;
      const double quality = MinAngle(a, b, c);
      if (quality > bestQuality + 1e-12) {
        bestQuality = quality;
        bestEar = i;
      }
    }
    if (bestEar == n) return false;
    planar->triangles.push_back({ring[(bestEar + n - 1) % n], ring[bestEar], ring[(bestEar + 1) % n]});
    ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(bestEar));
  }
  if (Orient(planar->points[ring[0]], planar->points[ring[1]], planar->points[ring[2]]) <= 1e-12) return false;
  planar->triangles.push_back({ring[0], ring[1], ring[2]});
  return true;
}

// Splits the triangle holding point p (or the two sharing the edge it lies on).
bool InsertPoint(Planar* planar, int p) {
  const Vec2 q = planar->points[p];
  for (std::size_t t = 0; t < planar->triangles.size(); ++t) {
    const auto tri = planar->triangles[t];
    const Vec2 a = planar->points[tri[0]], b = planar->points[tri[1]], c = planar->points[tri[2]];
    if (!InTriangle(q, a, b, c)) continue;
    for (int e = 0; e < 3; ++e) {
      const int u = tri[e], v = tri[(e + 1) % 3], w = tri[(e + 2) % 3];
      if (std::fabs(Orient(planar->points[u], planar->points[v], q)) > 1e-9) continue;
      // On edge u-v: split this triangle and its neighbour across the edge.
      if (planar->fixedEdges.count(EdgeKey(u, v))) return false;
      planar->triangles[t] = {u, p, w};
      planar->triangles.push_back({p, v, w});
      for (std::size_t s = 0; s < planar->triangles.size(); ++s) {
        auto& other = planar->triangles[s];
        for (int f = 0; f < 3; ++f) {
          if (other[f] == v && other[(f + 1) % 3] == u) {
            const int x = other[(f + 2) % 3];
            other = {v, p, x};
            planar->triangles.push_back({p, u, x});
            return true;
          }
        }
      }
      return false;
    }
    planar->triangles[t] = {tri[0], tri[1], p};
    planar->triangles.push_back({tri[1], tri[2], p});
    planar->triangles.push_back({tri[2], tri[0], p});
    return true;
  }
  return false;
}

bool InCircle(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  const double adx = a.x - d.x, ady = a.y - d.y;
  const double bdx = b.x - d.x, bdy = b.y - d.y;
  const double cdx = c.x - d.x, cdy = c.y - d.y;
  const double det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) -
                     (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
                     (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
  return det > 1e-9;
}

void FlipToDelaunay(Planar* planar) {
  for (int pass = 0; pass < 1000; ++pass) {
    bool flipped = false;
    for (std::size_t t = 0; t < planar->triangles.size(); ++t) {
      for (int e = 0; e < 3 && !flipped; ++e) {
        const auto tri = planar->triangles[t];
        const int a = tri[e], b = tri[(e + 1) % 3], c = tri[(e + 2) % 3];
        if (planar->fixedEdges.count(EdgeKey(a, b))) continue;
        for (std::size_t s = 0; s < planar->triangles.size(); ++s) {
          if (s == t) continue;
          auto& other = planar->triangles[s];
          int f = 0;
          while (f < 3 && !(other[f] == b && other[(f + 1) % 3] == a)) ++f;
          if (f == 3) continue;
          const int d = other[(f + 2) % 3];
          const Vec2 pa = planar->points[a], pb = planar->points[b], pc = planar->points[c], pd = planar->points[d];
          // Flip a-b to c-d when d lies in the circle through a, b, c and the
          // quadrilateral is convex (both new triangles counter-clockwise).
          if (InCircle(pa, pb, pc, pd) && Orient(pc, pa, pd) > 1e-12 && Orient(pd, pb, pc) > 1e-12) {
            planar->triangles[t] = {c, a, d};
            other = {d, b, c};
            flipped = true;
          }
          break;
        }
      }
      if (flipped) break;
    }
    if (!flipped) return;
  }
}

bool Triangulate(const Shape& shape, const std::vector<Vec2>& extra, Planar* planar, std::string* error) {
  planar->points.clear();
  planar->triangles.clear();
  planar->fixedEdges.clear();
  std::vector<int> outer;
  std::vector<std::vector<int>> holes;
  auto addLoop = [planar](const std::vector<Vec2>& loop, std::vector<int>* indices) {
    const int first = static_cast<int>(planar->points.size());
    for (std::size_t i = 0; i < loop.size(); ++i) {
      planar->points.push_back(loop[i]);
      indices->push_back(first + static_cast<int>(i));
      planar->fixedEdges.insert(EdgeKey(first + static_cast<int>(i), first + static_cast<int>((i + 1) % loop.size())));
    }
  };
  addLoop(shape.outline, &outer);
  for (const auto& hole : shape.holes) {
    holes.emplace_back();
    addLoop(hole, &holes.back());
  }
  if (!ClipEars(planar, BridgeHoles(*planar, outer, holes))) {
    *error = "the outline cannot be triangulated";
    return false;
  }
  FlipToDelaunay(planar);
  for (const Vec2& p : extra) {
    planar->points.push_back(p);
    if (!InsertPoint(planar, static_cast<int>(planar->points.size()) - 1)) {
      *error = "a cap point lies outside the outline or on it";
      return false;
    }
    FlipToDelaunay(planar);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The slab: the two caps and the walls along every outline and hole edge.

constexpr double kHalfThickness = 1.0;

using Vec3d = std::array<double, 3>;

Vec3d Sub(const Vec3d& a, const Vec3d& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3d CrossProduct(const Vec3d& a, const Vec3d& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double DotProduct(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3d Normalized(const Vec3d& a) {
  const double length = std::sqrt(DotProduct(a, a));
  return {a[0] / length, a[1] / length, a[2] / length};
}

bool BuildSlab(const Shape& shape, Solid* solid, std::string* error) {
  Planar front, back;
  if (!Triangulate(shape, shape.frontPoints, &front, error) || !Triangulate(shape, shape.backPoints, &back, error)) {
    return false;
  }
  // The outline (and hole) points come first in both caps, in the same order.
  const std::size_t loopPoints = front.points.size() - shape.frontPoints.size();
  solid->positions.clear();
  solid->triangles.clear();
  // Front cap (facing -y, towards the viewer of the snowfall), then back cap.
  std::vector<std::uint32_t> frontIndex(front.points.size()), backIndex(back.points.size());
  for (std::size_t i = 0; i < front.points.size(); ++i) {
    frontIndex[i] = static_cast<std::uint32_t>(solid->positions.size());
    solid->positions.push_back({front.points[i].x, -kHalfThickness, front.points[i].y});
  }
  for (std::size_t i = 0; i < back.points.size(); ++i) {
    backIndex[i] = static_cast<std::uint32_t>(solid->positions.size());
    solid->positions.push_back({back.points[i].x, kHalfThickness, back.points[i].y});
  }
  // Plane (x, y) maps to (x, z): a counter-clockwise triangle in the plane
  // faces -y.
  for (const auto& t : front.triangles)
    solid->triangles.push_back({frontIndex[t[0]], frontIndex[t[1]], frontIndex[t[2]]});
  for (const auto& t : back.triangles) solid->triangles.push_back({backIndex[t[0]], backIndex[t[2]], backIndex[t[1]]});
  // Walls: along a loop the shape lies to the left of each edge a -> b.
  auto addWalls = [&](std::size_t first, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t a = first + i, b = first + (i + 1) % count;
      solid->triangles.push_back({frontIndex[a], backIndex[b], frontIndex[b]});
      solid->triangles.push_back({frontIndex[a], backIndex[a], backIndex[b]});
    }
  };
  std::size_t first = 0;
  addWalls(first, shape.outline.size());
  first += shape.outline.size();
  for (const auto& hole : shape.holes) {
    addWalls(first, hole.size());
    first += hole.size();
  }
  if (first != loopPoints) {
    *error = "cap point bookkeeping is off";
    return false;
  }

  // Face normals, and vertex normals weighted by the angle each triangle
  // makes at the vertex (independent of how a flat cap is cut up).
  solid->faceNormals.clear();
  solid->normals.assign(solid->positions.size(), {0.0, 0.0, 0.0});
  for (const auto& t : solid->triangles) {
    const Vec3d& a = solid->positions[t[0]];
    const Vec3d& b = solid->positions[t[1]];
    const Vec3d& c = solid->positions[t[2]];
    const Vec3d n = Normalized(CrossProduct(Sub(b, a), Sub(c, a)));
    solid->faceNormals.push_back(n);
    for (int k = 0; k < 3; ++k) {
      const Vec3d& p = solid->positions[t[k]];
      const Vec3d u = Normalized(Sub(solid->positions[t[(k + 1) % 3]], p));
      const Vec3d w = Normalized(Sub(solid->positions[t[(k + 2) % 3]], p));
      const double angle = std::acos(Clamp(DotProduct(u, w), -1.0, 1.0));
      for (int j = 0; j < 3; ++j) solid->normals[t[k]][j] += angle * n[j];
    }
  }
  for (auto& n : solid->normals) n = Normalized(n);
  return true;
}

// ---------------------------------------------------------------------------
// The four flakes. Sizes in units; arm tips 9 to 11 units from the centre.

Vec2 ValleyAt(double radius) { return Polar(radius, -kPi / 6.0); }

// A side branch leaving the arm axis at u, tilted 60 degrees towards the tip.
Vec2 BranchTip(double u, double length) { return Vec2{u, 0.0} + Polar(length, -kPi / 3.0); }

// SNOWFLAKE9: a star whose arms carry one pair of pointed side branches.
Shape Snowflake9() {
  ArmProfile arm;
  arm.valley = ValleyAt(2.2);
  arm.side = {{3.6, -0.6}, BranchTip(3.9, 3.7), {5.3, -0.5}};
  arm.pointedTip = true;
  arm.tipLength = 9.0;
  return {StarOutline(arm), {}, {}, {}};
}

// SF10: the largest, two pairs of branches and square-cut tips. An odd vertex
// count cannot be six-fold symmetric: the back cap carries three points more
// than the front, on every other arm, which flat caps do not show.
Shape Sf10() {
  ArmProfile arm;
  arm.valley = ValleyAt(2.6);
  arm.side = {{3.6, -0.62},        BranchTip(3.9, 4.6), {5.5, -0.58}, {6.7, -0.55},
              BranchTip(7.0, 3.0), {8.1, -0.5},         {11.0, -0.45}};
  Shape shape{StarOutline(arm), {}, {{0.0, 0.0}}, {{0.0, 0.0}}};
  for (int a = 0; a < 6; a += 2) shape.backPoints.push_back(ArmPoint({5.0, 0.0}, a));
  return shape;
}

// SF14: a broad plate flake with a diamond window in each arm.
Shape Sf14() {
  ArmProfile arm;
  arm.valley = ValleyAt(5.0);
  arm.side = {{5.9, -2.1}, {7.5, -2.3}, {8.4, -1.2}};
  arm.pointedTip = true;
  arm.tipLength = 9.5;
  Shape shape{StarOutline(arm), {}, {}, {}};
  for (int a = 0; a < 6; ++a) {
    // Clockwise, as holes go.
    shape.holes.push_back(
        {ArmPoint({2.4, 0.0}, a), ArmPoint({4.4, 1.1}, a), ArmPoint({6.6, 0.0}, a), ArmPoint({4.4, -1.1}, a)});
  }
  return shape;
}

// SF15: arms with one pair of branches and an arrow-head tip.
Shape Sf15() {
  ArmProfile arm;
  arm.valley = ValleyAt(2.6);
  arm.side = {{4.0, -0.65}, BranchTip(4.3, 4.2), {6.1, -0.6}, {7.6, -1.7}};
  arm.pointedTip = true;
  arm.tipLength = 10.5;
  return {StarOutline(arm), {}, {}, {}};
}

}  // namespace

bool BuildSolid(const std::string& name, Solid* solid, std::string* error) {
  Shape shape;
  if (name == "SNOWFLAKE9.MSH") {
    shape = Snowflake9();
  } else if (name == "SF10.MSH") {
    shape = Sf10();
  } else if (name == "SF14.MSH") {
    shape = Sf14();
  } else if (name == "SF15.MSH") {
    shape = Sf15();
  } else {
    *error = "no solid named " + name;
    return false;
  }
  return BuildSlab(shape, solid, error);
}

}  // namespace assetgen
