#pragma once
// Driving the real dialogs from a test: reading controls back (positions in
// dialog units, styles, texts, list entries), pixels of a window, and running
// a modal dialog while a timer acts inside its message loop.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace dialogs {

// The dialog's direct children in template (Z) order.
std::vector<HWND> Children(HWND dialog);

// A control's rectangle in the dialog's client coordinates.
RECT ClientRectOf(HWND dialog, HWND control);
// Where the dialog manager puts a control given in dialog units: position
// and size are converted each on its own, as when the control is created.
RECT DialogUnitsToPixels(HWND dialog, int x, int y, int width, int height);

// A dialog resource as the resource compiler wrote it (DLGTEMPLATE).
struct TemplateItem {
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, width = 0, height = 0;
  int id = 0;
  std::string className;  // the predefined classes by name ("Button", ...)
  std::string text;
};
struct DialogTemplate {
  bool valid = false;
  DWORD style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::string caption;
  int pointSize = 0;
  std::string font;
  std::vector<TemplateItem> items;
};
DialogTemplate ReadDialogTemplate(HINSTANCE module, int id);

std::string ClassOf(HWND window);
std::string TextOf(HWND window);
DWORD StyleOf(HWND window);
DWORD ExStyleOf(HWND window);

std::vector<std::string> Entries(HWND comboBox);
// The selected entry's text; "<none>" without a selection.
std::string SelectedText(HWND comboBox);

// Picks entry `index` of list `id` as a user would: the list's selection
// changes, then the dialog hears CBN_SELCHANGE.
void Choose(HWND dialog, int id, int index);
// Any other notification from list `id` (such as the list getting focus).
void Notify(HWND dialog, int id, WORD code);
// A click on button `id`.
void Click(HWND dialog, int id);

// Dispatches the thread's pending messages (dialog messages included).
void Pump();

// The pixel at a point of the window's client area, as drawn.
COLORREF PixelAt(HWND window, int x, int y);

// Visible dialogs (#32770) of this thread owned by `owner` (null: none).
HWND FindOwnedDialog(HWND owner);

// Calls `action` with the dialog owned by `owner` as soon as it shows, from a
// timer running inside whatever message loop is current. Gives up (a test
// failure, and every dialog of the thread is ended, for a minute more, so a
// late one cannot hold the test) after about 30 seconds.
void WhenDialogShows(HWND owner, std::function<void(HWND)> action);

// The tooltip windows of this thread whose tool is `control`, with the whole
// text (read through the wide API: the narrow one gives at most 80 bytes) and
// flags of that tool.
struct ToolTip {
  HWND window = nullptr;
  std::string text;
  UINT flags = 0;
};
std::vector<ToolTip> ToolTipsOf(HWND control);

}  // namespace dialogs
