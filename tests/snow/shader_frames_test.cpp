// The shader device draws the classic frames: the same SnowSaver, seed, step,
// size and settings drawn by GLDevice on OSMesa and by ShaderDevice on EGL
// (both llvmpipe) give the same picture within the edge tolerance below.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "render/gl_device.h"
#include "render/osmesa/osmesa_context.h"
#include "render/shader/egl_context.h"
#include "render/shader/shader_device.h"
#include "platform/memory.h"
#include "snow/snow_saver.h"
#include "tests/snow/allocation_counter.h"
#include "tests/snow/frame_tolerance.h"

namespace {

struct FrameCase {
  const char* name;
  int width;
  int height;
  std::uint32_t small;
  std::uint32_t big;
  bool frameRate = false;
  std::int32_t proportions = kProportionsClassic;
  // Two monitors side by side, each with a snowfall of its own.
  bool twoMonitors = false;
};

enum class Which { Classic, Shader };

// Frame `skip` + 1 of a run, RGB bottom row first; empty when no context.
std::vector<std::uint8_t> DrawFrame(const FrameCase& c, Which which, std::uint32_t seed, int skip) {
  render::OffscreenSurface surface;
  if (surface.Resize(c.width, c.height) != kSuccess) return {};
  SnowSaver saver;
  SteppedClock clock(0.04, seed);
  saver.UseClock(&clock);
  if (which == Which::Classic) {
    saver.UseDevice(std::make_unique<GLDevice>(&render::OSMesaKind()));
  } else {
    saver.UseDevice(std::make_unique<ShaderDevice>(&render::EglKind()));
  }
  saver.saverWindow = &surface;
  saver.smallFlakeLevel = c.small;
  saver.bigFlakeLevel = c.big;
  saver.showFrameRate = c.frameRate ? 1 : 0;
  saver.Extra(ExtraSetting::Proportions) = c.proportions;
  saver.Extra(ExtraSetting::SmoothEdges) = kSmoothEdgesOff;
  if (c.twoMonitors) {
    std::string error;
    const std::string list = std::to_string(c.width / 2) + "x" + std::to_string(c.height) + "+0+0," +
                             std::to_string(c.width - c.width / 2) + "x" + std::to_string(c.height) + "+" +
                             std::to_string(c.width / 2) + "+0";
    if (!ParseMonitorList(list.c_str(), c.width, c.height, saver.monitors, error)) return {};
  }
  saver.BeginFrames();
  if (!saver.Device().window) return {};
  for (int i = 0; i <= skip; ++i) {
    clock.Advance();
    saver.Step();
  }
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(c.width) * c.height * 3);
  for (std::size_t i = 0; i < static_cast<std::size_t>(c.width) * c.height * 4; i += 4) {
    rgb.insert(rgb.end(), surface.pixels + i, surface.pixels + i + 3);
  }
  saver.EndFrames();
  return rgb;
}

class ShaderFrames : public testing::TestWithParam<FrameCase> {};

TEST_P(ShaderFrames, MatchTheClassicFramesWithinTheEdgeTolerance) {
  const FrameCase& c = GetParam();
  for (const std::uint32_t seed : {7u, 1234u}) {
    const auto classic = DrawFrame(c, Which::Classic, seed, 3);
    const auto shader = DrawFrame(c, Which::Shader, seed, 3);
    ASSERT_FALSE(classic.empty()) << "no OSMesa context";
    ASSERT_FALSE(shader.empty()) << "no EGL OpenGL ES 2 context";
    // Flakes are there to compare: the frame is not one colour.
    EXPECT_GT(frame_tolerance::ShareUnlikeCommonest(classic), 0.005) << "seed " << seed;
    const frame_tolerance::Difference d = frame_tolerance::Compare(classic, shader);
    EXPECT_TRUE(d.WithinEdgeTolerance()) << "seed " << seed << ": " << d.Describe();
  }
}

INSTANTIATE_TEST_SUITE_P(
    SeedsSizesAndLevels, ShaderFrames,
    testing::Values(FrameCase{"small_320x240_levels_0_5", 320, 240, 0, 5},
                    FrameCase{"small_320x240_levels_5_0", 320, 240, 5, 0},
                    FrameCase{"small_320x240_levels_3_3", 320, 240, 3, 3},
                    FrameCase{"wide_640x360_levels_5_5_counter", 640, 360, 5, 5, true},
                    FrameCase{"wide_640x360_match_screen", 640, 360, 3, 3, false, kProportionsMatchScreen},
                    FrameCase{"two_monitors_each_480x240", 480, 240, 4, 4, true, kProportionsClassic, true}),
    [](const testing::TestParamInfo<FrameCase>& param) { return std::string(param.param.name); });

// The tolerance has teeth: another seed, or another moment of the same
// snowfall, is far outside it.
TEST(ShaderFramesTolerance, AnotherFrameIsOutsideIt) {
  const FrameCase c{"", 320, 240, 3, 3};
  const auto shader = DrawFrame(c, Which::Shader, 7, 3);
  const auto otherSeed = DrawFrame(c, Which::Classic, 8, 3);
  const auto laterFrame = DrawFrame(c, Which::Classic, 7, 4);
  ASSERT_FALSE(shader.empty());
  ASSERT_FALSE(otherSeed.empty());
  EXPECT_FALSE(frame_tolerance::Compare(otherSeed, shader).WithinEdgeTolerance());
  EXPECT_FALSE(frame_tolerance::Compare(laterFrame, shader).WithinEdgeTolerance());
}

}  // namespace

namespace {

// The shader device's frame allocates nothing either while the counter is
// hidden (no operator new, no platform block), at the levels with the most
// flakes; the counter's line shows that the probes see allocations.
TEST(ShaderFramesHeap, HiddenCounterFrameAllocatesNothing) {
  for (std::uint32_t shown : {0u, 1u}) {
    SCOPED_TRACE(shown);
    render::OffscreenSurface surface;
    ASSERT_EQ(surface.Resize(320, 240), kSuccess);
    SnowSaver saver;
    SteppedClock clock(1.0 / 60.0, 10u);
    saver.UseClock(&clock);
    saver.UseDevice(std::make_unique<ShaderDevice>(&render::EglKind()));
    saver.saverWindow = &surface;
    saver.showFrameRate = shown;
    saver.smallFlakeLevel = 5;
    saver.bigFlakeLevel = 5;
    saver.BeginFrames();
    ASSERT_NE(saver.Device().window, nullptr);
    for (int i = 0; i < 4; ++i) {
      clock.Advance();
      saver.Step();
    }
    clock.Advance();
    allocation_counter::ExpectNoneUnlessCounterShown(allocation_counter::During([&] { saver.Step(); }), shown);
    saver.EndFrames();
  }
}

}  // namespace
