#pragma once
// What frostel-render measures in the frames it draws, and the tests with it.
#include <cstdint>
#include <vector>

#include "math/mat4.h"
#include "snow/snow_scene.h"

// Flake cover by vertical strips: the share of each strip's pixels that are
// not the frame's most common colour (the background), summed over frames.
class StripCover {
 public:
  explicit StripCover(int strips) : covered_(strips > 0 ? static_cast<std::size_t>(strips) : 1u, 0) {}

  // One frame of RGBA rows; strip k holds the columns from k x width /
  // strips up to (k + 1) x width / strips.
  void AddFrame(const std::uint8_t* rgba, int width, int height);

  int Strips() const { return static_cast<int>(covered_.size()); }
  // Percent of strip k's pixels covered, over every frame added.
  double Percent(int strip) const;
  // The mean of strips [from, to).
  double MeanPercent(int from, int to) const;

 private:
  std::vector<std::uint64_t> covered_;
  std::vector<std::uint64_t> pixels_ = std::vector<std::uint64_t>(covered_.size(), 0);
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
