#pragma once
// An animated PNG of RGB frames, written frame by frame: the PNG signature,
// the header and the animation control chunk first, then each frame's
// control chunk and its rows (filtered "Up", deflated with zlib). Viewers
// without animation show the first frame.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ApngWriter {
 public:
  ApngWriter() = default;
  ApngWriter(const ApngWriter&) = delete;
  ApngWriter& operator=(const ApngWriter&) = delete;
  ~ApngWriter();

  // Creates `path` for `frames` frames of width x height, each shown for
  // delayMilliseconds (1 to 65535), played over and over. False with a
  // message in `error` when the file cannot be made or the sizes are out of
  // range.
  bool Open(const std::string& path, int width, int height, int frames, int delayMilliseconds, std::string& error);
  // One frame of RGBA rows, the bottom row first (as OpenGL reads them).
  bool AddFrame(const std::uint8_t* rgba);
  // Closes the file; false when a frame is missing or a write failed.
  bool Close();

 private:
  bool Chunk(const char type[4], const std::vector<std::uint8_t>& data);

  std::FILE* file_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int frames_ = 0;
  int written_ = 0;
  int delay_ = 0;
  std::uint32_t sequence_ = 0;
  bool ok_ = true;
};
