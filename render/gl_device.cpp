#include "render/gl_device.h"

#include "math/colour.h"
#include "platform/memory.h"
#include "render/gl.h"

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
// The enum value is the index into the table. This checks the number of entries, not their order,
// so a reordered enum needs the table reordered too.
static_assert(sizeof(kPrimitiveModes) / sizeof(kPrimitiveModes[0]) == static_cast<int>(PrimitiveType::Points) + 1,
              "one mode for each primitive type");

// The interleaved-array format of each VertexFormat code (its layout is
// VertexLayoutOf's).
constexpr GLenum kInterleavedFormats[] = {
    0,                // None: nothing to draw from
    GL_V3F,           // Position
    GL_T2F_V3F,       // TexPosition
    GL_N3F_V3F,       // NormalPosition
    GL_T2F_N3F_V3F,   // TexNormalPosition
    GL_T2F_C4UB_V3F,  // TexColorPosition
};
// Indexed by enum value as well, with the same limit: only the count is checked.
static_assert(sizeof(kInterleavedFormats) / sizeof(kInterleavedFormats[0]) ==
                  static_cast<int>(VertexFormat::TexColorPosition) + 1,
              "one format for each vertex format");

void Switch(GLenum capability, bool on) {
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

}  // namespace

GLDevice::~GLDevice() { Release(); }

void GLDevice::Release() {
  // A detached device holds nothing: touching the thread's current context
  // here could take away another device's context.
  DetachThroughKind();
}

// The old context goes first, so a failed call leaves the device detached, and a null window is
// simply a way to release. No gl* call may come before the attach has succeeded, since until then
// this device has no context to receive it.
ResultCode GLDevice::CreateContext(void* windowHandle, std::uint8_t depthBitsWanted) {
  Release();
  if (!windowHandle) return kSuccess;
  const ResultCode attached = AttachThroughKind(windowHandle, depthBitsWanted);
  if (attached != kSuccess) return attached;

  // With lighting on, OpenGL ignores the plain current colour; colour material feeds it into the
  // material, which is what lets SetColor affect lit meshes.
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

  const std::int32_t width = viewport[2];
  const std::int32_t height = viewport[3];
  nearPlane = 1.0f;
  farPlane = 5000.0f;
  GLint stencil = 0;
  // The format may come with stencil bits nobody asked for; Clear needs to know.
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  stencilBits = stencil;
  // A window without client height (minimised, or a zero-height preview)
  // has no shape to match; keep the square aspect rather than divide by 0.
  aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;

  glViewport(0, 0, width, height);
  SetProjection(Mat4::Perspective(fieldOfView, aspect, nearPlane, farPlane));
  // Resets the modelview matrix, because SetProjection has just made that one current again.
  glLoadIdentity();
  return kSuccess;
}

ResultCode GLDevice::SetClearColor(std::uint32_t rgba) {
  clearColor = rgba;
  // Red is the top byte and alpha the lowest. The shifted values still carry the higher bytes, so
  // this relies on ByteToUnit using only the low eight bits.
  glClearColor(ByteToUnit(rgba >> 24), ByteToUnit(rgba >> 16), ByteToUnit(rgba >> 8), ByteToUnit(rgba));
  return kSuccess;
}

// Leaves clearColor alone, which therefore keeps the last packed colour rather than the one in
// force.
void GLDevice::SetClearColor(float red, float green, float blue, float alpha) { glClearColor(red, green, blue, alpha); }

ResultCode GLDevice::Clear(bool color, bool depth) {
  if (!window) return kFail;
  GLbitfield mask = 0;
  if (color) mask |= GL_COLOR_BUFFER_BIT;
  // A stencil buffer, where there is one, is cleared along with depth. With both arguments false
  // the mask is 0 and nothing is cleared.
  if (depth) mask |= stencilBits > 0 ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_DEPTH_BUFFER_BIT;
  glClear(mask);
  return kSuccess;
}

// The viewport member is not updated here, which is why ViewportInForce asks OpenGL.
void GLDevice::SetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  glViewport(x, y, width, height);
}

void GLDevice::ViewportInForce(std::int32_t out[4]) {
  // Without a window there is no context to ask, so the stored rectangle is the answer.
  if (!window) {
    for (int i = 0; i < 4; ++i) out[i] = viewport[i];
    return;
  }
  GLint shown[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, shown);
  for (int i = 0; i < 4; ++i) out[i] = shown[i];
}

// The scissor stays on until ClearScissor and limits Clear as well as drawing.
void GLDevice::SetScissor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, width, height);
}

void GLDevice::ClearScissor() { glDisable(GL_SCISSOR_TEST); }

void GLDevice::SetProjection(const Mat4& projection) {
  // The copy serves Projection(), which can then answer without reading back from OpenGL.
  projection_ = projection;
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection_.m);
  glMatrixMode(GL_MODELVIEW);
}

void GLDevice::SetColor(float red, float green, float blue, float alpha) { glColor4f(red, green, blue, alpha); }

void GLDevice::SetLighting(bool on) { Switch(GL_LIGHTING, on); }

void GLDevice::SetDepthTest(bool on) { Switch(GL_DEPTH_TEST, on); }

void GLDevice::SetCulling(bool on) {
  Switch(GL_CULL_FACE, on);
  if (on) glCullFace(GL_BACK);
}

void GLDevice::SetBlend(BlendMode mode) {
  if (mode == BlendMode::Off) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  // Source 0.8 with alpha 0.5 over 0.4 gives 0.5 * 0.8 + 0.4 = 0.8 when additive, and 0.4 + 0.5 *
  // 0.4 = 0.6 otherwise.
  glBlendFunc(GL_SRC_ALPHA, mode == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

// The mode belongs to the texture unit, not to a texture, and an upload in BindTexture resets it
// to GL_DECAL. Set it after binding a texture that may still need uploading.
void GLDevice::SetTextureMode(TextureMode mode) {
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE,
            static_cast<GLfloat>(mode == TextureMode::Modulate ? GL_MODULATE : GL_DECAL));
}

void GLDevice::SetDepthRange(float nearValue, float farValue) { glDepthRange(nearValue, farValue); }
void GLDevice::SetFog(const Fog& fog) {
  Switch(GL_FOG, fog.on);
  if (!fog.on) return;
  const GLfloat colour[4] = {fog.colour[0], fog.colour[1], fog.colour[2], 1.0f};
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogfv(GL_FOG_COLOR, colour);
  glFogf(GL_FOG_START, fog.start);
  glFogf(GL_FOG_END, fog.end);
}

// While generation is on, s and t are computed from the normals and the mesh's own texture
// coordinates are ignored.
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

ResultCode GLDevice::DrawMeshPart(const Mesh* mesh, std::int32_t indexCount) {
  if (!window || !mesh) return kFail;
  std::uint32_t highest = 0;
  // Has to pass before the draw, since OpenGL reads the client arrays without knowing their sizes.
  const ResultCode checked = CheckMeshDraw(*mesh, indexCount, &highest);
  if (checked != kSuccess) return checked;
  // Stride 0 means tightly packed vertices. The call also switches the client arrays on or off to
  // suit the format, overriding what CreateContext enabled.
  glInterleavedArrays(kInterleavedFormats[static_cast<std::int32_t>(mesh->vertexFormat)], 0, mesh->vertices.items);
  glDrawElements(kPrimitiveModes[static_cast<std::int32_t>(mesh->primitiveType)], indexCount, GL_UNSIGNED_INT,
                 mesh->indices.items);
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
  // but 4): anything the block may not cover is refused.
  if (!TextureUploadable(*texture)) return kFail;
  const std::int32_t components = texture->bytesPerPixel;

  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  std::uint8_t* grey = LuminancePixels(*texture);
  if (grey) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, texture->width, texture->height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 grey);
    platform::Free(grey);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, components, texture->width, texture->height, 0,
                 components == 4 ? GL_BGRA_EXT : GL_BGR_EXT, GL_UNSIGNED_BYTE, texture->pixels);
  }
  // A rejected upload (too large, say) is not reported: the texture counts
  // as uploaded and draws as OpenGL decides.
  (void)glGetError();
  texture->dirty = false;
  texture->glName = name;
  return kSuccess;
}
