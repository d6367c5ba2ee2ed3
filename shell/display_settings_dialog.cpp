#include "shell/display_settings_dialog.h"

#include "app/basic_screen_saver.h"
#include "app/settings_table.h"
#include "resources/dialog_ids.h"
#include "shell/config_dialog.h"
#include "shell/screen_saver_host.h"

namespace {

// Layout in dialog units: a label and its list for each row, then the
// buttons.
constexpr int kMargin = 10;
constexpr int kWidth = 160;
constexpr int kRowHeight = 30;
constexpr int kLabelHeight = 10;
constexpr int kListTop = 11;
// A drop-down list's creation height includes its opened part, so this may exceed the row height
// without covering the next row.
constexpr int kOpenedListHeight = 80;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 7;

// The choices being edited (the added rows); the application object's only
// on OK.
struct Editing {
  BasicScreenSaver* app;
  SettingValues values;
};

// Each row takes two consecutive ids: row 0 has offsets 0 and 1, row 1 has 2 and 3. The dialog
// procedure relies on lists having the odd offsets.
int LabelId(int row) { return IDC_EXTRA_FIRST + 2 * row; }
int ListId(int row) { return IDC_EXTRA_FIRST + 2 * row + 1; }

RECT Units(HWND dialog, int x, int y, int width, int height) {
  // MapDialogRect scales by the dialog's own font, so the layout grows with the text.
  RECT r = {x, y, x + width, y + height};
  MapDialogRect(dialog, &r);
  return r;
}

HWND MakeControl(HWND dialog, const char* className, const char* text, DWORD style, int id, const RECT& r) {
  HWND control = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 hMainInstance, nullptr);
  // A control made with CreateWindowEx starts with the system font, unlike those from the dialog
  // template, so it is given the dialog's.
  if (control) SendMessageA(control, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
  return control;
}

// The row's choices, each entry carrying its value; a stored value that is
// no choice but lies in the row's range gets an entry of its own at the end,
// so that OK keeps it.
void FillList(HWND list, const SettingRow& row, std::int32_t value) {
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  LRESULT selected = CB_ERR;
  for (int i = 0; i < row.choiceCount; ++i) {
    const LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.choices[i].text));
    // The value travels with the entry, so reading a selection back depends on neither its
    // position nor its text.
    SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(row.choices[i].value));
    if (row.choices[i].value == value) selected = at;
  }
  // With choices 0, 1 and 2 and a stored 5 that the row accepts, 5 becomes a fourth entry and is
  // selected.
  if (selected == CB_ERR && SettingAccepts(row, value)) {
    const std::string text = SettingIntegerText(row, value);
    selected = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(selected), static_cast<LPARAM>(value));
  }
  // For a value the row does not accept this is still CB_ERR, which leaves the list without a
  // selection; the copy keeps the value until the user picks an entry.
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void Open(HWND dialog, Editing& editing) {
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&editing));
  const SettingRow* rows = ExtraSettingRows();
  HWND previous = nullptr;
  for (int i = 0; i < kExtraSettingCount; ++i) {
    const int top = kMargin + i * kRowHeight;
    MakeControl(dialog, "Static", rows[i].label, SS_LEFT, LabelId(i),
                Units(dialog, kMargin, top, kWidth, kLabelHeight));
    HWND list = MakeControl(dialog, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, ListId(i),
                            Units(dialog, kMargin, top + kListTop, kWidth, kOpenedListHeight));
    if (!list) continue;
    FillList(list, rows[i], editing.values.Integer(rows[i]));
    AddToolTip(list, rows[i].Tooltip());
    // Tab order: the lists from the top, before the buttons.
    SetWindowPos(list, previous ? previous : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = list;
  }

  // The buttons below the last row, the dialog's client area around them.
  const int buttonsTop = kMargin + kExtraSettingCount * kRowHeight + 2;
  const int right = kMargin + kWidth;
  const RECT ok = Units(dialog, right - 2 * kButtonWidth - kButtonGap, buttonsTop, kButtonWidth, kButtonHeight);
  const RECT cancel = Units(dialog, right - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
  SetWindowPos(GetDlgItem(dialog, IDOK), nullptr, ok.left, ok.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetWindowPos(GetDlgItem(dialog, IDCANCEL), nullptr, cancel.left, cancel.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT client = Units(dialog, 0, 0, right + kMargin, buttonsTop + kButtonHeight + kButtonGap);
  AdjustWindowRectEx(&client, static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_EXSTYLE)));
  // Centred over the configuration dialog.
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  RECT owner = {0, 0, 0, 0};
  HWND ownerWindow = GetWindow(dialog, GW_OWNER);
  if (!ownerWindow || !GetWindowRect(ownerWindow, &owner)) SystemParametersInfoA(SPI_GETWORKAREA, 0, &owner, 0);
  const int x = owner.left + (owner.right - owner.left - width) / 2;
  const int y = owner.top + (owner.bottom - owner.top - height) / 2;
  SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TakeSelection(HWND dialog, Editing& editing, int row) {
  HWND list = GetDlgItem(dialog, ListId(row));
  const LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
  if (selected == CB_ERR) return;
  const LRESULT value = SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
  editing.values.SetInteger(ExtraSettingRows()[row], static_cast<std::int32_t>(value));
}

}  // namespace

INT_PTR CALLBACK DisplaySettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* editing = reinterpret_cast<Editing*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: Open(dialog, *reinterpret_cast<Editing*>(lParam)); return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK && editing) {
        editing->app->ApplySettings(editing->values);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      const int row = (id - IDC_EXTRA_FIRST - 1) / 2;
      if (editing && id > IDC_EXTRA_FIRST && (id - IDC_EXTRA_FIRST) % 2 == 1 && row < kExtraSettingCount &&
          HIWORD(wParam) == CBN_SELCHANGE) {
        TakeSelection(dialog, *editing, row);
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

bool ShowDisplaySettingsDialog(HWND owner, BasicScreenSaver& app) {
  Editing editing;
  editing.app = &app;
  for (int i = 0; i < kExtraSettingCount; ++i) {
    editing.values.SetInteger(ExtraSettingRows()[i], app.Extra(static_cast<ExtraSetting>(i)));
  }
  return DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(IDD_DISPLAY_SETTINGS), owner, DisplaySettingsDialogProc,
                         reinterpret_cast<LPARAM>(&editing)) == IDOK;
}
