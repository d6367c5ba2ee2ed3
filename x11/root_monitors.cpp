#include "x11/root_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace x11 {
namespace {

MonitorLayout RandrMonitors(Display* display, Window root) {
  MonitorLayout layout;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor)) return layout;
  if (major < 1 || (major == 1 && minor < 5)) return layout;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
  if (!monitors) return layout;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    layout.Add(PixelRect{m.x, m.y, m.width, m.height}, m.primary != 0);
  }
  XRRFreeMonitors(monitors);
  return layout;
}

MonitorLayout XineramaHeads(Display* display) {
  MonitorLayout layout;
  int eventBase = 0, errorBase = 0;
  if (!XineramaQueryExtension(display, &eventBase, &errorBase) || !XineramaIsActive(display)) return layout;
  int count = 0;
  XineramaScreenInfo* heads = XineramaQueryScreens(display, &count);
  if (!heads) return layout;
  // Xinerama names no primary: the first head is.
  for (int i = 0; i < count; ++i) {
    layout.Add(PixelRect{heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height}, i == 0);
  }
  XFree(heads);
  return layout;
}

}  // namespace

MonitorLayout RootMonitors(Display* display, unsigned long rootWindow) {
  // Mirrored outputs count once: which of the two tells more monitors is
  // judged by the ones that show something of their own.
  MonitorLayout randr = RandrMonitors(display, static_cast<Window>(rootWindow));
  MonitorLayout xinerama = XineramaHeads(display);
  randr.DropHidden();
  xinerama.DropHidden();
  return xinerama.count > randr.count ? xinerama : randr;
}

}  // namespace x11
