/*
 * Assertions for fuzz targets, in two layers. CheckTexture and CheckMesh test the fields and
 * storage of an object as a reader left it; the two round-trip functions then put it through
 * Serialize three times, to measure, write and read back. The field checks belong first, because
 * the round trips use the sizes, counts and pointers without testing them.
 */
#pragma once
// What every texture and mesh a reader accepted must satisfy: consistent
// sizes, storage that covers them, indices inside the vertices, and an
// image that writes and reads back unchanged. Each check aborts on failure.
#include <cstdint>
#include <cstring>
#include <vector>

#include "assets/mesh.h"
#include "assets/texture.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/sentinel_assets.h"

namespace fuzz {

// kNothingToDo and kNullPointer are left out, so a reader that returns either does not pass.
inline bool IsReadResult(ResultCode r) { return r == kSuccess || r == kFail || r == kOutOfMemory || r == kInvalidArg; }

// A texture fresh from a reader.
inline void CheckTexture(const Texture& t) {
  FUZZ_CHECK(t.width >= 0 && t.height >= 0);
  // Widened to 64 bits before multiplying: 65536 x 65536 x 4 would wrap to 0 in 32 bits. A
  // negative depth counts as 0 instead of turning into a huge unsigned factor.
  const std::uint64_t bytes = static_cast<std::uint64_t>(t.width) * static_cast<std::uint64_t>(t.height) *
                              static_cast<std::uint64_t>(t.bytesPerPixel < 0 ? 0 : t.bytesPerPixel);
  if (bytes > 0) FUZZ_CHECK(t.bytesPerPixel == 3 || t.bytesPerPixel == 4);
  FUZZ_CHECK(t.PixelBytes() == bytes);
  // Required even for an image of 0 bytes; the round trip hands this pointer to memcmp, which may
  // not be given null even for length 0.
  FUZZ_CHECK(t.pixels != nullptr);
  CheckAddressable(t.pixels, static_cast<std::size_t>(bytes), "texture pixels");
  FUZZ_CHECK(t.glName == 0);
}

// Writes the texture, reads the image into a new texture and compares.
inline void CheckTextureRoundTrip(Texture& t) {
  std::int32_t measured = 0;
  FUZZ_CHECK(t.Serialize(true, nullptr, 0, &measured, true) == kSuccess);
  // A 2 x 2 image with 3 bytes per pixel must measure 30 + 12 = 42.
  FUZZ_CHECK(static_cast<std::uint32_t>(measured) == kTextureHeaderBytes + t.PixelBytes());
  // Exactly the measured size, so a measurement that is too small makes the write below fail or
  // leave the buffer.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(measured));
  std::int32_t written = 0;
  FUZZ_CHECK(t.Serialize(true, image.data(), static_cast<std::uint32_t>(image.size()), &written, false) == kSuccess);
  FUZZ_CHECK(written == measured);
  Texture copy;
  std::int32_t read = 0;
  FUZZ_CHECK(copy.Serialize(false, image.data(), static_cast<std::uint32_t>(image.size()), &read, false) == kSuccess);
  FUZZ_CHECK(read == measured);
  // Must precede the pixel comparison, whose length comes from t alone.
  FUZZ_CHECK(copy.width == t.width && copy.height == t.height && copy.bytesPerPixel == t.bytesPerPixel);
  FUZZ_CHECK(std::memcmp(copy.fileName, t.fileName, kAssetNameBytes) == 0);
  FUZZ_CHECK(std::memcmp(copy.pixels, t.pixels, t.PixelBytes()) == 0);
}

template <typename T>
void CheckArray(const SerialArray<T>& a, const char* what) {
  FUZZ_CHECK(a.count >= 0 && a.count <= a.capacity);
  FUZZ_CHECK((a.capacity == 0) == (a.items == nullptr));
  // Covers the whole capacity, not just the items in use.
  CheckAddressable(a.items, static_cast<std::size_t>(a.capacity) * sizeof(T), what);
}

// A mesh fresh from a reader: what the device relies on when it draws.
inline void CheckMesh(const Mesh& m) {
  const auto type = static_cast<std::int32_t>(m.primitiveType);
  const auto format = static_cast<std::int32_t>(m.vertexFormat);
  FUZZ_CHECK(type >= 0 && type <= 9);
  FUZZ_CHECK(format >= 0 && format <= 4);
  FUZZ_CHECK(m.boundTextures[0] == nullptr && m.boundTextures[1] == nullptr);
  CheckArray(m.vertices, "mesh vertices");
  CheckArray(m.indices, "mesh indices");
  CheckArray(m.faceNormals, "mesh face normals");
  const std::int32_t perVertex = FloatsPerVertex(m.vertexFormat);
  // Also keeps a format without floats away from the division. With 8 floats per vertex, 24 floats
  // make 3 vertices and 25 fail.
  if (perVertex > 0) {
    FUZZ_CHECK(m.floatsPerVertex == perVertex);
    FUZZ_CHECK(m.vertices.count % perVertex == 0);
    FUZZ_CHECK(m.VertexCount() == m.vertices.count / perVertex);
  } else {
    FUZZ_CHECK(m.vertices.count == 0);
  }
  const auto vertexCount = static_cast<std::uint32_t>(m.VertexCount());
  // With 0 vertices every index fails, so such a mesh must have no indices.
  for (std::int32_t i = 0; i < m.indices.count; ++i) FUZZ_CHECK(m.indices.items[i] < vertexCount);
}

inline void CheckMeshRoundTrip(Mesh& m) {
  std::int32_t measured = 0;
  FUZZ_CHECK(m.Serialize(true, nullptr, 0, &measured, true) == kSuccess);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(measured));
  std::int32_t written = 0;
  FUZZ_CHECK(m.Serialize(true, image.data(), static_cast<std::uint32_t>(image.size()), &written, false) == kSuccess);
  FUZZ_CHECK(written == measured);
  Mesh copy;
  std::int32_t read = 0;
  FUZZ_CHECK(copy.Serialize(false, image.data(), static_cast<std::uint32_t>(image.size()), &read, false) == kSuccess);
  FUZZ_CHECK(read == measured);
  FUZZ_CHECK(copy.primitiveType == m.primitiveType && copy.vertexFormat == m.vertexFormat &&
             copy.floatsPerVertex == m.floatsPerVertex);
  FUZZ_CHECK(std::memcmp(copy.textureNames, m.textureNames, sizeof m.textureNames) == 0);
  FUZZ_CHECK(copy.vertices.count == m.vertices.count && copy.indices.count == m.indices.count &&
             copy.faceNormals.count == m.faceNormals.count);
  // An empty array may hold null items, which memcmp must not get. Comparing bytes also lets a NaN
  // match itself.
  if (m.vertices.count > 0)
    FUZZ_CHECK(std::memcmp(copy.vertices.items, m.vertices.items, m.vertices.count * sizeof(float)) == 0);
  if (m.indices.count > 0)
    FUZZ_CHECK(std::memcmp(copy.indices.items, m.indices.items, m.indices.count * sizeof(std::uint32_t)) == 0);
}

}  // namespace fuzz
