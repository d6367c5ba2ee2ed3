// Refuses or allows writes to registry keys, the way a machine's keys look
// to a user without administrator rights: the key's access list is replaced.
//
//   registry_lock lock KEY...     everyone may only read KEY (protected list)
//   registry_lock unlock KEY...   everyone may do everything with KEY
//   registry_lock probe KEY...    exit 0 if a value can be written under
//                                 every KEY, 3 if any write is refused
// KEY is HKLM\... or HKCU\..., seen in the 64-bit view.
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <cwchar>

namespace {

bool Split(const wchar_t* text, HKEY* root, const wchar_t** path) {
  if (std::wcsncmp(text, L"HKLM\\", 5) == 0) {
    *root = HKEY_LOCAL_MACHINE;
  } else if (std::wcsncmp(text, L"HKCU\\", 5) == 0) {
    *root = HKEY_CURRENT_USER;
  } else {
    return false;
  }
  *path = text + 5;
  return true;
}

int SetAccess(HKEY root, const wchar_t* path, const wchar_t* sddl) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyExW(root, path, 0, WRITE_DAC | READ_CONTROL | KEY_WOW64_64KEY, &key);
  if (status != ERROR_SUCCESS) return static_cast<int>(status);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
    RegCloseKey(key);
    return static_cast<int>(GetLastError());
  }
  status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
  LocalFree(descriptor);
  RegCloseKey(key);
  return static_cast<int>(status);
}

int Probe(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyExW(root, path, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key);
  if (status != ERROR_SUCCESS) return static_cast<int>(status);
  const DWORD one = 1;
  status = RegSetValueExW(key, L"registry_lock_probe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  if (status == ERROR_SUCCESS) RegDeleteValueW(key, L"registry_lock_probe");
  RegCloseKey(key);
  return static_cast<int>(status);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: registry_lock lock|unlock|probe KEY...\n");
    return 2;
  }
  const bool lock = std::wcscmp(argv[1], L"lock") == 0;
  const bool unlock = std::wcscmp(argv[1], L"unlock") == 0;
  const bool probe = std::wcscmp(argv[1], L"probe") == 0;
  if (!lock && !unlock && !probe) return 2;
  int result = 0;
  for (int i = 2; i < argc; ++i) {
    HKEY root = nullptr;
    const wchar_t* path = nullptr;
    if (!Split(argv[i], &root, &path)) {
      std::fprintf(stderr, "registry_lock: %ls is not HKLM\\... or HKCU\\...\n", argv[i]);
      return 2;
    }
    if (probe) {
      const int status = Probe(root, path);
      std::printf("%ls: %s\n", argv[i], status == 0 ? "writable" : "refused");
      if (status != 0) result = 3;
      continue;
    }
    const int status = SetAccess(root, path, lock ? L"D:P(A;;KR;;;WD)" : L"D:(A;;KA;;;WD)");
    if (status != 0) {
      std::fprintf(stderr, "registry_lock: %ls: error %d\n", argv[i], status);
      result = 1;
    }
  }
  return result;
}
