/*
 * Sizes, textures and serializes indexed meshes. Two tables drive it: one maps a vertex format to
 * its float layout, the other a primitive type to its index count, and SetGeometry turns both into
 * array sizes. Callers therefore set the two codes first, then size, then fill the arrays;
 * ShapeQuads does this for quads and leaves only the vertices to fill. Serialize runs one byte
 * position through the header and three array images, and a read builds temporaries that are
 * swapped in once the checks have passed.
 */
#include "assets/mesh.h"

#include <cstring>
#include <limits>

#include "assets/bytes.h"
#include "platform/memory.h"

namespace {

constexpr std::uint8_t kMeshSignature = 'U';
constexpr std::int8_t kMeshVersion = 1;
constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

// The codes have no gaps, so a range test is enough. None passes too, which lets an empty mesh be
// read back.
bool KnownType(std::int32_t code) { return code >= 0 && code <= static_cast<std::int32_t>(PrimitiveType::Points); }
// The bound stops at code 4, so TexColorPosition (5) fails here although VertexLayoutOf has a row
// for it.
bool KnownFormat(std::int32_t code) {
  return code >= 0 && code <= static_cast<std::int32_t>(VertexFormat::TexNormalPosition);
}

// Hands `from`'s storage and fields to `to`; `to`'s old storage goes to
// `from`, which frees it when it ends.
template <typename T>
void Exchange(SerialArray<T>& to, SerialArray<T>& from) {
  // Swapped field by field because SerialArray can be neither copied nor assigned; each block
  // keeps exactly one owner throughout.
  T* items = to.items;
  const std::int32_t count = to.count;
  const std::int32_t capacity = to.capacity;
  const std::int32_t growStep = to.growStep;
  to.items = from.items;
  to.count = from.count;
  to.capacity = from.capacity;
  to.growStep = from.growStep;
  from.items = items;
  from.count = count;
  from.capacity = capacity;
  from.growStep = growStep;
}

// Gives `array` fresh storage of `n` elements (count = capacity = n), taking
// over `block`, or none at all for n = 0.
template <typename T>
void Adopt(SerialArray<T>& array, void* block, std::int32_t n) {
  // The old elements are gone after this, and so is the target of any pointer into them. growStep
  // is left as it was.
  platform::Free(array.items);
  array.items = static_cast<T*>(block);
  array.capacity = n;
  array.count = n;
}

// Reads one array image at buffer[*position, bufferSize) and advances
// *position past it.
template <typename T>
bool ReadArray(SerialArray<T>& array, std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t* position) {
  if (*position > bufferSize) return false;
  // Starts at zero because Serialize adds to it, so afterwards it holds the length of this one
  // image.
  std::int32_t size = 0;
  if (Failed(array.Serialize(false, buffer + *position, bufferSize - *position, &size, false))) return false;
  *position += static_cast<std::uint32_t>(size);
  return true;
}

// Counterpart of ReadArray. It tests no position, because Mesh::Serialize has already compared the
// buffer with the size of the whole image.
template <typename T>
bool WriteArray(SerialArray<T>& array, std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t* position) {
  std::int32_t size = 0;
  if (Failed(array.Serialize(true, buffer + *position, bufferSize - *position, &size, false))) return false;
  *position += static_cast<std::uint32_t>(size);
  return true;
}

}  // namespace

// Each row lists stride, texCoord, normal, position and color. For TexNormalPosition, s t start at
// float 0, the normal at 2 and the position at 5, which makes 8 floats.
VertexLayout VertexLayoutOf(VertexFormat format) {
  switch (format) {
    case VertexFormat::Position: return {3, -1, -1, 0, -1};
    case VertexFormat::TexPosition: return {5, 0, -1, 2, -1};
    case VertexFormat::NormalPosition: return {6, -1, 0, 3, -1};
    case VertexFormat::TexNormalPosition: return {8, 0, 2, 5, -1};
    case VertexFormat::TexColorPosition: return {6, 0, -1, 3, 2};
    // The stride of 0 is what SetGeometry, VertexCount and Serialize test to recognise a format
    // without a layout.
    default: return {0, -1, -1, -1, -1};
  }
}

std::int32_t FloatsPerVertex(VertexFormat format) { return VertexLayoutOf(format).floats; }

// Works in 64 bits so that 4 * p cannot wrap for any int32 count; the caller checks the result
// before narrowing it. Ten triangles take 30 indices as a list but 12 as a strip, and three quads
// in a strip take 8.
std::int64_t IndexCount(PrimitiveType type, std::int64_t p) {
  if (p < 1) return 0;
  switch (type) {
    case PrimitiveType::Triangles: return 3 * p;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return p + 2;
    case PrimitiveType::Quads: return 4 * p;
    case PrimitiveType::QuadStrip: return 2 * p + 2;
    case PrimitiveType::Lines: return 2 * p;
    // The closing line returns to the first index, so a loop needs one index fewer than a strip of
    // as many lines.
    case PrimitiveType::LineLoop: return p;
    case PrimitiveType::LineStrip: return p + 1;
    case PrimitiveType::Points: return p;
    default: return 0;
  }
}

const std::uint32_t kQuadCorners[kQuadIndexCount] = {0, 1, 3, 1, 2, 3};

ResultCode ShapeQuads(Mesh& mesh, std::int32_t quads, VertexFormat format) {
  if (format != VertexFormat::TexPosition && format != VertexFormat::TexColorPosition) return kFail;
  // 4 vertices and 6 indices a quad.
  const std::int32_t quadFloats = 4 * FloatsPerVertex(format);
  // With 20 floats a quad (TexPosition) the limit is 107374182 quads. The same bound keeps the
  // smaller products 4 * quads, 2 * quads and 6 * quads below within int32.
  if (quads < 1 || quads > std::numeric_limits<std::int32_t>::max() / quadFloats) return kFail;
  // Both codes must be in place before SetGeometry, which reads them; they stay changed even when
  // it fails.
  mesh.primitiveType = PrimitiveType::Triangles;
  mesh.vertexFormat = format;
  const ResultCode sized = mesh.SetGeometry(4 * quads, 2 * quads);
  if (sized != kSuccess) return sized;
  if (mesh.vertices.count != quadFloats * quads || mesh.indices.count != kQuadIndexCount * quads) return kOutOfMemory;
  std::uint32_t* index = mesh.indices.items;
  for (std::int32_t q = 0; q < quads; ++q) {
    // Quad 1 starts at vertex 4 and gets the indices 4, 5, 7 and 5, 6, 7.
    const std::uint32_t first = 4u * static_cast<std::uint32_t>(q);
    for (std::uint32_t corner : kQuadCorners) *index++ = first + corner;
  }
  return kSuccess;
}

// The textures are only let go, not freed. Release nulls each items pointer, so the array
// destructors that run next do not free a block twice.
Mesh::~Mesh() {
  boundTextures[0] = nullptr;
  boundTextures[1] = nullptr;
  vertices.Release();
  indices.Release();
  faceNormals.Release();
}

// Also 0 when vertexFormat was changed after the arrays were sized, since floatsPerVertex then
// disagrees with it. Forty floats of TexPosition give 8 vertices.
std::int32_t Mesh::VertexCount() const {
  const std::int32_t perVertex = FloatsPerVertex(vertexFormat);
  if (perVertex == 0 || floatsPerVertex != perVertex || vertices.count < 0) return 0;
  return vertices.count / perVertex;
}

ResultCode Mesh::SetGeometry(std::int32_t vertexCount, std::int32_t primitiveCount) {
  if (vertexCount < 1 || primitiveCount < 1) return kFail;
  const std::int32_t perVertex = FloatsPerVertex(vertexFormat);
  const std::int64_t indexCount = IndexCount(primitiveType, primitiveCount);
  // None and codes outside the tables have no layout to size the arrays for.
  if (perVertex == 0 || indexCount == 0) return kFail;
  // Multiplied in 64 bits and compared before narrowing: 300000000 vertices of 8 floats would be
  // 2400000000, past int32, and are refused.
  const std::int64_t vertexFloats = static_cast<std::int64_t>(perVertex) * vertexCount;
  const std::int64_t normalFloats = 3 * static_cast<std::int64_t>(primitiveCount);
  if (vertexFloats > kMaxInt32 || indexCount > kMaxInt32 || normalFloats > kMaxInt32) return kFail;

  // All three blocks first, so that a failure changes nothing.
  void* vertexBlock = platform::Allocate(static_cast<std::size_t>(vertexFloats) * sizeof(float));
  // Each block is requested only when the one before it was obtained, so testing normalBlock alone
  // covers all three.
  void* indexBlock =
      vertexBlock ? platform::Allocate(static_cast<std::size_t>(indexCount) * sizeof(std::uint32_t)) : nullptr;
  void* normalBlock = indexBlock ? platform::Allocate(static_cast<std::size_t>(normalFloats) * sizeof(float)) : nullptr;
  if (!normalBlock) {
    platform::Free(vertexBlock);
    platform::Free(indexBlock);
    return kOutOfMemory;
  }
  // Nothing can fail from here on, so the float count and the three arrays change together.
  floatsPerVertex = perVertex;
  Adopt(vertices, vertexBlock, static_cast<std::int32_t>(vertexFloats));
  Adopt(indices, indexBlock, static_cast<std::int32_t>(indexCount));
  Adopt(faceNormals, normalBlock, static_cast<std::int32_t>(normalFloats));
  return kSuccess;
}

// The pointer is tested before the slot, so a null texture is reported even for a negative slot.
// The stored name is not touched.
ResultCode Mesh::SetTexture(Texture* texture, std::int32_t slot) {
  if (!texture) return kNullPointer;
  if (slot > 1) return kFail;
  if (slot >= 0) boundTextures[slot] = texture;
  return kSuccess;
}

Texture* Mesh::GetTexture(std::int32_t slot) const { return slot == 0 || slot == 1 ? boundTextures[slot] : nullptr; }

ResultCode Mesh::SetTextureName(const char* name, std::int32_t slot) {
  if (!name) return kNullPointer;
  if (slot > 1) return kFail;
  if (slot < 0) return kSuccess;
  char* field = textureNames[slot];
  // A full field has no terminator, so the length is counted within the 16 bytes instead of with
  // strlen.
  std::size_t stored = 0;
  while (stored < static_cast<std::size_t>(kAssetNameBytes) && field[stored] != '\0') ++stored;
  // Exact comparison with the stored text: a longer name differs even when
  // its first 16 characters match.
  const bool same = std::strlen(name) == stored && std::memcmp(name, field, stored) == 0;
  if (!same) boundTextures[slot] = nullptr;
  CopyAssetName(textureNames[slot], name);
  return kSuccess;
}

const char* Mesh::GetTextureName(std::int32_t slot) const {
  return slot == 0 || slot == 1 ? textureNames[slot] : nullptr;
}

ResultCode Mesh::Serialize(bool write, std::uint8_t* buffer, std::uint32_t bufferSize, std::int32_t* ioSize,
                           bool measureOnly) {
  // An empty mesh measures 46 + 3 * 12 = 82 bytes. One TexPosition quad shaped by ShapeQuads
  // measures 46 + 92 + 36 + 36 = 210.
  const std::uint64_t size = static_cast<std::uint64_t>(kMeshHeaderBytes) + vertices.ImageSize() + indices.ImageSize() +
                             faceNormals.ImageSize();
  // Comes before any use of the buffer, so measuring works with a null one.
  if (measureOnly) {
    AddImageSize(ioSize, size);
    return kSuccess;
  }

  if (write) {
    // Testing the full size first means that a buffer too small is refused before its first byte
    // is written.
    if (!buffer || bufferSize < size) return kFail;
    buffer[0] = kMeshSignature;
    buffer[1] = static_cast<std::uint8_t>(kMeshVersion);
    WriteInt32(buffer + 2, static_cast<std::int32_t>(primitiveType));
    WriteInt32(buffer + 6, static_cast<std::int32_t>(vertexFormat));
    WriteInt32(buffer + 10, floatsPerVertex);
    std::memcpy(buffer + 14, textureNames[0], kAssetNameBytes);
    std::memcpy(buffer + 30, textureNames[1], kAssetNameBytes);
    std::uint32_t position = kMeshHeaderBytes;
    if (!WriteArray(vertices, buffer, bufferSize, &position) || !WriteArray(indices, buffer, bufferSize, &position) ||
        !WriteArray(faceNormals, buffer, bufferSize, &position)) {
      return kFail;
    }
    AddImageSize(ioSize, position);
    return kSuccess;
  }

  // Reading: the whole image is read and checked before the mesh changes, so
  // that nothing drawn from it can reach outside its arrays.
  if (!buffer || bufferSize < kMeshHeaderBytes) return kFail;
  if (buffer[0] != kMeshSignature || static_cast<std::int8_t>(buffer[1]) > kMeshVersion) return kFail;
  const std::int32_t typeCode = ReadInt32(buffer + 2);
  const std::int32_t formatCode = ReadInt32(buffer + 6);
  const std::int32_t newFloatsPerVertex = ReadInt32(buffer + 10);
  // Tested as plain integers, before either code is converted to its enum.
  if (!KnownType(typeCode) || !KnownFormat(formatCode)) return kFail;
  const auto newFormat = static_cast<VertexFormat>(formatCode);

  SerialArray<float> newVertices;
  SerialArray<std::uint32_t> newIndices;
  SerialArray<float> newFaceNormals;
  std::uint32_t position = kMeshHeaderBytes;
  // On failure the temporaries free whatever they had read. An array that runs out of memory also
  // ends as kFail here.
  if (!ReadArray(newVertices, buffer, bufferSize, &position) || !ReadArray(newIndices, buffer, bufferSize, &position) ||
      !ReadArray(newFaceNormals, buffer, bufferSize, &position)) {
    return kFail;
  }

  // Stays 0 for a format without a layout, so that a single index is then enough to refuse the
  // image.
  std::int64_t vertexCount = 0;
  const std::int32_t perVertex = FloatsPerVertex(newFormat);
  if (perVertex > 0) {
    if (newFloatsPerVertex != perVertex || newVertices.count % perVertex != 0) return kFail;
    vertexCount = newVertices.count / perVertex;
  } else if (newVertices.count != 0) {
    return kFail;  // vertex data without a layout
  }
  for (std::int32_t i = 0; i < newIndices.count; ++i) {
    // The unsigned index is widened to 64 bits for this comparison, so 0xFFFFFFFF counts as
    // 4294967295 and not as -1.
    if (newIndices.items[i] >= vertexCount) return kFail;
  }

  primitiveType = static_cast<PrimitiveType>(typeCode);
  vertexFormat = newFormat;
  floatsPerVertex = newFloatsPerVertex;
  std::memcpy(textureNames[0], buffer + 14, kAssetNameBytes);
  std::memcpy(textureNames[1], buffer + 30, kAssetNameBytes);
  // The temporaries now hold the old storage and free it on return, so pointers into the previous
  // arrays must not be kept across a read.
  Exchange(vertices, newVertices);
  Exchange(indices, newIndices);
  Exchange(faceNormals, newFaceNormals);
  AddImageSize(ioSize, position);
  return kSuccess;
}
