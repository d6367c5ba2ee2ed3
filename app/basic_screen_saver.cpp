#include "app/basic_screen_saver.h"

#include <cstring>
#include <memory>

#include "app/product.h"
#include "app/settings_codec.h"
#include "platform/clock.h"
#include "platform/message_box.h"

double NowMilliseconds() { return platform::HighResolutionMilliseconds(); }

namespace {
// A paused drawing thread looks at `running` at least this often.
constexpr double kPausedWakeMilliseconds = 500.0;
// The longest elapsed time the first frame after a pause is given, seconds.
constexpr float kLongestStepAfterPause = 0.1f;
}  // namespace

BasicScreenSaver::BasicScreenSaver()
    : running(false),
      threadPriority(1),
      resolution{},
      mouseFilter(1),
      showFrameRate(0),
      reservedFactor(1.0f),
      saverWindow(nullptr),
      drawThread(nullptr),
      lastFrameTime(NowMilliseconds()),
      title("Basic Screen Saver v1.0"),
      name("Basic Screen Saver"),
      version("v1.0"),
      settingsKeyPath("Software\\Quarlen\\Basic\\"),
      webPage(kProductWebPage) {
  std::strcpy(resolution, "Current Resolution");
  for (int i = 0; i < kExtraSettingCount; ++i) extraSettings[i] = ExtraSettingRows()[i].defaultValue;
}

int BasicScreenSaver::ExchangeSettings(void*, bool, platform::SettingsKey*, int, int) { return 0; }
void BasicScreenSaver::Initialize() {}
void BasicScreenSaver::Reserved() {}
void BasicScreenSaver::RenderFrame(float) {}
void BasicScreenSaver::Present() {}
void BasicScreenSaver::Shutdown() {}
void BasicScreenSaver::ResetDefaults(void*) {}
std::intptr_t BasicScreenSaver::HandleConfigMessage(void*, unsigned, std::uintptr_t, std::intptr_t) { return 0; }
void BasicScreenSaver::Resumed() {}

platform::ThreadPriority ThreadPriorityForSetting(std::uint32_t setting) {
  switch (setting) {
    case 0: return platform::ThreadPriority::BelowNormal;
    case 2: return platform::ThreadPriority::AboveNormal;
    case 3: return platform::ThreadPriority::Highest;
    default: return platform::ThreadPriority::Normal;
  }
}

unsigned DrawThreadMain(void* application) {
  auto* app = static_cast<BasicScreenSaver*>(application);
  app->Initialize();
  app->pacer_.Start(app->Extra(ExtraSetting::FrameRateLimit), app->displayTiming, app->frameRateCeiling);
  while (app->running.load()) {
    bool resumed = false;
    if (app->paused_.load()) {
      // Woken by SetPaused and StopDrawing; the time limit only covers a
      // `running` cleared by a direct store, which sets no event.
      while (app->paused_.load() && app->running.load()) app->wake_.Wait(kPausedWakeMilliseconds);
      if (!app->running.load()) break;
      app->Resumed();
      app->pacer_.Restart();
      resumed = true;
    }
    const double now = NowMilliseconds();
    float elapsed = static_cast<float>((now - app->lastFrameTime) * 0.001);
    // The time nobody saw is not handed on as one step.
    if (resumed && elapsed > kLongestStepAfterPause) elapsed = kLongestStepAfterPause;
    app->lastFrameTime = NowMilliseconds();
    app->RenderFrame(elapsed);
    app->Present();
    app->pacer_.FramePresented();
  }
  app->Shutdown();
  app->drawThread.store(nullptr);
  return 0;
}

bool BasicScreenSaver::StartDrawing(void* window) {
  saverWindow = window;
  running.store(true);
  platform::ThreadHandle thread = platform::StartThread(DrawThreadMain, this);
  if (!thread) {
    running.store(false);
    platform::ShowMessageBox(window, "Error creating thread.", title, platform::kMessageBoxOk);
    platform::PostQuit();
    return false;
  }
  // The thread cannot clear drawThread before this store: it only ends once
  // `running` is cleared, and only StopDrawing, on this thread, clears it.
  startedThread_ = thread;
  drawThread.store(thread);
  platform::SetThreadPriority(thread, ThreadPriorityForSetting(threadPriority));
  return true;
}

void BasicScreenSaver::StopDrawing() {
  running.store(false);
  wake_.Set();
  if (drawThread.load()) {
    for (int poll = 0; poll < 1000; ++poll) {
      platform::SleepMilliseconds(1);
      if (!drawThread.load()) break;
    }
  }
  platform::ThreadHandle thread = startedThread_;
  startedThread_ = nullptr;
  if (drawThread.load()) {
    platform::TerminateThread(thread);
    drawThread.store(nullptr);
  } else if (thread) {
    platform::ReleaseThread(thread);
  }
}

void BasicScreenSaver::RequestStop() {
  running.store(false);
  wake_.Set();
}

void BasicScreenSaver::SetPaused(bool pause) {
  if (paused_.exchange(pause) != pause) wake_.Set();
}

void BasicScreenSaver::UsePacerClock(PacerClock* clock) {
  pacer_.UseClock(clock ? *clock : static_cast<PacerClock&>(systemPacerClock_));
}

double BasicScreenSaver::WakeableClock::Milliseconds() { return NowMilliseconds(); }

void BasicScreenSaver::WakeableClock::Sleep(double milliseconds) {
  // Ends early when the window thread stops or pauses the drawing.
  wake_.Wait(milliseconds);
}

void BasicScreenSaver::ExchangeExtraSettings(bool save, platform::SettingsKey* key, int group) {
  for (int i = 0; i < kExtraSettingCount; ++i) {
    const ExtraSettingRow& row = ExtraSettingRows()[i];
    if (save) {
      ExchangeValue(true, key, group, row.index, &extraSettings[i], nullptr, nullptr, 0);
      continue;
    }
    std::int32_t stored = row.defaultValue;
    extraSettings[i] = row.defaultValue;
    if (ExchangeValue(false, key, group, row.index, &stored, nullptr, nullptr, 0) && ExtraSettingAccepts(row, stored)) {
      extraSettings[i] = stored;
    }
  }
}

int BasicScreenSaver::ExchangeValue(bool save, platform::SettingsKey* key, int group, int index,
                                    std::int32_t* integer, float* number, char* text, std::uint32_t textLength) {
  if (!integer && !number && !text) return 1;
  if (!key) return save ? 1 : 0;
  char valueName[16];
  FormatValueName(group, index, valueName);
  if (save) {
    if (integer) {
      key->SetInteger(valueName, static_cast<std::uint32_t>(*integer));
    } else if (number) {
      key->SetInteger(valueName, static_cast<std::uint32_t>(EncodeHundredths(*number)));
    } else {
      key->SetText(valueName, text, textLength);
    }
    return 1;
  }
  std::uint8_t data[kSettingTextBufferSize];
  std::uint32_t size = 4;
  if (!integer && !number) size = textLength < kSettingTextBufferSize ? textLength : kSettingTextBufferSize;
  platform::SettingKind kind = platform::SettingKind::Other;
  if (!key->Query(valueName, &kind, data, &size)) return 0;
  if (integer) return DecodeInteger(kind, data, size, integer) ? 1 : 0;
  if (number) return DecodeHundredths(kind, data, size, number) ? 1 : 0;
  return DecodeText(kind, data, size, text, textLength) ? 1 : 0;
}

bool BasicScreenSaver::PersistSettings(void* window, bool save, int group) {
  if (!save) ResetDefaults(window);
  std::unique_ptr<platform::SettingsKey> key = platform::OpenSettingsKey(settingsKeyPath, save);
  if (!key) return false;
  auto* priority = reinterpret_cast<std::int32_t*>(&threadPriority);
  auto* frameRate = reinterpret_cast<std::int32_t*>(&showFrameRate);
  ExchangeValue(save, key.get(), group, 0, priority, nullptr, nullptr, 0);
  ExchangeValue(save, key.get(), group, 1, frameRate, nullptr, nullptr, 0);
  ExchangeValue(save, key.get(), group, 2, &mouseFilter, nullptr, nullptr, 0);
  ExchangeValue(save, key.get(), group, 3, nullptr, &reservedFactor, nullptr, 0);
  resolution[sizeof(resolution) - 1] = '\0';
  const std::uint32_t textLength =
      save ? static_cast<std::uint32_t>(std::strlen(resolution) + 1) : static_cast<std::uint32_t>(sizeof(resolution));
  ExchangeValue(save, key.get(), group, 4, nullptr, nullptr, resolution, textLength);
  ExchangeExtraSettings(save, key.get(), group);
  ExchangeSettings(window, save, key.get(), group, 100);
  return save ? key->Commit() : true;
}
