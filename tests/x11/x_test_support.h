#pragma once
// What the X11 tests share: a private X server, screen captures taken with
// xwd, the pixel measures the tests judge them by, and child processes.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace xtest {

// A private Xvfb (-displayfd picks a free display), so that the windows of
// one test run never cover another's captures; DISPLAY is set to it. It runs
// with -noreset: a server that resets when its last client leaves refuses
// connections for a moment, between one test and the next. When
// Xvfb cannot be started the DISPLAY already set is used, if any.
class PrivateDisplay {
 public:
  // False when neither a private server nor a DISPLAY is to be had.
  // `serverOptions` go to Xvfb as they stand ("-extension", "GLX").
  bool Start(int width, int height, const std::vector<std::string>& serverOptions = {});
  // A nested Xephyr on the current DISPLAY whose X screens of the given
  // sizes ("320x240") Xinerama joins side by side into one root, as a
  // display with several monitors; DISPLAY stays as it was. False when
  // Xephyr cannot be started.
  bool StartNested(const std::vector<std::string>& screens);
  void Stop();
  // Ends a private server with `signal` and waits for it; false when there
  // is none of ours (DISPLAY was used).
  bool Kill(int signal);
  const std::string& Name() const { return name_; }

 private:
  pid_t server_ = -1;
  std::string name_;
};

// One captured picture: width x height pixels, 0xRRGGBB each, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Reads an XWD file as xwd writes it (ZPixmap, 24 or 32 bits per pixel,
// TrueColor or DirectColor); false for anything else or a damaged file.
bool ReadXwd(const std::string& bytes, Picture* picture, std::string* error);

// Runs `xwd -silent -id <window>` (or -root for window 0), on `display`
// when one is named.
bool Capture(unsigned long window, Picture* picture, std::string* error, const std::string& display = "");

// Share of pixels within `tolerance` of `rgb` in every channel.
double ShareNear(const Picture& picture, std::uint32_t rgb, int tolerance);
// Share of pixels further than `tolerance` from `rgb` in some channel.
double ShareAway(const Picture& picture, std::uint32_t rgb, int tolerance);
// Share of pixels that differ between two pictures of the same size.
double ShareChanged(const Picture& a, const Picture& b);
// 0xRRGGBB of a float colour as the GL clear gives it (each channel x 255,
// rounded).
std::uint32_t Rgb(float r, float g, float b);

// A process started with extra environment variables (an empty value
// removes the variable); its output goes to a file that Output() reads.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();  // kills a child still running

  bool Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment);
  pid_t Pid() const { return pid_; }
  bool Running();
  // Waits up to `milliseconds`; true with the exit status when it ended by
  // exiting (a signal death gives false and status -signal).
  bool Wait(int milliseconds, int* status);
  void Signal(int signal);
  std::string Output() const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int rawStatus_ = 0;
  std::string outputPath_;
};

// Runs a command to its end; its exit status, or -1.
int Run(const std::vector<std::string>& args, std::string* output = nullptr);

std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& content);

}  // namespace xtest
