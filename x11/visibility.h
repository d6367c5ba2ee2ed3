#pragma once
// Whether anybody can see what frostel draws: its window must be mapped and
// not wholly covered (MapNotify / UnmapNotify, VisibilityNotify), and the
// display must be lit (the DPMS extension's power level "on", read about once
// a second; a server without DPMS, or with DPMS disabled, counts as lit).
// The event loop feeds it the window's events and its timeouts and pauses
// the drawing thread while Hidden().
#include <X11/Xlib.h>

namespace x11 {

class Visibility {
 public:
  // Selects the events it needs on `window` (keeping `eventMask`, the ones
  // the caller selected itself) and reads the window's present state.
  // `watchWindow` false (the root window) watches the display only.
  Visibility(Display* display, Window window, long eventMask, bool watchWindow);

  // One event from the caller's loop; true when the state changed.
  bool Handle(const XEvent& event);
  // Reads the display's power level; true when the state changed.
  bool CheckDisplayPower();

  bool Hidden() const { return !mapped_ || obscured_ || displayOff_; }
  // How long the loop may wait for events before CheckDisplayPower is due
  // again, in milliseconds; -1 without DPMS.
  int PollMilliseconds() const { return dpms_ ? kDisplayPowerPeriodMs : -1; }

  static constexpr int kDisplayPowerPeriodMs = 1000;

 private:
  Display* display_;
  Window window_;
  bool dpms_ = false;
  bool mapped_ = true;
  bool obscured_ = false;
  bool displayOff_ = false;
};

}  // namespace x11
