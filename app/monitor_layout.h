#pragma once
// Where the monitors lie in the saver's one window, and how a frame divides
// the window among them.
//
// The host keeps one full-screen window over the bounding rectangle of all
// monitors (what the screen-saver host contract expects: one saver window,
// one message loop, one close), and one GL context on it. A frame then draws
// each monitor through a viewport and a scissor rectangle of its own:
//   "Each monitor"  a scene per monitor, sized to it, each with its own
//                   random start (the generator simply runs on from one
//                   scene's warm-up into the next, so one seed still decides
//                   everything), so no flake crosses a bezel and no monitor
//                   mirrors another;
//   "Span"          the one scene over the bounding rectangle, as the classic
//                   saver drew it, cut to the monitors;
//   "Primary only"  the scene on the primary monitor, the others black.
// Parts of the window that no monitor shows are never drawn. With one monitor
// covering the window the plan is the classic frame, whatever the mode.
// Monitors with the same rectangle (mirrored or cloned displays) are one,
// the primary's; a monitor wholly inside another is left out (the one
// holding a primary so left out becomes the primary); monitors that overlap
// in part are drawn with the primary last, on top.
#include <cstdint>
#include <string>

constexpr int kMaxMonitors = 16;

// Pixels. Monitor rectangles are in window coordinates, origin at the top
// left, y down (as Win32 and X11 give them); view rectangles are OpenGL
// window coordinates, origin at the bottom left.
struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const PixelRect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
  bool operator!=(const PixelRect& o) const { return !(*this == o); }
};

struct MonitorLayout {
  PixelRect monitors[kMaxMonitors];
  int count = 0;
  // Index of the primary monitor.
  int primary = 0;

  // Adds one monitor; false (nothing added) when kMaxMonitors are held or
  // the rectangle is empty.
  bool Add(const PixelRect& rect, bool isPrimary);
  // Leaves out the monitors that show nothing of their own, as PlanMonitors
  // does (the same rectangle again, one inside another).
  void DropHidden();
};

// The values of the Monitors setting.
constexpr std::int32_t kMonitorsEach = 0;
constexpr std::int32_t kMonitorsSpan = 1;
constexpr std::int32_t kMonitorsPrimaryOnly = 2;

struct MonitorView {
  // OpenGL window coordinates.
  PixelRect viewport;
  PixelRect scissor;
  // The scene drawn here; -1 for a monitor cleared to black.
  int scene = 0;
  // The frame-rate counter is drawn on this view (the primary monitor's),
  // on a flat overlay over `overlay`.
  bool counter = false;
  PixelRect overlay;
};

struct MonitorPlan {
  // In drawing order, the primary's last.
  MonitorView views[kMaxMonitors];
  int count = 0;
  // Scenes the views draw (0 .. sceneCount - 1).
  int sceneCount = 1;
  // One view over the whole window with no scissor: the classic frame.
  bool whole = true;
};

// The plan for a window of `width` x `height` pixels. Monitor rectangles are
// cut to the window; those left empty are dropped, and so are those that the
// cut leaves the same as another or inside another (above). No monitor left
// (or none given): the window is the one monitor. An unknown mode is "Each
// monitor".
MonitorPlan PlanMonitors(const MonitorLayout& layout, std::int32_t mode, std::int32_t width, std::int32_t height);

// "WxH+X+Y" rectangles separated by commas (the first is the primary), as
// frostel-render's --monitors takes them. False with a message in `error`
// for a malformed or empty rectangle, one that leaves a `width` x `height`
// frame, or more than kMaxMonitors.
bool ParseMonitorList(const char* text, std::int32_t width, std::int32_t height, MonitorLayout& layout,
                      std::string& error);
