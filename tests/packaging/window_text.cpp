// Prints what a person reads in the visible top-level windows whose title
// starts with TITLE ("Frostel Setup" finds "Frostel Setup: Completed" too):
// the window, then each visible control that has a text (its class and
// text), one a line, in UTF-8:
//   window 0x1234 Frostel Setup
//     Static: Close the Frostel screen saver and its settings, then press Retry.
//     Button: &Retry
//
//   window_text TITLE    exit status 0 when such a window is there, 1 if not
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(size - 1));
  return out;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
  if (!IsWindowVisible(control)) return TRUE;
  wchar_t text[2048] = {};
  wchar_t className[128] = {};
  GetWindowTextW(control, text, static_cast<int>(sizeof text / sizeof text[0]));
  GetClassNameW(control, className, static_cast<int>(sizeof className / sizeof className[0]));
  if (text[0] != L'\0') std::printf("  %s: %s\n", Utf8(className).c_str(), Utf8(text).c_str());
  return TRUE;
}

struct Search {
  const wchar_t* title;
  int found;
};

BOOL CALLBACK PrintWindow(HWND window, LPARAM data) {
  Search* search = reinterpret_cast<Search*>(data);
  wchar_t title[512] = {};
  GetWindowTextW(window, title, static_cast<int>(sizeof title / sizeof title[0]));
  if (!IsWindowVisible(window) || wcsncmp(title, search->title, wcslen(search->title)) != 0) return TRUE;
  ++search->found;
  std::printf("window %p %s\n", static_cast<void*>(window), Utf8(title).c_str());
  EnumChildWindows(window, PrintControl, 0);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_text TITLE\n");
    return 2;
  }
  Search search = {argv[1], 0};
  EnumWindows(PrintWindow, reinterpret_cast<LPARAM>(&search));
  std::fflush(stdout);
  return search.found > 0 ? 0 : 1;
}
