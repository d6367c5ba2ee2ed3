// Frame pacing through the real drawing loop (DrawThreadMain), run on the
// test's thread with a fake clock whose sleep moves time on at once, and a
// product whose swap returns at once (or takes a refresh period, as a swap
// that honours the interval does).
#include "app/frame_pacer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/basic_screen_saver.h"
#include "app/extra_settings.h"
#include "tests/app/fake_clock.h"
#include "tests/support/saver_settings.h"

namespace {

class PacedSaver final : public BasicScreenSaver {
 public:
  explicit PacedSaver(FakeClock& clock) : clock_(clock) { UsePacerClock(&clock); }
  DisplayTiming timing;
  // Milliseconds each frame's swap takes, by frame number.
  std::function<double(int)> swapCost = [](int) { return 0.0; };
  double stopAt = 2000.0;
  std::vector<double> shownAt;
  int resumes = 0;

  void Initialize() override { displayTiming = timing; }
  void Present() override {
    clock_.now += swapCost(static_cast<int>(shownAt.size()));
    shownAt.push_back(clock_.now);
    if (clock_.now >= stopAt) running.store(false);
  }
  void Resumed() override { ++resumes; }

  // The loop as the drawing thread runs it.
  void Run() {
    running.store(true);
    DrawThreadMain(this);
  }
  int ShownBetween(double from, double to) const {
    int n = 0;
    for (double t : shownAt) n += t >= from && t < to ? 1 : 0;
    return n;
  }

 private:
  FakeClock& clock_;
};

struct RateCase {
  const char* what;
  std::int32_t limit;
  double refreshHz;
  bool swapIntervalSet;
  double ceilingHz;
  int framesPerSecond;
};

TEST(FramePacer, FramesPerSimulatedSecondFollowTheLimitAndTheDisplay) {
  const RateCase cases[] = {
      {"a limit of 30", 30, 75.0, false, 0.0, 30},
      {"a limit of 60", 60, 75.0, false, 0.0, 60},
      {"a limit of 120", 120, 75.0, false, 0.0, 120},
      {"-delay's rates between the choices", 45, 75.0, false, 0.0, 45},
      {"display refresh: the mode's rate", kFrameRateDisplayRefresh, 75.0, false, 0.0, 75},
      {"display refresh, swap interval taken but not honoured", kFrameRateDisplayRefresh, 75.0, true, 0.0, 75},
      {"display refresh, no rate known: 60", kFrameRateDisplayRefresh, 0.0, false, 0.0, 60},
      {"display refresh, an implausible rate: 60", kFrameRateDisplayRefresh, 1.0, false, 0.0, 60},
      {"a stored value out of range counts as display refresh", 5000, 75.0, false, 0.0, 75},
      {"the preview's ceiling", kFrameRateDisplayRefresh, 75.0, true, 30.0, 30},
      {"the preview's ceiling over unlimited", kFrameRateUnlimited, 75.0, false, 30.0, 30},
      {"a ceiling above the limit changes nothing", 20, 75.0, false, 30.0, 20},
  };
  for (const RateCase& c : cases) {
    FakeClock clock;
    PacedSaver saver(clock);
    SetSetting(saver, ExtraSetting::FrameRateLimit, c.limit);
    saver.timing = {c.refreshHz, c.swapIntervalSet};
    saver.frameRateCeiling = c.ceilingHz;
    saver.Run();
    // The second simulated second, well after the first frames.
    EXPECT_NEAR(saver.ShownBetween(1000.0, 2000.0), c.framesPerSecond, 1) << c.what;
    EXPECT_FALSE(clock.sleeps.empty()) << c.what;
  }
}

TEST(FramePacer, UnlimitedNeverSleeps) {
  FakeClock clock;
  PacedSaver saver(clock);
  SetSetting(saver, ExtraSetting::FrameRateLimit, kFrameRateUnlimited);
  saver.timing = {75.0, false};
  saver.swapCost = [](int) { return 0.5; };
  saver.Run();
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(saver.ShownBetween(1000.0, 2000.0), 2000);
  EXPECT_EQ(saver.Pacer().PeriodMilliseconds(), 0.0);
}

TEST(FramePacer, ASwapThatWaitsForTheRefreshIsLeftToPaceAlone) {
  FakeClock clock;
  PacedSaver saver(clock);
  saver.timing = {75.0, true};
  saver.swapCost = [](int) { return 1000.0 / 75.0; };
  saver.Run();
  EXPECT_TRUE(saver.Pacer().LeavesPaceToSwap());
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_NEAR(saver.ShownBetween(1000.0, 2000.0), 75, 1);
}

TEST(FramePacer, ASwapThatStopsWaitingIsPacedFromThenOn) {
  FakeClock clock;
  PacedSaver saver(clock);
  saver.timing = {60.0, true};
  // Waits for the refresh for the first 40 frames, then returns at once.
  saver.swapCost = [](int frame) { return frame < 40 ? 1000.0 / 60.0 : 0.0; };
  saver.stopAt = 3000.0;
  saver.Run();
  EXPECT_FALSE(saver.Pacer().LeavesPaceToSwap());
  EXPECT_NEAR(saver.ShownBetween(2000.0, 3000.0), 60, 1);
}

TEST(FramePacer, LateWakeUpsDoNotAddUp) {
  FakeClock clock;
  clock.oversleep = 3.0;  // every sleep ends 3 ms late
  PacedSaver saver(clock);
  SetSetting(saver, ExtraSetting::FrameRateLimit, 60);
  saver.swapCost = [](int) { return 2.0; };
  saver.stopAt = 11000.0;
  saver.Run();
  // A pacer that slept one period after each frame would show 1000 / 21.7.
  EXPECT_NEAR(saver.ShownBetween(1000.0, 11000.0), 600, 1);
}

TEST(FramePacer, AfterAStallTheMissedFramesAreSkippedNotBunched) {
  FakeClock clock;
  PacedSaver saver(clock);
  SetSetting(saver, ExtraSetting::FrameRateLimit, 60);
  const double period = 1000.0 / 60.0;
  int stalled = -1;
  saver.swapCost = [&](int frame) {
    if (stalled < 0 && clock.now >= 1000.0) {
      stalled = frame;
      return 205.0;  // ends between two frame times
    }
    return 0.0;
  };
  saver.Run();
  ASSERT_GE(stalled, 0);
  const double stallEnd = saver.shownAt[static_cast<std::size_t>(stalled)];
  // Frames after the stall stay one period apart: no burst to catch up.
  for (std::size_t i = static_cast<std::size_t>(stalled) + 2; i < saver.shownAt.size(); ++i) {
    EXPECT_NEAR(saver.shownAt[i] - saver.shownAt[i - 1], period, 1e-6) << i;
  }
  EXPECT_LE(saver.ShownBetween(stallEnd, stallEnd + 200.0), 13);
  // And the frame after the stall waits for the next frame time.
  EXPECT_GT(saver.shownAt[static_cast<std::size_t>(stalled) + 1], stallEnd);
}

TEST(FramePacer, SwapIntervalIsZeroOnlyForUnlimited) {
  EXPECT_EQ(SwapIntervalForLimit(kFrameRateUnlimited), 0);
  for (std::int32_t limit : {kFrameRateDisplayRefresh, 30, 60, 120, 45}) EXPECT_EQ(SwapIntervalForLimit(limit), 1);
}

}  // namespace
