#include "tools/render/frame_measures.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "snow/flake_emitter.h"

void StripCover::AddFrame(const std::uint8_t* rgba, int width, int height) {
  if (!rgba || width <= 0 || height <= 0) return;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::unordered_map<std::uint32_t, std::size_t> histogram;
  std::uint32_t background = 0;
  std::size_t most = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = rgba + 4 * i;
    const std::uint32_t c = (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
    const std::size_t n = ++histogram[c];
    if (n > most) {
      most = n;
      background = c;
    }
  }
  const std::size_t strips = covered_.size();
  if (rows_) {
    for (int y = 0; y < height; ++y) {
      // Row 0 of the picture is the last one read.
      const std::size_t k = static_cast<std::size_t>(height - 1 - y) * strips / static_cast<std::size_t>(height);
      std::uint64_t n = 0;
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = rgba + 4 * (static_cast<std::size_t>(y) * width + x);
        const std::uint32_t c = (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
        if (c != background) ++n;
      }
      covered_[k] += n;
      pixels_[k] += static_cast<std::uint64_t>(width);
    }
    return;
  }
  for (int x = 0; x < width; ++x) {
    const std::size_t k = static_cast<std::size_t>(x) * strips / static_cast<std::size_t>(width);
    std::uint64_t n = 0;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* p = rgba + 4 * (static_cast<std::size_t>(y) * width + x);
      const std::uint32_t c = (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
      if (c != background) ++n;
    }
    covered_[k] += n;
    pixels_[k] += static_cast<std::uint64_t>(height);
  }
}

double StripCover::Percent(int strip) const {
  // A strip has no pixels before the first frame, or when strips outnumber columns.
  if (strip < 0 || strip >= Strips() || pixels_[strip] == 0) return 0.0;
  return 100.0 * static_cast<double>(covered_[strip]) / static_cast<double>(pixels_[strip]);
}

double StripCover::MeanPercent(int from, int to) const {
  double sum = 0.0;
  int n = 0;
  // Strips out of range add 0 but still count in the divisor.
  for (int k = from; k < to; ++k, ++n) sum += Percent(k);
  return n > 0 ? sum / n : 0.0;
}

namespace {

// The point lies within the clip volume of `clip`.
bool InView(const Mat4& clip, const Vec3& p) {
  double c[4];
  for (int r = 0; r < 4; ++r) {
    c[r] = static_cast<double>(clip.At(r, 0)) * p.x + static_cast<double>(clip.At(r, 1)) * p.y +
           static_cast<double>(clip.At(r, 2)) * p.z + clip.At(r, 3);
  }
  const double w = c[3];
  // Testing against w avoids the perspective division; w > 0 rejects points behind the eye.
  return w > 0.0 && c[0] >= -w && c[0] <= w && c[1] >= -w && c[1] <= w && c[2] >= -w && c[2] <= w;
}

}  // namespace

void PopCounter::Observe(const SnowScene& scene, const Mat4& projectionTimesView) {
  const bool baseline = groups_.size() != static_cast<std::size_t>(scene.emitters.count);
  if (baseline) groups_.assign(static_cast<std::size_t>(scene.emitters.count), {});
  for (std::int32_t g = 0; g < scene.emitters.count; ++g) {
    const FlakeEmitter& e = *scene.emitters.items[g];
    std::vector<Seen>& seen = groups_[static_cast<std::size_t>(g)];
    // A disabled group restarts every frame, so switching it off counts no vanished flakes.
    const bool fresh = baseline || seen.size() != static_cast<std::size_t>(e.count) || !scene.IsEnabled(g);
    if (fresh) seen.assign(static_cast<std::size_t>(e.count), Seen{0.0f, false, false});
    for (std::int32_t i = 0; i < e.count; ++i) {
      const Particle& p = e.items[i];
      const float shows = e.fades ? FadeFactor(p.age, e.lifetime) : (p.age >= 0.0f ? 1.0f : 0.0f);
      const Vec3 at{e.origin.x + p.position.x, e.origin.y + p.position.y, e.origin.z + p.position.z};
      // `drawn` ignores whether the group is enabled, so flakes already showing don't count as
      // appeared when it is switched on.
      const Seen now{p.age, shows > 0.0f, shows > 0.25f && scene.IsEnabled(g) && InView(projectionTimesView, at)};
      Seen& before = seen[static_cast<std::size_t>(i)];
      if (!fresh) {
        // A flake spawned anew is another flake in another place.
        const bool anew = now.age < before.age;
        // A flake respawned from view straight into view counts twice, once vanished and once
        // appeared. Fading 0, 0.1, 0.3 counts nothing, but 0 to 0.3 does.
        if (before.shown && (anew || !now.drawn)) ++vanished_;
        if (now.shown && (anew || !before.drawn)) ++appeared_;
      }
      before = now;
    }
  }
}

namespace {

// The share of the screen ([-1, 1] on both axes) that the rectangle of
// normalised device coordinates covers.
double ScreenShare(double x0, double y0, double x1, double y1) {
  const double w = std::min(x1, 1.0) - std::max(x0, -1.0);
  const double h = std::min(y1, 1.0) - std::max(y0, -1.0);
  return w > 0.0 && h > 0.0 ? w * h / 4.0 : 0.0;
}

}  // namespace

void FlakeCensus::Observe(const SnowScene& scene, const Mat4& projection, const Mat4& view) {
  Mat4 clip;
  Multiply(projection, view, clip);
  const double px = projection.At(0, 0), py = projection.At(1, 1);
  ++frames_;
  for (std::int32_t g = 0; g < scene.emitters.count; ++g) {
    if (!scene.IsEnabled(g)) continue;
    const FlakeEmitter& e = *scene.emitters.items[g];
    const Mesh* mesh = e.meshInstance ? e.meshInstance->mesh : nullptr;
    for (std::int32_t i = 0; i < e.count; ++i) {
      const Particle& p = e.items[i];
      const float shows = e.fades ? FadeFactor(p.age, e.lifetime) : (p.age >= 0.0f ? 1.0f : 0.0f);
      if (!(shows > 0.0f)) continue;
      const Vec3 at{e.origin.x + p.position.x, e.origin.y + p.position.y, e.origin.z + p.position.z};
      if (InView(clip, at)) ++(e.meshInstance ? meshes_ : sprites_);
      if (!e.meshInstance) {
        Vec3 eye;
        TransformPoint(eye, view, at);
        const double d = -eye.z;
        if (!(d > 0.0)) continue;
        const double h = e.halfSize;
        const double share =
            ScreenShare((eye.x - h) * px / d, (eye.y - h) * py / d, (eye.x + h) * px / d, (eye.y + h) * py / d);
        largest_ = std::max(largest_, share);
        continue;
      }
      if (!mesh || !mesh->vertices.items) continue;
      const std::int32_t floats = FloatsPerVertex(mesh->vertexFormat);
      if (floats < 3) continue;
      Mat4 flake;
      e.FlakeMatrix(view, i, flake);
      double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
      bool cut = false;
      for (std::int32_t v = 0; v + floats <= mesh->vertices.count; v += floats) {
        const float* q = mesh->vertices.items + v + floats - 3;
        Vec3 eye;
        TransformPoint(eye, flake, Vec3{q[0], q[1], q[2]});
        const double d = -eye.z;
        if (d < 1.0) {
          cut = true;
          continue;
        }
        x0 = std::min(x0, eye.x * px / d);
        x1 = std::max(x1, eye.x * px / d);
        y0 = std::min(y0, eye.y * py / d);
        y1 = std::max(y1, eye.y * py / d);
      }
      if (cut) ++nearCuts_;
      if (!(x1 >= x0)) continue;
      const double share = ScreenShare(x0, y0, x1, y1);
      largest_ = std::max(largest_, share);
      Vec3 centre;
      TransformPoint(centre, view, at);
      const double cx = -centre.z > 0.0 ? centre.x * px / -centre.z : 2.0;
      const double cy = -centre.z > 0.0 ? centre.y * py / -centre.z : 2.0;
      if (cx >= -1.0 && cx < 1.0 && cy >= -1.0 && cy <= 1.0) {
        const int k = static_cast<int>((cx + 1.0) * 4.0);
        meshShare_[k] += share;
        ++meshesIn_[k];
      }
    }
  }
}
