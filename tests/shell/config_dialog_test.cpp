// The configuration dialog under Wine: dialog 2003 from the embedded
// resources with ScreenSaverConfigureDialog, driven with messages, its
// controls read back, its settings in Wine's registry. The colour chooser and
// the shell's open action go through their seams except where noted.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_table.h"
#include "app/product.h"
#include "platform/message_box.h"
#include "platform/win32/settings_store_testing.h"
#include "render/gl_context.h"
#include "resources/dialog_ids.h"
#include "shell/config_dialog.h"
#include "shell/dialog_preview.h"
#include "shell/screen_saver_host.h"
#include "shell/snow_config_dialog.h"
#include "snow/snow_saver.h"
#include "tests/shell/dialog_test_support.h"
#include "tests/readback/readback_kind.h"
#include "tests/shell/registry_support.h"
#include "tests/support/message_box_capture.h"
#include "tests/support/default_settings.h"
#include "tests/support/saver_settings.h"

namespace {

using dialogs::Choose;
using dialogs::Click;
using dialogs::Pump;
using dialogs::SelectedText;

std::vector<std::string> openRequests;
void RecordOpen(const char* target) { openRequests.push_back(target); }

// A stand-in for the user at the colour chooser: records each request and
// answers with `answer` (or cancels).
struct ChooserScript {
  bool confirm = true;
  COLORREF answer = RGB(255, 0, 0);
  std::vector<CHOOSECOLORA> requests;
  std::vector<std::vector<COLORREF>> customColors;
};
ChooserScript chooser;

BOOL ScriptedChooser(CHOOSECOLORA* request) {
  chooser.requests.push_back(*request);
  std::vector<COLORREF> custom;
  if (request->lpCustColors) {
    custom.assign(request->lpCustColors, request->lpCustColors + 16);
    // A user who defines custom colours: the next opening must not see them.
    for (int i = 0; i < 16; ++i) request->lpCustColors[i] = RGB(10 * i, 20, 30);
  }
  chooser.customColors.push_back(custom);
  if (!chooser.confirm) return FALSE;
  request->rgbResult = chooser.answer;
  return TRUE;
}

class ConfigDialogTest : public ::testing::Test {
 protected:
  MessageBoxCapture boxes_;

  void SetUp() override {
    previous_ = gApplication;
    saver_ = std::make_unique<SnowSaver>();
    path_ = registry::UniquePath("DialogTest");
    saver_->settingsKeyPath = path_.c_str();
    gApplication = saver_.get();
    hMainInstance = GetModuleHandleA(nullptr);
    openRequests.clear();
    shell::testing::UseOpenRequestSink(RecordOpen);
    chooser = ChooserScript();
    shell::testing::UseColorChooser(ScriptedChooser);
  }

  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
    Pump();
    gApplication = previous_;
    shell::testing::UseOpenRequestSink(nullptr);
    shell::testing::UseColorChooser(nullptr);
    platform::testing::DenyMachineWideSettings(false);
    platform::testing::DenyUserSettings(false);
    registry::DeleteKey(HKEY_LOCAL_MACHINE, path_);
    registry::DeleteKey(HKEY_CURRENT_USER, path_);
  }

  // The dialog as the host shows it, but modeless, so that the test can
  // drive it.
  HWND Open() {
    dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_CONFIGURE), nullptr,
                                 ScreenSaverConfigureDialog, 0);
    EXPECT_NE(dialog_, nullptr);
    ShowWindow(dialog_, SW_SHOWNORMAL);
    UpdateWindow(dialog_);
    Pump();
    return dialog_;
  }

  // The dialog modally, as the host runs it; `drive` acts from inside.
  INT_PTR RunModal(std::function<void(HWND)> drive) {
    dialogs::WhenDialogShows(nullptr, std::move(drive));
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_CONFIGURE), nullptr,
                           ScreenSaverConfigureDialog, 0);
  }

  HWND Item(int id) const { return GetDlgItem(dialog_, id); }

  void Store(const char* name, DWORD value) { registry::WriteDword(HKEY_LOCAL_MACHINE, path_, name, value); }
  void StoreText(const char* name, const char* text) { registry::WriteText(HKEY_LOCAL_MACHINE, path_, name, text); }
  registry::Value Stored(const char* name) const { return registry::Read(HKEY_LOCAL_MACHINE, path_, name); }
  int StoredCount() const { return registry::CountValues(HKEY_LOCAL_MACHINE, path_); }

  // The swatch's colour on the screen: its centre and points just inside
  // each edge of the frame.
  std::vector<COLORREF> SwatchPixels() {
    Pump();
    const RECT r = dialogs::ClientRectOf(dialog_, Item(IDC_BACKGROUND_SWATCH));
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    return {dialogs::PixelAt(dialog_, cx, cy), dialogs::PixelAt(dialog_, r.left + 3, cy),
            dialogs::PixelAt(dialog_, r.right - 4, cy), dialogs::PixelAt(dialog_, cx, r.top + 3),
            dialogs::PixelAt(dialog_, cx, r.bottom - 4)};
  }

  BasicScreenSaver* previous_ = nullptr;
  std::unique_ptr<SnowSaver> saver_;
  std::string path_;
  HWND dialog_ = nullptr;
};

// Expected controls of dialog 2003, in template order.
struct ExpectedControl {
  const char* className;
  int id;
  const char* text;
  int x, y, width, height;
  DWORD typeMask;  // the bits that say which kind of control it is
  DWORD type;
  DWORD required;   // further style bits it must have
  DWORD forbidden;  // and must not have
};

constexpr int kNoId = 0xFFFF;
constexpr DWORD kComboTypeMask = 0x3;  // CBS_SIMPLE / CBS_DROPDOWN / CBS_DROPDOWNLIST
constexpr DWORD kList = WS_TABSTOP;
constexpr DWORD kNotList = CBS_SORT | CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE;

const ExpectedControl kConfigureControls[] = {
    {"Button", IDOK, "OK", 300, 185, 50, 14, BS_TYPEMASK, BS_PUSHBUTTON, WS_TABSTOP, 0},
    {"Button", IDCANCEL, "Cancel", 240, 185, 50, 14, BS_TYPEMASK, BS_PUSHBUTTON, WS_TABSTOP, 0},
    {"Button", IDC_ABOUT_BUTTON, "About", 125, 185, 50, 14, BS_TYPEMASK, BS_PUSHBUTTON, WS_TABSTOP, 0},
    {"Static", kNoId, "Thread &Priority:", 245, 135, 70, 10, SS_TYPEMASK, SS_LEFT, 0, SS_NOTIFY | WS_TABSTOP},
    {"ComboBox", IDC_THREAD_PRIORITY, "", 245, 146, 90, 69, kComboTypeMask, CBS_DROPDOWNLIST, kList, kNotList},
    {"Static", kNoId, "&Resolution to use:", 245, 40, 70, 10, SS_TYPEMASK, SS_LEFT, 0, SS_NOTIFY | WS_TABSTOP},
    {"ComboBox", IDC_RESOLUTION, "", 245, 51, 90, 70, kComboTypeMask, CBS_DROPDOWNLIST, kList, kNotList},
    {"Static", kNoId, "Show &Framerate:", 245, 72, 70, 10, SS_TYPEMASK, SS_LEFT, 0, SS_NOTIFY | WS_TABSTOP},
    {"ComboBox", IDC_SHOW_FRAME_RATE, "", 245, 83, 90, 58, kComboTypeMask, CBS_DROPDOWNLIST, kList, kNotList},
    {"Static", kNoId, "Filter &Mouse:", 245, 102, 70, 10, SS_TYPEMASK, SS_LEFT, 0, SS_NOTIFY | WS_TABSTOP},
    {"ComboBox", IDC_MOUSE_FILTER, "", 245, 112, 90, 54, kComboTypeMask, CBS_DROPDOWNLIST, kList, kNotList},
    {"Button", kNoId, "Advanced Settings", 235, 20, 115, 150, BS_TYPEMASK, BS_GROUPBOX, 0, WS_TABSTOP},
    {"Button", IDC_HELP_BUTTON, "Help", 5, 185, 50, 14, BS_TYPEMASK, BS_PUSHBUTTON, WS_TABSTOP, 0},
    {"Static", kNoId, "&Speed:", 20, 90, 70, 10, SS_TYPEMASK, SS_LEFT, 0, SS_NOTIFY | WS_TABSTOP},
    {"ComboBox", IDC_SPEED, "", 20, 101, 75, 69, kComboTypeMask, CBS_DROPDOWNLIST, kList, kNotList},
    {"Static", kNoId, "Small &White Snowflakes:", 125, 40, 80, 10, SS_TYPEMASK, SS_LEFT, 0, SS_NOTIFY | WS_TABSTOP},
    {"ComboBox", IDC_SMALL_FLAKES, "", 125, 50, 75, 69, kComboTypeMask, CBS_DROPDOWNLIST, kList, kNotList},
    {"Static", kNoId, "&Big Blue Snowflakes:", 125, 70, 70, 10, SS_TYPEMASK, SS_LEFT, 0, SS_NOTIFY | WS_TABSTOP},
    {"ComboBox", IDC_BIG_FLAKES, "", 125, 80, 75, 69, kComboTypeMask, CBS_DROPDOWNLIST, kList, kNotList},
    {"Button", kNoId, "Snowflake Settings", 5, 20, 215, 150, BS_TYPEMASK, BS_GROUPBOX, 0, WS_TABSTOP},
    {"Static", kNoId, "Back&ground Color:", 20, 40, 70, 10, SS_TYPEMASK, SS_LEFT, 0, SS_NOTIFY | WS_TABSTOP},
    {"Static", IDC_BACKGROUND_SWATCH, "", 20, 50, 75, 28, SS_TYPEMASK, SS_BLACKFRAME,
     SS_SUNKEN | SS_NOTIFY | WS_TABSTOP, 0},
    {"Button", IDC_DEFAULTS_BUTTON, "Defaults", 65, 185, 50, 14, BS_TYPEMASK, BS_PUSHBUTTON, WS_TABSTOP, 0},
    {"Button", IDC_DISPLAY_BUTTON, "Display...", 180, 185, 50, 14, BS_TYPEMASK, BS_PUSHBUTTON, WS_TABSTOP, 0},
    // The live preview, right of the classic controls.
    {"Button", kNoId, "Preview", 357, 20, 143, 150, BS_TYPEMASK, BS_GROUPBOX, 0, WS_TABSTOP},
    {"Static", IDC_PREVIEW_AREA, "", 365, 35, 127, 98, SS_TYPEMASK, SS_BLACKFRAME, SS_SUNKEN, SS_NOTIFY | WS_TABSTOP},
};

void ExpectRect(const RECT& actual, const RECT& expected, const std::string& what) {
  EXPECT_EQ(actual.left, expected.left) << what;
  EXPECT_EQ(actual.top, expected.top) << what;
  EXPECT_EQ(actual.right, expected.right) << what;
  EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

TEST_F(ConfigDialogTest, DialogFrameCaptionAndFont) {
  Open();
  // The resource's caption gives way to the saver's title.
  EXPECT_EQ(dialogs::TextOf(dialog_), "Frostel Screen Saver v1.0");
  const DWORD style = dialogs::StyleOf(dialog_);
  for (DWORD bit : {static_cast<DWORD>(WS_POPUP), static_cast<DWORD>(WS_CAPTION), static_cast<DWORD>(WS_SYSMENU),
                    static_cast<DWORD>(DS_MODALFRAME)}) {
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  }
  RECT client;
  GetClientRect(dialog_, &client);
  // 357 x 218 with 150 units more on the right for the live preview.
  ExpectRect(client, dialogs::DialogUnitsToPixels(dialog_, 0, 0, 507, 218), "client area");

  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog_, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONTA lf = {};
  ASSERT_NE(GetObjectA(font, sizeof(lf), &lf), 0);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(std::abs(lf.lfHeight), MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72));
  ReleaseDC(nullptr, screen);
}

TEST_F(ConfigDialogTest, ResourceHoldsEveryControlAsLaidOut) {
  const dialogs::DialogTemplate t = dialogs::ReadDialogTemplate(GetModuleHandleA(nullptr), IDD_CONFIGURE);
  ASSERT_TRUE(t.valid);
  EXPECT_EQ(t.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
  EXPECT_EQ(t.width, 507);
  EXPECT_EQ(t.height, 218);
  EXPECT_EQ(t.caption, "Frostel Screen Saver");
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.font, "MS Sans Serif");
  ASSERT_EQ(t.items.size(), sizeof(kConfigureControls) / sizeof(kConfigureControls[0]));
  for (std::size_t i = 0; i < t.items.size(); ++i) {
    const ExpectedControl& want = kConfigureControls[i];
    const dialogs::TemplateItem& item = t.items[i];
    const std::string what = "item " + std::to_string(i) + " (" + want.text + ", " + std::to_string(want.id) + ")";
    EXPECT_EQ(item.id, want.id) << what;
    // Class names do not depend on case (the script's CONTROL lines store
    // them as written, LTEXT and friends as the predefined atoms).
    EXPECT_EQ(lstrcmpiA(item.className.c_str(), want.className), 0) << what << ": " << item.className;
    EXPECT_EQ(item.text, want.text) << what;
    EXPECT_EQ(item.x, want.x) << what;
    EXPECT_EQ(item.y, want.y) << what;
    EXPECT_EQ(item.width, want.width) << what;
    EXPECT_EQ(item.height, want.height) << what;
    EXPECT_EQ(item.style & want.typeMask, want.type) << what;
    EXPECT_EQ(item.style & want.required, want.required) << what;
    EXPECT_EQ(item.style & want.forbidden, 0u) << what;
    // The drop-down lists scroll vertically when opened.
    if (std::string(want.className) == "ComboBox") {
      EXPECT_NE(item.style & WS_VSCROLL, 0u) << what;
    }
  }
}

TEST_F(ConfigDialogTest, EveryControlShowsWithItsIdKindTextPlaceAndStyle) {
  Open();
  // The live preview's window is made over its frame when the dialog opens:
  // not a template control, and wholly inside the frame.
  std::vector<HWND> children;
  HWND previewWindow = nullptr;
  for (HWND child : dialogs::Children(dialog_)) {
    if (dialogs::ClassOf(child) == "FrostelDialogPreview") {
      previewWindow = child;
    } else {
      children.push_back(child);
    }
  }
  ASSERT_NE(previewWindow, nullptr);
  RECT frame, area, both;
  GetWindowRect(Item(IDC_PREVIEW_AREA), &frame);
  GetWindowRect(previewWindow, &area);
  EXPECT_GT(area.right - area.left, 0);
  EXPECT_GT(area.bottom - area.top, 0);
  IntersectRect(&both, &frame, &area);
  EXPECT_TRUE(EqualRect(&both, &area));
  ASSERT_EQ(children.size(), sizeof(kConfigureControls) / sizeof(kConfigureControls[0]));
  for (std::size_t i = 0; i < children.size(); ++i) {
    const ExpectedControl& want = kConfigureControls[i];
    HWND control = children[i];
    const std::string what =
        std::string("control ") + std::to_string(i) + " (" + want.text + ", " + std::to_string(want.id) + ")";
    EXPECT_EQ(GetDlgCtrlID(control), want.id) << what;
    EXPECT_STREQ(dialogs::ClassOf(control).c_str(), want.className) << what;
    const DWORD style = dialogs::StyleOf(control);
    EXPECT_EQ(style & want.typeMask, want.type) << what;
    EXPECT_EQ(style & want.required, want.required) << what;
    EXPECT_EQ(style & want.forbidden, 0u) << what;
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE)) << what;
    const RECT expected = dialogs::DialogUnitsToPixels(dialog_, want.x, want.y, want.width, want.height);
    const RECT actual = dialogs::ClientRectOf(dialog_, control);
    if (std::string(want.className) == "ComboBox") {
      // A closed drop-down list is one line high: the template's height is
      // that of the opened list.
      EXPECT_EQ(actual.left, expected.left) << what;
      EXPECT_EQ(actual.top, expected.top) << what;
      EXPECT_EQ(actual.right, expected.right) << what;
      EXPECT_LT(actual.bottom, expected.bottom) << what;
    } else {
      EXPECT_EQ(dialogs::TextOf(control), want.text) << what;
      ExpectRect(actual, expected, what);
    }
  }
}

TEST_F(ConfigDialogTest, ListsHoldTheirEntriesInOrder) {
  Open();
  using Entries = std::vector<std::string>;
  EXPECT_EQ(dialogs::Entries(Item(IDC_THREAD_PRIORITY)), (Entries{"Below Normal", "Normal", "Above Normal"}));
  EXPECT_EQ(dialogs::Entries(Item(IDC_SHOW_FRAME_RATE)), (Entries{"Hide", "Show"}));
  EXPECT_EQ(dialogs::Entries(Item(IDC_MOUSE_FILTER)), (Entries{"Disabled", "Low", "Medium", "High"}));
  EXPECT_EQ(dialogs::Entries(Item(IDC_SPEED)), (Entries{"Very Slow", "Slow", "Normal", "Fast", "Insane"}));
  const Entries counts = {"None", "Very few", "A few", "Normal", "A lot", "A bunch"};
  EXPECT_EQ(dialogs::Entries(Item(IDC_SMALL_FLAKES)), counts);
  EXPECT_EQ(dialogs::Entries(Item(IDC_BIG_FLAKES)), counts);

  // The mode list: "Current Resolution", then every mode of the display of
  // more than 8 bits per pixel, in the order the display lists them.
  Entries modes = {"Current Resolution"};
  DEVMODEA mode = {};
  mode.dmSize = sizeof(mode);
  for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
    if (mode.dmBitsPerPel <= 8) continue;
    char text[64];
    std::snprintf(text, sizeof(text), "%dx%dx%d %dHz", static_cast<int>(mode.dmPelsWidth),
                  static_cast<int>(mode.dmPelsHeight), static_cast<int>(mode.dmBitsPerPel),
                  static_cast<int>(mode.dmDisplayFrequency));
    modes.push_back(text);
  }
  EXPECT_GT(modes.size(), 1u) << "the display lists no modes";
  EXPECT_EQ(dialogs::Entries(Item(IDC_RESOLUTION)), modes);
}

TEST_F(ConfigDialogTest, WithNothingStoredTheDefaultsShow) {
  Open();
  EXPECT_EQ(SelectedText(Item(IDC_THREAD_PRIORITY)), "Normal");
  EXPECT_EQ(SelectedText(Item(IDC_RESOLUTION)), "Current Resolution");
  EXPECT_EQ(SelectedText(Item(IDC_SHOW_FRAME_RATE)), "Hide");
  EXPECT_EQ(SelectedText(Item(IDC_MOUSE_FILTER)), "Low");
  EXPECT_EQ(SelectedText(Item(IDC_SPEED)), "Normal");
  EXPECT_EQ(SelectedText(Item(IDC_SMALL_FLAKES)), "Normal");
  EXPECT_EQ(SelectedText(Item(IDC_BIG_FLAKES)), "Normal");
  for (COLORREF pixel : SwatchPixels()) EXPECT_EQ(pixel, RGB(204, 229, 255));
  // Opening saves nothing.
  EXPECT_EQ(StoredCount(), -1);
}

// Each list of the settings table's rows, in either dialog, holds the row's
// choices' texts in order, with the default chosen when nothing is stored.
TEST_F(ConfigDialogTest, EveryListIsItsTableRowsChoicesWithTheDefaultChosen) {
  const struct {
    ClassicSetting setting;
    int control;
  } kClassicLists[] = {
      {ClassicSetting::ThreadPriority, IDC_THREAD_PRIORITY}, {ClassicSetting::ShowFrameRate, IDC_SHOW_FRAME_RATE},
      {ClassicSetting::MouseFilter, IDC_MOUSE_FILTER},       {ClassicSetting::SpeedLevel, IDC_SPEED},
      {ClassicSetting::SmallFlakeLevel, IDC_SMALL_FLAKES},   {ClassicSetting::BigFlakeLevel, IDC_BIG_FLAKES},
  };
  const auto texts = [](const SettingRow& row) {
    std::vector<std::string> out;
    for (int i = 0; i < row.choiceCount; ++i) out.push_back(row.choices[i].text);
    return out;
  };
  const auto defaultText = [](const SettingRow& row) {
    return std::string(row.choices[SettingChoiceIndex(row, row.defaultValue)].text);
  };
  Open();
  for (const auto& list : kClassicLists) {
    const SettingRow& row = SettingRowOf(list.setting);
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(row.ShownIn(kShownInDialog));
    EXPECT_EQ(dialogs::Entries(Item(list.control)), texts(row));
    EXPECT_EQ(SelectedText(Item(list.control)), defaultText(row));
  }
  std::vector<std::vector<std::string>> entries(kExtraSettingCount);
  std::vector<std::string> labels(kExtraSettingCount), chosen(kExtraSettingCount);
  dialogs::WhenDialogShows(dialog_, [&](HWND display) {
    for (int i = 0; i < kExtraSettingCount; ++i) {
      labels[i] = dialogs::TextOf(GetDlgItem(display, IDC_EXTRA_FIRST + 2 * i));
      entries[i] = dialogs::Entries(GetDlgItem(display, IDC_EXTRA_FIRST + 2 * i + 1));
      chosen[i] = SelectedText(GetDlgItem(display, IDC_EXTRA_FIRST + 2 * i + 1));
    }
    Click(display, IDCANCEL);
  });
  Click(dialog_, IDC_DISPLAY_BUTTON);
  for (int i = 0; i < kExtraSettingCount; ++i) {
    const SettingRow& row = ExtraSettingRows()[i];
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(row.ShownIn(kShownInDialog));
    EXPECT_EQ(labels[i], row.label);
    EXPECT_EQ(entries[i], texts(row));
    EXPECT_EQ(chosen[i], defaultText(row));
  }
  EXPECT_EQ(StoredCount(), -1);
}

// The fill covers the swatch control and nothing beside it, whatever frame
// the dialog window has (the frame's width differs between systems and
// themes; here a sizing border stands in for a wider one).
TEST_F(ConfigDialogTest, SwatchFillCoversExactlyItsControl) {
  Open();
  for (bool wideFrame : {false, true}) {
    if (wideFrame) {
      SetWindowLongA(dialog_, GWL_STYLE, static_cast<LONG>(dialogs::StyleOf(dialog_) | WS_THICKFRAME));
      SetWindowPos(dialog_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
      RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      Pump();
      RECT window, client;
      GetWindowRect(dialog_, &window);
      GetClientRect(dialog_, &client);
      MapWindowPoints(dialog_, nullptr, reinterpret_cast<POINT*>(&client), 2);
      ASSERT_NE(client.left - window.left, GetSystemMetrics(SM_CXFRAME) - 1) << "the frame did not change";
    }
    const RECT r = dialogs::ClientRectOf(dialog_, Item(IDC_BACKGROUND_SWATCH));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const int cy = (r.top + r.bottom) / 2;
    const int cx = (r.left + r.right) / 2;
    // Just outside the control on each side: the dialog's face.
    EXPECT_EQ(dialogs::PixelAt(dialog_, r.left - 1, cy), face) << wideFrame;
    EXPECT_EQ(dialogs::PixelAt(dialog_, r.right, cy), face) << wideFrame;
    EXPECT_EQ(dialogs::PixelAt(dialog_, cx, r.top - 1), face) << wideFrame;
    EXPECT_EQ(dialogs::PixelAt(dialog_, cx, r.bottom), face) << wideFrame;
    // Inside the control's frame, right up to it: the colour.
    EXPECT_EQ(dialogs::PixelAt(dialog_, r.left + 2, cy), RGB(204, 229, 255)) << wideFrame;
    EXPECT_EQ(dialogs::PixelAt(dialog_, r.right - 3, cy), RGB(204, 229, 255)) << wideFrame;
    EXPECT_EQ(dialogs::PixelAt(dialog_, cx, r.top + 2), RGB(204, 229, 255)) << wideFrame;
    EXPECT_EQ(dialogs::PixelAt(dialog_, cx, r.bottom - 3), RGB(204, 229, 255)) << wideFrame;
    // The control draws its frame over the fill's edge.
    EXPECT_NE(dialogs::PixelAt(dialog_, r.left, cy), RGB(204, 229, 255)) << wideFrame;
  }
}

TEST_F(ConfigDialogTest, OpeningShowsTheStoredSettings) {
  // The second mode of the display, stored with its letters in the other
  // case: the list still finds it.
  DEVMODEA mode = {};
  mode.dmSize = sizeof(mode);
  std::vector<std::string> modes = dialogs::Entries(Item(0));  // none yet
  Open();
  modes = dialogs::Entries(Item(IDC_RESOLUTION));
  ASSERT_GE(modes.size(), 2u);
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  std::string stored = modes[1];
  for (char& c : stored) c = (c == 'x') ? 'X' : (c == 'H') ? 'h' : (c == 'z') ? 'Z' : c;
  ASSERT_NE(stored, modes[1]);

  Store("000_000", 2);
  Store("000_001", 1);
  Store("000_002", 3);
  StoreText("000_004", stored.c_str());
  Store("000_100", 50);
  Store("000_101", 0);
  Store("000_102", 100);
  Store("000_103", 4);
  Store("000_104", 0);
  Store("000_105", 5);
  Open();
  EXPECT_EQ(SelectedText(Item(IDC_THREAD_PRIORITY)), "Above Normal");
  EXPECT_EQ(SelectedText(Item(IDC_RESOLUTION)), modes[1]);
  EXPECT_EQ(SelectedText(Item(IDC_SHOW_FRAME_RATE)), "Show");
  EXPECT_EQ(SelectedText(Item(IDC_MOUSE_FILTER)), "High");
  EXPECT_EQ(SelectedText(Item(IDC_SPEED)), "Insane");
  EXPECT_EQ(SelectedText(Item(IDC_SMALL_FLAKES)), "A bunch");
  EXPECT_EQ(SelectedText(Item(IDC_BIG_FLAKES)), "None");
  // 0.5 x 255 = 127.5, truncated.
  for (COLORREF pixel : SwatchPixels()) EXPECT_EQ(pixel, RGB(127, 0, 255));
  // Until the user picks a mode the stored text stays as it was.
  EXPECT_STREQ(saver_->Resolution(), stored.c_str());
}

TEST_F(ConfigDialogTest, OkStoresExactlyTheChosenEntriesAndEndsWithOne) {
  std::string chosenMode;
  const INT_PTR result = RunModal([&](HWND dialog) {
    dialog_ = dialog;
    Choose(dialog, IDC_THREAD_PRIORITY, 2);
    Choose(dialog, IDC_SHOW_FRAME_RATE, 1);
    Choose(dialog, IDC_MOUSE_FILTER, 3);
    const std::vector<std::string> modes = dialogs::Entries(Item(IDC_RESOLUTION));
    ASSERT_GE(modes.size(), 2u);
    chosenMode = modes.back();
    Choose(dialog, IDC_RESOLUTION, static_cast<int>(modes.size()) - 1);
    Choose(dialog, IDC_SPEED, 4);
    Choose(dialog, IDC_SMALL_FLAKES, 0);
    Choose(dialog, IDC_BIG_FLAKES, 5);
    chooser.answer = RGB(255, 0, 0);
    dialogs::Notify(dialog, IDC_BACKGROUND_SWATCH, STN_CLICKED);
    Click(dialog, IDOK);
  });
  dialog_ = nullptr;  // gone with the modal loop
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(boxes_.Shown().empty());

  EXPECT_EQ(StoredCount(), 11 + kExtraSettingCount);  // the eleven and one per row of the settings table
  EXPECT_EQ(Stored("000_000").AsDword(), 2u);
  EXPECT_EQ(Stored("000_001").AsDword(), 1u);
  EXPECT_EQ(Stored("000_002").AsDword(), 3u);
  EXPECT_EQ(Stored("000_003").AsDword(), 100u);
  const registry::Value resolution = Stored("000_004");
  EXPECT_EQ(resolution.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(resolution.data, chosenMode + std::string(1, '\0'));
  EXPECT_EQ(Stored("000_100").AsDword(), 100u);
  EXPECT_EQ(Stored("000_101").AsDword(), 0u);
  EXPECT_EQ(Stored("000_102").AsDword(), 0u);
  EXPECT_EQ(Stored("000_103").AsDword(), 4u);
  EXPECT_EQ(Stored("000_104").AsDword(), 5u);
  EXPECT_EQ(Stored("000_105").AsDword(), 0u);

  // The next saver run reads exactly these.
  SnowSaver next;
  next.settingsKeyPath = path_.c_str();
  next.PersistSettings(nullptr, false, 0);
  EXPECT_EQ(SettingOf(next, ClassicSetting::ThreadPriority), 2);
  EXPECT_EQ(SettingOf(next, ClassicSetting::ShowFrameRate), 1);
  EXPECT_EQ(SettingOf(next, ClassicSetting::MouseFilter), 3);
  EXPECT_STREQ(next.Resolution(), chosenMode.c_str());
  EXPECT_EQ(SettingOf(next, ClassicSetting::SpeedLevel), 4);
  EXPECT_EQ(SettingOf(next, ClassicSetting::SmallFlakeLevel), 0);
  EXPECT_EQ(SettingOf(next, ClassicSetting::BigFlakeLevel), 5);
  EXPECT_EQ(next.BackgroundColor().x, 1.0f);
  EXPECT_EQ(next.BackgroundColor().y, 0.0f);
  EXPECT_EQ(next.BackgroundColor().z, 0.0f);
}

TEST_F(ConfigDialogTest, CancelAndTheCloseBoxEndWithTwoAndSaveNothing) {
  Store("000_103", 1);
  const INT_PTR cancelled = RunModal([&](HWND dialog) {
    Choose(dialog, IDC_SPEED, 4);
    Choose(dialog, IDC_THREAD_PRIORITY, 0);
    dialogs::Notify(dialog, IDC_BACKGROUND_SWATCH, STN_CLICKED);
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(cancelled, IDCANCEL);
  const INT_PTR closed = RunModal([&](HWND dialog) {
    Choose(dialog, IDC_BIG_FLAKES, 0);
    SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  });
  EXPECT_EQ(closed, IDCANCEL);
  // Only the value planted before is there, unchanged.
  EXPECT_EQ(StoredCount(), 1);
  EXPECT_EQ(Stored("000_103").AsDword(), 1u);
}

TEST_F(ConfigDialogTest, ModelessOkHidesTheDialogAfterSaving) {
  Open();
  Choose(dialog_, IDC_SPEED, 0);
  Click(dialog_, IDOK);
  EXPECT_FALSE(IsWindowVisible(dialog_));
  EXPECT_EQ(Stored("000_103").AsDword(), 0u);
}

TEST_F(ConfigDialogTest, DefaultsResetsOnlyTheSnowflakeGroup) {
  Open();
  Choose(dialog_, IDC_THREAD_PRIORITY, 2);
  Choose(dialog_, IDC_RESOLUTION, 1);
  const std::string mode = SelectedText(Item(IDC_RESOLUTION));
  Choose(dialog_, IDC_SHOW_FRAME_RATE, 1);
  Choose(dialog_, IDC_MOUSE_FILTER, 0);
  Choose(dialog_, IDC_SPEED, 0);
  Choose(dialog_, IDC_SMALL_FLAKES, 5);
  Choose(dialog_, IDC_BIG_FLAKES, 1);
  chooser.answer = RGB(0, 255, 0);
  dialogs::Notify(dialog_, IDC_BACKGROUND_SWATCH, STN_CLICKED);
  for (COLORREF pixel : SwatchPixels()) ASSERT_EQ(pixel, RGB(0, 255, 0));

  Click(dialog_, IDC_DEFAULTS_BUTTON);
  EXPECT_EQ(SelectedText(Item(IDC_SPEED)), "Normal");
  EXPECT_EQ(SelectedText(Item(IDC_SMALL_FLAKES)), "Normal");
  EXPECT_EQ(SelectedText(Item(IDC_BIG_FLAKES)), "Normal");
  ExpectSnowDefaults(*saver_);
  for (COLORREF pixel : SwatchPixels()) EXPECT_EQ(pixel, RGB(204, 229, 255));

  EXPECT_EQ(SelectedText(Item(IDC_THREAD_PRIORITY)), "Above Normal");
  EXPECT_EQ(SelectedText(Item(IDC_RESOLUTION)), mode);
  EXPECT_EQ(SelectedText(Item(IDC_SHOW_FRAME_RATE)), "Show");
  EXPECT_EQ(SelectedText(Item(IDC_MOUSE_FILTER)), "Disabled");
  EXPECT_EQ(SettingOf(*saver_, ClassicSetting::ThreadPriority), 2);
  EXPECT_STREQ(saver_->Resolution(), mode.c_str());
  EXPECT_EQ(SettingOf(*saver_, ClassicSetting::ShowFrameRate), 1);
  EXPECT_EQ(SettingOf(*saver_, ClassicSetting::MouseFilter), 0);
  // Nothing is saved by it either.
  EXPECT_EQ(StoredCount(), -1);
}

TEST_F(ConfigDialogTest, StoredValuesTheListsDoNotHoldLeaveThemUnselected) {
  Store("000_000", 3);            // highest priority: only the registry gives it
  Store("000_002", 0xFFFFFFFFu);  // -1
  Store("000_103", 7);
  Store("000_105", 6);
  StoreText("000_004", "Nonsense");
  Open();
  EXPECT_EQ(SelectedText(Item(IDC_THREAD_PRIORITY)), "<none>");
  EXPECT_EQ(SelectedText(Item(IDC_MOUSE_FILTER)), "<none>");
  EXPECT_EQ(SelectedText(Item(IDC_SPEED)), "<none>");
  EXPECT_EQ(SelectedText(Item(IDC_SMALL_FLAKES)), "<none>");
  EXPECT_EQ(SelectedText(Item(IDC_RESOLUTION)), "<none>");
  EXPECT_EQ(SelectedText(Item(IDC_BIG_FLAKES)), "Normal");
  EXPECT_EQ(SettingOf(*saver_, ClassicSetting::ThreadPriority), 3);
  EXPECT_EQ(SettingOf(*saver_, ClassicSetting::SpeedLevel), 7);
  EXPECT_STREQ(saver_->Resolution(), "Nonsense");

  // A list without a selection keeps the value whatever it says, until the
  // user picks an entry.
  dialogs::Notify(dialog_, IDC_THREAD_PRIORITY, CBN_SETFOCUS);
  dialogs::Notify(dialog_, IDC_SPEED, CBN_DROPDOWN);
  dialogs::Notify(dialog_, IDC_SPEED, CBN_KILLFOCUS);
  dialogs::Notify(dialog_, IDC_RESOLUTION, CBN_SETFOCUS);
  dialogs::Notify(dialog_, IDC_RESOLUTION, CBN_SELCHANGE);
  EXPECT_EQ(SettingOf(*saver_, ClassicSetting::ThreadPriority), 3);
  EXPECT_EQ(SettingOf(*saver_, ClassicSetting::SpeedLevel), 7);
  EXPECT_EQ(SettingOf(*saver_, ClassicSetting::MouseFilter), -1);
  EXPECT_EQ(SettingOf(*saver_, ClassicSetting::SmallFlakeLevel), 6);
  EXPECT_STREQ(saver_->Resolution(), "Nonsense");
  Choose(dialog_, IDC_SMALL_FLAKES, 2);
  EXPECT_EQ(SettingOf(*saver_, ClassicSetting::SmallFlakeLevel), 2);

  Click(dialog_, IDOK);
  EXPECT_EQ(Stored("000_000").AsDword(), 3u);
  EXPECT_EQ(Stored("000_002").AsDword(), 0xFFFFFFFFu);
  EXPECT_EQ(Stored("000_103").AsDword(), 7u);
  EXPECT_EQ(Stored("000_105").AsDword(), 2u);
  EXPECT_EQ(Stored("000_004").data, std::string("Nonsense") + '\0');
}

TEST_F(ConfigDialogTest, ColourChooserStartsFromTheSwatchWithFreshBlackCustomColours) {
  Open();
  chooser.answer = RGB(255, 0, 0);
  dialogs::Notify(dialog_, IDC_BACKGROUND_SWATCH, STN_CLICKED);
  EXPECT_EQ(saver_->BackgroundColor().x, 1.0f);
  EXPECT_EQ(saver_->BackgroundColor().y, 0.0f);
  EXPECT_EQ(saver_->BackgroundColor().z, 0.0f);
  for (COLORREF pixel : SwatchPixels()) EXPECT_EQ(pixel, RGB(255, 0, 0));

  // A second click starts from the colour chosen before, and cancelling
  // changes nothing.
  chooser.confirm = false;
  dialogs::Notify(dialog_, IDC_BACKGROUND_SWATCH, STN_CLICKED);
  EXPECT_EQ(saver_->BackgroundColor().x, 1.0f);
  EXPECT_EQ(saver_->BackgroundColor().y, 0.0f);
  for (COLORREF pixel : SwatchPixels()) EXPECT_EQ(pixel, RGB(255, 0, 0));

  ASSERT_EQ(chooser.requests.size(), 2u);
  EXPECT_EQ(chooser.requests[0].rgbResult, RGB(204, 229, 255));
  EXPECT_EQ(chooser.requests[1].rgbResult, RGB(255, 0, 0));
  for (std::size_t i = 0; i < 2; ++i) {
    const CHOOSECOLORA& r = chooser.requests[i];
    EXPECT_EQ(r.lStructSize, sizeof(CHOOSECOLORA));
    EXPECT_EQ(r.hwndOwner, dialog_);
    EXPECT_EQ(r.Flags, static_cast<DWORD>(CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR));
    EXPECT_EQ(r.hInstance, nullptr);
    EXPECT_EQ(r.lCustData, 0);
    EXPECT_EQ(r.lpfnHook, nullptr);
    EXPECT_EQ(r.lpTemplateName, nullptr);
    EXPECT_EQ(chooser.customColors[i], std::vector<COLORREF>(16, RGB(0, 0, 0))) << "opening " << i;
  }
}

TEST_F(ConfigDialogTest, ClickOnTheSwatchOpensTheChooser) {
  Open();
  HWND swatch = Item(IDC_BACKGROUND_SWATCH);
  SendMessageA(swatch, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(swatch, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(chooser.requests.size(), 1u);
}

// Keyboard input as the dialog's modal loop routes it: posted to the control
// with the focus, then every message of the thread through IsDialogMessage.
void PumpAsDialog(HWND dialog) {
  for (int round = 0; round < 5; ++round) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (IsDialogMessageA(dialog, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  }
}

void PressKey(HWND dialog, WPARAM key) {
  HWND target = GetFocus() ? GetFocus() : dialog;
  PostMessageA(target, WM_KEYDOWN, key, 1);
  PostMessageA(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
  PumpAsDialog(dialog);
}

// Alt and a letter: the character as the system translates it (context bit
// 29 set).
void PressAlt(HWND dialog, char letter) {
  HWND target = GetFocus() ? GetFocus() : dialog;
  PostMessageA(target, WM_SYSCHAR, static_cast<WPARAM>(letter), static_cast<LPARAM>(0x20000001u));
  PumpAsDialog(dialog);
}

int FocusedId() { return GetFocus() ? GetDlgCtrlID(GetFocus()) : 0; }

// Every list and the swatch, with the label right before it in the template
// and that label's mnemonic.
struct LabelledControl {
  int id;
  const char* label;
  char mnemonic;
};
const LabelledControl kLabelledControls[] = {
    {IDC_THREAD_PRIORITY, "Thread &Priority:", 'p'},
    {IDC_RESOLUTION, "&Resolution to use:", 'r'},
    {IDC_SHOW_FRAME_RATE, "Show &Framerate:", 'f'},
    {IDC_MOUSE_FILTER, "Filter &Mouse:", 'm'},
    {IDC_SPEED, "&Speed:", 's'},
    {IDC_SMALL_FLAKES, "Small &White Snowflakes:", 'w'},
    {IDC_BIG_FLAKES, "&Big Blue Snowflakes:", 'b'},
    {IDC_BACKGROUND_SWATCH, "Back&ground Color:", 'g'},
};

TEST_F(ConfigDialogTest, EachListFollowsItsOwnLabelWhoseMnemonicFocusesIt) {
  Open();
  const std::vector<HWND> children = dialogs::Children(dialog_);
  std::string letters;
  for (const LabelledControl& want : kLabelledControls) {
    SCOPED_TRACE(want.label);
    HWND control = Item(want.id);
    ASSERT_NE(control, nullptr);
    // What a screen reader takes as the control's name: the static text just
    // before it in the template.
    HWND previous = GetWindow(control, GW_HWNDPREV);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(dialogs::ClassOf(previous), "Static");
    EXPECT_EQ(GetDlgCtrlID(previous), kNoId);
    EXPECT_EQ(dialogs::TextOf(previous), want.label);
    const std::string text = want.label;
    const std::size_t amp = text.find('&');
    ASSERT_NE(amp, std::string::npos);
    EXPECT_EQ(static_cast<char>(std::tolower(static_cast<unsigned char>(text[amp + 1]))), want.mnemonic);
    EXPECT_EQ(letters.find(want.mnemonic), std::string::npos) << "mnemonic used twice";
    letters += want.mnemonic;
  }
  // No button has a mnemonic the labels could clash with.
  for (int id : {IDOK, IDCANCEL, IDC_ABOUT_BUTTON, IDC_HELP_BUTTON, IDC_DEFAULTS_BUTTON}) {
    EXPECT_EQ(dialogs::TextOf(Item(id)).find('&'), std::string::npos) << id;
  }

  // Alt and the letter move the focus to the control, from anywhere.
  for (const LabelledControl& want : kLabelledControls) {
    SCOPED_TRACE(want.label);
    SetFocus(Item(IDOK));
    PressAlt(dialog_, want.mnemonic);
    EXPECT_EQ(FocusedId(), want.id);
    EXPECT_NE(SendMessageA(Item(IDOK), BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
  }
  EXPECT_TRUE(IsWindow(dialog_));
  EXPECT_EQ(StoredCount(), -1);           // no key: nothing was saved
  EXPECT_TRUE(chooser.requests.empty());  // focusing the swatch opens nothing
}

TEST_F(ConfigDialogTest, TabVisitsEveryButtonListAndTheSwatchInTemplateOrder) {
  Open();
  SetFocus(Item(IDOK));
  std::vector<int> visited = {FocusedId()};
  for (int i = 0; i < 20; ++i) {
    PressKey(dialog_, VK_TAB);
    if (FocusedId() == IDOK) break;
    visited.push_back(FocusedId());
  }
  const std::vector<int> tabStops = {IDOK,
                                     IDCANCEL,
                                     IDC_ABOUT_BUTTON,
                                     IDC_THREAD_PRIORITY,
                                     IDC_RESOLUTION,
                                     IDC_SHOW_FRAME_RATE,
                                     IDC_MOUSE_FILTER,
                                     IDC_HELP_BUTTON,
                                     IDC_SPEED,
                                     IDC_SMALL_FLAKES,
                                     IDC_BIG_FLAKES,
                                     IDC_BACKGROUND_SWATCH,
                                     IDC_DEFAULTS_BUTTON,
                                     IDC_DISPLAY_BUTTON};
  EXPECT_EQ(visited, tabStops);
  EXPECT_EQ(FocusedId(), IDOK);  // and round again
  EXPECT_TRUE(chooser.requests.empty());
}

// Tabbing through every control, as a keyboard user does, and OK: classic
// values out of their lists' range that nobody changed are stored as they
// were.
TEST_F(ConfigDialogTest, TabbingThroughAndOkKeepsOutOfRangeValuesNobodyChanged) {
  Store("000_103", 99);
  Store("000_000", 7);
  Store("000_001", 7);
  Store("000_104", 99);
  Open();
  SetFocus(Item(IDOK));
  for (int i = 0; i < 30; ++i) PressKey(dialog_, VK_TAB);
  Click(dialog_, IDOK);
  EXPECT_FALSE(IsWindowVisible(dialog_));
  EXPECT_EQ(Stored("000_103").AsDword(), 99u);
  EXPECT_EQ(Stored("000_000").AsDword(), 7u);
  EXPECT_EQ(Stored("000_001").AsDword(), 7u);
  EXPECT_EQ(Stored("000_104").AsDword(), 99u);
}

TEST_F(ConfigDialogTest, EnterOrSpaceOnTheSwatchOpensTheChooserAndNothingElse) {
  Open();
  chooser.answer = RGB(255, 0, 0);
  SetFocus(Item(IDC_BACKGROUND_SWATCH));
  ASSERT_EQ(FocusedId(), IDC_BACKGROUND_SWATCH);
  PressKey(dialog_, VK_RETURN);
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(saver_->BackgroundColor().x, 1.0f);
  // Enter on the swatch is not OK: the dialog stays and nothing is stored.
  EXPECT_TRUE(IsWindowVisible(dialog_));
  EXPECT_EQ(StoredCount(), -1);

  chooser.confirm = false;
  PressKey(dialog_, VK_SPACE);
  ASSERT_EQ(chooser.requests.size(), 2u);
  EXPECT_EQ(chooser.requests[1].rgbResult, RGB(255, 0, 0));  // opens with the colour chosen before
  EXPECT_EQ(saver_->BackgroundColor().x, 1.0f);

  // A held key repeats: the chooser does not open again for the repeats.
  PostMessageA(Item(IDC_BACKGROUND_SWATCH), WM_KEYDOWN, VK_SPACE, static_cast<LPARAM>(0x40000001u));
  PumpAsDialog(dialog_);
  EXPECT_EQ(chooser.requests.size(), 2u);
  EXPECT_EQ(FocusedId(), IDC_BACKGROUND_SWATCH);

  // Other keys keep the dialog's handling: Tab moves on, Escape cancels.
  PressKey(dialog_, VK_TAB);
  EXPECT_EQ(FocusedId(), IDC_DEFAULTS_BUTTON);
  SetFocus(Item(IDC_BACKGROUND_SWATCH));
  PressKey(dialog_, VK_ESCAPE);
  EXPECT_FALSE(IsWindowVisible(dialog_));
  EXPECT_EQ(StoredCount(), -1);
  EXPECT_EQ(chooser.requests.size(), 2u);
}

// The real chooser of the system, driven by a timer inside its own modal
// loop: it accepts the request as built and hands back what the user set.
TEST_F(ConfigDialogTest, RealColourChooserConfirmedAndCancelled) {
  shell::testing::UseColorChooser(nullptr);
  Open();
  bool sawInitialColour = false;
  dialogs::WhenDialogShows(dialog_, [&](HWND colorDialog) {
    char red[16] = {}, green[16] = {}, blue[16] = {};
    GetDlgItemTextA(colorDialog, 706, red, sizeof(red));
    GetDlgItemTextA(colorDialog, 707, green, sizeof(green));
    GetDlgItemTextA(colorDialog, 708, blue, sizeof(blue));
    sawInitialColour = std::string(red) == "204" && std::string(green) == "229" && std::string(blue) == "255";
    SetDlgItemTextA(colorDialog, 706, "255");
    SetDlgItemTextA(colorDialog, 707, "0");
    SetDlgItemTextA(colorDialog, 708, "0");
    SendMessageA(colorDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  dialogs::Notify(dialog_, IDC_BACKGROUND_SWATCH, STN_CLICKED);
  EXPECT_TRUE(sawInitialColour);
  EXPECT_EQ(saver_->BackgroundColor().x, 1.0f);
  EXPECT_EQ(saver_->BackgroundColor().y, 0.0f);
  EXPECT_EQ(saver_->BackgroundColor().z, 0.0f);

  dialogs::WhenDialogShows(dialog_, [&](HWND colorDialog) {
    SetDlgItemTextA(colorDialog, 707, "255");
    SendMessageA(colorDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  dialogs::Notify(dialog_, IDC_BACKGROUND_SWATCH, STN_CLICKED);
  EXPECT_EQ(saver_->BackgroundColor().x, 1.0f);
  EXPECT_EQ(saver_->BackgroundColor().y, 0.0f);
  EXPECT_EQ(saver_->BackgroundColor().z, 0.0f);
}

TEST_F(ConfigDialogTest, HelpOpensTheWebPage) {
  Open();
  Click(dialog_, IDC_HELP_BUTTON);
  ASSERT_EQ(openRequests.size(), 1u);
  EXPECT_EQ(openRequests[0], kProductWebPage);
  EXPECT_TRUE(IsWindowVisible(dialog_));
}

TEST_F(ConfigDialogTest, AboutShowsDialog103OwnedByTheDialogAndComesBack) {
  Open();
  HWND aboutOwner = nullptr;
  std::string aboutCaption;
  for (int closeWith : {IDOK, IDCANCEL}) {
    dialogs::WhenDialogShows(dialog_, [&](HWND about) {
      aboutOwner = GetWindow(about, GW_OWNER);
      aboutCaption = dialogs::TextOf(about);
      if (closeWith == IDOK) {
        Click(about, IDOK);
      } else {
        SendMessageA(about, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
    });
    Click(dialog_, IDC_ABOUT_BUTTON);
    EXPECT_EQ(aboutOwner, dialog_);
    EXPECT_EQ(aboutCaption, "About");
    EXPECT_TRUE(IsWindowVisible(dialog_));
    EXPECT_EQ(dialogs::FindOwnedDialog(dialog_), nullptr);
  }
}

// Display... opens the second dialog with one list per row of the settings
// table; its OK takes the choice into the saver, and only the main dialog's
// OK stores it.
TEST_F(ConfigDialogTest, DisplaySettingsRoundTripTheFrameRateLimitThroughTheRegistry) {
  const ExtraSettingRow& row = ExtraSettingRowOf(ExtraSetting::FrameRateLimit);
  const int list = IDC_EXTRA_FIRST + 1;
  Store("000_005", 30);
  Open();
  EXPECT_EQ(saver_->Extra(ExtraSetting::FrameRateLimit), 30);

  struct Seen {
    HWND owner = nullptr;
    std::string caption, label, selected;
    std::vector<std::string> entries;
    bool listBelowLabel = false;
    bool buttonsBelowList = false;
  } seen;
  auto look = [&](HWND display) {
    seen.owner = GetWindow(display, GW_OWNER);
    seen.caption = dialogs::TextOf(display);
    seen.label = dialogs::TextOf(GetDlgItem(display, IDC_EXTRA_FIRST));
    seen.entries = dialogs::Entries(GetDlgItem(display, list));
    seen.selected = SelectedText(GetDlgItem(display, list));
    const RECT label = dialogs::ClientRectOf(display, GetDlgItem(display, IDC_EXTRA_FIRST));
    const RECT combo = dialogs::ClientRectOf(display, GetDlgItem(display, list));
    const RECT ok = dialogs::ClientRectOf(display, GetDlgItem(display, IDOK));
    RECT client;
    GetClientRect(display, &client);
    seen.listBelowLabel = combo.top >= label.bottom;
    seen.buttonsBelowList = ok.top >= combo.bottom && ok.bottom <= client.bottom;
  };

  // Cancel in the second dialog drops its change.
  dialogs::WhenDialogShows(dialog_, [&](HWND display) {
    look(display);
    Choose(display, list, 4);
    Click(display, IDCANCEL);
  });
  Click(dialog_, IDC_DISPLAY_BUTTON);
  EXPECT_EQ(seen.owner, dialog_);
  EXPECT_EQ(seen.caption, "Display Settings");
  EXPECT_EQ(seen.label, row.label);
  ASSERT_EQ(seen.entries.size(), static_cast<std::size_t>(row.choiceCount));
  for (int i = 0; i < row.choiceCount; ++i) EXPECT_EQ(seen.entries[static_cast<std::size_t>(i)], row.choices[i].text);
  EXPECT_EQ(seen.selected, "30 frames a second");
  EXPECT_TRUE(seen.listBelowLabel);
  EXPECT_TRUE(seen.buttonsBelowList);
  EXPECT_EQ(saver_->Extra(ExtraSetting::FrameRateLimit), 30);

  // OK takes "Unlimited" into the saver, but stores nothing yet.
  dialogs::WhenDialogShows(dialog_, [&](HWND display) {
    Choose(display, list, 4);
    Click(display, IDOK);
  });
  Click(dialog_, IDC_DISPLAY_BUTTON);
  EXPECT_EQ(saver_->Extra(ExtraSetting::FrameRateLimit), kFrameRateUnlimited);
  EXPECT_EQ(Stored("000_005").AsDword(), 30u);
  EXPECT_TRUE(IsWindowVisible(dialog_));

  // The main dialog's OK stores it; the next run reads it back.
  Click(dialog_, IDOK);
  EXPECT_EQ(Stored("000_005").type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(Stored("000_005").AsDword(), 0xFFFFFFFFu);
  SnowSaver next;
  next.settingsKeyPath = path_.c_str();
  next.PersistSettings(nullptr, false, 0);
  EXPECT_EQ(next.Extra(ExtraSetting::FrameRateLimit), kFrameRateUnlimited);
}

// The settings of the monitors, smooth edges, proportions, flake appearance
// and motion: each row's list in the Display... dialog shows the stored
// choice (or the default when none is stored), its choice goes to the
// registry with the main OK, and the rows lie one below the other.
TEST_F(ConfigDialogTest, DisplaySettingsRoundTripEveryNewSettingThroughTheRegistry) {
  struct Case {
    ExtraSetting setting;
    const char* name;
    int stored;  // -1: nothing stored
    const char* shown;
    int choose;
    DWORD saved;
  };
  const Case cases[] = {
      {ExtraSetting::Monitors, "000_006", kMonitorsSpan, "Span", 2, static_cast<DWORD>(kMonitorsPrimaryOnly)},
      {ExtraSetting::SmoothEdges, "000_007", -1, "Automatic", 2, static_cast<DWORD>(kSmoothEdgesOff)},
      {ExtraSetting::Proportions, "000_106", -1, "Match the screen", 0, static_cast<DWORD>(kProportionsClassic)},
      {ExtraSetting::FlakeAppearance, "000_107", kAppearanceClassic, "Classic", 0, static_cast<DWORD>(kAppearanceFade)},
      {ExtraSetting::Motion, "000_108", -1, "Natural", 1, static_cast<DWORD>(kMotionClassic)},
  };
  constexpr std::size_t kCases = sizeof(cases) / sizeof(cases[0]);
  for (const Case& c : cases) {
    if (c.stored >= 0) Store(c.name, c.stored);
  }
  Open();
  std::vector<std::string> shown, labels;
  bool stacked = true;
  dialogs::WhenDialogShows(dialog_, [&](HWND display) {
    int previousBottom = 0;
    for (int row = 0; row < kExtraSettingCount; ++row) {
      const RECT label = dialogs::ClientRectOf(display, GetDlgItem(display, IDC_EXTRA_FIRST + 2 * row));
      const RECT combo = dialogs::ClientRectOf(display, GetDlgItem(display, IDC_EXTRA_FIRST + 2 * row + 1));
      if (label.top < previousBottom || combo.top < label.bottom) stacked = false;
      previousBottom = combo.bottom;
    }
    for (const Case& c : cases) {
      const int row = static_cast<int>(c.setting);
      labels.push_back(dialogs::TextOf(GetDlgItem(display, IDC_EXTRA_FIRST + 2 * row)));
      shown.push_back(SelectedText(GetDlgItem(display, IDC_EXTRA_FIRST + 2 * row + 1)));
      Choose(display, IDC_EXTRA_FIRST + 2 * row + 1, c.choose);
    }
    Click(display, IDOK);
  });
  Click(dialog_, IDC_DISPLAY_BUTTON);
  EXPECT_TRUE(stacked) << "each list below its label, each row below the one before";
  ASSERT_EQ(shown.size(), kCases);
  for (std::size_t i = 0; i < kCases; ++i) {
    EXPECT_EQ(labels[i], ExtraSettingRowOf(cases[i].setting).label);
    EXPECT_EQ(shown[i], cases[i].shown);
  }
  Click(dialog_, IDOK);
  SnowSaver next;
  next.settingsKeyPath = path_.c_str();
  next.PersistSettings(nullptr, false, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Stored(c.name).type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(Stored(c.name).AsDword(), c.saved);
    EXPECT_EQ(static_cast<DWORD>(next.Extra(c.setting)), c.saved);
  }
}

// A rate the list does not offer (stored by frostel -delay) gets an entry of
// its own, so that the dialog's OK keeps it.
TEST_F(ConfigDialogTest, DisplaySettingsKeepAStoredRateTheListDoesNotOffer) {
  Store("000_005", 45);
  Open();
  std::string selected;
  dialogs::WhenDialogShows(dialog_, [&](HWND display) {
    selected = SelectedText(GetDlgItem(display, IDC_EXTRA_FIRST + 1));
    Click(display, IDOK);
  });
  Click(dialog_, IDC_DISPLAY_BUTTON);
  EXPECT_EQ(selected, "45 frames a second");
  Click(dialog_, IDOK);
  EXPECT_EQ(Stored("000_005").AsDword(), 45u);
}

TEST_F(ConfigDialogTest, TooltipsCarryTheirTexts) {
  Open();
  struct Tip {
    int control;
    const char* text;
  };
  const Tip tips[] = {
      {IDC_THREAD_PRIORITY, "Effects how much CPU processing the screen saver uses."},
      {IDC_SHOW_FRAME_RATE, "Shows how fast the screen saver is running in frames rendered per second (FPS)."},
      {IDC_MOUSE_FILTER,
       "Effects how the mouse will close the screen saver.\r\nHigh filtering means you will have to move the "
       "mouse more to close the screen saver."},
      {IDC_RESOLUTION,
       "Use a lower resolution setting to increase performance.\r\nUse a higher setting to increase visual "
       "quality."},
      {IDC_BACKGROUND_SWATCH, "Click here to change the color of background."},
      {IDC_SMALL_FLAKES, "How many small white flakes are falling."},
      {IDC_BIG_FLAKES, "How many big blue flakes are falling."},
      {IDC_SPEED, "Changes the speed and style of how the snow is falling."},
  };
  for (const Tip& tip : tips) {
    const std::vector<dialogs::ToolTip> found = dialogs::ToolTipsOf(Item(tip.control));
    ASSERT_EQ(found.size(), 1u) << tip.control;
    EXPECT_EQ(found[0].text, tip.text) << tip.control;
    EXPECT_EQ(found[0].flags & TTF_SUBCLASS, static_cast<UINT>(TTF_SUBCLASS)) << tip.control;
    EXPECT_EQ(found[0].flags & TTF_IDISHWND, 0u) << tip.control;
    EXPECT_EQ(SendMessageA(found[0].window, TTM_GETMAXTIPWIDTH, 0, 0), 300) << tip.control;
    const DWORD style = dialogs::StyleOf(found[0].window);
    EXPECT_EQ(style & (WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP),
              static_cast<DWORD>(WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP))
        << tip.control;
    EXPECT_NE(dialogs::ExStyleOf(found[0].window) & WS_EX_TOPMOST, 0u) << tip.control;
  }
  // The other controls have none.
  EXPECT_TRUE(dialogs::ToolTipsOf(Item(IDOK)).empty());
  EXPECT_TRUE(dialogs::ToolTipsOf(Item(IDC_DEFAULTS_BUTTON)).empty());
}

TEST_F(ConfigDialogTest, OkThatCannotSaveAnywhereSaysSoAndStaysOpen) {
  Open();
  Choose(dialog_, IDC_SPEED, 4);
  platform::testing::DenyMachineWideSettings(true);
  platform::testing::DenyUserSettings(true);
  Click(dialog_, IDOK);
  const std::vector<platform::testing::ShownMessage> shown = boxes_.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].owner, dialog_);
  EXPECT_EQ(shown[0].text, kSettingsNotSavedText);
  EXPECT_EQ(shown[0].caption, "Frostel Screen Saver v1.0");
  EXPECT_EQ(shown[0].style, platform::kMessageBoxOk | platform::kMessageBoxIconWarning);
  EXPECT_TRUE(IsWindowVisible(dialog_));
  EXPECT_EQ(StoredCount(), -1);
  EXPECT_EQ(registry::CountValues(HKEY_CURRENT_USER, path_), -1);

  // Once the user's own key can be written, OK keeps the settings there and
  // closes.
  platform::testing::DenyUserSettings(false);
  platform::testing::ClearCapturedMessageBoxes();
  Click(dialog_, IDOK);
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_FALSE(IsWindowVisible(dialog_));
  EXPECT_EQ(registry::Read(HKEY_CURRENT_USER, path_, "000_103").AsDword(), 4u);
}

// With real read-only keys (DACLs granting everyone read access only): a
// user's key that holds the speed and cannot be written hides whatever the
// save puts machine-wide, so OK must not close as if it had been stored.
TEST_F(ConfigDialogTest, OkWithAReadOnlyUserCopySaysSoAndStaysOpen) {
  Store("000_103", 1);
  registry::WriteDword(HKEY_CURRENT_USER, path_, "000_103", 0);
  ASSERT_TRUE(registry::MakeReadOnly(HKEY_CURRENT_USER, path_));
  Open();
  Choose(dialog_, IDC_SPEED, 4);
  for (bool machineReadOnly : {false, true}) {
    SCOPED_TRACE(machineReadOnly ? "machine-wide key read-only too" : "machine-wide key writable");
    if (machineReadOnly) {
      ASSERT_TRUE(registry::MakeReadOnly(HKEY_LOCAL_MACHINE, path_));
    }
    platform::testing::ClearCapturedMessageBoxes();
    Click(dialog_, IDOK);
    const std::vector<platform::testing::ShownMessage> shown = boxes_.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kSettingsNotSavedText);
    EXPECT_TRUE(IsWindowVisible(dialog_));
    EXPECT_EQ(registry::Read(HKEY_CURRENT_USER, path_, "000_103").AsDword(), 0u);
    // A failed save changes nothing: the machine-wide key holds what it held.
    EXPECT_EQ(StoredCount(), 1);
    EXPECT_EQ(Stored("000_103").AsDword(), 1u);
  }

  // Once the user's key can be written, OK stores the choice there: every
  // value, also those the user left as loaded.
  ASSERT_TRUE(registry::MakeWritable(HKEY_CURRENT_USER, path_));
  platform::testing::ClearCapturedMessageBoxes();
  Click(dialog_, IDOK);
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_FALSE(IsWindowVisible(dialog_));
  EXPECT_EQ(registry::CountValues(HKEY_CURRENT_USER, path_), 11 + kExtraSettingCount);  // and the table's rows
  EXPECT_EQ(registry::Read(HKEY_CURRENT_USER, path_, "000_103").AsDword(), 4u);
}

TEST_F(ConfigDialogTest, NoApplicationObjectMeansNothingHappens) {
  Open();
  gApplication = nullptr;
  SetWindowTextA(dialog_, "unchanged");
  EXPECT_EQ(ScreenSaverConfigureDialog(dialog_, WM_INITDIALOG, 0, 0), 0);
  EXPECT_EQ(ScreenSaverConfigureDialog(dialog_, WM_COMMAND, IDOK, 0), 0);
  EXPECT_EQ(dialogs::TextOf(dialog_), "unchanged");
  EXPECT_TRUE(IsWindowVisible(dialog_));
  EXPECT_EQ(StoredCount(), -1);
  gApplication = saver_.get();
}

TEST(SnowDialogHalf, IsPluggedInByLinking) { EXPECT_EQ(CurrentSnowConfigDialog(), &Win32SnowConfigDialog()); }

TEST(SwatchColour, FromTheBackgroundColour) {
  struct Case {
    Vec3 color;
    COLORREF expected;
  };
  const Case cases[] = {
      {Vec3(0.8f, 0.9f, 1.0f), RGB(204, 229, 255)},
      {Vec3(0.0f, 0.5f, 0.999f), RGB(0, 127, 254)},
      // Only an edited registry value gets outside 0..1: kept within the
      // byte, as the saver's clear colour is.
      {Vec3(1.5f, -0.1f, 21474836.0f), RGB(255, 0, 255)},
      {Vec3(std::nanf(""), -21474836.0f, INFINITY), RGB(0, 0, 255)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SwatchColor(c.color), c.expected) << c.color.x << " " << c.color.y << " " << c.color.z;
  }
}

TEST(SwatchColour, ChosenBytesScaleByOne255th) {
  const Vec3 red = BackgroundFromColorRef(RGB(255, 0, 0));
  EXPECT_EQ(red.x, 1.0f);
  EXPECT_EQ(red.y, 0.0f);
  EXPECT_EQ(red.z, 0.0f);
  const Vec3 mixed = BackgroundFromColorRef(RGB(1, 128, 204));
  EXPECT_EQ(mixed.x, 0.003921569f);
  EXPECT_EQ(mixed.y, 128.0f * 0.003921569f);
  EXPECT_EQ(mixed.z, 204.0f * 0.003921569f);
  // Every byte survives the trip through the swatch colour.
  for (int b = 0; b < 256; ++b) {
    const COLORREF c = RGB(b, 255 - b, b / 2);
    EXPECT_EQ(SwatchColor(BackgroundFromColorRef(c)), c) << b;
  }
}

// The live preview, read back from its own GL context (tests/readback): what
// it draws follows what the dialog shows, through the dialog's own paths.
struct Frame {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // Share of pixels within `tolerance` of `color` on every channel.
  double ShareNear(COLORREF color, int tolerance = 3) const {
    if (rgb.empty()) return 0.0;
    std::size_t matching = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
      if (std::abs(rgb[i] - GetRValue(color)) <= tolerance && std::abs(rgb[i + 1] - GetGValue(color)) <= tolerance &&
          std::abs(rgb[i + 2] - GetBValue(color)) <= tolerance) {
        ++matching;
      }
    }
    return static_cast<double>(matching) / static_cast<double>(rgb.size() / 3);
  }
  // Share of near-white pixels: the small sprite flakes (the big blue flakes
  // are tinted and lit, and the backgrounds used here are darker).
  double WhiteShare() const { return ShareNear(RGB(255, 255, 255), 12); }
};

Frame ReadFrame(const std::string& path) {
  Frame f;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return f;
  int maxValue = 0;
  if (std::fscanf(file, "P6 %d %d %d", &f.width, &f.height, &maxValue) == 3 && maxValue == 255 && f.width > 0 &&
      f.height > 0 && f.width <= 4096 && f.height <= 4096 && std::fgetc(file) != EOF) {
    f.rgb.resize(static_cast<std::size_t>(f.width) * f.height * 3);
    if (std::fread(f.rgb.data(), 1, f.rgb.size(), file) != f.rgb.size()) f.rgb.clear();
  }
  std::fclose(file);
  return f;
}

class LivePreviewTest : public ConfigDialogTest {
 protected:
  void SetUp() override {
    ConfigDialogTest::SetUp();
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof(temp), temp);
    folder_ = std::string(temp) + "frostel-preview-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(GetTickCount());
    CreateDirectoryA(folder_.c_str(), nullptr);
    kind_ = readback::MakeReadbackKind(folder_.c_str(), "dialog", 1);
    shell::testing::UsePreviewContextKind(kind_);
  }
  void TearDown() override {
    ConfigDialogTest::TearDown();
    shell::testing::UsePreviewContextKind(nullptr);
  }

  // The first frame drawn after every change made so far: two frames on
  // from the last one written (the one in flight may predate the change).
  Frame NextFrame() {
    const long after = readback::LastWrittenFrame(kind_) + 2;
    for (int i = 0; i < 400 && readback::LastWrittenFrame(kind_) < after; ++i) {
      Pump();
      Sleep(10);
    }
    char name[32];
    std::snprintf(name, sizeof(name), "%06ld.ppm", readback::LastWrittenFrame(kind_));
    return ReadFrame(folder_ + "\\dialog-" + name);
  }

  // Frames drawn over `milliseconds` while the messages are pumped.
  long FramesDuring(int milliseconds) {
    const long before = readback::LastWrittenFrame(kind_);
    for (int waited = 0; waited < milliseconds; waited += 10) {
      Pump();
      Sleep(10);
    }
    return readback::LastWrittenFrame(kind_) - before;
  }

  std::string folder_;
  render::GLContextKind* kind_ = nullptr;
};

TEST_F(LivePreviewTest, DrawsTheShownChoicesAtOnceAndStopsWithTheDialog) {
  Store("000_100", 20);
  Store("000_101", 40);
  Store("000_102", 60);
  // The classic motion: the white shares below are its flakes'. (The natural
  // motion's far sprites are fogged a little, so fewer of their pixels are
  // pure white.)
  Store("000_108", kMotionClassic);
  const int storedBefore = StoredCount();
  Open();
  const COLORREF stored = RGB(51, 102, 153);

  // The stored colour, flakes and motion.
  const Frame first = NextFrame();
  ASSERT_FALSE(first.rgb.empty()) << "no frame read back";
  EXPECT_TRUE(shell::DialogPreviewDraws());
  const RECT area = dialogs::ClientRectOf(dialog_, Item(IDC_PREVIEW_AREA));
  EXPECT_LE(first.width, area.right - area.left);
  EXPECT_GE(first.width, area.right - area.left - 6);
  EXPECT_GT(first.ShareNear(stored), 0.5);
  EXPECT_GT(first.WhiteShare(), 0.002);
  NextFrame();
  const Frame second = NextFrame();
  EXPECT_NE(first.rgb, second.rgb);

  // A colour from the chooser: the next frame's dominant colour.
  chooser.answer = RGB(120, 20, 40);
  SendMessageA(Item(IDC_BACKGROUND_SWATCH), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(Item(IDC_BACKGROUND_SWATCH), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_EQ(chooser.requests.size(), 1u);
  const Frame red = NextFrame();
  EXPECT_GT(red.ShareNear(RGB(119, 19, 39)), 0.5);
  EXPECT_LT(red.ShareNear(stored), 0.01);

  // Small flakes "None": the sprite flakes are gone (the big ones too, so that
  // only the sprites could be white).
  Choose(dialog_, IDC_BIG_FLAKES, 0);
  const Frame sprites = NextFrame();
  EXPECT_GT(sprites.WhiteShare(), 0.002);
  Choose(dialog_, IDC_SMALL_FLAKES, 0);
  const Frame none = NextFrame();
  EXPECT_LT(none.WhiteShare(), 0.0002);
  EXPECT_GT(none.ShareNear(RGB(119, 19, 39)), 0.99);
  // And back: the scene gets its flakes again.
  Choose(dialog_, IDC_SMALL_FLAKES, 5);
  EXPECT_GT(NextFrame().WhiteShare(), 0.002);

  // Defaults: the default colour (204, 229, 255).
  Click(dialog_, IDC_DEFAULTS_BUTTON);
  EXPECT_GT(NextFrame().ShareNear(RGB(204, 229, 255)), 0.5);

  // Minimised or hidden: no frames; shown again: frames.
  ShowWindow(dialog_, SW_MINIMIZE);
  FramesDuring(100);
  EXPECT_LE(FramesDuring(400), 1);
  ShowWindow(dialog_, SW_RESTORE);
  EXPECT_GT(FramesDuring(400), 3);
  ShowWindow(dialog_, SW_HIDE);
  FramesDuring(100);
  EXPECT_LE(FramesDuring(400), 1);
  ShowWindow(dialog_, SW_SHOWNORMAL);
  EXPECT_GT(FramesDuring(400), 3);

  // Cancel: nothing stored; the dialog's end has ended the drawing thread.
  Click(dialog_, IDCANCEL);
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  EXPECT_FALSE(shell::DialogPreviewRunning());
  EXPECT_EQ(StoredCount(), storedBefore);
  EXPECT_EQ(Stored("000_100").AsDword(), 20u);
  EXPECT_EQ(Stored("000_102").AsDword(), 60u);
}

// A context kind that can make no context (a seam: Wine always has one).
class RefusingKind final : public render::GLContextKind {
 public:
  ResultCode Create(void*, std::uint8_t, render::GLContextHandles&) override {
    ++creates;
    return kFail;
  }
  void ClientSize(void*, std::int32_t& width, std::int32_t& height) override { width = height = 0; }
  void Swap(void*, void*) override { ++swaps; }
  void Release(void*, void*, void*) override {}
  std::atomic<int> creates{0};
  std::atomic<int> swaps{0};
};

TEST_F(ConfigDialogTest, WithoutAContextThePreviewShowsTheColourAndSaysSoAndTheDialogWorks) {
  RefusingKind refusing;
  shell::testing::UsePreviewContextKind(&refusing);
  Open();
  for (int i = 0; i < 300 && refusing.creates.load() == 0; ++i) Sleep(10);
  for (int i = 0; i < 20; ++i) {
    Pump();
    Sleep(10);
  }
  EXPECT_EQ(refusing.creates.load(), 1);
  EXPECT_FALSE(shell::DialogPreviewDraws());
  // Nothing to draw: the thread waits instead of drawing frames into nothing.
  const int swaps = refusing.swaps.load();
  Sleep(300);
  EXPECT_EQ(refusing.swaps.load(), swaps);

  RECT area = dialogs::ClientRectOf(dialog_, Item(IDC_PREVIEW_AREA));
  InflateRect(&area, -2, -2);
  EXPECT_EQ(dialogs::PixelAt(dialog_, area.left + 4, area.top + 4), RGB(204, 229, 255));
  // The short text, black on the light colour, across the middle.
  int dark = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    const COLORREF c = dialogs::PixelAt(dialog_, (area.left + area.right) / 2, y);
    if (GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100) ++dark;
  }
  EXPECT_GT(dark, 0);

  // A new colour shows there at once; the dialog saves as before.
  chooser.answer = RGB(0, 0, 128);
  SendMessageA(Item(IDC_BACKGROUND_SWATCH), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(Item(IDC_BACKGROUND_SWATCH), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  Pump();
  EXPECT_EQ(dialogs::PixelAt(dialog_, area.left + 4, area.top + 4), RGB(0, 0, 128));
  Choose(dialog_, IDC_SPEED, 4);
  Click(dialog_, IDOK);
  EXPECT_EQ(Stored("000_103").AsDword(), 4u);
  EXPECT_EQ(Stored("000_102").AsDword(), 50u);
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  EXPECT_FALSE(shell::DialogPreviewRunning());
  shell::testing::UsePreviewContextKind(nullptr);
}

}  // namespace
