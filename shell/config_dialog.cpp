// The configuration dialog's framework half. See config_dialog.h for the
// messages it handles; whatever it did, the product's HandleConfigMessage
// sees the message next and its result is returned.
#include "shell/config_dialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>
#include <vector>

#include "app/basic_screen_saver.h"
#include "platform/message_box.h"
#include "resources/dialog_ids.h"
#include "shell/about_dialog.h"
#include "shell/display_modes.h"
#include "shell/display_settings_dialog.h"
#include "shell/screen_saver_host.h"

const char* const kSettingsNotSavedText =
    "Your settings could not be saved: the registry refused them.\r\n"
    "They stay as shown here; press Cancel to close without saving.";

namespace {

// The framework half's controls, in the order their tooltips are added, and
// the rows of the settings table they show.
struct SettingControl {
  int control;
  ClassicSetting setting;
};
const SettingControl kFrameworkControls[] = {
    {IDC_THREAD_PRIORITY, ClassicSetting::ThreadPriority},
    {IDC_SHOW_FRAME_RATE, ClassicSetting::ShowFrameRate},
    {IDC_MOUSE_FILTER, ClassicSetting::MouseFilter},
    {IDC_RESOLUTION, ClassicSetting::Resolution},
};

constexpr int kToolTipMaxWidth = 300;  // pixels

shell::testing::OpenRequestSink openRequestSink = nullptr;
shell::testing::ColorChooser colorChooser = nullptr;

// The text of the selected mode into `resolution`; left as it is when
// nothing is selected or the entry would not fit.
void TakeSelectedResolution(HWND dialog, BasicScreenSaver& app) {
  HWND list = GetDlgItem(dialog, IDC_RESOLUTION);
  const LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
  if (selected == CB_ERR) return;
  const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
  if (length < 0 || static_cast<std::size_t>(length) >= BasicScreenSaver::kResolutionSize) return;
  char text[BasicScreenSaver::kResolutionSize] = {};
  if (SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text)) == CB_ERR) {
    return;
  }
  text[sizeof(text) - 1] = '\0';
  SettingValues chosen;
  SettingValue mode;
  mode.text = text;
  chosen.Set(SettingRowOf(ClassicSetting::Resolution), mode);
  app.ApplySettings(chosen);
}

void Open(HWND dialog, BasicScreenSaver& app) {
  SetWindowTextA(dialog, app.title);

  INITCOMMONCONTROLSEX controls = {};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);

  for (const SettingControl& c : kFrameworkControls) {
    AddToolTip(GetDlgItem(dialog, c.control), SettingRowOf(c.setting).Tooltip());
  }

  // Resets the product's settings first, which fills its lists with the
  // defaults; the product's half shows the loaded values next.
  app.PersistSettings(dialog, false, 0);

  for (const SettingControl& c : kFrameworkControls) {
    const SettingRow& row = SettingRowOf(c.setting);
    if (row.type == SettingType::Integer) FillSettingList(dialog, c.control, row, app.SettingInteger(row));
  }
  FillResolutionList(GetDlgItem(dialog, IDC_RESOLUTION), app.Resolution());
}

void Command(HWND dialog, BasicScreenSaver& app, WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
      // OK stores the user's choice: every value, also those shown as they
      // were loaded. A save that the next start would not read back must not
      // look like success: say so and let the user decide.
      app.ChooseAllSettings();
      if (!app.PersistSettings(dialog, true, 0)) {
        platform::ShowMessageBox(dialog, kSettingsNotSavedText, app.title,
                                 platform::kMessageBoxOk | platform::kMessageBoxIconWarning);
        break;
      }
      EndDialog(dialog, IDOK);
      break;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); break;
    case IDC_ABOUT_BUTTON:
      DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(IDD_ABOUT), dialog, AboutDialogProc, 0);
      break;
    case IDC_HELP_BUTTON: OpenWithShell(app.webPage); break;
    case IDC_DEFAULTS_BUTTON: app.ResetDefaults(dialog); break;
    case IDC_DISPLAY_BUTTON: ShowDisplaySettingsDialog(dialog, app); break;
    case IDC_THREAD_PRIORITY:
      TakeListSelection(dialog, IDC_THREAD_PRIORITY, app, ClassicSetting::ThreadPriority);
      break;
    case IDC_RESOLUTION:
      if (HIWORD(wParam) == CBN_SELCHANGE) TakeSelectedResolution(dialog, app);
      break;
    case IDC_SHOW_FRAME_RATE: TakeListSelection(dialog, IDC_SHOW_FRAME_RATE, app, ClassicSetting::ShowFrameRate); break;
    case IDC_MOUSE_FILTER: TakeListSelection(dialog, IDC_MOUSE_FILTER, app, ClassicSetting::MouseFilter); break;
    default: break;
  }
}

}  // namespace

BOOL WINAPI RegisterDialogClasses(HANDLE) { return TRUE; }

INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  BasicScreenSaver* app = gApplication;
  if (!app) return 0;
  switch (message) {
    case WM_INITDIALOG: Open(dialog, *app); break;
    case WM_COMMAND: Command(dialog, *app, wParam); break;
    default: break;
  }
  return app->HandleConfigMessage(dialog, message, wParam, lParam);
}

void FillComboBox(HWND dialog, int controlId, const char* const* texts, std::int64_t index) {
  HWND list = GetDlgItem(dialog, controlId);
  if (!list) return;
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  if (!texts) return;
  std::int64_t count = 0;
  for (const char* const* text = texts; *text; ++text, ++count) {
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(*text));
  }
  const bool held = index >= 0 && index < count;
  SendMessageA(list, CB_SETCURSEL, held ? static_cast<WPARAM>(index) : static_cast<WPARAM>(-1), 0);
}

void FillSettingList(HWND dialog, int controlId, const SettingRow& row, std::int32_t value) {
  std::vector<const char*> texts;
  for (int i = 0; i < row.choiceCount; ++i) texts.push_back(row.choices[i].text);
  texts.push_back(nullptr);
  FillComboBox(dialog, controlId, texts.data(), SettingChoiceIndex(row, value));
}

void TakeListSelection(HWND dialog, int controlId, BasicScreenSaver& app, ClassicSetting setting) {
  const LRESULT selected = SendDlgItemMessageA(dialog, controlId, CB_GETCURSEL, 0, 0);
  if (selected != CB_ERR) app.ApplySetting(SettingRowOf(setting), static_cast<std::int32_t>(selected));
}

HWND AddToolTip(HWND control, const char* text) {
  if (!control || !text) return nullptr;
  HWND tip =
      CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, control, nullptr, nullptr, nullptr);
  if (!tip) return nullptr;
  SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, kToolTipMaxWidth);

  // The record in the layout every common-controls version takes (without
  // the fields newer versions added), so the tip works without a manifest
  // asking for version 6.
  TOOLINFOA tool = {};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = control;
  tool.uId = 0;
  GetClientRect(control, &tool.rect);
  tool.hinst = nullptr;
  tool.lpszText = const_cast<char*>(text);
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  return tip;
}

void OpenWithShell(const char* target) {
  if (!target) return;
  if (openRequestSink) {
    openRequestSink(target);
    return;
  }
  ShellExecuteA(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL);
}

bool ChooseColorWithUser(CHOOSECOLORA* request) {
  if (!request) return false;
  if (colorChooser) return colorChooser(request) != FALSE;
  return ChooseColorA(request) != FALSE;
}

namespace shell {
namespace testing {
void UseOpenRequestSink(OpenRequestSink sink) { openRequestSink = sink; }
void UseColorChooser(ColorChooser chooser) { colorChooser = chooser; }
}  // namespace testing
}  // namespace shell
