#include "render/shader/shader_device.h"

#include <cstdio>
#include <cstring>

#include "math/colour.h"
#include "platform/memory.h"
#include "render/shader/shaders.h"

namespace {

// ES mode for each PrimitiveType code; 0 where ES has none (quads).
constexpr GLenum kNoMode = 0xFFFFFFFFu;
// Indexed directly by the enum's value. GL_POINTS is itself 0, so the marker for a missing mode
// has to be a value no real mode uses.
constexpr GLenum kPrimitiveModes[] = {
    GL_POINTS,          // None (only with a vertex format)
    GL_TRIANGLES,       // Triangles
    GL_TRIANGLE_STRIP,  // TriangleStrip
    GL_TRIANGLE_FAN,    // TriangleFan
    kNoMode,            // Quads
    kNoMode,            // QuadStrip
    GL_LINES,           // Lines
    GL_LINE_LOOP,       // LineLoop
    GL_LINE_STRIP,      // LineStrip
    GL_POINTS,          // Points
};
// Checks the length only; the order of the entries must be kept in step with the enum by hand.
static_assert(sizeof(kPrimitiveModes) / sizeof(kPrimitiveModes[0]) == static_cast<int>(PrimitiveType::Points) + 1,
              "one mode for each primitive type");

constexpr float kFieldOfView = 80.0f;
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 5000.0f;

// n & (n - 1) clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64. The test for n > 0
// comes first because 0 would pass as well.
bool PowerOfTwo(std::int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

bool HasExtension(const render::Es2Api& gl, const char* name) {
  const auto* list = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
  if (!list) return false;
  const std::size_t length = std::strlen(name);
  // Accepts whole words only, so a longer extension name that contains this one does not count.
  // After a rejected hit the search resumes one character on; at[-1] is read only when the hit is
  // not at the start of the list.
  for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
    const bool starts = at == list || at[-1] == ' ';
    const bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

// The narrowed index array is plain memory, not tied to a context, so it survives Release and is
// freed only here.
ShaderDevice::~ShaderDevice() {
  Release();
  platform::Free(shortIndices_);
}

void ShaderDevice::Release() {
  if (window && gl_.Loaded()) {
    // The deletions need the entry points and the context, so they come before gl_.Reset() and the
    // detaching. Names that are still 0, after a failed build for instance, are ignored by
    // DeleteBuffers.
    gl_.DeleteBuffers(2, buffers_);
    if (program_) gl_.DeleteProgram(program_);
  }
  program_ = 0;
  buffers_[0] = buffers_[1] = 0;
  gl_.Reset();
  DetachThroughKind();
}

bool ShaderDevice::BuildProgram() {
  buildLog_[0] = '\0';
  const char* sources[2] = {render::kVertexShader, render::kFragmentShader};
  const GLenum types[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
  GLuint shaders[2] = {0, 0};
  bool ok = true;
  for (int k = 0; k < 2 && ok; ++k) {
    shaders[k] = gl_.CreateShader(types[k]);
    gl_.ShaderSource(shaders[k], 1, &sources[k], nullptr);
    gl_.CompileShader(shaders[k]);
    GLint compiled = 0;
    gl_.GetShaderiv(shaders[k], GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
      gl_.GetShaderInfoLog(shaders[k], sizeof(buildLog_), nullptr, buildLog_);
      ok = false;
    }
  }
  GLuint program = 0;
  if (ok) {
    program = gl_.CreateProgram();
    gl_.AttachShader(program, shaders[0]);
    gl_.AttachShader(program, shaders[1]);
    gl_.BindAttribLocation(program, render::kPositionAttribute, "aPosition");
    gl_.BindAttribLocation(program, render::kNormalAttribute, "aNormal");
    gl_.BindAttribLocation(program, render::kTexCoordAttribute, "aTexCoord");
    gl_.BindAttribLocation(program, render::kColorAttribute, "aColor");
    gl_.LinkProgram(program);
    GLint linked = 0;
    gl_.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
      gl_.GetProgramInfoLog(program, sizeof(buildLog_), nullptr, buildLog_);
      gl_.DeleteProgram(program);
      program = 0;
      ok = false;
    }
  }
  // The program keeps what it needs of its shaders.
  for (GLuint shader : shaders) {
    if (shader) gl_.DeleteShader(shader);
  }
  if (!ok) {
    buildLog_[sizeof(buildLog_) - 1] = '\0';
    return false;
  }
  program_ = program;
  uProjection_ = gl_.GetUniformLocation(program, "uProjection");
  uModelview_ = gl_.GetUniformLocation(program, "uModelview");
  uNormalMatrix_ = gl_.GetUniformLocation(program, "uNormalMatrix");
  uColor_ = gl_.GetUniformLocation(program, "uColor");
  uVertexColor_ = gl_.GetUniformLocation(program, "uVertexColor");
  uLighting_ = gl_.GetUniformLocation(program, "uLighting");
  uSphereMap_ = gl_.GetUniformLocation(program, "uSphereMap");
  uTextured_ = gl_.GetUniformLocation(program, "uTextured");
  uModulate_ = gl_.GetUniformLocation(program, "uModulate");
  uTexture_ = gl_.GetUniformLocation(program, "uTexture");
  uFogColor_ = gl_.GetUniformLocation(program, "uFogColor");
  uFogRange_ = gl_.GetUniformLocation(program, "uFogRange");
  return true;
}

ResultCode ShaderDevice::CreateContext(void* windowHandle, std::uint8_t depthBitsWanted) {
  Release();
  if (!windowHandle) return kSuccess;
  // Attached from here on, so that a failure below releases what was made.
  const ResultCode attached = AttachThroughKind(windowHandle, depthBitsWanted);
  if (attached != kSuccess) return attached;
  if (!gl_.Load(contextKind_->EntryPoints()) || !BuildProgram()) {
    Release();
    return kFail;
  }
  uint32Indices_ = HasExtension(gl_, "GL_OES_element_index_uint") || HasExtension(gl_, "OES_element_index_uint");
  // ES 3 contexts (what Mesa gives for an ES 2 request) have them built in.
  const auto* version = reinterpret_cast<const char*>(gl_.GetString(GL_VERSION));
  if (version && std::strncmp(version, "OpenGL ES 3", 11) == 0) uint32Indices_ = true;
  gl_.GenBuffers(2, buffers_);
  gl_.BindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
  gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
  gl_.UseProgram(program_);
  gl_.Uniform1i(uTexture_, 0);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);

  const std::int32_t width = viewport[2];
  const std::int32_t height = viewport[3];
  gl_.Viewport(0, 0, width, height);
  GLint stencil = 0;
  gl_.GetIntegerv(GL_STENCIL_BITS, &stencil);
  stencilBits = stencil;

  // The starting state the RenderDevice describes.
  gl_.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  gl_.Enable(GL_DEPTH_TEST);
  gl_.DepthFunc(GL_LESS);
  gl_.Disable(GL_BLEND);
  gl_.Disable(GL_CULL_FACE);
  gl_.CullFace(GL_BACK);
  gl_.FrontFace(GL_CCW);
  gl_.Disable(GL_SCISSOR_TEST);
  color_[0] = 1.0f;
  color_[1] = 0.0f;
  color_[2] = 0.0f;
  color_[3] = 1.0f;
  lighting_ = true;
  sphereMap_ = false;
  modulate_ = false;
  fog_ = Fog();
  textured_ = false;
  boundName_ = 0;
  modelview_ = IdentityMatrix();
  const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  projection_ = Mat4::Perspective(kFieldOfView, aspect, kNearPlane, kFarPlane);
  stateDirty_ = true;
  return kSuccess;
}

ResultCode ShaderDevice::SetClearColor(std::uint32_t rgba) {
  clearColor = rgba;
  // Red is in the top byte, alpha in the lowest. For 0x336699FF the arguments are 0x33, 0x3366,
  // 0x336699 and the whole value, each with its component in the low byte.
  SetClearColor(ByteToUnit(rgba >> 24), ByteToUnit(rgba >> 16), ByteToUnit(rgba >> 8), ByteToUnit(rgba));
  return kSuccess;
}

void ShaderDevice::SetClearColor(float red, float green, float blue, float alpha) {
  if (window) gl_.ClearColor(red, green, blue, alpha);
}

ResultCode ShaderDevice::Clear(bool color, bool depth) {
  if (!window) return kFail;
  GLbitfield mask = 0;
  if (color) mask |= GL_COLOR_BUFFER_BIT;
  // Stencil is cleared together with depth, and only if the context reported stencil bits. An
  // active scissor box limits the clear as well.
  if (depth) mask |= stencilBits > 0 ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_DEPTH_BUFFER_BIT;
  gl_.Clear(mask);
  return kSuccess;
}

void ShaderDevice::SetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  if (window) gl_.Viewport(x, y, width, height);
}

void ShaderDevice::ViewportInForce(std::int32_t out[4]) {
  if (!window) {
    for (int i = 0; i < 4; ++i) out[i] = viewport[i];
    return;
  }
  // Asks OpenGL because the viewport can change without the viewport field following: SetViewport
  // does not store its values, and the WebGL kind's Swap sets a new size by itself.
  GLint shown[4] = {0, 0, 0, 0};
  gl_.GetIntegerv(GL_VIEWPORT, shown);
  for (int i = 0; i < 4; ++i) out[i] = shown[i];
}

void ShaderDevice::SetScissor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  if (!window) return;
  // The test stays on for later draws and clears until ClearScissor.
  gl_.Enable(GL_SCISSOR_TEST);
  gl_.Scissor(x, y, width, height);
}

void ShaderDevice::ClearScissor() {
  if (window) gl_.Disable(GL_SCISSOR_TEST);
}

void ShaderDevice::SetProjection(const Mat4& projection) {
  projection_ = projection;
  stateDirty_ = true;
}

ResultCode ShaderDevice::LoadMatrix(const Mat4* matrix) {
  if (!matrix) return kNullPointer;
  // Takes a copy, so later changes to the caller's matrix have no effect until it is loaded again.
  modelview_ = *matrix;
  stateDirty_ = true;
  return kSuccess;
}

void ShaderDevice::SetColor(float red, float green, float blue, float alpha) {
  color_[0] = red;
  color_[1] = green;
  color_[2] = blue;
  color_[3] = alpha;
  stateDirty_ = true;
}

void ShaderDevice::SetLighting(bool on) {
  lighting_ = on;
  stateDirty_ = true;
}

void ShaderDevice::SetDepthTest(bool on) {
  if (!window) return;
  if (on) {
    gl_.Enable(GL_DEPTH_TEST);
  } else {
    gl_.Disable(GL_DEPTH_TEST);
  }
}

void ShaderDevice::SetCulling(bool on) {
  if (!window) return;
  if (on) {
    gl_.Enable(GL_CULL_FACE);
  } else {
    gl_.Disable(GL_CULL_FACE);
  }
}

void ShaderDevice::SetBlend(BlendMode mode) {
  if (!window) return;
  if (mode == BlendMode::Off) {
    gl_.Disable(GL_BLEND);
    return;
  }
  gl_.Enable(GL_BLEND);
  // Every mode other than Off and Additive blends normally. At source alpha 0.25 both add a
  // quarter of the source; Additive keeps the destination whole, the other keeps 0.75 of it.
  gl_.BlendFunc(GL_SRC_ALPHA, mode == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

void ShaderDevice::SetTextureMode(TextureMode mode) {
  // A texture's first upload in BindTexture switches back to Decal, so Modulate has to be chosen
  // after that bind.
  modulate_ = mode == TextureMode::Modulate;
  stateDirty_ = true;
}

void ShaderDevice::SetDepthRange(float nearValue, float farValue) {
  if (window) gl_.DepthRangef(nearValue, farValue);
}

void ShaderDevice::SetFog(const Fog& fog) {
  fog_ = fog;
  stateDirty_ = true;
}

ResultCode ShaderDevice::EnableSphereMap() {
  sphereMap_ = true;
  stateDirty_ = true;
  return kSuccess;
}

ResultCode ShaderDevice::DisableSphereMap() {
  sphereMap_ = false;
  stateDirty_ = true;
  return kSuccess;
}

ResultCode ShaderDevice::BindTexture(Texture* texture) {
  if (!texture) return kNullPointer;
  if (texture->dirty && texture->glName != 0) {
    const GLuint old = texture->glName;
    if (window) gl_.DeleteTextures(1, &old);
    // Deleting the bound texture binds none.
    if (old == boundName_) {
      boundName_ = 0;
      textured_ = false;
      stateDirty_ = true;
    }
    texture->glName = 0;
  }
  if (texture->glName != 0) {
    if (window) gl_.BindTexture(GL_TEXTURE_2D, texture->glName);
    boundName_ = texture->glName;
    textured_ = true;
    stateDirty_ = true;
    return kSuccess;
  }
  if (!TextureUploadable(*texture)) return kFail;
  // Detached: nothing to upload into (the classic device's calls reach no
  // context then either).
  if (!window) return kSuccess;

  const std::uint32_t bytes = texture->PixelBytes();
  // A grey image as one channel, or the pixels red first.
  std::uint8_t* rgb = LuminancePixels(*texture);
  const bool grey = rgb != nullptr;
  if (!grey) {
    rgb = static_cast<std::uint8_t*>(platform::Allocate(bytes));
    if (!rgb) return kOutOfMemory;
    if (texture->CopyRgbPixels(rgb, bytes) != kSuccess) {
      platform::Free(rgb);
      return kFail;
    }
  }
  GLuint name = 0;
  gl_.GenTextures(1, &name);
  gl_.BindTexture(GL_TEXTURE_2D, name);
  const GLint wrap = PowerOfTwo(texture->width) && PowerOfTwo(texture->height) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  const GLenum format = grey ? GL_LUMINANCE : (texture->bytesPerPixel == 4 ? GL_RGBA : GL_RGB);
  while (gl_.GetError() != GL_NO_ERROR) {
  }
  gl_.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), texture->width, texture->height, 0, format,
                 GL_UNSIGNED_BYTE, rgb);
  platform::Free(rgb);
  // As the classic device: a refused upload counts as done, and draws as
  // an incomplete texture does there, untextured.
  textured_ = gl_.GetError() == GL_NO_ERROR;
  boundName_ = name;
  modulate_ = false;
  stateDirty_ = true;
  texture->dirty = false;
  texture->glName = name;
  return kSuccess;
}

void ShaderDevice::FlushState() {
  if (!stateDirty_) return;
  stateDirty_ = false;
  gl_.UniformMatrix4fv(uProjection_, 1, GL_FALSE, projection_.m);
  gl_.UniformMatrix4fv(uModelview_, 1, GL_FALSE, modelview_.m);
  float normal[9];
  NormalMatrix(modelview_, normal);
  gl_.UniformMatrix3fv(uNormalMatrix_, 1, GL_FALSE, normal);
  gl_.Uniform4f(uColor_, color_[0], color_[1], color_[2], color_[3]);
  gl_.Uniform1i(uLighting_, lighting_ ? 1 : 0);
  gl_.Uniform1i(uSphereMap_, sphereMap_ ? 1 : 0);
  gl_.Uniform1i(uTextured_, textured_ ? 1 : 0);
  gl_.Uniform1i(uModulate_, modulate_ ? 1 : 0);
  const float span = fog_.end - fog_.start;
  gl_.Uniform4f(uFogColor_, fog_.colour[0], fog_.colour[1], fog_.colour[2], fog_.on ? 1.0f : 0.0f);
  gl_.Uniform4f(uFogRange_, fog_.end, span != 0.0f ? 1.0f / span : 0.0f, 0.0f, 0.0f);
}

ResultCode ShaderDevice::DrawMeshPart(const Mesh* mesh, std::int32_t indexCount) {
  if (!window || !mesh) return kFail;
  std::uint32_t highest = 0;
  const ResultCode checked = CheckMeshDraw(*mesh, indexCount, &highest);
  if (checked != kSuccess) return checked;
  const GLenum mode = kPrimitiveModes[static_cast<std::int32_t>(mesh->primitiveType)];
  if (mode == kNoMode) return kFail;
  if (indexCount == 0) return kSuccess;

  const void* indexData = mesh->indices.items;
  GLenum indexType = GL_UNSIGNED_INT;
  GLsizeiptr indexBytes = static_cast<GLsizeiptr>(indexCount) * 4;
  if (!uint32Indices_) {
    if (highest > 0xFFFFu) return kFail;
    if (indexCount > shortIndexCapacity_) {
      auto* grown = static_cast<std::uint16_t*>(platform::Allocate(static_cast<std::size_t>(indexCount) * 2));
      if (!grown) return kOutOfMemory;
      platform::Free(shortIndices_);
      shortIndices_ = grown;
      shortIndexCapacity_ = indexCount;
    }
    for (std::int32_t i = 0; i < indexCount; ++i) shortIndices_[i] = static_cast<std::uint16_t>(mesh->indices.items[i]);
    indexData = shortIndices_;
    indexType = GL_UNSIGNED_SHORT;
    indexBytes = static_cast<GLsizeiptr>(indexCount) * 2;
  }

  // Only the vertices the drawn indices reach; on the web the whole arrays,
  // whose sizes stay the same from frame to frame (the WebGL kind keeps a
  // view of each for its uploads, render/shader/webgl_context.cpp).
  const VertexLayout layout = VertexLayoutOf(mesh->vertexFormat);
  const GLsizei stride = layout.floats * 4;
  GLsizeiptr vertexBytes = static_cast<GLsizeiptr>(highest + 1) * stride;
#if defined(__EMSCRIPTEN__)
  vertexBytes = static_cast<GLsizeiptr>(mesh->vertices.capacity) * 4;
  indexBytes = static_cast<GLsizeiptr>(indexType == GL_UNSIGNED_INT ? mesh->indices.capacity : shortIndexCapacity_) *
               (indexType == GL_UNSIGNED_INT ? 4 : 2);
#endif
  gl_.BufferData(GL_ARRAY_BUFFER, vertexBytes, mesh->vertices.items, GL_STREAM_DRAW);
  gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, indexData, GL_STREAM_DRAW);

  auto attribute = [&](GLuint location, std::int32_t offset, GLint size) {
    if (offset < 0) {
      gl_.DisableVertexAttribArray(location);
      return false;
    }
    gl_.EnableVertexAttribArray(location);
    gl_.VertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset) * 4));
    return true;
  };
  attribute(render::kPositionAttribute, layout.position, 3);
  // What OpenGL 1.1 takes for an attribute the format lacks: the current
  // normal (0, 0, 1) and texture coordinates (0, 0).
  if (!attribute(render::kNormalAttribute, layout.normal, 3)) {
    gl_.VertexAttrib3f(render::kNormalAttribute, 0.0f, 0.0f, 1.0f);
  }
  if (!attribute(render::kTexCoordAttribute, layout.texCoord, 2)) {
    gl_.VertexAttrib2f(render::kTexCoordAttribute, 0.0f, 0.0f);
  }
  // Four bytes r, g, b, a where the format has them, scaled to 0..1.
  if (layout.color >= 0) {
    gl_.EnableVertexAttribArray(render::kColorAttribute);
    gl_.VertexAttribPointer(render::kColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(layout.color) * 4));
  } else {
    gl_.DisableVertexAttribArray(render::kColorAttribute);
  }
  gl_.Uniform1i(uVertexColor_, layout.color >= 0 ? 1 : 0);
  FlushState();
  gl_.DrawElements(mode, indexCount, indexType, nullptr);
  return kSuccess;
}
