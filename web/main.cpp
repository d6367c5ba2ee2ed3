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
//                  (counts), or the snowfall begun again (the rest); a
//                  seeded run is drawn again from its start
//   a seeded run's first frames: as many as fit in a short slice of time,
//                  the rest in the next animation frames with the progress
//                  told to the page (Module.frostelProgress), so that a
//                  long skip never holds the tab
//   the context lost: the snowfall ends (its GL objects went with the
//                  context); restored, it begins again with the same seed
//                  and settings on the same canvas
//   held (frostel_hold): one still frame after each change, no clock
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "app/frame_pacer.h"
#include "platform/memory.h"
#include "render/shader/shader_device.h"
#include "render/shader/webgl_context.h"
#include "snow/snow_saver.h"
#include "web/web_settings.h"

namespace {

// The live clock with a seed of the page's (given, or the date's). Within
// an animation frame it gives the frame's own time, which the browser hands
// the callback: reading the time from JavaScript (performance.now, under
// clock_gettime) boxes a new number each call, garbage on every frame. Both
// count from the page's time origin; the clock never goes back where the
// two meet.
class PageClock final : public SnowClock {
 public:
  double Milliseconds() override {
    double now = inFrame ? frameTime : NowMilliseconds();
    if (now < last) now = last;
    last = now;
    return now;
  }
  std::uint32_t Seed() override { return seed; }
  std::uint32_t seed = 0;
  bool inFrame = false;
  double frameTime = 0.0;

 private:
  double last = 0.0;
};

// The frame-rate limit's pacer reads the same clock. It never sleeps: the
// page draws when the browser calls back and asks the pacer whether a frame
// is due.
class PagePacerClock final : public PacerClock {
 public:
  explicit PagePacerClock(PageClock& clock) : clock_(clock) {}
  double Milliseconds() override { return clock_.Milliseconds(); }
  void Sleep(double) override {}

 private:
  PageClock& clock_;
};

// A pacer frame due this close ahead is drawn now: animation frames come
// once a refresh, and waiting for the next would halve the rate.
constexpr double kDueSlackMilliseconds = 4.0;

// WebGL's CONTEXT_LOST_WEBGL, the one error getError gives once the
// context is lost.
constexpr GLenum kContextLostError = 0x9242;

// A seeded run draws at most this long at once before it lets the browser
// run (the rest follows in the next animation frames).
constexpr double kCatchUpSliceMilliseconds = 100.0;

// How frostel_start was last called, to draw the same snowfall again.
struct StartArgs {
  bool seeded = false;
  std::uint32_t seed = 0;
  double step = 1.0 / 30.0;
  int skip = 0;
  int frames = 1;
};

struct Page {
  render::WebCanvas canvas{"#snowfall"};
  // The canvas lets the host page show through: cleared to transparent
  // black, premultiplied (the embed).
  bool transparent = false;
  StartArgs started;
  web::PageSettings settings = web::PageSettings::Defaults();
  std::unique_ptr<SnowSaver> saver;
  PageClock liveClock;
  PagePacerClock pacerClock{liveClock};
  std::unique_ptr<SteppedClock> steppedClock;
  // A seeded run: frames still to draw (-1: endless, on the live clock).
  std::int64_t framesLeft = -1;
  // A seeded run's frames still to draw before the loop's one a frame.
  std::int64_t catchUpLeft = 0;
  std::int64_t catchUpTotal = 0;
  bool catchUpTold = false;
  bool looping = false;
  bool hidden = false;     // the tab
  bool offscreen = false;  // the canvas, as the page tells
  bool lost = false;
  // Held: a still frame after each change (stillPending), nothing else.
  bool held = false;
  bool stillPending = false;
  bool checkErrors = false;
  bool captureNext = false;
  double framesDrawn = 0.0;
  double glErrors = 0.0;
};

Page page;

bool Unseen() { return page.hidden || page.offscreen; }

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
    // A context lost since the last frame is no drawing error: the page's
    // events handle it.
    for (GLenum error; device && device->window && (error = device->Api().GetError()) != GL_NO_ERROR;) {
      if (error == kContextLostError) break;
      page.glErrors += 1.0;
    }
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

// A seeded run's first frames, for at most a slice of time (one at least);
// the page hears how far it got while frames remain, and once at the end.
void CatchUp() {
  const double until = NowMilliseconds() + kCatchUpSliceMilliseconds;
  do {
    SeededFrame();
    --page.catchUpLeft;
  } while (page.catchUpLeft > 0 && NowMilliseconds() < until);
  if (page.catchUpLeft > 0) page.catchUpTold = true;
  if (page.catchUpTold) {
    EM_ASM(
        {
          if (Module.frostelProgress) Module.frostelProgress($0, $1);
        },
        static_cast<double>(page.catchUpTotal - page.catchUpLeft), static_cast<double>(page.catchUpTotal));
  }
}

// One frame while held: the saver's clock stays stopped around it, so that
// Play goes on without a jump.
void StillFrame() {
  page.stillPending = false;
  page.saver->SetPaused(false);
  if (page.saver->Step()) AfterFrame();
  page.saver->SetPaused(true);
}

// One animation frame; the live clock reads the frame's time meanwhile.
EM_BOOL AnimationFrame() {
  if (!page.saver || page.lost) {
    page.looping = false;
    return EM_FALSE;
  }
  if (page.steppedClock) {
    if (page.framesLeft == 0 && page.catchUpLeft == 0) {
      page.looping = false;
      return EM_FALSE;
    }
    if (Unseen()) return EM_TRUE;
    if (page.catchUpLeft > 0) {
      CatchUp();
    } else if (!page.held || page.stillPending) {
      page.stillPending = false;
      SeededFrame();
    }
    return EM_TRUE;
  }
  if (Unseen()) return EM_TRUE;
  if (page.held) {
    if (page.stillPending) StillFrame();
    return EM_TRUE;
  }
  // An animation frame comes once a display refresh: "Display refresh" and
  // "Unlimited" draw on every one; a fixed rate asks the pacer.
  const std::int32_t limit = page.saver->Extra(ExtraSetting::FrameRateLimit);
  const bool everyFrame = limit == kFrameRateDisplayRefresh || limit == kFrameRateUnlimited;
  if ((everyFrame || page.saver->NextFrameDue() <= page.liveClock.Milliseconds() + kDueSlackMilliseconds) &&
      page.saver->Step()) {
    AfterFrame();
  }
  return EM_TRUE;
}

EM_BOOL OnAnimationFrame(double time, void*) {
  page.liveClock.frameTime = time;
  page.liveClock.inFrame = true;
  const EM_BOOL more = AnimationFrame();
  page.liveClock.inFrame = false;
  return more;
}

void Loop() {
  if (page.looping) return;
  page.looping = true;
  emscripten_request_animation_frame_loop(OnAnimationFrame, nullptr);
}

// The saver's clock stops while nothing is drawn.
void Pause() {
  if (page.saver) page.saver->SetPaused(Unseen() || page.held);
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  page.hidden = event->hidden != 0;
  Pause();
  return EM_FALSE;
}

// The clear colour of a transparent canvas, after every change that sets
// the background's.
void ClearTransparent() {
  if (page.transparent && page.saver) page.saver->Device().SetClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

// A saver with the page's settings, begun: context, scene, warm-up.
bool Begin() {
  page.saver.reset(new SnowSaver());
  SnowSaver& saver = *page.saver;
  page.settings.ApplyTo(saver);
  saver.UseClock(page.steppedClock ? static_cast<SnowClock*>(page.steppedClock.get()) : &page.liveClock);
  saver.UsePacerClock(&page.pacerClock);
  saver.UseDevice(std::make_unique<ShaderDevice>(&render::WebGLKind()));
  saver.saverWindow = &page.canvas;
  saver.BeginFrames();
  if (!saver.Device().window) {
    page.saver.reset();
    return false;
  }
  ClearTransparent();
  saver.SetPaused(Unseen() || page.held);
  page.stillPending = true;
  return true;
}

void End() {
  if (page.saver) page.saver->EndFrames();
  page.saver.reset();
}

// Begins the run frostel_start was last asked for: a seeded one draws its
// first frames (the skipped ones and the first shown) by CatchUp.
bool Start() {
  End();
  const StartArgs& a = page.started;
  page.liveClock.seed = a.seed;
  page.steppedClock.reset(a.seeded ? new SteppedClock(a.step, a.seed) : nullptr);
  page.framesLeft = a.seeded && a.frames > 0 ? static_cast<std::int64_t>(a.skip) + a.frames : -1;
  page.catchUpLeft = a.seeded ? static_cast<std::int64_t>(a.skip) + 1 : 0;
  page.catchUpTotal = page.catchUpLeft;
  page.catchUpTold = false;
  if (!Begin()) return false;
  if (page.steppedClock) CatchUp();
  Loop();
  return true;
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
  // A seeded run is drawn again from its start with the new value (its
  // still would not show a colour change, and its loop has ended).
  if (!page.steppedClock && (change == web::Change::Live || change == web::Change::Counts)) {
    page.settings.ApplyTo(*page.saver);
    page.saver->ApplyChangedSettings(change == web::Change::Counts);
    ClearTransparent();
    page.stillPending = true;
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
  page.started =
      StartArgs{seeded != 0, static_cast<std::uint32_t>(seed), step, skip < 0 ? 0 : skip, frames < 0 ? 0 : frames};
  return Start() ? 1 : 0;
}

// After frostel_set or frostel_defaults answered 2 and the page replaced
// the canvas. 1 when drawing again, 0 without a context.
EMSCRIPTEN_KEEPALIVE int frostel_restart() {
  if (page.steppedClock) return Start() ? 1 : 0;
  End();
  if (!Begin()) return 0;
  Loop();
  return 1;
}

// The canvas's context was lost (the page prevented the browser's default,
// so that it may come back): the snowfall ends, its GL objects gone with
// the context.
EMSCRIPTEN_KEEPALIVE void frostel_context_lost() {
  page.lost = true;
  End();
}

// The context is back: the same snowfall (seed and settings) begins again
// on the same canvas. 1 when drawing, 0 when no context could be made.
EMSCRIPTEN_KEEPALIVE int frostel_context_restored() {
  page.lost = false;
  return Start() ? 1 : 0;
}

// Held (1): the clock stops and only a still frame is drawn after each
// change; 0 goes on from there.
EMSCRIPTEN_KEEPALIVE void frostel_hold(int held) {
  page.held = held != 0;
  page.stillPending = page.held;
  Pause();
}

// The canvas out of sight (the embed's, scrolled away or hidden by its
// page): nothing drawn, as in a hidden tab.
EMSCRIPTEN_KEEPALIVE void frostel_hidden(int hidden) {
  page.offscreen = hidden != 0;
  Pause();
}

// Before frostel_start: the canvas to draw on (a CSS selector, kept by the
// page) and whether it is transparent.
EMSCRIPTEN_KEEPALIVE void frostel_canvas(const char* selector, int transparent) {
  static std::string kept;
  kept = selector ? selector : "#snowfall";
  page.canvas.selector = kept.c_str();
  page.transparent = transparent != 0;
  page.canvas.transparent = page.transparent;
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
