// The GLX context kind on real X windows of a private Xvfb: what a GLDevice
// gets from it, what reaches the screen, windows that change size, windows
// whose visual cannot carry the context, and windows that are not there.
#include <gtest/gtest.h>

#include <thread>

#include "render/gl.h"
#include "render/gl_device.h"
#include "render/glx/glx_context.h"
#include "render/renderer_rule.h"
#include "x_test_support.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The one X server that every test in the file shares. The environment below starts and stops it,
// and its name is both what the fixture connects to and what some tests pass on as displayName.
xtest::PrivateDisplay gDisplay;

class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Xlib wants this before its other calls once several threads use it, and the last test draws
    // from a second thread. It therefore runs ahead of the server start and of each XOpenDisplay
    // in the fixture.
    XInitThreads();
    // A server that does not start is only recorded here. Each GlxKind test then skips itself
    // instead of failing.
    available = gDisplay.Start(640, 480);
  }
  void TearDown() override { gDisplay.Stop(); }
  static bool available;
};
bool DisplayEnvironment::available = false;
// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the object and deletes it, which is why nothing here does.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// Gives each test its own connection and a list of the windows it made. The tests hand a device
// only a display name and a window id, not this connection, so the two sides meet at the server.
class GlxKind : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DisplayEnvironment::available) GTEST_SKIP() << "no X display";
    display_ = XOpenDisplay(gDisplay.Name().c_str());
    ASSERT_NE(display_, nullptr);
    // Xlib's default error handler ends the process, and one of these tests provokes an error on
    // purpose by naming a destroyed window.
    render::IgnoreX11Errors();
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after SetUp skipped or failed, so the connection may still be
    // null. The devices are locals of the test bodies and are already gone when the windows are
    // destroyed here.
    if (display_) {
      for (Window w : windows_) XDestroyWindow(display_, w);
      XCloseDisplay(display_);
    }
  }

  // A mapped top-level window of the given visual (the default when null).
  Window MakeWindow(int x, int width, int height, XVisualInfo* visual = nullptr) {
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes set{};
    set.background_pixel = 0;
    // The border pixel and the colormap must be given when the visual differs from the parent's.
    // The defaults are copied from the parent, and the server answers a mismatch with BadMatch
    // instead of making the window.
    set.border_pixel = 0;
    set.colormap = visual ? XCreateColormap(display_, RootWindow(display_, screen), visual->visual, AllocNone)
                          : DefaultColormap(display_, screen);
    const Window w =
        XCreateWindow(display_, RootWindow(display_, screen), x, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, visual ? visual->depth : CopyFromParent, InputOutput,
                      visual ? visual->visual : CopyFromParent, CWBackPixel | CWBorderPixel | CWColormap, &set);
    XMapWindow(display_, w);
    // Requests on different connections have no order between them. Waiting for the server here
    // means the window exists before a device looks up its id from elsewhere.
    XSync(display_, False);
    windows_.push_back(w);
    return w;
  }

  // The colour at (x, y) of the window as the screen shows it, 0xRRGGBB.
  std::uint32_t ScreenColor(Window w, int x, int y) {
    XSync(display_, False);
    XImage* image = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap);
    // No 24-bit colour equals this value, so a failed read fails the colour comparisons instead of
    // passing as black or white.
    if (!image) return 0xFFFFFFFFu;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    // Expects eight bits per channel with red at bit 16, green at bit 8 and blue at bit 0. A pixel
    // of 0xFFFF00 gives 255, 255 and 0, which pack back into 0xFFFF00; bits outside the three
    // masks are dropped.
    const std::uint32_t rgb = ((pixel & image->red_mask) >> 16 & 255u) << 16 |
                              ((pixel & image->green_mask) >> 8 & 255u) << 8 | (pixel & image->blue_mask & 255u);
    XDestroyImage(image);
    return rgb;
  }

  // Draws one whole frame in a single colour. The GL calls act on whatever context is current in
  // the calling thread, so the device's context must be current there. glFinish waits for the
  // drawing before a test reads the screen.
  static void ClearTo(GLDevice& device, float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    device.Clear(true, true);
    device.Swap();
    glFinish();
  }

  Display* display_ = nullptr;
  std::vector<Window> windows_;
};

TEST_F(GlxKind, DrawsIntoTheWindowItIsGiven) {
  const Window w = MakeWindow(0, 200, 100);
  render::X11Window target;
  target.displayName = gDisplay.Name().c_str();
  target.window = w;
  GLDevice device;
  ASSERT_EQ(device.UseContextKind(&render::GlxKind()), kSuccess);
  ASSERT_EQ(device.CreateContext(&target, 32), kSuccess);
  EXPECT_EQ(device.window, &target);
  EXPECT_NE(device.glContext, nullptr);
  EXPECT_EQ(glXGetCurrentContext(), static_cast<GLXContext>(device.glContext));
  EXPECT_GT(device.depthBits, 0);  // what the visual has, not the 32 asked for
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_EQ(device.depthBits, depth);
  GLint doubleBuffered = 0;
  glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
  EXPECT_TRUE(doubleBuffered);
  EXPECT_EQ(device.viewport[2], 200);
  EXPECT_EQ(device.viewport[3], 100);
  EXPECT_FLOAT_EQ(device.aspect, 2.0f);

  ClearTo(device, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(ScreenColor(w, 100, 50), 0xFF0000u);
  // A second colour shows that later swaps reach the screen too, not just the first one.
  ClearTo(device, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(ScreenColor(w, 100, 50), 0x0000FFu);

  // A null target is how a context is released throughout these tests.
  EXPECT_EQ(device.CreateContext(nullptr, 0), kSuccess);
  EXPECT_EQ(device.window, nullptr);
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
  // The window is someone else's: it is still there.
  XWindowAttributes attributes;
  EXPECT_TRUE(XGetWindowAttributes(display_, w, &attributes));
}

// Smooth edges: 4 samples where the server has multisampled visuals (the
// window's own, or a child window of ours with one), else the classic
// visual, silently. A white triangle shows grey along its slanted edge on
// the screen exactly when samples were obtained.
TEST_F(GlxKind, AskingForSamplesGivesThemOrTheClassicVisual) {
  const Window w = MakeWindow(0, 32, 32);
  render::X11Window target;
  target.displayName = gDisplay.Name().c_str();
  target.window = w;
  GLDevice device;
  ASSERT_EQ(device.UseContextKind(&render::GlxKind()), kSuccess);
  // Set before CreateContext, because that call settles the visual and with it the number of
  // samples. The result is read back from samples, where 1 stands for no multisampling.
  device.samplesWanted = 4;
  ASSERT_EQ(device.CreateContext(&target, 32), kSuccess);
  ASSERT_TRUE(device.samples == 1 || (device.samples >= 2 && device.samples <= 4)) << device.samples;
  RecordProperty("samples", device.samples);
  GLint buffers = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
  EXPECT_EQ(buffers > 0, device.samples > 1);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  device.Clear(true, true);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one pixel of the 32 by 32 window. The triangle covers about 370 pixels, well over
  // the 100 white ones asked for below, and none of its edges is horizontal or vertical, so each
  // one cuts through pixels.
  glOrtho(0.0, 32.0, 0.0, 32.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Lighting, texturing or a depth test could change or hide the plain white, and the counts below
  // rely on covered pixels being exactly 255.
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_TRIANGLES);
  glVertex2f(2.0f, 2.0f);
  glVertex2f(30.0f, 5.0f);
  glVertex2f(7.0f, 29.0f);
  glEnd();
  device.Swap();
  glFinish();
  int grey = 0, white = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Red alone is enough, since the picture holds only black, white and mixtures of the two. A
      // failed read gives 0xFFFF here and counts as neither white nor grey.
      const std::uint32_t c = ScreenColor(w, x, y) >> 16;
      if (c == 255) ++white;
      if (c > 0 && c < 255) ++grey;
    }
  }
  EXPECT_GT(white, 100);
  if (device.samples > 1) {
    EXPECT_GT(grey, 10);
  } else {
    EXPECT_EQ(grey, 0);
  }
  EXPECT_EQ(device.CreateContext(nullptr, 0), kSuccess);
}

// Automatic smooth edges on this server's llvmpipe (which
// GLX_MESA_query_renderer reports as not accelerated): the classic visual,
// single-sampled; asking for samples outright still gets them.
TEST_F(GlxKind, AutomaticSmoothEdgesStaySingleSampledOnLlvmpipe) {
  render::RendererFacts facts;
  ASSERT_TRUE(render::QueryGlxRenderer(gDisplay.Name().c_str(), facts));
  EXPECT_TRUE(render::IsLlvmpipe(facts.renderer.c_str())) << facts.renderer;
  EXPECT_EQ(facts.accelerated, render::AcceleratedAnswer::No);
  // Both passes ask for 4 samples on the same server, so the flag is the only thing that can make
  // the results differ.
  for (bool onlyIfAccelerated : {true, false}) {
    SCOPED_TRACE(onlyIfAccelerated ? "automatic" : "on");
    const Window w = MakeWindow(0, 32, 32);
    render::X11Window target;
    target.displayName = gDisplay.Name().c_str();
    target.window = w;
    GLDevice device;
    ASSERT_EQ(device.UseContextKind(&render::GlxKind()), kSuccess);
    device.samplesWanted = 4;
    device.samplesOnlyIfAccelerated = onlyIfAccelerated;
    ASSERT_EQ(device.CreateContext(&target, 32), kSuccess);
    GLint samples = -1;
    glGetIntegerv(GL_SAMPLES, &samples);
    if (onlyIfAccelerated) {
      // GL reports 0 samples for a single-sampled buffer where the device reports 1, hence the two
      // different numbers for the same state.
      EXPECT_EQ(samples, 0);
      EXPECT_EQ(device.samples, 1);
    } else {
      EXPECT_EQ(samples, 4);
      EXPECT_EQ(device.samples, 4);
    }
    EXPECT_EQ(device.CreateContext(nullptr, 0), kSuccess);
  }
}

// The stencil: a window of the host's own (mayChooseVisual) whose visual has
// one is drawn through a child window with the same depth buffer and none;
// a window that is not ours keeps its visual, and the depth clear clears its
// stencil too.
TEST_F(GlxKind, TheStencilIsLeftOutWhereTheHostLetsUsChooseAndClearedWhereNot) {
  XVisualInfo wanted{};
  int count = 0;
  // The array belongs to this test and withStencil points into it, so it is freed only after both
  // passes have made their windows.
  XVisualInfo* visuals = XGetVisualInfo(display_, VisualNoMask, &wanted, &count);
  ASSERT_NE(visuals, nullptr);
  XVisualInfo* withStencil = nullptr;
  for (int i = 0; i < count && !withStencil; ++i) {
    int gl = 0, rgba = 0, doubled = 0, stencil = 0, depth = 0, buffers = 0;
    glXGetConfig(display_, &visuals[i], GLX_USE_GL, &gl);
    glXGetConfig(display_, &visuals[i], GLX_RGBA, &rgba);
    glXGetConfig(display_, &visuals[i], GLX_DOUBLEBUFFER, &doubled);
    glXGetConfig(display_, &visuals[i], GLX_STENCIL_SIZE, &stencil);
    glXGetConfig(display_, &visuals[i], GLX_DEPTH_SIZE, &depth);
    glXGetConfig(display_, &visuals[i], GLX_SAMPLE_BUFFERS, &buffers);
    // The sizes must match exactly because the checks below compare against 24 and 8. A query that
    // fails leaves its variable at 0, which rules the visual out, except for the sample buffers,
    // where 0 is the wanted answer.
    if (gl && rgba && doubled && stencil == 8 && depth == 24 && buffers == 0) withStencil = &visuals[i];
  }
  ASSERT_NE(withStencil, nullptr) << "Xvfb offers a 24-bit depth, 8-bit stencil visual";
  for (bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "the host's own window" : "another program's window");
    const Window w = MakeWindow(0, 32, 32, withStencil);
    render::X11Window target;
    target.displayName = gDisplay.Name().c_str();
    target.window = w;
    target.mayChooseVisual = ours;
    GLDevice device;
    ASSERT_EQ(device.UseContextKind(&render::GlxKind()), kSuccess);
    ASSERT_EQ(device.CreateContext(&target, 32), kSuccess);
    EXPECT_EQ(device.depthBits, 24);
    GLint stencil = -1;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_EQ(device.stencilBits, stencil);
    EXPECT_EQ(stencil, ours ? 0 : 8);
    if (!ours) {
      // Fills the stencil with 7 and puts the clear value back to 0, so a later reading of 0 can
      // only come from the device's own clear. The value starts at 255 so that a read that stores
      // nothing is noticed as well.
      glClearStencil(7);
      glClear(GL_STENCIL_BUFFER_BIT);
      glClearStencil(0);
      ASSERT_EQ(device.Clear(false, true), kSuccess);
      GLubyte value = 255;
      glReadPixels(4, 4, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
      EXPECT_EQ(value, 0) << "the depth clear took the stencil along";
    }
    EXPECT_EQ(device.CreateContext(nullptr, 0), kSuccess);
  }
  XFree(visuals);
}

TEST_F(GlxKind, TheViewportFollowsAWindowThatChangesSize) {
  const Window w = MakeWindow(0, 160, 120);
  render::X11Window target;
  target.window = w;  // $DISPLAY, the private server
  GLDevice device;
  device.UseContextKind(&render::GlxKind());
  ASSERT_EQ(device.CreateContext(&target, 32), kSuccess);
  XResizeWindow(display_, w, 300, 200);
  XSync(display_, False);
  GLint viewport[4] = {0, 0, 0, 0};
  // The resize is made on the test's connection and the device may learn of it some frames later.
  // The loop draws until the viewport is 300 wide, giving up after 200 frames, which is at least a
  // second of sleeping.
  for (int frame = 0; frame < 200 && viewport[2] != 300; ++frame) {
    ClearTo(device, 0.0f, 1.0f, 0.0f);
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(viewport[2], 300);
  EXPECT_EQ(viewport[3], 200);
  // One more frame at the new size, then a pixel at (290, 190). That point lies outside the old
  // 160 by 120 area, so it is green only if the added part is drawn too.
  ClearTo(device, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(ScreenColor(w, 290, 190), 0x00FF00u);
  device.CreateContext(nullptr, 0);
}

TEST_F(GlxKind, AWindowWhoseVisualCannotCarryTheContextGetsAChildThatCan) {
  // A single-buffered GL visual of the screen, as some lockers' windows have.
  XVisualInfo wanted{};
  wanted.screen = DefaultScreen(display_);
  int count = 0;
  XVisualInfo* all = XGetVisualInfo(display_, VisualScreenMask, &wanted, &count);
  XVisualInfo* single = nullptr;
  for (int i = 0; i < count && !single; ++i) {
    int gl = 0;
    // Starts at 1 so that a failed query is not taken for a single-buffered visual.
    int doubleBuffer = 1;
    glXGetConfig(display_, &all[i], GLX_USE_GL, &gl);
    glXGetConfig(display_, &all[i], GLX_DOUBLEBUFFER, &doubleBuffer);
    // A 24-bit TrueColor visual keeps the pixel layout that ScreenColor expects.
    if (gl && !doubleBuffer && all[i].depth == 24 && all[i].c_class == TrueColor) single = &all[i];
  }
  if (!single) {
    XFree(all);
    GTEST_SKIP() << "the server has no single-buffered visual";
  }
  const Window w = MakeWindow(300, 120, 90, single);
  XFree(all);

  render::X11Window target;
  target.window = w;
  GLDevice device;
  device.UseContextKind(&render::GlxKind());
  ASSERT_EQ(device.CreateContext(&target, 32), kSuccess);
  GLint doubleBuffered = 0;
  glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
  EXPECT_TRUE(doubleBuffered);
  EXPECT_EQ(device.viewport[2], 120);
  EXPECT_EQ(device.viewport[3], 90);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned childCount = 0;
  ASSERT_TRUE(XQueryTree(display_, w, &root, &parent, &children, &childCount));
  EXPECT_EQ(childCount, 1u);
  if (children) XFree(children);

  ClearTo(device, 1.0f, 1.0f, 0.0f);
  // Reading the parent's pixels includes its visible children, so this sees what was drawn in the
  // child.
  EXPECT_EQ(ScreenColor(w, 60, 45), 0xFFFF00u);
  // The child grows with its parent.
  XResizeWindow(display_, w, 200, 150);
  XSync(display_, False);
  std::uint32_t corner = 0;
  for (int frame = 0; frame < 200 && corner != 0xFFFF00u; ++frame) {
    ClearTo(device, 1.0f, 1.0f, 0.0f);
    // Inside the new 200 by 150 size but outside the old 120 by 90, so a child that kept its size
    // would leave this pixel unpainted.
    corner = ScreenColor(w, 195, 145);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(corner, 0xFFFF00u);

  device.CreateContext(nullptr, 0);
  ASSERT_TRUE(XQueryTree(display_, w, &root, &parent, &children, &childCount));
  EXPECT_EQ(childCount, 0u);  // taken away again with the context
  if (children) XFree(children);
}

TEST_F(GlxKind, AWindowThatIsNotThereFailsCleanly) {
  const Window w = MakeWindow(0, 50, 50);
  XDestroyWindow(display_, w);
  windows_.clear();
  XSync(display_, False);
  render::X11Window target;
  target.window = w;
  GLDevice device;
  device.UseContextKind(&render::GlxKind());
  const unsigned long errorsBefore = render::X11ErrorCount();
  EXPECT_EQ(device.CreateContext(&target, 32), kNoWindow);
  EXPECT_EQ(device.window, nullptr);
  EXPECT_EQ(device.glContext, nullptr);
  EXPECT_GT(render::X11ErrorCount(), errorsBefore);  // counted, not fatal
  EXPECT_EQ(device.Clear(true, true), kFail);

  render::X11Window nowhere;
  nowhere.displayName = ":none-such";
  nowhere.window = 1;
  EXPECT_EQ(device.CreateContext(&nowhere, 32), kNoDisplay);
  EXPECT_EQ(device.window, nullptr);
}

TEST_F(GlxKind, OneWindowTakesOneContextAndReleasingItLeavesAnotherCurrent) {
  const Window a = MakeWindow(0, 64, 64);
  const Window b = MakeWindow(100, 64, 64);
  render::X11Window targetA;
  targetA.window = a;
  render::X11Window targetB;
  targetB.window = b;
  GLDevice first;
  GLDevice second;
  GLDevice third;
  first.UseContextKind(&render::GlxKind());
  second.UseContextKind(&render::GlxKind());
  third.UseContextKind(&render::GlxKind());
  ASSERT_EQ(first.CreateContext(&targetA, 24), kSuccess);
  EXPECT_EQ(third.CreateContext(&targetA, 24), kNoWindow);  // already drawn into
  ASSERT_EQ(second.CreateContext(&targetB, 24), kSuccess);
  EXPECT_EQ(glXGetCurrentContext(), static_cast<GLXContext>(second.glContext));
  first.CreateContext(nullptr, 0);
  EXPECT_EQ(glXGetCurrentContext(), static_cast<GLXContext>(second.glContext));
  // Released, the first window takes a context again.
  EXPECT_EQ(third.CreateContext(&targetA, 24), kSuccess);
  third.CreateContext(nullptr, 0);
  second.CreateContext(nullptr, 0);
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
}

TEST_F(GlxKind, DrawsFromAThreadOtherThanTheOneThatMadeTheWindow) {
  const Window w = MakeWindow(200, 80, 60);
  render::X11Window target;
  target.window = w;
  ResultCode created = kFail;
  // A GL context is current per thread, so the device is created, used and released entirely
  // inside this one. The captured target and result outlive it because the test joins before they
  // go out of scope.
  std::thread drawing([&] {
    GLDevice device;
    device.UseContextKind(&render::GlxKind());
    created = device.CreateContext(&target, 32);
    if (created == kSuccess) {
      for (int i = 0; i < 3; ++i) ClearTo(device, 0.0f, 1.0f, 1.0f);
    }
    device.CreateContext(nullptr, 0);
  });
  // Meanwhile this thread's connection keeps reading its own events.
  for (int i = 0; i < 20; ++i) {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  drawing.join();
  EXPECT_EQ(created, kSuccess);
  // Read after the context has been released, so the last swapped picture must have stayed in the
  // window.
  EXPECT_EQ(ScreenColor(w, 40, 30), 0x00FFFFu);
}

}  // namespace
