#include "render/shader/webgl_context.h"

#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <cstdint>
#include <cstring>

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
    if (context <= 0) return kFail;
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
      emscripten_webgl_destroy_context(context);
      return kFail;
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
