#include "tests/shell/dialog_test_support.h"

#include <commctrl.h>
#include <gtest/gtest.h>

namespace dialogs {

// Direct children only, in Z order from the top; windows nested inside a child are not visited.
std::vector<HWND> Children(HWND dialog) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

RECT ClientRectOf(HWND dialog, HWND control) {
  RECT r = {};
  GetWindowRect(control, &r);
  // The RECT is mapped as two POINTs, hence the count of 2.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT DialogUnitsToPixels(HWND dialog, int x, int y, int width, int height) {
  RECT r = {x, y, width, height};
  MapDialogRect(dialog, &r);
  return {r.left, r.top, r.left + r.right, r.top + r.bottom};
}

namespace {

// Reads the template's little-endian fields, refusing to run past its end.
class TemplateReader {
 public:
  TemplateReader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  WORD Word() {
    // Failure is sticky: the offset stays put, every later read this close to the end yields 0
    // too, and callers may check ok() once after many reads.
    if (offset_ + 2 > size_) {
      ok_ = false;
      return 0;
    }
    const WORD w = static_cast<WORD>(data_[offset_] | (data_[offset_ + 1] << 8));
    offset_ += 2;
    return w;
  }
  DWORD Dword() {
    // The low word is read in its own statement to fix the order of the two reads. Bytes 01 00 FF
    // FF give 0xFFFF0001.
    const DWORD low = Word();
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  short Short() { return static_cast<short>(Word()); }
  std::string WideText() {
    std::string text;
    // A failed read also returns 0, so text without a terminator ends at the end of the data. Each
    // UTF-16 unit outside ASCII becomes one '?'.
    for (WORD c = Word(); ok_ && c != 0; c = Word()) text += c < 0x80 ? static_cast<char>(c) : '?';
    return text;
  }
  // A string or 0xFFFF followed by an ordinal.
  std::string TextOrOrdinal(int* ordinal) {
    *ordinal = -1;
    // Peeks without consuming, so an ordinary string is still intact for WideText. An absent menu
    // or class is a single zero word, which that path reads as an empty string.
    if (offset_ + 2 <= size_ && data_[offset_] == 0xFF && data_[offset_ + 1] == 0xFF) {
      Word();
      *ordinal = Word();
      return std::string();
    }
    return WideText();
  }
  // Rounds up relative to the start of the resource: 5 becomes 8, and 8 stays 8. It may pass the
  // end; the next read then fails.
  void AlignToDword() { offset_ = (offset_ + 3) & ~static_cast<std::size_t>(3); }
  void Skip(std::size_t bytes) {
    offset_ += bytes;
    if (offset_ > size_) ok_ = false;
  }

 private:
  const BYTE* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
  bool ok_ = true;
};

std::string PredefinedClass(int atom) {
  switch (atom) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return "#" + std::to_string(atom);
  }
}

}  // namespace

DialogTemplate ReadDialogTemplate(HINSTANCE module, int id) {
  DialogTemplate result;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));  // RT_DIALOG
  if (!found) return result;
  HGLOBAL loaded = LoadResource(module, found);
  const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (!data) return result;
  TemplateReader in(data, SizeofResource(module, found));
  result.style = in.Dword();
  if (result.style == 0xFFFF0001u) return result;  // DLGTEMPLATEEX: not what the script writes
  in.Dword();                                      // extended style
  const int count = in.Word();
  result.x = in.Short();
  result.y = in.Short();
  result.width = in.Short();
  result.height = in.Short();
  int ordinal = 0;
  in.TextOrOrdinal(&ordinal);  // menu
  in.TextOrOrdinal(&ordinal);  // class
  result.caption = in.WideText();
  // The point size and font name are present only when this style bit is set; reading them
  // regardless would shift every item after them.
  if (result.style & DS_SETFONT) {
    result.pointSize = in.Word();
    result.font = in.WideText();
  }
  for (int i = 0; i < count && in.ok(); ++i) {
    // Items start on DWORD boundaries, while the variable-length texts before them can end on any
    // word.
    in.AlignToDword();
    TemplateItem item;
    item.style = in.Dword();
    item.exStyle = in.Dword();
    item.x = in.Short();
    item.y = in.Short();
    item.width = in.Short();
    item.height = in.Short();
    item.id = in.Word();
    int atom = -1;
    item.className = in.TextOrOrdinal(&atom);
    if (atom >= 0) item.className = PredefinedClass(atom);
    item.text = in.TextOrOrdinal(&ordinal);
    in.Skip(in.Word());  // creation data
    result.items.push_back(item);
  }
  // An item cut short by the end of the data is still pushed, so the item count alone would not
  // reveal it.
  result.valid = in.ok() && static_cast<int>(result.items.size()) == count;
  return result;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  return name;
}

std::string TextOf(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }
DWORD ExStyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)); }

std::vector<std::string> Entries(HWND comboBox) {
  std::vector<std::string> entries;
  // CB_ERR is negative, so a failed count gives an empty list.
  const LRESULT count = SendMessageA(comboBox, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageA(comboBox, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    // One extra byte holds the terminator. The reported length may exceed the real one, so the
    // text is trimmed at its first NUL below.
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    SendMessageA(comboBox, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(std::char_traits<char>::length(text.c_str()));
    entries.push_back(text);
  }
  return entries;
}

std::string SelectedText(HWND comboBox) {
  const LRESULT selected = SendMessageA(comboBox, CB_GETCURSEL, 0, 0);
  if (selected == CB_ERR) return "<none>";
  const std::vector<std::string> entries = Entries(comboBox);
  return static_cast<std::size_t>(selected) < entries.size() ? entries[static_cast<std::size_t>(selected)]
                                                             : "<bad index>";
}

// CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent by hand to make the dialog
// react as it would to a user.
void Choose(HWND dialog, int id, int index) {
  HWND list = GetDlgItem(dialog, id);
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

void Notify(HWND dialog, int id, WORD code) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Returns only after the click is handled. If that opens a modal dialog, WhenDialogShows must have
// been called first, or nothing will close it.
void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void Pump() {
  // Painting of children and tooltips arrives through the queue; a few
  // rounds let each window that was invalidated paint.
  for (int round = 0; round < 5; ++round) {
    MSG msg;
    // A null window filter also takes thread timer messages, so a pending dialog action can run
    // from in here.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
}

// Coordinates are relative to the client area; a point outside the clipping region gives
// CLR_INVALID.
COLORREF PixelAt(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF color = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return color;
}

namespace {

struct Search {
  HWND owner;
  HWND found;
};

BOOL CALLBACK MatchOwnedDialog(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  // "#32770" is the system class of dialogs. Returning FALSE below ends the enumeration at the
  // first match.
  if (ClassOf(window) == "#32770" && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == search->owner) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Ends every dialog on the thread, whatever its owner, so a test blocked in a modal loop gets
// control back after a timeout.
BOOL CALLBACK EndAnyDialog(HWND window, LPARAM) {
  if (ClassOf(window) == "#32770") EndDialog(window, 0);
  return TRUE;
}

struct Pending {
  HWND owner = nullptr;
  std::function<void(HWND)> action;
  int ticks = 0;
  // The dialog did not show in time: the timer goes on for a while to end
  // it should it show late (a busy machine), instead of leaving its modal
  // loop, and the test, waiting for good.
  bool gaveUp = false;
};

// Ticks of 20 ms: how long a dialog may take to show (a busy machine makes
// Wine slow to create one), and how long after that a late one is ended.
constexpr int kShowTicks = 1500;
constexpr int kSweepTicks = 3000;

// One pending action per timer; actions may set up further ones.
std::vector<std::pair<UINT_PTR, Pending>> pending;

void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (pending[i].first != id) continue;
    Pending& waiting = pending[i].second;
    if (waiting.gaveUp) {
      HWND late = FindOwnedDialog(waiting.owner);
      if (late) EndDialog(late, 0);
      if (!late && ++waiting.ticks < kSweepTicks) return;
      KillTimer(nullptr, id);
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
    HWND dialog = FindOwnedDialog(waiting.owner);
    if (!dialog && ++waiting.ticks < kShowTicks) return;
    if (!dialog) {
      ADD_FAILURE() << "the expected dialog did not show within " << kShowTicks * 20 / 1000 << " s";
      EnumThreadWindows(GetCurrentThreadId(), EndAnyDialog, 0);
      waiting.gaveUp = true;
      waiting.ticks = 0;
      return;
    }
    KillTimer(nullptr, id);
    Pending p = std::move(waiting);
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    p.action(dialog);
    return;
  }
}

BOOL CALLBACK CollectToolTips(HWND window, LPARAM lParam) {
  if (ClassOf(window) == TOOLTIPS_CLASSA) reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
  return TRUE;
}

}  // namespace

HWND FindOwnedDialog(HWND owner) {
  Search search = {owner, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchOwnedDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void WhenDialogShows(HWND owner, std::function<void(HWND)> action) {
  // Without a window the system picks the id, which becomes the key in the queue. The callback
  // needs a message loop to run, so it cannot fire before the entry is added below.
  const UINT_PTR id = SetTimer(nullptr, 0, 20, Tick);
  ASSERT_NE(id, 0u);
  Pending p;
  p.owner = owner;
  p.action = std::move(action);
  pending.emplace_back(id, std::move(p));
}

std::vector<ToolTip> ToolTipsOf(HWND control) {
  std::vector<HWND> windows;
  EnumThreadWindows(GetCurrentThreadId(), CollectToolTips, reinterpret_cast<LPARAM>(&windows));
  std::vector<ToolTip> tips;
  for (HWND window : windows) {
    const LRESULT count = SendMessageA(window, TTM_GETTOOLCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      WCHAR text[1024] = {};
      TOOLINFOW tool = {};
      // The V2 size leaves out the last field of the structure, which older versions of the common
      // controls do not accept.
      tool.cbSize = TTTOOLINFOW_V2_SIZE;
      tool.lpszText = text;
      if (!SendMessageW(window, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tool))) continue;
      // A tooltip window can serve many controls, so tools are filtered by their hwnd field, not
      // by uId.
      if (tool.hwnd != control) continue;
      ToolTip tip;
      tip.window = window;
      for (const WCHAR* c = text; *c; ++c) tip.text += *c < 0x80 ? static_cast<char>(*c) : '?';
      tip.flags = tool.uFlags;
      tips.push_back(tip);
    }
  }
  return tips;
}

}  // namespace dialogs
