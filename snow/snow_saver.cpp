#include "snow/snow_saver.h"

#include <algorithm>
#include <cmath>

#include "assets/packed_asset.h"
#include "math/random.h"
#include "platform/clock.h"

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

// The natural motion's widest view across or up and down, in degrees.
constexpr double kNaturalWidestView = 90.0;
// Beyond this the snowfall would reach the far plane.
constexpr double kNaturalDeepest = 3.5;
// Its fog, linear in the eye distance (both scaled with the scene's depth):
// the nearest mesh flakes (150 to 500 away) keep 90 to 100 % of their colour,
// the farthest sprites (up to 1050) about 70 %.
constexpr float kNaturalFogStart = 100.0f;
constexpr float kNaturalFogEnd = 3200.0f;

Mat4 SnowProjection(float aspect) { return Mat4::Perspective(kFieldOfView, aspect, kNearPlane, kFarPlane); }

void SetViewport(RenderDevice& device, const PixelRect& r) { device.SetViewport(r.x, r.y, r.width, r.height); }

void SetClearColor(RenderDevice& device, const Vec3& colour) {
  device.SetClearColor(colour.x, colour.y, colour.z, 1.0f);
}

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

SnowSaver::SnowSaver() : device_(new NoDevice), clock_(&systemClock) {
  UseFrameClock(clock_);
  title = "Frostel Screen Saver v1.0";
  name = "Frostel";
  version = "v1.0";
  settingsKeyPath = "Software\\Quarlen\\Frostel\\";
  SnowSaver::ResetDefaults(nullptr);
}

SnowSaver::~SnowSaver() = default;

void SnowSaver::UseClock(SnowClock* clock) {
  clock_ = clock ? clock : &systemClock;
  UseFrameClock(clock_);
}

void SnowSaver::UseDevice(std::unique_ptr<RenderDevice> device) {
  device_ = device ? std::move(device) : std::unique_ptr<RenderDevice>(new NoDevice);
}

SettingField SnowSaver::FieldOf(const SettingRow& row) {
  if (row.keeper != SettingKeeper::Product) return BasicScreenSaver::FieldOf(row);
  SettingField field;
  switch (static_cast<ClassicSetting>(row.id)) {
    case ClassicSetting::BackgroundRed: field.number = &backgroundColor.x; break;
    case ClassicSetting::BackgroundGreen: field.number = &backgroundColor.y; break;
    case ClassicSetting::BackgroundBlue: field.number = &backgroundColor.z; break;
    case ClassicSetting::SpeedLevel: field.integer = &speedLevel; break;
    case ClassicSetting::BigFlakeLevel: field.integer = reinterpret_cast<std::int32_t*>(&bigFlakeLevel); break;
    case ClassicSetting::SmallFlakeLevel: field.integer = reinterpret_cast<std::int32_t*>(&smallFlakeLevel); break;
    default: break;
  }
  return field;
}

int SnowSaver::ExchangeSettings(void*, bool save, platform::SettingsKey* key, int group, int firstIndex) {
  int status = 1;
  for (const SettingRow* row : SettingRowsKeptBy(SettingKeeper::Product)) {
    status = ExchangeSetting(save, key, group, firstIndex + row->index - kProductFirstIndex, *row, FieldOf(*row));
  }
  return status;
}

void SnowSaver::ResetDefaults(void* dialog) {
  for (const SettingRow* row : SettingRowsKeptBy(SettingKeeper::Product)) PutDefault(*row, SnowSaver::FieldOf(*row));
  if (dialog && configDialog) configDialog->RefreshControls(*this, dialog);
}

std::intptr_t SnowSaver::HandleConfigMessage(void* dialog, unsigned message, std::uintptr_t wParam,
                                             std::intptr_t lParam) {
  if (!configDialog) return 0;
  return configDialog->HandleMessage(*this, dialog, message, wParam, lParam);
}

SnowSaver::ViewShape SnowSaver::ShapeFor(const PixelRect& viewport) const {
  ViewShape shape;
  const double w = viewport.width, h = viewport.height;
  if (Extra(ExtraSetting::Proportions) != kProportionsMatchScreen || w <= 0.0 || h <= 0.0 || 3.0 * w == 4.0 * h) {
    shape.projection = SnowProjection(kAspect);
    return shape;
  }
  // The view is the classic one grown to the screen's shape: a wider screen
  // sees further to the sides at the same 50 degrees up and down, a taller
  // one further up and down at the classic width. The aspect is the
  // classic 1.33 times the screen's against 4:3 (round flakes, 0.25 %
  // short of square as the classic ones are on a 4:3 screen).
  const double shapeRatio = 3.0 * w / (4.0 * h);
  const double halfTan = std::tan(kFieldOfView * 0.5 * 3.14159265358979323846 / 180.0);
  const double aspect = static_cast<double>(kAspect) * shapeRatio;
  if (shapeRatio > 1.0) {
    shape.projection = Mat4::Perspective(kFieldOfView, aspect, kNearPlane, kFarPlane);
    shape.reach.across = (shapeRatio - 1.0) * halfTan * static_cast<double>(kAspect);
  } else {
    const double taller = 1.0 / shapeRatio;
    const double fieldOfView = 2.0 * std::atan(halfTan * taller) * 180.0 / 3.14159265358979323846;
    shape.projection = Mat4::Perspective(fieldOfView, aspect, kNearPlane, kFarPlane);
    shape.reach.upDown = (taller - 1.0) * halfTan;
  }
  if (Extra(ExtraSetting::Motion) == kMotionNatural) {
    // No wider than kNaturalWidestView either way: flakes near the edges of
    // a wide angle are drawn stretched. The view keeps its shape with a
    // smaller angle, and the snowfall moves away by as much, so that its
    // flakes keep their size on screen.
    const double widest = std::tan(kNaturalWidestView * 0.5 * 3.14159265358979323846 / 180.0);
    const double halfTanX = 1.0 / shape.projection.At(0, 0);
    const double halfTanY = 1.0 / shape.projection.At(1, 1);
    const double over = std::max(halfTanX, halfTanY) / widest;
    if (over > 1.0) {
      const double fieldOfView = 2.0 * std::atan(halfTanY / over) * 180.0 / 3.14159265358979323846;
      shape.projection = Mat4::Perspective(fieldOfView, aspect, kNearPlane, kFarPlane);
      shape.depthScale = std::min(over, kNaturalDeepest);
    }
  }
  return shape;
}

PixelRect SnowSaver::SceneViewport(int index) const {
  if (!plan_.whole) {
    for (int i = 0; i < plan_.count; ++i) {
      if (plan_.views[i].scene == index) return plan_.views[i].viewport;
    }
  }
  return PixelRect{0, 0, device_->viewport[2], device_->viewport[3]};
}

void SnowSaver::BuildScene(SnowScene& built, int index) {
  built.fades = Extra(ExtraSetting::FlakeAppearance) == kAppearanceFade;
  built.natural = Extra(ExtraSetting::Motion) == kMotionNatural;
  built.Build(device_->textures);
  FitScene(built, ShapeFor(SceneViewport(index)));
  built.ApplyLevels(bigFlakeLevel, smallFlakeLevel);
  PrepareSprites(built);
}

bool SnowSaver::LeanFrames() const { return leanAllowed_ && LeanFramesChosen(Extra(ExtraSetting::FlakeAppearance)); }

void SnowSaver::PrepareSprites(SnowScene& prepared) {
  for (std::int32_t i = 0; i < prepared.emitters.count; ++i) {
    FlakeEmitter& e = *prepared.emitters.items[i];
    if (e.meshInstance) continue;
    Texture* texture = e.quadMesh.GetTexture(0);
    if (!texture) {
      e.TrimQuads(QuadTrim());
      continue;
    }
    const bool grey = lean_ && texture->bytesPerPixel == 3 && GreyImage(*texture);
    if (texture->luminance != grey) {
      texture->luminance = grey;
      texture->dirty = true;
    }
    e.TrimQuads(lean_ ? NonBlackTrim(*texture) : QuadTrim());
  }
}

void SnowSaver::FitScene(SnowScene& fitted, const ViewShape& shape) {
  if (fitted.natural) {
    fitted.FitNatural(shape.projection, shape.depthScale);
  } else if (!(shape.reach == ViewReach())) {
    fitted.FitTo(shape.reach);
  }
}

void SnowSaver::SetFlakeFog(const SnowScene& drawn, bool sprites) {
  if (!drawn.natural) return;
  Fog fog;
  fog.on = true;
  if (!sprites) {
    fog.colour[0] = backgroundColor.x;
    fog.colour[1] = backgroundColor.y;
    fog.colour[2] = backgroundColor.z;
  }
  const float scale = static_cast<float>(drawn.depthScale);
  fog.start = kNaturalFogStart * scale;
  fog.end = kNaturalFogEnd * scale;
  device_->SetFog(fog);
}

void SnowSaver::Initialize() {
  RenderDevice& device = *device_;
  // A window without a context still gets its scene: nothing here depends
  // on the outcome, the frames then simply reach no context. Smooth edges
  // ask for a multisampled format, which the context kind gives where the
  // window system offers one and otherwise quietly leaves out; Automatic
  // only where the renderer is accelerated.
  const std::int32_t smooth = Extra(ExtraSetting::SmoothEdges);
  device.samplesOnlyIfAccelerated = smooth == kSmoothEdgesAutomatic;
  device.samplesWanted = smooth == kSmoothEdgesAutomatic ? kSmoothEdgesOn : (smooth > 1 ? smooth : 1);
  contextResult_ = device.CreateContext(saverWindow, 32);
  // The drawing loop paces frames from these (app/frame_pacer.h).
  const int swapInterval = SwapIntervalForLimit(Extra(ExtraSetting::FrameRateLimit));
  const bool intervalTaken = device.SetSwapInterval(swapInterval);
  displayTiming.swapIntervalSet = swapInterval == 1 && intervalTaken;
  displayTiming.refreshHz = device.RefreshRate();
  // The window as the monitors divide it (client size as the context saw it).
  plan_ = PlanMonitors(monitors, Extra(ExtraSetting::Monitors), device.viewport[2], device.viewport[3]);
  wholeSize_[0] = device.viewport[2];
  wholeSize_[1] = device.viewport[3];
  wholeProjection_ = ShapeFor(PixelRect{0, 0, wholeSize_[0], wholeSize_[1]}).projection;
  device.SetClearColor(0x000000FFu);
  cameraMatrix.Identity();
  // The user's colour goes to the clear colour; the device keeps its black.
  SetClearColor(device, backgroundColor);
  device.SetProjection(wholeProjection_);
  cameraRotation.FromAngles(0.0f, 0.0f, kCameraTilt);

  // Built in only; a missing font leaves the counter with whatever texture
  // is bound.
  LoadPackedResource(&fontTexture, "font1-a.tex");
  device.BindTexture(&fontTexture);

  lean_ = LeanFrames();
  depthSlices_.Restart();
  BuildScene(scene, 0);

  // The seed alone decides every draw from here on: the warm-up length, its
  // steps and every flake, of every scene.
  SeedRandom(clock_->Seed());
  WarmUp(scene);
  // Each further monitor's scene warms up from where the generator stands,
  // so it starts from another moment of another snowfall.
  for (int i = 1; i < plan_.sceneCount; ++i) {
    std::unique_ptr<SnowScene>& more = moreScenes_[i - 1];
    if (!more) more.reset(new SnowScene());
    BuildScene(*more, i);
    WarmUp(*more);
  }
}

void SnowSaver::ApplyChangedSettings(bool countsChanged) {
  SetClearColor(*device_, backgroundColor);
  if (!countsChanged) return;
  scene.ReapplyLevels(bigFlakeLevel, smallFlakeLevel);
  WarmUp(scene);
  for (int i = 1; i < plan_.sceneCount; ++i) {
    if (!moreScenes_[i - 1]) continue;
    moreScenes_[i - 1]->ReapplyLevels(bigFlakeLevel, smallFlakeLevel);
    WarmUp(*moreScenes_[i - 1]);
  }
}

void SnowSaver::RenderFrame(float dt) {
  // 1. The time step, which the framework took.
  clearDepth_ = !lean_ || !device_->window || depthSlices_.NextFrame(*device_);

  if (plan_.whole) {
    DrawWindow(dt);
  } else {
    DrawMonitorViews(dt);
  }
}

void SnowSaver::DrawWindow(float dt) {
  RenderDevice& device = *device_;
  // A window of our own may change size (the context kind then moves the
  // viewport): the counter's grid and a matched projection follow it.
  std::int32_t shown[4];
  device.ViewportInForce(shown);
  const PixelRect window{0, 0, shown[2], shown[3]};
  if (Extra(ExtraSetting::Proportions) == kProportionsMatchScreen && device.window &&
      (shown[2] != wholeSize_[0] || shown[3] != wholeSize_[1])) {
    // The snowfall fills the new shape from here on: new flakes are born
    // over its width, and the counts follow.
    wholeSize_[0] = shown[2];
    wholeSize_[1] = shown[3];
    const ViewShape shape = ShapeFor(window);
    wholeProjection_ = shape.projection;
    device.SetProjection(wholeProjection_);
    FitScene(scene, shape);
    scene.ReapplyLevels(bigFlakeLevel, smallFlakeLevel);
  }
  DrawScene(scene, true, dt, wholeProjection_, CounterPlace{true, window, false});
}

void SnowSaver::DrawMonitorViews(float dt) {
  RenderDevice& device = *device_;
  // Every scene moves on once, in order (their random draws as ever), then
  // each view is drawn through its own viewport and cut to its monitor.
  for (int i = 0; i < plan_.sceneCount; ++i) SceneAt(i).Step(SpeedFactor(speedLevel) * dt);
  for (int i = 0; i < plan_.count; ++i) {
    const MonitorView& v = plan_.views[i];
    device.SetScissor(v.scissor.x, v.scissor.y, v.scissor.width, v.scissor.height);
    SetViewport(device, v.viewport);
    if (v.scene < 0) {
      device.SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      device.Clear(true, true);
      SetClearColor(device, backgroundColor);
      continue;
    }
    const Mat4 projection = ShapeFor(v.viewport).projection;
    device.SetProjection(projection);
    DrawScene(SceneAt(v.scene), false, dt, projection, CounterPlace{v.counter, v.overlay, v.overlay != v.viewport});
  }
  device.ClearScissor();
  SetViewport(device, PixelRect{0, 0, device.viewport[2], device.viewport[3]});
}

Mat4 SnowSaver::ViewMatrix() const {
  Mat4 view;
  view.Identity();
  view.Translate(0.0f, 0.0f, -kCameraDistance);
  view.MultiplyBy(cameraMatrix);
  Mat4 rotation;
  view.MultiplyBy(cameraRotation.ToMatrix(rotation));
  return view;
}

void SnowSaver::DrawScene(SnowScene& drawn, bool step, float dt, const Mat4& projection, const CounterPlace& counter) {
  RenderDevice& device = *device_;
  // 2. Background colour and depth (lean: the depth one frame in a few).
  device.Clear(true, clearDepth_);
  // 3. The view.
  const Mat4 view = ViewMatrix();
  // 4, 5. Every enabled group moves on by the scaled step.
  if (step) drawn.Step(SpeedFactor(speedLevel) * dt);

  // The savings need the context.
  const bool savings = frameSavings_ && device.window;
  framePass_ = FlakePass();
  if (savings) {
    // The projection in force, whatever set it.
    framePass_.SetVolume(device.Projection(), view);
    if (fontBindSkipped_) framePass_.priorTexture = &fontTexture;
  }
  DrawSprites(drawn, view, savings);
  DrawMeshes(drawn, view, savings);
  DrawOverlay(drawn, counter, projection, savings);
}

void SnowSaver::DrawSprites(SnowScene& drawn, const Mat4& view, bool savings) {
  RenderDevice& device = *device_;
  // 6. Added to the picture, no depth. The sprite textures are RGB in Decal,
  // so black adds nothing.
  device.DisableSphereMap();
  device.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  device.SetDepthTest(false);
  device.SetBlend(BlendMode::Additive);
  device.SetLighting(false);
  if (lean_) UploadSpriteTextures(drawn);
  SetFlakeFog(drawn, true);
  bool coloured = false;
  for (std::int32_t i = 0; i < drawn.emitters.count; ++i) {
    FlakeEmitter& e = *drawn.emitters.items[i];
    if (!drawn.enabled.items[i] || e.meshInstance) continue;
    coloured = coloured || e.fades;
    if (lean_) SetLeanSpriteMode(device, e);
    if (savings) {
      framePass_.Draw(e, view, device);
    } else {
      DrawFlakeGroup(e, view, device);
    }
  }
  // Quads with colours of their own leave the current colour undefined.
  if (coloured) device.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void SnowSaver::UploadSpriteTextures(SnowScene& drawn) {
  // Uploads set the texture mode to Decal: made here, before the pass sets
  // each group's mode, a bind in the pass finds its texture ready.
  RenderDevice& device = *device_;
  for (std::int32_t i = 0; i < drawn.emitters.count; ++i) {
    FlakeEmitter& e = *drawn.emitters.items[i];
    if (!drawn.enabled.items[i] || e.meshInstance) continue;
    Texture* texture = e.quadMesh.GetTexture(0);
    if (texture && !device.TextureReady(*texture)) device.BindTexture(texture);
  }
}

void SnowSaver::SetLeanSpriteMode(RenderDevice& device, FlakeEmitter& group) {
  // An RGB texture in Modulate under white is what Decal shows (and the
  // only way to draw a one-channel one); a texture with alpha keeps Decal.
  const Texture* texture = group.quadMesh.GetTexture(0);
  device.SetTextureMode(texture && texture->bytesPerPixel == 4 ? TextureMode::Decal : TextureMode::Modulate);
}

void SnowSaver::DrawMeshes(SnowScene& drawn, const Mat4& view, bool savings) {
  RenderDevice& device = *device_;
  // 7. Lit (the RGB sky in Decal hides the light: lean frames leave it
  // out), depth-tested among themselves, sphere-mapped sky.
  device.SetLighting(true);
  device.SetDepthTest(true);
  device.SetCulling(true);
  device.SetBlend(BlendMode::Off);
  device.EnableSphereMap();
  if (lean_) device.SetTextureMode(TextureMode::Decal);
  SetFlakeFog(drawn, false);
  for (std::int32_t i = 0; i < drawn.emitters.count; ++i) {
    FlakeEmitter& e = *drawn.emitters.items[i];
    if (!drawn.enabled.items[i] || !e.meshInstance) continue;
    // Lean: a texture that hides the lighting needs none, and the group's
    // flakes go in one draw.
    MeshBatch* batch = nullptr;
    if (lean_) {
      const Mesh* mesh = e.meshInstance->mesh;
      const bool unlit = DecalHidesLighting(device, mesh ? mesh->GetTexture(0) : nullptr);
      device.SetLighting(!unlit);
      if (unlit) batch = &meshBatch_;
    }
    if (savings) {
      framePass_.meshBatch = batch;
      framePass_.Draw(e, view, device);
    } else {
      DrawFlakeGroup(e, view, device, batch);
    }
  }
}

void SnowSaver::DrawOverlay(const SnowScene& drawn, const CounterPlace& counter, const Mat4& projection, bool savings) {
  RenderDevice& device = *device_;
  // 8. A flat overlay on a 100 x 50 grid from the bottom left, for text.
  // With savings it is only made when the counter draws on it, and the
  // perspective in force is put back rather than built again.
  const bool showCounter = counter.drawn && ShowFrameRate();
  const bool overlay = showCounter || !savings;
  if (drawn.natural) device.SetFog(Fog());
  device.DisableSphereMap();
  device.SetCulling(false);
  device.SetDepthTest(false);
  device.SetBlend(BlendMode::Alpha);
  device.SetLighting(false);
  if (overlay) device.SetTextureMode(TextureMode::Modulate);
  const Mat4 identity = IdentityMatrix();
  device.LoadMatrix(&identity);
  fontBindSkipped_ = !overlay;
  if (showCounter && counter.moveThere) SetViewport(device, counter.rect);
  const Mat4 perspective = device.Projection();
  if (overlay) {
    device.BindTexture(&fontTexture);
    double right = 0.0, top = 0.0;
    OverlayGrid(counter.rect.width, counter.rect.height, &right, &top);
    device.SetProjection(Mat4::Ortho(0.0f, static_cast<float>(right), 0.0f, static_cast<float>(top), -1.0f, 1.0f));
  }

  // 9. The counter (its line is the frame's one heap allocation).
  if (showCounter) {
    frameRate_.CountFrame(*clock_);
    device.SetColor(1.0f, 0.0f, 0.0f, 1.0f);
    device.PrintText(1.0f, 0.667f, 0, "FPS: %d", frameRate_.Shown());
  }

  // 10. The state the next frame starts from.
  if (overlay) device.SetTextureMode(TextureMode::Decal);
  device.SetLighting(true);
  if (!savings) {
    device.SetProjection(projection);
  } else if (overlay) {
    device.SetProjection(perspective);
  }
}

void SnowSaver::Present() { device_->Swap(); }

void SnowSaver::Shutdown() { device_->CreateContext(nullptr, 32); }
