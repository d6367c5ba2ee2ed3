#pragma once
// A wake-up signal between two threads: one thread waits (with or without a
// time limit) until another sets it. Auto-reset: a wait that sees it set
// clears it again, and a set with nobody waiting is kept for the next wait.
// Windows: an event object; POSIX: a mutex and a condition variable on the
// monotonic clock.

namespace platform {

class Event {
 public:
  Event();
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  // Waits until the event is set or `milliseconds` have passed (a negative
  // time waits without limit; 0 only looks). True when it was set.
  bool Wait(double milliseconds);

 private:
  void* state_;
};

}  // namespace platform
