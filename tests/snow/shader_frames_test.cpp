// The shader device draws the classic frames: the same SnowSaver, seed, step,
// size and settings drawn by GLDevice on OSMesa and by ShaderDevice on EGL
// (both llvmpipe) give the same picture within the edge tolerance below.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "render/gl.h"
#include "render/gl_device.h"
#include "render/osmesa/osmesa_context.h"
#include "render/shader/egl_context.h"
#include "render/shader/shader_device.h"
#include "platform/memory.h"
#include "snow/lean_frame.h"
#include "snow/snow_saver.h"
#include "tests/snow/allocation_counter.h"
#include "tests/snow/frame_tolerance.h"
#include "tests/support/saver_settings.h"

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
std::vector<std::uint8_t> DrawFrame(const FrameCase& c, Which which, std::uint32_t seed, int skip, bool lean = true) {
  render::OffscreenSurface surface;
  if (surface.Resize(c.width, c.height) != kSuccess) return {};
  SnowSaver saver;
  SteppedClock clock(0.04, seed);
  saver.UseClock(&clock);
  saver.UseLeanFrames(lean);
  if (which == Which::Classic) {
    saver.UseDevice(std::make_unique<GLDevice>(&render::OSMesaKind()));
  } else {
    saver.UseDevice(std::make_unique<ShaderDevice>(&render::EglKind()));
  }
  saver.saverWindow = &surface;
  SetFlakeCounts(saver, c.small, c.big);
  SetSetting(saver, ClassicSetting::ShowFrameRate, c.frameRate ? 1 : 0);
  SetSetting(saver, ExtraSetting::Proportions, c.proportions);
  SetSetting(saver, ExtraSetting::SmoothEdges, kSmoothEdgesOff);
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
    SetSetting(saver, ClassicSetting::ShowFrameRate, shown);
    SetFlakeCounts(saver, 5, 5);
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

namespace {

// The frame drawn for less is the default frame to the eye, on both devices:
// at most 1 pixel in 10,000 differs by more than 8 of 255 in a channel, over
// seeds, sizes and frames across a whole cycle of depth slices (frames 1 and
// 9 clear the depth buffer, the others draw into nearer slices).
constexpr int kLeanSlack = 8;
constexpr double kLeanShare = 0.0001;

struct LeanDifference {
  std::size_t pixels = 0;
  std::size_t beyond = 0;
};

LeanDifference CompareLean(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  LeanDifference d;
  if (a.size() != b.size()) return d;
  d.pixels = a.size() / 3;
  for (std::size_t i = 0; i + 2 < a.size(); i += 3) {
    for (int k = 0; k < 3; ++k) {
      if (std::abs(static_cast<int>(a[i + k]) - static_cast<int>(b[i + k])) > kLeanSlack) {
        ++d.beyond;
        break;
      }
    }
  }
  return d;
}

TEST(LeanFrames, LookLikeTheFullFramesOnBothDevices) {
  const FrameCase cases[] = {
      {"defaults", 320, 240, 3, 3},
      {"a bunch, wide, matched", 640, 360, 5, 5, false, kProportionsMatchScreen},
  };
  for (const FrameCase& c : cases) {
    for (const Which which : {Which::Classic, Which::Shader}) {
      for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        for (const int skip : {0, 6, 10}) {
          SCOPED_TRACE(testing::Message() << c.name << (which == Which::Classic ? ", GLDevice" : ", ShaderDevice")
                                          << ", seed " << seed << ", frame " << skip + 1);
          const auto lean = DrawFrame(c, which, seed, skip, true);
          const auto full = DrawFrame(c, which, seed, skip, false);
          ASSERT_FALSE(lean.empty());
          ASSERT_EQ(lean.size(), full.size());
          EXPECT_GT(frame_tolerance::ShareUnlikeCommonest(full), 0.005);
          const LeanDifference d = CompareLean(lean, full);
          EXPECT_LE(static_cast<double>(d.beyond), kLeanShare * static_cast<double>(d.pixels))
              << d.beyond << " of " << d.pixels << " pixels differ by more than " << kLeanSlack;
        }
      }
    }
  }
}

// The comparison above compares something: with the default settings the
// frame is drawn for less (grey sprite textures in one channel, quads trimmed,
// the depth range in slices), and with the classic appearance nothing of it
// is used.
TEST(LeanFrames, AreUsedByTheDefaultsOnly) {
  for (const std::int32_t appearance : {kAppearanceFade, kAppearanceClassic}) {
    SCOPED_TRACE(appearance);
    render::OffscreenSurface surface;
    ASSERT_EQ(surface.Resize(320, 240), kSuccess);
    SnowSaver saver;
    SteppedClock clock(0.04, 9u);
    saver.UseClock(&clock);
    saver.UseDevice(std::make_unique<GLDevice>(&render::OSMesaKind()));
    saver.saverWindow = &surface;
    SetSetting(saver, ExtraSetting::FlakeAppearance, appearance);
    const bool lean = appearance != kAppearanceClassic;
    EXPECT_EQ(saver.LeanFrames(), lean);
    saver.Initialize();
    ASSERT_NE(saver.Device().window, nullptr);
    int sprites = 0;
    for (std::int32_t i = 0; i < saver.scene.emitters.count; ++i) {
      const FlakeEmitter& e = *saver.scene.emitters.items[i];
      if (e.meshInstance) continue;
      ++sprites;
      const Texture* texture = e.quadMesh.GetTexture(0);
      ASSERT_NE(texture, nullptr);
      EXPECT_EQ(texture->luminance, lean) << texture->fileName;
      const QuadTrim& trim = e.Trim();
      EXPECT_EQ(trim.s0 > 0.0f && trim.s1 < 1.0f && trim.t0 > 0.0f && trim.t1 < 1.0f, lean) << texture->fileName;
    }
    EXPECT_EQ(sprites, 7);
    // The depth range of the first frames: slice after slice, or all of it.
    std::vector<float> nearEnds;
    for (int frame = 0; frame < 3; ++frame) {
      clock.Advance();
      saver.RenderFrame(0.0f);
      float range[2] = {-1.0f, -1.0f};
      glGetFloatv(GL_DEPTH_RANGE, range);
      nearEnds.push_back(range[0]);
    }
    if (lean) {
      EXPECT_EQ(nearEnds, (std::vector<float>{0.875f, 0.75f, 0.625f}));
    } else {
      EXPECT_EQ(nearEnds, (std::vector<float>{0.0f, 0.0f, 0.0f}));
    }
    saver.Shutdown();
  }
}

}  // namespace

namespace {

// The depth buffer is cleared on the first frame, on every eighth after it,
// and at once when the viewport in force changes size (a resized buffer
// holds nothing known); each frame between draws into the next nearer slice.
TEST(LeanFrames, DepthSlicesClearEveryEighthFrameAndAfterAResize) {
  render::OffscreenSurface surface;
  ASSERT_EQ(surface.Resize(64, 48), kSuccess);
  GLDevice device(&render::OSMesaKind());
  ASSERT_EQ(device.CreateContext(&surface, 24), kSuccess);
  DepthSlices slices;
  std::vector<int> clears;
  std::vector<float> nearEnds;
  for (int frame = 0; frame < 20; ++frame) {
    // The window changes size before frame 12.
    if (frame == 12) device.SetViewport(0, 0, 32, 24);
    if (slices.NextFrame(device)) clears.push_back(frame);
    float range[2] = {-1.0f, -1.0f};
    glGetFloatv(GL_DEPTH_RANGE, range);
    nearEnds.push_back(range[0]);
    EXPECT_FLOAT_EQ(range[1] - range[0], 0.125f) << "frame " << frame;
  }
  EXPECT_EQ(clears, (std::vector<int>{0, 8, 12}));
  // Each frame after a clear nearer than the one before.
  EXPECT_FLOAT_EQ(nearEnds[0], 0.875f);
  EXPECT_FLOAT_EQ(nearEnds[7], 0.0f);
  EXPECT_FLOAT_EQ(nearEnds[11], 0.5f);
  EXPECT_FLOAT_EQ(nearEnds[12], 0.875f);
  EXPECT_FLOAT_EQ(nearEnds[13], 0.75f);
  device.CreateContext(nullptr, 0);
}

}  // namespace
