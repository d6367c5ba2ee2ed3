// frostel: the snowfall on X11, standalone or as a hack that an
// XScreenSaver-compatible locker runs.
//
//   main thread                          drawing thread (BasicScreenSaver)
//   block SIGINT/SIGTERM/SIGHUP
//   XInitThreads
//   settings: load, then the options
//   open the display, find or make the window
//   llvmpipe: its thread count set
//   StartDrawing(&target) ----------->   Initialize: GLX context on the window
//                                        (a step that fails named on stderr)
//   events and signals until one ends    RenderFrame, Present, RenderFrame ...
//   the run; the window unmapped or      (paced to the display's refresh;
//   covered, or the display off: pause   waiting while paused)
//   clear running, wait for the thread   Shutdown: context released
//   StopDrawing
//   close the window and the display; exit 0, or after a signal end by
//   that signal (its default action)
//
// Every GLX call happens on the drawing thread, through a connection of its
// own (render/glx); this thread's connection only makes the window and reads
// its events. (Before the drawing thread starts, one short-lived connection
// asks which renderer the display has.)
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/rasteriser_threads.h"
#include "host/settings_io.h"
#include "platform/clock.h"
#include "platform/posix/stop_signals.h"
#include "render/glx/display_loss.h"
#include "render/glx/glx_context.h"
#include "render/renderer_rule.h"
#include "snow/snow_saver.h"
#include "x11/options.h"
#include "x11/visibility.h"
#include "x11/root_monitors.h"
#include "render/gl_device.h"

// After our headers: Xlib's macros (None, True, Bool, Status) would clash
// with names in them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <memory>

namespace {

// After the stop is asked for, the drawing thread finishes its frame, or
// its Initialize, and releases the context. StopDrawing alone allows one
// second, then cancels the thread; Initialize can take longer than that on
// a software renderer, so the thread is given this long first.
constexpr int kDrawThreadGraceMilliseconds = 10000;

int Fail(const std::string& message) {
  std::fprintf(stderr, "frostel: %s\n", message.c_str());
  return 1;
}

unsigned long PixelFor(Display* display, int screen, const Vec3& color) {
  auto channel = [](float v) {
    const float clamped = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<unsigned short>(clamped * 65535.0f + 0.5f);
  };
  XColor wanted{};
  wanted.red = channel(color.x);
  wanted.green = channel(color.y);
  wanted.blue = channel(color.z);
  wanted.flags = DoRed | DoGreen | DoBlue;
  if (XAllocColor(display, DefaultColormap(display, screen), &wanted)) return wanted.pixel;
  return BlackPixel(display, screen);
}

// Our own top-level window, in the background colour until the first frame.
Window MakeOwnWindow(Display* display, const x11::HostOptions& options, const Vec3& background, int argc, char** argv,
                     Atom deleteWindow) {
  const int screen = DefaultScreen(display);
  const x11::WindowGeometry& g = options.geometry;
  XSetWindowAttributes set{};
  set.background_pixel = PixelFor(display, screen, background);
  set.border_pixel = BlackPixel(display, screen);
  set.event_mask = KeyPressMask | StructureNotifyMask;
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), g.x, g.y, g.width, g.height, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWBackPixel | CWBorderPixel | CWEventMask, &set);
  if (!window) return 0;

  XSizeHints* size = XAllocSizeHints();
  XWMHints* hints = XAllocWMHints();
  XClassHint* classHint = XAllocClassHint();
  char title[] = "Frostel";
  char instance[] = "frostel";
  XTextProperty name{};
  char* titlePointer = title;
  XStringListToTextProperty(&titlePointer, 1, &name);
  if (size) {
    size->flags = (g.positionGiven ? USPosition : PPosition) | (g.sizeGiven ? USSize : PSize);
    size->x = g.x;
    size->y = g.y;
    size->width = static_cast<int>(g.width);
    size->height = static_cast<int>(g.height);
  }
  if (hints) {
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = NormalState;
  }
  if (classHint) {
    classHint->res_name = instance;
    classHint->res_class = title;
  }
  XSetWMProperties(display, window, &name, &name, argv, argc, size, hints, classHint);
  if (name.value) XFree(name.value);
  if (size) XFree(size);
  if (hints) XFree(hints);
  if (classHint) XFree(classHint);

  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
  const long pid = static_cast<long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  Atom protocols[] = {deleteWindow};
  XSetWMProtocols(display, window, protocols, 1);
  XMapWindow(display, window);
  return window;
}

// The GLX kind, telling the user which step failed when a context cannot
// be made. The drawing thread goes on without one (the window keeps its
// background, the run still ends as asked), so this line on stderr is the
// only sign of why nothing is drawn. It runs on the drawing thread, which
// makes the context; stdio locks each line.
class ReportingGlxKind final : public render::GLContextKind {
 public:
  ResultCode Create(void* window, std::uint8_t depthBits, render::GLContextHandles& out) override {
    return Reported(glx_.Create(window, depthBits, out));
  }
  ResultCode CreateMultisampled(void* window, std::uint8_t depthBits, int samples,
                                render::GLContextHandles& out) override {
    return Reported(glx_.CreateMultisampled(window, depthBits, samples, out));
  }
  ResultCode CreateMultisampledIfAccelerated(void* window, std::uint8_t depthBits, int samples,
                                             render::GLContextHandles& out) override {
    return Reported(glx_.CreateMultisampledIfAccelerated(window, depthBits, samples, out));
  }
  void ClientSize(void* window, std::int32_t& width, std::int32_t& height) override {
    glx_.ClientSize(window, width, height);
  }
  void Swap(void* window, void* deviceContext) override { glx_.Swap(window, deviceContext); }
  void Release(void* window, void* deviceContext, void* glContext) override {
    glx_.Release(window, deviceContext, glContext);
  }
  bool SetSwapInterval(void* window, void* deviceContext, int interval) override {
    return glx_.SetSwapInterval(window, deviceContext, interval);
  }
  render::ProcLoader EntryPoints() override { return glx_.EntryPoints(); }
  double RefreshRate(void* window, void* deviceContext) override { return glx_.RefreshRate(window, deviceContext); }

 private:
  static ResultCode Reported(ResultCode created) {
    // A display that went away is reported once, by the display-loss path.
    if (Failed(created) && !render::DisplayLost()) {
      std::fprintf(stderr, "frostel: no OpenGL context on the window (%s)\n", ResultText(created).c_str());
    }
    return created;
  }

  render::GLContextKind& glx_ = render::GlxKind();
};

ReportingGlxKind& ReportingKind() {
  static ReportingGlxKind kind;
  return kind;
}

// Where the display's renderer is llvmpipe and LP_NUM_THREADS is unset: the
// thread count for the frames the saver will draw (host/rasteriser_threads.h).
// llvmpipe reads the variable when Mesa makes its screen for a connection,
// so this comes before the drawing thread opens its own; no other thread
// runs yet to read the environment meanwhile.
void ChooseRasteriserThreads(const char* displayName, int width, int height, SnowSaver& saver) {
  if (std::getenv("LP_NUM_THREADS")) return;
  render::RendererFacts facts;
  if (!render::QueryGlxRenderer(displayName, facts)) return;
  const int threads = hostkit::RasteriserThreadsToSet(nullptr, facts, saver, width, height);
  if (threads >= 0) setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

// Runs until a signal, a key press in our window, the window manager's close
// request, or the destruction of the window we draw into. Meanwhile pauses
// the drawing while nobody can see it. Returns the signal that ended the
// run, or 0.
int RunEvents(Display* display, int signals, Window window, bool ownWindow, Atom protocols, Atom deleteWindow,
              x11::Visibility& visibility, BasicScreenSaver& saver) {
  // Only plain Xlib calls here: a lost server is checked for below.
  const render::ReturnOnDisplayLoss lossChecked;
  double powerCheckedAt = platform::HighResolutionMilliseconds();
  for (;;) {
    // The server gone, noticed here or on the drawing thread's connection.
    if (render::DisplayLost()) return 0;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (visibility.Handle(event)) saver.SetPaused(visibility.Hidden());
      switch (event.type) {
        case KeyPress:
          if (ownWindow && event.xkey.window == window) return 0;
          break;
        case ClientMessage:
          if (ownWindow && event.xclient.window == window && event.xclient.message_type == protocols &&
              event.xclient.format == 32 && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
            return 0;
          }
          break;
        case DestroyNotify:
          if (event.xdestroywindow.window == window) return 0;
          break;
        default: break;
      }
    }
    const int wait = visibility.PollMilliseconds();
    if (wait >= 0 && platform::HighResolutionMilliseconds() - powerCheckedAt >= wait) {
      powerCheckedAt = platform::HighResolutionMilliseconds();
      if (visibility.CheckDisplayPower()) saver.SetPaused(visibility.Hidden());
    }
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {signals, POLLIN, 0}};
    if (poll(fds, 2, wait) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info;
      if (read(signals, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info))) {
        return static_cast<int>(info.ssi_signo);
      }
    }
    if (fds[0].revents & (POLLERR | POLLNVAL)) return 0;
    // POLLIN or POLLHUP: XPending reads what came, or finds the connection
    // lost (render/glx/display_loss.h), checked above from then on.
  }
}

// The display and, when we made it, our window: closed on every way out of
// the run.
struct DisplayCloser {
  Display* display = nullptr;
  Window ownWindow = 0;
  DisplayCloser(const DisplayCloser&) = delete;
  DisplayCloser& operator=(const DisplayCloser&) = delete;
  explicit DisplayCloser(Display* opened) : display(opened) {}
  ~DisplayCloser() {
    if (ownWindow && !render::DisplayLost()) XDestroyWindow(display, ownWindow);
    render::CloseDisplay(display);
  }
};

struct TargetWindow {
  Window window = 0;
  int frameWidth = 0;
  int frameHeight = 0;
};

// Our own window made, or the given (or root) window looked up and the
// saver told what it spans. Returns why not, or an empty string.
std::string FindOrMakeWindow(Display* display, const x11::HostOptions& options, SnowSaver& saver, int argc, char** argv,
                             Atom deleteWindow, TargetWindow& out) {
  out.frameWidth = static_cast<int>(options.geometry.width);
  out.frameHeight = static_cast<int>(options.geometry.height);
  if (options.target == x11::DrawTarget::OwnWindow) {
    out.window = MakeOwnWindow(display, options, saver.BackgroundColor(), argc, argv, deleteWindow);
    return out.window ? std::string() : "cannot create a window";
  }
  out.window = options.target == x11::DrawTarget::RootWindow ? DefaultRootWindow(display)
                                                             : static_cast<Window>(options.windowId);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, out.window, &attributes)) {
    char id[32];
    std::snprintf(id, sizeof(id), "0x%lx", static_cast<unsigned long>(out.window));
    return std::string("no window ") + id + " on display '" + DisplayString(display) + "'";
  }
  // The root window spans every monitor; a locker's window is one monitor
  // already (a locker runs one hack per monitor).
  out.frameWidth = attributes.width;
  out.frameHeight = attributes.height;
  if (options.target == x11::DrawTarget::RootWindow) saver.monitors = x11::RootMonitors(display, out.window);
  // A settings window's preview is paced as the preview on Windows.
  saver.frameRateCeiling =
      x11::FrameRateCeilingFor(options.target, attributes.width, attributes.height, WidthOfScreen(attributes.screen),
                               HeightOfScreen(attributes.screen));
  return std::string();
}

// Starts the drawing thread, runs the events until the run ends and stops
// the thread. Returns the exit status; *endedBy is the signal that ended
// the run, or 0.
int DrawUntilEnd(Display* display, int signals, Window window, bool ownWindow, Atom protocols, Atom deleteWindow,
                 x11::Visibility& visibility, render::X11Window& target, SnowSaver& saver, int* endedBy) {
  saver.SetPaused(visibility.Hidden());
  if (!saver.StartDrawing(&target)) return 1;  // StartDrawing has told the user
  *endedBy = RunEvents(display, signals, window, ownWindow, protocols, deleteWindow, visibility, saver);
  saver.RequestStop();
  for (int waited = 0; waited < kDrawThreadGraceMilliseconds && saver.drawThread.load(); ++waited) {
    platform::SleepMilliseconds(1);
  }
  const bool stoppedInTime = !saver.drawThread.load();
  saver.StopDrawing();
  if (!stoppedInTime) {
    // Its Shutdown may never have run: the context was not released.
    std::fprintf(stderr, "frostel: the drawing thread did not stop within %d ms\n", kDrawThreadGraceMilliseconds);
    return 1;
  }
  return 0;
}

// The snowfall on the display, from opening it to closing it. Returns the
// exit status; *endedBy as DrawUntilEnd.
int RunOnDisplay(const x11::HostOptions& options, SnowSaver& saver, const sigset_t& stopSignals, int argc, char** argv,
                 int* endedBy) {
  Display* display = XOpenDisplay(options.displayName ? options.displayName->c_str() : nullptr);
  if (!display) {
    const char* name = options.displayName ? options.displayName->c_str() : std::getenv("DISPLAY");
    return Fail(std::string("cannot open display '") + (name ? name : "") + "'");
  }
  render::WatchDisplayLoss(display);
  DisplayCloser closer(display);
  render::IgnoreX11Errors();
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

  const bool ownWindow = options.target == x11::DrawTarget::OwnWindow;
  TargetWindow drawTarget;
  const std::string windowError = FindOrMakeWindow(display, options, saver, argc, argv, deleteWindow, drawTarget);
  if (!windowError.empty()) return Fail(windowError);
  const Window window = drawTarget.window;
  if (ownWindow) closer.ownWindow = window;
  // Its owner destroying a given window ends the run (StructureNotifyMask);
  // the root window is watched for the display's power level only.
  const long ownMask = ownWindow ? KeyPressMask | StructureNotifyMask
                                 : (options.target == x11::DrawTarget::GivenWindow ? StructureNotifyMask : 0);
  x11::Visibility visibility(display, window, ownMask, options.target != x11::DrawTarget::RootWindow);
  // The drawing thread's connection must find the window on the server.
  XSync(display, False);

  const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  if (signals < 0) return Fail("cannot wait for signals");

  const std::string displayName = DisplayString(display);
  render::X11Window target;
  target.displayName = displayName.c_str();
  target.window = window;
  target.mayChooseVisual = ownWindow;
  saver.UseDevice(std::make_unique<GLDevice>(&ReportingKind()));
  ChooseRasteriserThreads(target.displayName, drawTarget.frameWidth, drawTarget.frameHeight, saver);

  const int status =
      DrawUntilEnd(display, signals, window, ownWindow, protocols, deleteWindow, visibility, target, saver, endedBy);
  close(signals);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Blocked before any thread exists, so every thread inherits the mask and
  // the signals wait for the event loop's signalfd.
  const sigset_t stopSignals = platform::StopSignals();
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  if (!XInitThreads()) return Fail("Xlib cannot be used from several threads here");

  const x11::ParsedCommandLine parsed = x11::ParseCommandLine(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
  for (const std::string& warning : parsed.warnings) std::fprintf(stderr, "frostel: %s\n", warning.c_str());
  if (!parsed.ok) {
    std::fprintf(stderr, "frostel: %s\nTry '%s --help'.\n", parsed.message.c_str(), argv[0] ? argv[0] : "frostel");
    return 2;
  }
  const x11::HostOptions& options = parsed.options;
  if (options.saver.help) {
    std::fputs(x11::UsageText(argv[0]).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("frostel " FROSTEL_VERSION);
    return 0;
  }

  auto* saver = static_cast<SnowSaver*>(gApplication);
  if (!saver) return Fail("out of memory");
  // Settings file first, then the options over it; -save and
  // -print-settings end here.
  const int settingsStatus = hostkit::RunSettingsCommands("frostel", options.saver, *saver);
  if (settingsStatus >= 0) return settingsStatus;

  // A display that goes away ends the run with one message and status 1,
  // after the drawing thread has stopped; the settings are left alone.
  render::SurviveDisplayLoss("frostel: the X display closed");
  int endedBy = 0;
  const int status = RunOnDisplay(options, *saver, stopSignals, argc, argv, &endedBy);
  if (render::DisplayLost()) {
    render::ReportDisplayLost();
    return 1;
  }
  if (status == 0 && endedBy != 0) platform::EndBySignal(endedBy);
  return status;
}
