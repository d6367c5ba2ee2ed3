// The natural motion on real frames (OSMesa), measured as frostel-render
// measures it: nothing pops in view at any screen shape, the fall is even
// from top to bottom and steady, flakes sway and tumble, none comes near the
// eye, wide screens keep their outer flakes the size of the middle ones, and
// as many flakes are in view as in the classic snowfall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "render/gl_device.h"
#include "render/osmesa/osmesa_context.h"
#include "snow/snow_saver.h"
#include "tools/render/frame_measures.h"
#include "tests/support/saver_settings.h"

namespace {

struct Shape {
  const char* what;
  int width, height;
  const char* monitors;  // a span of these, or null
};

// A saver drawing at `shape` with the defaults and `motion`, a SteppedClock
// of `step` seconds.
class SaverRun {
 public:
  SaverRun(const Shape& shape, std::uint32_t seed, double step, std::int32_t motion,
           std::int32_t appearance = kAppearanceFade)
      : clock_(step, seed) {
    EXPECT_EQ(surface_.Resize(shape.width, shape.height), kSuccess);
    saver.UseDevice(std::make_unique<GLDevice>(&render::OSMesaKind()));
    saver.saverWindow = &surface_;
    saver.UseClock(&clock_);
    SetSetting(saver, ExtraSetting::Motion, motion);
    SetSetting(saver, ExtraSetting::FlakeAppearance, appearance);
    if (shape.monitors) {
      std::string error;
      EXPECT_TRUE(ParseMonitorList(shape.monitors, shape.width, shape.height, saver.monitors, error)) << error;
      SetSetting(saver, ExtraSetting::Monitors, kMonitorsSpan);
    }
    saver.BeginFrames();
  }
  ~SaverRun() { saver.EndFrames(); }

  void Frame() {
    clock_.Advance();
    saver.Step();
  }
  const render::OffscreenSurface& Surface() const { return surface_; }

  SnowSaver saver;

 private:
  render::OffscreenSurface surface_;
  SteppedClock clock_;
};

// With either Flake Appearance, at screen shapes from 9:16 to a span of
// three 16:9 monitors: no flake appears or vanishes in view, none covers 5 %
// of the frame, no mesh flake reaches the near plane, and the middle of the
// width holds as many flakes as its sides.
TEST(NaturalMotion, NothingPopsOrComesNearAtAnyShape) {
  const Shape shapes[] = {
      {"9:16", 180, 320, nullptr},
      {"4:3", 320, 240, nullptr},
      {"16:9", 384, 216, nullptr},
      {"32:9", 640, 180, nullptr},
      {"a span of three 16:9 monitors", 960, 180, "320x180+0+0,320x180+320+0,320x180+640+0"},
  };
  for (const Shape& shape : shapes) {
    for (std::int32_t appearance : {kAppearanceClassic, kAppearanceFade}) {
      SCOPED_TRACE(testing::Message() << shape.what << ", appearance " << appearance);
      SaverRun run(shape, 11u, 0.1, kMotionNatural, appearance);
      PopCounter pops;
      FlakeCensus census;
      StripCover cover(6);
      for (int i = 0; i < 100; ++i) {
        run.Frame();
        Mat4 clip;
        Multiply(run.saver.Device().Projection(), run.saver.ViewMatrix(), clip);
        pops.Observe(run.saver.scene, clip);
        census.Observe(run.saver.scene, run.saver.Device().Projection(), run.saver.ViewMatrix());
        if (i % 4 == 0) cover.AddFrame(run.Surface().pixels, shape.width, shape.height);
      }
      EXPECT_EQ(pops.Appeared(), 0);
      EXPECT_EQ(pops.Vanished(), 0);
      EXPECT_GT(census.MeanSprites(), 300.0) << "flakes at all";
      EXPECT_LT(census.LargestPercent(), 5.0);
      EXPECT_EQ(census.NearCuts(), 0);
      const double sides = 0.5 * (cover.Percent(0) + cover.Percent(5));
      const double middle = cover.MeanPercent(2, 4);
      EXPECT_GT(middle, 0.8 * sides) << "middle " << middle << " %, sides " << sides << " %";
    }
  }
}

// The classic motion, by contrast, pops dozens of flakes a second in view
// with the classic appearance: the measure sees them.
TEST(NaturalMotion, ThePopMeasureSeesTheClassicPops) {
  SaverRun run(Shape{"16:9", 384, 216, nullptr}, 11u, 0.1, kMotionClassic, kAppearanceClassic);
  PopCounter pops;
  for (int i = 0; i < 50; ++i) {
    run.Frame();
    Mat4 clip;
    Multiply(run.saver.Device().Projection(), run.saver.ViewMatrix(), clip);
    pops.Observe(run.saver.scene, clip);
  }
  EXPECT_GT(pops.Pops(), 100);
}

// The cover of the bottom eighth of the rows is at least 0.8 of the top
// eighth's (the classic fall, which speeds up all the way down, has about a
// third), over a few seeds at 16:9.
TEST(NaturalMotion, CoversTheBottomAsTheTop) {
  for (std::int32_t motion : {kMotionNatural, kMotionClassic}) {
    SCOPED_TRACE(motion == kMotionNatural ? "natural" : "classic");
    StripCover rows(8, true);
    for (std::uint32_t seed : {1u, 2u, 3u}) {
      SaverRun run(Shape{"16:9", 384, 216, nullptr}, seed, 0.5, motion);
      for (int i = 0; i < 20; ++i) {
        run.Frame();
        rows.AddFrame(run.Surface().pixels, 384, 216);
      }
    }
    const double ratio = rows.Percent(7) / rows.Percent(0);
    if (motion == kMotionNatural) {
      EXPECT_GT(ratio, 0.8) << "top " << rows.Percent(0) << " %, bottom " << rows.Percent(7) << " %";
    } else {
      EXPECT_LT(ratio, 0.8) << "the measure tells the classic fall apart";
    }
  }
}

// Where a flake is on the screen: x and y from -1 to 1.
bool OnScreen(const SnowSaver& saver, const FlakeEmitter& e, const Particle& p, double* x, double* y) {
  const Mat4 view = saver.ViewMatrix();
  Vec3 eye;
  TransformPoint(eye, view, Vec3{e.origin.x + p.position.x, e.origin.y + p.position.y, e.origin.z + p.position.z});
  if (!(-eye.z > 0.0f)) return false;
  const Mat4& projection = saver.Device().Projection();
  *x = eye.x * projection.At(0, 0) / -eye.z;
  *y = eye.y * projection.At(1, 1) / -eye.z;
  return std::fabs(*x) <= 1.0 && std::fabs(*y) <= 1.0;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Sprites tracked over 2 s in 0.1 s steps: the median path strays from the
// straight line between its ends by at least 1 % of the screen's height, and
// a flake moves down the screen as fast in the bottom quarter as in the top
// one (within 1.25 times), from its first second on.
TEST(NaturalMotion, SpritesSwayAndFallSteadily) {
  for (std::uint32_t seed : {4u, 5u}) {
    SCOPED_TRACE(seed);
    SaverRun run(Shape{"16:9", 384, 216, nullptr}, seed, 0.1, kMotionNatural);
    run.Frame();
    SnowScene& scene = run.saver.scene;
    struct Track {
      std::vector<double> x, y;
      float age;
    };
    std::vector<std::vector<Track>> tracks(static_cast<std::size_t>(scene.emitters.count));
    constexpr int kSteps = 20;
    for (int step = 0; step <= kSteps; ++step) {
      if (step > 0) run.Frame();
      for (std::int32_t g = 0; g < scene.emitters.count; ++g) {
        const FlakeEmitter& e = *scene.emitters.items[g];
        if (e.meshInstance) continue;
        tracks[g].resize(static_cast<std::size_t>(e.count));
        for (std::int32_t i = 0; i < e.count; ++i) {
          Track& t = tracks[g][i];
          double x = 0.0, y = 0.0;
          // Born anew (or wrapped round a side): another path.
          if (step > 0 && (e.items[i].age < t.age || !OnScreen(run.saver, e, e.items[i], &x, &y))) {
            t.x.clear();
            t.y.clear();
          }
          t.age = e.items[i].age;
          if (OnScreen(run.saver, e, e.items[i], &x, &y)) {
            t.x.push_back(x);
            t.y.push_back(y);
          }
        }
      }
    }
    std::vector<double> deviations;
    std::vector<double> speedRatios;
    for (const auto& group : tracks) {
      for (const Track& t : group) {
        if (t.x.size() != kSteps + 1) continue;
        // Distance from the chord, in screen heights (2 units of y).
        const double dx = t.x.back() - t.x.front(), dy = t.y.back() - t.y.front();
        const double length = std::sqrt(dx * dx + dy * dy);
        double most = 0.0;
        for (std::size_t k = 0; k < t.x.size(); ++k) {
          const double off = std::fabs((t.x[k] - t.x.front()) * dy - (t.y[k] - t.y.front()) * dx) / length;
          most = std::max(most, off);
        }
        deviations.push_back(most / 2.0);
        // Down the screen over the first and the last half second.
        const double early = t.y[0] - t.y[5], late = t.y[kSteps - 5] - t.y[kSteps];
        if (early > 0.0) speedRatios.push_back(late / early);
      }
    }
    ASSERT_GT(deviations.size(), 100u) << "sprites in view for 2 s";
    EXPECT_GE(Median(deviations), 0.01);
    for (double r : speedRatios) {
      EXPECT_LT(r, 1.25);
      EXPECT_GT(r, 1.0 / 1.25);
    }
  }
}

// Mesh flakes tumble about all three axes, each at its own rate.
TEST(NaturalMotion, MeshFlakesTumbleAboutEveryAxis) {
  SaverRun run(Shape{"16:9", 384, 216, nullptr}, 6u, 0.1, kMotionNatural);
  run.Frame();
  std::set<float> rates;
  int flakes = 0;
  for (std::int32_t g = 0; g < run.saver.scene.emitters.count; ++g) {
    const FlakeEmitter& e = *run.saver.scene.emitters.items[g];
    if (!e.meshInstance) continue;
    for (std::int32_t i = 0; i < e.count; ++i) {
      const Vec3& spin = e.items[i].spin;
      for (float rate : {spin.x, spin.y, spin.z}) {
        EXPECT_GT(std::fabs(rate), 0.1f);
        rates.insert(rate);
      }
      ++flakes;
    }
  }
  ASSERT_GT(flakes, 20);
  EXPECT_GT(rates.size(), static_cast<std::size_t>(3 * flakes * 9 / 10)) << "rates of their own";
}

// As many flakes of each kind are in view as in the classic snowfall (within
// 10 %), at 4:3 and 16:9; and at 32:9 the mesh flakes in the outer eighths
// of the width cover at most 1.3 times the frame the middle quarter's do.
TEST(NaturalMotion, DensityAndWideScreens) {
  for (const Shape& shape : {Shape{"4:3", 320, 240, nullptr}, Shape{"16:9", 384, 216, nullptr}}) {
    SCOPED_TRACE(shape.what);
    double in[2][2] = {};
    for (std::int32_t motion : {kMotionClassic, kMotionNatural}) {
      for (std::uint32_t seed : {1u, 2u, 3u}) {
        SaverRun run(shape, seed, 0.25, motion, kAppearanceClassic);
        FlakeCensus census;
        for (int i = 0; i < 40; ++i) {
          run.Frame();
          census.Observe(run.saver.scene, run.saver.Device().Projection(), run.saver.ViewMatrix());
        }
        in[motion][0] += census.MeanSprites();
        in[motion][1] += census.MeanMeshes();
      }
    }
    for (int kind : {0, 1}) {
      SCOPED_TRACE(kind ? "meshes" : "sprites");
      EXPECT_NEAR(in[kMotionNatural][kind] / in[kMotionClassic][kind], 1.0, 0.1);
    }
  }

  SaverRun run(Shape{"32:9", 640, 180, nullptr}, 7u, 0.25, kMotionNatural);
  const Mat4& projection = run.saver.Device().Projection();
  const double across = 2.0 * std::atan(1.0 / projection.At(0, 0)) * 180.0 / 3.14159265358979323846;
  EXPECT_LE(across, 100.0) << "degrees across";
  FlakeCensus census;
  for (int i = 0; i < 120; ++i) {
    run.Frame();
    census.Observe(run.saver.scene, projection, run.saver.ViewMatrix());
  }
  const double outer = 0.5 * (census.MeanMeshShare(0) + census.MeanMeshShare(7));
  const double middle = 0.5 * (census.MeanMeshShare(3) + census.MeanMeshShare(4));
  EXPECT_GT(middle, 0.0);
  EXPECT_LE(outer, 1.3 * middle) << "outer " << outer << ", middle " << middle;
}

}  // namespace
