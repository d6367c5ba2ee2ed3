#include "render/render_device.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/memory.h"
#include "render/bitmap_text.h"

ResultCode RenderDevice::DrawMesh(const Mesh* mesh) {
  if (!window || !mesh) return kFail;
  return DrawMeshPart(mesh, mesh->indices.count);
}

ResultCode RenderDevice::PrintText(float x, float y, std::int32_t flags, const char* format, ...) {
  BitmapFont::Table();
  if (!format) return kNullPointer;

  // Longer text is cut at the buffer's end; the terminator is set here
  // because not every C library's vsnprintf writes one when it cuts.
  char text[kMaxTextChars + 1] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  text[kMaxTextChars] = '\0';
  const auto length = static_cast<std::int32_t>(std::strlen(text));
  if (length == 0) return kNothingToDo;

  Mesh line;
  const ResultCode built = BuildTextMesh(line, x, y, flags, text, length);
  if (built != kSuccess) return built;
  if (!window) return kFail;
  return DrawMesh(&line) == kSuccess ? kSuccess : kFail;
}

namespace {

template <typename T>
bool ArrayIsSound(const SerialArray<T>& a) {
  return a.count >= 0 && a.count <= a.capacity && (a.count == 0 || a.items != nullptr);
}

}  // namespace

ResultCode CheckMeshDraw(const Mesh& mesh, std::int32_t indexCount, std::uint32_t* highestIndex) {
  *highestIndex = 0;
  const auto type = static_cast<std::int32_t>(mesh.primitiveType);
  const auto format = static_cast<std::int32_t>(mesh.vertexFormat);
  if (type == 0 && format == 0) return kNothingToDo;
  // Without a layout the arrays of an earlier draw would be read instead.
  if (type < 0 || type > static_cast<std::int32_t>(PrimitiveType::Points) || FloatsPerVertex(mesh.vertexFormat) == 0) {
    return kFail;
  }
  const SerialArray<float>& vertices = mesh.vertices;
  const SerialArray<std::uint32_t>& indices = mesh.indices;
  if (!ArrayIsSound(vertices) || !ArrayIsSound(indices)) return kFail;
  if (indexCount < 0 || indexCount > indices.count) return kFail;
  // Whatever floatsPerVertex claims: whole vertices of the format.
  const auto vertexCount = static_cast<std::uint32_t>(vertices.count / FloatsPerVertex(mesh.vertexFormat));
  std::uint32_t highest = 0;
  for (std::int32_t i = 0; i < indexCount; ++i) {
    const std::uint32_t index = indices.items[i];
    if (index >= vertexCount) return kFail;
    if (index > highest) highest = index;
  }
  *highestIndex = highest;
  return kSuccess;
}

bool TextureUploadable(const Texture& texture) {
  // A texture's block holds PixelBytes() bytes; sizes it cannot vouch for
  // give 0.
  if (!texture.pixels) return false;
  const std::int32_t components = texture.bytesPerPixel;
  if (components != 3 && components != 4) return false;
  if (texture.width < 1 || texture.height < 1) return false;
  const std::uint64_t needed = static_cast<std::uint64_t>(texture.width) * static_cast<std::uint64_t>(texture.height) *
                               static_cast<std::uint64_t>(components);
  return needed == texture.PixelBytes();
}

std::uint8_t* LuminancePixels(const Texture& texture) {
  if (!texture.luminance || texture.bytesPerPixel != 3 || !TextureUploadable(texture)) return nullptr;
  const std::uint32_t texels = texture.PixelBytes() / 3;
  auto* out = static_cast<std::uint8_t*>(platform::Allocate(texels));
  if (!out) return nullptr;
  for (std::uint32_t i = 0; i < texels; ++i) out[i] = texture.pixels[3 * i];
  return out;
}

void NoDevice::ViewportInForce(std::int32_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = viewport[i];
}
