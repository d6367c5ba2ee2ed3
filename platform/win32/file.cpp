/*
 * Reads a disk file front to back through one Win32 handle; open_ tells whether handle_ is valid,
 * and a failed Open leaves the object closed.
 */
#include "platform/file.h"

#include <windows.h>

namespace platform {

bool InputFile::Open(const char* path) {
  Close();
  if (!path) return false;
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // CreateFileA also opens devices and pipes, which have no fixed length.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return false;
  }
  handle_ = h;
  open_ = true;
  return true;
}

std::int64_t InputFile::Length() const {
  if (!open_) return -1;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(static_cast<HANDLE>(handle_), &size)) return -1;
  return static_cast<std::int64_t>(size.QuadPart);
}

std::size_t InputFile::Read(void* buffer, std::size_t bytes) {
  if (!open_ || !buffer) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < bytes) {
    const std::size_t left = bytes - done;
    // ReadFile counts in a DWORD, so a 5 GiB request goes as five 1 GiB chunks.
    const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD got = 0;
    // An error and the end of the file both stop here, giving a short count.
    if (!::ReadFile(static_cast<HANDLE>(handle_), out + done, chunk, &got, nullptr) || got == 0) break;
    done += got;
  }
  return done;
}

void InputFile::Close() {
  if (open_) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  open_ = false;
}

}  // namespace platform
