#include "x_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace xtest {
namespace {

// Builds the null-terminated array that posix_spawnp expects. The pointers lead into `strings`
// itself, so that vector must outlive the result and must not be changed while the result is in
// use.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(&s[0]);
  out.push_back(nullptr);
  return out;
}

// Copies the current environment without the names in `changes`, then appends those with a value.
// With {A: "1", B: ""}, an inherited A is replaced and B disappears.
std::vector<std::string> Environment(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (changes.count(name) == 0) out.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) out.push_back(name + "=" + value);
  }
  return out;
}

// Reads four bytes, most significant first, whatever the byte order of the host: 00 00 00 64 gives
// 100. The caller must make sure that offset + 4 lies within `bytes`.
std::uint32_t Big32(const std::string& bytes, std::size_t offset) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// The 8-bit value of the channel under `mask`.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  // An empty mask has no lowest set bit, so the search below would never find one.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  // Scales narrower channels to the full 0 to 255 range, rounding to nearest. Mask 0xF800 gives
  // shift 11 and max 31, so a channel value of 16 becomes (16 * 255 + 15) / 31 = 132.
  const std::uint32_t max = mask >> shift;
  const std::uint32_t value = (pixel & mask) >> shift;
  return max == 255 ? value : (value * 255 + max / 2) / max;
}

// Largest difference in any one of the three low bytes, not their sum: 0x102030 and 0x122533
// differ by 2, 5 and 3, which gives 5. The top byte is ignored.
int Distance(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = std::abs(static_cast<int>((a >> shift) & 255u) - static_cast<int>((b >> shift) & 255u));
    if (d > worst) worst = d;
  }
  return worst;
}

}  // namespace

// Since DISPLAY is left alone, callers reach this server by passing Name() on, for instance as the
// `display` argument of Capture.
bool PrivateDisplay::StartNested(const std::vector<std::string>& screens) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  // The child inherits the write end of the pipe under the same descriptor number, so that number
  // can be given on the command line.
  std::vector<std::string> args = {"Xephyr", "-displayfd", std::to_string(fds[1]), "+xinerama"};
  for (const std::string& s : screens) {
    args.push_back("-screen");
    args.push_back(s);
  }
  for (const char* a : {"-nolisten", "tcp", "-noreset"}) args.push_back(a);
  std::vector<char*> argv = Pointers(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "Xephyr", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end. Otherwise the read loop below would never see end of
  // file if the server exited without reporting a number.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return false;
  }
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // End of file before any digit means the server gave up. It is still reaped here, so that no
  // zombie remains.
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
  }
  server_ = pid;
  name_ = ":" + number;
  return true;
}

bool PrivateDisplay::Start(int width, int height, const std::vector<std::string>& serverOptions) {
  int fds[2];
  if (pipe(fds) == 0) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                     "tcp",  "-noreset"};
    args.insert(args.end(), serverOptions.begin(), serverOptions.end());
    std::vector<char*> argv = Pointers(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned == 0) {
      // Xvfb writes the display number once it accepts connections.
      std::string number;
      char c = 0;
      while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
      close(fds[0]);
      if (!number.empty()) {
        server_ = pid;
        name_ = ":" + number;
        setenv("DISPLAY", name_.c_str(), 1);
        return true;
      }
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    } else {
      close(fds[0]);
    }
  }
  const char* existing = std::getenv("DISPLAY");
  if (existing && existing[0]) {
    name_ = existing;
    return true;
  }
  return false;
}

void PrivateDisplay::Stop() { Kill(SIGTERM); }

bool PrivateDisplay::Kill(int signal) {
  if (server_ <= 0) return false;
  kill(server_, signal);
  waitpid(server_, nullptr, 0);
  server_ = -1;
  return true;
}

bool ReadXwd(const std::string& bytes, Picture* picture, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // The fields read below end at byte 80, so this one check covers every Big32 call.
  if (bytes.size() < 100) return fail("shorter than an XWD header");
  const std::uint32_t headerSize = Big32(bytes, 0);
  const std::uint32_t version = Big32(bytes, 4);
  const std::uint32_t format = Big32(bytes, 8);
  const std::uint32_t width = Big32(bytes, 16);
  const std::uint32_t height = Big32(bytes, 20);
  const std::uint32_t byteOrder = Big32(bytes, 28);
  const std::uint32_t bitsPerPixel = Big32(bytes, 44);
  const std::uint32_t bytesPerLine = Big32(bytes, 48);
  const std::uint32_t visualClass = Big32(bytes, 52);
  const std::uint32_t masks[3] = {Big32(bytes, 56), Big32(bytes, 60), Big32(bytes, 64)};
  const std::uint32_t colours = Big32(bytes, 76);
  if (version != 7 || format != 2) return fail("not a version 7 ZPixmap XWD file");
  if (bitsPerPixel != 24 && bitsPerPixel != 32) return fail("unexpected bits per pixel");
  if (visualClass != 4 && visualClass != 5) return fail("not a TrueColor or DirectColor capture");
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return fail("unexpected size");
  // Rows may be longer than their pixels because of padding: 3 pixels at 24 bits need 9 bytes but
  // may occupy 12. That is why rows are stepped by bytesPerLine and not by width.
  if (static_cast<std::uint64_t>(bytesPerLine) < static_cast<std::uint64_t>(width) * (bitsPerPixel / 8)) {
    return fail("rows shorter than the width");
  }
  // Pixels follow the header and a colour table of 12 bytes per entry: a header of 104 bytes and
  // 256 colours put them at 3176. The sums are 64-bit so that huge header values cannot wrap round
  // and pass the size check.
  const std::uint64_t start = static_cast<std::uint64_t>(headerSize) + static_cast<std::uint64_t>(colours) * 12u;
  const std::uint64_t end = start + static_cast<std::uint64_t>(bytesPerLine) * height;
  if (headerSize < 100 || end > bytes.size()) return fail("pixels missing");

  // Nothing is written to `picture` before all checks have passed, so a failed read leaves it as
  // it was.
  picture->width = static_cast<int>(width);
  picture->height = static_cast<int>(height);
  picture->pixels.assign(static_cast<std::size_t>(width) * height, 0);
  const int bytesPerPixel = static_cast<int>(bitsPerPixel / 8);
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(bytes.data() + start + std::uint64_t{y} * bytesPerLine);
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + x * static_cast<std::uint32_t>(bytesPerPixel);
      std::uint32_t value = 0;
      for (int i = 0; i < bytesPerPixel; ++i) {
        // With byteOrder 0 the bytes 30 20 10 00 become 0x00102030; otherwise the first byte is
        // the most significant.
        const int shift = byteOrder == 0 ? 8 * i : 8 * (bytesPerPixel - 1 - i);  // 0: LSBFirst
        value |= std::uint32_t{p[i]} << shift;
      }
      picture->pixels[std::size_t{y} * width + x] =
          (Channel(value, masks[0]) << 16) | (Channel(value, masks[1]) << 8) | Channel(value, masks[2]);
    }
  }
  return true;
}

bool Capture(unsigned long window, Picture* picture, std::string* error, const std::string& display) {
  char id[32];
  std::snprintf(id, sizeof(id), "0x%lx", window);
  std::vector<std::string> args = {"xwd", "-silent"};
  if (!display.empty()) {
    args.push_back("-display");
    args.push_back(display);
  }
  if (window) {
    args.push_back("-id");
    args.push_back(id);
  } else {
    args.push_back("-root");
  }
  std::string bytes;
  // Run gives -1 when xwd cannot be started or dies from a signal, so those cases are reported
  // here too.
  const int status = Run(args, &bytes);
  if (status != 0) {
    if (error) *error = "xwd ended with status " + std::to_string(status);
    return false;
  }
  return ReadXwd(bytes, picture, error);
}

double ShareNear(const Picture& picture, std::uint32_t rgb, int tolerance) {
  if (picture.pixels.empty()) return 0.0;
  std::size_t near = 0;
  for (std::uint32_t p : picture.pixels) near += Distance(p, rgb) <= tolerance ? 1 : 0;
  return static_cast<double>(near) / static_cast<double>(picture.pixels.size());
}

// Complements ShareNear: for the same arguments the two add up to 1, except for an empty picture,
// where both are 0.
double ShareAway(const Picture& picture, std::uint32_t rgb, int tolerance) {
  if (picture.pixels.empty()) return 0.0;
  std::size_t away = 0;
  for (std::uint32_t p : picture.pixels) away += Distance(p, rgb) > tolerance ? 1 : 0;
  return static_cast<double>(away) / static_cast<double>(picture.pixels.size());
}

double ShareChanged(const Picture& a, const Picture& b) {
  // Pictures of different sizes give 0.0, just like identical ones, so compare the sizes first
  // where that matters.
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 0.0;
  std::size_t changed = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) changed += a.pixels[i] != b.pixels[i] ? 1 : 0;
  return static_cast<double>(changed) / static_cast<double>(a.pixels.size());
}

std::uint32_t Rgb(float r, float g, float b) {
  // Adding 0.5 before truncation rounds to nearest: 0.5 gives 128, and 1.0 gives 255.5, cut to
  // 255.
  auto byte = [](float v) { return static_cast<std::uint32_t>(v * 255.0f + 0.5f) & 255u; };
  return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

Child::~Child() {
  if (pid_ > 0 && !reaped_) {
    // SIGKILL cannot be caught or ignored, so the blocking wait that follows does not depend on
    // the child's cooperation.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (!outputPath_.empty()) unlink(outputPath_.c_str());
}

// `args` must hold at least the program name, since argv[0] is what gets looked up and started.
bool Child::Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment) {
  char path[] = "/tmp/frostel-child-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  close(fd);
  // Stored before the spawn, so the destructor removes the file even if the program never starts.
  outputPath_ = path;
  std::vector<std::string> argStrings = args;
  std::vector<std::string> envStrings = Environment(environment);
  std::vector<char*> argv = Pointers(argStrings);
  std::vector<char*> envp = Pointers(envStrings);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, path, O_WRONLY | O_APPEND, 0);
  // Must come after the open of descriptor 1. Both streams then share one open file, and their
  // output is kept in the order written.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) pid_ = -1;
  reaped_ = false;
  return spawned == 0;
}

bool Child::Running() {
  if (pid_ <= 0 || reaped_) return false;
  // WNOHANG returns 0 while the child lives. Once the pid is returned the child is reaped and its
  // status is gone from the system, so rawStatus_ keeps it for Wait.
  const pid_t done = waitpid(pid_, &rawStatus_, WNOHANG);
  if (done == pid_) reaped_ = true;
  return !reaped_;
}

// A timeout also returns false but leaves *status untouched, so presetting it tells a timeout from
// a signal death, where SIGKILL gives -9.
bool Child::Wait(int milliseconds, int* status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (Running()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!reaped_) return false;
  if (WIFEXITED(rawStatus_)) {
    *status = WEXITSTATUS(rawStatus_);
    return true;
  }
  *status = WIFSIGNALED(rawStatus_) ? -WTERMSIG(rawStatus_) : -1000;
  return false;
}

void Child::Signal(int signal) {
  // After reaping, the system may give the same pid to another process, hence the check.
  if (pid_ > 0 && !reaped_) kill(pid_, signal);
}

std::string Child::Output() const { return ReadFile(outputPath_); }

// Captures standard output only; standard error stays that of the caller. `output` is also filled
// when the command exits with a non-zero status.
int Run(const std::vector<std::string>& args, std::string* output) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::vector<std::string> argStrings = args;
  std::vector<char*> argv = Pointers(argStrings);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string data;
  if (spawned == 0) {
    char buffer[65536];
    ssize_t n;
    // Drains the pipe before waiting. A child with more output than the pipe holds would block in
    // its write, and waiting first would then deadlock.
    while ((n = read(fds[0], buffer, sizeof(buffer))) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      data.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output) *output = std::move(data);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

}  // namespace xtest
