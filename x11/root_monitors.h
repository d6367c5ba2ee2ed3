#pragma once
// The monitors of an X display's root window, for frostel -root: the
// monitors XRandR 1.5 describes, or Xinerama's heads where only that is
// present, or where Xinerama joins several X screens into one root and sees
// more of them than XRandR (which then describes the first X screen only);
// mirrored monitors count once in that comparison. Rectangles are in
// root-window pixels.
#include "app/monitor_layout.h"

typedef struct _XDisplay Display;

namespace x11 {

// An empty layout when neither extension tells anything (the root is then
// one monitor).
MonitorLayout RootMonitors(Display* display, unsigned long rootWindow);

}  // namespace x11
