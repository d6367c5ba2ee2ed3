/*
 * Runs the modal About dialog from its messages alone, keeping no state of its own: title and web
 * page come from the global application object, and both links leave through OpenWithShell.
 */
#include "shell/about_dialog.h"

#include <cstdio>

#include "app/basic_screen_saver.h"
#include "app/product.h"
#include "resources/dialog_ids.h"
#include "shell/config_dialog.h"

namespace {

constexpr COLORREF kLinkColor = RGB(0, 0, 255);

bool IsLink(HWND control) {
  const int id = GetDlgCtrlID(control);
  return id == IDC_WEB_LINK || id == IDC_MAIL_LINK;
}

}  // namespace

void FeedbackMailLink(const char* address, const char* title, char* out, std::size_t outSize) {
  // With outSize 0 there is no room even for the terminating null.
  if (!out || outSize == 0) return;
  // snprintf cuts an over-long link at the end of `out`.
  std::snprintf(out, outSize, "mailto:%s?SUBJECT=%s Comment", address ? address : "", title ? title : "");
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  BasicScreenSaver* app = gApplication;
  if (!app) return 0;
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL: EndDialog(dialog, LOWORD(wParam)); break;
        case IDC_MAIL_LINK: {
          char link[kMaxMailLinkLength + 1];
          FeedbackMailLink(kFeedbackMailAddress, app->title, link, sizeof(link));
          OpenWithShell(link);
          break;
        }
        case IDC_WEB_LINK: OpenWithShell(app->webPage); break;
        default: break;
      }
      return 0;
    case WM_CTLCOLORSTATIC:
      // Returning 0 leaves other static controls their default colours.
      if (!IsLink(reinterpret_cast<HWND>(lParam))) return 0;
      SetTextColor(reinterpret_cast<HDC>(wParam), kLinkColor);
      // Text is drawn with its own background colour, so it must match the brush returned below.
      // That is a system brush, which nobody here has to delete.
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    default: return 0;
  }
}
