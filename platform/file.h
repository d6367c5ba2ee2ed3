#pragma once
// Reading existing files whole or in pieces. On Windows the file is opened
// with read sharing, existing files only and sequential access.
#include <cstddef>
#include <cstdint>

namespace platform {

class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { Close(); }

  // Opens an existing regular file for reading; false when it cannot be.
  bool Open(const char* path);
  bool IsOpen() const { return open_; }
  // Length in bytes, or -1 when it cannot be learnt.
  std::int64_t Length() const;
  // Reads up to `bytes` bytes from the current position; returns the number
  // read, fewer only at the end of the file or on an error.
  std::size_t Read(void* buffer, std::size_t bytes);
  void Close();

 private:
  bool open_ = false;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace platform
