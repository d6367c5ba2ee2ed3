#pragma once
// The shader device: the RenderDevice on OpenGL ES 2.0 / WebGL 1 with one
// small GLSL ES 1.00 program (render/shader/shaders.h) that does what the
// classic device asks of OpenGL 1.1's fixed function: the two matrices
// (kept here as Mat4s), light 0 with colour material, sphere-map texture
// coordinates, Decal and Modulate. Vertices and indices go through buffer
// objects (WebGL has no client-side arrays), quads are refused (ES has
// none; the snowfall draws triangles), textures are uploaded red first
// (Texture::CopyRgbPixels), and 32-bit indices need OES_element_index_uint
// (without it they are narrowed to 16 bits where they fit).
//
// Its context comes from a context kind whose EntryPoints() says where the
// ES 2 entry points are (render/shader/es2_api.h): EGL offscreen natively
// (render/shader/egl_context.h), WebGL on the web.
#include <cstdint>

#include "math/mat4.h"
#include "platform/result.h"
#include "render/gl_context.h"
#include "render/kind_device.h"
#include "render/shader/es2_api.h"

class ShaderDevice final : public KindDevice {
 public:
  ShaderDevice() = default;
  explicit ShaderDevice(render::GLContextKind* kind) : KindDevice(kind) {}
  ~ShaderDevice() override;

  // As the RenderDevice describes, with a projection of 80 degrees over the
  // client area's aspect, near 1, far 5000 (GLDevice's). Fails with kFail,
  // holding nothing, when the kind names no entry points, one is missing or
  // the program does not build (the reason is in BuildLog()).
  ResultCode CreateContext(void* windowHandle, std::uint8_t depthBitsWanted) override;

  ResultCode SetClearColor(std::uint32_t rgba) override;
  void SetClearColor(float red, float green, float blue, float alpha) override;
  ResultCode Clear(bool color, bool depth) override;
  void SetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
  void ViewportInForce(std::int32_t out[4]) override;
  void SetScissor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
  void ClearScissor() override;

  void SetProjection(const Mat4& projection) override;
  const Mat4& Projection() const override { return projection_; }
  ResultCode LoadMatrix(const Mat4* matrix) override;
  void SetColor(float red, float green, float blue, float alpha) override;
  void SetLighting(bool on) override;
  void SetDepthTest(bool on) override;
  void SetCulling(bool on) override;
  void SetBlend(BlendMode mode) override;
  void SetTextureMode(TextureMode mode) override;
  void SetDepthRange(float nearValue, float farValue) override;
  void SetFog(const Fog& fog) override;
  ResultCode EnableSphereMap() override;
  ResultCode DisableSphereMap() override;

  // The texture's ES name is kept in its glName. Sides that are not powers
  // of two clamp at the edges instead of repeating (WebGL 1 repeats only
  // those); the snowfall's textures are all powers of two.
  ResultCode BindTexture(Texture* texture) override;
  // Every primitive type but Quads and QuadStrip (kFail).
  ResultCode DrawMeshPart(const Mesh* mesh, std::int32_t indexCount) override;

  // The compiler's and linker's messages of the last CreateContext whose
  // program did not build; empty otherwise.
  const char* BuildLog() const { return buildLog_; }
  // The entry points of the attached context (empty while detached).
  const render::Es2Api& Api() const { return gl_; }

 private:
  void Release();
  bool BuildProgram();
  // Puts the render state into the program's uniforms before a draw.
  void FlushState();

  render::Es2Api gl_;
  std::uint32_t program_ = 0;
  std::uint32_t buffers_[2] = {0, 0};  // vertices, indices
  bool uint32Indices_ = false;
  // Indices narrowed to 16 bits without OES_element_index_uint; grown as
  // needed, kept between draws.
  std::uint16_t* shortIndices_ = nullptr;
  std::int32_t shortIndexCapacity_ = 0;

  // Uniform locations.
  std::int32_t uProjection_ = -1, uModelview_ = -1, uNormalMatrix_ = -1, uColor_ = -1, uVertexColor_ = -1,
               uLighting_ = -1, uSphereMap_ = -1, uTextured_ = -1, uModulate_ = -1, uTexture_ = -1, uFogColor_ = -1,
               uFogRange_ = -1;

  // The render state, and whether the program has seen it.
  Mat4 projection_ = IdentityMatrix();
  Mat4 modelview_ = IdentityMatrix();
  float color_[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  bool lighting_ = true;
  bool sphereMap_ = false;
  bool modulate_ = false;
  Fog fog_;
  // A texture is bound and took its upload: OpenGL 1.1 draws untextured
  // without one, ES would sample black.
  bool textured_ = false;
  std::uint32_t boundName_ = 0;
  bool stateDirty_ = true;

  char buildLog_[1024] = {};
};
