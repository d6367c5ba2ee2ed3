// The device's context on a real target (OSMesa natively, WGL on a window
// under Wine): creation, the fixed render state, clearing, presenting,
// sphere mapping and release.
#include "render/gl_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/gl.h"
#include "tests/render/test_surface.h"
#include "tests/support/test_texture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "render/osmesa/osmesa_context.h"
#endif

namespace {

// Covers the device before any context exists, when the fields hold their defaults and creation
// has nothing to work with.
TEST(GLDevice, NewDeviceHoldsItsConstructionValues) {
  GLDevice device;
  EXPECT_EQ(device.window, nullptr);
  EXPECT_EQ(device.deviceContext, nullptr);
  EXPECT_EQ(device.glContext, nullptr);
  EXPECT_EQ(device.clearColor, 0x000000FFu);
  EXPECT_EQ(device.aspect, 1.0f);
  EXPECT_EQ(device.fieldOfView, 80.0f);
  EXPECT_EQ(device.nearPlane, 1.0f);
  EXPECT_EQ(device.farPlane, 100.0f);
  EXPECT_EQ(device.depthBits, 0);
  EXPECT_EQ(device.textures.entries.count, 0);
  // No kind of its own on any platform: the host chooses it.
  EXPECT_EQ(device.ContextKind(), nullptr);
  TestSurface target;
  ASSERT_TRUE(target.Make(8, 8));
  // The window is good, so the failure comes from the missing kind. The device must not keep a
  // window it has no context for.
  EXPECT_EQ(device.CreateContext(target.Window(), 32), kFail);
  EXPECT_EQ(device.window, nullptr);
  GLDevice given(target.Kind());
  EXPECT_EQ(given.ContextKind(), target.Kind());
}

TEST(GLDevice, CreationSetsTheFixedRenderState) {
  TestSurface target;
  ASSERT_TRUE(target.Make(64, 48));
  GLDevice device;
  ASSERT_EQ(target.Attach(device), kSuccess);
  ASSERT_TRUE(HasCurrentContext());
  EXPECT_EQ(device.window, target.Window());
  EXPECT_NE(device.glContext, nullptr);
  EXPECT_EQ(device.nearPlane, 1.0f);
  // Creation moves the far plane from the 100 of a new device to 5000; the projection checked
  // below is built with the new value.
  EXPECT_EQ(device.farPlane, 5000.0f);
  EXPECT_EQ(device.fieldOfView, 80.0f);
  EXPECT_EQ(device.clearColor, 0x000000FFu);

  // The last three are client-side arrays, which glIsEnabled also accepts. Drawing from vertex
  // arrays depends on them.
  for (GLenum cap : {GL_COLOR_MATERIAL, GL_TEXTURE_2D, GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_VERTEX_ARRAY,
                     GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY}) {
    EXPECT_TRUE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
  }
  for (GLenum cap : {GL_BLEND, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_COLOR_ARRAY}) {
    EXPECT_FALSE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
  }
  // Colour material with these settings makes glColor drive ambient and diffuse on both faces, so
  // lit geometry takes the current colour.
  GLint face = 0;
  GLint parameter = 0;
  glGetIntegerv(GL_COLOR_MATERIAL_FACE, &face);
  glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &parameter);
  EXPECT_EQ(face, GL_FRONT_AND_BACK);
  EXPECT_EQ(parameter, GL_AMBIENT_AND_DIFFUSE);

  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 0.0f);
  EXPECT_EQ(clear[1], 0.0f);
  EXPECT_EQ(clear[2], 0.0f);
  EXPECT_EQ(clear[3], 1.0f);
  GLfloat color[4];
  glGetFloatv(GL_CURRENT_COLOR, color);
  // Red, not OpenGL's initial white: code that wants another colour has to set it after creation.
  EXPECT_EQ(color[0], 1.0f);
  EXPECT_EQ(color[1], 0.0f);
  EXPECT_EQ(color[2], 0.0f);
  EXPECT_EQ(color[3], 1.0f);

  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  // The projection has been loaded by now, so the mode must have been switched back; later matrix
  // loads are meant for the modelview.
  EXPECT_EQ(mode, GL_MODELVIEW);
  GLfloat modelview[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  // In a 4 x 4 matrix stored as 16 floats the diagonal is 0, 5, 10 and 15, the indices divisible
  // by 5.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(modelview[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;

  // An 80-degree perspective with the window's aspect, near 1 and far 5000.
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  // The perspective uses half the field of view: cot(40 degrees) is about 1.1918. Divided by the
  // aspect 4/3, the x scale is about 0.8938.
  const double cotangent = 1.0 / std::tan(40.0 * 3.14159265358979323846 / 180.0);
  const double aspect = 64.0 / 48.0;
  double expected[16] = {};
  expected[0] = cotangent / aspect;
  expected[5] = cotangent;
  expected[10] = -(5000.0 + 1.0) / (5000.0 - 1.0);
  // Column-major: element 11 puts -z into w for the perspective division, and element 14 is the
  // depth offset, about -2.0004 here.
  expected[11] = -1.0;
  expected[14] = -2.0 * 1.0 * 5000.0 / (5000.0 - 1.0);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(projection[i], expected[i], 1e-5) << i;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GLDevice, DepthBitsAreThoseOfTheFormatObtained) {
  // The request is only a wish, so the device's field is compared with what OpenGL reports and not
  // with the number asked for.
  for (std::uint8_t wanted : {16, 24, 32}) {
    TestSurface target;
    ASSERT_TRUE(target.Make(16, 16));
    GLDevice device;
    ASSERT_EQ(target.Attach(device, wanted), kSuccess);
    GLint bits = -1;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    EXPECT_GT(device.depthBits, 0) << "asked for " << int(wanted);
    EXPECT_EQ(device.depthBits, bits) << "asked for " << int(wanted);
#ifdef _WIN32
    // What the window's pixel format really is.
    HDC dc = static_cast<HDC>(device.deviceContext);
    // Asks Windows itself about the format set on the window, independently of both the device's
    // field and OpenGL's answer.
    PIXELFORMATDESCRIPTOR pfd = {};
    ASSERT_NE(DescribePixelFormat(dc, GetPixelFormat(dc), sizeof(pfd), &pfd), 0);
    EXPECT_EQ(pfd.cDepthBits, device.depthBits);
    EXPECT_TRUE(pfd.dwFlags & PFD_DRAW_TO_WINDOW);
    EXPECT_TRUE(pfd.dwFlags & PFD_SUPPORT_OPENGL);
    EXPECT_TRUE(pfd.dwFlags & PFD_DOUBLEBUFFER);
    EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(pfd.cStencilBits, 0) << "no stencil buffer is asked for";
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_TRUE(doubleBuffered);
#endif
  }
}

TEST(GLDevice, AspectAndViewportComeFromTheClientArea) {
  struct Case {
    std::int32_t width, height;
    float aspect;
  };
  // A client area without height (a minimised or collapsed window) keeps
  // the square aspect instead of an infinite or undefined one.
  const Case cases[] = {{64, 32, 2.0f}, {30, 60, 0.5f}, {50, 50, 1.0f}, {64, 0, 1.0f}, {0, 0, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    TestSurface target;
    ASSERT_TRUE(target.Make(c.width, c.height));
    GLDevice device;
    ASSERT_EQ(target.Attach(device), kSuccess);
    // Exact comparison works because 2, 0.5 and 1 have exact float values.
    EXPECT_EQ(device.aspect, c.aspect);
    EXPECT_EQ(device.viewport[0], 0);
    EXPECT_EQ(device.viewport[1], 0);
    EXPECT_EQ(device.viewport[2], c.width);
    // The viewport keeps the real height, even 0; only the aspect falls back to 1.
    EXPECT_EQ(device.viewport[3], c.height);
    GLint viewport[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], c.width);
    EXPECT_EQ(viewport[3], c.height);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // A division by a zero height would put infinities or NaNs into the matrix, and they would
    // spread to all that is drawn with it.
    for (float v : projection) EXPECT_TRUE(std::isfinite(v));
    // Element 5 is the cotangent and element 0 the cotangent over the aspect, so their quotient is
    // the aspect that went into the matrix.
    EXPECT_NEAR(projection[5] / projection[0], c.aspect, 1e-5);
  }
}

TEST(GLDevice, SetClearColorTakesEachByteOver255) {
  TestSurface target;
  ASSERT_TRUE(target.Make(8, 8));
  GLDevice device;
  ASSERT_EQ(target.Attach(device), kSuccess);
  struct Case {
    std::uint32_t rgba;
    float r, g, b, a;
  };
  // The expected values are bytes times this factor, so its exact float bits are checked first.
  // The memcpy reads the bits without breaking the aliasing rules.
  const float unit = 1.0f / 255.0f;
  std::uint32_t bits;
  std::memcpy(&bits, &unit, 4);
  EXPECT_EQ(bits, 0x3B808081u);
  // Red is the top byte and alpha the lowest. 0xFF800040 gives red 1, green 128/255 or about
  // 0.502, blue 0 and alpha 64/255 or about 0.251.
  const Case cases[] = {
      {0x000000FFu, 0.0f, 0.0f, 0.0f, 1.0f},
      {0xFF800040u, 1.0f, 128.0f * unit, 0.0f, 64.0f * unit},
      {0x12345678u, 0x12 * unit, 0x34 * unit, 0x56 * unit, 0x78 * unit},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(device.SetClearColor(c.rgba), kSuccess);
    EXPECT_EQ(device.clearColor, c.rgba);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // Allows a few units in the last place, as dividing by 255 and multiplying by its rounded
    // inverse can round differently.
    EXPECT_FLOAT_EQ(clear[0], c.r);
    EXPECT_FLOAT_EQ(clear[1], c.g);
    EXPECT_FLOAT_EQ(clear[2], c.b);
    EXPECT_FLOAT_EQ(clear[3], c.a);
  }
  // Setting the OpenGL clear colour directly leaves the field alone.
  glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  EXPECT_EQ(device.clearColor, 0x12345678u);

  // Without a context the colour is still recorded and the call succeeds, unlike Clear, which
  // fails when detached.
  GLDevice detached;
  EXPECT_EQ(detached.SetClearColor(0x11223344u), kSuccess);
  EXPECT_EQ(detached.clearColor, 0x11223344u);
}

// Starts from -1, outside the 0 to 1 range of depth values, so a read that failed cannot look like
// a valid depth.
float ReadDepth(int x, int y) {
  GLfloat depth = -1.0f;
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  return depth;
}

// A green square over the whole window at depth 0.5.
void DrawSquareAtMidDepth() {
  UseWindowCoordinates(16, 16);
  // OpenGL writes depth only while the depth test is enabled. With the comparison at always, the
  // square lands whatever depth the last round left.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glColor3f(0.0f, 1.0f, 0.0f);
  glBegin(GL_QUADS);
  glVertex3f(0, 0, 0);
  glVertex3f(16, 0, 0);
  glVertex3f(16, 16, 0);
  glVertex3f(0, 16, 0);
  glEnd();
}

TEST(GLDevice, ClearUsesTheMaskOfItsFlags) {
  TestSurface target;
  ASSERT_TRUE(target.Make(16, 16));
  GLDevice device;
  ASSERT_EQ(target.Attach(device), kSuccess);
  const Rgb green{0, 255, 0};
  const Rgb blue{0, 0, 255};
  device.SetClearColor(0x0000FFFFu);
  // The far end of the range, clearly apart from the 0.5 of the square, so a cleared depth and a
  // kept one cannot be confused.
  glClearDepth(1.0);

  struct Case {
    bool color, depth;
    Rgb pixel;
    float depthValue;
  };
  // The flags in all four combinations, each with the pixel and depth it must leave: blue and 1.0
  // where cleared, green and 0.5 where kept.
  const Case cases[] = {
      {true, true, blue, 1.0f},
      {true, false, blue, 0.5f},
      {false, true, green, 1.0f},
      {false, false, green, 0.5f},  // an empty mask clears nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "colour " << c.color << ", depth " << c.depth);
    // Drawn anew each round, so both buffers hold known values before the clear; the two
    // assertions make sure of it.
    DrawSquareAtMidDepth();
    ASSERT_EQ(ReadPixel(8, 8), green);
    ASSERT_NEAR(ReadDepth(8, 8), 0.5f, 1e-3);
    EXPECT_EQ(device.Clear(c.color, c.depth), kSuccess);
    EXPECT_EQ(ReadPixel(8, 8), c.pixel);
    EXPECT_NEAR(ReadDepth(8, 8), c.depthValue, 1e-3);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  GLDevice detached;
  // Detached, Clear fails whatever its flags are, even with the empty mask that succeeds on an
  // attached device.
  EXPECT_EQ(detached.Clear(true, true), kFail);
  EXPECT_EQ(detached.Clear(false, false), kFail);
  // The first device's context is still current and its last round cleared nothing, so the green
  // square must still be there.
  EXPECT_EQ(ReadPixel(8, 8), green) << "a detached device reaches no context";
}

TEST(GLDevice, SwapShowsWhatWasDrawn) {
  TestSurface target;
  ASSERT_TRUE(target.Make(16, 16));
  GLDevice device;
  ASSERT_EQ(target.Attach(device), kSuccess);
  device.SetClearColor(0xFF0000FFu);
  device.Clear(true, true);
  EXPECT_EQ(device.Swap(), kSuccess);
  // FrontPixel looks at what was presented, which is why it is read only after Swap.
  EXPECT_EQ(FrontPixel(target, 3, 5), (Rgb{255, 0, 0}));
#ifdef _WIN32
  // Double-buffered: drawing goes to the back buffer until the next swap.
  device.SetClearColor(0x00FF00FFu);
  device.Clear(true, true);
  EXPECT_EQ(FrontPixel(target, 3, 5), (Rgb{255, 0, 0}));
  EXPECT_EQ(device.Swap(), kSuccess);
  EXPECT_EQ(FrontPixel(target, 3, 5), (Rgb{0, 255, 0}));
#endif
  GLDevice detached;
  // Swapping without a context counts as success, in contrast to Clear.
  EXPECT_EQ(detached.Swap(), kSuccess);
}

// Asking for 4 samples gives a multisampled format where the window system
// offers one (under Wine: WGL_ARB_multisample if the X server's GLX has
// such visuals) and else the classic format, silently. A white triangle on
// black then has grey pixels along its slanted edge exactly when samples
// were obtained.
TEST(GLDevice, AskingForSamplesGivesThemOrTheClassicFormat) {
  TestSurface target;
  ASSERT_TRUE(target.Make(32, 32));
  GLDevice device;
  // Must be set before Attach: the sample count belongs to the pixel format, which is chosen when
  // the context is created.
  device.samplesWanted = 4;
  ASSERT_EQ(target.Attach(device), kSuccess);
  // One sample stands for the classic format. Otherwise at least two, and not more than the four
  // asked for.
  ASSERT_TRUE(device.samples == 1 || (device.samples >= 2 && device.samples <= 4)) << device.samples;
  EXPECT_GT(device.depthBits, 0);
  // Puts the count into the test report, so it can be told which of the two outcomes a given run
  // exercised.
  RecordProperty("samples", device.samples);
  device.SetClearColor(0x000000FFu);
  device.Clear(true, true);
  UseWindowCoordinates(32, 32);
  glColor3f(1.0f, 1.0f, 1.0f);
  // None of the three edges is horizontal or vertical, so each crosses many pixels that are only
  // partly covered.
  glBegin(GL_TRIANGLES);
  glVertex2f(2.0f, 2.0f);
  glVertex2f(30.0f, 5.0f);
  glVertex2f(7.0f, 29.0f);
  glEnd();
  device.Swap();
  int grey = 0, white = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Read from the presented image after the swap, when several samples have been merged into
      // one colour per pixel.
      const Rgb c = FrontPixel(target, x, y);
      if (c.r == 255) ++white;
      if (c.r > 0 && c.r < 255) ++grey;
    }
  }
  // The triangle covers (28 * 27 - 3 * 5) / 2 = 370.5 pixels, so 100 is a loose floor that only
  // shows it was drawn at all.
  EXPECT_GT(white, 100);
  if (device.samples > 1) {
    EXPECT_GT(grey, 10);
  } else {
    // With one sample a pixel is either inside or outside, so no shade between black and white may
    // appear.
    EXPECT_EQ(grey, 0);
  }
  // Releasing puts the sample count back to 1, even where several had been obtained.
  device.CreateContext(nullptr, 0);
  EXPECT_EQ(device.samples, 1);
}

// The render state the snowfall sets through the device, as OpenGL holds it.
TEST(GLDevice, RenderStateIsTheFixedFunctionState) {
  TestSurface target;
  ASSERT_TRUE(target.Make(40, 30));
  GLDevice device;
  ASSERT_EQ(target.Attach(device), kSuccess);
  auto enabled = [](GLenum cap) { return glIsEnabled(cap) == GL_TRUE; };
  auto integer = [](GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
  };

  // Both modes weight the source by its alpha. Additive keeps the destination whole, alpha mode
  // scales it by one minus that alpha.
  const struct {
    BlendMode mode;
    bool on;
    GLint source, destination;
  } blends[] = {{BlendMode::Additive, true, GL_SRC_ALPHA, GL_ONE},
                {BlendMode::Alpha, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}};
  for (const auto& b : blends) {
    device.SetBlend(b.mode);
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC), b.source);
    EXPECT_EQ(integer(GL_BLEND_DST), b.destination);
  }
  device.SetBlend(BlendMode::Off);
  EXPECT_FALSE(enabled(GL_BLEND));

  // Off comes first because creation leaves lighting and depth test on; the first round then
  // really changes them and the second proves they come back.
  for (bool on : {false, true}) {
    device.SetLighting(on);
    device.SetDepthTest(on);
    device.SetCulling(on);
    EXPECT_EQ(enabled(GL_LIGHTING), on);
    EXPECT_EQ(enabled(GL_DEPTH_TEST), on);
    EXPECT_EQ(enabled(GL_CULL_FACE), on);
  }
  // Culling drops back faces, so the winding of a mesh decides whether it is visible while culling
  // is on.
  EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);

  GLint env = 0;
  device.SetTextureMode(TextureMode::Modulate);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  EXPECT_EQ(env, GL_MODULATE);
  device.SetTextureMode(TextureMode::Decal);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  EXPECT_EQ(env, GL_DECAL);

  float colour[4];
  device.SetColor(0.25f, 0.5f, 0.75f, 1.0f);
  glGetFloatv(GL_CURRENT_COLOR, colour);
  // These values are exact in binary and can be compared with ==.
  EXPECT_EQ(colour[0], 0.25f);
  EXPECT_EQ(colour[2], 0.75f);

  // The projection goes to OpenGL's projection matrix and is kept; the
  // modelview matrix stays the current one for LoadMatrix.
  const Mat4 ortho = Mat4::Ortho(0.0f, 40.0f, 0.0f, 30.0f, -1.0f, 1.0f);
  device.SetProjection(ortho);
  float held[16];
  glGetFloatv(GL_PROJECTION_MATRIX, held);
  // Compared bit by bit, as loading a matrix involves no arithmetic. The second comparison checks
  // the copy the device hands back.
  EXPECT_EQ(std::memcmp(held, ortho.m, sizeof(held)), 0);
  EXPECT_EQ(std::memcmp(device.Projection().m, ortho.m, sizeof(held)), 0);
  EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);

  // The float clear colour leaves the packed one as it was.
  device.SetClearColor(0.5f, 0.25f, 0.0f, 1.0f);
  float clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 0.5f);
  EXPECT_EQ(clear[1], 0.25f);
  EXPECT_EQ(device.clearColor, 0x000000FFu);

  // Viewport and scissor: a clear reaches only the scissor's pixels.
  std::int32_t shown[4];
  device.ViewportInForce(shown);
  EXPECT_EQ(shown[2], 40);
  EXPECT_EQ(shown[3], 30);
  // Smaller than the window and off its corner, so all four numbers differ from those recorded at
  // creation.
  device.SetViewport(10, 5, 20, 15);
  device.ViewportInForce(shown);
  EXPECT_EQ(shown[0], 10);
  EXPECT_EQ(shown[1], 5);
  EXPECT_EQ(shown[2], 20);
  EXPECT_EQ(shown[3], 15);
  device.SetClearColor(0x000000FFu);
  // glClear is not limited by the viewport, so this blackens the whole window although the
  // viewport is now 20 x 15.
  device.Clear(true, true);
  // Pixels 0 to 9 in both directions. (5, 5) is inside and turns white although it lies outside
  // the viewport; (15, 15) is outside and stays black.
  device.SetScissor(0, 0, 10, 10);
  EXPECT_TRUE(enabled(GL_SCISSOR_TEST));
  device.SetClearColor(0xFFFFFFFFu);
  device.Clear(true, true);
  device.ClearScissor();
  EXPECT_FALSE(enabled(GL_SCISSOR_TEST));
  EXPECT_EQ(ReadPixel(5, 5), (Rgb{255, 255, 255}));
  EXPECT_EQ(ReadPixel(15, 15), (Rgb{0, 0, 0}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Detached: the viewport recorded at creation.
  device.CreateContext(nullptr, 0);
  // Reports 40 x 30, not the 20 x 15 set since: without a context the device falls back to its own
  // record.
  device.ViewportInForce(shown);
  EXPECT_EQ(shown[2], 40);
  EXPECT_EQ(shown[3], 30);
}

// An upload is what makes a texture ready; dirty makes it not ready again.
TEST(GLDevice, ATextureIsReadyOnceUploaded) {
  TestSurface target;
  ASSERT_TRUE(target.Make(8, 8));
  GLDevice device;
  ASSERT_EQ(target.Attach(device), kSuccess);
  Texture t;
  ASSERT_TRUE(test_texture::Fill(t, 2, 2, 3, 0x80));
  // Having pixels is not enough; the texture has not reached OpenGL yet.
  EXPECT_FALSE(device.TextureReady(t));
  ASSERT_EQ(device.BindTexture(&t), kSuccess);
  EXPECT_TRUE(device.TextureReady(t));
  t.dirty = true;
  // The old texture object still exists, but it no longer counts because the next bind will
  // replace it.
  EXPECT_FALSE(device.TextureReady(t));
}

TEST(GLDevice, SphereMapSwitchesGenerationAndKeepsTheMode) {
  TestSurface target;
  ASSERT_TRUE(target.Make(8, 8));
  GLDevice device;
  ASSERT_EQ(target.Attach(device), kSuccess);
  EXPECT_EQ(device.EnableSphereMap(), kSuccess);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_T));
  for (GLenum coord : {GL_S, GL_T}) {
    GLint mode = 0;
    glGetTexGeniv(coord, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_SPHERE_MAP);
  }
  // Sphere mapping yields only s and t, so generation for r has to stay off.
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_R));
  EXPECT_EQ(device.DisableSphereMap(), kSuccess);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
  // Disabling turns generation off but leaves its mode, so the coordinates still hold
  // GL_SPHERE_MAP.
  for (GLenum coord : {GL_S, GL_T}) {
    GLint mode = 0;
    glGetTexGeniv(coord, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_SPHERE_MAP);
  }
}

TEST(GLDevice, ReleaseDetachesAndIsHarmlessWhenDetached) {
  TestSurface target;
  ASSERT_TRUE(target.Make(8, 8));
  {
    // The inner scope makes the destructor run while the surface still exists, after two explicit
    // releases.
    GLDevice device;
    ASSERT_EQ(target.Attach(device), kSuccess);
    ASSERT_TRUE(HasCurrentContext());
    // A null window means release. The depth bits do not matter then: 32 here and 0 below both
    // succeed.
    EXPECT_EQ(device.CreateContext(nullptr, 32), kSuccess);
    EXPECT_EQ(device.window, nullptr);
    EXPECT_EQ(device.deviceContext, nullptr);
    EXPECT_EQ(device.glContext, nullptr);
    EXPECT_FALSE(HasCurrentContext());
    EXPECT_EQ(device.Clear(true, true), kFail);
    // Released again, and again by the destructor.
    EXPECT_EQ(device.CreateContext(nullptr, 0), kSuccess);
  }

  // A device that was never attached, released and destroyed, must not take
  // away the context another device has made current.
  TestSurface other;
  ASSERT_TRUE(other.Make(8, 8));
  GLDevice drawing;
  ASSERT_EQ(other.Attach(drawing), kSuccess);
  {
    GLDevice idle;
    EXPECT_EQ(idle.CreateContext(nullptr, 32), kSuccess);
  }
  EXPECT_TRUE(HasCurrentContext());
  // A current context alone could still be unusable, so the device also clears and the pixel is
  // read back.
  drawing.SetClearColor(0x00FF00FFu);
  EXPECT_EQ(drawing.Clear(true, false), kSuccess);
  EXPECT_EQ(ReadPixel(2, 2), (Rgb{0, 255, 0}));
}

TEST(GLDevice, ReleasingOneDeviceLeavesAnotherDevicesContextCurrent) {
  TestSurface first;
  TestSurface second;
  ASSERT_TRUE(first.Make(8, 8));
  ASSERT_TRUE(second.Make(8, 8));
  GLDevice a;
  GLDevice b;
  ASSERT_EQ(first.Attach(a), kSuccess);
  ASSERT_EQ(second.Attach(b), kSuccess);  // now b's context is current
  // The context of a is not the current one at this point. Its release must not simply unset
  // whatever is current, or b would lose its context.
  EXPECT_EQ(a.CreateContext(nullptr, 0), kSuccess);
  EXPECT_TRUE(HasCurrentContext());
  b.SetClearColor(0xFFFF00FFu);
  EXPECT_EQ(b.Clear(true, false), kSuccess);
  EXPECT_EQ(ReadPixel(1, 1), (Rgb{255, 255, 0}));
}

TEST(GLDevice, CreatingAgainReplacesTheContext) {
  TestSurface target;
  ASSERT_TRUE(target.Make(20, 10));
  GLDevice device;
  ASSERT_EQ(target.Attach(device), kSuccess);
  // Attaching again without a release in between: creation has to let go of the old context before
  // it takes the same surface again.
  ASSERT_EQ(target.Attach(device), kSuccess);
  EXPECT_EQ(device.window, target.Window());
  EXPECT_EQ(device.aspect, 2.0f);
  device.SetClearColor(0x0000FFFFu);
  EXPECT_EQ(device.Clear(true, false), kSuccess);
  EXPECT_EQ(ReadPixel(4, 4), (Rgb{0, 0, 255}));
}

TEST(GLDevice, FailedCreationLeavesTheDeviceDetached) {
  TestSurface target;
  GLDevice device;
  device.UseContextKind(target.Kind());
  // Whichever step the window system refuses, it is a failure.
  EXPECT_TRUE(Failed(device.CreateContext(target.DeadWindow(), 32)));
  EXPECT_EQ(device.window, nullptr);
  EXPECT_EQ(device.deviceContext, nullptr);
  EXPECT_EQ(device.glContext, nullptr);
  EXPECT_EQ(device.depthBits, 0);
  EXPECT_EQ(device.aspect, 1.0f);
  EXPECT_EQ(device.Clear(true, true), kFail);
}

TEST(GLDevice, ContextKindCannotChangeWhileAttached) {
  TestSurface target;
  ASSERT_TRUE(target.Make(8, 8));
  GLDevice device;
  ASSERT_EQ(target.Attach(device), kSuccess);
  EXPECT_EQ(device.UseContextKind(nullptr), kFail);
  EXPECT_EQ(device.ContextKind(), target.Kind());
  device.CreateContext(nullptr, 0);
  EXPECT_EQ(device.UseContextKind(nullptr), kSuccess);
  // Without a kind there is no way to make a context.
  EXPECT_EQ(device.CreateContext(target.Window(), 32), kFail);
  EXPECT_EQ(device.window, nullptr);
}

#ifndef _WIN32
TEST(OffscreenSurface, RefusesSizesItCannotHold) {
  render::OffscreenSurface surface;
  EXPECT_EQ(surface.Resize(-1, 4), kInvalidArg);
  EXPECT_EQ(surface.Resize(4, render::kMaxOffscreenSide + 1), kInvalidArg);
  EXPECT_EQ(surface.pixels, nullptr);
  ASSERT_EQ(surface.Resize(3, 0), kSuccess);
  EXPECT_EQ(surface.BufferWidth(), 3);
  EXPECT_EQ(surface.BufferHeight(), 1);

  // The buffer cannot move under a context that draws into it.
  GLDevice device;
  device.UseContextKind(&render::OSMesaKind());
  ASSERT_EQ(device.CreateContext(&surface, 16), kSuccess);
  EXPECT_EQ(surface.Resize(8, 8), kFail);
  EXPECT_EQ(surface.width, 3);
  device.CreateContext(nullptr, 0);
  EXPECT_EQ(surface.Resize(8, 8), kSuccess);
  // One surface takes one context at a time.
  ASSERT_EQ(device.CreateContext(&surface, 16), kSuccess);
  GLDevice second;
  second.UseContextKind(&render::OSMesaKind());
  EXPECT_EQ(second.CreateContext(&surface, 16), kNoWindow);
}
#endif

}  // namespace
