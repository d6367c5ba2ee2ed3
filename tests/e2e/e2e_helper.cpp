// The Windows side of the end-to-end test (saver_e2e.sh), one command per
// start, since every Wine start costs time:
//
//   e2e_helper prepare <red> <green> <blue>
//       a fresh settings key holding only the background colour, in
//       hundredths; the other values are left to the saver's defaults
//   e2e_helper clear
//       no settings key at all, machine-wide or the user's (a read-only one
//       is made writable first)
//   e2e_helper settings [hkcu]
//       prints every value of the settings key (the machine-wide one, or the
//       user's) as "name type value" lines; exit status 1 when there is no key
//   e2e_helper lock|unlock hklm|hkcu
//       makes the settings key read-only for everyone (a DACL granting
//       Everyone KEY_READ only, set with SetSecurityInfo), as the machine-wide
//       key is for a standard user, or gives full access back
//   e2e_helper set hklm|hkcu <name> <number>
//       stores one REG_DWORD value in the settings key
//   e2e_helper mode <text>
//       stores <text> as the resolution to switch to (000_004) in the
//       settings key, which it creates when there is none
//   e2e_helper foreground <title> <seconds>
//       waits until the foreground window (the one keys go to) is titled
//       <title> and its thread has a focused control; exit status 1 when
//       that does not happen within the seconds
//   e2e_helper focus <title> <control> <seconds>
//       the same, and waits until the focused control reads <control>, its
//       class and text as "Class: text" ("ComboBox: None", a list's text
//       being its chosen entry, with " (open)" while it is dropped down);
//       prints what had
//       the focus last; exit status 1 when it never read <control>
//   e2e_helper parent <stop file> <seconds> [<width> <height>]
//       opens a window for a preview (a client area of 400 x 300 unless
//       given), prints its handle and the screen
//       rectangle of its client area ("hwnd x y width height"), then keeps it
//       open until the stop file exists or the seconds have passed; when a
//       child window appears in it, prints "child class style x y w h"; prints
//       "destroying" and "destroyed" around the window's destruction
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/shell/registry_support.h"

namespace {

const char kKey[] = "Software\\Quarlen\\Frostel\\";

bool RootOf(const char* name, HKEY* root) {
  if (std::strcmp(name, "hklm") == 0) {
    *root = HKEY_LOCAL_MACHINE;
  } else if (std::strcmp(name, "hkcu") == 0) {
    *root = HKEY_CURRENT_USER;
  } else {
    return false;
  }
  return true;
}

int Lock(int argc, char** argv, bool readOnly) {
  HKEY root = nullptr;
  if (argc != 3 || !RootOf(argv[2], &root)) return 2;
  if (readOnly) return registry::MakeReadOnly(root, kKey) ? 0 : 1;
  if (!registry::MakeWritable(root, kKey)) return 1;
  // Proof that it took: the key can be opened for writing again.
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return 1;
  RegCloseKey(key);
  return 0;
}

int Set(int argc, char** argv) {
  HKEY root = nullptr;
  if (argc != 5 || !RootOf(argv[2], &root)) return 2;
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return 1;
  const DWORD value = static_cast<DWORD>(std::strtol(argv[4], nullptr, 10));
  const bool ok = RegSetValueExA(key, argv[3], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok ? 0 : 1;
}

int Prepare(int argc, char** argv) {
  if (argc != 5) return 2;
  // A key an earlier check left read-only can only go once it is writable.
  registry::MakeWritable(HKEY_LOCAL_MACHINE, kKey);
  registry::MakeWritable(HKEY_CURRENT_USER, kKey);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey);
  RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return 1;
  }
  const char* names[] = {"000_100", "000_101", "000_102"};
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    const DWORD hundredths = static_cast<DWORD>(std::strtol(argv[2 + i], nullptr, 10));
    ok = RegSetValueExA(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&hundredths), 4) == ERROR_SUCCESS &&
         ok;
  }
  RegCloseKey(key);
  return ok ? 0 : 1;
}

int Clear(int argc) {
  if (argc != 2) return 2;
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) registry::DeleteKey(root, kKey);
  return registry::CountValues(HKEY_LOCAL_MACHINE, kKey) == -1 && registry::CountValues(HKEY_CURRENT_USER, kKey) == -1
             ? 0
             : 1;
}

int Mode(int argc, char** argv) {
  if (argc != 3) return 2;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return 1;
  }
  const DWORD size = static_cast<DWORD>(std::strlen(argv[2]) + 1);
  const bool ok =
      RegSetValueExA(key, "000_004", 0, REG_SZ, reinterpret_cast<const BYTE*>(argv[2]), size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok ? 0 : 1;
}

int Settings(int argc, char** argv) {
  HKEY root = HKEY_LOCAL_MACHINE;
  if (argc > 3 || (argc == 3 && !RootOf(argv[2], &root))) return 2;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 1;
  for (DWORD index = 0;; ++index) {
    char name[64];
    DWORD nameLength = sizeof(name);
    BYTE data[512];
    DWORD size = sizeof(data) - 1;
    DWORD type = REG_NONE;
    if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    if (type == REG_DWORD && size == 4) {
      DWORD v;
      std::memcpy(&v, data, 4);
      std::printf("%s dword %lu\n", name, static_cast<unsigned long>(v));
    } else if (type == REG_SZ) {
      data[size] = 0;
      std::printf("%s sz %s|%lu\n", name, reinterpret_cast<char*>(data), static_cast<unsigned long>(size));
    } else {
      std::printf("%s other\n", name);
    }
  }
  RegCloseKey(key);
  std::fflush(stdout);
  return 0;
}

// The control with the keyboard focus when the foreground window is titled
// `title`, or none.
HWND FocusedControl(const char* title) {
  HWND window = GetForegroundWindow();
  char text[256] = {};
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  if (window && GetWindowTextA(window, text, sizeof(text)) > 0 && std::strcmp(text, title) == 0 &&
      GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) {
    return info.hwndFocus;
  }
  return nullptr;
}

// "Class: text" of a control; a drop-down list's text is its chosen entry.
std::string Describe(HWND control) {
  char className[128] = {};
  char text[256] = {};
  GetClassNameA(control, className, sizeof(className));
  if (std::strcmp(className, "ComboBox") == 0) {
    // The wide message: the dialog's lists hold wide strings.
    wchar_t entry[256] = {};
    const LRESULT chosen = SendMessageW(control, CB_GETCURSEL, 0, 0);
    if (chosen != CB_ERR && SendMessageW(control, CB_GETLBTEXTLEN, chosen, 0) < LRESULT{256}) {
      SendMessageW(control, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(entry));
      WideCharToMultiByte(CP_UTF8, 0, entry, -1, text, sizeof(text), nullptr, nullptr);
    }
    if (SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0)) return std::string(className) + ": " + text + " (open)";
  } else {
    GetWindowTextA(control, text, sizeof(text));
  }
  return std::string(className) + ": " + text;
}

// Waits up to argv[seconds] seconds for a focused control in the foreground
// window titled argv[2] that reads `control` (any control when null).
int Focus(char** argv, int seconds, const char* control) {
  const DWORD limit = static_cast<DWORD>(std::strtoul(argv[seconds], nullptr, 10)) * 1000;
  const DWORD start = GetTickCount();
  std::string last = "(no focused control in a foreground window of that title)";
  bool found = false;
  do {
    if (HWND focused = FocusedControl(argv[2])) {
      last = Describe(focused);
      found = !control || last == control;
    }
    if (!found) Sleep(50);
  } while (!found && GetTickCount() - start < limit);
  if (control) std::printf("%s\n", last.c_str());
  std::fflush(stdout);
  return found ? 0 : 1;
}

int Parent(int argc, char** argv) {
  if (argc != 4 && argc != 6) return 2;
  const char* stopFile = argv[2];
  const int width = argc == 6 ? std::atoi(argv[4]) : 400;
  const int height = argc == 6 ? std::atoi(argv[5]) : 300;
  if (width <= 0 || height <= 0) return 2;
  const DWORD limit = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)) * 1000;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = "FrostelE2EPreviewParent";
  if (!RegisterClassA(&wc)) return 1;
  HWND window = CreateWindowExA(0, wc.lpszClassName, "Preview parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100,
                                120, width, height, nullptr, nullptr, wc.hInstance, nullptr);
  if (!window) return 1;
  UpdateWindow(window);
  RECT client;
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  std::printf("%llu %ld %ld %ld %ld\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)),
              origin.x, origin.y, client.right, client.bottom);
  std::fflush(stdout);
  const DWORD start = GetTickCount();
  bool childSeen = false;
  while (GetTickCount() - start < limit && GetFileAttributesA(stopFile) == INVALID_FILE_ATTRIBUTES) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // The preview's window, once it is there: its class, whether it is a
    // child, and its rectangle in this window's client area.
    HWND child = childSeen ? nullptr : FindWindowExA(window, nullptr, nullptr, nullptr);
    if (child) {
      childSeen = true;
      char className[64] = {};
      GetClassNameA(child, className, sizeof(className));
      RECT r;
      GetWindowRect(child, &r);
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
      const bool isChild = (GetWindowLongA(child, GWL_STYLE) & WS_CHILD) != 0;
      std::printf("child %s %s %ld %ld %ld %ld\n", className, isChild ? "WS_CHILD" : "popup", r.left, r.top,
                  r.right - r.left, r.bottom - r.top);
      std::fflush(stdout);
    }
    Sleep(20);
  }
  std::printf("destroying %lu\n", static_cast<unsigned long>(GetTickCount()));
  std::fflush(stdout);
  DestroyWindow(window);
  std::printf("destroyed %lu\n", static_cast<unsigned long>(GetTickCount()));
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (std::strcmp(argv[1], "prepare") == 0) return Prepare(argc, argv);
  if (std::strcmp(argv[1], "mode") == 0) return Mode(argc, argv);
  if (std::strcmp(argv[1], "clear") == 0) return Clear(argc);
  if (std::strcmp(argv[1], "settings") == 0) return Settings(argc, argv);
  if (std::strcmp(argv[1], "lock") == 0) return Lock(argc, argv, true);
  if (std::strcmp(argv[1], "unlock") == 0) return Lock(argc, argv, false);
  if (std::strcmp(argv[1], "set") == 0) return Set(argc, argv);
  if (std::strcmp(argv[1], "parent") == 0) return Parent(argc, argv);
  if (std::strcmp(argv[1], "foreground") == 0) return argc == 4 ? Focus(argv, 3, nullptr) : 2;
  if (std::strcmp(argv[1], "focus") == 0) return argc == 5 ? Focus(argv, 4, argv[3]) : 2;
  return 2;
}
