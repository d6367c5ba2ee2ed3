// Whole frames of the snowfall on a real context (OSMesa natively, WGL under
// Wine): what Initialize sets up, what a frame draws and leaves behind, its
// time step, the heap during a frame, and the saver on its drawing thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <memory>

#include "math/random.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "render/gl.h"
#include "snow/snow_saver.h"
#include "tests/snow/stepped_frames.h"
#include "tests/snow/sweep_rows.h"
#include "tests/render/test_surface.h"
#include "tests/snow/allocation_counter.h"
#include "render/gl_device.h"
#include "tests/support/saver_settings.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using Frame = std::vector<std::uint8_t>;

// The colour buffer as RGB triples, bottom row first.
Frame ReadFrame(int width, int height) {
  Frame rgba(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  Frame rgb;
  rgb.reserve(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
  return rgb;
}

struct Rgb8 {
  int r, g, b;
};

Rgb8 PixelAt(const Frame& f, int width, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
  return {f[i], f[i + 1], f[i + 2]};
}

// The most common colour and its share of the pixels.
std::pair<std::uint32_t, double> CommonestColour(const Frame& f) {
  std::map<std::uint32_t, std::size_t> histogram;
  for (std::size_t i = 0; i < f.size(); i += 3) ++histogram[(f[i] << 16) | (f[i + 1] << 8) | f[i + 2]];
  std::pair<std::uint32_t, std::size_t> best{0, 0};
  for (const auto& h : histogram) {
    if (h.second > best.second) best = h;
  }
  return {best.first, static_cast<double>(best.second) / static_cast<double>(f.size() / 3)};
}

// A saver drawing into a surface of its own, on a clock that moves one
// fixed step per frame, with the classic proportions and flakes (the frames
// these tests compare byte for byte are the classic ones).
class RunningSaver {
 public:
  RunningSaver(std::uint32_t seed, double stepSeconds, int width = kWidth, int height = kHeight)
      : clock(stepSeconds, seed), width_(width), height_(height) {
    made = surface.Make(width, height);
    saver.UseDevice(std::make_unique<GLDevice>(surface.Kind()));
    saver.saverWindow = surface.Window();
    saver.UseClock(&clock);
    saver.ApplySettings(ClassicPicture());
  }
  ~RunningSaver() { saver.EndFrames(); }

  // One frame as the drawing loop makes it, read back before it is shown.
  Frame Next() {
    clock.Advance();
    Frame f;
    saver.StepReading([&] { f = ReadFrame(width_, height_); });
    return f;
  }

  TestSurface surface;
  ReadableSaver saver;
  SteppedClock clock;
  bool made = false;

 private:
  int width_;
  int height_;
};

void ExpectSameParticles(const SnowScene& a, const SnowScene& b) {
  ASSERT_EQ(a.emitters.count, b.emitters.count);
  for (std::int32_t i = 0; i < a.emitters.count; ++i) {
    const FlakeEmitter& ea = *a.emitters.items[i];
    const FlakeEmitter& eb = *b.emitters.items[i];
    ASSERT_EQ(ea.count, eb.count) << i;
    EXPECT_EQ(std::memcmp(ea.items, eb.items, static_cast<std::size_t>(ea.count) * sizeof(Particle)), 0) << i;
  }
}

TEST(SnowRender, InitializeSetsUpContextCameraFontAndScene) {
  RunningSaver run(4242u, 1.0 / 30.0);
  ASSERT_TRUE(run.made);
  SnowSaver& s = run.saver;
  SetBackground(s, 0.25f, 0.5f, 0.75f);
  s.BeginFrames();

  EXPECT_EQ(s.Device().window, run.surface.Window());
  EXPECT_TRUE(HasCurrentContext());
  EXPECT_EQ(s.Device().clearColor, 0x000000FFu);
  float clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[0], 0.25f);
  EXPECT_FLOAT_EQ(clear[1], 0.5f);
  EXPECT_FLOAT_EQ(clear[2], 0.75f);
  EXPECT_FLOAT_EQ(clear[3], 1.0f);

  // 50 degrees vertically, aspect 1.33 whatever the window, planes 1 and 4000.
  float projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  const double f = 1.0 / std::tan(25.0 * 3.14159265358979323846 / 180.0);
  EXPECT_NEAR(projection[0], f / 1.33, 1e-5);
  EXPECT_NEAR(projection[5], f, 1e-5);
  EXPECT_NEAR(projection[10], -4001.0 / 3999.0, 1e-5);
  EXPECT_NEAR(projection[11], -1.0, 1e-6);
  EXPECT_NEAR(projection[14], -8000.0 / 3999.0, 1e-5);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);

  for (int i = 0; i < 16; ++i) EXPECT_EQ(s.cameraMatrix.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
  EXPECT_NEAR(s.cameraRotation.w, std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(s.cameraRotation.v.x, -std::sqrt(0.5), 1e-6);
  EXPECT_EQ(s.cameraRotation.v.y, 0.0f);
  EXPECT_EQ(s.cameraRotation.v.z, 0.0f);

  EXPECT_GT(s.fontTexture.width, 0);
  EXPECT_NE(s.fontTexture.glName, 0u);

  ASSERT_EQ(s.scene.GroupCount(), kFlakeGroupCount);
  for (std::int32_t i = 0; i < s.scene.emitters.count; ++i) {
    const FlakeEmitter& e = *s.scene.emitters.items[i];
    EXPECT_EQ(e.count, e.wantedCount) << i;
    EXPECT_GT(e.count, 0) << i;
  }
}

// Initialize applies the levels, seeds with the clock's seed and runs
// 200 + (first draw mod 100) warm-up steps of r x scale x 0.09 + 0.01 s:
// the same as doing those steps by hand on a scene of the same levels.
TEST(SnowRender, WarmUpFollowsTheSeed) {
  RunningSaver run(777u, 1.0 / 30.0);
  ASSERT_TRUE(run.made);
  SetFlakeCounts(run.saver, 4, 1);
  run.saver.BeginFrames();

  TextureCache textures;
  SnowScene scene;
  scene.Build(textures);
  scene.ApplyLevels(1, 4);
  SeedRandom(777u);
  const int steps = 200 + DrawRandom() % 100;
  EXPECT_GE(steps, 200);
  EXPECT_LE(steps, 299);
  for (int i = 0; i < steps; ++i) {
    const double r = DrawRandom();
    scene.Step(static_cast<float>(r * static_cast<double>(RandomScale) * static_cast<double>(0.09f) +
                                  static_cast<double>(0.01f)));
  }
  ExpectSameParticles(run.saver.scene, scene);
  // Level 4 of small flakes: 866 in all.
  std::int32_t sprites = 0;
  for (std::int32_t i = 0; i < 7; ++i) sprites += scene.emitters.items[i]->count;
  EXPECT_EQ(sprites, 133 + 266 + 66 + 133 + 99 + 99 + 66);
}

// The picture: mostly the background colour, flakes in it, moving from frame
// to frame; the same seed and step give the same pixels.
TEST(SnowRender, FramesShowTheSnowfallRepeatably) {
  RunningSaver a(31337u, 1.0 / 30.0);
  RunningSaver b(31337u, 1.0 / 30.0);
  RunningSaver c(31338u, 1.0 / 30.0);
  ASSERT_TRUE(a.made && b.made && c.made);
  std::vector<Frame> framesA, framesB;
  a.saver.BeginFrames();
  for (int i = 0; i < 6; ++i) framesA.push_back(a.Next());
  a.saver.EndFrames();
  b.saver.BeginFrames();
  for (int i = 0; i < 6; ++i) framesB.push_back(b.Next());
  b.saver.EndFrames();
  c.saver.BeginFrames();
  const Frame otherSeed = c.Next();
  c.saver.EndFrames();

  for (int i = 0; i < 6; ++i) EXPECT_TRUE(framesA[i] == framesB[i]) << "frame " << i;
  ExpectSameParticles(a.saver.scene, b.saver.scene);
  EXPECT_FALSE(framesA[0] == otherSeed);
  EXPECT_FALSE(framesA[0] == framesA[5]);
  EXPECT_FALSE(framesA[4] == framesA[5]);

  const auto common = CommonestColour(framesA[5]);
  const int r = static_cast<int>(common.first >> 16), g = static_cast<int>((common.first >> 8) & 0xFF),
            bl = static_cast<int>(common.first & 0xFF);
  EXPECT_NEAR(r, 204, 1);
  EXPECT_NEAR(g, 230, 1);
  EXPECT_EQ(bl, 255);
  EXPECT_GT(common.second, 0.5) << "the background should fill most of the picture";
  // Flakes: pixels away from the background, both lighter sprites and the
  // darker, sky-coloured meshes.
  std::size_t lighter = 0, darker = 0;
  for (std::size_t i = 0; i < framesA[5].size(); i += 3) {
    const int dr = framesA[5][i] - r, dg = framesA[5][i + 1] - g, db = framesA[5][i + 2] - bl;
    if (dr + dg + db > 24) ++lighter;
    if (dr + dg + db < -60) ++darker;
  }
  const std::size_t pixels = framesA[5].size() / 3;
  EXPECT_GT(lighter, pixels / 200) << "sprite flakes";
  EXPECT_GT(darker, pixels / 1000) << "mesh flakes";
  EXPECT_LT(common.second, 0.995);
}

// A frame 40 ms after the previous one at "Insane" moves every group on by
// 1.8 x 0.04 = 0.072 s; a speedLevel of 7 by the unscaled 0.04 s. The first
// frame only starts the timer.
TEST(SnowRender, TimeStepIsScaledBySpeed) {
  for (std::int32_t level : {4, 7}) {
    SCOPED_TRACE(level);
    RunningSaver run(5u, 0.040);
    ASSERT_TRUE(run.made);
    SetSetting(run.saver, ClassicSetting::SpeedLevel, level);
    run.saver.BeginFrames();
    std::vector<std::vector<Particle>> before;
    auto snapshot = [&] {
      before.clear();
      for (std::int32_t i = 0; i < run.saver.scene.emitters.count; ++i) {
        const FlakeEmitter& e = *run.saver.scene.emitters.items[i];
        before.emplace_back(e.items, e.items + e.count);
      }
    };
    snapshot();
    run.Next();
    // The first frame only starts the timer: a step of 0 (which still
    // respawns the particles that had finished).
    for (std::int32_t i = 0; i < run.saver.scene.emitters.count; ++i) {
      const FlakeEmitter& e = *run.saver.scene.emitters.items[i];
      for (std::int32_t k = 0; k < e.count; ++k) {
        if (before[i][k].age > e.lifetime) continue;
        EXPECT_EQ(std::memcmp(&before[i][k], &e.items[k], sizeof(Particle)), 0) << "group " << i << " particle " << k;
      }
    }
    snapshot();
    run.Next();
    const float step = (level == 4 ? 1.8f : 1.0f) * static_cast<float>(40.0 * 0.001);
    if (level == 4) {
      EXPECT_NEAR(step, 0.072f, 1e-6f);
    }
    int checked = 0;
    for (std::int32_t i = 0; i < run.saver.scene.emitters.count; ++i) {
      const FlakeEmitter& e = *run.saver.scene.emitters.items[i];
      for (std::int32_t k = 0; k < e.count; ++k) {
        if (before[i][k].age > e.lifetime) continue;  // respawned
        EXPECT_EQ(e.items[k].age, before[i][k].age + step) << "group " << i << " particle " << k;
        ++checked;
      }
    }
    EXPECT_GT(checked, 600);
  }
}

// A clock the test sets.
class SetClock final : public SnowClock {
 public:
  double now = 0.0;
  double Milliseconds() override { return now; }
  std::uint32_t Seed() override { return 11u; }
};

// After a pause, the first frame's step is cut to 0.1 s, however long the
// pause; the next frame and frames without a pause are not cut. The frames
// are the framework's (Step), which makes the cut.
TEST(SnowRender, TheFirstStepAfterAPauseIsCapped) {
  RunningSaver run(11u, 0.040);
  ASSERT_TRUE(run.made);
  SetClock clock;
  run.saver.UseClock(&clock);
  run.saver.BeginFrames();
  ASSERT_TRUE(run.saver.Step());  // starts the time step

  // The age one enabled, not respawned particle gains over one frame that
  // comes `gap` ms after the last.
  auto ageGained = [&](double gap) {
    const FlakeEmitter& e = *run.saver.scene.emitters.items[0];
    std::int32_t k = 0;
    while (k < e.count && e.items[k].age + 10.0f > e.lifetime) ++k;  // one that lives on
    EXPECT_LT(k, e.count);
    const float before = e.items[k].age;
    clock.now += gap;
    EXPECT_TRUE(run.saver.Step());
    return e.items[k].age - before;
  };
  auto pause = [&] {
    run.saver.SetPaused(true);
    EXPECT_FALSE(run.saver.Step());  // nothing drawn while paused
    run.saver.SetPaused(false);
  };
  const float speed = SpeedFactor(SettingOf(run.saver, ClassicSetting::SpeedLevel));
  EXPECT_NEAR(ageGained(40.0), speed * 0.04f, 1e-5f);

  pause();
  EXPECT_NEAR(ageGained(600000.0), speed * 0.1f, 1e-5f);  // ten minutes paused
  EXPECT_NEAR(ageGained(40.0), speed * 0.04f, 1e-5f);
  pause();
  EXPECT_NEAR(ageGained(30.0), speed * 0.03f, 1e-5f);  // a short pause: nothing to cut
  // Without a pause a long step stays what the clock says (a stall).
  EXPECT_NEAR(ageGained(2000.0), speed * 2.0f, 1e-4f);
}

TEST(SnowRender, FrameLeavesTheStateTheNextOneStartsFrom) {
  for (std::uint32_t shown : {0u, 1u}) {
    SCOPED_TRACE(shown);
    RunningSaver run(8u, 0.02);
    ASSERT_TRUE(run.made);
    SetSetting(run.saver, ClassicSetting::ShowFrameRate, shown);
    run.saver.BeginFrames();
    run.Next();
    run.Next();
    // The overlay's projection is taken off the stack it was put on.
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint env = 0, src = 0, dst = 0, mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_DECAL);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    float m[16], p[16], colour[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    EXPECT_NEAR(p[5], 1.0 / std::tan(25.0 * 3.14159265358979323846 / 180.0), 1e-5);
    EXPECT_NEAR(p[11], -1.0, 1e-6);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], shown ? 0.0f : 1.0f);
    // The counter's window exists only when it is shown.
    EXPECT_EQ(run.saver.FrameRate().Started(), shown != 0);
  }
}

// Red "FPS: n" in the bottom-left corner only when asked for.
TEST(SnowRender, FrameRateCounterIsDrawnWhenShown) {
  for (std::uint32_t shown : {0u, 1u}) {
    SCOPED_TRACE(shown);
    RunningSaver run(9u, 0.3, 800, 600);
    ASSERT_TRUE(run.made);
    SetSetting(run.saver, ClassicSetting::ShowFrameRate, shown);
    SetFlakeCounts(run.saver, 0, 0);
    run.saver.BeginFrames();
    Frame f;
    for (int i = 0; i < 6; ++i) f = run.Next();
    if (shown) {
      EXPECT_EQ(run.saver.FrameRate().Shown(), 5);  // 0, 300, ..., 1200 ms
    }
    int red = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 100; ++x) {
        const Rgb8 p = PixelAt(f, 800, x, y);
        if (p.r > p.g + 60 && p.r > p.b + 60) ++red;
      }
    }
    if (shown) {
      EXPECT_GT(red, 20);
    } else {
      EXPECT_EQ(red, 0);
    }
  }
}

// With the counter hidden a frame allocates nothing: no global operator new
// and no asset buffer (a failure armed for the next asset allocation is
// still armed afterwards), with the classic picture and with the defaults
// (the natural motion, with its fog, on a wide window that the snowfall
// fills). With the counter
// shown its text line allocates, which shows that the probes see
// allocations.
TEST(SnowRender, HiddenCounterFrameAllocatesNothing) {
  struct Case {
    std::uint32_t shown;
    bool defaults;
  };
  for (const Case c : {Case{0u, false}, Case{1u, false}, Case{0u, true}}) {
    const std::uint32_t shown = c.shown;
    const bool defaults = c.defaults;
    SCOPED_TRACE(testing::Message() << "counter " << shown << (defaults ? ", the defaults" : ""));
    RunningSaver run(10u, 1.0 / 60.0, defaults ? 480 : kWidth, kHeight);
    ASSERT_TRUE(run.made);
    if (defaults) {
      SetSetting(run.saver, ExtraSetting::Proportions, kProportionsMatchScreen);
      SetSetting(run.saver, ExtraSetting::FlakeAppearance, kAppearanceFade);
      SetSetting(run.saver, ExtraSetting::Motion, kMotionNatural);
    }
    SetSetting(run.saver, ClassicSetting::ShowFrameRate, shown);
    SetFlakeCounts(run.saver, 5, 5);
    run.saver.BeginFrames();
    for (int i = 0; i < 4; ++i) run.Next();

    run.clock.Advance();
    allocation_counter::ExpectNoneUnlessCounterShown(allocation_counter::During([&] { run.saver.Step(); }), shown);
  }
}

// The frame's savings (flakes wholly outside the view left out, textures and
// the overlay's projection not set again, no font bind while the counter is
// hidden) change no pixel. Each of the sweep rows renders the same seed and
// steps twice, with and without them, and compares the whole framebuffer byte
// for byte, which is what a PNG file of the frame holds.
// The colour buffer as it is, RGBA, bottom row first.
Frame ReadRgba(int width, int height) {
  Frame rgba(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

// Frames of one run; with savings, what they drew and left out in all.
std::vector<Frame> RenderRun(const SweepRow& c, bool savings, int frames, FlakeCounts* sprites, FlakeCounts* meshes) {
  RunningSaver run(c.seed, kSweepStepSeconds, c.width, c.height);
  EXPECT_TRUE(run.made);
  if (!run.made) return {};
  run.saver.UseFrameSavings(savings);
  SetFlakeCounts(run.saver, c.small, c.big);
  SetSetting(run.saver, ClassicSetting::SpeedLevel, c.speed);
  SetSetting(run.saver, ClassicSetting::ShowFrameRate, c.counter);
  run.saver.BeginFrames();
  std::vector<Frame> out;
  for (int i = 0; i < frames; ++i) {
    run.clock.Advance();
    run.saver.StepReading([&] { out.push_back(ReadRgba(c.width, c.height)); });
    if (sprites) {
      const FlakePass& pass = run.saver.LastFramePass();
      sprites->drawn += pass.sprites.drawn;
      sprites->culled += pass.sprites.culled;
      meshes->drawn += pass.meshes.drawn;
      meshes->culled += pass.meshes.culled;
    }
  }
  return out;
}

TEST(SnowRender, FrameSavingsKeepEveryPixel) {
  constexpr int kFrames = 4;
  for (const SweepRow& c : kSweepRows) {
    SCOPED_TRACE(testing::Message() << c.what << ", " << c.width << " x " << c.height << ", levels " << c.small << "/"
                                    << c.big << ", speed " << c.speed << ", counter " << c.counter);
    FlakeCounts sprites, meshes;
    const std::vector<Frame> saved = RenderRun(c, true, kFrames, &sprites, &meshes);
    const std::vector<Frame> full = RenderRun(c, false, kFrames, nullptr, nullptr);
    ASSERT_EQ(saved.size(), full.size());
    for (std::size_t i = 0; i < saved.size(); ++i) EXPECT_TRUE(saved[i] == full[i]) << "frame " << i;
    // The comparison means something only if flakes were left out and drawn.
    if (c.small) {
      EXPECT_GT(sprites.culled, 0);
      EXPECT_GT(sprites.drawn, sprites.culled);
    }
    if (c.big) {
      EXPECT_GT(meshes.culled, 0);
      EXPECT_GT(meshes.drawn, meshes.culled);
    }
  }
}

// A group without a texture draws with whatever is bound: in a frame without
// savings the font, which the previous frame bound for its overlay. With the
// counter hidden the saving frame binds no font; it must still draw such a
// group with it. (The first group's texture is dropped after Initialize, as
// a texture that failed to load leaves it.)
TEST(SnowRender, GroupWithoutTextureDrawsAsWithoutSavings) {
  const auto render = [](bool savings) {
    RunningSaver run(77u, 0.2, 320, 240);
    EXPECT_TRUE(run.made);
    std::vector<Frame> frames;
    if (!run.made) return frames;
    run.saver.UseFrameSavings(savings);
    run.saver.BeginFrames();
    FlakeEmitter& first = *run.saver.scene.emitters.items[0];
    EXPECT_FALSE(first.meshInstance);
    first.quadMesh.boundTextures[0] = nullptr;
    for (int i = 0; i < 3; ++i) frames.push_back(run.Next());
    return frames;
  };
  const std::vector<Frame> saved = render(true);
  const std::vector<Frame> full = render(false);
  ASSERT_EQ(saved.size(), 3u);
  ASSERT_EQ(full.size(), 3u);
  for (std::size_t i = 0; i < saved.size(); ++i) EXPECT_TRUE(saved[i] == full[i]) << "frame " << i;
}

// One flake placed at the edge of the view, all others waiting, in the first
// frame (which moves nothing: its step is 0). A flake whose centre lies
// outside but whose quad or mesh reaches in is drawn; one that lies wholly
// outside is left out, and the frame without savings shows that nothing of it
// would have been seen. The edges are the snowfall's; when a wider projection
// is loaded instead, the flakes past them are in view and drawn.
struct EdgeCase {
  const char* what;
  bool mesh;     // group 7 ("snowflake9.msh") or group 0 (a sprite group)
  double depth;  // eye-space distance
  // How far the centre lies past the edge, in units of the flake's bound: for
  // a sprite along x or y (its square lies at one depth), for a mesh from the
  // slanted plane itself.
  double past;
  bool top;       // past the top edge, else the right one
  double aspect;  // of the projection loaded after Initialize; 0: the snowfall's own
  bool drawn;
};

struct EdgeRun {
  Frame frame;
  FlakePass pass;
};

EdgeRun RenderEdgeCase(const EdgeCase& c, bool savings) {
  constexpr int kW = 400, kH = 300;
  RunningSaver run(55u, 0.1, kW, kH);
  EXPECT_TRUE(run.made);
  if (!run.made) return {};
  run.saver.UseFrameSavings(savings);
  run.saver.BeginFrames();
  // The edges are those of the snowfall's projection.
  float projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  if (c.aspect > 0.0) run.saver.Device().SetProjection(Mat4::Perspective(50.0, c.aspect, 1.0, 4000.0));

  SnowScene& scene = run.saver.scene;
  for (std::int32_t g = 0; g < scene.emitters.count; ++g) {
    FlakeEmitter& e = *scene.emitters.items[g];
    for (std::int32_t i = 0; i < e.count; ++i) e.items[i].age = -1e6f;
  }
  FlakeEmitter& e = *scene.emitters.items[c.mesh ? 7 : 0];
  const double bound = c.mesh ? e.MeshRadius() : e.halfSize;
  // Eye x = depth / p[0] and eye y = depth / p[5] are the right and top edges.
  const double scale = c.top ? projection[5] : projection[0];
  const double edge = c.depth / scale;
  const double slant = c.mesh ? std::sqrt(1.0 + 1.0 / (scale * scale)) : 1.0;
  const double across = edge + c.past * bound * slant;
  const double ex = c.top ? 0.0 : across, ey = c.top ? across : 0.0, ez = -c.depth;
  // Eye (x, y, z) is world (x, -z - 50, y).
  Particle& p = e.items[0];
  p.age = 0.0f;
  p.position.Set(static_cast<float>(ex - e.origin.x), static_cast<float>(-ez - 50.0 - e.origin.y),
                 static_cast<float>(ey - e.origin.z));
  p.rotation.Set(0.0f, 0.0f, 0.0f);

  EdgeRun out;
  run.clock.Advance();
  run.saver.StepReading([&] { out.frame = ReadRgba(kW, kH); });
  out.pass = run.saver.LastFramePass();
  return out;
}

TEST(SnowRender, FlakesReachingIntoTheViewAreDrawn) {
  const EdgeCase cases[] = {
      {"sprite centre half a square past the right edge", false, 300.0, 0.5, false, 0.0, true},
      {"sprite centre half a square past the top edge", false, 300.0, 0.5, true, 0.0, true},
      {"sprite square wholly past the right edge", false, 300.0, 1.2, false, 0.0, false},
      {"sprite square wholly past the top edge", false, 300.0, 1.2, true, 0.0, false},
      {"mesh centre past the right edge, arms reaching in", true, 150.0, 0.3, false, 0.0, true},
      {"mesh sphere wholly past the right edge", true, 150.0, 1.1, false, 0.0, false},
      {"mesh sphere wholly past the top edge", true, 150.0, 1.1, true, 0.0, false},
      // Past the edge of the 1.33 projection, inside a wider one loaded
      // instead: the volume follows what is loaded.
      {"sprite inside a wider projection", false, 300.0, 1.2, false, 1.78, true},
      {"mesh inside a wider projection", true, 150.0, 1.1, false, 1.78, true},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const EdgeRun saved = RenderEdgeCase(c, true);
    const EdgeRun full = RenderEdgeCase(c, false);
    EXPECT_TRUE(saved.frame == full.frame);
    const FlakeCounts& counts = c.mesh ? saved.pass.meshes : saved.pass.sprites;
    EXPECT_EQ(counts.drawn, c.drawn ? 1 : 0);
    EXPECT_EQ(counts.culled, c.drawn ? 0 : 1);
    // What the flake shows without the savings: something when it is drawn,
    // nothing when it is left out.
    std::size_t shown = 0;
    for (std::size_t i = 4; i < full.frame.size(); i += 4) {
      if (std::memcmp(&full.frame[i], &full.frame[0], 3) != 0) ++shown;
    }
    if (c.drawn) {
      EXPECT_GT(shown, 0u);
    } else {
      EXPECT_EQ(shown, 0u);
    }
  }
}

// The saver on its own drawing thread, as the window procedure runs it.
class ThreadedSaver : public SnowSaver {
 public:
  std::atomic<bool> holdInitialize{false};
  std::atomic<bool> entered{false};
  std::atomic<int> frames{0};
  std::atomic<int> shutdowns{0};
  std::atomic<bool> contextInShutdown{false};

  void Initialize() override {
    entered = true;
    // Held until StopDrawing has cleared `running`.
    while (holdInitialize.load() && running.load()) platform::SleepMilliseconds(1);
    SnowSaver::Initialize();
  }
  void RenderFrame(float elapsed) override {
    SnowSaver::RenderFrame(elapsed);
    ++frames;
  }
  void Shutdown() override {
    contextInShutdown = Device().window != nullptr;
    SnowSaver::Shutdown();
    ++shutdowns;
  }
};

TEST(SnowRender, StopDuringInitializeDrawsNoFrameAndShutsDown) {
  TestSurface surface;
  ASSERT_TRUE(surface.Make(kWidth, kHeight));
  ThreadedSaver s;
  s.UseDevice(std::make_unique<GLDevice>(surface.Kind()));
  s.holdInitialize = true;
  ASSERT_TRUE(s.StartDrawing(surface.Window()));
  while (!s.entered.load()) platform::SleepMilliseconds(1);
  s.StopDrawing();
  EXPECT_EQ(s.drawThread.load(), nullptr);
  EXPECT_EQ(s.frames.load(), 0);
  EXPECT_EQ(s.shutdowns.load(), 1);
  EXPECT_TRUE(s.contextInShutdown.load());
  EXPECT_EQ(s.Device().window, nullptr);
}

TEST(SnowRender, DrawingThreadDrawsUntilStopped) {
  TestSurface surface;
  ASSERT_TRUE(surface.Make(kWidth, kHeight));
  ThreadedSaver s;
  s.UseDevice(std::make_unique<GLDevice>(surface.Kind()));
  ASSERT_TRUE(s.StartDrawing(surface.Window()));
  const double start = platform::HighResolutionMilliseconds();
  while (s.frames.load() < 3 && platform::HighResolutionMilliseconds() - start < 60000.0) {
    platform::SleepMilliseconds(1);
  }
  s.StopDrawing();
  EXPECT_GE(s.frames.load(), 3);
  EXPECT_EQ(s.shutdowns.load(), 1);
  EXPECT_EQ(s.Device().window, nullptr);
  EXPECT_EQ(s.scene.GroupCount(), kFlakeGroupCount);
}

}  // namespace

namespace {

// The real drawing thread on a real context (OSMesa natively, WGL on a
// window under Wine; neither waits for a refresh in its swap): about the
// display's refresh rate (60 Hz where none is known), never more.
TEST(SnowRender, TheDrawingThreadIsPacedToTheRefreshRate) {
  TestSurface surface;
  ASSERT_TRUE(surface.Make(kWidth, kHeight));
  ThreadedSaver s;
  s.UseDevice(std::make_unique<GLDevice>(surface.Kind()));
  ASSERT_TRUE(s.StartDrawing(surface.Window()));
  // Past the first frames, which a swap that took the interval spends on
  // showing whether it waits for the refresh (without pacing them).
  for (int i = 0; i < 60000 && s.frames.load() < 20; ++i) platform::SleepMilliseconds(1);
  const int before = s.frames.load();
  const double from = platform::HighResolutionMilliseconds();
  platform::SleepMilliseconds(2000);
  const int shown = s.frames.load() - before;
  const double seconds = (platform::HighResolutionMilliseconds() - from) / 1000.0;
  s.StopDrawing();
  const double refresh = s.displayTiming.refreshHz >= 20.0 ? s.displayTiming.refreshHz : 60.0;
  std::printf("refresh %.1f Hz (reported %.1f), swap interval taken %d, left to the swap %d: %d frames in %.2f s\n",
              refresh, s.displayTiming.refreshHz, s.displayTiming.swapIntervalSet ? 1 : 0,
              s.Pacer().LeavesPaceToSwap() ? 1 : 0, shown, seconds);
  EXPECT_LE(shown, static_cast<int>(refresh * seconds) + 2);
  EXPECT_GE(shown, static_cast<int>(refresh * seconds / 3.0));
}

}  // namespace
