// frostel-wayland: the snowfall as a screen saver on a Wayland compositor.
//
//   block SIGINT/SIGTERM/SIGHUP/SIGUSR1 (they wait for the loop's signalfd)
//   settings: load, then the options (the same file and options as frostel)
//   connect; bind the compositor, the layer shell (or xdg-shell), the seat
//   and every output
//   llvmpipe: its thread count set for the largest output
//   per output, once it is described: a surface on the overlay layer,
//   anchored to every edge, taking the keyboard (or a fullscreen xdg
//   toplevel on that output); once the compositor has sized it, a snowfall
//   of its own (a SnowSaver with a context on the surface), or black for the
//   outputs after the first with "Primary only"
//   loop: each output draws a frame when its frame callback has come and
//   its pacer says the frame is due; no callback (hidden, screen off): no
//   frame. Outputs come, go and change size meanwhile.
//   a key, a click, a touch, the pointer moved beyond a few pixels, a
//   signal, the compositor closing a toplevel or the connection: the end
//
// Everything runs on this one thread: a frame makes its output's context
// current, asks for the next frame callback and draws (eglSwapBuffers
// commits, never waiting: the swap interval is 0).
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/posix/stop_signals.h"
#include "render/gl_device.h"
#include "render/wayland/wayland_egl_context.h"
#include "snow/snow_saver.h"
#include "host/rasteriser_threads.h"
#include "host/settings_io.h"
#include "wayland/usage.h"
#include "xdg-shell-client.h"
// The generated header names an argument `namespace`, a C++ keyword.
#define namespace namespace_
#include "wlr-layer-shell-client.h"
#undef namespace

namespace {

constexpr const char* kProgram = "frostel-wayland";
// A pointer that moves more than this many pixels across or down from
// where it first showed ends the saver (as on Windows).
constexpr double kCloseDistance = 4.0;
// No output has sides of more than this many pixels; a compositor's larger
// size is cut to it, so that no product of sizes and scales overflows.
constexpr std::int32_t kLargestSide = 16384;

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

// The snowfall's clocks, with a seed of its own for each output, so two
// outputs of one size started in the same millisecond still differ.
class OutputClock final : public SnowClock {
 public:
  explicit OutputClock(std::uint32_t salt) : salt_(salt) {}
  double Milliseconds() override { return NowMilliseconds(); }
  std::uint32_t Seed() override { return platform::SystemMilliseconds() + salt_ * 2654435761u; }

 private:
  std::uint32_t salt_;
};

struct Host;

struct Output {
  Host* host = nullptr;
  std::uint32_t globalName = 0;
  wl_output* output = nullptr;
  std::uint32_t version = 1;
  std::string label;
  std::int32_t scale = 1;
  std::int32_t modeWidth = 0;
  std::int32_t modeHeight = 0;
  std::int32_t refreshMillihertz = 0;
  bool described = false;

  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  // The surface's size in surface coordinates, as the compositor configured
  // it (a toplevel's before its xdg_surface configure).
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t pendingWidth = 0;
  std::int32_t pendingHeight = 0;
  bool configured = false;

  render::WaylandWindow window;
  OutputClock clock;
  // One of the two, once configured.
  std::unique_ptr<SnowSaver> saver;
  std::unique_ptr<GLDevice> blank;
  // Frames the black device still has to draw (a new size takes two: the
  // frame after the swap has the new buffer).
  int blankFrames = 0;

  wl_callback* frame = nullptr;
  bool frameReady = false;
  unsigned long long frames = 0;

  explicit Output(std::uint32_t salt) : clock(salt) {}
};

struct Host {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  wl_touch* touch = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;
  std::uint32_t outputsSeen = 0;
  bool preferXdg = false;
  // Surfaces are made from the moment the globals are known.
  bool shellsKnown = false;
  SettingValues settings;
  std::int32_t monitorsMode = kMonitorsEach;

  // The pointer's first place: the surface it showed on and where.
  wl_surface* pointerSurface = nullptr;
  double pointerX = 0.0;
  double pointerY = 0.0;

  bool quit = false;
  // Why the run ended with a failure; empty for a normal end.
  std::string failure;

  bool UseLayerShell() const { return layerShell && !preferXdg; }
};

void EndRun(Host& host) { host.quit = true; }

void FailRun(Host& host, const std::string& why) {
  if (host.failure.empty()) host.failure = why;
  host.quit = true;
}

// --- Drawing -----------------------------------------------------------------

bool WantsSnow(const Host& host, const Output& output) {
  return host.monitorsMode != kMonitorsPrimaryOnly || (!host.outputs.empty() && host.outputs.front().get() == &output);
}

void SizeWindow(Output& output) {
  std::int32_t scale = output.scale > 0 ? output.scale : 1;
  // An output's new scale comes before or after the configure that gives
  // the surface its new size. Before it, the old size at the new scale
  // would be a buffer larger than the output: the old scale holds until the
  // configure comes.
  const std::int64_t pixels = static_cast<std::int64_t>(output.width) * output.height * scale * scale;
  const std::int64_t outputPixels = static_cast<std::int64_t>(output.modeWidth) * output.modeHeight;
  if (outputPixels > 0 && pixels > outputPixels && output.window.scale > 0) scale = output.window.scale;
  output.window.scale = scale;
  output.window.width =
      static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{output.width} * scale, std::int64_t{kLargestSide}));
  output.window.height = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{output.height} * scale, std::int64_t{kLargestSide}));
  output.window.refreshHz = output.refreshMillihertz > 0 ? output.refreshMillihertz / 1000.0 : 0.0;
  if (output.blank) output.blankFrames = 2;
}

void StopDrawing(Output& output) {
  if (output.saver) {
    render::MakeWaylandContextCurrent(output.window);
    output.saver->EndFrames();
    output.saver.reset();
  }
  if (output.blank) {
    render::MakeWaylandContextCurrent(output.window);
    output.blank->CreateContext(nullptr, 0);
    output.blank.reset();
  }
}

// The snowfall, or black, on a configured output.
void StartDrawing(Output& output) {
  Host& host = *output.host;
  if (WantsSnow(host, output)) {
    auto saver = std::make_unique<SnowSaver>();
    saver->ApplySettings(host.settings);
    saver->UseClock(&output.clock);
    saver->UseDevice(std::make_unique<GLDevice>(&render::WaylandEglKind()));
    saver->saverWindow = &output.window;
    saver->BeginFrames();
    output.saver = std::move(saver);
    if (!output.saver->Device().window) {
      FailRun(host, "no OpenGL context on output " + output.label);
      return;
    }
  } else {
    auto blank = std::make_unique<GLDevice>(&render::WaylandEglKind());
    if (blank->CreateContext(&output.window, 16) != kSuccess) {
      FailRun(host, "no OpenGL context on output " + output.label);
      return;
    }
    blank->SetClearColor(0x000000FFu);
    output.blank = std::move(blank);
    output.blankFrames = 2;
  }
  output.frameReady = true;
}

void FrameDone(void* data, wl_callback* callback, std::uint32_t) {
  auto* output = static_cast<Output*>(data);
  wl_callback_destroy(callback);
  if (output->frame == callback) output->frame = nullptr;
  output->frameReady = true;
}
const wl_callback_listener kFrameListener = {FrameDone};

bool FrameWanted(const Output& output, double now) {
  if (!output.frameReady) return false;
  if (output.saver) return output.saver->NextFrameDue() <= now;
  return output.blank && output.blankFrames > 0;
}

void DrawFrame(Output& output) {
  if (!render::MakeWaylandContextCurrent(output.window)) return;
  output.frameReady = false;
  output.frame = wl_surface_frame(output.surface);
  wl_callback_add_listener(output.frame, &kFrameListener, &output);
  if (output.saver) {
    output.saver->Step();
  } else {
    output.blank->Clear(true, true);
    output.blank->Swap();
    --output.blankFrames;
  }
  ++output.frames;
}

// --- Surfaces ----------------------------------------------------------------

void Configured(Output& output, std::int32_t width, std::int32_t height) {
  // No size given: the output's, in surface coordinates.
  const std::int32_t scale = output.scale > 0 ? output.scale : 1;
  output.width = std::min(width > 0 ? width : output.modeWidth / scale, kLargestSide);
  output.height = std::min(height > 0 ? height : output.modeHeight / scale, kLargestSide);
  SizeWindow(output);
  const bool first = !output.configured;
  output.configured = true;
  if (first && output.width > 0 && output.height > 0) StartDrawing(output);
}

void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                    std::uint32_t height) {
  auto* output = static_cast<Output*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  Configured(*output, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
}

void DestroySurface(Output& output);

void LayerClosed(void* data, zwlr_layer_surface_v1*) {
  // The compositor took the surface away (its output is going).
  DestroySurface(*static_cast<Output*>(data));
}
const zwlr_layer_surface_v1_listener kLayerListener = {LayerConfigure, LayerClosed};

void XdgSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto* output = static_cast<Output*>(data);
  xdg_surface_ack_configure(surface, serial);
  Configured(*output, output->pendingWidth, output->pendingHeight);
}
const xdg_surface_listener kXdgSurfaceListener = {XdgSurfaceConfigure};

void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
  auto* output = static_cast<Output*>(data);
  output->pendingWidth = width;
  output->pendingHeight = height;
}
void ToplevelClose(void* data, xdg_toplevel*) { EndRun(*static_cast<Output*>(data)->host); }
void ToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                 ToplevelCapabilities};

void MakeSurface(Host& host, Output& output) {
  if (output.surface || !host.compositor) return;
  output.surface = wl_compositor_create_surface(host.compositor);
  output.window.display = host.display;
  output.window.surface = output.surface;
  if (host.UseLayerShell()) {
    output.layer = zwlr_layer_shell_v1_get_layer_surface(host.layerShell, output.surface, output.output,
                                                         ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "frostel");
    zwlr_layer_surface_v1_add_listener(output.layer, &kLayerListener, &output);
    zwlr_layer_surface_v1_set_anchor(output.layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(output.layer, 0, 0);
    // Over panels too, which reserve their edges for themselves.
    zwlr_layer_surface_v1_set_exclusive_zone(output.layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(output.layer, 1);
  } else {
    output.xdgSurface = xdg_wm_base_get_xdg_surface(host.wmBase, output.surface);
    xdg_surface_add_listener(output.xdgSurface, &kXdgSurfaceListener, &output);
    output.toplevel = xdg_surface_get_toplevel(output.xdgSurface);
    xdg_toplevel_add_listener(output.toplevel, &kToplevelListener, &output);
    xdg_toplevel_set_title(output.toplevel, "Frostel");
    xdg_toplevel_set_app_id(output.toplevel, "frostel");
    xdg_toplevel_set_fullscreen(output.toplevel, output.output);
  }
  wl_surface_commit(output.surface);
}

void DestroySurface(Output& output) {
  StopDrawing(output);
  if (output.frame) wl_callback_destroy(output.frame);
  output.frame = nullptr;
  output.frameReady = false;
  output.configured = false;
  if (output.layer) zwlr_layer_surface_v1_destroy(output.layer);
  if (output.toplevel) xdg_toplevel_destroy(output.toplevel);
  if (output.xdgSurface) xdg_surface_destroy(output.xdgSurface);
  if (output.surface) wl_surface_destroy(output.surface);
  output.layer = nullptr;
  output.toplevel = nullptr;
  output.xdgSurface = nullptr;
  output.surface = nullptr;
}

// "Primary only" draws on the first output: when that one goes, the next
// one takes the snowfall.
void ReassignRoles(Host& host) {
  for (auto& output : host.outputs) {
    const bool snow = WantsSnow(host, *output);
    if ((snow && output->blank) || (!snow && output->saver)) {
      StopDrawing(*output);
      if (output->configured) StartDrawing(*output);
    }
  }
}

// --- Outputs -----------------------------------------------------------------

void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    const char*, const char*, std::int32_t) {}

void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                std::int32_t refresh) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* output = static_cast<Output*>(data);
  output->modeWidth = std::min(width, kLargestSide);
  output->modeHeight = std::min(height, kLargestSide);
  output->refreshMillihertz = refresh;
}

void OutputDone(void* data, wl_output*) {
  auto* output = static_cast<Output*>(data);
  output->described = true;
  if (output->host->shellsKnown) MakeSurface(*output->host, *output);
  if (output->configured) SizeWindow(*output);
}

void OutputScale(void* data, wl_output*, std::int32_t factor) {
  static_cast<Output*>(data)->scale = factor > 0 && factor <= 16 ? factor : 1;
}

void OutputName(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->label = name ? name : ""; }
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                            OutputScale,    OutputName, OutputDescription};

// wl_output's release request came with version 3.
void ReleaseOutput(Output& output) {
  if (!output.output) return;
  if (output.version >= 3) {
    wl_output_release(output.output);
  } else {
    wl_output_destroy(output.output);
  }
  output.output = nullptr;
}

void RemoveOutput(Host& host, std::uint32_t globalName) {
  for (auto it = host.outputs.begin(); it != host.outputs.end(); ++it) {
    if ((*it)->globalName != globalName) continue;
    DestroySurface(**it);
    ReleaseOutput(**it);
    host.outputs.erase(it);
    ReassignRoles(host);
    return;
  }
}

// --- Input -------------------------------------------------------------------

void KeyboardKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); }
void KeyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void KeyboardKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) EndRun(*static_cast<Host*>(data));
}
void KeyboardModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
}
void KeyboardRepeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                                KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

void PointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y) {
  auto* host = static_cast<Host*>(data);
  // No cursor over the snowfall.
  wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
  if (!host->pointerSurface) {
    host->pointerSurface = surface;
    host->pointerX = wl_fixed_to_double(x);
    host->pointerY = wl_fixed_to_double(y);
  } else if (surface != host->pointerSurface) {
    // Over to another output's snowfall: moved far.
    EndRun(*host);
  }
}
void PointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto* host = static_cast<Host*>(data);
  if (!host->pointerSurface) return;
  if (std::fabs(wl_fixed_to_double(x) - host->pointerX) > kCloseDistance ||
      std::fabs(wl_fixed_to_double(y) - host->pointerY) > kCloseDistance) {
    EndRun(*host);
  }
}
void PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) EndRun(*static_cast<Host*>(data));
}
void PointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {
  EndRun(*static_cast<Host*>(data));
}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void PointerAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
const wl_pointer_listener kPointerListener = {
    PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
    PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, PointerAxisValue120};

// A finger on a touch screen, as a click.
void TouchDown(void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface*, std::int32_t, wl_fixed_t, wl_fixed_t) {
  EndRun(*static_cast<Host*>(data));
}
void TouchUp(void*, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t) {}
void TouchMotion(void*, wl_touch*, std::uint32_t, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void TouchFrame(void*, wl_touch*) {}
void TouchCancel(void*, wl_touch*) {}
void TouchShape(void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void TouchOrientation(void*, wl_touch*, std::int32_t, wl_fixed_t) {}
const wl_touch_listener kTouchListener = {TouchDown,   TouchUp,    TouchMotion,     TouchFrame,
                                          TouchCancel, TouchShape, TouchOrientation};

void SeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto* host = static_cast<Host*>(data);
  const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  if (keyboard && !host->keyboard) {
    host->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(host->keyboard, &kKeyboardListener, host);
  } else if (!keyboard && host->keyboard) {
    wl_keyboard_release(host->keyboard);
    host->keyboard = nullptr;
  }
  if (pointer && !host->pointer) {
    host->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(host->pointer, &kPointerListener, host);
  } else if (!pointer && host->pointer) {
    wl_pointer_release(host->pointer);
    host->pointer = nullptr;
    host->pointerSurface = nullptr;
  }
  const bool touch = capabilities & WL_SEAT_CAPABILITY_TOUCH;
  if (touch && !host->touch) {
    host->touch = wl_seat_get_touch(seat);
    wl_touch_add_listener(host->touch, &kTouchListener, host);
  } else if (!touch && host->touch) {
    wl_touch_release(host->touch);
    host->touch = nullptr;
  }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

// --- Globals -----------------------------------------------------------------

void WmBasePing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {WmBasePing};

std::uint32_t Version(std::uint32_t offered, std::uint32_t wanted) { return offered < wanted ? offered : wanted; }

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto* host = static_cast<Host*>(data);
  const std::string kind = interface;
  if (kind == wl_compositor_interface.name && version >= 3) {
    host->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, Version(version, 4)));
  } else if (kind == zwlr_layer_shell_v1_interface.name) {
    host->layerShell = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, Version(version, 4)));
  } else if (kind == xdg_wm_base_interface.name) {
    host->wmBase =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, Version(version, 4)));
    xdg_wm_base_add_listener(host->wmBase, &kWmBaseListener, host);
  } else if (kind == wl_seat_interface.name && !host->seat) {
    host->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, Version(version, 5)));
    wl_seat_add_listener(host->seat, &kSeatListener, host);
  } else if (kind == wl_output_interface.name) {
    auto output = std::make_unique<Output>(host->outputsSeen++);
    output->host = host;
    output->globalName = name;
    output->label = "output " + std::to_string(name);
    output->version = Version(version, 4);
    output->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, output->version));
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    // Before version 2 an output sends no done event: it is described as it
    // is bound.
    const bool undone = output->version < 2;
    if (undone) output->described = true;
    Output& added = *output;
    host->outputs.push_back(std::move(output));
    if (undone && host->shellsKnown) MakeSurface(*host, added);
  }
}

void GlobalRemove(void* data, wl_registry*, std::uint32_t name) { RemoveOutput(*static_cast<Host*>(data), name); }
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

// --- The run -----------------------------------------------------------------

void PrintFrames(const Host& host) {
  std::string line = std::string(kProgram) + ": frames";
  for (const auto& output : host.outputs) line += " " + output->label + "=" + std::to_string(output->frames);
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Why the connection failed, once.
std::string ConnectionError(wl_display* display) {
  const int error = wl_display_get_error(display);
  if (error == EPROTO) {
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
    return "the compositor reported a protocol error (" + std::string(interface ? interface->name : "?") + " " +
           std::to_string(code) + ")";
  }
  return "the compositor closed the connection";
}

// Until the end; returns the signal that ended the run, or 0.
int Loop(Host& host, int signals) {
  while (!host.quit) {
    const double now = NowMilliseconds();
    int timeout = -1;
    for (auto& output : host.outputs) {
      if (host.quit) break;
      if (FrameWanted(*output, now)) {
        DrawFrame(*output);
      } else if (output->frameReady && output->saver) {
        const double wait = std::ceil(output->saver->NextFrameDue() - now);
        const int ms = wait < 1.0 ? 1 : (wait > 1000.0 ? 1000 : static_cast<int>(wait));
        if (timeout < 0 || ms < timeout) timeout = ms;
      }
    }
    if (host.quit) break;
    while (wl_display_prepare_read(host.display) != 0) {
      if (wl_display_dispatch_pending(host.display) < 0) {
        FailRun(host, ConnectionError(host.display));
        return 0;
      }
    }
    if (wl_display_flush(host.display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(host.display);
      FailRun(host, ConnectionError(host.display));
      return 0;
    }
    pollfd fds[2] = {{wl_display_get_fd(host.display), POLLIN, 0}, {signals, POLLIN, 0}};
    const int polled = poll(fds, 2, timeout);
    if (polled < 0 && errno != EINTR) {
      wl_display_cancel_read(host.display);
      FailRun(host, std::string("poll: ") + std::strerror(errno));
      return 0;
    }
    if (polled > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      if (wl_display_read_events(host.display) < 0) {
        FailRun(host, ConnectionError(host.display));
        return 0;
      }
    } else {
      wl_display_cancel_read(host.display);
    }
    if (wl_display_dispatch_pending(host.display) < 0) {
      FailRun(host, ConnectionError(host.display));
      return 0;
    }
    if (polled > 0 && (fds[1].revents & POLLIN)) {
      signalfd_siginfo info;
      if (read(signals, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info))) {
        if (info.ssi_signo == SIGUSR1) {
          PrintFrames(host);
        } else {
          return static_cast<int>(info.ssi_signo);
        }
      }
    }
  }
  return 0;
}

void Disconnect(Host& host) {
  for (auto& output : host.outputs) {
    DestroySurface(*output);
    ReleaseOutput(*output);
  }
  host.outputs.clear();
  if (host.keyboard) wl_keyboard_release(host.keyboard);
  if (host.pointer) wl_pointer_release(host.pointer);
  if (host.touch) wl_touch_release(host.touch);
  if (host.seat) wl_seat_release(host.seat);
  if (host.layerShell) zwlr_layer_shell_v1_destroy(host.layerShell);
  if (host.wmBase) xdg_wm_base_destroy(host.wmBase);
  if (host.compositor) wl_compositor_destroy(host.compositor);
  wl_display_flush(host.display);
  wl_display_disconnect(host.display);
}

// llvmpipe's threads for the largest output's frames.
void ChooseThreads(const Host& host, SnowSaver& saver) {
  if (std::getenv("LP_NUM_THREADS")) return;
  render::RendererFacts facts;
  if (!render::QueryEglRenderer(facts)) return;
  int width = 0;
  int height = 0;
  for (const auto& output : host.outputs) {
    if (static_cast<long long>(output->modeWidth) * output->modeHeight > static_cast<long long>(width) * height) {
      width = output->modeWidth;
      height = output->modeHeight;
    }
  }
  if (width <= 0) return;
  const int threads = hostkit::RasteriserThreadsToSet(std::getenv("LP_NUM_THREADS"), facts, saver, width, height);
  if (threads >= 0) setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

// Connects, draws until the end and disconnects. Returns the exit status;
// *endedBy is the signal that ended the run, or 0.
int Run(Host& host, const sigset_t& stopSignals, SnowSaver& loaded, int* endedBy) {
  host.display = wl_display_connect(nullptr);
  if (!host.display) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return Fail(std::string("cannot connect to the Wayland compositor '") + (name ? name : "wayland-0") + "'");
  }
  wl_registry* registry = wl_display_get_registry(host.display);
  wl_registry_add_listener(registry, &kRegistryListener, &host);
  // The globals, then the outputs' descriptions.
  if (wl_display_roundtrip(host.display) < 0 || wl_display_roundtrip(host.display) < 0) {
    const std::string why = ConnectionError(host.display);
    wl_display_disconnect(host.display);
    return Fail(why);
  }
  if (!host.compositor || (!host.layerShell && !host.wmBase)) {
    Disconnect(host);
    return Fail("the compositor offers neither the layer shell nor xdg-shell");
  }
  ChooseThreads(host, loaded);
  host.shellsKnown = true;
  for (auto& output : host.outputs) {
    if (output->described) MakeSurface(host, *output);
  }

  const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  if (signals < 0) {
    Disconnect(host);
    return Fail("cannot wait for signals");
  }
  *endedBy = Loop(host, signals);
  close(signals);
  wl_registry_destroy(registry);
  Disconnect(host);
  if (!host.failure.empty()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, host.failure.c_str());
    // The compositor going away ends a saver as any other way out does.
    return host.failure.rfind("the compositor", 0) == 0 ? 0 : 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // SIGUSR1 asks for the frame counts.
  sigset_t stopSignals = platform::StopSignals();
  sigaddset(&stopSignals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  Host host;
  const wayland::ParsedArguments parsed = wayland::ParseArguments(argc, argv);
  for (const std::string& warning : parsed.warnings) std::fprintf(stderr, "%s: %s\n", kProgram, warning.c_str());
  if (!parsed.ok) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, parsed.message.c_str(), argv[0] ? argv[0] : kProgram);
    return 2;
  }
  if (parsed.saver.help) {
    std::fputs(wayland::UsageText(argv[0]).c_str(), stdout);
    return 0;
  }
  host.preferXdg = parsed.xdgShell;

  auto* saver = static_cast<SnowSaver*>(gApplication);
  if (!saver) return Fail("out of memory");
  const int settingsStatus = hostkit::RunSettingsCommands(kProgram, parsed.saver, *saver);
  if (settingsStatus >= 0) return settingsStatus;
  host.settings = saver->CurrentSettings();
  host.monitorsMode = saver->Extra(ExtraSetting::Monitors);

  int endedBy = 0;
  const int status = Run(host, stopSignals, *saver, &endedBy);
  if (status == 0 && endedBy != 0) platform::EndBySignal(endedBy);
  return status;
}
