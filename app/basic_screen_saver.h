#pragma once
// The screen-saver framework: the general settings, the frames and the
// drawing thread, and settings persistence. It knows nothing of what is
// drawn; a product class overrides the virtual hooks, which do nothing here.
//
// One frame (Step, on the drawing thread or in a host that is called back
// once per frame):
//   after a pause: the time step is cut (FrameTimer), Resumed, the pacer
//     starts a new schedule
//   the time step taken (FrameTimer; the first frame's is 0: it begins the
//     step)
//   RenderFrame(the time step): the product draws the frame through its
//     device, moving its picture on by the step
//   Present
//   the pacer notes the frame and knows when the next is due (NextFrameDue)
//
// The drawing thread (DrawThreadMain), for the desktop hosts:
//   BeginFrames: Initialize, then the pacer's schedule from the frame-rate
//     limit and displayTiming
//   while running:
//     while paused (and running): wait for the wake-up event
//     Step, then sleep until the next frame is due
//   EndFrames: Shutdown; then drawThread := none
// A host without a thread of its own (a browser's animation frames) calls
// BeginFrames, then Step whenever its clock has reached NextFrameDue, and
// EndFrames.
//
// Threads: the window thread calls StartDrawing / StopDrawing /
// PersistSettings. The two share `running`, `drawThread` and `paused`, each
// written by one thread and read by the other, and the wake-up event, which
// the window thread sets whenever it changes `running` or `paused` so that a
// paused or pacing drawing thread notices at once (it never polls).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/extra_settings.h"
#include "app/frame_pacer.h"
#include "app/frame_timer.h"
#include "app/monitor_layout.h"
#include "app/settings_table.h"
#include "platform/event.h"
#include "platform/settings_store.h"
#include "platform/thread.h"

// Where the application object holds a row's value (app/settings_table.h):
// one of the pointers is set, none for a row it does not hold.
struct SettingField {
  std::int32_t* integer = nullptr;
  float* number = nullptr;
  char* text = nullptr;
  // Bytes of `text`, its NUL included.
  std::uint32_t textSize = 0;
};

class BasicScreenSaver {
 public:
  BasicScreenSaver();
  BasicScreenSaver(const BasicScreenSaver&) = delete;
  BasicScreenSaver& operator=(const BasicScreenSaver&) = delete;

  // Slot 0: loads or saves the product's own values from `firstIndex` on.
  virtual int ExchangeSettings(void* dialog, bool save, platform::SettingsKey* key, int group, int firstIndex);
  // Slot 1: runs once on the drawing thread before the first frame.
  virtual void Initialize();
  // Slot 2: an unnamed hook, never called.
  virtual void Reserved();
  // Slot 3: draws one frame. `elapsedSeconds` is its time step (the time
  // since the last frame's, cut after a pause; 0 for a run's first frame).
  virtual void RenderFrame(float elapsedSeconds);
  // Slot 4: shows the frame just drawn.
  virtual void Present();
  // Slot 5: runs once on the drawing thread after the last frame.
  virtual void Shutdown();
  // Slot 6: the product's settings back to their defaults; refreshes the
  // dialog's controls when a dialog is given.
  virtual void ResetDefaults(void* dialog);
  // Slot 7: the product's half of the configuration dialog.
  virtual std::intptr_t HandleConfigMessage(void* dialog, unsigned message, std::uintptr_t wParam,
                                            std::intptr_t lParam);
  // Slot 8: on the drawing thread, after a pause and before the next frame
  // (whose time step is already cut).
  virtual void Resumed();
  // Slot 9 is FieldOf (protected, below).

  // The frames, for the drawing thread and for hosts that are called back
  // once per frame (see the top of this file). BeginFrames runs Initialize
  // and starts the pacer; Step draws one frame and never sleeps: false, and
  // nothing drawn, while paused; EndFrames runs Shutdown.
  void BeginFrames();
  bool Step();
  void EndFrames();
  // When the next frame is due on the pacer's clock; a time not after now
  // when it is due at once.
  double NextFrameDue() const { return pacer_.NextFrameDue(); }

  // Records the window, sets `running` and starts the drawing thread with
  // the chosen priority. On failure tells the user, posts the quit message
  // and returns false.
  bool StartDrawing(void* window);
  // Clears `running` and waits up to 1000 x 1 ms for the drawing thread to
  // finish; terminates it if it does not.
  void StopDrawing();

  // Clears `running` and wakes a paused or pacing drawing thread, without
  // waiting for it (StopDrawing does both).
  void RequestStop();

  // Any thread: stops drawing (true) while nobody can see the frames, or
  // starts again at once (false). The drawing thread waits without polling
  // while paused; a frame under way is finished first.
  void SetPaused(bool pause);
  bool Paused() const { return paused_.load(); }

  // The clock and sleep the pacer uses (null: the system's, whose sleep the
  // wake-up event ends early). Set it before the drawing thread starts.
  void UsePacerClock(PacerClock* clock);
  const FramePacer& Pacer() const { return pacer_; }
  // The clock the time step is measured on (null: NowMilliseconds).
  void UseFrameClock(FrameClock* clock);
  const FrameTimer& TimeStep() const { return timeStep_; }

  // Every row's value as it stands, and the rows `values` holds written in
  // (a run's options, the web page's choices, the dialog's): the one way a
  // host reads and sets settings by row. The values themselves are private.
  SettingValues CurrentSettings() const;
  void ApplySettings(const SettingValues& values);
  // ApplySettings with one integer row (a dialog's list, a test's case).
  void ApplySetting(const SettingRow& row, std::int32_t value);
  // An integer row's value as it stands (0 for a row of another type),
  // without making every row's value as CurrentSettings does.
  std::int32_t SettingInteger(const SettingRow& row) const;

  // Reads for the places that need one setting's value as they draw or
  // handle a message: a new setting's value (see app/extra_settings.h), the
  // move filter's level, the display mode's text ("Current Resolution" or
  // "%dx%dx%d %dHz"), whether the frame-rate counter shows.
  std::int32_t Extra(ExtraSetting setting) const { return extraSettings[static_cast<int>(setting)]; }
  std::int32_t MouseFilter() const { return mouseFilter; }
  const char* Resolution() const { return resolution; }
  bool ShowFrameRate() const { return showFrameRate != 0; }
  // The display mode's text's room, its NUL included.
  static constexpr std::uint32_t kResolutionSize = 256;

  // Loads (after ResetDefaults) or saves every setting. True when the key
  // could be opened (load) or the values were kept (save).
  //
  // A load remembers every value as it stands afterwards (read, or kept when
  // nothing usable was stored) and whether the store held a value for it that
  // the load refused. A save stores only what changed since: it tells the
  // store which values still hold exactly what the load left, and the store
  // leaves those as it holds them. So a run that changed nothing leaves the
  // store as it was, byte for byte.
  bool PersistSettings(void* window, bool save, int group);

  // The next save takes every value as the user's choice (the dialog's OK,
  // frostel -save), not only those changed since the load; a stored value
  // the load refused and nobody changed still stays as it is (a newer
  // version may have written it).
  void ChooseAllSettings();

  // Reads or writes one value named from group and index. Exactly one target
  // is used: the first given of integer, float, text. Saving returns 1;
  // loading 1 when the value was read, 0 when not. No target: 1. Loading
  // also hands the target's value as it then stands to the key's Set call,
  // which a key opened for reading does not store; PersistSettings' own key
  // remembers it as loaded.
  static int ExchangeValue(bool save, platform::SettingsKey* key, int group, int index, std::int32_t* integer,
                           float* number, char* text, std::uint32_t textLength);
  // ExchangeValue for a row of the settings table held in `field`, named by
  // `index`: a text is saved with its length and NUL and loaded into the
  // whole field; a stored number the row does not take is refused, unless
  // the row takes any stored number.
  static int ExchangeSetting(bool save, platform::SettingsKey* key, int group, int index, const SettingRow& row,
                             const SettingField& field);
  // The row's default into `field`.
  static void PutDefault(const SettingRow& row, const SettingField& field);

  std::atomic<bool> running;
  void* saverWindow;
  std::atomic<platform::ThreadHandle> drawThread;
  const char* title;
  const char* name;
  const char* version;
  const char* settingsKeyPath;
  const char* webPage;
  // Set by the product's Initialize once its context exists: the display's
  // refresh rate and whether the swap took an interval of 1.
  DisplayTiming displayTiming;
  // Above 0: the most frames a second whatever the setting (the preview).
  double frameRateCeiling = 0.0;
  // The monitors the saver window covers, in its client coordinates; set by
  // the host before the drawing thread starts. None: the window is one
  // monitor (the preview, a locker's window, an own window).
  MonitorLayout monitors;

 protected:
  // Never destroyed through the framework type.
  ~BasicScreenSaver() = default;

  // Slot 9: where a row of the settings table is held. The framework holds
  // its own rows and the extras; the product adds its own. The one place a
  // row maps to its storage: the stores, CurrentSettings and ApplySettings
  // go through it.
  virtual SettingField FieldOf(const SettingRow& row);

 private:
  // The framework's settings (its rows of the settings table).
  // 0 below normal, 1 normal, 2 above normal, 3 highest; others: normal.
  std::uint32_t threadPriority;
  // "Current Resolution" or "%dx%dx%d %dHz".
  char resolution[kResolutionSize];
  // 0 off, 1 low, 2 medium, 3 high: move messages swallowed per one let
  // through is 20 x the level.
  std::int32_t mouseFilter;
  std::uint32_t showFrameRate;
  float reservedFactor;
  // The settings of app/extra_settings.h, indexed by ExtraSetting.
  std::int32_t extraSettings[kExtraSettingCount];

  // One value as the last load left it, in the form a save stores.
  struct LoadedValue {
    std::string name;
    bool text;
    std::vector<std::uint8_t> data;
    bool refused;  // the store held a value the load did not take
  };
  friend class SettingsTrackingKey;

  friend unsigned DrawThreadMain(void* application);
  class SystemFrameClock final : public FrameClock {
   public:
    double Milliseconds() override;
  };
  class WakeableClock final : public PacerClock {
   public:
    explicit WakeableClock(platform::Event& wake) : wake_(wake) {}
    double Milliseconds() override;
    void Sleep(double milliseconds) override;

   private:
    platform::Event& wake_;
  };

  platform::ThreadHandle startedThread_ = nullptr;
  std::atomic<bool> paused_{false};
  // Set by a pause; the next Step cuts its time step and calls Resumed.
  std::atomic<bool> resumePending_{false};
  // The next Step is a run's first (BeginFrames sets it).
  bool firstStep_ = true;
  SystemFrameClock systemFrameClock_;
  // Its first step begins at construction.
  FrameTimer timeStep_{systemFrameClock_};
  platform::Event wake_;
  WakeableClock systemPacerClock_{wake_};
  FramePacer pacer_{systemPacerClock_};
  std::vector<LoadedValue> loaded_;
  bool chooseAll_ = false;
};

// The drawing thread's entry; `application` is the BasicScreenSaver.
unsigned DrawThreadMain(void* application);

// Milliseconds of the high-resolution clock.
double NowMilliseconds();

// Maps the threadPriority setting to a thread priority.
platform::ThreadPriority ThreadPriorityForSetting(std::uint32_t setting);

// The one application object of the process, created during static
// initialisation; null when it could not be allocated.
extern BasicScreenSaver* gApplication;
