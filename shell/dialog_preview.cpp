#include "shell/dialog_preview.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "render/gl_device.h"
#include "render/win32/wgl_context.h"
#include "shell/snow_config_dialog.h"
#include "snow/snow_saver.h"

namespace shell {
namespace {

const char kAreaClassName[] = "FrostelDialogPreview";
const char kNoPreviewText[] = "Preview not available";
// Posted to the area by the drawing thread once it knows whether it has a
// context: the area then repaints (its own fill where there is none).
constexpr UINT kContextKnownMessage = WM_APP + 0x61;

render::GLContextKind* previewKind = nullptr;

// The choices the dialog shows, as the drawing thread takes them: every row
// that a running snowfall takes without beginning again.
SettingValues ChoicesOf(const SnowSaver& saver) {
  const SettingValues current = saver.CurrentSettings();
  SettingValues shown;
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    if (row.change != SettingChange::Restart && current.Has(row)) shown.Set(row, current.Of(row));
  }
  return shown;
}

class PreviewSnowfall final : public SnowSaver {
 public:
  explicit PreviewSnowfall(HWND area) : area_(area) { frameRateCeiling = kPreviewFrameRate; }

  // Dialog thread.
  void Hand(const SettingValues& choices) {
    std::lock_guard<std::mutex> hold(lock_);
    pending_ = choices;
    changed_ = true;
  }
  Vec3 ShownColor() {
    std::lock_guard<std::mutex> hold(lock_);
    return Vec3(pending_.Number(SettingRowOf(ClassicSetting::BackgroundRed)),
                pending_.Number(SettingRowOf(ClassicSetting::BackgroundGreen)),
                pending_.Number(SettingRowOf(ClassicSetting::BackgroundBlue)));
  }
  bool Draws() const { return draws_.load(); }
  bool ContextKnown() const { return known_.load(); }

  // Drawing thread.
  void Initialize() override {
    TakeChoices();
    SnowSaver::Initialize();
    draws_.store(Device().window != nullptr);
    known_.store(true);
    PostMessageA(area_, kContextKnownMessage, 0, 0);
  }
  void RenderFrame(float elapsed) override {
    bool countsChanged = false;
    if (TakeChoices(&countsChanged)) ApplyChangedSettings(countsChanged);
    SnowSaver::RenderFrame(elapsed);
  }

 private:
  HWND area_;
  std::mutex lock_;
  SettingValues pending_;
  bool changed_ = false;
  std::atomic<bool> draws_{false};
  std::atomic<bool> known_{false};

  bool TakeChoices(bool* countsChanged = nullptr) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!changed_) return false;
    changed_ = false;
    if (countsChanged) {
      const SettingValues current = CurrentSettings();
      *countsChanged = false;
      for (int i = 0; i < kSettingCount; ++i) {
        const SettingRow& row = SettingRows()[i];
        if (row.change == SettingChange::Counts && pending_.Has(row) && pending_.Integer(row) != current.Integer(row))
          *countsChanged = true;
      }
    }
    ApplySettings(pending_);
    return true;
  }
};

// One dialog at a time shows a preview (the configuration dialog is modal).
std::unique_ptr<PreviewSnowfall> preview;
HWND previewArea = nullptr;
// The dialog is minimised or hidden.
bool dialogHidden = false;

// Dialog thread only: the drawing pauses while the dialog is out of sight and
// for good once it is known that no context could be made (then there is
// nothing to draw).
void UpdatePause() {
  if (!preview) return;
  preview->SetPaused(dialogHidden || (preview->ContextKnown() && !preview->Draws()));
}

void PaintWithoutContext(HWND area) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(area, &paint);
  if (!dc) return;
  // While the context draws, the drawing thread owns every pixel. Until the
  // drawing thread knows whether it has one the area is black, as a context
  // is before its first frame; without one it shows the background colour
  // and says so.
  if (preview && !preview->Draws()) {
    RECT client;
    GetClientRect(area, &client);
    const bool known = preview->ContextKnown();
    const COLORREF color = known ? SwatchColor(preview->ShownColor()) : RGB(0, 0, 0);
    HBRUSH brush = CreateSolidBrush(color);
    if (brush) {
      FillRect(dc, &client, brush);
      DeleteObject(brush);
    }
    if (!known) {
      EndPaint(area, &paint);
      return;
    }
    SetBkMode(dc, TRANSPARENT);
    // Black text on a light colour, white on a dark one.
    const int light = GetRValue(color) * 30 + GetGValue(color) * 59 + GetBValue(color) * 11;
    SetTextColor(dc, light >= 12800 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(GetParent(area), WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    DrawTextA(dc, kNoPreviewText, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (old) SelectObject(dc, old);
  }
  EndPaint(area, &paint);
}

LRESULT CALLBACK AreaProc(HWND area, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: PaintWithoutContext(area); return 0;
    case WM_ERASEBKGND: return 1;
    case kContextKnownMessage:
      UpdatePause();
      InvalidateRect(area, nullptr, FALSE);
      return 0;
    case WM_NCHITTEST:
      // Clicks go to the dialog: the area is a picture, not a control.
      return HTTRANSPARENT;
    default: return DefWindowProcA(area, message, wParam, lParam);
  }
}

bool RegisterAreaClass(HINSTANCE instance) {
  WNDCLASSA existing;
  if (GetClassInfoA(instance, kAreaClassName, &existing)) return true;
  WNDCLASSA wc = {};
  // Own device context: the drawing thread's pixel format stays with it.
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = AreaProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kAreaClassName;
  return RegisterClassA(&wc) != 0;
}

}  // namespace

bool StartDialogPreview(HWND dialog, int areaId, const SnowSaver& shown) {
  StopDialogPreview();
  HWND frame = GetDlgItem(dialog, areaId);
  if (!frame) return false;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
  if (!RegisterAreaClass(instance)) return false;
  RECT r;
  GetWindowRect(frame, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  // Inside the frame's sunken edge.
  InflateRect(&r, -2, -2);
  HWND area = CreateWindowExA(0, kAreaClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, dialog, nullptr, instance, nullptr);
  if (!area) return false;
  // Above the frame, so that the frame does not paint over it.
  SetWindowPos(area, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  previewArea = area;
  preview.reset(new PreviewSnowfall(area));
  // The classic device on WGL contexts, or the kind the tests give.
  preview->UseDevice(std::make_unique<GLDevice>(previewKind ? previewKind : &render::WglKind()));
  // The Display... dialog's settings as they are when the preview starts
  // (the motion, the flake appearance, ...): they take effect on a restart.
  const SettingValues current = shown.CurrentSettings();
  SettingValues extras;
  for (const SettingRow* row : SettingRowsKeptBy(SettingKeeper::Extra)) extras.Set(*row, current.Of(*row));
  preview->ApplySettings(extras);
  preview->Hand(ChoicesOf(shown));
  dialogHidden = IsIconic(dialog) || !IsWindowVisible(dialog);
  UpdatePause();
  if (!preview->StartDrawing(area)) {
    preview.reset();
    DestroyWindow(area);
    previewArea = nullptr;
    return false;
  }
  return true;
}

void ShowInDialogPreview(const SnowSaver& shown) {
  if (!preview) return;
  preview->Hand(ChoicesOf(shown));
  if (!preview->Draws() && previewArea) InvalidateRect(previewArea, nullptr, FALSE);
}

void FollowDialogVisibility(HWND dialog) {
  if (!preview) return;
  const bool hidden = IsIconic(dialog) || !IsWindowVisible(dialog);
  if (hidden == dialogHidden) return;
  dialogHidden = hidden;
  UpdatePause();
}

void StopDialogPreview() {
  if (preview) {
    preview->StopDrawing();
    preview.reset();
  }
  if (previewArea) {
    DestroyWindow(previewArea);
    previewArea = nullptr;
  }
}

bool DialogPreviewRunning() { return preview && preview->drawThread.load() != nullptr; }
bool DialogPreviewDraws() { return preview && preview->Draws(); }

namespace testing {
void UsePreviewContextKind(render::GLContextKind* kind) { previewKind = kind; }
}  // namespace testing

}  // namespace shell
