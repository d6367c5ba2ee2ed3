#pragma once
// The snowfall screen saver: the product half of the application object. It
// draws through the RenderDevice its host gives it (UseDevice) and knows no
// OpenGL.
//
// On the drawing thread, or in a host's frames (see BasicScreenSaver):
//   Initialize   context, camera, projection, font, the eleven groups with the
//                count settings applied (fitted to their view with Match the
//                screen, or moving naturally: snow/natural_motion.h), seed,
//                200-299 warm-up steps
//   RenderFrame  one frame:
//     1      the time step (taken by the framework's Step)
//     per view (the whole window, or each monitor's viewport and scissor, the
//     primary's last; on monitors every scene is updated first, in order):
//     2-5    clear, view matrix, Update every group of the view's scene
//     6      additive sprite pass (DrawSprites), fogged toward black when
//            the motion is natural
//     7      sphere-mapped mesh pass (DrawMeshes), fogged toward the
//            background when the motion is natural
//     8-10   overlay with the frame-rate counter, render state put back
//            (DrawOverlay)
//   Present      swap
//   Shutdown     context released
// The configuration dialog's snowfall half is Win32 code that the shell plugs
// in through SnowConfigDialog, so this file knows no window system.
#include <cstdint>
#include <memory>

#include "app/basic_screen_saver.h"
#include "app/monitor_layout.h"
#include "assets/texture.h"
#include "math/mat4.h"
#include "math/quaternion.h"
#include "math/vec3.h"
#include "render/render_device.h"
#include "snow/flake_pass.h"
#include "snow/lean_frame.h"
#include "snow/snow_scene.h"

class SnowSaver;

// Where the snowfall takes its time and its seed from. By default the
// system's clocks: NowMilliseconds for the time step and the frame-rate
// counter, the millisecond system clock for the seed. Repeatable runs
// (frostel-render, tests, benchmarks) install their own with
// SnowSaver::UseClock.
class SnowClock : public FrameClock {
 public:
  // The value Initialize seeds the drawing thread's generator with.
  virtual std::uint32_t Seed() = 0;

 protected:
  SnowClock() = default;
  ~SnowClock() = default;
};

// A clock for fixed-step runs: it stands still until Advance moves it on by
// one step, and it always gives the same seed. Each frame after the first then
// advances the snowfall by the step times the speed factor (the first frame
// starts the frame timer and advances by 0, as with the real clock).
class SteppedClock final : public SnowClock {
 public:
  SteppedClock(double stepSeconds, std::uint32_t seed) : stepMilliseconds_(stepSeconds * 1000.0), seed_(seed) {}
  void Advance() { now_ += stepMilliseconds_; }
  double Milliseconds() override { return now_; }
  std::uint32_t Seed() override { return seed_; }

 private:
  double now_ = 0.0;
  double stepMilliseconds_;
  std::uint32_t seed_;
};

// The snowfall half of the configuration dialog, supplied by the Win32 shell.
// `dialog` is the dialog's window handle.
class SnowConfigDialog {
 public:
  // Shows the saver's snow settings in the dialog's controls.
  virtual void RefreshControls(SnowSaver& saver, void* dialog) = 0;
  // One dialog message; returns the dialog result.
  virtual std::intptr_t HandleMessage(SnowSaver& saver, void* dialog, unsigned message, std::uintptr_t wParam,
                                      std::intptr_t lParam) = 0;

 protected:
  SnowConfigDialog() = default;
  ~SnowConfigDialog() = default;
};

// The process's dialog half; null (the default) when there is none.
void SetSnowConfigDialog(SnowConfigDialog* dialog);
SnowConfigDialog* CurrentSnowConfigDialog();

// The flat overlay the frame-rate counter is written on, for a view of
// width x height pixels: the grid of 100 x 50 text units over the view (a
// glyph is one unit), except that a glyph never gets smaller than 8 x 12
// pixels: below 800 pixels of width the grid is width / 8 units wide, below
// 600 of height height / 12 units high.
void OverlayGrid(std::int32_t width, std::int32_t height, double* right, double* top);

// The factor the time step is scaled by for each speedLevel ("Very Slow" 0
// to "Insane" 4): 0.3, 0.6, 0.9, 1.4, 1.8; 1.0 for any other value.
float SpeedFactor(std::int32_t speedLevel);

// The frame-rate counter: frames counted in windows that close on the first
// frame strictly more than 1000 ms after the window opened; the number shown
// is the count of the last closed window (0 until one has closed).
class FrameRateCounter {
 public:
  // One shown frame. The first call opens the first window.
  void CountFrame(SnowClock& clock);
  std::int32_t Shown() const { return shown_; }
  bool Started() const { return started_; }

 private:
  bool started_ = false;
  // Double: a float holds the clock only to 4 ms after about 9 hours of
  // uptime, and to coarser steps later, which would shift the windows.
  double windowStart_ = 0.0;
  std::int32_t framesCounted_ = 0;
  std::int32_t shown_ = 0;
};

class SnowSaver : public BasicScreenSaver {
 public:
  SnowSaver();
  virtual ~SnowSaver();

  // The product's rows of the settings table, from firstIndex: red, green,
  // blue (floats in hundredths) at firstIndex + 0..2, then speedLevel,
  // bigFlakeLevel, smallFlakeLevel. Returns the last value's status.
  int ExchangeSettings(void* dialog, bool save, platform::SettingsKey* key, int group, int firstIndex) override;
  void Initialize() override;
  // Moves every group on by `elapsedSeconds` (the framework's time step, on
  // the snowfall's clock) times the speed factor and draws them.
  void RenderFrame(float elapsedSeconds) override;
  void Present() override;
  void Shutdown() override;
  // speedLevel, both counts and the background colour back to their
  // defaults; with a dialog, its controls show them.
  void ResetDefaults(void* dialog) override;
  // Forwarded to the SnowConfigDialog; 0 without one.
  std::intptr_t HandleConfigMessage(void* dialog, unsigned message, std::uintptr_t wParam,
                                    std::intptr_t lParam) override;

  // On the drawing thread between frames, after the settings changed while
  // it draws (the configuration dialog's live preview): the background colour
  // to the clear colour; with `countsChanged` the scene's groups take the
  // count levels afresh and are warmed up again. The speed needs nothing: each
  // frame reads it.
  void ApplyChangedSettings(bool countsChanged);

  // The clocks the frame and Initialize read (the time step's too); null puts
  // back the system's. Set it before Initialize and keep it alive while the
  // saver draws.
  void UseClock(SnowClock* clock);

  // The frame-rate counter's state (advanced only while the counter shows).
  const FrameRateCounter& FrameRate() const { return frameRate_; }

  // The frame's savings, on unless turned off here: flakes whose bounds lie
  // wholly outside the view volume are left out, a texture that is bound
  // already is not bound again, and while the counter is hidden the font is
  // not bound and no overlay projection is set up and torn down. The pixels
  // are the same either way; no program turns them off, only the tests and
  // benchmarks that compare the two frames.
  void UseFrameSavings(bool on) { frameSavings_ = on; }
  // The one gate of the frame drawn for less (snow/lean_frame.h): on with
  // the newer flake appearance (the default), never with the classic
  // choices. The picture is the same within a hair; UseLeanFrames(false)
  // turns it off for the tests and measures that compare the two. Read by
  // Initialize.
  bool LeanFrames() const;
  void UseLeanFrames(bool allowed) { leanAllowed_ = allowed; }

  // What the last frame with savings drew and left out (its last view's
  // pass when it drew several).
  const FlakePass& LastFramePass() const { return framePass_; }

  // How Initialize divided the window among the monitors (app/monitor_layout.h)
  // and the scenes it made for them: scene 0 is `scene`, the others exist
  // only with "Each monitor" on several monitors.
  const MonitorPlan& Plan() const { return plan_; }
  int SceneCount() const { return plan_.sceneCount; }
  SnowScene& SceneAt(int index) { return index <= 0 ? scene : *moreScenes_[index - 1]; }

  // The world-to-eye matrix of every frame: V = T(0, 0, -50) x camera x R,
  // the eye at world (0, -50, 0).
  Mat4 ViewMatrix() const;

  // The device frames are drawn with; NoDevice until the host gives one.
  RenderDevice& Device() { return *device_; }
  const RenderDevice& Device() const { return *device_; }
  // What the last Initialize's context creation gave: kSuccess, or the step
  // that failed (render/gl_context.h), for a host's message.
  ResultCode ContextResult() const { return contextResult_; }
  // The device from the next Initialize on, chosen by the host with the
  // context kind it makes contexts with (null: NoDevice again). Give it
  // before the drawing thread starts; the saver owns it.
  void UseDevice(std::unique_ptr<RenderDevice> device);

  // Set by Initialize (the identity); read by every frame.
  Mat4 cameraMatrix;
  SnowScene scene;
  // Set by Initialize: turns world +y into the viewing direction, +z up.
  Quaternion cameraRotation;
  // The bitmap font, loaded by Initialize.
  Texture fontTexture;

  // The background colour as it stands (set through ApplySettings): for a
  // host's own window and the dialog's swatch.
  Vec3 BackgroundColor() const { return backgroundColor; }

 protected:
  // The fields of the product's rows; the framework's for the others.
  SettingField FieldOf(const SettingRow& row) override;

 private:
  // Settings: count levels 0 "None" to 5 "A bunch"; speed 0 "Very Slow" to
  // 4 "Insane"; background red, green, blue in 0..1. Read by Initialize and
  // every frame on the drawing thread.
  std::uint32_t smallFlakeLevel;
  std::uint32_t bigFlakeLevel;
  std::int32_t speedLevel;
  Vec3 backgroundColor;
  std::unique_ptr<RenderDevice> device_;
  SnowClock* clock_;
  ResultCode contextResult_ = kSuccess;
  // The first frame has begun the time step.
  FrameRateCounter frameRate_;
  bool frameSavings_ = true;
  bool leanAllowed_ = true;
  // Set by Initialize from LeanFrames.
  bool lean_ = false;
  DepthSlices depthSlices_;
  MeshBatch meshBatch_;
  // This frame clears the depth buffer (always, unless lean).
  bool clearDepth_ = true;
  FlakePass framePass_;
  // The last frame left the font unbound, which a frame without savings
  // would have bound.
  bool fontBindSkipped_ = false;
  MonitorPlan plan_;
  std::unique_ptr<SnowScene> moreScenes_[kMaxMonitors - 1];
  // The whole window's size when its projection was made, and that
  // projection (the classic one, or the window's with Match the screen).
  std::int32_t wholeSize_[2] = {0, 0};
  Mat4 wholeProjection_;

  // The projection of a scene drawn into `viewport`, and how far that view
  // reaches past the classic 4:3 one: the classic projection (aspect 1.33,
  // reaching nowhere) unless the proportions match the screen and the
  // viewport is not 4:3.
  // With the natural motion the view is at most kNaturalWidestView degrees
  // across (and up and down): a wider screen gets a narrower angle up and
  // down instead, and the snowfall `depthScale` times further away.
  struct ViewShape {
    Mat4 projection;
    ViewReach reach;
    double depthScale = 1.0;
  };
  ViewShape ShapeFor(const PixelRect& viewport) const;
  // The viewport scene `index` is drawn into.
  PixelRect SceneViewport(int index) const;
  // A scene built with the settings: its groups fading or not, moving
  // naturally or not, fitted to its view and with the count levels applied.
  void BuildScene(SnowScene& built, int index);
  // The scene's sprite textures and quads for lean frames or for classic
  // ones: one channel for grey textures, quads trimmed to what shows.
  void PrepareSprites(SnowScene& prepared);
  // Lean frames: every sprite texture of the scene uploaded before the
  // sprite pass, and each group's texture mode.
  void UploadSpriteTextures(SnowScene& drawn);
  static void SetLeanSpriteMode(RenderDevice& device, FlakeEmitter& group);
  // Fits a scene to a view of that shape, for the motion it has.
  static void FitScene(SnowScene& fitted, const ViewShape& shape);
  // The fog of a natural scene's pass: toward black for the sprites, which
  // add their colour (adding less of it is nearer the background), toward
  // the background for the solid mesh flakes. Off for a classic scene.
  void SetFlakeFog(const SnowScene& drawn, bool sprites);

  // Where the frame-rate counter of a view goes: drawn there or not, on a
  // flat overlay over `rect` (the viewport is moved there first when
  // `moveThere`).
  struct CounterPlace {
    bool drawn;
    PixelRect rect;
    bool moveThere;
  };

  // The frame on the whole window, and on the monitors' views.
  void DrawWindow(float dt);
  void DrawMonitorViews(float dt);
  // Steps 2 to 10 of the frame on one scene: the caller has set the view's
  // viewport, scissor and `projection`.
  void DrawScene(SnowScene& drawn, bool step, float dt, const Mat4& projection, const CounterPlace& counter);
  // The two flake passes; `savings`: through framePass_.
  void DrawSprites(SnowScene& drawn, const Mat4& view, bool savings);
  void DrawMeshes(SnowScene& drawn, const Mat4& view, bool savings);
  // Steps 8 to 10: the overlay, the counter on it, the state put back.
  void DrawOverlay(const SnowScene& drawn, const CounterPlace& counter, const Mat4& projection, bool savings);
};
