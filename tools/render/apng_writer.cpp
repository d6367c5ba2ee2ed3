#include "tools/render/apng_writer.h"

#include <zlib.h>

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

}  // namespace

ApngWriter::~ApngWriter() {
  if (file_) std::fclose(file_);
}

bool ApngWriter::Open(const std::string& path, int width, int height, int frames, int delayMilliseconds,
                      std::string& error) {
  if (width < 1 || height < 1 || width > 16384 || height > 16384 || frames < 1 || delayMilliseconds < 1 ||
      delayMilliseconds > 65535) {
    error = "an animation of 1 to 16384 pixels each way, a frame or more, 1 to 65535 ms a frame";
    return false;
  }
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = "cannot create " + path;
    return false;
  }
  width_ = width;
  height_ = height;
  frames_ = frames;
  delay_ = delayMilliseconds;
  static const std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  ok_ = std::fwrite(kSignature, 1, sizeof(kSignature), file_) == sizeof(kSignature);
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  header.push_back(8);  // bits a channel
  header.push_back(2);  // RGB
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering
  header.push_back(0);  // not interlaced
  Chunk("IHDR", header);
  std::vector<std::uint8_t> control;
  Put32(control, static_cast<std::uint32_t>(frames));
  Put32(control, 0);  // played forever
  Chunk("acTL", control);
  return ok_;
}

bool ApngWriter::AddFrame(const std::uint8_t* rgba) {
  if (!file_ || !rgba || written_ >= frames_) return false;
  std::vector<std::uint8_t> control;
  Put32(control, sequence_++);
  Put32(control, static_cast<std::uint32_t>(width_));
  Put32(control, static_cast<std::uint32_t>(height_));
  Put32(control, 0);
  Put32(control, 0);
  Put16(control, static_cast<std::uint32_t>(delay_));
  Put16(control, 1000);
  control.push_back(0);  // nothing disposed: the next frame covers it all
  control.push_back(0);  // the frame replaces what was there
  Chunk("fcTL", control);

  // Rows top first, each "Up": the difference to the row above.
  const std::size_t rowBytes = static_cast<std::size_t>(width_) * 3;
  std::vector<std::uint8_t> raw((rowBytes + 1) * static_cast<std::size_t>(height_));
  std::vector<std::uint8_t> above(rowBytes, 0), row(rowBytes);
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* source = rgba + static_cast<std::size_t>(height_ - 1 - y) * width_ * 4;
    for (int x = 0; x < width_; ++x) {
      for (int c = 0; c < 3; ++c) row[3 * x + c] = source[4 * x + c];
    }
    std::uint8_t* out = raw.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
    out[0] = 2;
    for (std::size_t k = 0; k < rowBytes; ++k) out[1 + k] = static_cast<std::uint8_t>(row[k] - above[k]);
    above.swap(row);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> data;
  if (written_ > 0) Put32(data, sequence_++);
  const std::size_t start = data.size();
  data.resize(start + packedSize);
  if (compress2(data.data() + start, &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    ok_ = false;
    return false;
  }
  data.resize(start + packedSize);
  Chunk(written_ == 0 ? "IDAT" : "fdAT", data);
  ++written_;
  return ok_;
}

bool ApngWriter::Close() {
  if (!file_) return false;
  Chunk("IEND", {});
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok_ && closed && written_ == frames_;
}

bool ApngWriter::Chunk(const char type[4], const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> head;
  Put32(head, static_cast<std::uint32_t>(data.size()));
  for (int k = 0; k < 4; ++k) head.push_back(static_cast<std::uint8_t>(type[k]));
  uLong crc = crc32(0L, head.data() + 4, 4);
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  std::vector<std::uint8_t> tail;
  Put32(tail, static_cast<std::uint32_t>(crc));
  ok_ = ok_ && std::fwrite(head.data(), 1, head.size(), file_) == head.size() &&
        (data.empty() || std::fwrite(data.data(), 1, data.size(), file_) == data.size()) &&
        std::fwrite(tail.data(), 1, tail.size(), file_) == tail.size();
  return ok_;
}
