// The classic picture, pinned: frames drawn with the classic choices
// (proportions, flake appearance, smooth edges off) are the frames of the
// tree before the newer choices came (their hashes recorded with it, on Mesa
// 22.3 llvmpipe), at every size the other frame tests use, on several
// monitors, over a long run and on wide screens; and Match the screen draws
// them too on a 4:3 view.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "render/gl.h"
#include "render/gl_device.h"
#include "snow/snow_saver.h"
#include "tests/snow/stepped_frames.h"
#include "tests/snow/sweep_rows.h"
#include "tests/render/test_surface.h"
#include "tests/support/saver_settings.h"

namespace {

// FNV-1a over the colour buffer's red, green and blue (what a PNG of the
// frame holds), bottom row first.
std::uint64_t FrameHash(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    h = (h ^ rgba[i]) * 1099511628211ull;
  }
  return h;
}

// A sweep row's size, choices and seed, then how it is stepped and hashed.
struct ClassicCase : SweepRow {
  double step;
  // Frames drawn, and every `every`-th one (counting from 1) hashed.
  int frames, every;
  const char* monitors;  // "WxH+X+Y,..." or null
  std::int32_t monitorMode;
  // The frames' hashes natively (OSMesa) and under Wine (WGL through Wine's
  // opengl32 and another C library: some frames differ, as repeatable).
  std::vector<std::uint64_t> hashes;
  std::vector<std::uint64_t> windowsHashes;
};

std::vector<std::uint64_t> Render(const ClassicCase& c, std::int32_t proportions = kProportionsClassic) {
  TestSurface surface;
  EXPECT_TRUE(surface.Make(c.width, c.height));
  ReadableSaver saver;
  SteppedClock clock(c.step, c.seed);
  saver.UseDevice(std::make_unique<GLDevice>(surface.Kind()));
  saver.saverWindow = surface.Window();
  saver.UseClock(&clock);
  SetFlakeCounts(saver, c.small, c.big);
  SetSetting(saver, ClassicSetting::SpeedLevel, c.speed);
  SetSetting(saver, ClassicSetting::ShowFrameRate, c.counter);
  // The classic value of every row that has one (a new row that changes
  // the picture gives its own), then the proportions this case draws with.
  saver.ApplySettings(ClassicPicture());
  SetSetting(saver, ExtraSetting::Proportions, proportions);
  if (c.monitors) {
    std::string error;
    EXPECT_TRUE(ParseMonitorList(c.monitors, c.width, c.height, saver.monitors, error)) << error;
    SetSetting(saver, ExtraSetting::Monitors, c.monitorMode);
  }
  saver.BeginFrames();
  std::vector<std::uint64_t> out;
  for (int i = 1; i <= c.frames; ++i) {
    clock.Advance();
    saver.StepReading([&] {
      if (i % c.every == 0) out.push_back(FrameHash(c.width, c.height));
    });
  }
  saver.EndFrames();
  return out;
}

std::string Hex(const std::vector<std::uint64_t>& hashes) {
  std::string s;
  for (std::uint64_t h : hashes) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%016llxull, ", static_cast<unsigned long long>(h));
    s += text;
  }
  return s;
}

// The frames of every run of kSweepRows (each frame hashed), row by row:
// natively and under Wine.
struct SweepHashes {
  std::vector<std::uint64_t> hashes;
  std::vector<std::uint64_t> windowsHashes;
};
// clang-format off
const SweepHashes kSweepHashes[] = {
    {{0xef971fae0ca54a6cull, 0x36827f10242aa2f7ull, 0x2bed42a5f1929273ull, 0x4005cd29f36018a8ull}, {0xef971fae0ca54a6cull, 0x36827f10242aa2f7ull, 0x2bed42a5f1929273ull, 0x4005cd29f36018a8ull}},  // defaults
    {{0x6935c777e2b1e4d3ull, 0x98e95f5452588b20ull, 0x8b81718cc4400142ull, 0x5c4acc5e838c9f0eull}, {0x6935c777e2b1e4d3ull, 0x98e95f5452588b20ull, 0x8b81718cc4400142ull, 0x552e8854b6e20c66ull}},  // a bunch, insane
    {{0x69bc1554558b0a1dull, 0xad27a010d7b92d38ull, 0x8c095b6bddfa497dull, 0xcd2b8d91d0194983ull}, {0x4b1c8fc5297d3cf5ull, 0xad27a010d7b92d38ull, 0xc0c84f0e97e992e7ull, 0xcd2b8d91d0194983ull}},  // 16:9 with the counter
    {{0x00c1c1695ef6d2c0ull, 0xb960097dd7d68e9dull, 0x0da2b29faf5d37cdull, 0x2823e02644dcd19dull}, {0x00c1c1695ef6d2c0ull, 0xb960097dd7d68e9dull, 0xcd375cb9cc9f798eull, 0x2823e02644dcd19dull}},  // tall
    {{0x283f650459ff597full, 0xce5436d6b0306336ull, 0x377bbc92df570deaull, 0x6972ea4fe258b8d9ull}, {0x283f650459ff597full, 0xce5436d6b0306336ull, 0x377bbc92df570deaull, 0x6972ea4fe258b8d9ull}},  // sprites only
    {{0x4522bb5ac801d8c9ull, 0x1a0edc0eb51d6300ull, 0x3cad25d7c74f571aull, 0xeec90bfac5a8408dull}, {0x4522bb5ac801d8c9ull, 0x1a0edc0eb51d6300ull, 0x3cad25d7c74f571aull, 0xeec90bfac5a8408dull}},  // meshes only
#ifndef _WIN32
    {{0x64313898679a423full, 0x001d41051db360f8ull}, {}},  // benchmark size
#endif
};
// clang-format on
static_assert(sizeof(kSweepHashes) / sizeof(kSweepHashes[0]) == sizeof(kSweepRows) / sizeof(kSweepRows[0]),
              "a hash list for every sweep row");

// The classic case of a sweep row: every frame of its run hashed.
ClassicCase SweepCase(const SweepRow& row, const SweepHashes& pinned) {
  const int frames = static_cast<int>(pinned.hashes.size());
  return ClassicCase{row, kSweepStepSeconds, frames, 1, nullptr, 0, pinned.hashes, pinned.windowsHashes};
}

TEST(ClassicFrames, AreTheFramesOfBefore) {
  // clang-format off
  std::vector<ClassicCase> cases;
  for (std::size_t i = 0; i < sizeof(kSweepRows) / sizeof(kSweepRows[0]); ++i) {
    cases.push_back(SweepCase(kSweepRows[i], kSweepHashes[i]));
  }
  const ClassicCase more[] = {
      {"small", 160, 120, 4, 2, 3, 1, 99u, 0.04, 3, 1, nullptr, 0, {0xea64bd36c2a983ebull, 0x9d84ad8b24137e2cull, 0x52a3ff8ed5514ebaull}, {0xea64bd36c2a983ebull, 0x9d84ad8b24137e2cull, 0x52a3ff8ed5514ebaull}},
      {"smooth-edge size", 400, 300, 3, 3, 2, 0, 99u, 1.0 / 30.0, 2, 1, nullptr, 0, {0x3ce6212548060b29ull, 0x0ad1551d348746d7ull}, {0x3ce6212548060b29ull, 0x211e7b1a2d903c98ull}},
      {"square", 150, 150, 3, 3, 2, 0, 4711u, 1.0 / 30.0, 2, 1, nullptr, 0, {0xb32ee79a2390aaacull, 0x004da982c6765178ull}, {0xb32ee79a2390aaacull, 0x004da982c6765178ull}},
      {"21:9", 840, 360, 3, 3, 2, 0, 21u, 0.1, 3, 1, nullptr, 0, {0x801c2d43bcb53787ull, 0x93dec9613f526556ull, 0xbf7140e8ba45dd36ull}, {0x801c2d43bcb53787ull, 0x93dec9613f526556ull, 0x340cd7f5671be5bbull}},
      {"long run", 320, 240, 3, 3, 2, 0, 3u, 1.0 / 30.0, 300, 100, nullptr, 0, {0x5417f6d280ed13bfull, 0x9001a83a4a57db15ull, 0x7e26ae0ae9cbd9b8ull}, {0x5417f6d280ed13bfull, 0x9001a83a4a57db15ull, 0x66f8ac624a8fd4bdull}},
      {"two monitors, each", 320, 160, 3, 3, 2, 1, 5u, 0.04, 2, 1, "150x150+0+0,150x100+170+0", kMonitorsEach, {0xd3dba9d461f4f90cull, 0x3343d0ab22631e37ull}, {0xd3dba9d461f4f90cull, 0x3343d0ab22631e37ull}},
      {"two monitors, span", 320, 160, 3, 3, 2, 1, 5u, 0.04, 2, 1, "150x150+0+0,150x100+170+0", kMonitorsSpan, {0x6b8bf2c5066a9115ull, 0xec21e39623042f3full}, {0x6b8bf2c5066a9115ull, 0x6ad26cc868097670ull}},
      {"two monitors, primary only", 320, 160, 3, 3, 2, 1, 5u, 0.04, 2, 1, "150x150+0+0,150x100+170+0", kMonitorsPrimaryOnly, {0xb5e393062d909119ull, 0x291b859db791dc47ull}, {0xb5e393062d909119ull, 0x291b859db791dc47ull}},
#ifndef _WIN32
      {"3440x1440", 3440, 1440, 3, 3, 2, 0, 8u, 0.1, 2, 1, nullptr, 0, {0x58f2cd27abcf8a63ull, 0x5757e892d873dcecull}, {}},
      {"span of 3200x1080", 3200, 1080, 3, 3, 2, 1, 9u, 0.1, 2, 1, "1600x900+0+0,1600x1080+1600+0", kMonitorsSpan, {0x8242c78743d8a829ull, 0x47a17e85fc6381d2ull}, {}},
#endif
  };
  // clang-format on
  cases.insert(cases.end(), std::begin(more), std::end(more));
  for (const ClassicCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ", " << c.width << " x " << c.height);
    const std::vector<std::uint64_t> got = Render(c);
#ifdef _WIN32
    const std::vector<std::uint64_t>& expected = c.windowsHashes;
#else
    const std::vector<std::uint64_t>& expected = c.hashes;
#endif
    EXPECT_EQ(got, expected) << "drawn: " << Hex(got);
    // On a 4:3 view (or 4:3 monitors) the screen's proportions are the
    // classic ones: the same frames.
    if (3 * c.width == 4 * c.height && !c.monitors) {
      EXPECT_EQ(Render(c, kProportionsMatchScreen), expected) << "Match the screen at 4:3";
    }
  }
}

}  // namespace
