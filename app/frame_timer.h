#pragma once
// The time step of the frames: how far the picture moves on from one frame
// to the next. A saver has one (BasicScreenSaver's); the cut after a pause is
// made here and nowhere else.
//
// A step is the time from the reading that began it to the first of the two
// readings that end it; the second reading begins the next step, so the time
// between the two belongs to no frame.
#include <cstdint>

// A millisecond clock; only differences mean something.
class FrameClock {
 public:
  virtual double Milliseconds() = 0;

 protected:
  FrameClock() = default;
  ~FrameClock() = default;
};

// The longest step the first frame after a pause is given, seconds: the time
// nobody saw is not handed on as one step.
constexpr float kLongestStepAfterPause = 0.1f;

class FrameTimer {
 public:
  // The first step begins now.
  explicit FrameTimer(FrameClock& clock) : clock_(&clock), start_(clock.Milliseconds()) {}

  // Readings of two clocks do not compare: the current step begins anew.
  void UseClock(FrameClock& clock) {
    clock_ = &clock;
    Restart();
  }

  // The current step begins now.
  void Restart();
  // Ends the current step and returns it, in seconds (cut after a pause); the
  // next begins with a fresh reading.
  float Take();
  // A pause came: the next step taken is at most kLongestStepAfterPause.
  void CutNextStep() { cutNext_ = true; }

  // Steps taken so far.
  std::uint64_t Taken() const { return taken_; }
  // The clock reading the current step began at.
  double StepStart() const { return start_; }

 private:
  float SecondsSince(double now) const;

  FrameClock* clock_;
  double start_;
  bool cutNext_ = false;
  std::uint64_t taken_ = 0;
};
