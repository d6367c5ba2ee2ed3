#pragma once
// What frostel-render measures in the frames it draws, and the tests with it.
#include <cstdint>
#include <vector>

#include "math/mat4.h"
#include "snow/snow_scene.h"

// Flake cover by vertical strips: the share of each strip's pixels that are
// not the frame's most common colour (the background), summed over frames.
// With `rows`, horizontal strips from the top of the picture down instead.
class StripCover {
 public:
  explicit StripCover(int strips, bool rows = false)
      : covered_(strips > 0 ? static_cast<std::size_t>(strips) : 1u, 0), rows_(rows) {}

  // One frame of RGBA rows (the bottom row first, as OpenGL reads them);
  // strip k holds the columns from k x width / strips up to (k + 1) x width /
  // strips (the rows, counted from the top, with `rows`).
  void AddFrame(const std::uint8_t* rgba, int width, int height);

  int Strips() const { return static_cast<int>(covered_.size()); }
  // Percent of strip k's pixels covered, over every frame added.
  double Percent(int strip) const;
  // The mean of strips [from, to).
  double MeanPercent(int from, int to) const;

 private:
  std::vector<std::uint64_t> covered_;
  bool rows_;
  std::vector<std::uint64_t> pixels_ = std::vector<std::uint64_t>(covered_.size(), 0);
};

// The flakes of each frame one by one: how many lie in the view (their
// centre inside the view volume), the largest share of the frame that one
// flake's bounds cover (a sprite's quad; a mesh flake's drawn vertices, their
// bounding rectangle on screen), and the mesh flakes that reach nearer the
// eye than the near plane (some vertex cut away).
class FlakeCensus {
 public:
  // After each frame, as PopCounter::Observe; `view` and `projection` apart.
  void Observe(const SnowScene& scene, const Mat4& projection, const Mat4& view);

  std::int64_t Frames() const { return frames_; }
  // Mean flakes in view a frame: sprites, meshes.
  double MeanSprites() const { return frames_ ? static_cast<double>(sprites_) / frames_ : 0.0; }
  double MeanMeshes() const { return frames_ ? static_cast<double>(meshes_) / frames_ : 0.0; }
  // Percent of the frame the largest single flake covered.
  double LargestPercent() const { return 100.0 * largest_; }
  std::int64_t NearCuts() const { return nearCuts_; }
  // The mean share of the frame a mesh flake's bounds cover, for the flakes
  // whose centre lies in eighth k of the frame's width (0 without any).
  double MeanMeshShare(int eighth) const {
    return eighth >= 0 && eighth < 8 && meshesIn_[eighth] ? meshShare_[eighth] / meshesIn_[eighth] : 0.0;
  }

 private:
  double meshShare_[8] = {};
  std::int64_t meshesIn_[8] = {};
  std::int64_t frames_ = 0;
  std::int64_t sprites_ = 0;
  std::int64_t meshes_ = 0;
  double largest_ = 0.0;
  std::int64_t nearCuts_ = 0;
};

// Flakes that pop: that appear inside the view at more than a quarter of
// their full size or brightness where no flake was drawn in the frame
// before, or vanish from there at more than a quarter of it. "Inside the
// view": the flake's centre lies within the view volume. How much of a flake
// shows is FadeFactor for a fading group, else all of it from its first
// appearance until it is spawned anew.
class PopCounter {
 public:
  // After each frame: the scene as it was drawn and the projection x view
  // matrix it was drawn with. The first frame, and a group whose count
  // changed, only set the baseline.
  void Observe(const SnowScene& scene, const Mat4& projectionTimesView);

  std::int64_t Appeared() const { return appeared_; }
  std::int64_t Vanished() const { return vanished_; }
  std::int64_t Pops() const { return appeared_ + vanished_; }

 private:
  struct Seen {
    float age;
    bool drawn;  // shows at all
    bool shown;  // inside the view at more than a quarter
  };
  std::vector<std::vector<Seen>> groups_;
  std::int64_t appeared_ = 0;
  std::int64_t vanished_ = 0;
};
