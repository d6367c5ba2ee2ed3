#pragma once
// Pictures the generator paints in: floats in 0..1, rows top to bottom (the
// way they are looked at), converted to texture bytes at the very end.
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 grey, 3 red green blue, 4 with alpha
  std::vector<float> values;

  Picture() = default;
  Picture(int w, int h, int c) : width(w), height(h), channels(c), values(static_cast<std::size_t>(w) * h * c, 0.0f) {}

  float* At(int x, int y) { return &values[(static_cast<std::size_t>(y) * width + x) * channels]; }
  const float* At(int x, int y) const { return &values[(static_cast<std::size_t>(y) * width + x) * channels]; }
};

// 0..1 to a byte, rounded to nearest and clamped.
std::uint8_t ToByte(float value);

// Texture pixel bytes: rows bottom to top, blue green red (and alpha) per
// pixel. A grey picture gives three equal bytes per pixel.
std::vector<std::uint8_t> TexturePixels(const Picture& picture);

// The inverse, for previews of finished textures.
Picture PictureFromTexturePixels(const std::uint8_t* pixels, int width, int height, int bytesPerPixel);

// 8-bit PNG with the picture's channels (grey, RGB or RGBA). False on failure.
bool WritePng(const std::string& path, const Picture& picture);

// The same PNG into `out` instead of a file.
bool EncodePng(const Picture& picture, std::vector<std::uint8_t>* out);

}  // namespace assetgen
