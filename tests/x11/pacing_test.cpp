// Frame pacing with the real drawing thread, the real snowfall and a GLX
// context on a window of a private Xvfb, whose driver ignores the swap
// interval: the pacer of our own must hold the frames to the display's rate.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "platform/clock.h"
#include "render/glx/glx_context.h"
#include "snow/snow_saver.h"
#include "x11/visibility.h"
#include "x_test_support.h"
#include "render/gl_device.h"

#include <X11/Xlib.h>
#include <memory>

namespace {

class CountingSaver final : public SnowSaver {
 public:
  std::atomic<int> presents{0};
  std::atomic<double> firstPresentAt{0.0};
  std::atomic<double> lastPresentAt{0.0};
  std::atomic<int> resumes{0};
  void Resumed() override {
    SnowSaver::Resumed();
    resumes++;
  }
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
  saver.UseDevice(std::make_unique<GLDevice>(&render::GlxKind()));
  ASSERT_TRUE(saver.StartDrawing(&target));
  // Initialize (context, scene, warm-up) first, and the first frames, which
  // a swap that took the interval spends on showing whether it waits for
  // the refresh.
  for (int i = 0; i < 20000 && saver.presents.load() < 20; ++i) platform::SleepMilliseconds(1);
  ASSERT_GE(saver.presents.load(), 20);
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

// Feeds the window's pending events to the watch, as frostel's event loop
// does, for about `milliseconds`.
void Pump(Display* display, x11::Visibility& visibility, SnowSaver& saver, int milliseconds) {
  for (int waited = 0; waited <= milliseconds; waited += 5) {
    XSync(display, False);
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (visibility.Handle(event)) saver.SetPaused(visibility.Hidden());
    }
    platform::SleepMilliseconds(5);
  }
}

// The drawing thread draws nothing while its window is unmapped or wholly
// covered, and goes on at once when it can be seen again.
TEST(Pausing, NothingIsDrawnWhileTheWindowIsUnmappedOrCovered) {
  XInitThreads();
  xtest::PrivateDisplay server;
  if (!server.Start(640, 480)) GTEST_SKIP() << "no X display";
  Display* display = XOpenDisplay(server.Name().c_str());
  ASSERT_NE(display, nullptr);
  render::IgnoreX11Errors();
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 150, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  x11::Visibility visibility(display, window, 0, true);
  EXPECT_FALSE(visibility.Hidden());

  render::X11Window target;
  target.displayName = server.Name().c_str();
  target.window = window;
  CountingSaver saver;
  saver.UseDevice(std::make_unique<GLDevice>(&render::GlxKind()));
  ASSERT_TRUE(saver.StartDrawing(&target));
  for (int i = 0; i < 20000 && saver.presents.load() < 3; ++i) platform::SleepMilliseconds(1);
  ASSERT_GE(saver.presents.load(), 3);

  auto framesIn = [&](int milliseconds) {
    const int before = saver.presents.load();
    Pump(display, visibility, saver, milliseconds);
    return saver.presents.load() - before;
  };

  XUnmapWindow(display, window);
  Pump(display, visibility, saver, 50);  // the frame under way ends
  EXPECT_TRUE(saver.Paused());
  EXPECT_EQ(framesIn(400), 0);
  XMapWindow(display, window);
  EXPECT_GT(framesIn(300), 0);
  EXPECT_FALSE(saver.Paused());
  EXPECT_EQ(saver.resumes.load(), 1);

  // A window over the whole of it.
  const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
  XMapRaised(display, cover);
  Pump(display, visibility, saver, 50);
  EXPECT_TRUE(saver.Paused());
  EXPECT_EQ(framesIn(300), 0);
  XUnmapWindow(display, cover);
  EXPECT_GT(framesIn(300), 0);
  EXPECT_EQ(saver.resumes.load(), 2);

  // Stopped while paused: it ends at once, with its Shutdown.
  XUnmapWindow(display, window);
  Pump(display, visibility, saver, 50);
  saver.StopDrawing();
  EXPECT_EQ(saver.drawThread.load(), nullptr);

  XDestroyWindow(display, cover);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  server.Stop();
}

}  // namespace
