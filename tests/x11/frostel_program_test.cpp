// frostel itself, started as a user or a screen locker starts it, on a
// private Xvfb: the screen captured with xwd and judged by its pixels, the
// run ended by signals, keys, the window manager's close request and the
// window's owner, and the settings file read and written.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "platform/thread.h"
#include "render/renderer_rule.h"
#include "tests/support/scratch_dir.h"
#include "x_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// How long a run may take to show its first frame (the warm-up runs first;
// sanitizer builds are slow), and to end once asked: hang guards, not
// speed targets.
constexpr int kFirstFrameMilliseconds = 60000;
constexpr int kEndMilliseconds = 15000;

// The default background (0.8, 0.9, 1.0) as the clear gives it.
const std::uint32_t kDefaultBackground = xtest::Rgb(0.8f, 0.9f, 1.0f);

xtest::PrivateDisplay gDisplay;

// Asking after a window that is gone is part of the checks here.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    XSetErrorHandler(IgnoreXError);
    available = gDisplay.Start(kScreenWidth, kScreenHeight);
  }
  void TearDown() override { gDisplay.Stop(); }
  static bool available;
};
bool DisplayEnvironment::available = false;
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

class Frostel : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DisplayEnvironment::available) GTEST_SKIP() << "no X display";
    display_ = XOpenDisplay(gDisplay.Name().c_str());
    ASSERT_NE(display_, nullptr);
    ASSERT_FALSE(config_.Path().empty());
  }
  void TearDown() override {
    if (display_) {
      for (Window w : windows_) XDestroyWindow(display_, w);
      XCloseDisplay(display_);
    }
  }

  std::map<std::string, std::string> Environment(std::map<std::string, std::string> extra = {}) {
    std::map<std::string, std::string> env = {
        {"DISPLAY", gDisplay.Name()}, {"XDG_CONFIG_HOME", config_.Path()}, {"XSCREENSAVER_WINDOW", ""}};
    for (const auto& [name, value] : extra) env[name] = value;
    return env;
  }

  bool Start(xtest::Child& child, std::vector<std::string> args, std::map<std::string, std::string> extra = {}) {
    args.insert(args.begin(), FROSTEL_PROGRAM);
    return child.Start(args, Environment(extra));
  }

  std::string SettingsFile() const { return config_.Path() + "/frostel/frostel.conf"; }
  void WriteSettings(const std::string& content) {
    mkdir((config_.Path() + "/frostel").c_str(), 0700);
    ASSERT_TRUE(xtest::WriteFile(SettingsFile(), content));
  }

  // A mapped window of ours for frostel to draw into, as a locker makes one.
  Window MakeWindow(int x, int y, int width, int height) {
    const int screen = DefaultScreen(display_);
    const Window w = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, 0, 0);
    XMapWindow(display_, w);
    XSync(display_, False);
    windows_.push_back(w);
    return w;
  }

  bool WindowExists(Window w) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, w, &attributes) != 0;
  }

  // The mapped top-level window whose _NET_WM_PID is the child's, or 0 when
  // none shows up within `milliseconds`.
  Window FindWindowOf(pid_t pid, int milliseconds) {
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {  // looks at least once
      Window root = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      Window found = 0;
      if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
          Atom type = 0;
          int format = 0;
          unsigned long items = 0;
          unsigned long after = 0;
          unsigned char* data = nullptr;
          if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                 &after, &data) == Success &&
              data && format == 32 && items == 1 && *reinterpret_cast<long*>(data) == pid) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable) {
              found = children[i];
            }
          }
          if (data) XFree(data);
        }
        if (children) XFree(children);
      }
      if (found || std::chrono::steady_clock::now() >= deadline) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Captures `window` (0: the root) until the background covers most of it
  // and flakes the rest.
  bool WaitForSnowfall(xtest::Child& child, Window window, std::uint32_t background, xtest::Picture* picture) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstFrameMilliseconds);
    std::string error;
    while (std::chrono::steady_clock::now() < deadline && child.Running()) {
      if (xtest::Capture(window, picture, &error) && Snowfall(*picture, background)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no snowfall over 0x" << std::hex << background << " (last capture: " << error << ")\n"
                  << child.Output();
    return false;
  }

  static bool Snowfall(const xtest::Picture& picture, std::uint32_t background) {
    return xtest::ShareNear(picture, background, 6) > 0.5 && xtest::ShareAway(picture, background, 40) > 0.002;
  }

  // Two captures a moment apart differ: the flakes fall.
  void ExpectItMoves(Window window, std::uint32_t background, const xtest::Picture& first) {
    xtest::Picture later;
    double changed = 0.0;
    for (int attempt = 0; attempt < 20 && changed <= 0.001; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      std::string error;
      ASSERT_TRUE(xtest::Capture(window, &later, &error)) << error;
      changed = xtest::ShareChanged(first, later);
    }
    EXPECT_GT(changed, 0.001);
    EXPECT_TRUE(Snowfall(later, background));
  }

  // Asks the run to end with `signal`: it cleans up (a drawing thread that
  // does not stop makes it exit 1) and then dies of that signal, as a
  // locker expects of a hack it stops.
  static void ExpectCleanEnd(xtest::Child& child, int signal) {
    const auto start = std::chrono::steady_clock::now();
    child.Signal(signal);
    int status = -1;
    child.Wait(kEndMilliseconds, &status);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(status, -signal) << "still running, exited or killed otherwise (" << status << ") after " << took.count()
                               << " ms\n"
                               << child.Output();
    RecordProperty("end_ms_after_signal_" + std::to_string(signal), static_cast<int>(took.count()));
  }

  Display* display_ = nullptr;
  std::vector<Window> windows_;
  ScratchDir config_{"frostel-x11"};
};

TEST_F(Frostel, OwnWindowShowsAMovingSnowfallThatFollowsItsSizeAndSigtermEndsItCleanly) {
  xtest::Child child;
  ASSERT_TRUE(Start(child, {"-geometry", "320x240+0+0"}));
  const Window window = FindWindowOf(child.Pid(), kFirstFrameMilliseconds);
  ASSERT_NE(window, 0u) << child.Output();
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(display_, window, &hint));
  EXPECT_STREQ(hint.res_name, "frostel");
  EXPECT_STREQ(hint.res_class, "Frostel");
  XFree(hint.res_name);
  XFree(hint.res_class);

  xtest::Picture first;
  ASSERT_TRUE(WaitForSnowfall(child, window, kDefaultBackground, &first));
  EXPECT_EQ(first.width, 320);
  EXPECT_EQ(first.height, 240);
  ExpectItMoves(window, kDefaultBackground, first);

  // Made larger (as a window manager would), it draws flakes in the part
  // that is new as well: the drawing follows the window's size.
  XResizeWindow(display_, window, 480, 360);
  XSync(display_, False);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstFrameMilliseconds);
  double newPartFlakes = 0.0;
  xtest::Picture larger;
  while (std::chrono::steady_clock::now() < deadline && newPartFlakes <= 0.002) {
    std::string error;
    if (xtest::Capture(window, &larger, &error) && larger.width == 480 && larger.height == 360) {
      xtest::Picture strip;  // x from 320 on: outside the first size
      strip.width = 160;
      strip.height = 360;
      for (int y = 0; y < 360; ++y) {
        for (int x = 320; x < 480; ++x) strip.pixels.push_back(larger.At(x, y));
      }
      newPartFlakes = xtest::ShareAway(strip, kDefaultBackground, 40);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_GT(newPartFlakes, 0.002);
  EXPECT_TRUE(Snowfall(larger, kDefaultBackground));

  ExpectCleanEnd(child, SIGTERM);
  EXPECT_FALSE(WindowExists(window));
  EXPECT_EQ(child.Output().find("did not stop"), std::string::npos) << child.Output();
}

TEST_F(Frostel, DrawsIntoTheWindowItIsGiven) {
  struct Case {
    const char* how;
    bool environment;
    bool hex;
  };
  const Case cases[] = {{"-window-id in hex", false, true},
                        {"-window-id in decimal", false, false},
                        {"XSCREENSAVER_WINDOW", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const Window window = MakeWindow(300, 200, 256, 192);
    char id[32];
    std::snprintf(id, sizeof(id), c.hex ? "0x%lx" : "%lu", window);
    xtest::Child child;
    if (c.environment) {
      ASSERT_TRUE(Start(child, {"-root"}, {{"XSCREENSAVER_WINDOW", id}}));
    } else {
      ASSERT_TRUE(Start(child, {"-window-id", id}));
    }
    xtest::Picture first;
    ASSERT_TRUE(WaitForSnowfall(child, window, kDefaultBackground, &first));
    ExpectItMoves(window, kDefaultBackground, first);
    EXPECT_EQ(FindWindowOf(child.Pid(), 0), 0u);  // no window of its own
    ExpectCleanEnd(child, SIGTERM);
    EXPECT_TRUE(WindowExists(window));  // the window stays with its owner
    XDestroyWindow(display_, window);
    windows_.pop_back();
  }
}

TEST_F(Frostel, DrawsOnTheRootWindowAndSigintEndsIt) {
  xtest::Child child;
  ASSERT_TRUE(Start(child, {"-root"}));
  xtest::Picture first;
  ASSERT_TRUE(WaitForSnowfall(child, 0, kDefaultBackground, &first));
  EXPECT_EQ(first.width, kScreenWidth);
  EXPECT_EQ(first.height, kScreenHeight);
  ExpectItMoves(0, kDefaultBackground, first);
  ExpectCleanEnd(child, SIGINT);
}

// What frostel's context has, as the context tells it from inside the
// process (context_report.c, preloaded), once it has drawn a frame; the
// llvmpipe rasteriser threads it runs, from /proc.
struct ContextReport {
  std::map<std::string, std::string> values;
  int rasteriserThreads = -1;
};

bool ReadReport(xtest::Child& child, const std::string& path, ContextReport* report) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstFrameMilliseconds);
  std::string text;
  while (std::chrono::steady_clock::now() < deadline && child.Running()) {
    text = xtest::ReadFile(path);
    if (!text.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (text.empty()) return false;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    const std::size_t space = line.find(' ');
    if (space != std::string::npos) report->values[line.substr(0, space)] = line.substr(space + 1);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  report->rasteriserThreads = 0;
  const std::string tasks = "/proc/" + std::to_string(child.Pid()) + "/task";
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      if (xtest::ReadFile(tasks + "/" + entry->d_name + "/comm").rfind("llvmpipe-", 0) == 0) {
        ++report->rasteriserThreads;
      }
    }
    closedir(dir);
  }
  return true;
}

// On this Xvfb the renderer is llvmpipe: by default (Automatic) the context
// is single-sampled and has no stencil in frostel's own window; "-smooth-edges
// on" still gets samples. With LP_NUM_THREADS unset frostel sets the thread
// count for the frame it draws, as the rule gives it for this machine's
// processors; a value the user set is kept as it is.
TEST_F(Frostel, OnLlvmpipeTheDefaultRunIsSingleSampledWithFewRasteriserThreads) {
  const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  // The child inherits this process's affinity (taskset): it counts the same.
  const int cores = platform::UsableProcessors();
  struct Case {
    std::vector<std::string> args;
    const char* threadsSet;  // "": unset
    const char* samples;
    const char* stencil;
    render::FrameWork frame;  // what frostel draws, for the rule's count when unset
  };
  const Case cases[] = {
      // The defaults draw the lean frame, which needs fewer threads.
      {{"-geometry", "1920x1080"}, "", "0", "0", {1920, 1080, 1, 3, 3, true}},
      {{"-geometry", "1920x1080", "-flake-appearance", "classic"}, "", "0", "0", {1920, 1080, 1, 3, 3, false}},
      // Samples asked for count: 1280 x 720 x 4 takes the threads of a larger frame.
      {{"-geometry", "1280x720", "-smooth-edges", "on"}, "", "4", "0", {1280, 720, 4, 3, 3, true}},
      {{"-geometry", "1280x720", "-smooth-edges", "off"}, "", "0", "0", {1280, 720, 1, 3, 3, true}},
      {{"-geometry", "320x200"}, "", "0", "0", {320, 200, 1, 3, 3, true}},
      {{"-root"}, "", "0", "8", {kScreenWidth, kScreenHeight, 1, 3, 3, true}},
      {{"-geometry", "1280x720"}, "3", "0", "0", {}},
      {{"-root"}, "5", "0", "8", {}},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    SCOPED_TRACE(what + "LP_NUM_THREADS=" + (c.threadsSet[0] ? c.threadsSet : "(unset)") + ", " +
                 std::to_string(cores) + " processors");
    const std::string threadsSeen =
        c.threadsSet[0] ? c.threadsSet : std::to_string(render::LlvmpipeThreadsFor(c.frame, cores));
    const std::string report = config_.Path() + "/context.txt";
    std::remove(report.c_str());
    xtest::Child child;
    ASSERT_TRUE(Start(child, c.args,
                      {{"LD_PRELOAD", FROSTEL_CONTEXT_REPORT_LIBRARY},
                       {"FROSTEL_CONTEXT_REPORT", report},
                       {"LP_NUM_THREADS", c.threadsSet},
                       // A sanitizer build's runtime then loads after the preloaded library.
                       {"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"}}));
    ContextReport got;
    ASSERT_TRUE(ReadReport(child, report, &got)) << child.Output();
    EXPECT_NE(got.values["renderer"].find("llvmpipe"), std::string::npos) << got.values["renderer"];
    EXPECT_EQ(got.values["samples"], c.samples);
    EXPECT_EQ(got.values["stencil"], c.stencil);
    EXPECT_EQ(got.values["LP_NUM_THREADS"], threadsSeen);
    EXPECT_EQ(std::to_string(got.rasteriserThreads), threadsSeen);
    ExpectCleanEnd(child, SIGTERM);
  }
}

// The part of a capture in a rectangle.
xtest::Picture Crop(const xtest::Picture& p, int x, int y, int width, int height) {
  xtest::Picture out;
  out.width = width;
  out.height = height;
  for (int row = y; row < y + height; ++row) {
    out.pixels.insert(out.pixels.end(), p.pixels.begin() + static_cast<std::ptrdiff_t>(row) * p.width + x,
                      p.pixels.begin() + static_cast<std::ptrdiff_t>(row) * p.width + x + width);
  }
  return out;
}

// A root window over two monitors: a nested X server whose two X screens,
// 320x240 and 240x180, Xinerama joins side by side into a 560x240 root (its
// XRandR sees only the first screen). By default each monitor shows a
// snowfall of its own; "Primary only" leaves the second black. The root's
// 240x60 corner below the second monitor belongs to no screen and is not
// looked at.
TEST_F(Frostel, OnTheRootWindowEveryMonitorGetsItsScene) {
  xtest::PrivateDisplay nested;
  if (!nested.StartNested({"320x240", "240x180"})) GTEST_SKIP() << "no Xephyr";
  struct Case {
    std::vector<std::string> args;
    bool secondBlack;
  };
  for (const Case& c : {Case{{"-root"}, false}, Case{{"-root", "-monitors", "primary-only"}, true}}) {
    SCOPED_TRACE(c.args.back());
    xtest::Child child;
    ASSERT_TRUE(Start(child, c.args, {{"DISPLAY", nested.Name()}}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstFrameMilliseconds);
    bool shown = false;
    xtest::Picture root, first, second;
    std::string error;
    while (!shown && std::chrono::steady_clock::now() < deadline && child.Running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!xtest::Capture(0, &root, &error, nested.Name()) || root.width != 560 || root.height != 240) continue;
      first = Crop(root, 0, 0, 320, 240);
      second = Crop(root, 320, 0, 240, 180);
      shown = Snowfall(first, kDefaultBackground) &&
              (c.secondBlack ? xtest::ShareNear(second, 0x000000u, 2) > 0.999 : Snowfall(second, kDefaultBackground));
    }
    EXPECT_TRUE(shown) << "root " << root.width << "x" << root.height << " " << error << "\n" << child.Output();
    ExpectCleanEnd(child, SIGTERM);
  }
  nested.Stop();
}

// Pixels of the frame-rate counter's red in the bottom-left corner.
int CounterPixels(const xtest::Picture& p) {
  int red = 0;
  for (int y = p.height - 40; y < p.height; ++y) {
    for (int x = 0; x < 120 && x < p.width; ++x) {
      const std::uint32_t c = p.At(x, y);
      const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 0xFF), b = static_cast<int>(c & 0xFF);
      if (r > g + 60 && r > b + 60) ++red;
    }
  }
  return red;
}

// A second XRandR monitor on the display, as a mirrored or cloned output
// shows; deleted again by the destructor (the test's server runs with
// -noreset, so it would outlive the connection).
class AddedMonitor {
 public:
  AddedMonitor(const std::string& display, int x, int y, int width, int height)
      : display_(XOpenDisplay(display.c_str())) {
    if (!display_) return;
    name_ = XInternAtom(display_, "FROSTEL-MIRROR", False);
    XRRMonitorInfo* m = XRRAllocateMonitor(display_, 0);
    if (!m) return;
    m->name = name_;
    m->x = x;
    m->y = y;
    m->width = width;
    m->height = height;
    m->mwidth = width / 4;
    m->mheight = height / 4;
    XRRSetMonitor(display_, DefaultRootWindow(display_), m);
    XRRFreeMonitors(m);
    XSync(display_, False);
  }
  ~AddedMonitor() {
    if (!display_) return;
    XRRDeleteMonitor(display_, DefaultRootWindow(display_), name_);
    XSync(display_, False);
    XCloseDisplay(display_);
  }
  // Monitors the server reports now.
  int Count() {
    if (!display_) return 0;
    int count = 0;
    XRRMonitorInfo* listed = XRRGetMonitors(display_, DefaultRootWindow(display_), True, &count);
    if (listed) XRRFreeMonitors(listed);
    return count;
  }

 private:
  Display* display_;
  Atom name_ = 0;
};

// Mirrored monitors as XRandR (and the Xinerama that the X server answers
// from XRandR's monitors) report them: a second monitor with the screen's
// own rectangle. They are one monitor: "Primary only" shows the snowfall,
// not black, and the counter is there in every mode; so with a monitor
// wholly inside the screen.
TEST_F(Frostel, OnTheRootWindowMirroredMonitorsAreOne) {
  struct Case {
    const char* what;
    int x, y, width, height;
    const char* mode;
  };
  const Case cases[] = {
      {"a mirror, primary only", 0, 0, kScreenWidth, kScreenHeight, "primary-only"},
      {"a mirror, each monitor", 0, 0, kScreenWidth, kScreenHeight, "each"},
      {"a mirror, span", 0, 0, kScreenWidth, kScreenHeight, "span"},
      {"one inside the screen, primary only", 100, 80, 320, 240, "primary-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddedMonitor mirror(gDisplay.Name(), c.x, c.y, c.width, c.height);
    ASSERT_EQ(mirror.Count(), 2) << "the X server shows two monitors";
    xtest::Child child;
    ASSERT_TRUE(Start(child, {"-root", "-monitors", c.mode, "-fps"}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstFrameMilliseconds);
    xtest::Picture picture;
    int counter = 0;
    bool snowfall = false;
    while (!(snowfall && counter > 20) && std::chrono::steady_clock::now() < deadline && child.Running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::string error;
      if (!xtest::Capture(0, &picture, &error)) continue;
      snowfall = Snowfall(picture, kDefaultBackground);
      counter = CounterPixels(picture);
    }
    EXPECT_TRUE(snowfall) << "black share " << xtest::ShareNear(picture, 0x000000u, 2) << "\n" << child.Output();
    EXPECT_GT(counter, 20) << "the counter";
    ExpectCleanEnd(child, SIGTERM);
  }
}

TEST_F(Frostel, AKeyPressOrTheCloseRequestEndsItsOwnWindow) {
  for (const bool key : {true, false}) {
    SCOPED_TRACE(key ? "key press" : "WM_DELETE_WINDOW");
    xtest::Child child;
    ASSERT_TRUE(Start(child, {"-geometry", "160x120+0+0"}));
    const Window window = FindWindowOf(child.Pid(), kFirstFrameMilliseconds);
    ASSERT_NE(window, 0u) << child.Output();
    xtest::Picture first;
    ASSERT_TRUE(WaitForSnowfall(child, window, kDefaultBackground, &first));
    if (key) {
      // A real key press (XTEST) with the pointer over the window, which has
      // the focus while no window manager runs.
      ASSERT_EQ(xtest::Run({"xdotool", "mousemove", "--window", std::to_string(window), "20", "20", "key", "a"}), 0);
    } else {
      // What a window manager sends when the user closes the window.
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display_, window, False, NoEventMask, &event);
      XFlush(display_);
    }
    int status = -1;
    EXPECT_TRUE(child.Wait(kEndMilliseconds, &status)) << child.Output();
    EXPECT_EQ(status, 0) << child.Output();
  }
}

TEST_F(Frostel, TheGivenWindowGoingAwayEndsTheRun) {
  const Window window = MakeWindow(0, 0, 128, 96);
  xtest::Child child;
  ASSERT_TRUE(Start(child, {"-window-id", std::to_string(window)}));
  xtest::Picture first;
  ASSERT_TRUE(WaitForSnowfall(child, window, kDefaultBackground, &first));
  XDestroyWindow(display_, window);
  windows_.clear();
  XSync(display_, False);
  int status = -1;
  EXPECT_TRUE(child.Wait(kEndMilliseconds, &status)) << child.Output();
  EXPECT_EQ(status, 0) << child.Output();
}

TEST_F(Frostel, TheSettingsFileIsWhatIsDrawnAndOptionsChangeOneRun) {
  // Red from the file.
  const std::string red = "000_100=100\n000_101=0\n000_102=0\n";
  WriteSettings(red);
  const Window window = MakeWindow(0, 0, 200, 150);
  {
    xtest::Child child;
    ASSERT_TRUE(Start(child, {"-window-id", std::to_string(window)}));
    xtest::Picture picture;
    ASSERT_TRUE(WaitForSnowfall(child, window, 0xFF0000u, &picture));
    ExpectCleanEnd(child, SIGTERM);
  }
  // Green for one run only: the file is left as it was.
  {
    xtest::Child child;
    ASSERT_TRUE(Start(child, {"-window-id", std::to_string(window), "--background-color=#00ff00"}));
    xtest::Picture picture;
    ASSERT_TRUE(WaitForSnowfall(child, window, 0x00FF00u, &picture));
    ExpectCleanEnd(child, SIGTERM);
    EXPECT_EQ(xtest::ReadFile(SettingsFile()), red);
  }
  // No flakes of either kind from the file: nothing but the background.
  WriteSettings(red + "000_104=0\n000_105=0\n");
  {
    xtest::Child child;
    ASSERT_TRUE(Start(child, {"-window-id", std::to_string(window)}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstFrameMilliseconds);
    xtest::Picture picture;
    double bare = 0.0;
    while (std::chrono::steady_clock::now() < deadline && bare < 0.999) {
      std::string error;
      if (xtest::Capture(window, &picture, &error)) bare = xtest::ShareNear(picture, 0xFF0000u, 6);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A few frames later it is still bare.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string error;
    ASSERT_TRUE(xtest::Capture(window, &picture, &error)) << error;
    EXPECT_EQ(xtest::ShareNear(picture, 0xFF0000u, 6), 1.0) << child.Output();
    ExpectCleanEnd(child, SIGTERM);
  }
}

TEST_F(Frostel, SaveStoresTheOptionsForLaterRuns) {
  std::string output;
  xtest::Child save;
  ASSERT_TRUE(Start(save,
                    {"--save", "--speed", "fast", "--background-color", "0,0,1", "-small-flakes", "a-lot", "-fps"},
                    {{"DISPLAY", ""}}));  // storing needs no display
  int status = -1;
  ASSERT_TRUE(save.Wait(kEndMilliseconds, &status));
  EXPECT_EQ(status, 0) << save.Output();
  EXPECT_NE(save.Output().find(SettingsFile()), std::string::npos) << save.Output();
  const std::string stored = xtest::ReadFile(SettingsFile());
  for (const char* line :
       {"000_001=1\n", "000_100=0\n", "000_101=0\n", "000_102=100\n", "000_103=3\n", "000_104=3\n", "000_105=4\n"}) {
    EXPECT_NE(stored.find(line), std::string::npos) << line << "in\n" << stored;
  }

  xtest::Child print;
  ASSERT_TRUE(Start(print, {"--print-settings"}));
  ASSERT_TRUE(print.Wait(kEndMilliseconds, &status));
  EXPECT_EQ(status, 0);
  const std::string printed = print.Output();
  EXPECT_NE(printed.find("speed: Fast (3)"), std::string::npos) << printed;
  EXPECT_NE(printed.find("small white snowflakes: A lot (4)"), std::string::npos) << printed;
  EXPECT_NE(printed.find("background color: 0.00,0.00,1.00"), std::string::npos) << printed;
  EXPECT_NE(printed.find("show framerate: show"), std::string::npos) << printed;

  // Blue from the stored settings is what a plain run draws.
  const Window window = MakeWindow(0, 0, 160, 120);
  xtest::Child run;
  ASSERT_TRUE(Start(run, {"-window-id", std::to_string(window)}));
  xtest::Picture picture;
  ASSERT_TRUE(WaitForSnowfall(run, window, 0x0000FFu, &picture));
  ExpectCleanEnd(run, SIGTERM);

  // Where nothing can be stored, -save says so and fails.
  xtest::Child cannot;
  ASSERT_TRUE(Start(cannot, {"--save"}, {{"XDG_CONFIG_HOME", "/proc/frostel-test"}}));
  ASSERT_TRUE(cannot.Wait(kEndMilliseconds, &status));
  EXPECT_EQ(status, 1);
  EXPECT_NE(cannot.Output().find("could not store the settings"), std::string::npos) << cannot.Output();
}

// A run stores only what it changed, and a run of frostel changes nothing:
// from every starting state the file is byte for byte what it was, and no
// file appears where there was none.
TEST_F(Frostel, ARunLeavesTheSettingsFileByteForByte) {
  const std::uint32_t sky = xtest::Rgb(0.8f, 0.9f, 1.0f);
  const struct {
    const char* what;
    const char* content;  // null: no file
    std::uint32_t background;
  } states[] = {
      {"no file", nullptr, sky},
      {"an empty file", "", sky},
      {"complete",
       "000_000=1\n000_001=0\n000_002=1\n000_003=100\n000_004=\"Current Resolution\"\n000_005=0\n000_006=0\n"
       "000_007=4\n000_100=80\n000_101=90\n000_102=100\n000_103=2\n000_104=3\n000_105=3\n000_106=0\n",
       sky},
      {"partial", "# mine\n000_100=20\r\n000_101=40\r\n", xtest::Rgb(0.2f, 0.4f, 1.0f)},
      {"wrong-typed", "000_100=\"0.5\"\n000_103=\"4\"\n000_004=640\n000_005=\"60\"\n", sky},
      {"out of range", "000_005=1001\n000_006=3\n000_007=17\n000_106=2\n000_103=99\n000_000=7", sky},
      {"as people write", "\xEF\xBB\xBF# mine\n\n  000_102 = 100  \r\nsomebody_else=7\njust words\n000_101=90", sky},
  };
  const Window window = MakeWindow(0, 0, 160, 120);
  for (const auto& state : states) {
    SCOPED_TRACE(state.what);
    xtest::Run({"rm", "-rf", config_.Path() + "/frostel"});
    if (state.content) WriteSettings(state.content);
    xtest::Child child;
    ASSERT_TRUE(Start(child, {"-window-id", std::to_string(window)}));
    xtest::Picture picture;
    ASSERT_TRUE(WaitForSnowfall(child, window, state.background, &picture));
    ExpectCleanEnd(child, SIGTERM);
    if (state.content) {
      EXPECT_TRUE(xtest::ReadFile(SettingsFile()) == state.content) << xtest::ReadFile(SettingsFile());
    } else {
      EXPECT_NE(access((config_.Path() + "/frostel").c_str(), F_OK), 0) << "a folder appeared";
    }
  }
}

// -save stores the options given and keeps what it did not change as it was
// written, numbers it does not take included (a newer version may have
// written them).
TEST_F(Frostel, SaveKeepsStoredValuesItRefusedAndNobodyChanged) {
  WriteSettings("# mine\n000_005=1001\n000_006=3\n000_007=17\n000_106=2\n000_103=4\n");
  xtest::Child save;
  ASSERT_TRUE(Start(save, {"-save", "-speed", "1"}, {{"DISPLAY", ""}}));
  int status = -1;
  ASSERT_TRUE(save.Wait(kEndMilliseconds, &status));
  EXPECT_EQ(status, 0) << save.Output();
  const std::string stored = xtest::ReadFile(SettingsFile());
  const std::string kept = "# mine\n000_005=1001\n000_006=3\n000_007=17\n000_106=2\n000_103=1\n";
  EXPECT_EQ(stored.compare(0, kept.size(), kept), 0) << stored;
  EXPECT_NE(stored.find("000_104=3\n"), std::string::npos) << stored;
}

// A line frostel cannot read is named once, for a -save as for a run, and
// the save's value takes its place.
TEST_F(Frostel, ALineItCannotReadIsNamedOnceAndASaveReplacesIt) {
  for (const char* args : {"-print-settings", "-save"}) {
    SCOPED_TRACE(args);
    WriteSettings("# mine\n000_103=0x1\n000_104=1\n");
    xtest::Child child;
    ASSERT_TRUE(Start(child, {args, "-speed", "fast"}, {{"DISPLAY", ""}}));
    int status = -1;
    ASSERT_TRUE(child.Wait(kEndMilliseconds, &status));
    EXPECT_EQ(status, 0) << child.Output();
    const std::string output = child.Output();
    const std::string warning = "frostel: " + SettingsFile() + " line 2: \"000_103=0x1\" is no setting";
    const std::size_t first = output.find(warning);
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(warning, first + 1), std::string::npos) << "named twice:\n" << output;
  }
  const std::string stored = xtest::ReadFile(SettingsFile());
  EXPECT_EQ(stored.rfind("# mine\n000_103=3\n000_104=1\n", 0), 0u) << stored;
}

TEST_F(Frostel, ASaveOverAFileItCannotReadFailsAndLeavesItAsItWas) {
  // Root reads any file: the runs go as nobody then, through setpriv.
  std::vector<std::string> asUser;
  if (geteuid() == 0) {
    if (xtest::Run({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "true"}) != 0) {
      GTEST_SKIP() << "setpriv cannot run a program as nobody here";
    }
    asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  const std::string stored = "# mine\n000_103=4\n";
  WriteSettings(stored);
  if (geteuid() == 0) {
    for (const std::string& path : {config_.Path(), config_.Path() + "/frostel", SettingsFile()}) {
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0) << path;
    }
  }
  ASSERT_EQ(chmod(SettingsFile().c_str(), 0), 0);
  auto run = [&](const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> all = asUser;
    all.push_back(FROSTEL_PROGRAM);
    all.insert(all.end(), args.begin(), args.end());
    xtest::Child child;
    int status = -1;
    EXPECT_TRUE(child.Start(all, Environment({{"DISPLAY", ""}})));
    EXPECT_TRUE(child.Wait(kEndMilliseconds, &status)) << child.Output();
    *output = child.Output();
    return status;
  };

  std::string output;
  EXPECT_EQ(run({"-save", "-speed", "slow"}, &output), 1) << output;
  EXPECT_NE(output.find("could not store the settings: cannot read " + SettingsFile() + ": Permission denied"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("settings stored"), std::string::npos) << output;
  struct stat st {};
  ASSERT_EQ(stat(SettingsFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0u);
  ASSERT_EQ(chmod(SettingsFile().c_str(), 0600), 0);
  EXPECT_EQ(xtest::ReadFile(SettingsFile()), stored);
  ASSERT_EQ(chmod(SettingsFile().c_str(), 0), 0);

  // A run says why it shows the defaults.
  EXPECT_EQ(run({"-print-settings"}, &output), 0) << output;
  EXPECT_NE(output.find("cannot read " + SettingsFile() + ": Permission denied; the defaults are used"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("speed: Normal (2)"), std::string::npos) << output;
}

// On a server without GLX no context can be made: frostel says which step
// failed, keeps its window as a run without a context does, and still ends
// by the signal that stops it.
TEST_F(Frostel, WithoutGlxItNamesTheContextStepThatFailed) {
  xtest::PrivateDisplay noGlx;
  const bool started = noGlx.Start(kScreenWidth, kScreenHeight, {"-extension", "GLX"});
  // Start points DISPLAY at the new server; the other tests use gDisplay.
  setenv("DISPLAY", gDisplay.Name().c_str(), 1);
  if (!started || noGlx.Name() == gDisplay.Name()) GTEST_SKIP() << "no second Xvfb";
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"-root"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    xtest::Child child;
    ASSERT_TRUE(Start(child, args, {{"DISPLAY", noGlx.Name()}}));
    const std::string expected = "frostel: no OpenGL context on the window (no pixel format with OpenGL)\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstFrameMilliseconds);
    while (child.Output().find(expected) == std::string::npos && child.Running() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(child.Output().find(expected), std::string::npos) << "waited for the failed step on stderr; output:\n"
                                                                << child.Output();
    ExpectCleanEnd(child, SIGTERM);
  }
  noGlx.Stop();
}

TEST_F(Frostel, MistakesEndItWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"--help"}, {}, 0, "Usage:"},
      {{"-version"}, {}, 0, "frostel " FROSTEL_VERSION "\n"},
      {{"-speed", "warp"}, {}, 2, "no speed: 'warp'"},
      {{"-frobnicate"}, {}, 2, "unknown option '-frobnicate'"},
      {{"-window-id", "0x1ffffff0"}, {}, 1, "no window 0x1ffffff0"},
      {{}, {{"DISPLAY", ""}}, 1, "cannot open display"},
      {{"-delay", "2000000"}, {}, 2, "no delay: '2000000' (0-1000000 microseconds between frames"},
      {{"-print-settings"},
       {{"XDG_CONFIG_HOME", ""}, {"HOME", "relative"}},
       0,
       "settings file: (none: HOME (relative) is a relative path, not an absolute one, and XDG_CONFIG_HOME is not "
       "set)"},
      {{"-save"},
       {{"XDG_CONFIG_HOME", ""}, {"HOME", "relative"}},
       1,
       "could not store the settings: no place for the settings: HOME (relative) is a relative path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    xtest::Child child;
    ASSERT_TRUE(Start(child, c.args, c.environment));
    int status = -1;
    ASSERT_TRUE(child.Wait(kEndMilliseconds, &status)) << child.Output();
    EXPECT_EQ(status, c.status) << child.Output();
    EXPECT_NE(child.Output().find(c.message), std::string::npos) << child.Output();
  }
}

}  // namespace
