// The picture on screens of any shape and with flakes that fade: the real
// SnowSaver on a real context (OSMesa natively, WGL under Wine).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "render/gl.h"
#include "render/gl_device.h"
#include "snow/snow_saver.h"
#include "tests/snow/stepped_frames.h"
#include "tests/render/test_surface.h"
#include "tests/support/saver_settings.h"

namespace {

// A saver on a surface of its own, one fixed step a frame.
struct SaverRun {
  SaverRun(int w, int h, std::uint32_t seed, double step, std::int32_t proportions, std::int32_t appearance)
      : clock(step, seed), width(w), height(h) {
    made = surface.Make(w, h);
    saver.UseDevice(std::make_unique<GLDevice>(surface.Kind()));
    saver.saverWindow = surface.Window();
    saver.UseClock(&clock);
    SetSetting(saver, ExtraSetting::Proportions, proportions);
    SetSetting(saver, ExtraSetting::FlakeAppearance, appearance);
    SetSetting(saver, ExtraSetting::Motion, kMotionClassic);
  }
  ~SaverRun() { saver.EndFrames(); }

  // The next frame's RGB bytes, bottom row first.
  std::vector<std::uint8_t> Next() {
    clock.Advance();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4), rgb;
    saver.StepReading([&] {
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    });
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
    return rgb;
  }

  std::int64_t Flakes() const {
    std::int64_t n = 0;
    for (std::int32_t i = 0; i < saver.scene.emitters.count; ++i) n += saver.scene.emitters.items[i]->count;
    return n;
  }

  TestSurface surface;
  ReadableSaver saver;
  SteppedClock clock;
  int width, height;
  bool made = false;
};

// Marks the window pixels that the eye-space box from `low` to `high`
// can reach under `projection`, two pixels more each way; the whole window
// when part of the box lies behind the eye.
void MarkEyeBox(std::vector<bool>& mask, int width, int height, const Mat4& projection, const Vec3& low,
                const Vec3& high) {
  double left = width, right = -1, bottom = height, top = -1;
  for (int corner = 0; corner < 8; ++corner) {
    const double p[3] = {corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z};
    double c[4];
    for (int r = 0; r < 4; ++r) {
      c[r] = projection.At(r, 0) * p[0] + projection.At(r, 1) * p[1] + projection.At(r, 2) * p[2] + projection.At(r, 3);
    }
    if (c[3] <= 1e-6) {
      std::fill(mask.begin(), mask.end(), true);
      return;
    }
    const double x = (c[0] / c[3] + 1.0) * 0.5 * width, y = (c[1] / c[3] + 1.0) * 0.5 * height;
    left = std::min(left, x);
    right = std::max(right, x);
    bottom = std::min(bottom, y);
    top = std::max(top, y);
  }
  const int x0 = std::max(0, static_cast<int>(std::floor(left)) - 2);
  const int x1 = std::min(width - 1, static_cast<int>(std::ceil(right)) + 2);
  const int y0 = std::max(0, static_cast<int>(std::floor(bottom)) - 2);
  const int y1 = std::min(height - 1, static_cast<int>(std::ceil(top)) + 2);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) mask[static_cast<std::size_t>(y) * width + x] = true;
  }
}

// Where the flakes that a fading frame shows otherwise than a classic one
// can reach: every flake drawn classically (from its first appearance on)
// that is not fully there when fading, within half a second of its birth or
// of its end, or past its end.
std::vector<bool> FadingFlakes(SnowSaver& saver, int width, int height, int* flakes) {
  std::vector<bool> mask(static_cast<std::size_t>(width) * height, false);
  const Mat4 view = saver.ViewMatrix();
  const Mat4& projection = saver.Device().Projection();
  const SnowScene& scene = saver.scene;
  for (std::int32_t g = 0; g < scene.emitters.count; ++g) {
    if (!scene.IsEnabled(g)) continue;
    FlakeEmitter& e = *scene.emitters.items[g];
    const float radius = e.meshInstance ? e.MeshRadius() : e.halfSize;
    for (std::int32_t i = 0; i < e.count; ++i) {
      const Particle& p = e.items[i];
      if (!(p.age >= 0.0f) || FadeFactor(p.age, e.lifetime) >= 1.0f) continue;
      ++*flakes;
      Mat4 m = view;
      m.Translate(e.origin);
      m.Translate(p.position);
      Vec3 eye;
      TransformPoint(eye, m, Vec3(0.0f, 0.0f, 0.0f));
      // A sprite is a square at one depth; a mesh lies within its sphere.
      const float depth = e.meshInstance ? radius : 0.0f;
      MarkEyeBox(mask, width, height, projection, Vec3(eye.x - radius, eye.y - radius, eye.z - depth),
                 Vec3(eye.x + radius, eye.y + radius, eye.z + depth));
    }
  }
  return mask;
}

// The frames of one run and its particles after each (the runs go one after
// the other: the thread's random generator is shared).
struct Recorded {
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<std::vector<Particle>> particles;
  std::vector<std::vector<bool>> fading;
  int fadingFlakes = 0;
};

Recorded Record(int width, int height, std::uint32_t seed, std::int32_t proportions, std::int32_t appearance,
                int frames) {
  Recorded out;
  SaverRun run(width, height, seed, 0.1, proportions, appearance);
  EXPECT_TRUE(run.made);
  if (!run.made) return out;
  // Both appearances drawn in full, to compare them to the byte (the lean
  // frames of Fade are a hair off; tests/snow/shader_frames_test.cpp).
  run.saver.UseLeanFrames(false);
  run.saver.BeginFrames();
  for (int frame = 0; frame < frames; ++frame) {
    out.frames.push_back(run.Next());
    std::vector<Particle> all;
    const SnowScene& scene = run.saver.scene;
    for (std::int32_t g = 0; g < scene.emitters.count; ++g) {
      const FlakeEmitter& e = *scene.emitters.items[g];
      all.insert(all.end(), e.items, e.items + e.count);
    }
    out.particles.push_back(all);
    out.fading.push_back(FadingFlakes(run.saver, width, height, &out.fadingFlakes));
  }
  return out;
}

// Fade and Classic from the same seed and steps: the same flakes in the same
// places (fading changes no motion, timing or random draw), and frames that
// differ only where flakes within half a second of their birth or end lie,
// on a 4:3 window and on a wide one with the screen's proportions.
TEST(FlakeAppearance, FadeDiffersFromClassicOnlyAtBirthAndEnd) {
  struct Case {
    int width, height;
    std::int32_t proportions;
    std::uint32_t seed;
  };
  constexpr int kFrames = 12;
  for (const Case& c : {Case{400, 300, kProportionsClassic, 41u}, Case{640, 360, kProportionsMatchScreen, 42u}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const Recorded fade = Record(c.width, c.height, c.seed, c.proportions, kAppearanceFade, kFrames);
    const Recorded classic = Record(c.width, c.height, c.seed, c.proportions, kAppearanceClassic, kFrames);
    ASSERT_EQ(fade.frames.size(), static_cast<std::size_t>(kFrames));
    ASSERT_EQ(classic.frames.size(), static_cast<std::size_t>(kFrames));
    int differing = 0, outside = 0;
    std::size_t masked = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      const std::vector<Particle>& pa = fade.particles[frame];
      const std::vector<Particle>& pb = classic.particles[frame];
      ASSERT_EQ(pa.size(), pb.size());
      EXPECT_EQ(std::memcmp(pa.data(), pb.data(), pa.size() * sizeof(Particle)), 0) << "frame " << frame;
      const std::vector<std::uint8_t>& a = fade.frames[frame];
      const std::vector<std::uint8_t>& b = classic.frames[frame];
      const std::vector<bool>& mask = fade.fading[frame];
      for (std::size_t i = 0; i < mask.size(); ++i) {
        masked += mask[i];
        if (std::memcmp(&a[3 * i], &b[3 * i], 3) == 0) continue;
        ++differing;
        if (!mask[i]) ++outside;
      }
    }
    EXPECT_GT(fade.fadingFlakes, kFrames) << "flakes were born or ended";
    EXPECT_GT(differing, 100) << "the frames differ";
    EXPECT_EQ(outside, 0) << "pixels that differ away from the fading flakes";
    EXPECT_LT(masked, static_cast<std::size_t>(c.width) * c.height * kFrames / 3) << "the fading flakes are a few";
  }
}

// Match the screen keeps the classic 4:3 view in the picture and grows it to
// the screen's shape: a wider screen sees as high as the classic view and
// further to the sides, a taller one as wide and further up and down, both
// with more flakes; a 4:3 screen is the classic view with the classic
// flakes. (The projection's x and y scales: the classic aspect is 1.33.)
TEST(MatchTheScreen, TheClassicViewGrowsToTheScreensShape) {
  const double f = 1.0 / std::tan(25.0 * 3.14159265358979323846 / 180.0);
  struct Case {
    int width, height;
    double xScale, yScale;
    bool moreFlakes;
  };
  const Case cases[] = {
      {400, 300, f / 1.33, f, false},
      {640, 360, f / (1.33 * 640.0 * 3.0 / (360.0 * 4.0)), f, true},
      {300, 500, f / 1.33, f * (300.0 * 3.0) / (500.0 * 4.0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    std::int64_t flakes[2] = {0, 0};
    Mat4 projections[2];
    for (int matched = 0; matched < 2; ++matched) {
      SaverRun run(c.width, c.height, 7u, 0.1, matched ? kProportionsMatchScreen : kProportionsClassic,
                   kAppearanceFade);
      ASSERT_TRUE(run.made);
      run.saver.BeginFrames();
      run.Next();
      flakes[matched] = run.Flakes();
      projections[matched] = run.saver.Device().Projection();
    }
    EXPECT_NEAR(projections[1].m[0], c.xScale, 1e-4);
    EXPECT_NEAR(projections[1].m[5], c.yScale, 1e-4);
    if (c.moreFlakes) {
      EXPECT_GT(flakes[1], flakes[0] * 5 / 4);
    } else {
      EXPECT_EQ(flakes[1], flakes[0]);
      EXPECT_EQ(std::memcmp(projections[0].m, projections[1].m, sizeof(projections[0].m)), 0);
    }
  }
}

}  // namespace
