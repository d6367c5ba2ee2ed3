#include "render/gl_device.h"

#include "render/gl.h"

#ifdef _WIN32
#include "render/win32/wgl_context.h"
#endif

namespace {

// OpenGL mode for each PrimitiveType code; None draws points.
constexpr GLenum kPrimitiveModes[] = {
    GL_POINTS,          // None (only with a vertex format)
    GL_TRIANGLES,       // Triangles
    GL_TRIANGLE_STRIP,  // TriangleStrip
    GL_TRIANGLE_FAN,    // TriangleFan
    GL_QUADS,           // Quads
    GL_QUAD_STRIP,      // QuadStrip
    GL_LINES,           // Lines
    GL_LINE_LOOP,       // LineLoop
    GL_LINE_STRIP,      // LineStrip
    GL_POINTS,          // Points
};
constexpr std::int32_t kPrimitiveTypeCount = sizeof(kPrimitiveModes) / sizeof(kPrimitiveModes[0]);

// Interleaved layout and floats per vertex for each VertexFormat code.
struct InterleavedLayout {
  GLenum format;
  std::int32_t floats;
};
constexpr InterleavedLayout kVertexLayouts[] = {
    {0, 0},               // None: nothing to draw from
    {GL_V3F, 3},          // Position
    {GL_T2F_V3F, 5},      // TexPosition
    {GL_N3F_V3F, 6},      // NormalPosition
    {GL_T2F_N3F_V3F, 8},  // TexNormalPosition
};
constexpr std::int32_t kVertexFormatCount = sizeof(kVertexLayouts) / sizeof(kVertexLayouts[0]);

// 1/255 as a 32-bit float (bit pattern 0x3B808081): byte to colour channel.
constexpr float kByteToUnit = 1.0f / 255.0f;

template <typename T>
bool ArrayIsSound(const SerialArray<T>& a) {
  return a.count >= 0 && a.count <= a.capacity && (a.count == 0 || a.items != nullptr);
}

}  // namespace

GLDevice::GLDevice() {
#ifdef _WIN32
  contextKind_ = &render::WglKind();
#endif
}

GLDevice::~GLDevice() { Release(); }

ResultCode GLDevice::UseContextKind(render::GLContextKind* kind) {
  if (window) return kFail;
  contextKind_ = kind;
  return kSuccess;
}

void GLDevice::Release() {
  // A detached device holds nothing: touching the thread's current context
  // here could take away another device's context.
  if (window && contextKind_) contextKind_->Release(window, deviceContext, glContext);
  window = nullptr;
  deviceContext = nullptr;
  glContext = nullptr;
  samples = 1;
  stencilBits = 0;
}

ResultCode GLDevice::CreateContext(void* windowHandle, std::uint8_t depthBitsWanted) {
  Release();
  if (!windowHandle) return kSuccess;
  if (!contextKind_) return kFail;

  render::GLContextHandles made;
  ResultCode created;
  if (samplesWanted <= 1) {
    created = contextKind_->Create(windowHandle, depthBitsWanted, made);
  } else if (samplesOnlyIfAccelerated) {
    created = contextKind_->CreateMultisampledIfAccelerated(windowHandle, depthBitsWanted, samplesWanted, made);
  } else {
    created = contextKind_->CreateMultisampled(windowHandle, depthBitsWanted, samplesWanted, made);
  }
  if (created != kSuccess) return created;

  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);

  std::int32_t width = 0;
  std::int32_t height = 0;
  contextKind_->ClientSize(windowHandle, width, height);

  window = windowHandle;
  deviceContext = made.deviceContext;
  glContext = made.glContext;
  nearPlane = 1.0f;
  farPlane = 5000.0f;
  depthBits = made.depthBits;
  samples = made.samples > 1 ? made.samples : 1;
  GLint stencil = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  stencilBits = stencil;
  viewport[0] = 0;
  viewport[1] = 0;
  viewport[2] = width;
  viewport[3] = height;
  // A window without client height (minimised, or a zero-height preview)
  // has no shape to match; keep the square aspect rather than divide by 0.
  aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;

  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(fieldOfView, aspect, nearPlane, farPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  return kSuccess;
}

ResultCode GLDevice::SetClearColor(std::uint32_t rgba) {
  clearColor = rgba;
  const float red = static_cast<float>((rgba >> 24) & 0xFFu) * kByteToUnit;
  const float green = static_cast<float>((rgba >> 16) & 0xFFu) * kByteToUnit;
  const float blue = static_cast<float>((rgba >> 8) & 0xFFu) * kByteToUnit;
  const float alpha = static_cast<float>(rgba & 0xFFu) * kByteToUnit;
  glClearColor(red, green, blue, alpha);
  return kSuccess;
}

ResultCode GLDevice::Clear(bool color, bool depth) {
  if (!window) return kFail;
  GLbitfield mask = 0;
  if (color) mask |= GL_COLOR_BUFFER_BIT;
  if (depth) mask |= stencilBits > 0 ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_DEPTH_BUFFER_BIT;
  glClear(mask);
  return kSuccess;
}

ResultCode GLDevice::Swap() {
  if (window && contextKind_) contextKind_->Swap(window, deviceContext);
  return kSuccess;
}

bool GLDevice::SetSwapInterval(int interval) {
  return window && contextKind_ && contextKind_->SetSwapInterval(window, deviceContext, interval);
}

double GLDevice::RefreshRate() {
  return window && contextKind_ ? contextKind_->RefreshRate(window, deviceContext) : 0.0;
}

ResultCode GLDevice::EnableSphereMap() {
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  return kSuccess;
}

ResultCode GLDevice::DisableSphereMap() {
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  return kSuccess;
}

ResultCode GLDevice::LoadMatrix(const Mat4* matrix) {
  if (!matrix) return kNullPointer;
  glLoadMatrixf(matrix->m);
  return kSuccess;
}

ResultCode GLDevice::DrawMesh(const Mesh* mesh) {
  if (!window || !mesh) return kFail;
  return DrawMeshPart(mesh, mesh->indices.count);
}

ResultCode GLDevice::DrawMeshPart(const Mesh* mesh, std::int32_t indexCount) {
  if (!window || !mesh) return kFail;
  const std::int32_t type = static_cast<std::int32_t>(mesh->primitiveType);
  const std::int32_t format = static_cast<std::int32_t>(mesh->vertexFormat);
  if (type == 0 && format == 0) return kNothingToDo;
  // Without a layout the arrays of an earlier draw would be read instead.
  if (type < 0 || type >= kPrimitiveTypeCount || format < 1 || format >= kVertexFormatCount) return kFail;

  // OpenGL reads whatever the indices point at: every index must name a
  // whole vertex of the array, whatever floatsPerVertex claims.
  const SerialArray<float>& vertices = mesh->vertices;
  const SerialArray<std::uint32_t>& indices = mesh->indices;
  if (!ArrayIsSound(vertices) || !ArrayIsSound(indices)) return kFail;
  if (indexCount < 0 || indexCount > indices.count) return kFail;
  const InterleavedLayout layout = kVertexLayouts[format];
  const std::uint32_t vertexCount = static_cast<std::uint32_t>(vertices.count / layout.floats);
  for (std::int32_t i = 0; i < indexCount; ++i) {
    if (indices.items[i] >= vertexCount) return kFail;
  }

  glInterleavedArrays(layout.format, 0, vertices.items);
  glDrawElements(kPrimitiveModes[type], indexCount, GL_UNSIGNED_INT, indices.items);
  return kSuccess;
}

ResultCode GLDevice::BindTexture(Texture* texture) {
  if (!texture) return kNullPointer;
  if (texture->dirty && texture->glName != 0) {
    const GLuint old = texture->glName;
    glDeleteTextures(1, &old);
    texture->glName = 0;
  }
  if (texture->glName != 0) {
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    return kSuccess;
  }

  // The upload reads width x height x bytesPerPixel bytes (3 for any depth
  // but 4): anything the block may not cover is refused. A texture's block
  // holds PixelBytes() bytes; sizes it cannot vouch for give 0.
  if (!texture->pixels) return kFail;
  const std::int32_t components = texture->bytesPerPixel;
  if (components != 3 && components != 4) return kFail;
  if (texture->width < 1 || texture->height < 1) return kFail;
  const std::uint64_t needed = static_cast<std::uint64_t>(texture->width) *
                               static_cast<std::uint64_t>(texture->height) * static_cast<std::uint64_t>(components);
  if (needed != texture->PixelBytes()) return kFail;

  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, components, texture->width, texture->height, 0,
               components == 4 ? GL_BGRA_EXT : GL_BGR_EXT, GL_UNSIGNED_BYTE, texture->pixels);
  // A rejected upload (too large, say) is not reported: the texture counts
  // as uploaded and draws as OpenGL decides.
  (void)glGetError();
  texture->dirty = false;
  texture->glName = name;
  return kSuccess;
}
