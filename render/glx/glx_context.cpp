#include "render/glx/glx_context.h"

#include "render/glx/display_loss.h"

#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "render/renderer_rule.h"

namespace render {
namespace {

std::atomic<unsigned long> gX11Errors{0};

int CountX11Error(Display*, XErrorEvent*) {
  gX11Errors.fetch_add(1);
  return 0;
}

// Mesa unloads its GLX driver when the last display that used it is closed,
// and the driver keeps one-time allocations in statics of its own: once the
// module is gone LeakSanitizer reports them as leaks of an unknown module,
// and every new context would load and initialise the driver again. So
// whatever is loaded when a display of ours closes stays loaded.
int CollectModule(dl_phdr_info* info, std::size_t, void* names) {
  if (info->dlpi_name && info->dlpi_name[0]) static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
  return 0;
}

void KeepLoadedModules() {
  std::vector<std::string> names;
  dl_iterate_phdr(CollectModule, &names);  // no dlopen while it holds the loader's lock
  for (const std::string& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

// What one context holds. `drawable` is the given window or, when its visual
// cannot carry the context, a child window of ours covering it.
struct GlxState {
  Display* display = nullptr;
  Window target = 0;
  Window drawable = 0;
  Window child = 0;
  Colormap colormap = 0;
  GLXContext context = nullptr;
  XVisualInfo* visual = nullptr;
  // The client size the viewport was last set for.
  int width = 0;
  int height = 0;
};

int Config(Display* display, XVisualInfo* visual, int attribute) {
  int value = 0;
  if (glXGetConfig(display, visual, attribute, &value) != 0) return 0;
  return value;
}

// A visual the context can draw with: OpenGL, RGBA, double-buffered, main
// plane, mono, and a depth buffer when one is asked for.
bool Usable(Display* display, XVisualInfo* visual, std::uint8_t depthBits) {
  return Config(display, visual, GLX_USE_GL) && Config(display, visual, GLX_RGBA) &&
         Config(display, visual, GLX_DOUBLEBUFFER) && Config(display, visual, GLX_LEVEL) == 0 &&
         !Config(display, visual, GLX_STEREO) && (depthBits == 0 || Config(display, visual, GLX_DEPTH_SIZE) > 0);
}

XVisualInfo* VisualOfWindow(Display* display, const XWindowAttributes& attributes) {
  XVisualInfo wanted{};
  wanted.visualid = XVisualIDFromVisual(attributes.visual);
  wanted.screen = XScreenNumberOfScreen(attributes.screen);
  int count = 0;
  return XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &wanted, &count);
}

// The best double-buffered RGBA visual of the screen with at least the depth
// bits asked for, or with fewer when the screen has none that deep.
XVisualInfo* ChooseVisual(Display* display, int screen, std::uint8_t depthBits) {
  const int tries[] = {depthBits, 24, 16, 1, 0};
  for (int depth : tries) {
    if (depth > depthBits) continue;
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, depth, None};
    XVisualInfo* visual = glXChooseVisual(display, screen, attributes);
    if (visual) return visual;
  }
  return nullptr;
}

// Whether `name` is one of the space-separated names in `list`.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
    const bool startsWord = at == list || at[-1] == ' ';
    const bool endsWord = at[length] == ' ' || at[length] == '\0';
    if (startsWord && endsWord) return true;
  }
  return false;
}

template <typename Proc>
Proc GlxProc(const char* name) {
  const auto address = glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
  Proc proc = nullptr;
  static_assert(sizeof(proc) == sizeof(address), "function pointers of one size");
  std::memcpy(&proc, &address, sizeof(proc));
  return proc;
}

// GLX_MESA_query_renderer on `display`'s `screen`; false without it.
bool QueryRenderer(Display* display, int screen, RendererFacts& out) {
  if (!HasExtension(glXQueryExtensionsString(display, screen), "GLX_MESA_query_renderer")) return false;
  using StringProc = const char* (*)(Display*, int, int, int);
  using IntegerProc = Bool (*)(Display*, int, int, int, unsigned*);
  const auto queryString = GlxProc<StringProc>("glXQueryRendererStringMESA");
  const auto queryInteger = GlxProc<IntegerProc>("glXQueryRendererIntegerMESA");
  if (!queryString || !queryInteger) return false;
  const char* device = queryString(display, screen, 0, GLX_RENDERER_DEVICE_ID_MESA);
  const char* vendor = queryString(display, screen, 0, GLX_RENDERER_VENDOR_ID_MESA);
  unsigned accelerated = 0;
  const bool answered = queryInteger(display, screen, 0, GLX_RENDERER_ACCELERATED_MESA, &accelerated);
  out.renderer = device ? device : "";
  out.vendor = vendor ? vendor : "";
  out.accelerated =
      !answered ? AcceleratedAnswer::Unknown : (accelerated ? AcceleratedAnswer::Yes : AcceleratedAnswer::No);
  return true;
}

void Destroy(GlxState* state) {
  if (!state) return;
  Display* display = state->display;
  if (display && DisplayLost()) {
    // The server is gone, and with it everything these name; any X request
    // now only makes Xlib complain.
    if (state->visual) XFree(state->visual);
    CloseDisplay(display);
  } else if (display) {
    if (state->context) {
      if (glXGetCurrentContext() == state->context) glXMakeCurrent(display, None, nullptr);
      glXDestroyContext(display, state->context);
    }
    if (state->child) XDestroyWindow(display, state->child);
    if (state->colormap) XFreeColormap(display, state->colormap);
    if (state->visual) XFree(state->visual);
    KeepLoadedModules();
    // Also ends the event selection this connection made on the window.
    CloseDisplay(display);
  }
  delete state;
}

}  // namespace

void IgnoreX11Errors() {
  static std::once_flag installed;
  std::call_once(installed, [] { XSetErrorHandler(CountX11Error); });
}

unsigned long X11ErrorCount() { return gX11Errors.load(); }

bool QueryGlxRenderer(const char* displayName, RendererFacts& out) {
  IgnoreX11Errors();
  Display* display = XOpenDisplay(displayName);
  if (!display) return false;
  WatchDisplayLoss(display);
  const bool known = QueryRenderer(display, DefaultScreen(display), out);
  KeepLoadedModules();
  CloseDisplay(display);
  return known;
}

// A visual like the window's own `like` (double-buffered RGBA of the same
// colour depth and alpha, the same depth buffer) without a stencil buffer,
// sample buffers or an accumulation buffer; null when the screen has none.
// (glXChooseVisual takes the stencil size only as a minimum.)
XVisualInfo* VisualWithoutStencil(Display* display, const XVisualInfo& like) {
  XVisualInfo wanted{};
  wanted.screen = like.screen;
  wanted.depth = like.depth;
  wanted.c_class = like.c_class;
  int count = 0;
  XVisualInfo* all = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &count);
  if (!all) return nullptr;
  const int depthBits = Config(display, const_cast<XVisualInfo*>(&like), GLX_DEPTH_SIZE);
  const int alphaBits = Config(display, const_cast<XVisualInfo*>(&like), GLX_ALPHA_SIZE);
  XVisualInfo* found = nullptr;
  for (int i = 0; i < count && !found; ++i) {
    XVisualInfo* v = &all[i];
    if (Usable(display, v, 1) && Config(display, v, GLX_DEPTH_SIZE) == depthBits &&
        Config(display, v, GLX_STENCIL_SIZE) == 0 && Config(display, v, GLX_ALPHA_SIZE) == alphaBits &&
        Config(display, v, GLX_SAMPLE_BUFFERS_ARB) == 0 && Config(display, v, GLX_ACCUM_RED_SIZE) == 0) {
      int one = 0;
      XVisualInfo single{};
      single.visualid = v->visualid;
      single.screen = v->screen;
      found = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &single, &one);
    }
  }
  XFree(all);
  return found;
}

// A double-buffered RGBA visual with sample buffers of `samples` samples (or
// the most below it, down to 2) where the server has GLX_ARB_multisample;
// null otherwise.
XVisualInfo* ChooseMultisampledVisual(Display* display, int screen, std::uint8_t depthBits, int samples) {
  if (!HasExtension(glXQueryExtensionsString(display, screen), "GLX_ARB_multisample")) return nullptr;
  for (int n = samples; n >= 2; n /= 2) {
    // clang-format off
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, depthBits > 24 ? 24 : depthBits,
                        GLX_STENCIL_SIZE, 0, GLX_SAMPLE_BUFFERS_ARB, 1, GLX_SAMPLES_ARB, n, None};
    // clang-format on
    XVisualInfo* visual = glXChooseVisual(display, screen, attributes);
    if (visual && Config(display, visual, GLX_SAMPLE_BUFFERS_ARB) > 0) return visual;
    if (visual) XFree(visual);
  }
  return nullptr;
}

class GlxContextKind final : public GLContextKind {
 public:
  ResultCode Create(void* window, std::uint8_t depthBits, GLContextHandles& out) override {
    return CreateWith(window, depthBits, 0, false, out);
  }

  ResultCode CreateMultisampled(void* window, std::uint8_t depthBits, int samples, GLContextHandles& out) override {
    return CreateWithFallBack(window, depthBits, samples, false, out);
  }

  ResultCode CreateMultisampledIfAccelerated(void* window, std::uint8_t depthBits, int samples,
                                             GLContextHandles& out) override {
    return CreateWithFallBack(window, depthBits, samples, true, out);
  }

 private:
  ResultCode CreateWithFallBack(void* window, std::uint8_t depthBits, int samples, bool ifAccelerated,
                                GLContextHandles& out) {
    const ResultCode created = CreateWith(window, depthBits, samples, ifAccelerated, out);
    // A multisampled visual that would not take: the classic way.
    if (created != kSuccess && samples > 1) return CreateWith(window, depthBits, 0, false, out);
    return created;
  }

  // With `samples` above 1, draws through a multisampled visual where the
  // server offers one: the window's own when it is one, else a child window
  // of ours with it. `ifAccelerated`: only where the renderer is; where the
  // server cannot tell before a context exists, the classic context is made
  // first and its own strings decide.
  ResultCode CreateWith(void* window, std::uint8_t depthBits, int samples, bool ifAccelerated, GLContextHandles& out) {
    auto* target = static_cast<X11Window*>(window);
    if (!target->window || target->bound_) return kNoWindow;
    IgnoreX11Errors();
    const int wantedSamples = samples;

    auto* state = new (std::nothrow) GlxState;
    if (!state) return kOutOfMemory;
    state->display = XOpenDisplay(target->displayName);
    if (!state->display) {
      Destroy(state);
      return kNoDisplay;
    }
    WatchDisplayLoss(state->display);
    Display* display = state->display;
    state->target = static_cast<Window>(target->window);

    // Size changes arrive as ConfigureNotify from here on; selecting before
    // reading the size means none is missed in between.
    XSelectInput(display, state->target, StructureNotifyMask);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, state->target, &attributes)) {
      Destroy(state);
      return kNoWindow;
    }
    state->width = attributes.width;
    state->height = attributes.height;

    const int screen = XScreenNumberOfScreen(attributes.screen);
    bool decideFromContext = false;
    if (samples > 1 && ifAccelerated) {
      RendererFacts facts;
      if (!QueryRenderer(display, screen, facts)) {
        decideFromContext = true;
        samples = 0;
      } else if (facts.Software()) {
        samples = 0;
      }
    }

    state->visual = VisualOfWindow(display, attributes);
    XVisualInfo* withoutStencil = nullptr;
    if (samples <= 1 && target->mayChooseVisual && state->visual && Usable(display, state->visual, depthBits) &&
        Config(display, state->visual, GLX_STENCIL_SIZE) > 0) {
      withoutStencil = VisualWithoutStencil(display, *state->visual);
    }
    XVisualInfo* multisampled = samples > 1 ? ChooseMultisampledVisual(display, screen, depthBits, samples) : nullptr;
    if (withoutStencil) {
      XFree(state->visual);
      state->visual = withoutStencil;
      if (!MakeChild(state, attributes)) {
        Destroy(state);
        return kNoDrawable;
      }
    } else if (multisampled && state->visual && multisampled->visualid == state->visual->visualid) {
      XFree(multisampled);
      multisampled = nullptr;
      state->drawable = state->target;
    } else if (multisampled) {
      if (state->visual) XFree(state->visual);
      state->visual = multisampled;
      if (!MakeChild(state, attributes)) {
        Destroy(state);
        return kNoDrawable;
      }
    } else if (state->visual && Usable(display, state->visual, depthBits)) {
      state->drawable = state->target;
    } else {
      if (state->visual) XFree(state->visual);
      state->visual = ChooseVisual(display, screen, depthBits);
      if (!state->visual || !MakeChild(state, attributes)) {
        const ResultCode failed = state->visual ? kNoDrawable : kNoPixelFormat;
        Destroy(state);
        return failed;
      }
    }

    state->context = glXCreateContext(display, state->visual, nullptr, True);
    if (!state->context || !glXMakeCurrent(display, state->drawable, state->context)) {
      const ResultCode failed = state->context ? kNotCurrent : kNoContext;
      Destroy(state);
      return failed;
    }

    if (decideFromContext && !CurrentRendererFacts().Software()) {
      // Accelerated after all: again, with the samples.
      Destroy(state);
      return CreateWith(window, depthBits, wantedSamples, false, out);
    }

    target->bound_ = state;
    out.deviceContext = state;
    out.glContext = state->context;
    out.depthBits = Config(display, state->visual, GLX_DEPTH_SIZE);
    out.samples = Config(display, state->visual, GLX_SAMPLE_BUFFERS_ARB) > 0
                      ? Config(display, state->visual, GLX_SAMPLES_ARB)
                      : 1;
    if (out.samples < 1) out.samples = 1;
    return kSuccess;
  }

 public:
  void ClientSize(void* window, std::int32_t& width, std::int32_t& height) override {
    const auto* state = static_cast<const GlxState*>(static_cast<X11Window*>(window)->bound_);
    width = state ? state->width : 0;
    height = state ? state->height : 0;
  }

  void Swap(void*, void* deviceContext) override {
    auto* state = static_cast<GlxState*>(deviceContext);
    // No server to show it: the host is ending the run.
    if (!state || DisplayLost()) return;
    glXSwapBuffers(state->display, state->drawable);
    FollowSize(state);
  }

  bool SetSwapInterval(void*, void* deviceContext, int interval) override {
    auto* state = static_cast<GlxState*>(deviceContext);
    if (!state || interval < 0) return false;
    Display* display = state->display;
    const char* extensions = glXQueryExtensionsString(display, state->visual ? state->visual->screen : 0);
    if (HasExtension(extensions, "GLX_EXT_swap_control")) {
      using Proc = void (*)(Display*, GLXDrawable, int);
      if (auto proc = GlxProc<Proc>("glXSwapIntervalEXT")) {
        const unsigned long errors = X11ErrorCount();
        proc(display, state->drawable, interval);
        XSync(display, False);
        return X11ErrorCount() == errors;
      }
    }
    if (HasExtension(extensions, "GLX_MESA_swap_control")) {
      using Proc = int (*)(unsigned);
      if (auto proc = GlxProc<Proc>("glXSwapIntervalMESA")) return proc(static_cast<unsigned>(interval)) == 0;
    }
    // The SGI form takes no 0: it can only turn the interval on.
    if (interval > 0 && HasExtension(extensions, "GLX_SGI_swap_control")) {
      using Proc = int (*)(int);
      if (auto proc = GlxProc<Proc>("glXSwapIntervalSGI")) return proc(interval) == 0;
    }
    return false;
  }

  double RefreshRate(void*, void* deviceContext) override {
    // The RandR screen configuration's current rate; 0 without RandR or when
    // the server reports none.
    auto* state = static_cast<GlxState*>(deviceContext);
    if (!state) return 0.0;
    Display* display = state->display;
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return 0.0;
    XRRScreenConfiguration* config = XRRGetScreenInfo(display, state->target);
    if (!config) return 0.0;
    const short rate = XRRConfigCurrentRate(config);
    XRRFreeScreenConfigInfo(config);
    return rate > 0 ? static_cast<double>(rate) : 0.0;
  }

  void Release(void* window, void* deviceContext, void*) override {
    auto* target = static_cast<X11Window*>(window);
    if (target && target->bound_ == deviceContext) target->bound_ = nullptr;
    Destroy(static_cast<GlxState*>(deviceContext));
  }

 private:
  static bool MakeChild(GlxState* state, const XWindowAttributes& parent) {
    Display* display = state->display;
    state->colormap = XCreateColormap(display, state->target, state->visual->visual, AllocNone);
    XSetWindowAttributes set{};
    set.colormap = state->colormap;
    set.border_pixel = 0;
    set.background_pixmap = None;
    // Over the root window the child is a top-level window: keep window
    // managers from framing or moving it.
    set.override_redirect = parent.root == state->target ? True : False;
    const unsigned width = parent.width > 0 ? static_cast<unsigned>(parent.width) : 1u;
    const unsigned height = parent.height > 0 ? static_cast<unsigned>(parent.height) : 1u;
    // No input selected: key and button events pass on to the parent.
    state->child =
        XCreateWindow(display, state->target, 0, 0, width, height, 0, state->visual->depth, InputOutput,
                      state->visual->visual, CWColormap | CWBorderPixel | CWBackPixmap | CWOverrideRedirect, &set);
    if (!state->child) return false;
    XMapWindow(display, state->child);
    state->drawable = state->child;
    return true;
  }

  // Takes the last size the window was given since the previous frame and
  // sets the viewport for it; the child window is made to match.
  static void FollowSize(GlxState* state) {
    Display* display = state->display;
    int width = state->width;
    int height = state->height;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ConfigureNotify && event.xconfigure.window == state->target) {
        width = event.xconfigure.width;
        height = event.xconfigure.height;
      }
    }
    if (width == state->width && height == state->height) return;
    state->width = width;
    state->height = height;
    if (state->child && width > 0 && height > 0) {
      XResizeWindow(display, state->child, static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    glViewport(0, 0, width, height);
  }
};

GLContextKind& GlxKind() {
  static GlxContextKind kind;
  return kind;
}

}  // namespace render
