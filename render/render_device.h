#pragma once
// What the snowfall draws through: one rendering context on a window, the
// render state it draws with, and the drawing. Above render/ nothing else
// knows how pixels are made: no OpenGL header is included there.
//
// Implementations: GLDevice (render/gl_device.h), the classic OpenGL 1.1
// one; ShaderDevice (render/shader/shader_device.h), OpenGL ES 2 and WebGL
// 1; NoDevice below. The host picks one where it makes the context (the
// device and its context kind belong together) and hands it to the saver.
//
// Threads: every operation runs on the thread on which CreateContext made the
// context current; none of them makes it current. A device is detached
// (window null) until CreateContext succeeds and again after it is released.
// Clear, DrawMesh, DrawMeshPart and PrintText refuse to work while detached;
// the others only change the state the next drawing uses.
//
// Render state, kept by the device until it is set again (a new context
// starts from the state CreateContext describes):
//   projection, modelview  column-major Mat4s; points are transformed by
//                          projection x modelview
//   colour                 the current RGBA colour, 0..1
//   lighting               on: one white light from the viewer (light 0 of
//                          OpenGL 1.1: direction +z in eye space, diffuse and
//                          specular 1, no ambient; a global ambient of 0.2),
//                          the material's ambient and diffuse colour the
//                          current colour, no specular; off: the colour as it
//                          is
//   depth test             on: less-than against the depth buffer, which the
//                          drawing writes; off: neither test nor write
//   culling                on: triangles wound clockwise on the screen are
//                          not drawn
//   blend                  BlendMode
//   texture mode           TextureMode, how the bound texture meets the
//                          (lit) colour
//   sphere map             on: texture coordinates come from the eye-space
//                          normal (OpenGL's GL_SPHERE_MAP), not the vertices
//   bound texture          the texture the next drawing samples (bilinear,
//                          repeating, no mipmaps)
//
// Geometry is a Mesh (assets/mesh.h): interleaved float vertices (layouts by
// VertexFormat, VertexLayoutOf), 32-bit indices, and a PrimitiveType. What
// the snowfall draws is all Triangles; a device without some other type
// (OpenGL ES has no quads) refuses meshes of it. A mesh of TexColorPosition
// vertices draws with their colours in place of the current colour, which
// is undefined afterwards (set it again). Textures hold BGR or BGRA
// rows bottom-up; Texture::CopyRgbPixels gives them red first.
#include <cstdint>

#include "assets/mesh.h"
#include "assets/texture.h"
#include "assets/texture_cache.h"
#include "math/mat4.h"
#include "platform/result.h"
#include "render/bitmap_text.h"

#if defined(__MINGW_PRINTF_FORMAT)
#define FROSTEL_PRINTF_FORMAT(fmt, args) __attribute__((format(__MINGW_PRINTF_FORMAT, fmt, args)))
#elif defined(__GNUC__)
#define FROSTEL_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define FROSTEL_PRINTF_FORMAT(fmt, args)
#endif

// How a drawn colour (c, alpha a) meets the colour d already there.
enum class BlendMode {
  Off,       // c replaces d
  Additive,  // c x a + d
  Alpha,     // c x a + d x (1 - a)
};

// How a texel (colour t, alpha ta; an RGB texture has ta 1) meets the lit
// colour (f, alpha fa).
// Linear fog on the eye distance d (the eye-space depth, -z): a drawn colour
// c becomes c f + colour (1 - f), f = (end - d) / (end - start) clamped to
// 0..1, before it is blended. Off: c as it is.
struct Fog {
  bool on = false;
  float colour[3] = {0.0f, 0.0f, 0.0f};
  float start = 0.0f;
  float end = 1.0f;
};

enum class TextureMode {
  // OpenGL's GL_DECAL: f x (1 - ta) + t x ta, alpha fa; an RGB texture
  // replaces the colour. Every texture upload sets this mode.
  Decal,
  // GL_MODULATE: f x t, alpha fa x ta.
  Modulate,
};

class RenderDevice {
 public:
  // The window of the attached context (what the context kind takes as its
  // window); null while detached.
  void* window = nullptr;
  // 0xRRGGBBAA given to the last SetClearColor(rgba); the float form does
  // not change it.
  std::uint32_t clearColor = 0x000000FFu;
  // x, y, width, height recorded by CreateContext: 0, 0 and the client size.
  std::int32_t viewport[4] = {0, 0, 0, 0};
  // Depth bits of the format obtained (not the number asked for).
  std::int32_t depthBits = 0;
  // Samples a pixel CreateContext asks for (above 1: a multisampled format
  // where there is one), and what it obtained.
  std::int32_t samplesWanted = 1;
  std::int32_t samples = 1;
  // Asks for samplesWanted only where the renderer is accelerated (the
  // Automatic smooth edges).
  bool samplesOnlyIfAccelerated = false;
  // Stencil bits of the format obtained. The snowfall never uses the
  // stencil, but a depth clear clears it too where there is one: a depth
  // clear alone makes a rasteriser keep every stencil value.
  std::int32_t stencilBits = 0;
  // Textures loaded by name (FindOrLoad).
  TextureCache textures;

  RenderDevice() = default;
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;
  virtual ~RenderDevice() = default;

  // --- The context -----------------------------------------------------------

  // With a window: releases any context held, creates one on the window
  // (double-buffered RGBA asking for `depthBitsWanted` depth bits), makes it
  // current and sets the starting state: viewport over the client area,
  // lighting, depth test and texturing on, blend, culling and sphere map off,
  // colour opaque red, Decal, clear colour opaque black, the modelview the
  // identity and a projection of the device's own. kSuccess; on failure the
  // device stays detached with nothing held and the result is the context
  // kind's: the step that failed (render/gl_context.h).
  // With no window: releases the context (harmless when detached); kSuccess.
  virtual ResultCode CreateContext(void* windowHandle, std::uint8_t depthBitsWanted) = 0;
  // Shows the back buffer.
  virtual ResultCode Swap() = 0;
  // Asks for `interval` display refreshes a swap (0: at once). True when the
  // driver took the request, which does not mean it honours it; false while
  // detached.
  virtual bool SetSwapInterval(int interval) = 0;
  // The display's refresh rate in Hz; 0 when it cannot be told or detached.
  virtual double RefreshRate() = 0;

  // --- The frame -------------------------------------------------------------

  // Stores the colour and makes it the clear colour (each byte / 255).
  virtual ResultCode SetClearColor(std::uint32_t rgba) = 0;
  // The clear colour from channels of 0..1; `clearColor` keeps its value.
  virtual void SetClearColor(float red, float green, float blue, float alpha) = 0;
  // Clears the colour and/or depth buffer (also with neither) within the
  // scissor rectangle when one is set, the depth with the stencil where the
  // format has one; kFail while detached.
  virtual ResultCode Clear(bool color, bool depth) = 0;
  // Where drawing lands, in window pixels from the bottom left.
  virtual void SetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
  // The viewport in force: the last SetViewport, or what the context kind
  // set when the window changed size (render/gl_context.h). The recorded
  // `viewport` while detached.
  virtual void ViewportInForce(std::int32_t out[4]) = 0;
  // Drawing and clearing only within the rectangle (window pixels), or
  // everywhere again.
  virtual void SetScissor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
  virtual void ClearScissor() = 0;

  // --- Render state ----------------------------------------------------------

  virtual void SetProjection(const Mat4& projection) = 0;
  virtual const Mat4& Projection() const = 0;
  // The modelview. kNullPointer without a matrix.
  virtual ResultCode LoadMatrix(const Mat4* matrix) = 0;
  virtual void SetColor(float red, float green, float blue, float alpha) = 0;
  virtual void SetLighting(bool on) = 0;
  virtual void SetDepthTest(bool on) = 0;
  virtual void SetCulling(bool on) = 0;
  virtual void SetBlend(BlendMode mode) = 0;
  virtual void SetTextureMode(TextureMode mode) = 0;
  // Where the depth test's window depths lie: normalised depths -1..1 map
  // to nearValue..farValue (both 0..1; the starting range is 0..1).
  virtual void SetDepthRange(float nearValue, float farValue) = 0;
  // Off when a context is made.
  virtual void SetFog(const Fog& fog) = 0;
  // Sphere-map texture coordinates on and off.
  virtual ResultCode EnableSphereMap() = 0;
  virtual ResultCode DisableSphereMap() = 0;

  // --- Textures and drawing --------------------------------------------------

  // Binds the texture, uploading it first when the device holds no copy of
  // it or it is marked dirty (the old copy is dropped, and the texture mode
  // becomes Decal). A 3-byte texture marked `luminance` is uploaded as one
  // channel (sampled as (l, l, l, 1)); draw it in Modulate. kNullPointer without a texture; kFail when an upload is
  // needed and the texture has no pixels, a depth other than 3 or 4, sizes
  // below 1, or a pixel block that does not cover width x height x
  // bytesPerPixel. A refused upload the device cannot report counts as done.
  virtual ResultCode BindTexture(Texture* texture) = 0;
  // The texture is uploaded and not dirty: binding it uploads nothing.
  virtual bool TextureReady(const Texture& texture) const = 0;

  // Draws the first `indexCount` of the mesh's indices (a whole number of
  // primitives is the caller's business) with the state above; its textures
  // are not bound. kFail while detached, without a mesh, for a count below 0
  // or above the mesh's, or for a mesh that cannot be drawn safely: a code
  // outside the primitive-type or vertex-format tables (or one the device
  // lacks), a vertex format None with a primitive type, indices without
  // storage, or an index past the last whole vertex (only the drawn indices
  // are checked). kNothingToDo when both codes are None.
  virtual ResultCode DrawMeshPart(const Mesh* mesh, std::int32_t indexCount) = 0;
  // All the mesh's indices.
  ResultCode DrawMesh(const Mesh* mesh);

  // Draws a printf-formatted line (at most 1023 characters; longer text is
  // cut) as one-unit squares from (x, y), the lower-left corner of its first
  // glyph, with the coordinates of the bitmap font's glyph table
  // (render/bitmap_text.h), as one mesh in one draw, with the state as it
  // stands (the caller binds the font). Flags bit 0 centres it on x.
  // Characters outside the font draw with all-zero coordinates. kNothingToDo
  // for empty text (the device is not consulted), kFail while detached,
  // kOutOfMemory when the line's mesh cannot be had, kNullPointer without a
  // format.
  ResultCode PrintText(float x, float y, std::int32_t flags, const char* format, ...) FROSTEL_PRINTF_FORMAT(5, 6);

  // The texture cache's operations (see TextureCache).
  ResultCode FindOrLoad(const char* name, Texture** out) { return textures.FindOrLoad(name, out); }
  ResultCode AttachMeshTexture(Mesh* mesh) { return textures.AttachMeshTexture(mesh); }
};

// The checks every device makes before it hands a mesh to its library:
// kNothingToDo for both codes None; kFail for a code outside the tables, a
// vertex format None with a primitive type, arrays that are not sound, a
// count below 0 or above the mesh's, or a drawn index past the last whole
// vertex (OpenGL reads whatever the indices point at). kSuccess otherwise,
// with the highest drawn index in `highestIndex` (0 when nothing is drawn).
ResultCode CheckMeshDraw(const Mesh& mesh, std::int32_t indexCount, std::uint32_t* highestIndex);

// A texture whose upload reads only its own pixel block: pixels, a depth of
// 3 or 4, sizes of at least 1 and a block of exactly width x height x
// bytesPerPixel bytes.
bool TextureUploadable(const Texture& texture);

// The one-channel copy a `luminance` texture is uploaded from (its first
// byte of each pixel), from platform::Allocate (free it with platform::Free);
// null when the texture is not a 3-byte one so marked, or out of memory.
std::uint8_t* LuminancePixels(const Texture& texture);

// A device that never gets a context: CreateContext fails, Clear and the
// drawing refuse, the state is kept and not used. A saver draws with it until
// its host gives it a device, as one whose window got no context.
class NoDevice final : public RenderDevice {
 public:
  NoDevice() { projection_.Identity(); }

  ResultCode CreateContext(void* windowHandle, std::uint8_t) override { return windowHandle ? kFail : kSuccess; }
  ResultCode Swap() override { return kSuccess; }
  bool SetSwapInterval(int) override { return false; }
  double RefreshRate() override { return 0.0; }
  ResultCode SetClearColor(std::uint32_t rgba) override {
    clearColor = rgba;
    return kSuccess;
  }
  void SetClearColor(float, float, float, float) override {}
  ResultCode Clear(bool, bool) override { return kFail; }
  void SetViewport(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void ViewportInForce(std::int32_t out[4]) override;
  void SetScissor(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void ClearScissor() override {}
  void SetProjection(const Mat4& projection) override { projection_ = projection; }
  const Mat4& Projection() const override { return projection_; }
  ResultCode LoadMatrix(const Mat4* matrix) override { return matrix ? kSuccess : kNullPointer; }
  void SetColor(float, float, float, float) override {}
  void SetLighting(bool) override {}
  void SetDepthTest(bool) override {}
  void SetCulling(bool) override {}
  void SetBlend(BlendMode) override {}
  void SetTextureMode(TextureMode) override {}
  void SetDepthRange(float, float) override {}
  void SetFog(const Fog&) override {}
  ResultCode EnableSphereMap() override { return kSuccess; }
  ResultCode DisableSphereMap() override { return kSuccess; }
  ResultCode BindTexture(Texture* texture) override { return texture ? kFail : kNullPointer; }
  bool TextureReady(const Texture&) const override { return false; }
  ResultCode DrawMeshPart(const Mesh*, std::int32_t) override { return kFail; }

 private:
  Mat4 projection_;
};
