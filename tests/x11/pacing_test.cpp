// Frame pacing with the real drawing thread, the real snowfall and a GLX
// context on a window of a private Xvfb, whose driver ignores the swap
// interval: the pacer of our own must hold the frames to the display's rate.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "platform/clock.h"
#include "render/glx/glx_context.h"
#include "snow/snow_saver.h"
#include "x_test_support.h"

#include <X11/Xlib.h>

namespace {

class CountingSaver final : public SnowSaver {
 public:
  std::atomic<int> presents{0};
  std::atomic<double> firstPresentAt{0.0};
  std::atomic<double> lastPresentAt{0.0};
  void Present() override {
    SnowSaver::Present();
    const double now = platform::HighResolutionMilliseconds();
    if (presents.fetch_add(1) == 0) firstPresentAt.store(now);
    lastPresentAt.store(now);
  }
};

TEST(Pacing, TheRealDrawingThreadShowsAboutTheRefreshRate) {
  XInitThreads();
  xtest::PrivateDisplay server;
  if (!server.Start(640, 480)) GTEST_SKIP() << "no X display";
  Display* display = XOpenDisplay(server.Name().c_str());
  ASSERT_NE(display, nullptr);
  render::IgnoreX11Errors();
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, 240, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);

  render::X11Window target;
  target.displayName = server.Name().c_str();
  target.window = window;
  CountingSaver saver;
  saver.device.UseContextKind(&render::GlxKind());
  ASSERT_TRUE(saver.StartDrawing(&target));
  // Initialize (context, scene, warm-up) first: count from the first frame.
  for (int i = 0; i < 20000 && saver.presents.load() == 0; ++i) platform::SleepMilliseconds(1);
  ASSERT_GT(saver.presents.load(), 0);
  const int before = saver.presents.load();
  const double from = platform::HighResolutionMilliseconds();
  platform::SleepMilliseconds(2000);
  const int shown = saver.presents.load() - before;
  const double seconds = (platform::HighResolutionMilliseconds() - from) / 1000.0;
  saver.StopDrawing();

  const double refresh = saver.displayTiming.refreshHz > 0.0 ? saver.displayTiming.refreshHz : 60.0;
  std::printf("refresh %.1f Hz (reported %.1f), swap interval taken: %d, %d frames in %.2f s\n", refresh,
              saver.displayTiming.refreshHz, saver.displayTiming.swapIntervalSet ? 1 : 0, shown, seconds);
  EXPECT_FALSE(saver.Pacer().LeavesPaceToSwap());
  // Never more than one frame per refresh (and a frame of slack); fewer on a
  // busy machine is allowed, down to a third.
  EXPECT_LE(shown, static_cast<int>(refresh * seconds) + 2);
  EXPECT_GE(shown, static_cast<int>(refresh * seconds / 3.0));

  XDestroyWindow(display, window);
  XCloseDisplay(display);
  server.Stop();
}

}  // namespace
