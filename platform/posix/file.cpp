/*
 * Reads a regular file through one descriptor, held from Open until Close or the next Open.
 */
#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool InputFile::Open(const char* path) {
  Close();
  if (!path) return false;
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  // Tests the opened descriptor, not the path, so the file checked is the one read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  open_ = true;
  return true;
}

std::int64_t InputFile::Length() const {
  if (!open_) return -1;
  struct stat info;
  if (::fstat(fd_, &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

std::size_t InputFile::Read(void* buffer, std::size_t bytes) {
  if (!open_ || !buffer) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  // One read may return less than asked, so it repeats until the buffer is full. End of file and
  // an error both end it early with a short count.
  while (done < bytes) {
    const ssize_t n = ::read(fd_, out + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void InputFile::Close() {
  if (open_) ::close(fd_);
  fd_ = -1;
  open_ = false;
}

}  // namespace platform
