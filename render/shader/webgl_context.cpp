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

void* LookUp(const char* name) {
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
    if (emscripten_get_canvas_element_size(static_cast<WebCanvas*>(window)->selector, &w, &h) !=
        EMSCRIPTEN_RESULT_SUCCESS) {
      w = h = 0;
    }
    width = w;
    height = h;
  }

  void Swap(void* window, void*) override {
    std::int32_t w = 0, h = 0;
    ClientSize(window, w, h);
    if (w != shownWidth || h != shownHeight) {
      shownWidth = w;
      shownHeight = h;
      glViewport(0, 0, w, h);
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
    const char* selector = static_cast<WebCanvas*>(window)->selector;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.depth = depthBits > 0 ? EM_TRUE : EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = antialias ? EM_TRUE : EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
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
