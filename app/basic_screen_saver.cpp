#include "app/basic_screen_saver.h"

#include <cstdio>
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
}  // namespace

BasicScreenSaver::BasicScreenSaver()
    : running(false),
      saverWindow(nullptr),
      drawThread(nullptr),
      title("Basic Screen Saver v1.0"),
      name("Basic Screen Saver"),
      version("v1.0"),
      settingsKeyPath("Software\\Quarlen\\Basic\\"),
      webPage(kProductWebPage),
      threadPriority(0),
      resolution{},
      mouseFilter(0),
      showFrameRate(0),
      reservedFactor(0.0f),
      extraSettings{} {
  for (SettingKeeper keeper : {SettingKeeper::Framework, SettingKeeper::Extra}) {
    for (const SettingRow* row : SettingRowsKeptBy(keeper)) PutDefault(*row, BasicScreenSaver::FieldOf(*row));
  }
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

SettingField BasicScreenSaver::FieldOf(const SettingRow& row) {
  SettingField field;
  if (row.keeper == SettingKeeper::Extra) {
    field.integer = &extraSettings[row.id - kClassicSettingCount];
    return field;
  }
  if (row.keeper != SettingKeeper::Framework) return field;
  switch (static_cast<ClassicSetting>(row.id)) {
    case ClassicSetting::ThreadPriority: field.integer = reinterpret_cast<std::int32_t*>(&threadPriority); break;
    case ClassicSetting::ShowFrameRate: field.integer = reinterpret_cast<std::int32_t*>(&showFrameRate); break;
    case ClassicSetting::MouseFilter: field.integer = &mouseFilter; break;
    case ClassicSetting::ReservedFactor: field.number = &reservedFactor; break;
    case ClassicSetting::Resolution:
      field.text = resolution;
      field.textSize = sizeof(resolution);
      break;
    default: break;
  }
  return field;
}

void BasicScreenSaver::PutDefault(const SettingRow& row, const SettingField& field) {
  if (field.integer) *field.integer = row.defaultValue;
  if (field.number) *field.number = row.defaultNumber;
  if (field.text && field.textSize) {
    std::snprintf(field.text, field.textSize, "%s", row.defaultText ? row.defaultText : "");
  }
}

SettingValues BasicScreenSaver::CurrentSettings() const {
  SettingValues values;
  // FieldOf hands out pointers for loading as well; they are only read here.
  auto* self = const_cast<BasicScreenSaver*>(this);
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    const SettingField field = self->FieldOf(row);
    SettingValue value;
    if (field.integer) value.integer = *field.integer;
    if (field.number) value.number = *field.number;
    if (field.text && field.textSize) value.text.assign(field.text, strnlen(field.text, field.textSize));
    if (field.integer || field.number || field.text) values.Set(row, value);
  }
  return values;
}

void BasicScreenSaver::ApplySettings(const SettingValues& values) {
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    if (!values.Has(row)) continue;
    const SettingField field = FieldOf(row);
    const SettingValue& value = values.Of(row);
    if (field.integer) *field.integer = value.integer;
    if (field.number) *field.number = value.number;
    if (field.text && field.textSize) std::snprintf(field.text, field.textSize, "%s", value.text.c_str());
  }
}

void BasicScreenSaver::ApplySetting(const SettingRow& row, std::int32_t value) {
  SettingValues values;
  values.SetInteger(row, value);
  ApplySettings(values);
}

std::int32_t BasicScreenSaver::SettingInteger(const SettingRow& row) const {
  const SettingField field = const_cast<BasicScreenSaver*>(this)->FieldOf(row);
  return field.integer ? *field.integer : 0;
}

platform::ThreadPriority ThreadPriorityForSetting(std::uint32_t setting) {
  switch (setting) {
    case 0: return platform::ThreadPriority::BelowNormal;
    case 2: return platform::ThreadPriority::AboveNormal;
    case 3: return platform::ThreadPriority::Highest;
    default: return platform::ThreadPriority::Normal;
  }
}

void BasicScreenSaver::BeginFrames() {
  firstStep_ = true;
  Initialize();
  pacer_.Start(Extra(ExtraSetting::FrameRateLimit), displayTiming, frameRateCeiling);
}

bool BasicScreenSaver::Step() {
  if (paused_.load()) return false;
  if (resumePending_.exchange(false)) {
    timeStep_.CutNextStep();
    Resumed();
    pacer_.Restart();
  }
  // The first frame of a run begins the step, so however long Initialize
  // took it moves nothing on.
  if (firstStep_) {
    timeStep_.Restart();
    firstStep_ = false;
  }
  RenderFrame(timeStep_.Take());
  Present();
  pacer_.FrameShown();
  return true;
}

void BasicScreenSaver::EndFrames() { Shutdown(); }

unsigned DrawThreadMain(void* application) {
  auto* app = static_cast<BasicScreenSaver*>(application);
  app->BeginFrames();
  while (app->running.load()) {
    if (app->paused_.load()) {
      // Woken by SetPaused and StopDrawing; the time limit only covers a
      // `running` cleared by a direct store, which sets no event.
      while (app->paused_.load() && app->running.load()) app->wake_.Wait(kPausedWakeMilliseconds);
      if (!app->running.load()) break;
    }
    if (app->Step()) app->pacer_.WaitForNextFrame();
  }
  app->EndFrames();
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

namespace {

// The form in which a key stores a value: 4 bytes for a number, the
// characters up to the first NUL within `length` and a NUL for a text.
std::vector<std::uint8_t> IntegerForm(std::uint32_t value) {
  std::vector<std::uint8_t> data(4);
  std::memcpy(data.data(), &value, 4);
  return data;
}

std::vector<std::uint8_t> TextForm(const char* text, std::uint32_t length) {
  const std::size_t chars = (text && length) ? strnlen(text, length) : 0;
  std::vector<std::uint8_t> data(chars + 1, 0);
  if (chars) std::memcpy(data.data(), text, chars);
  return data;
}

// Writes the target's value to the key, as a save does.
void Put(platform::SettingsKey* key, const char* valueName, std::int32_t* integer, float* number, char* text,
         std::uint32_t textLength) {
  if (integer) {
    key->SetInteger(valueName, static_cast<std::uint32_t>(*integer));
  } else if (number) {
    key->SetInteger(valueName, static_cast<std::uint32_t>(EncodeHundredths(*number)));
  } else {
    key->SetText(valueName, text, textLength);
  }
}

}  // namespace

// The key a load or a save goes through. It passes reads and writes on to the
// store's key (none at a load that finds nothing stored). At a load it keeps
// each value as the load leaves it, and whether the store offered a value
// for it that was refused; at a save it tells the store which values are
// still exactly that, and so stay as the store holds them.
class SettingsTrackingKey final : public platform::SettingsKey {
 public:
  SettingsTrackingKey(platform::SettingsKey* store, std::vector<BasicScreenSaver::LoadedValue>* loaded, bool saving,
                      bool chooseAll)
      : store_(store), loaded_(loaded), saving_(saving), chooseAll_(chooseAll) {}

  bool Query(const char* name, platform::SettingKind* kind, std::uint8_t* data, std::uint32_t* size) override {
    return store_ && store_->Query(name, kind, data, size);
  }
  bool QueryAccepted(const char* name, std::uint32_t room, const Accept& accept) override {
    if (!store_ || !name) return false;
    bool refused = false;
    const bool taken = store_->QueryAccepted(
        name, room, [&](platform::SettingKind kind, const std::uint8_t* data, std::uint32_t size) {
          if (accept(kind, data, size)) return true;
          refused = true;
          return false;
        });
    if (refused) refusedNames_.push_back(name);
    return taken;
  }
  bool SetInteger(const char* name, std::uint32_t value) override {
    if (!name) return false;
    if (!saving_) return Remember(name, false, IntegerForm(value));
    const bool kept = store_ && store_->SetInteger(name, value);
    if (kept && StaysAsStored(name, false, IntegerForm(value))) store_->MarkUnchanged(name);
    return kept;
  }
  bool SetText(const char* name, const char* text, std::uint32_t length) override {
    if (!name || (!text && length)) return false;
    if (!saving_) return Remember(name, true, TextForm(text, length));
    const bool kept = store_ && store_->SetText(name, text, length);
    if (kept && StaysAsStored(name, true, TextForm(text, length))) store_->MarkUnchanged(name);
    return kept;
  }
  void MarkUnchanged(const char* name) override {
    if (saving_ && store_) store_->MarkUnchanged(name);
  }
  bool Commit() override { return !saving_ || (store_ && store_->Commit()); }

 private:
  bool Remember(const char* name, bool text, std::vector<std::uint8_t> data) {
    bool refused = false;
    for (const std::string& r : refusedNames_) refused = refused || r == name;
    for (BasicScreenSaver::LoadedValue& v : *loaded_) {
      if (v.name == name) {
        v.text = text;
        v.data = std::move(data);
        v.refused = refused;
        return true;
      }
    }
    loaded_->push_back({name, text, std::move(data), refused});
    return true;
  }
  // Still what the load left, and not to be stored anew: every such value
  // at a run's own save, only those the load refused at the user's choice.
  bool StaysAsStored(const char* name, bool text, const std::vector<std::uint8_t>& data) const {
    for (const BasicScreenSaver::LoadedValue& v : *loaded_) {
      if (v.name == name) return v.text == text && v.data == data && (!chooseAll_ || v.refused);
    }
    return false;
  }

  platform::SettingsKey* store_;
  std::vector<BasicScreenSaver::LoadedValue>* loaded_;
  bool saving_;
  bool chooseAll_;
  std::vector<std::string> refusedNames_;
};

void BasicScreenSaver::RequestStop() {
  running.store(false);
  wake_.Set();
}

void BasicScreenSaver::SetPaused(bool pause) {
  if (paused_.exchange(pause) == pause) return;
  if (pause) resumePending_.store(true);
  wake_.Set();
}

void BasicScreenSaver::UsePacerClock(PacerClock* clock) {
  pacer_.UseClock(clock ? *clock : static_cast<PacerClock&>(systemPacerClock_));
}

void BasicScreenSaver::UseFrameClock(FrameClock* clock) {
  timeStep_.UseClock(clock ? *clock : static_cast<FrameClock&>(systemFrameClock_));
}

double BasicScreenSaver::SystemFrameClock::Milliseconds() { return NowMilliseconds(); }

double BasicScreenSaver::WakeableClock::Milliseconds() { return NowMilliseconds(); }

void BasicScreenSaver::WakeableClock::Sleep(double milliseconds) {
  // Ends early when the window thread stops or pauses the drawing.
  wake_.Wait(milliseconds);
}

namespace {

// ExchangeValue; `row`, when given, also refuses a stored integer outside the
// row's choices and range, so that the next place's value stands in.
int Exchange(bool save, platform::SettingsKey* key, int group, int index, std::int32_t* integer, float* number,
             char* text, std::uint32_t textLength, const SettingRow* row) {
  if (!integer && !number && !text) return 1;
  if (!key) return save ? 1 : 0;
  char valueName[16];
  FormatValueName(group, index, valueName);
  if (save) {
    Put(key, valueName, integer, number, text, textLength);
    return 1;
  }
  std::uint32_t room = 4;
  if (!integer && !number) room = textLength < kSettingTextBufferSize ? textLength : kSettingTextBufferSize;
  // Each decoder changes its target only when it takes the value.
  const bool read = key->QueryAccepted(valueName, room,
                                       [&](platform::SettingKind kind, const std::uint8_t* data, std::uint32_t size) {
                                         if (integer) {
                                           std::int32_t n = 0;
                                           if (!DecodeInteger(kind, data, size, &n)) return false;
                                           if (row && !SettingAccepts(*row, n)) return false;
                                           *integer = n;
                                           return true;
                                         }
                                         if (number) return DecodeHundredths(kind, data, size, number);
                                         return DecodeText(kind, data, size, text, textLength);
                                       });
  // The value as it now stands, read or kept: what this run loaded.
  if (text) {
    const std::uint32_t length = static_cast<std::uint32_t>(strnlen(text, textLength)) + 1;
    Put(key, valueName, nullptr, nullptr, text, length < textLength ? length : textLength);
  } else {
    Put(key, valueName, integer, number, nullptr, 0);
  }
  return read ? 1 : 0;
}

}  // namespace

int BasicScreenSaver::ExchangeSetting(bool save, platform::SettingsKey* key, int group, int index,
                                      const SettingRow& row, const SettingField& field) {
  std::uint32_t textLength = field.textSize;
  if (field.text && field.textSize) {
    field.text[field.textSize - 1] = '\0';
    if (save) textLength = static_cast<std::uint32_t>(std::strlen(field.text) + 1);
  }
  return Exchange(save, key, group, index, field.integer, field.number, field.text, textLength,
                  row.storedAsIs ? nullptr : &row);
}

int BasicScreenSaver::ExchangeValue(bool save, platform::SettingsKey* key, int group, int index, std::int32_t* integer,
                                    float* number, char* text, std::uint32_t textLength) {
  return Exchange(save, key, group, index, integer, number, text, textLength, nullptr);
}

void BasicScreenSaver::ChooseAllSettings() { chooseAll_ = true; }

bool BasicScreenSaver::PersistSettings(void* window, bool save, int group) {
  if (!save) ResetDefaults(window);
  std::unique_ptr<platform::SettingsKey> store = platform::OpenSettingsKey(settingsKeyPath, save);
  if (save && !store) return false;
  // A load that finds nothing stored still goes through every value, so that
  // the values it keeps are remembered as loaded.
  if (!save) loaded_.clear();
  SettingsTrackingKey key(store.get(), &loaded_, save, chooseAll_);
  if (save) chooseAll_ = false;
  // The framework's values, then the extras (each load starting from their
  // defaults), then the product's.
  for (SettingKeeper keeper : {SettingKeeper::Framework, SettingKeeper::Extra}) {
    for (const SettingRow* row : SettingRowsKeptBy(keeper)) {
      const SettingField field = BasicScreenSaver::FieldOf(*row);
      if (!save && keeper == SettingKeeper::Extra) PutDefault(*row, field);
      ExchangeSetting(save, &key, group, row->index, *row, field);
    }
  }
  ExchangeSettings(window, save, &key, group, kProductFirstIndex);
  return save ? key.Commit() : store != nullptr;
}
