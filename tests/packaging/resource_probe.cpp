// Reads back what Windows shows of an executable: its version resource and
// the images of its icon group 100, each loaded as an icon at its size.
//
//   resource_probe FILE
//
// Prints "name=value" lines:
//   CompanyName=..., ProductName=..., FileDescription=..., FileVersion=...,
//   ProductVersion=..., LegalCopyright=..., OriginalFilename=...
//                        the strings of the first translation
//   FixedFileVersion=a.b.c.d, FixedProductVersion=a.b.c.d
//   icon=WxH/BITS/loaded or icon=WxH/BITS/unreadable, one line per image
// Exit status 1 when the file cannot be opened or has no version resource.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

#pragma pack(push, 2)
// Packing to 2 keeps an entry at the 14 bytes it has in the resource; default alignment would pad
// it to 16 and shift the entries after the first.
struct GroupIconEntry {
  // A byte cannot hold 256, so 0 stands for 256 here and in height.
  BYTE width;
  BYTE height;
  BYTE colorCount;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytesInRes;
  // Names the separate icon resource that holds this image's bits; PrintIcons looks it up by this
  // number.
  WORD id;
};
// Six bytes, with the entries directly behind it.
struct GroupIconHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
#pragma pack(pop)

// Prints nothing when the file has no version resource. The pointers VerQueryValueW hands out
// point into data, so data must outlive their use.
void PrintVersion(const wchar_t* path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(path, 0, size, data.data())) return;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    // Each DWORD packs two 16-bit numbers: high 0x00010002 and low 0x00030004 print as 1.2.3.4.
    auto print = [](const char* name, DWORD high, DWORD low) {
      std::printf("%s=%u.%u.%u.%u\n", name, static_cast<unsigned>(HIWORD(high)), static_cast<unsigned>(LOWORD(high)),
                  static_cast<unsigned>(HIWORD(low)), static_cast<unsigned>(LOWORD(low)));
    };
    print("FixedFileVersion", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    print("FixedProductVersion", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
  }
  struct Translation {
    WORD language;
    WORD codePage;
  }* translations = nullptr;
  // The length is in bytes here; a list shorter than one pair has no translations[0] to read.
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length) ||
      length < sizeof(Translation)) {
    return;
  }
  for (const wchar_t* name : {L"CompanyName", L"ProductName", L"FileDescription", L"FileVersion", L"ProductVersion",
                              L"LegalCopyright", L"OriginalFilename"}) {
    wchar_t query[128];
    // The string table is named by eight hex digits, so both numbers are zero-padded: language
    // 0x0409 with code page 0x04B0 gives \StringFileInfo\040904b0\CompanyName.
    swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language, translations[0].codePage, name);
    wchar_t* value = nullptr;
    // A string the table lacks gets no line, not an empty one.
    if (VerQueryValueW(data.data(), query, reinterpret_cast<void**>(&value), &length) && value) {
      char text[256];
      WideCharToMultiByte(CP_UTF8, 0, value, -1, text, sizeof text, nullptr, nullptr);
      std::printf("%ls=%s\n", name, text);
    }
  }
}

void PrintIcons(HMODULE module) {
  HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(100), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  if (!group) return;
  const DWORD groupSize = SizeofResource(module, group);
  const auto* header = static_cast<const GroupIconHeader*>(LockResource(LoadResource(module, group)));
  // The header must fit before count is read, and the entries must fit before the loop walks them:
  // three images need 6 + 3 * 14 = 48 bytes.
  if (!header || groupSize < sizeof(GroupIconHeader) ||
      groupSize < sizeof(GroupIconHeader) + header->count * sizeof(GroupIconEntry)) {
    return;
  }
  const auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);
  for (WORD i = 0; i < header->count; ++i) {
    const int side = entries[i].width ? entries[i].width : 256;
    const int tall = entries[i].height ? entries[i].height : 256;
    bool loaded = false;
    HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(entries[i].id), MAKEINTRESOURCEW(3));  // RT_ICON
    if (image) {
      void* bits = LockResource(LoadResource(module, image));
      HICON icon = bits ? CreateIconFromResourceEx(static_cast<PBYTE>(bits), SizeofResource(module, image), TRUE,
                                                   0x00030000, side, tall, LR_DEFAULTCOLOR)
                        : nullptr;
      if (icon) {
        ICONINFO info = {};
        BITMAP colour = {};
        if (GetIconInfo(icon, &info)) {
          if (info.hbmColor && GetObjectW(info.hbmColor, sizeof colour, &colour)) {
            // Loaded means that the colour bitmap measures exactly side by tall; an icon without a
            // colour bitmap is reported as unreadable.
            loaded = colour.bmWidth == side && colour.bmHeight == tall;
          }
          // GetIconInfo creates new bitmaps that the caller owns, so both are deleted besides the
          // icon itself.
          if (info.hbmColor) DeleteObject(info.hbmColor);
          if (info.hbmMask) DeleteObject(info.hbmMask);
        }
        DestroyIcon(icon);
      }
    }
    std::printf("icon=%dx%d/%u/%s\n", side, tall, entries[i].bitCount, loaded ? "loaded" : "unreadable");
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: resource_probe FILE\n");
    return 2;
  }
  // Mapped as data, so no code in FILE runs. Resource pointers stay valid only until FreeLibrary,
  // so PrintIcons has to come before it.
  HMODULE module = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) {
    std::fprintf(stderr, "resource_probe: cannot open %ls\n", argv[1]);
    return 1;
  }
  PrintVersion(argv[1]);
  PrintIcons(module);
  FreeLibrary(module);
  std::fflush(stdout);
  return 0;
}
