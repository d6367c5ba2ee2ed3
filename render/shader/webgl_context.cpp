#include "render/shader/webgl_context.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <cstdint>
#include <cstring>

#include "render/renderer_rule.h"
#include "render/shader/es2_api.h"

namespace render {

namespace {

struct Entry {
  const char* name;
  void* address;
};

#define FROSTEL_WEBGL_ENTRY(ret, name, params) {"gl" #name, reinterpret_cast<void*>(&gl##name)},
const Entry kEntries[] = {FROSTEL_ES2_FUNCTIONS(FROSTEL_WEBGL_ENTRY)};
#undef FROSTEL_WEBGL_ENTRY

// On a transparent canvas, additive drawing (the sprite flakes) keeps the
// alpha it finds, so that a flake's black surround stays transparent and
// its colour adds to the page under the canvas; what is drawn without
// blending (the solid flakes) is opaque.
bool additiveKeepsAlpha = false;

void BlendFuncOfCanvas(GLenum source, GLenum destination) {
  if (additiveKeepsAlpha && destination == GL_ONE) {
    glBlendFuncSeparate(source, destination, GL_ZERO, GL_ONE);
  } else {
    glBlendFunc(source, destination);
  }
}

// glBufferData without garbage: WebGL 1 takes the data as a view of the
// heap, which emscripten's glBufferData makes anew on every call (a few
// dozen a frame, for the collector to sweep). The views are kept by address
// and size, and made again only when the heap has grown or an address comes
// with another size; the shader device uploads its arrays whole so that
// their sizes stay the same from frame to frame.
EM_JS(void, BufferDataFromHeap, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), {
  if (!data) {
    GLctx.bufferData(target, size, usage);
    return;
  }
  var views = Module.frostelUploadViews || (Module.frostelUploadViews = new Map());
  var view = views.get(data);
  if (!view || view.buffer != HEAPU8.buffer || view.length != size) {
    if (views.size >= 64) views.clear();
    view = HEAPU8.subarray(data, data + size);
    views.set(data, view);
  }
  GLctx.bufferData(target, view, usage);
});

// Numbers handed from wasm to JavaScript that are not small integers are
// boxed, a few bytes of garbage each: the colour and fog uniforms (three
// glUniform4f a draw) go through memory instead, which emscripten's
// glUniform4fv copies into a view it keeps.
void Uniform4fThroughHeap(GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3) {
  static GLfloat values[4];
  values[0] = v0;
  values[1] = v1;
  values[2] = v2;
  values[3] = v3;
  glUniform4fv(location, 1, values);
}

// The depth range (a new one every frame, from a handful of slices) the
// same way: each pair of values gets a numbered call bound to it once for
// each context, whose bound numbers are boxed already, so that setting a
// range again makes no new number. Values beyond the table go to WebGL as
// they are.
constexpr int kKeptDepthRanges = 32;
GLfloat keptDepthRanges[kKeptDepthRanges][2];
int keptDepthRangeCount = 0;

EM_JS(void, DepthRangeBound, (int index, const GLfloat* values), {
  var calls = Module.frostelDepthRanges;
  if (!calls || Module.frostelDepthRangesOf != GLctx) {
    calls = Module.frostelDepthRanges = [];
    Module.frostelDepthRangesOf = GLctx;
  }
  var call = calls[index];
  if (!call) call = calls[index] = GLctx.depthRange.bind(GLctx, HEAPF32[values >> 2], HEAPF32[(values >> 2) + 1]);
  call();
});

void DepthRangeKept(GLfloat nearValue, GLfloat farValue) {
  int index = 0;
  while (index < keptDepthRangeCount &&
         !(keptDepthRanges[index][0] == nearValue && keptDepthRanges[index][1] == farValue)) {
    ++index;
  }
  if (index == keptDepthRangeCount) {
    if (index == kKeptDepthRanges || nearValue != nearValue || farValue != farValue) {
      glDepthRangef(nearValue, farValue);
      return;
    }
    keptDepthRanges[index][0] = nearValue;
    keptDepthRanges[index][1] = farValue;
    ++keptDepthRangeCount;
  }
  DepthRangeBound(index, keptDepthRanges[index]);
}

// The viewport kept where it is set, so that reading it back (every frame
// does) makes no new array as WebGL's getParameter does; read from WebGL
// once for each new context.
EM_JS(void, ViewportKept, (GLint x, GLint y, GLsizei width, GLsizei height), {
  GLctx.viewport(x, y, width, height);
  var kept = Module.frostelViewport || (Module.frostelViewport = new Int32Array(4));
  kept[0] = x;
  kept[1] = y;
  kept[2] = width;
  kept[3] = height;
  Module.frostelViewportOf = GLctx;
});

EM_JS(void, GetIntegervKept, (GLenum name, GLint* data), {
  if (name == 0x0BA2 /* GL_VIEWPORT */ && Module.frostelViewportOf == GLctx) {
    HEAP32.set(Module.frostelViewport, data >> 2);
    return;
  }
  _glGetIntegerv(name, data);
});

// The canvas's drawing-buffer size, its element found once (again when the
// page has put another in its place): emscripten's own look-up makes a new
// string of the selector on every call. 0 without such a canvas.
EM_JS(int, CanvasSize, (const char* selector, int* width, int* height), {
  var canvas = Module.frostelSizeCanvas;
  if (!canvas || !canvas.isConnected || Module.frostelSizeSelector != selector) {
    canvas = document.querySelector(UTF8ToString(selector));
    Module.frostelSizeCanvas = canvas;
    Module.frostelSizeSelector = selector;
  }
  if (!canvas) return 0;
  HEAP32[width >> 2] = canvas.width;
  HEAP32[height >> 2] = canvas.height;
  return 1;
});

void* LookUp(const char* name) {
  if (std::strcmp(name, "glBlendFunc") == 0) return reinterpret_cast<void*>(&BlendFuncOfCanvas);
  if (std::strcmp(name, "glBufferData") == 0) return reinterpret_cast<void*>(&BufferDataFromHeap);
  if (std::strcmp(name, "glViewport") == 0) return reinterpret_cast<void*>(&ViewportKept);
  if (std::strcmp(name, "glGetIntegerv") == 0) return reinterpret_cast<void*>(&GetIntegervKept);
  if (std::strcmp(name, "glUniform4f") == 0) return reinterpret_cast<void*>(&Uniform4fThroughHeap);
  if (std::strcmp(name, "glDepthRangef") == 0) return reinterpret_cast<void*>(&DepthRangeKept);
  for (const Entry& e : kEntries) {
    if (std::strcmp(e.name, name) == 0) return e.address;
  }
  return nullptr;
}

// The renderer and vendor a WebGL context of this browser names (the
// unmasked ones where the browser tells them), from a canvas of its own
// whose context is given up at once: a canvas keeps the attributes of its
// first context, so the page's must be asked for knowing the answer. 0 when
// the browser gives no WebGL context.
EM_JS(int, ProbeWebGLRenderer, (char* renderer, int rendererSize, char* vendor, int vendorSize), {
  try {
    var gl = document.createElement('canvas').getContext('webgl');
    if (!gl) return 0;
    var info = gl.getExtension('WEBGL_debug_renderer_info');
    var r = gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER);
    var v = gl.getParameter(info ? info.UNMASKED_VENDOR_WEBGL : gl.VENDOR);
    stringToUTF8(String(r || ''), renderer, rendererSize);
    stringToUTF8(String(v || ''), vendor, vendorSize);
    var lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return 1;
  } catch (e) {
    return 0;
  }
});

// The canvas size the viewport was last set for.
int shownWidth = -1;
int shownHeight = -1;

}  // namespace

class WebGLContextKind final : public GLContextKind {
 public:
  ResultCode Create(void* window, std::uint8_t depthBits, GLContextHandles& out) override {
    return Make(window, depthBits, false, out);
  }
  ResultCode CreateMultisampled(void* window, std::uint8_t depthBits, int, GLContextHandles& out) override {
    return Make(window, depthBits, true, out);
  }
  // Antialiasing only where the browser draws with a graphics card, not
  // with a software renderer (SwiftShader, llvmpipe).
  ResultCode CreateMultisampledIfAccelerated(void* window, std::uint8_t depthBits, int,
                                             GLContextHandles& out) override {
    char renderer[256] = {};
    char vendor[256] = {};
    const bool told = ProbeWebGLRenderer(renderer, sizeof(renderer), vendor, sizeof(vendor)) != 0;
    const bool software = !told || IsSoftwareRenderer(renderer, vendor, AcceleratedAnswer::Unknown);
    return Make(window, depthBits, !software, out);
  }

  void ClientSize(void* window, std::int32_t& width, std::int32_t& height) override {
    int w = 0, h = 0;
    if (!CanvasSize(static_cast<WebCanvas*>(window)->selector, &w, &h)) w = h = 0;
    width = w;
    height = h;
  }

  void Swap(void* window, void*) override {
    std::int32_t w = 0, h = 0;
    ClientSize(window, w, h);
    if (w != shownWidth || h != shownHeight) {
      shownWidth = w;
      shownHeight = h;
      ViewportKept(0, 0, w, h);
    }
  }

  void Release(void*, void*, void* glContext) override {
    const auto context = static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<std::intptr_t>(glContext));
    if (emscripten_webgl_get_current_context() == context) emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(context);
  }

  bool SetSwapInterval(void*, void*, int interval) override { return interval == 1; }

  ProcLoader EntryPoints() override { return LookUp; }

 private:
  static ResultCode Make(void* window, std::uint8_t depthBits, bool antialias, GLContextHandles& out) {
    const WebCanvas& canvas = *static_cast<WebCanvas*>(window);
    const char* selector = canvas.selector;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = canvas.transparent ? EM_TRUE : EM_FALSE;
    attributes.depth = depthBits > 0 ? EM_TRUE : EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = antialias ? EM_TRUE : EM_FALSE;
    attributes.premultipliedAlpha = canvas.transparent ? EM_TRUE : EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    attributes.enableExtensionsByDefault = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector, &attributes);
    if (context <= 0) return kNoContext;
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
      emscripten_webgl_destroy_context(context);
      return kNotCurrent;
    }
    // 32-bit indices, where the browser has them (the device narrows them
    // to 16 bits otherwise).
    emscripten_webgl_enable_extension(context, "OES_element_index_uint");
    GLint depth = 0, samples = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_SAMPLES, &samples);
    shownWidth = shownHeight = -1;
    additiveKeepsAlpha = canvas.transparent;
    out.deviceContext = window;
    out.glContext = reinterpret_cast<void*>(static_cast<std::intptr_t>(context));
    out.depthBits = depth;
    out.samples = samples > 1 ? samples : 1;
    return kSuccess;
  }
};

GLContextKind& WebGLKind() {
  static WebGLContextKind kind;
  return kind;
}

}  // namespace render
