// Frames on several monitors in one window, and the proportions of the
// picture: the real SnowSaver on a real context (OSMesa natively, WGL under
// Wine), its pixels read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <memory>

#include "platform/memory.h"
#include "render/gl.h"
#include "snow/snow_saver.h"
#include "tests/snow/stepped_frames.h"
#include "tests/render/test_surface.h"
#include "tests/support/test_texture.h"
#include "tests/support/saver_settings.h"

namespace {

// RGB rows, bottom row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return (static_cast<std::uint32_t>(rgb[i]) << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
  }
};

Picture Read(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  Picture p;
  p.width = width;
  p.height = height;
  for (std::size_t i = 0; i < rgba.size(); i += 4) p.rgb.insert(p.rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
  return p;
}

// The part of `p` in the OpenGL rectangle r.
Picture Crop(const Picture& p, const PixelRect& r) {
  Picture out;
  out.width = r.width;
  out.height = r.height;
  for (int y = r.y; y < r.y + r.height; ++y) {
    const auto row = p.rgb.begin() + (static_cast<std::ptrdiff_t>(y) * p.width + r.x) * 3;
    out.rgb.insert(out.rgb.end(), row, row + r.width * 3);
  }
  return out;
}

// Pixels of two pictures of one size whose colours differ by more than
// `tolerance` in some channel.
int Differing(const Picture& a, const Picture& b, int tolerance) {
  int n = 0;
  for (std::size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); i += 3) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > tolerance) {
        ++n;
        break;
      }
    }
  }
  return n;
}

// The same picture drawn at another place in the window: the rasteriser
// rounds a few edge and texture samples differently when a viewport starts
// at another pixel offset (mostly one step of colour, a very few more).
::testing::AssertionResult SamePicture(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return ::testing::AssertionFailure() << "sizes differ";
  const int pixels = a.width * a.height;
  const int rounded = Differing(a, b, 0);
  const int different = Differing(a, b, 2);
  if (different <= pixels / 2000 && rounded <= pixels / 200) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << different << " pixels differ, " << rounded << " by a rounding step";
}

// Colours of the picture and how many pixels have each.
std::map<std::uint32_t, int> Colours(const Picture& p) {
  std::map<std::uint32_t, int> h;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) ++h[p.At(x, y)];
  }
  return h;
}

// The classic proportions and flakes, which the pictures these tests
// compare with each other are drawn with.
void UseClassicPicture(SnowSaver& s) {
  SetSetting(s, ExtraSetting::Proportions, kProportionsClassic);
  SetSetting(s, ExtraSetting::FlakeAppearance, kAppearanceClassic);
  SetSetting(s, ExtraSetting::Motion, kMotionClassic);
}

// One frame of a saver on a window of its own, after Initialize, with the
// window first filled with `marker` so that what the frame leaves undrawn
// shows. The classic picture unless `setUp` (which gives the settings
// before Initialize) says otherwise.
template <typename SetUp>
Picture FirstFrame(int width, int height, std::uint32_t seed, std::uint32_t marker, SetUp setUp) {
  TestSurface surface;
  EXPECT_TRUE(surface.Make(width, height));
  ReadableSaver saver;
  SteppedClock clock(1.0 / 30.0, seed);
  saver.UseDevice(std::make_unique<GLDevice>(surface.Kind()));
  saver.saverWindow = surface.Window();
  saver.UseClock(&clock);
  UseClassicPicture(saver);
  setUp(saver);
  saver.BeginFrames();
  glDisable(GL_SCISSOR_TEST);
  glClearColor(((marker >> 16) & 0xFF) / 255.0f, ((marker >> 8) & 0xFF) / 255.0f, (marker & 0xFF) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(saver.BackgroundColor().x, saver.BackgroundColor().y, saver.BackgroundColor().z, 1.0f);
  clock.Advance();
  Picture p;
  saver.StepReading([&] { p = Read(width, height); });
  saver.EndFrames();
  return p;
}

constexpr std::uint32_t kMarker = 0x208040;
constexpr std::uint32_t kSeed = 4711u;

// A 320x160 window with two monitors, top-aligned, 20 pixels apart: A
// 150x150 (the primary) and B 150x100. In OpenGL coordinates A lies at
// y 10..160 and B at y 60..160.
const PixelRect kA{0, 0, 150, 150};
const PixelRect kB{170, 0, 150, 100};
const PixelRect kAGl{0, 10, 150, 150};
const PixelRect kBGl{170, 60, 150, 100};

void UseTwoMonitors(SnowSaver& s, std::int32_t mode) {
  s.monitors = MonitorLayout();
  s.monitors.Add(kA, true);
  s.monitors.Add(kB, false);
  SetSetting(s, ExtraSetting::Monitors, mode);
}

// What no monitor shows keeps the marker: the gap between them, the strip
// below B and the row below A.
void ExpectUndrawnOutsideTheMonitors(const Picture& p) {
  int outside = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const bool inA = x < 150 && y >= 10;
      const bool inB = x >= 170 && y >= 60;
      if (inA || inB) continue;
      ++outside;
      if (p.At(x, y) != kMarker) {
        ADD_FAILURE() << "pixel " << x << ", " << y << " outside the monitors was drawn";
        return;
      }
    }
  }
  EXPECT_EQ(outside, 320 * 160 - 150 * 150 - 150 * 100);
}

TEST(SnowMonitors, EachMonitorDrawsAScenePerMonitorAndNothingBetween) {
  const Picture frame = FirstFrame(320, 160, kSeed, kMarker, [](SnowSaver& s) { UseTwoMonitors(s, kMonitorsEach); });
  ExpectUndrawnOutsideTheMonitors(frame);
  // The primary monitor shows the scene one window of its size shows: scene
  // 0 with the classic seed and warm-up. (The few flakes that the frame's
  // step respawns draw their new places after the second scene's warm-up,
  // so they may lie elsewhere.)
  const Picture alone = FirstFrame(150, 150, kSeed, kMarker, [](SnowSaver&) {});
  const Picture a = Crop(frame, kAGl);
  EXPECT_LT(Differing(a, alone, 2), 150 * 150 / 500) << "the primary monitor's scene";
  // The second monitor has a scene of its own: the same background, other
  // flakes (not a copy of any part of the first).
  const Picture b = Crop(frame, kBGl);
  const Picture aTop = Crop(frame, PixelRect{0, 60, 150, 100});
  EXPECT_GT(Differing(b, aTop, 24), 150 * 100 / 50);
  const auto colours = Colours(b);
  int background = 0;
  for (const auto& c : colours) background = std::max(background, c.second);
  EXPECT_EQ(colours.count(kMarker), 0u);
  EXPECT_GT(background, 150 * 100 / 2) << "mostly background";
  EXPECT_GT(colours.size(), 20u) << "and flakes";
}

TEST(SnowMonitors, SpanDrawsOneSceneOverTheBoundsCutToTheMonitors) {
  const Picture frame = FirstFrame(320, 160, kSeed, kMarker, [](SnowSaver& s) { UseTwoMonitors(s, kMonitorsSpan); });
  ExpectUndrawnOutsideTheMonitors(frame);
  // The monitors' rectangles of the classic picture over the 320x150
  // bounding rectangle (OpenGL y 10..160).
  const Picture bounds = FirstFrame(320, 150, kSeed, kMarker, [](SnowSaver&) {});
  EXPECT_TRUE(SamePicture(Crop(frame, kAGl), Crop(bounds, PixelRect{0, 0, 150, 150})));
  EXPECT_TRUE(SamePicture(Crop(frame, kBGl), Crop(bounds, PixelRect{170, 50, 150, 100})));
}

TEST(SnowMonitors, PrimaryOnlyLeavesTheOtherMonitorsBlack) {
  // The primary is B this time: its scene is the classic one of its size.
  const Picture frame = FirstFrame(320, 160, kSeed, kMarker, [](SnowSaver& s) {
    s.monitors.Add(kA, false);
    s.monitors.Add(kB, true);
    SetSetting(s, ExtraSetting::Monitors, kMonitorsPrimaryOnly);
  });
  ExpectUndrawnOutsideTheMonitors(frame);
  const Picture alone = FirstFrame(150, 100, kSeed, kMarker, [](SnowSaver&) {});
  EXPECT_TRUE(SamePicture(Crop(frame, kBGl), alone));
  const auto colours = Colours(Crop(frame, kAGl));
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(colours.begin()->first, 0u) << "black";
}

// One white sprite flake in the middle of a black 1920x1080 picture: its
// quad, a square in eye space, is wider than tall by (1920/1080)/1.33 with
// the classic proportions and square with the screen's.
TEST(SnowProportions, ASpriteFlakeIsSquareOnlyWhenTheScreenIsMatched) {
  Texture white;
  ASSERT_TRUE(test_texture::Fill(white, 4, 4, 3, 255));

  struct Case {
    std::int32_t proportions;
    double ratio;
  };
  for (const Case& c : {Case{kProportionsClassic, (1920.0 / 1080.0) / 1.33}, Case{kProportionsMatchScreen, 1.0}}) {
    SCOPED_TRACE(c.proportions);
    TestSurface surface;
    ASSERT_TRUE(surface.Make(1920, 1080));
    ReadableSaver saver;
    SteppedClock clock(1.0 / 30.0, 3u);
    saver.UseDevice(std::make_unique<GLDevice>(surface.Kind()));
    saver.saverWindow = surface.Window();
    saver.UseClock(&clock);
    SetSetting(saver, ExtraSetting::Proportions, c.proportions);
    SetSetting(saver, ExtraSetting::FlakeAppearance, kAppearanceClassic);  // shown from its birth on
    SetSetting(saver, ExtraSetting::Motion, kMotionClassic);
    SetBackground(saver, 0.0f, 0.0f, 0.0f);
    saver.BeginFrames();
    SnowScene& scene = saver.scene;
    ASSERT_GT(scene.GroupCount(), 0);
    for (std::int32_t i = 1; i < scene.GroupCount(); ++i) scene.enabled.items[i] = 0;
    FlakeEmitter& e = *scene.emitters.items[0];
    ASSERT_EQ(e.meshInstance, nullptr);
    e.wantedCount = 1;
    e.Update(0.0f);
    ASSERT_EQ(e.count, 1);
    std::memset(static_cast<void*>(&e.items[0]), 0, sizeof(Particle));
    e.origin = Vec3{0.0f, 0.0f, 0.0f};
    white.glName = 0;
    white.dirty = true;
    e.quadMesh.SetTexture(&white, 0);
    clock.Advance();
    Picture p;
    saver.StepReading([&] { p = Read(1920, 1080); });
    saver.EndFrames();

    int left = 1920, right = -1, bottom = 1080, top = -1;
    for (int y = 0; y < 1080; ++y) {
      for (int x = 0; x < 1920; ++x) {
        if (p.At(x, y) != 0xFFFFFF) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
      }
    }
    ASSERT_GE(right, left) << "the flake is drawn";
    const double width = right - left + 1, height = top - bottom + 1;
    EXPECT_GT(height, 100.0);
    EXPECT_NEAR(width / height, c.ratio, 0.01) << width << " x " << height;
    // In the middle of the picture: the flake sits on the line of sight.
    EXPECT_NEAR((left + right) / 2.0, 959.5, 1.0);
    EXPECT_NEAR((bottom + top) / 2.0, 539.5, 1.0);
  }
}

}  // namespace

namespace {

// The counter's glyphs: a hundredth of the width and a fiftieth of the
// height as before, but never below 8 x 12 pixels, on any window size and on
// the primary monitor of several.
TEST(SnowCounter, GlyphsAreNeverSmallerThan8x12Pixels) {
  auto grid = [](int w, int h) {
    std::pair<double, double> g;
    OverlayGrid(w, h, &g.first, &g.second);
    return g;
  };
  EXPECT_EQ(grid(800, 600), std::make_pair(100.0, 50.0));
  EXPECT_EQ(grid(1920, 1080), std::make_pair(100.0, 50.0));
  EXPECT_EQ(grid(320, 240), std::make_pair(40.0, 20.0));
  EXPECT_EQ(grid(1024, 300), std::make_pair(100.0, 25.0));
  struct Case {
    int width, height;
    bool twoMonitors;
    double cellWidth, cellHeight;
  };
  for (const Case& c :
       {Case{320, 240, false, 8.0, 12.0}, Case{1000, 700, false, 10.0, 14.0}, Case{320, 160, true, 8.0, 12.0}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Picture p = FirstFrame(c.width, c.height, 3u, 0, [&](SnowSaver& s) {
      SetSetting(s, ClassicSetting::ShowFrameRate, 1);
      SetBackground(s, 0.0f, 0.0f, 0.0f);
      SetFlakeCounts(s, 0, 0);
      if (c.twoMonitors) UseTwoMonitors(s, kMonitorsEach);
    });
    // "FPS: 0" in red from the bottom left of the (primary) monitor.
    const int originY = c.twoMonitors ? kAGl.y : 0;
    int left = p.width, right = -1, bottom = p.height, top = -1;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const std::uint32_t px = p.At(x, y);
        if ((px >> 16) < 128 || ((px >> 8) & 0xFF) > 64) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
      }
    }
    ASSERT_GE(right, left) << "the counter is drawn";
    // Six glyphs from one cell in and two thirds of a cell up.
    EXPECT_NEAR(left, c.cellWidth, c.cellWidth);
    EXPECT_GE(bottom, originY + static_cast<int>(c.cellHeight * 0.5));
    EXPECT_LE(right - left + 1, 6 * c.cellWidth + 1);
    EXPECT_GE(right - left + 1, 4 * c.cellWidth);
    EXPECT_GE(top - bottom + 1, c.cellHeight * 0.5);
    EXPECT_LE(top - bottom + 1, c.cellHeight + 1);
    EXPECT_LT(top, originY + 2 * c.cellHeight + 2);
  }
}

}  // namespace

#if !defined(_WIN32)
#include "render/osmesa/osmesa_context.h"
#include "render/gl_device.h"

namespace {

// A frame of the snowfall on an offscreen surface that offers `samples`
// samples a pixel (1: none), with smooth edges `smooth` (On: asking for 4).
Picture SmoothFrame(int samples, std::uint32_t smallLevel, std::uint32_t bigLevel, int* obtained,
                    std::int32_t smooth = kSmoothEdgesOn) {
  render::OffscreenSurface surface;
  EXPECT_EQ(surface.Resize(400, 300), kSuccess);
  surface.samplesOffered = samples;
  SnowSaver saver;
  SteppedClock clock(1.0 / 30.0, 99u);
  saver.UseDevice(std::make_unique<GLDevice>(&render::OSMesaKind()));
  saver.saverWindow = &surface;
  saver.UseClock(&clock);
  SetFlakeCounts(saver, smallLevel, bigLevel);
  UseClassicPicture(saver);
  EXPECT_EQ(saver.Extra(ExtraSetting::SmoothEdges), kSmoothEdgesAutomatic) << "automatic by default";
  SetSetting(saver, ExtraSetting::SmoothEdges, smooth);
  saver.BeginFrames();
  *obtained = saver.Device().samples;
  clock.Advance();
  saver.Step();
  // Swap resolved the samples into the surface's pixels.
  Picture p;
  p.width = 400;
  p.height = 300;
  for (int i = 0; i < 400 * 300; ++i) p.rgb.insert(p.rgb.end(), surface.pixels + i * 4, surface.pixels + i * 4 + 3);
  saver.EndFrames();
  return p;
}

// Pixels of `p` with a 4-neighbour of another colour, and (grown by
// `margin`) the pixels that close to one.
std::vector<bool> Edges(const Picture& p, int margin = 0) {
  std::vector<bool> edge(static_cast<std::size_t>(p.width) * p.height, false);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.At(x, y);
      const bool e = (x > 0 && p.At(x - 1, y) != c) || (x + 1 < p.width && p.At(x + 1, y) != c) ||
                     (y > 0 && p.At(x, y - 1) != c) || (y + 1 < p.height && p.At(x, y + 1) != c);
      edge[static_cast<std::size_t>(y) * p.width + x] = e;
    }
  }
  if (margin <= 0) return edge;
  std::vector<bool> grown = edge;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (!edge[static_cast<std::size_t>(y) * p.width + x]) continue;
      for (int dy = -margin; dy <= margin; ++dy) {
        for (int dx = -margin; dx <= margin; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < p.width && ny < p.height)
            grown[static_cast<std::size_t>(ny) * p.width + nx] = true;
        }
      }
    }
  }
  return grown;
}

// Automatic, the default, on OSMesa (llvmpipe, a software renderer): the
// classic single-sampled frame, byte for byte, though the surface offers
// samples; On takes them there.
TEST(SnowSmoothEdges, AutomaticDrawsTheClassicFrameOnASoftwareRenderer) {
  int automatic = 0, off = 0, on = 0;
  const Picture automaticFrame = SmoothFrame(16, 3, 3, &automatic, kSmoothEdgesAutomatic);
  const Picture classic = SmoothFrame(1, 3, 3, &off, kSmoothEdgesOff);
  const Picture onFrame = SmoothFrame(16, 3, 3, &on, kSmoothEdgesOn);
  EXPECT_EQ(automatic, 1);
  EXPECT_EQ(off, 1);
  EXPECT_EQ(on, 4);
  EXPECT_TRUE(automaticFrame.rgb == classic.rgb);
  EXPECT_FALSE(onFrame.rgb == classic.rgb);
}

// Mesh flakes only: with 4 samples the pixels along their edges take colours
// between the flake's and the background's, which the single-sampled frame
// has nowhere; every pixel that changes lies on an edge of that frame.
TEST(SnowSmoothEdges, MeshEdgesGetIntermediateColours) {
  int one = 0, four = 0;
  const Picture plain = SmoothFrame(1, 0, 3, &one);
  const Picture smooth = SmoothFrame(4, 0, 3, &four);
  EXPECT_EQ(one, 1) << "a surface without multisampling: the classic buffer";
  ASSERT_EQ(four, 4);
  // A pixel next to an edge may change too: a thin point of a flake can
  // cover samples of it but not its centre.
  const std::vector<bool> edges = Edges(plain, 1);
  const auto plainColours = Colours(plain);
  int changed = 0, offEdge = 0, newColours = 0;
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      const std::uint32_t c = smooth.At(x, y);
      if (c == plain.At(x, y)) continue;
      ++changed;
      if (!edges[static_cast<std::size_t>(y) * 400 + x]) ++offEdge;
      if (!plainColours.count(c)) ++newColours;
    }
  }
  EXPECT_GT(changed, 500);
  EXPECT_GT(newColours, 300) << "colours the single-sampled frame lacks";
  EXPECT_LE(offEdge, changed / 100) << "changes away from the edges";
}

// Sprite flakes only: the samples change only their edges (a flake smaller
// than a pixel now shows in the pixels it partly covers); wherever neither
// frame has an edge nearby, the two are the same.
TEST(SnowSmoothEdges, SpriteFramesKeepTheirInterior) {
  int one = 0, four = 0;
  const Picture plain = SmoothFrame(1, 3, 0, &one);
  const Picture smooth = SmoothFrame(4, 3, 0, &four);
  ASSERT_EQ(four, 4);
  const std::vector<bool> edges = Edges(plain, 1);
  const std::vector<bool> smoothEdges = Edges(smooth, 1);
  int interior = 0, interiorChanged = 0;
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * 400 + x;
      if (edges[i] || smoothEdges[i]) continue;
      ++interior;
      if (smooth.At(x, y) != plain.At(x, y)) ++interiorChanged;
    }
  }
  EXPECT_GT(interior, 400 * 300 / 2);
  EXPECT_EQ(interiorChanged, 0);
  EXPECT_GT(Differing(plain, smooth, 0), 0) << "the edges are smoothed";
}

}  // namespace

namespace {

struct StencilRun {
  std::vector<std::vector<std::uint8_t>> frames;
  // The stencil value at the centre after each frame.
  std::vector<int> stencilAfter;
  int stencilBits = 0;
};

// Frames of the snowfall on a surface with `stencilBits` of stencil. Before
// each frame the stencil is set to 7 everywhere; `depthOnlyClear` makes the
// device clear the depth alone, as it did before it knew of the stencil.
StencilRun RunWithStencil(int stencilBits, bool depthOnlyClear, int width, int height, std::uint32_t levels,
                          std::uint32_t seed) {
  StencilRun run;
  render::OffscreenSurface surface;
  EXPECT_EQ(surface.Resize(width, height), kSuccess);
  surface.stencilBits = stencilBits;
  SnowSaver saver;
  SteppedClock clock(1.0 / 30.0, seed);
  saver.UseDevice(std::make_unique<GLDevice>(&render::OSMesaKind()));
  saver.saverWindow = &surface;
  saver.UseClock(&clock);
  SetFlakeCounts(saver, levels, levels);
  // Every frame clears its depth (frames drawn for less clear it one frame
  // in a few).
  saver.UseLeanFrames(false);
  saver.BeginFrames();
  run.stencilBits = saver.Device().stencilBits;
  if (depthOnlyClear) saver.Device().stencilBits = 0;
  for (int frame = 0; frame < 4; ++frame) {
    glClearStencil(7);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    clock.Advance();
    saver.Step();
    GLubyte stencil = 0;
    glReadPixels(width / 2, height / 2, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    run.stencilAfter.push_back(stencil);
    run.frames.emplace_back(surface.pixels, surface.pixels + static_cast<std::size_t>(width) * height * 4);
  }
  saver.EndFrames();
  return run;
}

}  // namespace

// Where the buffer has a stencil, the frame's depth clear takes it along (a
// depth clear alone makes llvmpipe read and write back every stencil value).
// The snowfall never uses the stencil: the frames are the same to the byte
// with either clear, and the same as on a buffer without stencil.
TEST(SnowStencil, ClearingTheStencilWithTheDepthKeepsEveryPixel) {
  const struct {
    int width, height;
    std::uint32_t levels, seed;
  } cases[] = {{320, 240, 3, 31u}, {640, 360, 5, 32u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", levels " << c.levels);
    const StencilRun together = RunWithStencil(8, false, c.width, c.height, c.levels, c.seed);
    const StencilRun depthOnly = RunWithStencil(8, true, c.width, c.height, c.levels, c.seed);
    const StencilRun none = RunWithStencil(0, false, c.width, c.height, c.levels, c.seed);
    EXPECT_EQ(together.stencilBits, 8);
    EXPECT_EQ(none.stencilBits, 0);
    ASSERT_EQ(together.frames.size(), 4u);
    for (std::size_t i = 0; i < together.frames.size(); ++i) {
      EXPECT_EQ(together.stencilAfter[i], 0) << "frame " << i << ": the clear took the stencil";
      EXPECT_EQ(depthOnly.stencilAfter[i], 7) << "frame " << i << ": the depth alone was cleared";
      EXPECT_TRUE(together.frames[i] == depthOnly.frames[i]) << "frame " << i;
      EXPECT_TRUE(together.frames[i] == none.frames[i]) << "frame " << i;
    }
    EXPECT_FALSE(together.frames[0] == together.frames[3]) << "the snowfall moves";
  }
}

#endif  // !_WIN32
