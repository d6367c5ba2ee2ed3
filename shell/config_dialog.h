#pragma once
// The configuration dialog (resource 2003). Two halves, as the application
// object has two layers: ScreenSaverConfigureDialog (declared with the host)
// fills and reads the "Advanced Settings" group and handles the buttons, then
// hands every message on to the product's HandleConfigMessage, whose result
// is the dialog result. The product's half fills the "Snowflake Settings"
// group and paints the colour swatch.
//
//   WM_INITDIALOG  caption = title; common controls; tooltips; load the
//                  settings (the product half's lists show the defaults);
//                  fill priority, frame rate, mouse filter and the mode list
//   WM_COMMAND     OK: save, end with 1 (a save that cannot be kept is
//                  reported and the dialog stays); Cancel / close box: end
//                  with 2; About: dialog 103; Help: open webPage; Defaults:
//                  ResetDefaults; Display...: dialog 2010 (the lists of
//                  the settings table); the lists: their setting = the
//                  selection, when there is one
#include <windows.h>
#include <commdlg.h>

#include <cstdint>

#include "app/settings_table.h"

class BasicScreenSaver;

// Empties the drop-down list `controlId` of `dialog`. With `texts` (ended by
// a null entry) adds them in order and selects entry `index`; an index the
// list does not hold leaves it without a selection.
void FillComboBox(HWND dialog, int controlId, const char* const* texts, std::int64_t index);

// FillComboBox with the texts of the row's choices (its list texts), the
// entry of `value` selected: none when no entry has it.
void FillSettingList(HWND dialog, int controlId, const SettingRow& row, std::int32_t value);

// Takes the selection of the list `controlId` as the value of its setting.
// A list without a selection (it holds no entry for a stored value, such as
// a priority of 3) leaves the value as it is, so that tabbing through the
// dialog and pressing OK keeps what nobody changed.
// The entry's index is the value, set through the application object's
// ApplySettings.
void TakeListSelection(HWND dialog, int controlId, BasicScreenSaver& app, ClassicSetting setting);

// Attaches a tooltip to `control`: lines wrap at 300 pixels and break at
// "\r\n". The tooltip window goes with the dialog. Returns it (null on
// failure).
HWND AddToolTip(HWND control, const char* text);

// The text of the message shown when OK cannot keep the settings.
extern const char* const kSettingsNotSavedText;

// The shell's "open" action on a web address or mailto: link (no owner
// window, SW_SHOWNORMAL). Failures are not reported.
void OpenWithShell(const char* target);

// The common colour chooser (ChooseColorA): true when the user confirmed.
bool ChooseColorWithUser(CHOOSECOLORA* request);

namespace shell {
namespace testing {
// Where OpenWithShell sends its target instead of ShellExecuteA (null: the
// real action again), so that tests see the request without a browser.
using OpenRequestSink = void (*)(const char* target);
void UseOpenRequestSink(OpenRequestSink sink);

// A colour chooser to use instead of ChooseColorA (null: the real one).
using ColorChooser = BOOL (*)(CHOOSECOLORA* request);
void UseColorChooser(ColorChooser chooser);
}  // namespace testing
}  // namespace shell
