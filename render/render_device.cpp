#include "render/render_device.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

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

void NoDevice::ViewportInForce(std::int32_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = viewport[i];
}
