#pragma once
// The classic device: one OpenGL 1.1 context with its fixed render state,
// drawing with client-side interleaved arrays, BGR and BGRA texture uploads
// and the fixed-function state the RenderDevice describes. Its context comes
// from a context kind (render/gl_context.h) that the host chooses with it.
//
// Which OpenGL library its gl* calls reach is decided when a program is
// linked (render/CMakeLists.txt).
#include <cstdint>

#include "math/mat4.h"
#include "platform/result.h"
#include "render/gl_context.h"
#include "render/kind_device.h"

class GLDevice final : public KindDevice {
 public:
  // Projection set by CreateContext; read only by it. The field of view is
  // vertical, in degrees.
  float aspect = 1.0f;
  float fieldOfView = 80.0f;
  float nearPlane = 1.0f;
  float farPlane = 100.0f;

  // No context kind until one is given (here or by UseContextKind):
  // CreateContext then fails.
  GLDevice() = default;
  explicit GLDevice(render::GLContextKind* kind) : KindDevice(kind) {}
  // Releases the context as CreateContext(nullptr, 0) does; then the cache.
  ~GLDevice() override;

  // Its own projection after creation: fieldOfView degrees over the client
  // area's aspect (1 for a client area without height), near 1, far 5000.
  // The fixed state besides: colour material (ambient and diffuse) for both
  // faces, light 0, the vertex, normal and texture-coordinate arrays.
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
  // Into the modelview matrix, which the device keeps current.
  ResultCode LoadMatrix(const Mat4* matrix) override;
  void SetColor(float red, float green, float blue, float alpha) override;
  void SetLighting(bool on) override;
  void SetDepthTest(bool on) override;
  void SetCulling(bool on) override;
  void SetBlend(BlendMode mode) override;
  void SetTextureMode(TextureMode mode) override;
  void SetDepthRange(float nearValue, float farValue) override;
  void SetFog(const Fog& fog) override;
  // Generation of s and t on with GL_SPHERE_MAP; off (the mode stays set).
  ResultCode EnableSphereMap() override;
  ResultCode DisableSphereMap() override;

  // The texture's OpenGL name is kept in its glName. An upload sets the
  // unit's environment to GL_DECAL, repeat wrapping and linear filters, and
  // OpenGL's verdict on it is discarded.
  ResultCode BindTexture(Texture* texture) override;
  // One glInterleavedArrays setup and one glDrawElements; every primitive
  // type of the table, quads included.
  ResultCode DrawMeshPart(const Mesh* mesh, std::int32_t indexCount) override;

 private:
  void Release();

  Mat4 projection_ = IdentityMatrix();
};
