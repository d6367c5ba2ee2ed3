#include "app/monitor_layout.h"

#include <algorithm>
#include <cstdlib>

namespace {

// `r` cut to 0..width x 0..height; empty when nothing is left.
PixelRect Clipped(const PixelRect& r, std::int32_t width, std::int32_t height) {
  const long long left = std::max<long long>(r.x, 0);
  const long long top = std::max<long long>(r.y, 0);
  const long long right = std::min<long long>(static_cast<long long>(r.x) + r.width, width);
  const long long bottom = std::min<long long>(static_cast<long long>(r.y) + r.height, height);
  PixelRect out;
  if (right <= left || bottom <= top) return out;
  out.x = static_cast<std::int32_t>(left);
  out.y = static_cast<std::int32_t>(top);
  out.width = static_cast<std::int32_t>(right - left);
  out.height = static_cast<std::int32_t>(bottom - top);
  return out;
}

// Top-left window coordinates to OpenGL's bottom-left ones.
PixelRect Flipped(const PixelRect& r, std::int32_t height) {
  PixelRect out = r;
  out.y = height - (r.y + r.height);
  return out;
}

PixelRect Bounds(const PixelRect* rects, int count) {
  std::int32_t left = rects[0].x, top = rects[0].y;
  std::int32_t right = rects[0].x + rects[0].width, bottom = rects[0].y + rects[0].height;
  for (int i = 1; i < count; ++i) {
    left = std::min(left, rects[i].x);
    top = std::min(top, rects[i].y);
    right = std::max(right, rects[i].x + rects[i].width);
    bottom = std::max(bottom, rects[i].y + rects[i].height);
  }
  return {left, top, right - left, bottom - top};
}

// `inner` lies wholly within `outer` (or is the same rectangle).
bool Within(const PixelRect& inner, const PixelRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         static_cast<long long>(inner.x) + inner.width <= static_cast<long long>(outer.x) + outer.width &&
         static_cast<long long>(inner.y) + inner.height <= static_cast<long long>(outer.y) + outer.height;
}

// Drops the monitors that show nothing of their own: of several with the
// same rectangle (mirrored or cloned displays) all but one, the primary if
// it is among them, else the first; and every monitor wholly inside
// another. A primary dropped for one that holds it makes that one the
// primary. `rects` keeps its order.
void DropHiddenMonitors(PixelRect* rects, int& count, int& primary) {
  bool dropped[kMaxMonitors] = {};
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < count && !dropped[i]; ++j) {
      if (i == j || dropped[j] || !Within(rects[i], rects[j])) continue;
      // The same rectangle: the primary stays, else the first.
      if (rects[i] == rects[j] && (i == primary || (j != primary && i < j))) continue;
      dropped[i] = true;
    }
  }
  if (dropped[primary]) {
    for (int j = 0; j < count; ++j) {
      if (!dropped[j] && Within(rects[primary], rects[j])) {
        primary = j;
        break;
      }
    }
  }
  int kept = 0;
  int keptPrimary = 0;
  for (int i = 0; i < count; ++i) {
    if (dropped[i]) continue;
    if (i == primary) keptPrimary = kept;
    rects[kept++] = rects[i];
  }
  count = kept;
  primary = keptPrimary;
}

// A whole number of at most 5 digits at *text; moves past it.
bool ReadNumber(const char*& text, std::int32_t& out) {
  int digits = 0;
  std::int32_t n = 0;
  while (*text >= '0' && *text <= '9') {
    if (++digits > 5) return false;
    n = n * 10 + (*text - '0');
    ++text;
  }
  out = n;
  return digits > 0;
}

}  // namespace

bool MonitorLayout::Add(const PixelRect& rect, bool isPrimary) {
  if (count >= kMaxMonitors || rect.width <= 0 || rect.height <= 0) return false;
  if (isPrimary) primary = count;
  monitors[count++] = rect;
  return true;
}

void MonitorLayout::DropHidden() {
  if (count > 1) DropHiddenMonitors(monitors, count, primary);
}

MonitorPlan PlanMonitors(const MonitorLayout& layout, std::int32_t mode, std::int32_t width, std::int32_t height) {
  MonitorPlan plan;
  const PixelRect window{0, 0, width, height};
  PixelRect shown[kMaxMonitors];
  int count = 0;
  int primary = 0;
  for (int i = 0; i < layout.count && i < kMaxMonitors; ++i) {
    const PixelRect r = Clipped(layout.monitors[i], width, height);
    if (r.width <= 0) continue;
    if (i == layout.primary) primary = count;
    shown[count++] = r;
  }
  if (count > 1) DropHiddenMonitors(shown, count, primary);
  if (count == 0 || (count == 1 && shown[0] == window)) {
    plan.count = 1;
    plan.views[0].viewport = window;
    plan.views[0].scissor = window;
    plan.views[0].counter = true;
    plan.views[0].overlay = window;
    return plan;
  }

  plan.whole = false;
  plan.count = count;
  plan.sceneCount = (mode == kMonitorsSpan || mode == kMonitorsPrimaryOnly || count == 1) ? 1 : count;
  const PixelRect bounds = Flipped(Bounds(shown, count), height);
  for (int i = 0; i < count; ++i) {
    MonitorView& v = plan.views[i];
    v.scissor = Flipped(shown[i], height);
    v.overlay = v.scissor;
    v.counter = i == primary;
    if (mode == kMonitorsSpan) {
      v.viewport = bounds;
      v.scene = 0;
    } else if (mode == kMonitorsPrimaryOnly) {
      v.viewport = v.scissor;
      v.scene = i == primary ? 0 : -1;
    } else {
      v.viewport = v.scissor;
      v.scene = count == 1 ? 0 : i;
    }
  }
  // The primary monitor's scene is scene 0 in every mode, the one a window
  // of its own would show.
  if (primary != 0) std::swap(plan.views[0], plan.views[primary]);
  if (mode != kMonitorsSpan && mode != kMonitorsPrimaryOnly && count > 1) {
    std::swap(plan.views[0].scene, plan.views[primary].scene);
  }
  // Its view is drawn last: where monitors overlap, the primary's picture
  // and its counter stay on top.
  std::rotate(plan.views, plan.views + 1, plan.views + count);
  return plan;
}

bool ParseMonitorList(const char* text, std::int32_t width, std::int32_t height, MonitorLayout& layout,
                      std::string& error) {
  layout = MonitorLayout();
  if (!text || !*text) {
    error = "no monitor rectangles";
    return false;
  }
  const char* p = text;
  while (true) {
    const char* start = p;
    PixelRect r;
    const bool shaped = ReadNumber(p, r.width) && (*p == 'x' || *p == 'X') && ReadNumber(++p, r.height) && *p == '+' &&
                        ReadNumber(++p, r.x) && *p == '+' && ReadNumber(++p, r.y) && (*p == ',' || *p == '\0');
    const std::string given(start, static_cast<std::size_t>(p - start));
    if (!shaped) {
      error = "not a rectangle WxH+X+Y: '" + std::string(start) + "'";
      return false;
    }
    if (r.width <= 0 || r.height <= 0) {
      error = "empty monitor rectangle: '" + given + "'";
      return false;
    }
    if (static_cast<long long>(r.x) + r.width > width || static_cast<long long>(r.y) + r.height > height) {
      error = "monitor rectangle '" + given + "' leaves the " + std::to_string(width) + "x" + std::to_string(height) +
              " frame";
      return false;
    }
    if (!layout.Add(r, layout.count == 0)) {
      error = "more than " + std::to_string(kMaxMonitors) + " monitors";
      return false;
    }
    if (*p == '\0') return true;
    ++p;
  }
}
