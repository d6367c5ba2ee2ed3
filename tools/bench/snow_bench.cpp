// Benchmarks of the snowfall (native, Google Benchmark):
//   BM_Update, BM_BuildQuads   simulation and sprite quads per flake, 10^3 to
//                              10^6 flakes, with the fitted complexity
//   BM_Frame/<small>/<big>     one whole frame at 1920 x 1080 on llvmpipe,
//                              rendered, presented and read back, for the
//                              default counts (3/3) and "A bunch" (5/5)
//   BM_FrameFloor              clearing and reading back an empty frame of
//                              the same size: what any frame costs here
//   BM_InitializeToFirstFrame  from the start of Initialize to the first
//                              frame presented and read back
//   BM_FrameToFloor/<small>/<big>
//                              frames and the floor on one context,
//                              alternating in blocks; `ratio` is the median
//                              of the blocks' frame-to-floor ratios, which
//                              holds on a busy machine where the two
//                              benchmarks above, run apart, do not
//   BM_ScreenFrameToFloor/<width>/<height>/<proportions>/<appearance>
//                              the same at the default counts on screens of
//                              other shapes, with the classic proportions
//                              (0) or the screen's (1, the snowfall filling
//                              it), classic flakes (0) or fading ones (1);
//                              `flakes` is how many the scene holds
// Timings are reported, never asserted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>
#include <memory>

#include "math/random.h"
#include "render/gl.h"
#include "render/osmesa/osmesa_context.h"
#include "snow/flake_emitter.h"
#include "snow/snow_saver.h"
#include "render/gl_device.h"

namespace {

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;

// A sprite group like the scene's second, with n flakes all alive.
void ShapeEmitter(FlakeEmitter& e, std::int32_t n) {
  e.origin.Set(0, 600, 250);
  e.spawnExtent.Set(400, 200, 0);
  e.velocityMin.Set(-5, -5, -8);
  e.velocityMax.Set(5, 5, -6);
  e.accelerationMin.Set(-1, -1, -8);
  e.accelerationMax.Set(1, 1, -6);
  e.spinMin.Set(0, -2, 0);
  e.spinMax.Set(0, 2, 0);
  e.rotates = true;
  e.lifetime = 11.0f;
  e.wantedCount = n;
  SeedRandom(1u);
  e.Update(0.0f);
  // Past every waiting delay: all flakes move and get a quad.
  e.Update(11.0f);
}

Mat4 CameraView() {
  Quaternion q;
  q.FromAngles(0.0f, 0.0f, -1.5707963267948966f);
  Mat4 view, rotation;
  view.Identity();
  view.Translate(0.0f, 0.0f, -50.0f);
  view.MultiplyBy(q.ToMatrix(rotation));
  return view;
}

void BM_Update(benchmark::State& state) {
  FlakeEmitter e;
  ShapeEmitter(e, static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) {
    e.Update(1.0f / 60.0f);
    benchmark::DoNotOptimize(e.items);
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["ns_per_flake"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
}

void BM_BuildQuads(benchmark::State& state) {
  FlakeEmitter e;
  ShapeEmitter(e, static_cast<std::int32_t>(state.range(0)));
  const Mat4 view = CameraView();
  for (auto _ : state) {
    benchmark::DoNotOptimize(e.BuildQuads(view));
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["ns_per_flake"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
}

BENCHMARK(BM_Update)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN);
BENCHMARK(BM_BuildQuads)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN);

void ReadBack(std::vector<std::uint8_t>& pixels, int width, int height) {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  benchmark::DoNotOptimize(pixels.data());
}

// A saver drawing into an offscreen surface (1920 x 1080 unless told), a
// 60 Hz step per frame, with the default settings.
struct OffscreenSaver {
  render::OffscreenSurface surface;
  SnowSaver saver;
  SteppedClock clock{1.0 / 60.0, 20240101u};
  int width;
  int height;
  std::vector<std::uint8_t> pixels;

  OffscreenSaver(std::uint32_t smallLevel, std::uint32_t bigLevel, int w = kFrameWidth, int h = kFrameHeight)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4) {
    surface.Resize(width, height);
    saver.UseDevice(std::make_unique<GLDevice>(&render::OSMesaKind()));
    saver.saverWindow = &surface;
    saver.UseClock(&clock);
    SettingValues counts;
    counts.SetInteger(SettingRowOf(ClassicSetting::SmallFlakeLevel), static_cast<std::int32_t>(smallLevel));
    counts.SetInteger(SettingRowOf(ClassicSetting::BigFlakeLevel), static_cast<std::int32_t>(bigLevel));
    saver.ApplySettings(counts);
  }
  ~OffscreenSaver() { saver.EndFrames(); }

  void Frame() {
    clock.Advance();
    saver.Step();
    ReadBack(pixels, width, height);
  }
  void Floor() {
    saver.Device().Clear(true, true);
    saver.Present();
    ReadBack(pixels, width, height);
  }
  std::int64_t Flakes() {
    std::int64_t flakes = 0;
    for (std::int32_t i = 0; i < saver.scene.emitters.count; ++i) flakes += saver.scene.emitters.items[i]->count;
    return flakes;
  }
};

void BM_Frame(benchmark::State& state) {
  OffscreenSaver run(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
  run.saver.BeginFrames();
  if (!run.saver.Device().window) {
    state.SkipWithError("no OSMesa context");
    return;
  }
  for (int i = 0; i < 10; ++i) run.Frame();
  const std::int64_t flakes = run.Flakes();
  for (auto _ : state) run.Frame();
  state.counters["flakes"] = static_cast<double>(flakes);
}

void BM_FrameFloor(benchmark::State& state) {
  OffscreenSaver run(3, 3);
  run.saver.Device().CreateContext(&run.surface, 32);
  if (!run.saver.Device().window) {
    state.SkipWithError("no OSMesa context");
    return;
  }
  glClearColor(0.8f, 0.9f, 1.0f, 1.0f);
  for (auto _ : state) run.Floor();
}

// Blocks of floor and frame iterations, taken in turn on the same context:
// a burst of load from elsewhere then hits both halves of a block alike, and
// the median of the block ratios drops the blocks it hit unevenly. The
// benchmark's time is the mean frame; `floor_ms` the mean floor.
constexpr int kBlockFrames = 8;

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The blocks of floor and frame iterations; sets `ratio` and `floor_ms`.
void PairFramesWithFloor(benchmark::State& state, OffscreenSaver& run) {
  for (int i = 0; i < 10; ++i) run.Frame();
  std::vector<double> ratios;
  double floorTotal = 0.0;
  for (auto _ : state) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point floorStart = Clock::now();
    for (int i = 0; i < kBlockFrames; ++i) run.Floor();
    const Clock::time_point frameStart = Clock::now();
    for (int i = 0; i < kBlockFrames; ++i) run.Frame();
    const Clock::time_point end = Clock::now();
    const double floorSeconds = Seconds(floorStart, frameStart);
    const double frameSeconds = Seconds(frameStart, end);
    ratios.push_back(frameSeconds / floorSeconds);
    floorTotal += floorSeconds;
    state.SetIterationTime(frameSeconds / kBlockFrames);
  }
  state.counters["ratio"] = Median(ratios);
  state.counters["floor_ms"] = 1000.0 * floorTotal / (static_cast<double>(state.iterations()) * kBlockFrames);
}

void BM_FrameToFloor(benchmark::State& state) {
  OffscreenSaver run(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
  run.saver.UseFrameSavings(state.range(2) != 0);
  run.saver.BeginFrames();
  if (!run.saver.Device().window) {
    state.SkipWithError("no OSMesa context");
    return;
  }
  PairFramesWithFloor(state, run);
  if (state.range(2) != 0) {
    const FlakePass& pass = run.saver.LastFramePass();
    state.counters["sprites_culled"] = pass.sprites.culled;
    state.counters["sprites_drawn"] = pass.sprites.drawn;
    state.counters["meshes_culled"] = pass.meshes.culled;
    state.counters["meshes_drawn"] = pass.meshes.drawn;
  }
}

void BM_ScreenFrameToFloor(benchmark::State& state) {
  OffscreenSaver run(3, 3, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  SettingValues picture;
  picture.SetInteger(ExtraSettingRowOf(ExtraSetting::Proportions),
                     state.range(2) ? kProportionsMatchScreen : kProportionsClassic);
  picture.SetInteger(ExtraSettingRowOf(ExtraSetting::FlakeAppearance),
                     state.range(3) ? kAppearanceFade : kAppearanceClassic);
  run.saver.ApplySettings(picture);
  run.saver.BeginFrames();
  if (!run.saver.Device().window) {
    state.SkipWithError("no OSMesa context");
    return;
  }
  PairFramesWithFloor(state, run);
  state.counters["flakes"] = static_cast<double>(run.Flakes());
}

BENCHMARK(BM_FrameFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Frame)
    ->Args({3, 3})
    ->Args({5, 5})
    ->ArgNames({"small", "big"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FrameToFloor)
    ->Args({3, 3, 1})
    ->Args({5, 5, 1})
    ->Args({3, 3, 0})
    ->Args({5, 5, 0})
    ->ArgNames({"small", "big", "savings"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(25);
BENCHMARK(BM_ScreenFrameToFloor)
    ->Args({1920, 1080, 0, 0})
    ->Args({1920, 1080, 0, 1})
    ->Args({1920, 1080, 1, 0})
    ->Args({1920, 1080, 1, 1})
    ->Args({2560, 1080, 0, 1})
    ->Args({2560, 1080, 1, 1})
    ->Args({3440, 1440, 0, 1})
    ->Args({3440, 1440, 1, 1})
    ->Args({3840, 1080, 0, 1})
    ->Args({3840, 1080, 1, 1})
    ->Args({5760, 1080, 0, 1})
    ->Args({5760, 1080, 1, 1})
    ->ArgNames({"width", "height", "match", "fade"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(25);

void BM_InitializeToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto* run = new OffscreenSaver(3, 3);
    state.ResumeTiming();
    run->saver.BeginFrames();
    run->Frame();
    state.PauseTiming();
    delete run;
    state.ResumeTiming();
  }
}

BENCHMARK(BM_InitializeToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
