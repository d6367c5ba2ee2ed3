#pragma once
// A clock the test moves. A reading gives `now` (and then moves it on by
// `drift`: a clock that runs while it is read); a sleep moves it on at once
// by its length plus `oversleep` (a system that wakes the thread late).
#include <vector>

#include "app/frame_pacer.h"

class FakeClock final : public PacerClock {
 public:
  double now = 0.0;
  double drift = 0.0;
  double oversleep = 0.0;
  std::vector<double> sleeps;

  double Milliseconds() override {
    const double t = now;
    now += drift;
    return t;
  }
  void Sleep(double milliseconds) override {
    sleeps.push_back(milliseconds);
    now += milliseconds + oversleep;
  }
};
