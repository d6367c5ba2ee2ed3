// What frostel-render measures, on real frames of the snowfall (OSMesa):
// flakes over the whole width of wide screens with Match the screen, and the
// flakes that pop, with Classic and with Fade.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/gl_device.h"
#include "render/osmesa/osmesa_context.h"
#include "snow/snow_saver.h"
#include "tools/render/frame_measures.h"
#include "tests/support/saver_settings.h"

namespace {

struct Shot {
  int width, height;
  const char* monitors;  // a span of these, or null
};

// Cover by strips of `frames` frames `step` seconds apart, at the defaults
// (Match the screen, Fade).
StripCover CoverOf(const Shot& s, std::uint32_t seed, int strips, int frames, double step) {
  StripCover cover(strips);
  render::OffscreenSurface surface;
  EXPECT_EQ(surface.Resize(s.width, s.height), kSuccess);
  SnowSaver saver;
  SteppedClock clock(step, seed);
  saver.UseDevice(std::make_unique<GLDevice>(&render::OSMesaKind()));
  saver.saverWindow = &surface;
  saver.UseClock(&clock);
  if (s.monitors) {
    std::string error;
    EXPECT_TRUE(ParseMonitorList(s.monitors, s.width, s.height, saver.monitors, error)) << error;
    SetSetting(saver, ExtraSetting::Monitors, kMonitorsSpan);
  }
  saver.BeginFrames();
  for (int i = 0; i < frames; ++i) {
    clock.Advance();
    saver.Step();
    cover.AddFrame(surface.pixels, surface.BufferWidth(), surface.BufferHeight());
  }
  saver.EndFrames();
  return cover;
}

// With Match the screen the outer strips of a 21:9 screen (eighths), a 16:9
// one (sixths) and a span of two 16:9 monitors (tenths) are as covered with
// flakes as the middle ones, within a margin, over several seeds. (Before,
// the flakes were born in the 4:3 view's boxes and left the sides of wide
// screens nearly bare.)
TEST(MatchTheScreen, FlakesCoverTheOuterStripsAsTheMiddle) {
  struct Case {
    const char* what;
    Shot shot;
    int strips;
  };
  const Case cases[] = {
      {"21:9", {840, 360, nullptr}, 8},
      {"16:9", {640, 360, nullptr}, 6},
      {"a span of two 16:9 monitors", {1600, 450, "800x450+0+0,800x450+800+0"}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double outer = 0.0, middle = 0.0;
    for (std::uint32_t seed : {1u, 2u, 3u}) {
      const StripCover cover = CoverOf(c.shot, seed, c.strips, 30, 0.5);
      outer += 0.5 * (cover.Percent(0) + cover.Percent(c.strips - 1));
      middle += cover.MeanPercent(c.strips / 2 - 1, c.strips / 2 + 1);
    }
    outer /= 3.0;
    middle /= 3.0;
    EXPECT_GT(middle, 5.0) << "flakes at all";
    EXPECT_GT(outer, 0.7 * middle) << "outer strips " << outer << " %, middle " << middle << " %";
    EXPECT_LT(outer, 1.4 * middle) << "outer strips " << outer << " %, middle " << middle << " %";
  }
}

// Flakes that appear or vanish inside the view at more than a quarter of
// their size or brightness, per second, at the default counts: dozens with
// the classic flakes, none with Fade (a flake's first frame shows it at a
// step's worth of its half-second ramp, its last at as little).
TEST(FlakeAppearance, FadeLeavesNoFlakeToPop) {
  for (const Shot& shot : {Shot{320, 240, nullptr}, Shot{640, 270, nullptr}}) {
    double perSecond[2] = {0.0, 0.0};
    for (std::int32_t appearance : {kAppearanceClassic, kAppearanceFade}) {
      SCOPED_TRACE(testing::Message() << shot.width << " x " << shot.height << ", appearance " << appearance);
      render::OffscreenSurface surface;
      ASSERT_EQ(surface.Resize(shot.width, shot.height), kSuccess);
      SnowSaver saver;
      const double step = 1.0 / 30.0;
      SteppedClock clock(step, 17u);
      saver.UseDevice(std::make_unique<GLDevice>(&render::OSMesaKind()));
      saver.saverWindow = &surface;
      saver.UseClock(&clock);
      SetSetting(saver, ExtraSetting::FlakeAppearance, appearance);
      SetSetting(saver, ExtraSetting::Motion, kMotionClassic);
      saver.BeginFrames();
      PopCounter pops;
      constexpr int kFrames = 301;
      for (int i = 0; i < kFrames; ++i) {
        clock.Advance();
        saver.Step();
        Mat4 clip;
        Multiply(saver.Device().Projection(), saver.ViewMatrix(), clip);
        pops.Observe(saver.scene, clip);
      }
      saver.EndFrames();
      perSecond[appearance == kAppearanceFade] = static_cast<double>(pops.Pops()) / ((kFrames - 1) * step);
      if (appearance == kAppearanceClassic) {
        EXPECT_GT(pops.Appeared(), 0);
        EXPECT_GT(pops.Vanished(), 0);
      }
    }
    EXPECT_GT(perSecond[0], 20.0) << "classic flakes pop";
    EXPECT_LT(perSecond[1], 0.5) << "fading ones do not";
  }
}

}  // namespace
