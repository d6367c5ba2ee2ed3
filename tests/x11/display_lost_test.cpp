// frostel when its X server goes away under it (a logout, a display server
// restart): the server of its own ended, by SIGTERM or SIGKILL, at a random
// moment of the run, from before the first frame to well into the drawing.
// Every run must end by itself with status 1 and one line saying why, never
// by a signal (no crash, no abort from either thread), and leave the
// settings file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "x_test_support.h"

namespace {

// Hang guard for the end of a run once its server is gone (sanitizer builds
// are slow), not a speed target.
constexpr int kEndMilliseconds = 30000;
// The server ends this long after frostel starts, at most: the start, the
// context, the first frames and the drawing after them.
constexpr int kLatestEndMilliseconds = 1500;
// Runs at a time, each with a server of its own.
constexpr int kRunsAtOnce = 3;

const char kLostLine[] = "frostel: the X display closed";
const char kSettings[] = "# mine\n000_103=4\nspeed=7\n";

struct LossRun {
  bool root = false;
  int signal = SIGTERM;
  int endAfterMilliseconds = 0;
  std::string What() const {
    std::ostringstream out;
    out << (root ? "-root" : "own window") << ", the server ended by " << (signal == SIGKILL ? "SIGKILL" : "SIGTERM")
        << " after " << endAfterMilliseconds << " ms";
    return out.str();
  }
};

struct Running {
  LossRun run;
  xtest::PrivateDisplay display;
  std::unique_ptr<ScratchDir> config;
  xtest::Child child;
  std::string settingsFile;
  struct stat settingsBefore {};
};

// One line of output for the loss; a server gone before frostel connected
// is the other way a run may end here.
bool EndedAsItShould(const std::string& output, bool* sawLoss) {
  *sawLoss = output == std::string(kLostLine) + "\n";
  return *sawLoss || output.rfind("frostel: cannot open display", 0) == 0;
}

TEST(FrostelDisplayLost, EndsWithStatusOneAndOneLineWhenItsServerGoesAtAnyMoment) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment(0, kLatestEndMilliseconds);

  std::vector<LossRun> runs;
  for (int i = 0; i < 50; ++i) runs.push_back({i % 2 == 1, i % 4 < 2 ? SIGTERM : SIGKILL, moment(random)});

  int lossesSeen = 0;
  for (std::size_t first = 0; first < runs.size(); first += kRunsAtOnce) {
    std::vector<std::unique_ptr<Running>> group;
    for (std::size_t i = first; i < runs.size() && i < first + kRunsAtOnce; ++i) {
      auto r = std::make_unique<Running>();
      r->run = runs[i];
      ASSERT_TRUE(r->display.Start(320, 240)) << "no Xvfb";
      r->config = std::make_unique<ScratchDir>("frostel-display-lost");
      mkdir((r->config->Path() + "/frostel").c_str(), 0700);
      r->settingsFile = r->config->Path() + "/frostel/frostel.conf";
      ASSERT_TRUE(xtest::WriteFile(r->settingsFile, kSettings));
      ASSERT_EQ(stat(r->settingsFile.c_str(), &r->settingsBefore), 0);
      group.push_back(std::move(r));
    }
    const auto started = std::chrono::steady_clock::now();
    for (auto& r : group) {
      std::vector<std::string> args = {FROSTEL_PROGRAM};
      if (r->run.root) args.push_back("-root");
      ASSERT_TRUE(r->child.Start(
          args, {{"DISPLAY", r->display.Name()}, {"XDG_CONFIG_HOME", r->config->Path()}, {"XSCREENSAVER_WINDOW", ""}}));
    }
    // Each server ends at its run's moment; the group is started together,
    // so the moments are kept in order of time.
    std::vector<Running*> byMoment;
    for (auto& r : group) byMoment.push_back(r.get());
    std::sort(byMoment.begin(), byMoment.end(), [](const Running* a, const Running* b) {
      return a->run.endAfterMilliseconds < b->run.endAfterMilliseconds;
    });
    for (Running* r : byMoment) {
      std::this_thread::sleep_until(started + std::chrono::milliseconds(r->run.endAfterMilliseconds));
      ASSERT_TRUE(r->display.Kill(r->run.signal));
    }
    for (auto& r : group) {
      SCOPED_TRACE(r->run.What());
      int status = -1;
      const bool exited = r->child.Wait(kEndMilliseconds, &status);
      const std::string output = r->child.Output();
      EXPECT_TRUE(exited) << (status == -1 ? "still running after " + std::to_string(kEndMilliseconds) + " ms"
                                           : "ended by signal " + std::to_string(-status))
                          << "\n"
                          << output;
      EXPECT_EQ(status, 1) << output;
      bool sawLoss = false;
      EXPECT_TRUE(EndedAsItShould(output, &sawLoss)) << output;
      lossesSeen += sawLoss ? 1 : 0;
      struct stat after {};
      ASSERT_EQ(stat(r->settingsFile.c_str(), &after), 0);
      EXPECT_EQ(xtest::ReadFile(r->settingsFile), kSettings);
      EXPECT_EQ(after.st_ino, r->settingsBefore.st_ino);
      EXPECT_EQ(after.st_mtim.tv_nsec, r->settingsBefore.st_mtim.tv_nsec);
      EXPECT_EQ(after.st_mtim.tv_sec, r->settingsBefore.st_mtim.tv_sec);
    }
  }
  // Most servers end once frostel is connected: the runs did test the loss.
  EXPECT_GE(lossesSeen, static_cast<int>(runs.size()) / 2);
}

}  // namespace
