// How the window is divided among the monitors, and the monitor list of
// frostel-render.
#include "app/monitor_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

MonitorLayout Layout(std::vector<PixelRect> rects, int primary = 0) {
  MonitorLayout layout;
  for (int i = 0; i < static_cast<int>(rects.size()); ++i) layout.Add(rects[static_cast<std::size_t>(i)], i == primary);
  return layout;
}

std::string Text(const PixelRect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
         std::to_string(r.y);
}

// Two monitors side by side as the issue found them, 1024x768 and 800x600
// top-aligned: the window is 1824x768 and its bottom-right 800x168 strip is
// shown by no monitor. In OpenGL coordinates (y up) the small monitor lies
// at y 168.
const PixelRect kLeft{0, 0, 1024, 768};
const PixelRect kRight{1024, 0, 800, 600};
const PixelRect kLeftGl{0, 0, 1024, 768};
const PixelRect kRightGl{1024, 168, 800, 600};
const PixelRect kBoundsGl{0, 0, 1824, 768};

TEST(MonitorPlan, TwoMonitorsInEachMode) {
  struct Case {
    const char* what;
    std::int32_t mode;
    int primary;
    int scenes;
    // Per view, in drawing order: viewport, scissor, scene, counter.
    std::vector<MonitorView> views;
  };
  auto view = [](PixelRect viewport, PixelRect scissor, int scene, bool counter) {
    MonitorView v;
    v.viewport = viewport;
    v.scissor = scissor;
    v.scene = scene;
    v.counter = counter;
    v.overlay = scissor;
    return v;
  };
  // The primary monitor always draws last, with scene 0 and the counter.
  const std::vector<Case> cases = {
      {"each", kMonitorsEach, 0, 2, {view(kRightGl, kRightGl, 1, false), view(kLeftGl, kLeftGl, 0, true)}},
      {"an unknown mode is each", 9, 0, 2, {view(kRightGl, kRightGl, 1, false), view(kLeftGl, kLeftGl, 0, true)}},
      {"each, primary on the right",
       kMonitorsEach,
       1,
       2,
       {view(kLeftGl, kLeftGl, 1, false), view(kRightGl, kRightGl, 0, true)}},
      {"span", kMonitorsSpan, 0, 1, {view(kBoundsGl, kRightGl, 0, false), view(kBoundsGl, kLeftGl, 0, true)}},
      {"primary only",
       kMonitorsPrimaryOnly,
       0,
       1,
       {view(kRightGl, kRightGl, -1, false), view(kLeftGl, kLeftGl, 0, true)}},
      {"primary only, primary on the right",
       kMonitorsPrimaryOnly,
       1,
       1,
       {view(kLeftGl, kLeftGl, -1, false), view(kRightGl, kRightGl, 0, true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MonitorPlan plan = PlanMonitors(Layout({kLeft, kRight}, c.primary), c.mode, 1824, 768);
    EXPECT_FALSE(plan.whole);
    EXPECT_EQ(plan.sceneCount, c.scenes);
    ASSERT_EQ(plan.count, static_cast<int>(c.views.size()));
    for (int i = 0; i < plan.count; ++i) {
      const MonitorView& got = plan.views[i];
      const MonitorView& want = c.views[static_cast<std::size_t>(i)];
      EXPECT_EQ(Text(got.viewport), Text(want.viewport)) << "view " << i;
      EXPECT_EQ(Text(got.scissor), Text(want.scissor)) << "view " << i;
      EXPECT_EQ(got.scene, want.scene) << "view " << i;
      EXPECT_EQ(got.counter, want.counter) << "view " << i;
      // The counter sits on its own monitor, also when spanning.
      if (got.counter) {
        EXPECT_EQ(Text(got.overlay), Text(got.scissor));
      }
    }
  }
}

// No layout, or one monitor covering the window: the classic frame in every
// mode. Monitors are cut to the window; what lies wholly outside is dropped.
TEST(MonitorPlan, OneMonitorOrNoneIsTheWholeWindow) {
  for (std::int32_t mode : {kMonitorsEach, kMonitorsSpan, kMonitorsPrimaryOnly}) {
    SCOPED_TRACE(mode);
    for (const MonitorLayout& layout :
         {MonitorLayout(), Layout({{0, 0, 640, 480}}), Layout({{-10, -10, 700, 500}}),
          Layout({{0, 0, 640, 480}, {640, 0, 300, 300}}), Layout({{0, 0, 640, 480}, {-300, 0, 300, 300}}, 1)}) {
      const MonitorPlan plan = PlanMonitors(layout, mode, 640, 480);
      EXPECT_TRUE(plan.whole);
      EXPECT_EQ(plan.sceneCount, 1);
      ASSERT_EQ(plan.count, 1);
      EXPECT_EQ(Text(plan.views[0].viewport), "640x480+0+0");
      EXPECT_EQ(plan.views[0].scene, 0);
      EXPECT_TRUE(plan.views[0].counter);
    }
  }
  // One monitor smaller than the window: drawn alone, the rest left.
  const MonitorPlan small = PlanMonitors(Layout({{0, 0, 320, 240}}), kMonitorsEach, 640, 480);
  EXPECT_FALSE(small.whole);
  EXPECT_EQ(small.sceneCount, 1);
  ASSERT_EQ(small.count, 1);
  EXPECT_EQ(Text(small.views[0].viewport), "320x240+0+240");
}

// Mirrored, cloned and nested monitors as XRandR, Xinerama and
// EnumDisplayMonitors report them: a rectangle shown twice is one monitor
// (the primary's), one inside another is left out and the one holding it
// takes over being the primary; monitors that overlap in part all stay,
// the primary drawn last. In every mode one view, the last, has the counter,
// and Primary only draws the primary's scene.
TEST(MonitorPlan, HiddenMonitorsAreDroppedAndThePrimaryStaysOnTop) {
  const PixelRect a{0, 0, 1024, 768};
  const PixelRect b{1024, 0, 800, 600};
  const PixelRect inner{100, 100, 640, 480};
  const PixelRect overlapping{900, 0, 800, 600};
  struct Case {
    const char* what;
    std::vector<PixelRect> monitors;
    int primary;
    int width, height;
    // The monitors left, in drawing order (window coordinates); the last is
    // the primary.
    std::vector<PixelRect> views;
  };
  const std::vector<Case> cases = {
      {"the same rectangle twice: the window", {a, a}, 0, 1024, 768, {a}},
      {"the same twice, the second the primary", {a, a}, 1, 1024, 768, {a}},
      {"a mirror beside another monitor", {a, b, a}, 2, 1824, 768, {b, a}},
      {"three of the same and another", {b, a, a, a}, 1, 1824, 768, {b, a}},
      {"one inside the primary", {a, inner}, 0, 1024, 768, {a}},
      {"the primary inside another", {inner, a}, 0, 1024, 768, {a}},
      {"the same after the cut to the window", {{0, 0, 1024, 768}, {0, 0, 2048, 768}}, 1, 1024, 768, {a}},
      {"overlapping in part, primary first", {a, overlapping}, 0, 1700, 768, {overlapping, a}},
      {"overlapping in part, primary second", {a, overlapping}, 1, 1700, 768, {a, overlapping}},
  };
  for (const Case& c : cases) {
    for (std::int32_t mode : {kMonitorsEach, kMonitorsSpan, kMonitorsPrimaryOnly}) {
      SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
      const MonitorPlan plan = PlanMonitors(Layout(c.monitors, c.primary), mode, c.width, c.height);
      const bool whole = c.views.size() == 1 && c.views[0] == PixelRect{0, 0, c.width, c.height};
      EXPECT_EQ(plan.whole, whole);
      ASSERT_EQ(plan.count, static_cast<int>(c.views.size()));
      for (int i = 0; i < plan.count; ++i) {
        const MonitorView& v = plan.views[i];
        PixelRect scissor = v.scissor;
        scissor.y = c.height - (v.scissor.y + v.scissor.height);  // back to window coordinates
        EXPECT_EQ(Text(scissor), Text(c.views[static_cast<std::size_t>(i)])) << "view " << i;
        const bool last = i == plan.count - 1;
        EXPECT_EQ(v.counter, last) << "view " << i;
        if (last) {
          EXPECT_EQ(v.scene, 0) << "the primary draws scene 0: never black";
        }
        if (!last && mode == kMonitorsPrimaryOnly) {
          EXPECT_EQ(v.scene, -1) << "view " << i;
        }
      }
      EXPECT_EQ(plan.sceneCount, mode == kMonitorsEach ? plan.count : 1);
    }
  }
}

// The hosts' lists before the plan (frostel -root compares XRandR's with
// Xinerama's by it): mirrors and monitors inside others leave, in order.
TEST(MonitorLayout, DropHiddenKeepsTheMonitorsThatShowSomething) {
  MonitorLayout layout = Layout({{0, 0, 800, 600}, {800, 0, 640, 480}, {0, 0, 800, 600}, {900, 10, 100, 100}}, 2);
  layout.DropHidden();
  ASSERT_EQ(layout.count, 2);
  EXPECT_EQ(Text(layout.monitors[0]), "640x480+800+0");
  EXPECT_EQ(Text(layout.monitors[1]), "800x600+0+0") << "the primary, not its mirror before it";
  EXPECT_EQ(layout.primary, 1);
  MonitorLayout nested = Layout({{10, 10, 100, 100}, {0, 0, 400, 300}}, 0);
  nested.DropHidden();
  ASSERT_EQ(nested.count, 1);
  EXPECT_EQ(nested.primary, 0);
  EXPECT_EQ(Text(nested.monitors[0]), "400x300+0+0");
}

TEST(MonitorLayout, AddRefusesEmptyRectanglesAndTooMany) {
  MonitorLayout layout;
  EXPECT_FALSE(layout.Add({0, 0, 0, 10}, false));
  EXPECT_FALSE(layout.Add({0, 0, 10, -1}, false));
  for (int i = 0; i < kMaxMonitors; ++i) EXPECT_TRUE(layout.Add({i * 10, 0, 10, 10}, i == 3));
  EXPECT_FALSE(layout.Add({0, 0, 10, 10}, true));
  EXPECT_EQ(layout.count, kMaxMonitors);
  EXPECT_EQ(layout.primary, 3);
}

TEST(MonitorList, ParsesRectanglesTheFirstThePrimary) {
  MonitorLayout layout;
  std::string error;
  ASSERT_TRUE(ParseMonitorList("1024x768+0+0,800X600+1024+0", 1824, 768, layout, error)) << error;
  ASSERT_EQ(layout.count, 2);
  EXPECT_EQ(layout.primary, 0);
  EXPECT_EQ(Text(layout.monitors[0]), "1024x768+0+0");
  EXPECT_EQ(Text(layout.monitors[1]), "800x600+1024+0");

  const std::vector<const char*> bad = {
      "",
      "1024x768",
      "1024x768+0",
      "1024x768+0+0,",
      "x768+0+0",
      "1024x768+0+0;1x1+0+0",
      "0x768+0+0",
      "1024x0+0+0",
      "1824x768+1+0",
      "1024x768+0+1",
      "-5x5+0+0",
      "5x5+-1+0",
      "123456x1+0+0",
      "1024x768+0+0 ",
  };
  for (const char* text : bad) {
    EXPECT_FALSE(ParseMonitorList(text, 1824, 768, layout, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string many;
  for (int i = 0; i <= kMaxMonitors; ++i) many += (i ? "," : "") + std::string("1x1+") + std::to_string(i) + "+0";
  EXPECT_FALSE(ParseMonitorList(many.c_str(), 100, 100, layout, error));
  EXPECT_NE(error.find("more than"), std::string::npos) << error;
}

}  // namespace
