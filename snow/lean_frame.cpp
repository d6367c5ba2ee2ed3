#include "snow/lean_frame.h"

bool GreyImage(const Texture& texture) {
  const std::uint32_t bytes = texture.PixelBytes();
  const auto depth = static_cast<std::uint32_t>(texture.bytesPerPixel);
  if (bytes == 0 || (depth != 3 && depth != 4)) return false;
  for (std::uint32_t i = 0; i < bytes; i += depth) {
    const std::uint8_t* p = texture.pixels + i;
    if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

namespace {

// first..last: the span of texels that are not black along one axis (first
// above last when all are black). Its trimmed span in texture coordinates:
// the whole side unless a black texel lies beyond it at both ends.
void TrimAxis(std::int32_t first, std::int32_t last, std::int32_t size, float& from, float& to) {
  from = 0.0f;
  to = 1.0f;
  if (first > last) return;
  // A margin of one texel on each side, and the black texel beyond each
  // margin that the filter of a repeating texture reaches round to.
  if (first < 1 || last > size - 2) return;
  const auto side = static_cast<float>(size);
  from = static_cast<float>(first - 1) / side;
  to = static_cast<float>(last + 2) / side;
}

}  // namespace

QuadTrim NonBlackTrim(const Texture& texture) {
  QuadTrim trim;
  if (texture.bytesPerPixel != 3 || texture.PixelBytes() == 0) return trim;
  const std::int32_t w = texture.width;
  const std::int32_t h = texture.height;
  std::int32_t left = w, right = -1, bottom = h, top = -1;
  for (std::int32_t row = 0; row < h; ++row) {
    const std::uint8_t* p = texture.pixels + static_cast<std::size_t>(row) * w * 3;
    for (std::int32_t col = 0; col < w; ++col, p += 3) {
      if ((p[0] | p[1] | p[2]) == 0) continue;
      if (col < left) left = col;
      if (col > right) right = col;
      if (row < bottom) bottom = row;
      if (row > top) top = row;
    }
  }
  // All black: nothing shows, and nothing is gained by a quad of no size.
  if (right < 0) return trim;
  TrimAxis(left, right, w, trim.s0, trim.s1);
  TrimAxis(bottom, top, h, trim.t0, trim.t1);
  return trim;
}

bool DepthSlices::NextFrame(RenderDevice& device) {
  std::int32_t shown[4];
  device.ViewportInForce(shown);
  if (shown[2] != size_[0] || shown[3] != size_[1]) {
    size_[0] = shown[2];
    size_[1] = shown[3];
    next_ = 0;
  }
  const int slice = next_;
  next_ = (next_ + 1) % kDepthSlices;
  const float step = 1.0f / static_cast<float>(kDepthSlices);
  device.SetDepthRange(static_cast<float>(kDepthSlices - 1 - slice) * step,
                       static_cast<float>(kDepthSlices - slice) * step);
  return slice == 0;
}

bool DecalHidesLighting(const RenderDevice& device, const Texture* texture) {
  if (!texture || texture->bytesPerPixel != 3) return false;
  return device.TextureReady(*texture) || TextureUploadable(*texture);
}
