// The frames one at a time: the time step (FrameTimer), BasicScreenSaver's
// Step and the pacer's answer to when the next frame is due, on the test's
// thread with clocks the tests move, as a host that is called back once per
// frame drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/basic_screen_saver.h"
#include "app/extra_settings.h"
#include "app/frame_pacer.h"
#include "app/frame_timer.h"
#include "tests/app/fake_clock.h"
#include "tests/support/saver_settings.h"

namespace {

TEST(FrameTimer, AStepRunsFromOneStepsEndToTheNext) {
  FakeClock clock;
  clock.now = 1000.0;
  FrameTimer timer(clock);
  clock.now = 1040.0;
  EXPECT_FLOAT_EQ(timer.Take(), 0.04f);
  EXPECT_EQ(timer.Taken(), 1u);
  // The second reading of a Take begins the next step: with a clock that
  // moves 1 ms a reading, 1 ms of each step belongs to no frame.
  clock.drift = 1.0;
  clock.now = 2000.0;
  timer.Restart();                        // begins at 2000
  EXPECT_FLOAT_EQ(timer.Take(), 0.001f);  // read at 2001, the next begins at 2002
  EXPECT_EQ(timer.StepStart(), 2002.0);
}

TEST(FrameTimer, OnlyTheStepAfterAPauseIsCut) {
  FakeClock clock;
  FrameTimer timer(clock);
  const struct {
    const char* what;
    bool pause;
    double gap;
    float step;
  } cases[] = {
      {"ten minutes paused", true, 600000.0, kLongestStepAfterPause},
      {"the frame after it", false, 40.0, 0.04f},
      {"a pause shorter than the cut", true, 30.0, 0.03f},
      {"a stall without a pause", false, 2000.0, 2.0f},
  };
  for (const auto& c : cases) {
    if (c.pause) timer.CutNextStep();
    clock.now += c.gap;
    EXPECT_FLOAT_EQ(timer.Take(), c.step) << c.what;
  }
}

// The pacer answers when the next frame is due and never sleeps itself.
TEST(FramePacer, TellsWhenTheNextFrameIsDueWithoutSleeping) {
  FakeClock clock;
  FramePacer pacer(clock);
  const double never = -INFINITY;
  pacer.Start(60, DisplayTiming{75.0, false}, 0.0);
  EXPECT_EQ(pacer.NextFrameDue(), never);  // no frame yet: at once
  const double period = 1000.0 / 60.0;
  pacer.FrameShown();
  EXPECT_DOUBLE_EQ(pacer.NextFrameDue(), period);
  clock.now = 20.0;  // a little late: the schedule stays
  pacer.FrameShown();
  EXPECT_DOUBLE_EQ(pacer.NextFrameDue(), 2 * period);
  clock.now = 310.0;  // a stall: the missed frame times are skipped
  pacer.FrameShown();
  EXPECT_DOUBLE_EQ(pacer.NextFrameDue(), 19 * period);
  EXPECT_TRUE(clock.sleeps.empty());
  // The drawing thread's wait is a sleep until then.
  pacer.WaitForNextFrame();
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_DOUBLE_EQ(clock.now, 19 * period);
  pacer.WaitForNextFrame();  // due already: no sleep
  EXPECT_EQ(clock.sleeps.size(), 1u);
  // After a pause the schedule starts again.
  pacer.Restart();
  EXPECT_EQ(pacer.NextFrameDue(), never);
  // Unpaced frames and frames left to the swap are always due.
  pacer.Start(kFrameRateUnlimited, DisplayTiming{75.0, false}, 0.0);
  pacer.FrameShown();
  EXPECT_EQ(pacer.NextFrameDue(), never);
  pacer.Start(kFrameRateDisplayRefresh, DisplayTiming{75.0, true}, 0.0);
  pacer.FrameShown();
  EXPECT_EQ(pacer.NextFrameDue(), never);
}

// A product that records its frames and the steps handed to them.
class SteppedSaver final : public BasicScreenSaver {
 public:
  SteppedSaver(FakeClock& pacerClock, FakeClock& frameClock) {
    UsePacerClock(&pacerClock);
    UseFrameClock(&frameClock);
  }
  std::vector<std::string> calls;
  std::vector<float> elapsed;

  void Initialize() override { calls.push_back("Initialize"); }
  void RenderFrame(float seconds) override {
    calls.push_back("RenderFrame");
    elapsed.push_back(seconds);
  }
  void Present() override { calls.push_back("Present"); }
  void Resumed() override { calls.push_back("Resumed"); }
  void Shutdown() override { calls.push_back("Shutdown"); }
};

TEST(Step, DrawsOneFrameAndNeverSleeps) {
  FakeClock pacerClock, frameClock;
  SteppedSaver s(pacerClock, frameClock);
  SetSetting(s, ExtraSetting::FrameRateLimit, 60);
  s.BeginFrames();
  pacerClock.now = frameClock.now = 25.0;
  EXPECT_TRUE(s.Step());
  pacerClock.now = frameClock.now = 65.0;
  EXPECT_TRUE(s.Step());
  s.EndFrames();
  const std::vector<std::string> expected = {"Initialize",  "RenderFrame", "Present",
                                             "RenderFrame", "Present",     "Shutdown"};
  EXPECT_EQ(s.calls, expected);
  // The step handed in is the time since the last frame's, on the frame
  // clock; the first frame's begins it.
  ASSERT_EQ(s.elapsed.size(), 2u);
  EXPECT_EQ(s.elapsed[0], 0.0f);
  EXPECT_FLOAT_EQ(s.elapsed[1], 0.04f);
  EXPECT_EQ(s.TimeStep().Taken(), 2u);
  EXPECT_TRUE(pacerClock.sleeps.empty());
  EXPECT_DOUBLE_EQ(s.NextFrameDue(), 25.0 + 2 * 1000.0 / 60.0);
}

// Each run begins its step at its first frame, however long the time
// before it (a host that begins its frames again on the same saver).
TEST(Step, EachRunsFirstFrameBeginsTheStep) {
  FakeClock pacerClock, frameClock;
  SteppedSaver s(pacerClock, frameClock);
  for (double start : {10.0, 90000.0}) {
    frameClock.now = start;
    s.BeginFrames();
    for (double after : {25.0, 65.0, 85.0}) {
      frameClock.now = start + after;
      EXPECT_TRUE(s.Step());
    }
    s.EndFrames();
  }
  EXPECT_EQ(s.TimeStep().Taken(), 6u);
  ASSERT_EQ(s.elapsed.size(), 6u);
  const float expected[] = {0.0f, 0.04f, 0.02f, 0.0f, 0.04f, 0.02f};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(s.elapsed[i], expected[i]) << i;
}

TEST(Step, PausedDrawsNothingAndTheFrameAfterIsCut) {
  FakeClock pacerClock, frameClock;
  SteppedSaver s(pacerClock, frameClock);
  SetSetting(s, ExtraSetting::FrameRateLimit, 30);
  s.BeginFrames();
  ASSERT_TRUE(s.Step());
  s.SetPaused(true);
  s.SetPaused(true);  // again: still one pause
  frameClock.now += 600000.0;
  EXPECT_FALSE(s.Step());
  EXPECT_EQ(s.calls.back(), "Present");
  s.SetPaused(false);
  ASSERT_TRUE(s.Step());
  const std::vector<std::string> tail(s.calls.end() - 3, s.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Resumed", "RenderFrame", "Present"}));
  EXPECT_FLOAT_EQ(s.elapsed.back(), kLongestStepAfterPause);
  // The pacer started a new schedule at the frame after the pause.
  EXPECT_DOUBLE_EQ(s.NextFrameDue(), pacerClock.now + 1000.0 / 30.0);
  frameClock.now += 500.0;
  ASSERT_TRUE(s.Step());
  EXPECT_FLOAT_EQ(s.elapsed.back(), 0.5f);
  int resumes = 0;
  for (const std::string& c : s.calls) resumes += c == "Resumed";
  EXPECT_EQ(resumes, 1);
}

// A host called back every millisecond (a browser's animation frames come
// at the display's rate; finer here) draws when the next frame is due: the
// same frames a second as the drawing thread under the same limits.
TEST(Step, AHostCalledBackOncePerFrameIsPacedByTheAnswer) {
  for (std::int32_t limit : {30, 60, 120}) {
    FakeClock pacerClock, frameClock;
    SteppedSaver s(pacerClock, frameClock);
    SetSetting(s, ExtraSetting::FrameRateLimit, limit);
    s.BeginFrames();
    int frames = 0;
    for (int ms = 0; ms < 2000; ++ms) {
      pacerClock.now = frameClock.now = ms;
      if (pacerClock.now >= s.NextFrameDue() && s.Step() && ms >= 1000) ++frames;
    }
    EXPECT_NEAR(frames, limit, 1) << limit;
    EXPECT_TRUE(pacerClock.sleeps.empty());
  }
}

}  // namespace
