#include "app/frame_timer.h"

void FrameTimer::Restart() { start_ = clock_->Milliseconds(); }

float FrameTimer::SecondsSince(double now) const {
  const float seconds = static_cast<float>((now - start_) * 0.001);
  // With a cut pending, 5 s gives 0.1 and 0.02 stays.
  return cutNext_ && seconds > kLongestStepAfterPause ? kLongestStepAfterPause : seconds;
}

float FrameTimer::Take() {
  const float seconds = SecondsSince(clock_->Milliseconds());
  start_ = clock_->Milliseconds();
  cutNext_ = false;
  ++taken_;
  return seconds;
}
