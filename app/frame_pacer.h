#pragma once
// Frame pacing for the drawing loop: each frame is shown at most once per
// frame period. The period comes from the frame-rate limit setting: the
// display's refresh (the default), a fixed rate, or none ("Unlimited": frames
// back to back, the classic loop).
//
// For "Display refresh" the context is asked for a swap interval of 1; a
// driver that honours it blocks in the swap until the next refresh, and the
// pacer then only watches: the first frames are timed, and as long as they
// come no faster than about the refresh rate the pacer never sleeps. Where
// the driver ignores the interval (virtual displays, software renderers,
// offscreen contexts) frames come faster, and the pacer sleeps until each
// next frame time itself. Fixed rates are always paced by the pacer.
//
// Its schedule is absolute: frame n is due at start + n x period, so a short
// or long sleep does not shift the frames after it; after a stall of more
// than one period the missed frame times are skipped, not drawn back to back.
//
// The pacer itself never sleeps: it answers when the next frame is due
// (NextFrameDue), which a host called back once per frame (a browser's
// animation frames) compares with its clock; the drawing thread sleeps until
// then (WaitForNextFrame). The clock and the sleep are injectable
// (PacerClock) for tests.
#include <cstdint>

#include "app/frame_timer.h"

class PacerClock : public FrameClock {
 public:
  // Sleeps for about `milliseconds` (may return earlier when woken).
  virtual void Sleep(double milliseconds) = 0;

 protected:
  PacerClock() = default;
  ~PacerClock() = default;
};

// What the drawing context tells about the display it shows frames on.
struct DisplayTiming {
  // The current mode's refresh rate in Hz; 0 when unknown.
  double refreshHz = 0.0;
  // The driver took a swap interval of 1 (whether it honours it is only
  // seen by timing the swaps).
  bool swapIntervalSet = false;
};

// Used when the display tells no refresh rate (or an implausible one).
constexpr double kDefaultRefreshHz = 60.0;

// The swap interval to ask the context for under a frame-rate limit setting:
// 0 for "Unlimited", 1 otherwise.
int SwapIntervalForLimit(std::int32_t limit);

// The ceiling of a preview (the Screen Saver settings' little picture, a
// settings window's preview): a small picture needs no more frames than this.
constexpr double kPreviewFrameRate = 30.0;

class FramePacer {
 public:
  explicit FramePacer(PacerClock& clock) : clock_(&clock) {}

  void UseClock(PacerClock& clock) { clock_ = &clock; }

  // Sets the period for a frame-rate limit setting (values outside its range
  // count as "Display refresh") and the display, and starts a new schedule.
  // `ceilingHz` above 0 caps the rate whatever the setting (the preview).
  void Start(std::int32_t limit, const DisplayTiming& display, double ceilingHz);

  // Called after each frame is shown: the schedule moves on (and the swap is
  // timed while the pacer watches it). Never sleeps.
  void FrameShown();
  // When the next frame is due, on the clock's milliseconds: a time not after
  // now (minus infinity) when it is due at once (frames unpaced, left to the
  // swap, or no schedule yet).
  double NextFrameDue() const;
  // Sleeps until NextFrameDue (the drawing thread's way of waiting).
  void WaitForNextFrame();

  // After a pause: the next frame starts a new schedule.
  void Restart();

  // 0 when frames are not paced.
  double PeriodMilliseconds() const { return period_; }
  // True while the pacer leaves the pace to the swap.
  bool LeavesPaceToSwap() const { return mode_ == Mode::WatchSwap; }

 private:
  enum class Mode { Unpaced, ProbeSwap, WatchSwap, Sleep };

  double MedianInterval() const;

  PacerClock* clock_;
  Mode mode_ = Mode::Unpaced;
  double period_ = 0.0;
  // Sleep mode: when the next frame is due; valid once `scheduled_`.
  bool scheduled_ = false;
  double next_ = 0.0;
  // ProbeSwap / WatchSwap: times between shown frames.
  static constexpr int kIntervals = 16;
  double intervals_[kIntervals] = {};
  int intervalCount_ = 0;
  int framesSeen_ = 0;
  double lastShown_ = 0.0;
};
