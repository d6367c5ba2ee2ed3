#pragma once
// Textures of the tests' own pixels, from platform::Allocate as a texture
// frees them. False when the block cannot be had.
#include <cstdint>
#include <cstring>
#include <vector>

#include "assets/texture.h"
#include "platform/memory.h"

namespace test_texture {

// width x height pixels of `bytesPerPixel` bytes: a copy of `bytes`.
inline bool Copy(Texture& texture, std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel,
                 const std::vector<std::uint8_t>& bytes) {
  texture.width = width;
  texture.height = height;
  texture.bytesPerPixel = bytesPerPixel;
  platform::Free(texture.pixels);
  texture.pixels = static_cast<std::uint8_t*>(platform::Allocate(bytes.size()));
  if (!texture.pixels) return false;
  if (!bytes.empty()) std::memcpy(texture.pixels, bytes.data(), bytes.size());
  return true;
}

// The same with every byte `value`.
inline bool Fill(Texture& texture, std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel,
                 std::uint8_t value) {
  const std::size_t size =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(bytesPerPixel);
  return Copy(texture, width, height, bytesPerPixel, std::vector<std::uint8_t>(size, value));
}

}  // namespace test_texture
