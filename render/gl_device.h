#pragma once
// The one OpenGL 1.1 context the saver draws with, its fixed render state,
// and the drawing operations on it.
//
// Every operation runs on the thread on which CreateContext made the context
// current; none of them makes it current. A device is detached (window null)
// until CreateContext succeeds and again after it is released. Clear,
// DrawMesh and PrintText refuse to work while detached; the others go ahead
// and their OpenGL calls then reach no context of this device.
#include <cstdint>

#include "assets/mesh.h"
#include "assets/texture.h"
#include "assets/texture_cache.h"
#include "math/mat4.h"
#include "platform/result.h"
#include "render/gl_context.h"

#if defined(__MINGW_PRINTF_FORMAT)
#define FROSTEL_PRINTF_FORMAT(fmt, args) __attribute__((format(__MINGW_PRINTF_FORMAT, fmt, args)))
#elif defined(__GNUC__)
#define FROSTEL_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define FROSTEL_PRINTF_FORMAT(fmt, args)
#endif

// Bit 0 of PrintText's flags: centre the line on x.
constexpr std::int32_t kTextCentered = 1;

class GLDevice {
 public:
  // Handles of the attached context; null while detached. Opaque: the
  // context kind knows what they are (WGL: HWND, HDC, HGLRC).
  void* window = nullptr;
  void* deviceContext = nullptr;
  void* glContext = nullptr;
  // 0xRRGGBBAA given to the last SetClearColor; setting the OpenGL clear
  // colour directly does not change it.
  std::uint32_t clearColor = 0x000000FFu;
  // Projection set by CreateContext; read only by it. The field of view is
  // vertical, in degrees.
  float aspect = 1.0f;
  float fieldOfView = 80.0f;
  float nearPlane = 1.0f;
  float farPlane = 100.0f;
  // x, y, width, height recorded by CreateContext: 0, 0 and the client size.
  std::int32_t viewport[4] = {0, 0, 0, 0};
  // Depth bits of the pixel format obtained (not the number asked for).
  std::int32_t depthBits = 0;
  // Samples a pixel CreateContext asks for (above 1: a multisampled format
  // where the context kind offers one), and what it obtained.
  std::int32_t samplesWanted = 1;
  std::int32_t samples = 1;
  // Asks for samplesWanted only where the renderer is accelerated
  // (the Automatic smooth edges).
  bool samplesOnlyIfAccelerated = false;
  // Stencil bits of the format obtained. The snowfall never uses the
  // stencil, but a depth clear clears it too where there is one: a depth
  // clear alone would make the rasteriser keep every stencil value.
  std::int32_t stencilBits = 0;
  // Textures loaded by name (FindOrLoad).
  TextureCache textures;

  // On Windows the device makes WGL contexts; elsewhere it has no context
  // kind until UseContextKind gives it one.
  GLDevice();
  GLDevice(const GLDevice&) = delete;
  GLDevice& operator=(const GLDevice&) = delete;
  // Releases the context as CreateContext(nullptr, 0) does; then the cache.
  ~GLDevice();

  // How later CreateContext calls make their context (a platform host calls
  // this before the first CreateContext). Ignored with kFail while attached.
  ResultCode UseContextKind(render::GLContextKind* kind);
  render::GLContextKind* ContextKind() const { return contextKind_; }

  // With a window: releases any context held, creates one on the window with
  // a double-buffered RGBA format asking for `depthBitsWanted` depth bits,
  // makes it current, sets the fixed render state, the viewport and an
  // fieldOfView-degree perspective projection from near 1 to far 5000, and
  // leaves the modelview matrix current with the identity. kSuccess; on
  // failure the device stays detached with nothing held and the result is
  // kFail or the system's error number (positive). A client area without
  // height gives aspect 1.
  // With no window: releases the context (harmless when detached); kSuccess.
  ResultCode CreateContext(void* windowHandle, std::uint8_t depthBitsWanted);

  // Stores the colour and makes it the OpenGL clear colour (each byte / 255).
  ResultCode SetClearColor(std::uint32_t rgba);
  // Clears the colour and/or depth buffer (also with neither), the depth
  // with the stencil where the format has one; kFail while detached.
  ResultCode Clear(bool color, bool depth);
  // Shows the back buffer.
  ResultCode Swap();
  // The swap interval and the display's refresh rate through the context
  // kind (see GLContextKind); false and 0 while detached.
  bool SetSwapInterval(int interval);
  double RefreshRate();
  // Sphere-map generation of s and t on; off (the mode stays set).
  ResultCode EnableSphereMap();
  ResultCode DisableSphereMap();

  // Loads the column-major matrix into the current OpenGL matrix.
  ResultCode LoadMatrix(const Mat4* matrix);

  // Draws all the mesh's indices with one interleaved-array setup and one
  // indexed draw; its textures are not bound. kFail while detached, without
  // a mesh, or for a mesh that cannot be drawn safely: a code outside the
  // primitive-type or vertex-format tables, a vertex format None with a
  // primitive type, indices without storage, or an index past the last whole
  // vertex. kNothingToDo when both codes are None.
  ResultCode DrawMesh(const Mesh* mesh);
  // The same for the first `indexCount` of the mesh's indices (a whole
  // number of primitives is the caller's business); kFail for a count below
  // 0 or above the mesh's, and as DrawMesh. Only those indices are checked.
  ResultCode DrawMeshPart(const Mesh* mesh, std::int32_t indexCount);

  // Binds the texture to GL_TEXTURE_2D, uploading it first when it has no
  // OpenGL texture or is marked dirty (the old texture object is deleted and
  // a new one made). An upload sets the unit's environment to GL_DECAL,
  // repeat wrapping and linear filters; OpenGL's verdict on it is discarded.
  // kNullPointer without a texture; kFail when an upload is needed and the
  // texture has no pixels, a depth other than 3 or 4, sizes below 1, or a
  // pixel block that does not cover width x height x bytesPerPixel.
  ResultCode BindTexture(Texture* texture);

  // Draws a printf-formatted line (at most 1023 characters; longer text is
  // cut) as one-unit quads from (x, y), the lower-left corner of its first
  // glyph, with the coordinates of the bitmap font's glyph table, as one
  // mesh in one draw. Flags bit 0 centres it on x. Characters outside the
  // font draw with all-zero coordinates. kNothingToDo for empty text (the
  // device is not consulted), kFail while detached, kOutOfMemory when the
  // line's mesh cannot be had, kNullPointer without a format.
  ResultCode PrintText(float x, float y, std::int32_t flags, const char* format, ...) FROSTEL_PRINTF_FORMAT(5, 6);

  // The texture cache's operations (see TextureCache).
  ResultCode FindOrLoad(const char* name, Texture** out) { return textures.FindOrLoad(name, out); }
  ResultCode AttachMeshTexture(Mesh* mesh) { return textures.AttachMeshTexture(mesh); }

 private:
  void Release();

  render::GLContextKind* contextKind_ = nullptr;
};
