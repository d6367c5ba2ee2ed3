#include "app/frame_pacer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/settings_table.h"

namespace {

// Frames at the start that take longer for reasons of their own (shader
// building, first uploads) and say nothing about the swap.
constexpr int kFramesBeforeProbe = 3;
// A swap that paces frames shows them no faster than this share of the
// refresh period (a little room for a display a bit faster than it says).
constexpr double kSwapPacedShare = 0.8;

double PlausibleRefresh(double hz) { return hz >= 20.0 && hz <= 1000.0 ? hz : kDefaultRefreshHz; }

}  // namespace

int SwapIntervalForLimit(std::int32_t limit) { return limit == kFrameRateUnlimited ? 0 : 1; }

void FramePacer::Start(std::int32_t limit, const DisplayTiming& display, double ceilingHz) {
  const SettingRow& row = ExtraSettingRowOf(ExtraSetting::FrameRateLimit);
  if (!SettingAccepts(row, limit)) limit = row.defaultValue;
  const double refreshHz = PlausibleRefresh(display.refreshHz);
  double rate = 0.0;  // frames a second; 0: unpaced
  bool swapMayPace = false;
  if (limit == kFrameRateDisplayRefresh) {
    rate = refreshHz;
    swapMayPace = display.swapIntervalSet;
  } else if (limit > 0) {
    rate = static_cast<double>(limit);
  }
  if (ceilingHz > 0.0 && (rate <= 0.0 || rate > ceilingHz)) {
    rate = ceilingHz;
    swapMayPace = false;
  }
  period_ = rate > 0.0 ? 1000.0 / rate : 0.0;
  mode_ = rate <= 0.0 ? Mode::Unpaced : (swapMayPace ? Mode::ProbeSwap : Mode::Sleep);
  Restart();
}

void FramePacer::Restart() {
  scheduled_ = false;
  intervalCount_ = 0;
  framesSeen_ = 0;
}

double FramePacer::MedianInterval() const {
  double sorted[kIntervals];
  std::copy(intervals_, intervals_ + intervalCount_, sorted);
  std::sort(sorted, sorted + intervalCount_);
  return sorted[intervalCount_ / 2];
}

void FramePacer::FrameShown() {
  if (mode_ == Mode::Unpaced) return;
  const double now = clock_->Milliseconds();

  if (mode_ == Mode::ProbeSwap || mode_ == Mode::WatchSwap) {
    ++framesSeen_;
    if (framesSeen_ > kFramesBeforeProbe) intervals_[intervalCount_++] = now - lastShown_;
    lastShown_ = now;
    const int needed = mode_ == Mode::ProbeSwap ? kIntervals / 2 : kIntervals;
    if (intervalCount_ < needed) return;
    const bool swapPaces = MedianInterval() >= kSwapPacedShare * period_;
    intervalCount_ = 0;
    if (swapPaces) {
      mode_ = Mode::WatchSwap;
      return;
    }
    // Frames come faster than the display shows them: pace them here from
    // now on (a swap that stops pacing rarely starts again).
    mode_ = Mode::Sleep;
    scheduled_ = false;
  }

  if (!scheduled_) {
    next_ = now + period_;
    scheduled_ = true;
  } else {
    next_ += period_;
    // A whole period late or more (a stall): skip the frame times that went
    // by and wait for the next one, so the frames after a stall are not
    // drawn back to back. Less late: draw at once, the schedule stays.
    if (now - next_ >= period_) next_ += (std::floor((now - next_) / period_) + 1.0) * period_;
  }
}

double FramePacer::NextFrameDue() const {
  if (mode_ != Mode::Sleep || !scheduled_) return -std::numeric_limits<double>::infinity();
  return next_;
}

void FramePacer::WaitForNextFrame() {
  const double due = NextFrameDue();
  if (!(due > -std::numeric_limits<double>::infinity())) return;
  const double now = clock_->Milliseconds();
  if (due > now) clock_->Sleep(due - now);
}
