// The host and the saver window procedure with real windows under Wine: the
// full-screen and preview windows, the default handling that closes the
// saver, the mouse filter, creation and destruction, the single saver per
// desktop and the configuration mode.
#include "shell/saver_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "app/basic_screen_saver.h"
#include "platform/message_box.h"
#include "platform/thread.h"
#include "shell/display_modes.h"
#include "shell/display_power.h"
#include "shell/screen_saver_host.h"
#include "tests/shell/registry_support.h"
#include "tests/support/saver_settings.h"

namespace {

// A product that draws nothing, counts the drawing thread's calls and looks
// at the message queue when the settings are saved.
class QuietSaver final : public BasicScreenSaver {
 public:
  std::atomic<int> initialized{0};
  std::atomic<int> shutdowns{0};
  bool savedWithQuitPending = false;
  int saves = 0;

  std::atomic<int> frames{0};
  std::atomic<int> resumes{0};

  void Initialize() override { initialized++; }
  void RenderFrame(float) override {
    frames++;
    Sleep(1);
  }
  void Resumed() override { resumes++; }
  void Shutdown() override { shutdowns++; }
  int ExchangeSettings(void*, bool save, platform::SettingsKey*, int, int) override {
    if (save) {
      ++saves;
      MSG msg;
      savedWithQuitPending = PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
    }
    return 1;
  }
};

// A display that lists a few modes and takes or refuses every change.
class FakeDisplay final : public DisplaySettingsApi {
 public:
  struct Change {
    bool hasMode;
    DWORD width, height;
    bool savedBefore;   // the settings were in the registry already
    bool stillDrawing;  // the drawing thread had not been stopped yet
  };
  LONG answer = DISP_CHANGE_SUCCESSFUL;
  std::vector<Change> changes;
  std::string keyPath;
  const BasicScreenSaver* app = nullptr;

  BOOL Enumerate(DWORD index, DEVMODEA* mode) override {
    static const DWORD modes[][4] = {{800, 600, 16, 60}, {1024, 768, 16, 75}, {1024, 768, 32, 60}};
    if (index >= 3) return FALSE;
    mode->dmPelsWidth = modes[index][0];
    mode->dmPelsHeight = modes[index][1];
    mode->dmBitsPerPel = modes[index][2];
    mode->dmDisplayFrequency = modes[index][3];
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    return TRUE;
  }
  LONG Change(DEVMODEA* mode, DWORD) override {
    changes.push_back({mode != nullptr, mode ? mode->dmPelsWidth : 0, mode ? mode->dmPelsHeight : 0,
                       registry::CountValues(HKEY_LOCAL_MACHINE, keyPath) > 0, app && app->running.load()});
    return mode ? answer : DISP_CHANGE_SUCCESSFUL;
  }
};

void Pump() {
  MSG msg;
  for (int round = 0; round < 3; ++round) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  }
}

// Removes the WM_CLOSE messages posted to `window`; how many there were.
int TakeCloses(HWND window) {
  MSG msg;
  int n = 0;
  while (PeekMessageA(&msg, window, WM_CLOSE, WM_CLOSE, PM_REMOVE)) ++n;
  return n;
}

bool TakeQuit() {
  MSG msg;
  bool quit = false;
  while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) quit = true;
  return quit;
}

LPARAM ClientPoint(HWND window, POINT screen) {
  ScreenToClient(window, &screen);
  return MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
}

class SaverWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = registry::UniquePath("ShellWindow");
    app_.settingsKeyPath = path_.c_str();
    previous_ = gApplication;
    gApplication = &app_;
    display_.keyPath = path_;
    display_.app = &app_;
    shell::testing::UseDisplaySettings(&display_);
    platform::testing::ClearCapturedMessageBoxes();
    platform::testing::CaptureMessageBoxes(true);
    TakeQuit();
  }
  void TearDown() override {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    if (parent_ && IsWindow(parent_)) DestroyWindow(parent_);
    Pump();
    TakeQuit();
    gApplication = previous_;
    shell::testing::UseDisplaySettings(nullptr);
    platform::testing::CaptureMessageBoxes(false);
    platform::testing::ClearCapturedMessageBoxes();
    registry::DeleteKey(HKEY_LOCAL_MACHINE, path_);
    registry::DeleteKey(HKEY_CURRENT_USER, path_);
  }

  HWND FullScreen() {
    window_ = host::CreateSaverWindow(GetModuleHandleA(nullptr), {SaverMode::FullScreen, 0});
    Pump();
    if (window_) TakeCloses(window_);
    mouseMoveCount = 0;
    return window_;
  }

  HWND Preview() {
    parent_ = CreateWindowExA(0, "STATIC", "display settings", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 260,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!parent_) return nullptr;
    window_ = host::CreateSaverWindow(GetModuleHandleA(nullptr),
                                      {SaverMode::Preview, reinterpret_cast<std::uintptr_t>(parent_)});
    Pump();
    mouseMoveCount = 0;
    return window_;
  }

  // Destroys the saver window; true when the quit message was posted.
  bool Destroy() {
    DestroyWindow(window_);
    window_ = nullptr;
    return TakeQuit();
  }

  // A point well away from where the cursor was at creation.
  static POINT FarPoint() {
    POINT p;
    GetCursorPos(&p);
    p.x = p.x > 200 ? p.x - 100 : p.x + 100;
    p.y = p.y > 200 ? p.y - 100 : p.y + 100;
    return p;
  }

  QuietSaver app_;
  FakeDisplay display_;
  std::string path_;
  BasicScreenSaver* previous_ = nullptr;
  HWND window_ = nullptr;
  HWND parent_ = nullptr;
};

TEST_F(SaverWindowTest, FullScreenWindowCoversTheVirtualDesktopOnTop) {
  ASSERT_NE(FullScreen(), nullptr);
  EXPECT_EQ(hMainWindow, window_);
  EXPECT_FALSE(fChildPreview);
  EXPECT_EQ(hMainInstance, GetModuleHandleA(nullptr));
  RECT r;
  GetWindowRect(window_, &r);
  EXPECT_EQ(r.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
  EXPECT_EQ(r.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
  const LONG style = GetWindowLongA(window_, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_TRUE(style & WS_VISIBLE);
  EXPECT_TRUE(GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Creation loaded the settings and started drawing; "Current Resolution"
  // switches nothing.
  EXPECT_TRUE(app_.running.load());
  EXPECT_NE(app_.drawThread.load(), nullptr);
  EXPECT_EQ(app_.saverWindow, window_);
  EXPECT_TRUE(display_.changes.empty());
}

TEST_F(SaverWindowTest, DefaultHandlingClosesTheFullScreenSaverOnInput) {
  ASSERT_NE(FullScreen(), nullptr);
  POINT start;
  GetCursorPos(&start);
  POINT nearby = {start.x + kSaverCloseDistance, start.y - kSaverCloseDistance};
  POINT away = {start.x + kSaverCloseDistance + 1, start.y};
  const struct {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool closes;
  } cases[] = {
      {"key", WM_KEYDOWN, 'A', 0, true},
      {"system key", WM_SYSKEYDOWN, VK_MENU, 0, true},
      {"left button", WM_LBUTTONDOWN, MK_LBUTTON, 0, true},
      {"right button", WM_RBUTTONDOWN, MK_RBUTTON, 0, true},
      {"middle button", WM_MBUTTONDOWN, MK_MBUTTON, 0, true},
      {"deactivated", WM_ACTIVATE, WA_INACTIVE, 0, true},
      {"activated", WM_ACTIVATE, WA_ACTIVE, 0, false},
      {"application deactivated", WM_ACTIVATEAPP, FALSE, 0, true},
      {"application activated", WM_ACTIVATEAPP, TRUE, 0, false},
      {"caption deactivated", WM_NCACTIVATE, FALSE, 0, true},
      {"a move of a few pixels", WM_MOUSEMOVE, 0, ClientPoint(window_, nearby), false},
      {"a longer move", WM_MOUSEMOVE, 0, ClientPoint(window_, away), true},
      {"a screen saver request", WM_SYSCOMMAND, SC_SCREENSAVE, 0, false},
      {"a timer", WM_TIMER, 1, 0, false},
  };
  for (const auto& c : cases) {
    DefScreenSaverProc(window_, c.message, c.wParam, c.lParam);
    EXPECT_EQ(TakeCloses(window_), c.closes ? 1 : 0) << c.what;
  }
  // The cursor is hidden over the saver.
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(DefScreenSaverProc(window_, WM_SETCURSOR, reinterpret_cast<WPARAM>(window_), HTCLIENT), TRUE);
  EXPECT_EQ(GetCursor(), nullptr);
  // No window: no effect at all.
  EXPECT_EQ(DefScreenSaverProc(nullptr, WM_KEYDOWN, 'A', 0), 0);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

TEST_F(SaverWindowTest, ClosingMessagesReachTheDefaultHandlingTwice) {
  ASSERT_NE(FullScreen(), nullptr);
  // Once with the window, once with hMainWindow, which is the same window.
  SendMessageA(window_, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(TakeCloses(window_), 2);
  SendMessageA(window_, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(TakeCloses(window_), 2);
  // Other messages once, and WM_SIZE not at all.
  SendMessageA(window_, WM_SIZE, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(TakeCloses(window_), 0);
  // A WM_CLOSE that is handled ends the window and with it the message loop.
  SendMessageA(window_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window_));
  window_ = nullptr;
  EXPECT_TRUE(TakeQuit());
}

// At level L one move in every L x 20 + 1 reaches the default handling; a
// level below 1 filters nothing.
TEST_F(SaverWindowTest, MouseFilterLetsOneMoveThroughInEveryLevelTimes20PlusOne) {
  for (const int level : {0, 1, 2, 3, -1}) {
    SCOPED_TRACE(level);
    ASSERT_NE(FullScreen(), nullptr);
    SetSetting(app_, ClassicSetting::MouseFilter, level);
    const int period = (level > 0 ? level : 0) * 20 + 1;
    const LPARAM distant = ClientPoint(window_, FarPoint());
    std::vector<int> through;
    for (int i = 0; i < 3 * period; ++i) {
      EXPECT_EQ(SendMessageA(window_, WM_MOUSEMOVE, 0, distant), 0);
      if (TakeCloses(window_) > 0) through.push_back(i + 1);
    }
    std::vector<int> expected;
    for (int k = 1; k <= 3; ++k) expected.push_back(k * period);
    EXPECT_EQ(through, expected);
    Destroy();
  }
}

TEST_F(SaverWindowTest, DestructionSavesWithTheQuitPostedThenStopsDrawing) {
  ASSERT_NE(FullScreen(), nullptr);
  for (int i = 0; i < 200 && app_.initialized.load() == 0; ++i) Sleep(1);
  EXPECT_TRUE(Destroy());
  EXPECT_EQ(app_.saves, 1);
  EXPECT_TRUE(app_.savedWithQuitPending);
  // The run changed nothing, so it stored nothing: no key where there was none.
  EXPECT_EQ(registry::CountValues(HKEY_LOCAL_MACHINE, path_), -1);
  EXPECT_FALSE(app_.running.load());
  EXPECT_EQ(app_.drawThread.load(), nullptr);
  EXPECT_EQ(app_.shutdowns.load(), 1);
  EXPECT_TRUE(display_.changes.empty());  // nothing was switched: no restore
  EXPECT_EQ(hMainWindow, nullptr);
}

TEST_F(SaverWindowTest, ChosenModeIsSwitchedToAndRestoredAfterTheSave) {
  SetText(app_, ClassicSetting::Resolution, "1024x768x16 75Hz");
  SetSetting(app_, ClassicSetting::MouseFilter, 0);
  ASSERT_NE(FullScreen(), nullptr);
  ASSERT_EQ(display_.changes.size(), 1u);
  EXPECT_TRUE(display_.changes[0].hasMode);
  EXPECT_EQ(display_.changes[0].width, 1024u);
  EXPECT_EQ(display_.changes[0].height, 768u);
  EXPECT_EQ(SettingOf(app_, ClassicSetting::MouseFilter), 1);  // raised before the switch
  RECT r;
  GetWindowRect(window_, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1024);
  EXPECT_EQ(r.bottom, 768);
  EXPECT_TRUE(app_.running.load());
  EXPECT_TRUE(platform::testing::CapturedMessageBoxes().empty());

  EXPECT_TRUE(Destroy());
  ASSERT_EQ(display_.changes.size(), 2u);
  EXPECT_FALSE(display_.changes[1].hasMode);
  EXPECT_TRUE(display_.changes[1].savedBefore);
  EXPECT_TRUE(display_.changes[1].stillDrawing);
  EXPECT_FALSE(app_.running.load());
  EXPECT_EQ(registry::Read(HKEY_LOCAL_MACHINE, path_, "000_002").AsDword(), 1u);  // the raised filter
}

// A standard user (the machine-wide key read-only through a real DACL):
// the run's one change, the mouse-filter floor that a chosen resolution
// raises, is all that the end-of-run save keeps in the user's key.
TEST_F(SaverWindowTest, StandardUsersRunKeepsOnlyTheRaisedFilterFloor) {
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_002", 0);
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_000", 2);
  registry::WriteText(HKEY_LOCAL_MACHINE, path_, "000_004", "1024x768x16 75Hz");
  ASSERT_TRUE(registry::MakeReadOnly(HKEY_LOCAL_MACHINE, path_));
  ASSERT_NE(FullScreen(), nullptr);
  EXPECT_EQ(SettingOf(app_, ClassicSetting::MouseFilter), 1);
  EXPECT_TRUE(Destroy());
  EXPECT_EQ(registry::CountValues(HKEY_CURRENT_USER, path_), 1);
  EXPECT_EQ(registry::Read(HKEY_CURRENT_USER, path_, "000_002").AsDword(), 1u);
  EXPECT_EQ(registry::Read(HKEY_LOCAL_MACHINE, path_, "000_002").AsDword(), 0u);
}

TEST_F(SaverWindowTest, RefusedModeWarnsThenRunsFullScreenInTheCurrentMode) {
  SetText(app_, ClassicSetting::Resolution, "1024x768x16 75Hz");
  SetSetting(app_, ClassicSetting::MouseFilter, 0);
  display_.answer = DISP_CHANGE_BADMODE;
  window_ = host::CreateSaverWindow(GetModuleHandleA(nullptr), {SaverMode::FullScreen, 0});
  ASSERT_NE(window_, nullptr);
  EXPECT_FALSE(TakeQuit());
  const auto shown = platform::testing::CapturedMessageBoxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, "Resolution Switching Error");
  EXPECT_EQ(shown[0].text, "The video mode 1024x768x16 75Hz is not supported\n");
  EXPECT_EQ(shown[1].text, "Error setting resolution, please try a different mode.");
  EXPECT_EQ(shown[1].caption, std::string(app_.title));
  EXPECT_EQ(shown[1].owner, static_cast<void*>(window_));
  EXPECT_EQ(shown[1].style, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
  EXPECT_EQ(display_.changes.size(), 3u);  // attempts 1 to 3, then the report
  // Then the saver runs: drawing, over the whole virtual desktop as created
  // (not the refused mode's size).
  EXPECT_TRUE(app_.running.load());
  RECT r;
  GetWindowRect(window_, &r);
  EXPECT_EQ(r.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
  EXPECT_EQ(r.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
  EXPECT_TRUE(IsWindowVisible(window_));
  EXPECT_EQ(SettingOf(app_, ClassicSetting::MouseFilter), 1);  // a chosen mode raised the filter
  EXPECT_TRUE(Destroy());
  EXPECT_FALSE(app_.running.load());
  EXPECT_EQ(app_.saves, 1);
}

// A display whose refusal takes the activation from the saver window while
// it is still being created, as the real message boxes do when they close.
class DeactivatingDisplay final : public DisplaySettingsApi {
 public:
  FakeDisplay inner;
  BOOL Enumerate(DWORD index, DEVMODEA* mode) override { return inner.Enumerate(index, mode); }
  LONG Change(DEVMODEA* mode, DWORD flags) override {
    if (HWND creating = FindWindowA("FrostelSaverWindow", nullptr)) {
      SendMessageA(creating, WM_ACTIVATEAPP, FALSE, 0);
      SendMessageA(creating, WM_NCACTIVATE, FALSE, 0);
      SendMessageA(creating, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    }
    return inner.Change(mode, flags);
  }
};

TEST_F(SaverWindowTest, DeactivationWhileTheWindowIsCreatedDoesNotCloseIt) {
  SetText(app_, ClassicSetting::Resolution, "1024x768x16 75Hz");
  DeactivatingDisplay display;
  display.inner.answer = DISP_CHANGE_BADMODE;
  shell::testing::UseDisplaySettings(&display);
  window_ = host::CreateSaverWindow(GetModuleHandleA(nullptr), {SaverMode::FullScreen, 0});
  ASSERT_NE(window_, nullptr);
  EXPECT_EQ(TakeCloses(window_), 0);
  EXPECT_FALSE(TakeQuit());
  EXPECT_TRUE(app_.running.load());
  // Once created, deactivation closes the saver as before.
  SendMessageA(window_, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_GE(TakeCloses(window_), 1);
}

TEST_F(SaverWindowTest, ResolutionTextsThatChooseNoMode) {
  for (const char* text : {"Current Resolution", "C", "Large", "1024x768", "x768x16 75Hz", "", "0x0x0 0Hz",
                           "1024x768x0 75Hz", "-1024x768x16 75Hz"}) {
    SCOPED_TRACE(text);
    SetText(app_, ClassicSetting::Resolution, text);
    SetSetting(app_, ClassicSetting::MouseFilter, 0);
    display_.changes.clear();
    ASSERT_NE(FullScreen(), nullptr);
    EXPECT_EQ(SettingOf(app_, ClassicSetting::MouseFilter), 0);
    EXPECT_TRUE(app_.running.load());
    EXPECT_TRUE(Destroy());
    EXPECT_TRUE(display_.changes.empty());  // neither a switch nor a restore
  }
}

TEST_F(SaverWindowTest, PreviewFillsItsParentAndIsNeverClosedByInput) {
  SetText(app_, ClassicSetting::Resolution, "1024x768x16 75Hz");
  SetSetting(app_, ClassicSetting::MouseFilter, 0);
  ASSERT_NE(Preview(), nullptr);
  EXPECT_TRUE(fChildPreview);
  EXPECT_EQ(hMainWindow, window_);
  EXPECT_EQ(GetParent(window_), parent_);
  EXPECT_TRUE(GetWindowLongA(window_, GWL_STYLE) & WS_CHILD);
  RECT parentClient, client;
  GetClientRect(parent_, &parentClient);
  GetClientRect(window_, &client);
  EXPECT_EQ(client.right, parentClient.right);
  EXPECT_EQ(client.bottom, parentClient.bottom);
  EXPECT_TRUE(display_.changes.empty());  // the preview never switches
  EXPECT_EQ(SettingOf(app_, ClassicSetting::MouseFilter), 0);
  EXPECT_TRUE(app_.running.load());

  const LPARAM distant = ClientPoint(window_, FarPoint());
  for (int i = 0; i < 30; ++i) SendMessageA(window_, WM_MOUSEMOVE, 0, distant);
  EXPECT_EQ(mouseMoveCount, 0);  // no move swallowed
  SendMessageA(window_, WM_KEYDOWN, 'A', 0);
  SendMessageA(window_, WM_LBUTTONDOWN, 0, 0);
  SendMessageA(window_, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(TakeCloses(window_), 0);

  // Destroyed with its parent: saved, nothing restored, the loop ends.
  DestroyWindow(parent_);
  parent_ = nullptr;
  EXPECT_FALSE(IsWindow(window_));
  window_ = nullptr;
  EXPECT_TRUE(TakeQuit());
  EXPECT_EQ(app_.saves, 1);
  EXPECT_EQ(registry::CountValues(HKEY_LOCAL_MACHINE, path_), -1);  // nothing changed, nothing stored
  EXPECT_TRUE(display_.changes.empty());
  EXPECT_FALSE(app_.running.load());
}

// The message Windows sends when the console display changes state.
LRESULT SendDisplayState(HWND window, DWORD state) {
  std::vector<unsigned char> buffer(sizeof(POWERBROADCAST_SETTING) + sizeof(DWORD));
  auto* setting = reinterpret_cast<POWERBROADCAST_SETTING*>(buffer.data());
  setting->PowerSetting = kConsoleDisplayState;
  setting->DataLength = sizeof(DWORD);
  std::memcpy(setting->Data, &state, sizeof(state));
  return SendMessageA(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(setting));
}

// Frames drawn in `milliseconds`.
int FramesIn(const QuietSaver& app, DWORD milliseconds) {
  const int before = app.frames.load();
  Sleep(milliseconds);
  return app.frames.load() - before;
}

TEST_F(SaverWindowTest, NothingIsDrawnWhileTheDisplayIsOff) {
  ASSERT_NE(FullScreen(), nullptr);
  for (int i = 0; i < 2000 && app_.frames.load() < 3; ++i) Sleep(1);
  ASSERT_GE(app_.frames.load(), 3);

  EXPECT_EQ(SendDisplayState(window_, kDisplayOff), TRUE);
  EXPECT_TRUE(app_.Paused());
  Sleep(50);  // the frame under way, if any, ends
  EXPECT_EQ(FramesIn(app_, 400), 0);
  EXPECT_EQ(app_.resumes.load(), 0);

  // Dimmed is still seen: drawing goes on at once.
  SendDisplayState(window_, kDisplayDimmed);
  EXPECT_FALSE(app_.Paused());
  EXPECT_GT(FramesIn(app_, 200), 0);
  EXPECT_EQ(app_.resumes.load(), 1);

  // Other power messages change nothing.
  SendMessageA(window_, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
  EXPECT_FALSE(app_.Paused());
  SendDisplayState(window_, kDisplayOff);
  SendDisplayState(window_, kDisplayOn);
  EXPECT_GT(FramesIn(app_, 200), 0);

  // A saver closed while paused stops at once, with its Shutdown.
  SendDisplayState(window_, kDisplayOff);
  EXPECT_TRUE(Destroy());
  EXPECT_EQ(app_.drawThread.load(), nullptr);
  EXPECT_EQ(app_.shutdowns.load(), 1);
}

// The drawing thread under Wine, whose swap waits for no refresh: paced to
// the display's rate (60 Hz when the context tells none), the preview to 30.
TEST_F(SaverWindowTest, FramesArePacedAndThePreviewDrawsAtMost30ASecond) {
  ASSERT_NE(FullScreen(), nullptr);
  for (int i = 0; i < 2000 && app_.frames.load() < 3; ++i) Sleep(1);
  const int fullScreen = FramesIn(app_, 1000);
  EXPECT_LE(fullScreen, 62);
  EXPECT_GE(fullScreen, 20);
  Destroy();

  ASSERT_NE(Preview(), nullptr);
  for (int i = 0; i < 2000 && app_.frames.load() < fullScreen + 3; ++i) Sleep(1);
  const int preview = FramesIn(app_, 1000);
  EXPECT_LE(preview, 32);
  EXPECT_GE(preview, 10);
}

TEST_F(SaverWindowTest, PreviewOfAWindowThatDoesNotExistEndsAtOnce) {
  HWND gone =
      CreateWindowExA(0, "STATIC", "gone", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  DestroyWindow(gone);
  char arguments[64];
  std::snprintf(arguments, sizeof(arguments), "/p %llu",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(gone)));
  EXPECT_EQ(ScreenSaverMain(GetModuleHandleA(nullptr), arguments), 1);
  EXPECT_EQ(ScreenSaverMain(GetModuleHandleA(nullptr), "/p"), 1);
  EXPECT_EQ(app_.saves, 0);
  EXPECT_EQ(ScreenSaverMain(GetModuleHandleA(nullptr), "/a"), 0);
}

TEST_F(SaverWindowTest, WithoutAnApplicationObjectNothingHappens) {
  gApplication = nullptr;
  EXPECT_EQ(SaverWindowProc(reinterpret_cast<HWND>(1), WM_CREATE, 0, 0), 0);
  EXPECT_EQ(SaverWindowProc(reinterpret_cast<HWND>(1), WM_KEYDOWN, 'A', 0), 0);
  // The window cannot even be made, so the saver ends.
  EXPECT_EQ(host::CreateSaverWindow(GetModuleHandleA(nullptr), {SaverMode::FullScreen, 0}), nullptr);
  EXPECT_EQ(ScreenSaverMain(GetModuleHandleA(nullptr), "/s"), 1);
  EXPECT_EQ(app_.saves, 0);
  EXPECT_EQ(app_.initialized.load(), 0);
}

TEST_F(SaverWindowTest, SecondFullScreenSaverOnTheDesktopEndsAtOnce) {
  char name[160];
  host::SingleSaverMutexName(name, sizeof(name));
  EXPECT_EQ(std::strncmp(name, "Local\\Frostel.ScreenSaver.", 26), 0);
  HANDLE running = CreateMutexA(nullptr, FALSE, name);  // as a saver that runs
  ASSERT_NE(running, nullptr);
  const DWORD before = GetTickCount();
  EXPECT_EQ(ScreenSaverMain(GetModuleHandleA(nullptr), "/s"), 0);
  EXPECT_LT(GetTickCount() - before, 2000u);
  EXPECT_EQ(FindWindowA("FrostelSaverWindow", nullptr), nullptr);
  EXPECT_EQ(app_.saves, 0);
  CloseHandle(running);
}

// Configuration mode: dialog 2003, modal, owned by the window after ':'.
struct DialogProbe {
  std::string caption;
  HWND owner = nullptr;
  bool found = false;
  WPARAM press = IDCANCEL;
};
DialogProbe* probe = nullptr;

void CALLBACK PressButtonInDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = GetActiveWindow();
  char className[32] = {};
  if (dialog) GetClassNameA(dialog, className, sizeof(className));
  if (!dialog || std::strcmp(className, "#32770") != 0) return;  // not open yet
  KillTimer(nullptr, timer);
  char caption[128] = {};
  GetWindowTextA(dialog, caption, sizeof(caption));
  probe->caption = caption;
  probe->owner = GetWindow(dialog, GW_OWNER);
  probe->found = true;
  PostMessageA(dialog, WM_COMMAND, probe->press, 0);
}

TEST_F(SaverWindowTest, ConfigureShowsDialog2003AndSavesOnlyOnOk) {
  HWND owner = CreateWindowExA(0, "STATIC", "display settings", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  char arguments[64];
  std::snprintf(arguments, sizeof(arguments), "/c:%llu",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(owner)));
  const struct {
    const char* arguments;
    WPARAM press;
    HWND owner;
    int saves;
  } cases[] = {{"/c", IDCANCEL, nullptr, 0}, {arguments, IDOK, owner, 1}, {"", IDOK, nullptr, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    DialogProbe seen;
    seen.press = c.press;
    probe = &seen;
    SetTimer(nullptr, 0, 20, PressButtonInDialog);
    EXPECT_EQ(ScreenSaverMain(GetModuleHandleA(nullptr), c.arguments), 0);
    probe = nullptr;
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, app_.title);
    EXPECT_EQ(seen.owner, c.owner);
    EXPECT_EQ(app_.saves, c.saves);
    EXPECT_EQ(hMainWindow, nullptr);  // no saver window in this mode
  }
  EXPECT_EQ(registry::CountValues(HKEY_LOCAL_MACHINE, path_), 5 + kExtraSettingCount);  // and the table's rows
  DestroyWindow(owner);
}

}  // namespace
