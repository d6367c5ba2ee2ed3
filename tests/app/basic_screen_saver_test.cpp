#include "app/basic_screen_saver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/thread.h"
#include "tests/support/message_box_capture.h"
#include "tests/support/default_settings.h"
#include "tests/support/saver_settings.h"

namespace {

class RecordingSaver : public BasicScreenSaver {
 public:
  std::atomic<int> initialized{0};
  std::atomic<int> frames{0};
  std::atomic<int> presents{0};
  std::atomic<int> shutdowns{0};
  std::atomic<int> resets{0};
  std::atomic<bool> presentAfterEveryFrame{true};
  std::atomic<unsigned> initializeMilliseconds{0};
  // Not atomic: only the first frame writes it, and the test reads it after StopDrawing. Left at
  // -1, it fails the lower bound there.
  float firstElapsed = -1.0f;

  void Initialize() override {
    initialized++;
    const unsigned ms = initializeMilliseconds.load();
    // Does not look at running, so a stop request cannot cut it short.
    for (unsigned i = 0; i < ms; ++i) platform::SleepMilliseconds(1);
  }
  void RenderFrame(float elapsed) override {
    if (frames.load() == 0) firstElapsed = elapsed;
    // Before frame n there must have been n presents; one mismatch clears the flag for good. The
    // last frame has no successor to check it, so the test also compares the totals.
    if (presents.load() != frames.load()) presentAfterEveryFrame = false;
    frames++;
    platform::SleepMilliseconds(1);
  }
  void Present() override { presents++; }
  void Shutdown() override { shutdowns++; }
  void ResetDefaults(void*) override { resets++; }
};

TEST(BasicScreenSaver, ConstructionDefaults) {
  RecordingSaver s;
  EXPECT_FALSE(s.running.load());
  ExpectFrameworkDefaults(s);
  EXPECT_EQ(s.saverWindow, nullptr);
  EXPECT_EQ(s.drawThread.load(), nullptr);
  EXPECT_STREQ(s.title, "Basic Screen Saver v1.0");
  EXPECT_STREQ(s.name, "Basic Screen Saver");
  EXPECT_STREQ(s.version, "v1.0");
  EXPECT_STREQ(s.settingsKeyPath, "Software\\Quarlen\\Basic\\");
  EXPECT_NE(s.webPage, nullptr);
  // The first time step begins at construction.
  EXPECT_LE(s.TimeStep().StepStart(), NowMilliseconds());
  EXPECT_EQ(s.TimeStep().Taken(), 0u);
}

TEST(BasicScreenSaver, ThreadPriorities) {
  using P = platform::ThreadPriority;
  // 0xFFFFFFFF would be -1 if read as signed, so it catches a range check that tests only the
  // upper end.
  const struct {
    std::uint32_t setting;
    P priority;
  } cases[] = {{0, P::BelowNormal}, {1, P::Normal}, {2, P::AboveNormal},
               {3, P::Highest},     {4, P::Normal}, {0xFFFFFFFFu, P::Normal}};
  for (const auto& c : cases) EXPECT_EQ(ThreadPriorityForSetting(c.setting), c.priority) << c.setting;
}

TEST(BasicScreenSaver, DrawingLoopRunsFramesUntilStopped) {
  RecordingSaver s;
  platform::SleepMilliseconds(200);
  int window = 0;
  ASSERT_TRUE(s.StartDrawing(&window));
  EXPECT_EQ(s.saverWindow, &window);
  EXPECT_TRUE(s.running.load());
  EXPECT_NE(s.drawThread.load(), nullptr);
  while (s.frames.load() < 5) platform::SleepMilliseconds(1);
  s.StopDrawing();
  EXPECT_FALSE(s.running.load());
  EXPECT_EQ(s.drawThread.load(), nullptr);
  EXPECT_EQ(s.initialized.load(), 1);
  EXPECT_EQ(s.shutdowns.load(), 1);
  EXPECT_EQ(s.frames.load(), s.presents.load());
  EXPECT_TRUE(s.presentAfterEveryFrame.load());
  // A run's first frame begins the step (two readings of the clock apart):
  // the 200 ms before the drawing started are not handed on.
  EXPECT_GE(s.firstElapsed, 0.0f);
  EXPECT_LT(s.firstElapsed, 0.19f);
}

TEST(BasicScreenSaver, StopDuringInitializeDrawsNoFrame) {
  RecordingSaver s;
  s.initializeMilliseconds = 150;
  int window = 0;
  ASSERT_TRUE(s.StartDrawing(&window));
  // 20 ms into an Initialize of at least 150 ms, so the stop arrives before any frame. The thread
  // still ends by itself and runs Shutdown.
  platform::SleepMilliseconds(20);
  s.StopDrawing();
  EXPECT_EQ(s.frames.load(), 0);
  EXPECT_EQ(s.shutdowns.load(), 1);
  EXPECT_EQ(s.drawThread.load(), nullptr);
}

TEST(BasicScreenSaver, ThreadThatWillNotStopIsTerminated) {
  RecordingSaver s;
  s.initializeMilliseconds = 20000;
  int window = 0;
  ASSERT_TRUE(s.StartDrawing(&window));
  const double start = NowMilliseconds();
  s.StopDrawing();
  const double waited = NowMilliseconds() - start;
  // StopDrawing gives up after 1000 polls, about 1 s if each takes 1 ms. The upper bound allows
  // polls of up to 15 ms, yet stays below the 20 s that waiting for Initialize would take.
  EXPECT_GE(waited, 900.0);
  EXPECT_LT(waited, 15000.0);
  EXPECT_EQ(s.drawThread.load(), nullptr);
  EXPECT_EQ(s.shutdowns.load(), 0);
}

TEST(BasicScreenSaver, FailedThreadStartTellsTheUserAndQuits) {
  RecordingSaver s;
  std::vector<platform::testing::ShownMessage> shown;
  int window = 0;
  {
    MessageBoxCapture boxes;
    // Drops a quit posted earlier, so that QuitPosted below can only answer for this start.
    platform::ClearQuit();
    platform::testing::FailNextThreadStart();
    EXPECT_FALSE(s.StartDrawing(&window));
    shown = boxes.Shown();
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Error creating thread.");
  EXPECT_EQ(shown[0].caption, s.title);
  EXPECT_EQ(shown[0].owner, &window);
  EXPECT_EQ(shown[0].style, platform::kMessageBoxOk);
  EXPECT_TRUE(platform::QuitPosted());
  EXPECT_EQ(s.drawThread.load(), nullptr);
  s.StopDrawing();  // nothing to stop: harmless
  EXPECT_EQ(s.initialized.load(), 0);
}

}  // namespace

namespace {

// Pausing the real drawing thread: no frame while paused, the product hears
// Resumed once, and the first elapsed time after the pause is at most 0.1 s.
class PausingSaver final : public BasicScreenSaver {
 public:
  std::atomic<int> frames{0};
  std::atomic<int> resumes{0};
  std::atomic<int> framesAtResume{-1};
  std::atomic<float> elapsedAfterResume{-1.0f};
  std::atomic<int> shutdowns{0};
  void Shutdown() override { shutdowns++; }
  void RenderFrame(float elapsed) override {
    // Resumed stores the count and the next frame compares before it increments: resumed at 7, the
    // frame that finds 7 records its time and the one that finds 8 does not.
    if (frames.load() == framesAtResume.load()) elapsedAfterResume = elapsed;
    frames++;
  }
  void Resumed() override {
    framesAtResume = frames.load();
    resumes++;
  }
};

TEST(BasicScreenSaver, APausedDrawingThreadDrawsNothingAndResumesWithAShortStep) {
  PausingSaver s;
  ASSERT_TRUE(s.StartDrawing(nullptr));
  // Bounded, so a thread that draws nothing fails the assertion below instead of hanging the test.
  for (int i = 0; i < 2000 && s.frames.load() < 3; ++i) platform::SleepMilliseconds(1);
  ASSERT_GE(s.frames.load(), 3);
  s.SetPaused(true);
  EXPECT_TRUE(s.Paused());
  // Lets a frame already under way finish before the count is sampled.
  platform::SleepMilliseconds(50);
  const int paused = s.frames.load();
  // Far longer than the 0.1 s limit, so an uncut step would fail the check below.
  platform::SleepMilliseconds(600);
  EXPECT_EQ(s.frames.load(), paused);
  s.SetPaused(true);  // again: still one pause
  s.SetPaused(false);
  for (int i = 0; i < 2000 && s.elapsedAfterResume.load() < 0.0f; ++i) platform::SleepMilliseconds(1);
  EXPECT_EQ(s.resumes.load(), 1);
  EXPECT_GE(s.elapsedAfterResume.load(), 0.0f);
  EXPECT_LE(s.elapsedAfterResume.load(), 0.1f);
  // Stopped while paused: the thread wakes and ends by itself, with its
  // Shutdown (a thread terminated after the 1000 polls runs none).
  s.SetPaused(true);
  platform::SleepMilliseconds(20);
  s.StopDrawing();
  EXPECT_EQ(s.drawThread.load(), nullptr);
  EXPECT_EQ(s.shutdowns.load(), 1);
}

}  // namespace
