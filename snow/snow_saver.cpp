#include "snow/snow_saver.h"

#include "assets/packed_asset.h"
#include "math/random.h"
#include "platform/clock.h"
#include "render/gl.h"

namespace {

// The system's clocks.
class SystemClock final : public SnowClock {
 public:
  double Milliseconds() override { return NowMilliseconds(); }
  std::uint32_t Seed() override { return platform::SystemMilliseconds(); }
};

SystemClock systemClock;
SnowConfigDialog* configDialog = nullptr;

// The projection of the snowfall: 50 degrees vertically, a fixed aspect
// ratio (not the window's), near and far planes at 1 and 4000.
constexpr double kFieldOfView = 50.0;
constexpr float kAspect = 1.33f;
constexpr double kNearPlane = 1.0;
constexpr double kFarPlane = 4000.0;

void LoadSnowProjection(float aspect) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(kFieldOfView, aspect, kNearPlane, kFarPlane);
  glMatrixMode(GL_MODELVIEW);
}

void SetViewport(const PixelRect& r) { glViewport(r.x, r.y, r.width, r.height); }

// The camera sits 50 units in front of the world origin.
constexpr float kCameraDistance = 50.0f;
// -pi/2 as a float: a quarter turn about x, so that world +y points into the
// screen and world +z up.
constexpr float kCameraTilt = -1.5707963267948966f;

// Warm-up: 200 + (one draw mod 100) steps of 0.01 to 0.1 s each.
constexpr int kWarmUpBase = 200;
constexpr int kWarmUpSpread = 100;
constexpr float kWarmUpStepRange = 0.09f;
constexpr float kWarmUpStepMin = 0.01f;

// The longest step the first frame after a pause may take: the warm-up's
// longest.
constexpr float kLongestStepAfterPause = kWarmUpStepMin + kWarmUpStepRange;

// The warm-up: 200 to 299 steps of 0.01 to 0.1 s, all drawn from the
// drawing thread's generator.
void WarmUp(SnowScene& scene) {
  const int steps = kWarmUpBase + DrawRandom() % kWarmUpSpread;
  for (int i = 0; i < steps; ++i) {
    const double fraction = static_cast<double>(DrawRandom()) * static_cast<double>(RandomScale);
    const float dt =
        static_cast<float>(fraction * static_cast<double>(kWarmUpStepRange) + static_cast<double>(kWarmUpStepMin));
    scene.Step(dt);
  }
}

constexpr std::uint32_t kDefaultFlakeLevel = 3;
constexpr std::int32_t kDefaultSpeedLevel = 2;

}  // namespace

void SetSnowConfigDialog(SnowConfigDialog* dialog) { configDialog = dialog; }
SnowConfigDialog* CurrentSnowConfigDialog() { return configDialog; }

void OverlayGrid(std::int32_t width, std::int32_t height, double* right, double* top) {
  // 8 x 12 pixels a glyph at 800 x 600: the smallest the font stays legible.
  *right = 100.0;
  *top = 50.0;
  if (width > 0 && width < 800) *right = width / 8.0;
  if (height > 0 && height < 600) *top = height / 12.0;
}

float SpeedFactor(std::int32_t speedLevel) {
  switch (speedLevel) {
    case 0: return 0.3f;
    case 1: return 0.6f;
    case 2: return 0.9f;
    case 3: return 1.4f;
    case 4: return 1.8f;
    default: return 1.0f;
  }
}

void FrameRateCounter::CountFrame(SnowClock& clock) {
  if (!started_) {
    windowStart_ = clock.Milliseconds();
    started_ = true;
  }
  ++framesCounted_;
  if (clock.Milliseconds() - windowStart_ > 1000.0) {
    windowStart_ = clock.Milliseconds();
    shown_ = framesCounted_;
    framesCounted_ = 0;
  }
}

SnowSaver::SnowSaver() : clock_(&systemClock) {
  title = "Frostel Screen Saver v1.0";
  name = "Frostel";
  version = "v1.0";
  settingsKeyPath = "Software\\Quarlen\\Frostel\\";
  SnowSaver::ResetDefaults(nullptr);
}

SnowSaver::~SnowSaver() = default;

void SnowSaver::UseClock(SnowClock* clock) { clock_ = clock ? clock : &systemClock; }

int SnowSaver::ExchangeSettings(void*, bool save, platform::SettingsKey* key, int group, int firstIndex) {
  ExchangeValue(save, key, group, firstIndex + 0, nullptr, &backgroundColor.x, nullptr, 0);
  ExchangeValue(save, key, group, firstIndex + 1, nullptr, &backgroundColor.y, nullptr, 0);
  ExchangeValue(save, key, group, firstIndex + 2, nullptr, &backgroundColor.z, nullptr, 0);
  ExchangeValue(save, key, group, firstIndex + 3, &speedLevel, nullptr, nullptr, 0);
  ExchangeValue(save, key, group, firstIndex + 4, reinterpret_cast<std::int32_t*>(&bigFlakeLevel), nullptr, nullptr, 0);
  return ExchangeValue(save, key, group, firstIndex + 5, reinterpret_cast<std::int32_t*>(&smallFlakeLevel), nullptr,
                       nullptr, 0);
}

void SnowSaver::ResetDefaults(void* dialog) {
  smallFlakeLevel = kDefaultFlakeLevel;
  bigFlakeLevel = kDefaultFlakeLevel;
  speedLevel = kDefaultSpeedLevel;
  backgroundColor.Set(0.8f, 0.9f, 1.0f);
  if (dialog && configDialog) configDialog->RefreshControls(*this, dialog);
}

std::intptr_t SnowSaver::HandleConfigMessage(void* dialog, unsigned message, std::uintptr_t wParam,
                                             std::intptr_t lParam) {
  if (!configDialog) return 0;
  return configDialog->HandleMessage(*this, dialog, message, wParam, lParam);
}

float SnowSaver::AspectFor(const PixelRect& viewport) const {
  if (Extra(ExtraSetting::Proportions) != kProportionsMatchScreen || viewport.height <= 0 || viewport.width <= 0) {
    return kAspect;
  }
  return static_cast<float>(viewport.width) / static_cast<float>(viewport.height);
}

void SnowSaver::Initialize() {
  // A window without a context still gets its scene: nothing here depends
  // on the outcome, the frames then simply reach no context. Smooth edges
  // ask for a multisampled format, which the context kind gives where the
  // window system offers one and otherwise quietly leaves out; Automatic
  // only where the renderer is accelerated.
  const std::int32_t smooth = Extra(ExtraSetting::SmoothEdges);
  device.samplesOnlyIfAccelerated = smooth == kSmoothEdgesAutomatic;
  device.samplesWanted = smooth == kSmoothEdgesAutomatic ? kSmoothEdgesOn : (smooth > 1 ? smooth : 1);
  device.CreateContext(saverWindow, 32);
  // The drawing loop paces frames from these (app/frame_pacer.h).
  const int swapInterval = SwapIntervalForLimit(Extra(ExtraSetting::FrameRateLimit));
  const bool intervalTaken = device.SetSwapInterval(swapInterval);
  displayTiming.swapIntervalSet = swapInterval == 1 && intervalTaken;
  displayTiming.refreshHz = device.RefreshRate();
  // The window as the monitors divide it (client size as the context saw it).
  plan_ = PlanMonitors(monitors, Extra(ExtraSetting::Monitors), device.viewport[2], device.viewport[3]);
  wholeAspect_ = AspectFor(PixelRect{0, 0, device.viewport[2], device.viewport[3]});
  device.SetClearColor(0x000000FFu);
  cameraMatrix.Identity();
  // The user's colour goes straight to OpenGL; the device keeps its black.
  glClearColor(backgroundColor.x, backgroundColor.y, backgroundColor.z, 1.0f);
  LoadSnowProjection(wholeAspect_);
  cameraRotation.FromAngles(0.0f, 0.0f, kCameraTilt);

  // Built in only; a missing font leaves the counter with whatever texture
  // is bound.
  LoadPackedResource(&fontTexture, "font1-a.tex");
  device.BindTexture(&fontTexture);

  scene.Build(device);
  scene.ApplyLevels(bigFlakeLevel, smallFlakeLevel);

  // The seed alone decides every draw from here on: the warm-up length, its
  // steps and every flake, of every scene.
  SeedRandom(clock_->Seed());
  WarmUp(scene);
  // Each further monitor's scene warms up from where the generator stands,
  // so it starts from another moment of another snowfall.
  for (int i = 1; i < plan_.sceneCount; ++i) {
    std::unique_ptr<SnowScene>& more = moreScenes_[i - 1];
    if (!more) more.reset(new SnowScene());
    more->Build(device);
    more->ApplyLevels(bigFlakeLevel, smallFlakeLevel);
    WarmUp(*more);
  }
}

void SnowSaver::ApplyChangedSettings(bool countsChanged) {
  glClearColor(backgroundColor.x, backgroundColor.y, backgroundColor.z, 1.0f);
  if (!countsChanged) return;
  scene.ReapplyLevels(bigFlakeLevel, smallFlakeLevel);
  WarmUp(scene);
  for (int i = 1; i < plan_.sceneCount; ++i) {
    if (!moreScenes_[i - 1]) continue;
    moreScenes_[i - 1]->ReapplyLevels(bigFlakeLevel, smallFlakeLevel);
    WarmUp(*moreScenes_[i - 1]);
  }
}

void SnowSaver::RenderFrame(float) {
  SnowClock& clock = *clock_;

  // 1. The time step, from the frame's own timer. The second reading starts
  // the next step: the time between the two belongs to no frame.
  if (!frameTimerStarted_) {
    frameTimer_ = clock.Milliseconds();
    frameTimerStarted_ = true;
  }
  const double now = clock.Milliseconds();
  float dt = static_cast<float>((now - frameTimer_) * 0.001);
  frameTimer_ = clock.Milliseconds();
  // The first step after a pause: the time nobody saw is not one huge step.
  if (capNextStep_) {
    capNextStep_ = false;
    if (dt > kLongestStepAfterPause) dt = kLongestStepAfterPause;
  }

  if (plan_.whole) {
    // A window of our own may change size (the context kind then sets the
    // viewport): the counter's grid and a matched projection follow it.
    PixelRect window{0, 0, device.viewport[2], device.viewport[3]};
    if (device.window) {
      GLint shown[4] = {0, 0, 0, 0};
      glGetIntegerv(GL_VIEWPORT, shown);
      window = PixelRect{0, 0, shown[2], shown[3]};
    }
    if (Extra(ExtraSetting::Proportions) == kProportionsMatchScreen && device.window) {
      const float aspect = AspectFor(window);
      if (aspect != wholeAspect_) {
        wholeAspect_ = aspect;
        LoadSnowProjection(wholeAspect_);
      }
    }
    DrawScene(scene, true, dt, wholeAspect_, true, window, false);
    return;
  }

  // Several monitors: each view drawn through its own viewport and cut to
  // its monitor; a scene shared by several views (Span) moves on once.
  bool stepped[kMaxMonitors] = {};
  glEnable(GL_SCISSOR_TEST);
  for (int i = 0; i < plan_.count; ++i) {
    const MonitorView& v = plan_.views[i];
    glScissor(v.scissor.x, v.scissor.y, v.scissor.width, v.scissor.height);
    SetViewport(v.viewport);
    if (v.scene < 0) {
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      device.Clear(true, true);
      glClearColor(backgroundColor.x, backgroundColor.y, backgroundColor.z, 1.0f);
      continue;
    }
    const float aspect = AspectFor(v.viewport);
    LoadSnowProjection(aspect);
    DrawScene(SceneAt(v.scene), !stepped[v.scene], dt, aspect, v.counter, v.overlay, v.overlay != v.viewport);
    stepped[v.scene] = true;
  }
  glDisable(GL_SCISSOR_TEST);
  SetViewport(PixelRect{0, 0, device.viewport[2], device.viewport[3]});
}

void SnowSaver::DrawScene(SnowScene& drawn, bool step, float dt, float aspect, bool counter,
                          const PixelRect& overlayRect, bool moveToOverlay) {
  SnowClock& clock = *clock_;
  // 2. Background colour and depth.
  device.Clear(true, true);

  // 3. View: V = T(0, 0, -50) x camera x R, the eye at world (0, -50, 0).
  Mat4 view;
  view.Identity();
  view.Translate(0.0f, 0.0f, -kCameraDistance);
  view.MultiplyBy(cameraMatrix);
  Mat4 rotation;
  view.MultiplyBy(cameraRotation.ToMatrix(rotation));

  // 4, 5. Every enabled group moves on by the scaled step.
  if (step) drawn.Step(SpeedFactor(speedLevel) * dt);

  const std::int32_t groups = drawn.emitters.count;

  // The savings need the context: the projection is read from it.
  const bool savings = frameSavings_ && device.window;
  FlakePass& pass = framePass_;
  pass = FlakePass();
  if (savings) {
    // The projection actually loaded, whatever set it.
    Mat4 projection;
    projection.Identity();
    glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
    pass.SetVolume(projection, view);
    if (fontBindSkipped_) pass.priorTexture = &fontTexture;
  }

  // 6. Sprites: added to the picture, no depth. The sprite textures are RGB
  // in GL_DECAL, so black adds nothing.
  device.DisableSphereMap();
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDisable(GL_LIGHTING);
  for (std::int32_t i = 0; i < groups; ++i) {
    FlakeEmitter* e = drawn.emitters.items[i];
    if (!drawn.enabled.items[i] || e->meshInstance) continue;
    if (savings) {
      e->Draw(view, device, pass);
    } else {
      e->Draw(view, device);
    }
  }

  // 7. Meshes: lit, depth-tested among themselves, sphere-mapped sky.
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  device.EnableSphereMap();
  for (std::int32_t i = 0; i < groups; ++i) {
    FlakeEmitter* e = drawn.emitters.items[i];
    if (!drawn.enabled.items[i] || !e->meshInstance) continue;
    if (savings) {
      e->Draw(view, device, pass);
    } else {
      e->Draw(view, device);
    }
  }

  // 8. A flat overlay on a 100 x 50 grid from the bottom left, for text.
  // With savings it is only made when the counter draws on it, and the
  // perspective is kept on the projection stack rather than built again.
  const bool showCounter = counter && showFrameRate;
  const bool overlay = showCounter || !savings;
  device.DisableSphereMap();
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LIGHTING);
  if (overlay) glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
  Mat4 identity;
  identity.Set(1.0f, 0.0f, 0.0f, 0.0f,  //
               0.0f, 1.0f, 0.0f, 0.0f,  //
               0.0f, 0.0f, 1.0f, 0.0f,  //
               0.0f, 0.0f, 0.0f, 1.0f);
  device.LoadMatrix(&identity);
  fontBindSkipped_ = !overlay;
  if (showCounter && moveToOverlay) SetViewport(overlayRect);
  if (overlay) {
    device.BindTexture(&fontTexture);
    glMatrixMode(GL_PROJECTION);
    if (savings) glPushMatrix();
    glLoadIdentity();
    double right = 0.0, top = 0.0;
    OverlayGrid(overlayRect.width, overlayRect.height, &right, &top);
    glOrtho(0.0, right, 0.0, top, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
  }

  // 9. The counter (its line is the frame's one heap allocation).
  if (showCounter) {
    frameRate_.CountFrame(clock);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    device.PrintText(1.0f, 0.667f, 0, "FPS: %d", frameRate_.Shown());
  }

  // 10. The state the next frame starts from.
  if (overlay) glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_DECAL));
  glEnable(GL_LIGHTING);
  if (!savings) {
    LoadSnowProjection(aspect);
  } else if (overlay) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  }
}

void SnowSaver::Present() { device.Swap(); }

void SnowSaver::Resumed() { capNextStep_ = true; }

void SnowSaver::Shutdown() { device.CreateContext(nullptr, 32); }
