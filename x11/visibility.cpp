/*
 * Tracks whether a window can be seen, from its X events and the display's DPMS power state.
 * Handle takes events and CheckDisplayPower polls; both compare Hidden() before and after, and
 * return true only when it changed.
 */
#include "x11/visibility.h"

#include <X11/Xutil.h>
#include <X11/extensions/dpms.h>

namespace x11 {

Visibility::Visibility(Display* display, Window window, long eventMask, bool watchWindow)
    : display_(display), window_(window) {
  int eventBase = 0;
  int errorBase = 0;
  dpms_ = DPMSQueryExtension(display, &eventBase, &errorBase) && DPMSCapable(display);
  if (watchWindow) {
    // XSelectInput replaces this client's earlier mask, so the caller's events must be included.
    XSelectInput(display, window, eventMask | StructureNotifyMask | VisibilityChangeMask);
    XWindowAttributes attributes;
    // A window mapped earlier sends no new MapNotify, so its state is asked for once.
    if (XGetWindowAttributes(display, window, &attributes)) mapped_ = attributes.map_state != IsUnmapped;
  }
  CheckDisplayPower();
}

bool Visibility::Handle(const XEvent& event) {
  const bool before = Hidden();
  switch (event.type) {
    case MapNotify:
      if (event.xmap.window == window_) mapped_ = true;
      break;
    case UnmapNotify:
      if (event.xunmap.window == window_) mapped_ = false;
      break;
    case VisibilityNotify:
      if (event.xvisibility.window == window_) obscured_ = event.xvisibility.state == VisibilityFullyObscured;
      break;
    default: break;
  }
  return Hidden() != before;
}

bool Visibility::CheckDisplayPower() {
  if (!dpms_) return false;
  const bool before = Hidden();
  CARD16 level = DPMSModeOn;
  BOOL enabled = False;
  // A failed query counts as display on.
  displayOff_ = DPMSInfo(display_, &level, &enabled) && enabled && level != DPMSModeOn;
  return Hidden() != before;
}

}  // namespace x11
