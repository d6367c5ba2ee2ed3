#include "shell/snow_config_dialog.h"

#include <commctrl.h>

#include "math/colour.h"
#include "resources/dialog_ids.h"
#include "shell/config_dialog.h"
#include "shell/dialog_preview.h"
#include "snow/snow_saver.h"

namespace {

// The snowfall half's controls, in the order their tooltips are added, and
// the rows of the settings table they show (the swatch: the colour's).
struct SettingControl {
  int control;
  ClassicSetting setting;
};
const SettingControl kSnowControls[] = {
    {IDC_BACKGROUND_SWATCH, ClassicSetting::BackgroundRed},
    {IDC_SMALL_FLAKES, ClassicSetting::SmallFlakeLevel},
    {IDC_BIG_FLAKES, ClassicSetting::BigFlakeLevel},
    {IDC_SPEED, ClassicSetting::SpeedLevel},
};

BYTE ColorByte(float unit) {
  const double scaled = static_cast<double>(unit) * 255.0;
  // Out of range only from an edited registry value: clamp, as OpenGL
  // clamps the clear colour the saver draws with (and never convert a value
  // beyond the integer range).
  if (!(scaled > 0.0)) return 0;
  if (scaled >= 255.0) return 255;
  return static_cast<BYTE>(scaled);
}

void RedrawNow(HWND dialog) { RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

void FillList(SnowSaver& saver, HWND dialog, int control, ClassicSetting setting) {
  const SettingRow& row = SettingRowOf(setting);
  FillSettingList(dialog, control, row, saver.SettingInteger(row));
}

void FillLists(SnowSaver& saver, HWND dialog) {
  FillList(saver, dialog, IDC_SPEED, ClassicSetting::SpeedLevel);
  FillList(saver, dialog, IDC_SMALL_FLAKES, ClassicSetting::SmallFlakeLevel);
  FillList(saver, dialog, IDC_BIG_FLAKES, ClassicSetting::BigFlakeLevel);
}

void ChooseBackground(SnowSaver& saver, HWND dialog) {
  // Fresh black custom colours for every opening: nothing is remembered.
  COLORREF customColors[16] = {};
  CHOOSECOLORA request = {};
  request.lStructSize = sizeof(request);
  request.hwndOwner = dialog;
  request.rgbResult = SwatchColor(saver.BackgroundColor());
  request.lpCustColors = customColors;
  request.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
  if (!ChooseColorWithUser(&request)) return;
  const Vec3 chosen = BackgroundFromColorRef(request.rgbResult);
  SettingValues background;
  background.SetNumber(SettingRowOf(ClassicSetting::BackgroundRed), chosen.x);
  background.SetNumber(SettingRowOf(ClassicSetting::BackgroundGreen), chosen.y);
  background.SetNumber(SettingRowOf(ClassicSetting::BackgroundBlue), chosen.z);
  saver.ApplySettings(background);
  RedrawNow(dialog);
}

// Fills the swatch control's rectangle, in the dialog's client coordinates,
// with the background colour. The static control then draws its frame over
// the edge.
void PaintSwatch(SnowSaver& saver, HWND dialog) {
  if (!GetUpdateRect(dialog, nullptr, FALSE)) return;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog, &paint);
  if (!dc) return;
  HWND swatch = GetDlgItem(dialog, IDC_BACKGROUND_SWATCH);
  RECT area;
  if (swatch && GetWindowRect(swatch, &area)) {
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
    HBRUSH brush = CreateSolidBrush(SwatchColor(saver.BackgroundColor()));
    if (brush) {
      FillRect(dc, &area, brush);
      DeleteObject(brush);
    }
  }
  EndPaint(dialog, &paint);
}

// The swatch as a keyboard control: it is a tab stop (dialogs.rc), Enter or
// Space on it gives the dialog the same command as a click, and it shows a
// focus rectangle while it has the focus. Other keys keep the dialog
// manager's handling (Tab, Escape, mnemonics).
constexpr UINT_PTR kSwatchSubclassId = 1139;

bool IsSwatchKey(WPARAM key) { return key == VK_RETURN || key == VK_SPACE; }
bool IsSwatchChar(WPARAM c) { return c == '\r' || c == ' '; }

void RepaintSwatch(HWND swatch) {
  HWND dialog = GetParent(swatch);
  RECT area;
  if (!dialog || !GetWindowRect(swatch, &area)) return;
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
  RedrawWindow(dialog, &area, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

LRESULT CALLBACK SwatchProc(HWND swatch, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_GETDLGCODE: {
      LRESULT code = DefSubclassProc(swatch, message, wParam, lParam);
      const MSG* msg = reinterpret_cast<const MSG*>(lParam);
      if (msg && ((msg->message == WM_KEYDOWN && IsSwatchKey(msg->wParam)) ||
                  (msg->message == WM_CHAR && IsSwatchChar(msg->wParam)))) {
        code |= DLGC_WANTMESSAGE;  // the dialog would take Enter as OK
      }
      return code;
    }
    case WM_KEYDOWN:
      // Auto-repeat (bit 30: the key was already down) opens nothing more.
      if (IsSwatchKey(wParam) && !(lParam & (1L << 30))) {
        HWND dialog = GetParent(swatch);
        if (dialog) {
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(swatch), STN_CLICKED),
                       reinterpret_cast<LPARAM>(swatch));
        }
        return 0;
      }
      break;
    case WM_CHAR:
      if (IsSwatchChar(wParam)) return 0;
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      const LRESULT result = DefSubclassProc(swatch, message, wParam, lParam);
      RepaintSwatch(swatch);
      return result;
    }
    case WM_PAINT: {
      const LRESULT result = DefSubclassProc(swatch, message, wParam, lParam);
      if (GetFocus() == swatch) {
        HDC dc = GetDC(swatch);
        if (dc) {
          RECT inner;
          GetClientRect(swatch, &inner);
          InflateRect(&inner, -3, -3);
          DrawFocusRect(dc, &inner);
          ReleaseDC(swatch, dc);
        }
      }
      return result;
    }
    case WM_NCDESTROY: RemoveWindowSubclass(swatch, SwatchProc, kSwatchSubclassId); break;
    default: break;
  }
  return DefSubclassProc(swatch, message, wParam, lParam);
}

class SnowDialogHalf final : public SnowConfigDialog {
 public:
  // ResetDefaults with a dialog: the lists and the swatch show the defaults.
  void RefreshControls(SnowSaver& saver, void* dialog) override {
    HWND window = static_cast<HWND>(dialog);
    FillLists(saver, window);
    RedrawNow(window);
    shell::ShowInDialogPreview(saver);
  }

  std::intptr_t HandleMessage(SnowSaver& saver, void* dialog, unsigned message, std::uintptr_t wParam,
                              std::intptr_t) override {
    HWND window = static_cast<HWND>(dialog);
    switch (message) {
      case WM_INITDIALOG:
        FillLists(saver, window);
        RedrawNow(window);
        for (const SettingControl& c : kSnowControls) {
          AddToolTip(GetDlgItem(window, c.control), SettingRowOf(c.setting).Tooltip());
        }
        if (HWND swatch = GetDlgItem(window, IDC_BACKGROUND_SWATCH)) {
          SetWindowSubclass(swatch, SwatchProc, kSwatchSubclassId, 0);
        }
        shell::StartDialogPreview(window, IDC_PREVIEW_AREA, saver);
        break;
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case IDC_SPEED: TakeListSelection(window, IDC_SPEED, saver, ClassicSetting::SpeedLevel); break;
          case IDC_SMALL_FLAKES:
            TakeListSelection(window, IDC_SMALL_FLAKES, saver, ClassicSetting::SmallFlakeLevel);
            break;
          case IDC_BIG_FLAKES: TakeListSelection(window, IDC_BIG_FLAKES, saver, ClassicSetting::BigFlakeLevel); break;
          case IDC_BACKGROUND_SWATCH: ChooseBackground(saver, window); break;
          default: break;
        }
        // The live preview draws what the dialog shows now.
        shell::ShowInDialogPreview(saver);
        break;
      case WM_WINDOWPOSCHANGED:
      case WM_SIZE: shell::FollowDialogVisibility(window); break;
      case WM_DESTROY:
        // The preview's thread ends before the dialog does.
        shell::StopDialogPreview();
        break;
      case WM_PAINT: PaintSwatch(saver, window); break;
      default: break;
    }
    return 0;
  }
};

SnowDialogHalf snowDialogHalf;

// Plugs the half in before the host runs (SnowSaver only holds a pointer, so
// the order against the application object's construction does not matter).
struct Registration {
  Registration() { SetSnowConfigDialog(&snowDialogHalf); }
} registration;

}  // namespace

COLORREF SwatchColor(const Vec3& color) { return RGB(ColorByte(color.x), ColorByte(color.y), ColorByte(color.z)); }

Vec3 BackgroundFromColorRef(COLORREF color) {
  return Vec3(ByteToUnit(GetRValue(color)), ByteToUnit(GetGValue(color)), ByteToUnit(GetBValue(color)));
}

SnowConfigDialog& Win32SnowConfigDialog() { return snowDialogHalf; }
