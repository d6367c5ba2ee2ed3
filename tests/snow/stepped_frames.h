#pragma once
// A SnowSaver that a test drives as every host does (BeginFrames, then Step
// for each frame, then EndFrames) and whose frames it reads as the drawing
// loop makes them: drawn, before they are shown (a swap may leave a
// double-buffered window's back buffer undefined).
#include <functional>
#include <utility>

#include "snow/snow_saver.h"

class ReadableSaver : public SnowSaver {
 public:
  void Present() override {
    if (beforeShown_) beforeShown_();
    SnowSaver::Present();
  }

  // One Step; `read` sees the frame between its drawing and its swap.
  template <typename Read>
  bool StepReading(Read&& read) {
    beforeShown_ = std::forward<Read>(read);
    const bool drawn = Step();
    beforeShown_ = nullptr;
    return drawn;
  }

 private:
  std::function<void()> beforeShown_;
};
