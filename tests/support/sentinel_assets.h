#pragma once
// A texture and a mesh whose every field differs from a new one's, to see that
// a refused input leaves what was there. Shared by the malformed-input suite
// and the fuzz targets.
#include <cstdint>
#include <cstring>

#include "assets/mesh.h"
#include "assets/texture.h"
#include "platform/memory.h"

namespace sentinel {

constexpr const char* kName = "sentinel";

inline void Make(Texture& t) {
  t.Clear();
  t.width = 1;
  t.height = 2;
  t.bytesPerPixel = 3;
  t.pixels = static_cast<std::uint8_t*>(platform::Allocate(6));
  for (int i = 0; i < 6; ++i) t.pixels[i] = static_cast<std::uint8_t>(0xA0 + i);
  t.glName = 77;
  t.dirty = false;
  std::memcpy(t.fileName, kName, std::strlen(kName) + 1);
}

inline bool Is(const Texture& t) {
  if (t.width != 1 || t.height != 2 || t.bytesPerPixel != 3 || !t.pixels || t.glName != 77 || t.dirty) return false;
  for (int i = 0; i < 6; ++i) {
    if (t.pixels[i] != 0xA0 + i) return false;
  }
  return std::strcmp(t.fileName, kName) == 0;
}

// False when the mesh's storage could not be had.
inline bool Make(Mesh& m) {
  m.primitiveType = PrimitiveType::Points;
  m.vertexFormat = VertexFormat::Position;
  if (m.SetGeometry(1, 1) != kSuccess) return false;
  m.vertices.items[0] = m.vertices.items[1] = m.vertices.items[2] = 0.5f;
  m.indices.items[0] = 0;
  std::memcpy(m.textureNames[0], kName, std::strlen(kName) + 1);
  return true;
}

inline bool Is(const Mesh& m) {
  return m.primitiveType == PrimitiveType::Points && m.vertexFormat == VertexFormat::Position &&
         m.floatsPerVertex == 3 && m.vertices.count == 3 && m.vertices.items[2] == 0.5f && m.indices.count == 1 &&
         m.indices.items[0] == 0 && std::strcmp(m.textureNames[0], kName) == 0;
}

}  // namespace sentinel
