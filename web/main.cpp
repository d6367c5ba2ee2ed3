// The web host: the same SnowSaver as the desktop hosts, drawing through the
// shader device into the page's canvas (WebGL 1), one frame per animation
// frame of the browser. The page (web/page/page.js) owns the canvas size,
// the settings panel and full screen; it calls the functions below.
//
// Frames (no thread of its own: the browser calls back once per frame):
//   frostel_start  BeginFrames with the page's settings; a seeded run draws
//                  its first frames at once, others start the animation
//                  frames
//   each animation frame: Step (under a fixed frame-rate limit only when the
//                  pacer says the frame is due), nothing while the tab is
//                  hidden
//   a settings change: at once (colour, speed, counter), the groups rebuilt
//                  (counts), or the snowfall begun again (the rest)
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/memory.h"
#include "render/shader/shader_device.h"
#include "render/shader/webgl_context.h"
#include "snow/snow_saver.h"
#include "web/web_settings.h"

namespace {

// The live clock with a seed of the page's (given, or the date's).
class PageClock final : public SnowClock {
 public:
  double Milliseconds() override { return NowMilliseconds(); }
  std::uint32_t Seed() override { return seed; }
  std::uint32_t seed = 0;
};

// A pacer frame due this close ahead is drawn now: animation frames come
// once a refresh, and waiting for the next would halve the rate.
constexpr double kDueSlackMilliseconds = 4.0;

struct Page {
  render::WebCanvas canvas{"#snowfall"};
  web::PageSettings settings = web::PageSettings::Defaults();
  std::unique_ptr<SnowSaver> saver;
  PageClock liveClock;
  std::unique_ptr<SteppedClock> steppedClock;
  // A seeded run: frames still to draw (-1: endless, on the live clock).
  std::int64_t framesLeft = -1;
  bool looping = false;
  bool hidden = false;
  bool checkErrors = false;
  bool captureNext = false;
  double framesDrawn = 0.0;
  double glErrors = 0.0;
};

Page page;

ShaderDevice* Device() { return page.saver ? static_cast<ShaderDevice*>(&page.saver->Device()) : nullptr; }

// Hands the frame just drawn to the page (Module.frostelFrame) before the
// browser shows and clears it.
void CaptureFrame() {
  ShaderDevice* device = Device();
  if (!device || !device->window) return;
  std::int32_t shown[4];
  device->ViewportInForce(shown);
  const std::int32_t width = shown[2], height = shown[3];
  if (width <= 0 || height <= 0) return;
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
  auto* pixels = static_cast<std::uint8_t*>(platform::Allocate(bytes));
  if (!pixels) return;
  device->Api().PixelStorei(GL_PACK_ALIGNMENT, 1);
  device->Api().ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  EM_ASM(
      {
        if (Module.frostelFrame) Module.frostelFrame($0, $1, $2);
      },
      pixels, width, height);
  platform::Free(pixels);
}

void AfterFrame() {
  page.framesDrawn += 1.0;
  if (page.checkErrors) {
    ShaderDevice* device = Device();
    while (device && device->window && device->Api().GetError() != GL_NO_ERROR) page.glErrors += 1.0;
  }
  if (page.captureNext) {
    page.captureNext = false;
    CaptureFrame();
  }
}

// One seeded frame: the stepped clock moves on first, as in frostel-render.
void SeededFrame() {
  page.steppedClock->Advance();
  if (page.saver->Step()) AfterFrame();
  if (page.framesLeft > 0 && --page.framesLeft == 0) CaptureFrame();
}

EM_BOOL OnAnimationFrame(double, void*) {
  if (!page.saver) {
    page.looping = false;
    return EM_FALSE;
  }
  if (page.steppedClock) {
    if (page.framesLeft == 0) {
      page.looping = false;
      return EM_FALSE;
    }
    if (!page.hidden) SeededFrame();
    return EM_TRUE;
  }
  if (page.hidden) return EM_TRUE;
  // An animation frame comes once a display refresh: "Display refresh" and
  // "Unlimited" draw on every one; a fixed rate asks the pacer.
  const std::int32_t limit = page.saver->Extra(ExtraSetting::FrameRateLimit);
  const bool everyFrame = limit == kFrameRateDisplayRefresh || limit == kFrameRateUnlimited;
  if ((everyFrame || page.saver->NextFrameDue() <= NowMilliseconds() + kDueSlackMilliseconds) && page.saver->Step()) {
    AfterFrame();
  }
  return EM_TRUE;
}

void Loop() {
  if (page.looping) return;
  page.looping = true;
  emscripten_request_animation_frame_loop(OnAnimationFrame, nullptr);
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  page.hidden = event->hidden != 0;
  if (page.saver) page.saver->SetPaused(page.hidden);
  return EM_FALSE;
}

// A saver with the page's settings, begun: context, scene, warm-up.
bool Begin() {
  page.saver.reset(new SnowSaver());
  SnowSaver& saver = *page.saver;
  page.settings.ApplyTo(saver);
  saver.UseClock(page.steppedClock ? static_cast<SnowClock*>(page.steppedClock.get()) : &page.liveClock);
  saver.UseDevice(std::make_unique<ShaderDevice>(&render::WebGLKind()));
  saver.saverWindow = &page.canvas;
  saver.BeginFrames();
  if (!saver.Device().window) {
    page.saver.reset();
    return false;
  }
  saver.SetPaused(page.hidden);
  return true;
}

void End() {
  if (page.saver) page.saver->EndFrames();
  page.saver.reset();
}

}  // namespace

extern "C" {

// The version of this build (the file VERSION), for the panel's heading.
EMSCRIPTEN_KEEPALIVE const char* frostel_version() { return FROSTEL_VERSION; }

// The panel's description (web::SettingsDescription), JSON.
EMSCRIPTEN_KEEPALIVE const char* frostel_settings() { return web::SettingsDescription().c_str(); }

// The words of the settings in use, JSON; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* frostel_values() {
  static std::string values;
  values = web::CurrentValues(page.settings);
  return values.c_str();
}

// Takes one setting before frostel_start, or while drawing: 1 when taken
// (and shown), 0 when the name or value is refused. 2: taken, and the
// snowfall must begin again on a new canvas: the page replaces the canvas
// (a canvas keeps its one WebGL context, with the attributes it was made
// with and every texture of the old device), then calls frostel_restart.
EMSCRIPTEN_KEEPALIVE int frostel_set(const char* option, const char* value) {
  if (!web::SetSetting(page.settings, option, value)) return 0;
  if (!page.saver) return 1;
  const web::Change change = web::ChangeFor(option);
  if (change == web::Change::Live || change == web::Change::Counts) {
    page.settings.ApplyTo(*page.saver);
    page.saver->ApplyChangedSettings(change == web::Change::Counts);
    return 1;
  }
  End();
  return 2;
}

// Every setting back to its default; 2 as for frostel_set when drawing.
EMSCRIPTEN_KEEPALIVE int frostel_defaults() {
  page.settings = web::PageSettings::Defaults();
  if (!page.saver) return 1;
  End();
  return 2;
}

// Starts the snowfall on the canvas. With `seeded`: the snowfall of `seed`
// on fixed steps of `step` seconds; frame skip + 1 is drawn at once, and
// frames - 1 more follow, one an animation frame (frames 0: endless).
// Without: the live clock, seeded with `seed`. 1 when drawing, 0 when the
// canvas gives no WebGL context.
EMSCRIPTEN_KEEPALIVE int frostel_start(int seeded, double seed, double step, int skip, int frames) {
  End();
  const auto seedValue = static_cast<std::uint32_t>(seed);
  page.liveClock.seed = seedValue;
  page.steppedClock.reset(seeded ? new SteppedClock(step, seedValue) : nullptr);
  page.framesLeft = seeded && frames > 0 ? static_cast<std::int64_t>(skip) + frames : -1;
  if (!Begin()) return 0;
  if (page.steppedClock) {
    for (int i = 0; i <= skip; ++i) SeededFrame();
  }
  Loop();
  return 1;
}

// After frostel_set or frostel_defaults answered 2 and the page replaced
// the canvas. 1 when drawing again, 0 without a context.
EMSCRIPTEN_KEEPALIVE int frostel_restart() {
  End();
  if (!Begin()) return 0;
  Loop();
  return 1;
}

EMSCRIPTEN_KEEPALIVE double frostel_frames_drawn() { return page.framesDrawn; }

// Counts OpenGL errors after every frame from now on.
EMSCRIPTEN_KEEPALIVE double frostel_gl_errors() {
  page.checkErrors = true;
  return page.glErrors;
}

// The next frame drawn goes to Module.frostelFrame(pointer, width, height),
// RGBA rows bottom-up, as the last frame of a seeded run always does.
EMSCRIPTEN_KEEPALIVE void frostel_capture() { page.captureNext = true; }

}  // extern "C"

int main() {
  page.liveClock.seed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_date_now()));
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  EmscriptenVisibilityChangeEvent state;
  if (emscripten_get_visibility_status(&state) == EMSCRIPTEN_RESULT_SUCCESS) page.hidden = state.hidden != 0;
  return 0;
}
