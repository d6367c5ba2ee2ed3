#pragma once
// An indexed set of OpenGL primitives: interleaved vertex floats, 32-bit
// indices, the codes that say how to read them and two texture slots.
//
// Image layout (little-endian, fields unaligned):
//   0  'U' (0x55)        signature
//   1  1                 version (0 and 1 are read)
//   2  primitiveType     int32
//   6  vertexFormat      int32
//   10 floatsPerVertex   int32
//   14 texture name 0    16 bytes as held
//   30 texture name 1    16 bytes as held
//   46 vertices, indices, faceNormals: three SerialArray images end to end
// The texture pointers are not part of the image.
#include <cstdint>

#include "assets/serial_array.h"
#include "assets/serializable.h"
#include "assets/texture.h"
#include "math/mat4.h"
#include "platform/result.h"

constexpr std::uint32_t kMeshHeaderBytes = 46;

// How the indices form primitives (stored as int32 in the image).
enum class PrimitiveType : std::int32_t {
  None = 0,
  Triangles = 1,
  TriangleStrip = 2,
  TriangleFan = 3,
  Quads = 4,
  QuadStrip = 5,
  Lines = 6,
  LineLoop = 7,
  LineStrip = 8,
  Points = 9,
};

// Which attributes each interleaved vertex has, in this order.
enum class VertexFormat : std::int32_t {
  None = 0,
  Position = 1,           // x y z
  TexPosition = 2,        // s t x y z
  NormalPosition = 3,     // nx ny nz x y z
  TexNormalPosition = 4,  // s t nx ny nz x y z
  // s t rgba x y z: the colour is four bytes, red first, in the room of one
  // float (OpenGL's GL_T2F_C4UB_V3F). Built in memory only: a mesh image
  // with this code is refused.
  TexColorPosition = 5,
};

// Floats per vertex of a format: 3, 5, 6, 8; 0 for None or an unknown code.
std::int32_t FloatsPerVertex(VertexFormat format);

// Where a format's attributes lie in one interleaved vertex, in floats: the
// stride and offsets a vertex buffer's attribute pointers take (times 4
// bytes). -1 for an attribute the format lacks; all of them -1 and a stride
// of 0 for None or an unknown code.
struct VertexLayout {
  std::int32_t floats;
  std::int32_t texCoord;  // s, t
  std::int32_t normal;    // nx, ny, nz
  std::int32_t position;  // x, y, z
  std::int32_t color;     // four bytes r, g, b, a
};
VertexLayout VertexLayoutOf(VertexFormat format);
// Indices that `primitiveCount` primitives of a type take (3p, p + 2, 4p,
// ...); 0 for None, an unknown code or a count below 1.
std::int64_t IndexCount(PrimitiveType type, std::int64_t primitiveCount);

class Mesh final : public Serializable {
 public:
  // Not owned: the texture cache keeps the textures.
  Texture* boundTextures[2] = {nullptr, nullptr};
  char textureNames[2][kAssetNameBytes] = {};
  PrimitiveType primitiveType = PrimitiveType::None;
  VertexFormat vertexFormat = VertexFormat::None;
  std::int32_t floatsPerVertex = 0;
  SerialArray<float> vertices;
  SerialArray<std::uint32_t> indices;
  // Three floats per primitive; kept with the mesh, never drawn.
  SerialArray<float> faceNormals;

  Mesh() = default;
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  ~Mesh();

  // Sizes the arrays for `vertexCount` vertices and `primitiveCount`
  // primitives of the current codes (set them first): floatsPerVertex from
  // vertexFormat, floatsPerVertex * v vertex floats, the type's index count,
  // 3 * p face-normal floats, each array's count equal to its capacity and
  // its contents uninitialised. kFail with nothing changed for counts below
  // 1, a None or unknown code, or sizes past int32; kOutOfMemory with nothing
  // changed when the storage cannot be had.
  ResultCode SetGeometry(std::int32_t vertexCount, std::int32_t primitiveCount);

  // Slot 0 or 1 takes the texture. kNullPointer without one, kFail for a slot
  // above 1; a negative slot changes nothing and returns kSuccess.
  ResultCode SetTexture(Texture* texture, std::int32_t slot);
  // The slot's texture; null for a slot other than 0 or 1.
  Texture* GetTexture(std::int32_t slot) const;

  // Stores the first 16 characters of `name` in the slot, padded with zero
  // bytes; a name that differs from the stored one drops the slot's texture
  // so that the next attach loads the new one. Results as for SetTexture.
  ResultCode SetTextureName(const char* name, std::int32_t slot);
  // The slot's 16-byte field (no terminator when full); null for a slot other
  // than 0 or 1.
  const char* GetTextureName(std::int32_t slot) const;

  // Writes, reads or measures the image above. Reading refuses with kFail and
  // leaves the mesh unchanged: a signature other than 'U', a version above 1,
  // codes outside the tables, a floatsPerVertex that does not match the
  // vertex format, damaged arrays, a vertex float count that is not a whole
  // number of vertices, or an index past the last vertex. Reading never
  // touches boundTextures.
  ResultCode Serialize(bool write, std::uint8_t* buffer, std::uint32_t bufferSize, std::int32_t* ioSize,
                       bool measureOnly) override;

  // Vertices held: vertices.count / floatsPerVertex (0 without a format).
  std::int32_t VertexCount() const;
};

// Indices of one quad drawn as triangles: corners 0 to 3 counter-clockwise,
// split along the diagonal from corner 1 to corner 3. That is the split
// OpenGL's quads are drawn with (Mesa's at least), so the pixels are the
// quad's; devices without quads (OpenGL ES) draw the same triangles.
constexpr std::int32_t kQuadIndexCount = 6;
extern const std::uint32_t kQuadCorners[kQuadIndexCount];

// Shapes `mesh` for `quads` quads of `format` vertices (TexPosition or
// TexColorPosition): Triangles, quad q on vertices 4q..4q+3 (contents left
// to the caller) and indices 6q..6q+5. kFail for a count below 1, one whose
// arrays pass int32 or another format, kOutOfMemory when they cannot be
// had; the mesh is then as SetGeometry leaves it.
ResultCode ShapeQuads(Mesh& mesh, std::int32_t quads, VertexFormat format = VertexFormat::TexPosition);

// One drawn copy of a shared mesh.
struct MeshInstance {
  Mesh* mesh = nullptr;  // not owned
  Mat4 transform;        // local transform, identity when made

  MeshInstance() { transform.Identity(); }
};
