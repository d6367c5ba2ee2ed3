// frostel-lean-compare: the frame drawn for less against the full frame of
// the same snowfall (SnowSaver::LeanFrames), on both devices (GLDevice on
// OSMesa, ShaderDevice on EGL; llvmpipe), and what each costs.
//
//   frostel-lean-compare [--size WxH] [--seeds N] [--frames N]
//     --size    the frame (1920x1080)
//     --seeds   seeds 1..N compared (5)
//     --frames  frames of each run compared, one after another (10: a
//               cycle of depth slices and more)
//     --cost N  then N frames of each kind timed on GLDevice, twice (120;
//               0: none)
//
// For each device and seed: the pixels whose largest channel difference is
// above 8 of 255 (and their share, over all compared frames), the largest
// difference, and the PSNR. Then processor milliseconds a frame (all
// threads: llvmpipe's rasteriser threads included; LP_NUM_THREADS as set)
// for full and lean frames, in alternating runs, and the wall time a frame
// takes (drawn as fast as it goes, not paced). Exits 1 when a context
// cannot be had or a share is above 0.01 %.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "render/gl_device.h"
#include "render/osmesa/osmesa_context.h"
#include "render/shader/egl_context.h"
#include "render/shader/shader_device.h"
#include "snow/snow_saver.h"

namespace {

struct Run {
  render::OffscreenSurface surface;
  SnowSaver saver;
  SteppedClock clock{1.0 / 60.0, 1u};
  int width, height;

  Run(bool shader, bool lean, std::uint32_t seed, int w, int h) : clock(1.0 / 60.0, seed), width(w), height(h) {
    surface.Resize(w, h);
    if (shader) {
      saver.UseDevice(std::make_unique<ShaderDevice>(&render::EglKind()));
    } else {
      saver.UseDevice(std::make_unique<GLDevice>(&render::OSMesaKind()));
    }
    saver.saverWindow = &surface;
    saver.UseClock(&clock);
    saver.UseLeanFrames(lean);
    saver.ApplySetting(ExtraSettingRowOf(ExtraSetting::SmoothEdges), kSmoothEdgesOff);
    saver.BeginFrames();
  }
  ~Run() { saver.EndFrames(); }
  bool Made() const { return saver.Device().window != nullptr; }
  void Frame() {
    clock.Advance();
    saver.Step();
  }
  std::vector<std::uint8_t> Rgb() const {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height * 4; i += 4) {
      rgb.insert(rgb.end(), surface.pixels + i, surface.pixels + i + 3);
    }
    return rgb;
  }
};

double ClockSeconds(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1920, height = 1080, seeds = 5, frames = 10, cost = 120;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--size" && more && std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2) {
      ++i;
    } else if (a == "--seeds" && more) {
      seeds = std::atoi(argv[++i]);
    } else if (a == "--frames" && more) {
      frames = std::atoi(argv[++i]);
    } else if (a == "--cost" && more) {
      cost = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: frostel-lean-compare [--size WxH] [--seeds N] [--frames N] [--cost N]\n");
      return 2;
    }
  }
  if (width < 1 || height < 1 || width > 16384 || height > 16384 || seeds < 1 || frames < 1 || cost < 0) {
    std::fprintf(stderr, "frostel-lean-compare: sizes, seeds and frames must be positive\n");
    return 2;
  }
  bool ok = true;
  std::printf("| device | seed | pixels beyond 8/255 | share | largest | PSNR dB |\n|---|---|---|---|---|---|\n");
  for (const bool shader : {false, true}) {
    for (int seed = 1; seed <= seeds; ++seed) {
      // One context at a time: a device draws into whatever context is
      // current on the thread.
      std::vector<std::vector<std::uint8_t>> leanFrames, fullFrames;
      for (const bool lean : {true, false}) {
        Run run(shader, lean, static_cast<std::uint32_t>(seed), width, height);
        if (!run.Made()) {
          std::fprintf(stderr, "frostel-lean-compare: no %s context\n", shader ? "EGL" : "OSMesa");
          return 1;
        }
        for (int f = 0; f < frames; ++f) {
          run.Frame();
          (lean ? leanFrames : fullFrames).push_back(run.Rgb());
        }
      }
      std::uint64_t beyond = 0, pixels = 0;
      double squares = 0.0;
      int largest = 0;
      for (int f = 0; f < frames; ++f) {
        const std::vector<std::uint8_t>& a = leanFrames[f];
        const std::vector<std::uint8_t>& b = fullFrames[f];
        for (std::size_t i = 0; i < a.size(); i += 3) {
          int worst = 0;
          for (int k = 0; k < 3; ++k) {
            const int d = std::abs(static_cast<int>(a[i + k]) - static_cast<int>(b[i + k]));
            squares += static_cast<double>(d) * d;
            if (d > worst) worst = d;
          }
          if (worst > 8) ++beyond;
          if (worst > largest) largest = worst;
          ++pixels;
        }
      }
      const double share = 100.0 * static_cast<double>(beyond) / static_cast<double>(pixels);
      const double mse = squares / (3.0 * static_cast<double>(pixels));
      const double psnr = mse > 0.0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : INFINITY;
      if (share > 0.01) ok = false;
      std::printf("| %s | %d | %llu of %llu | %.5f %% | %d | %.1f |\n", shader ? "ShaderDevice" : "GLDevice", seed,
                  static_cast<unsigned long long>(beyond), static_cast<unsigned long long>(pixels), share, largest,
                  psnr);
    }
  }
  if (cost > 0) {
    // Full and lean runs one after the other, twice, each timed after a
    // warm-up, so that a machine's load weighs on both alike.
    double leanSeconds = 0.0, fullSeconds = 0.0, leanWall = 0.0, fullWall = 0.0;
    for (int round = 0; round < 4; ++round) {
      const bool lean = round % 2 == 1;
      Run run(false, lean, 1u, width, height);
      if (!run.Made()) return 1;
      for (int i = 0; i < 10; ++i) run.Frame();
      const double t = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
      const double w = ClockSeconds(CLOCK_MONOTONIC);
      for (int i = 0; i < cost; ++i) run.Frame();
      (lean ? leanSeconds : fullSeconds) += ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - t;
      (lean ? leanWall : fullWall) += ClockSeconds(CLOCK_MONOTONIC) - w;
    }
    const int timed = 2 * cost;
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf(
        "\nGLDevice, %dx%d, LP_NUM_THREADS %s: full %.2f ms, lean %.2f ms of processor time a frame (%.2f x); "
        "wall time %.2f and %.2f ms\n",
        width, height, threads ? threads : "unset", 1000.0 * fullSeconds / timed, 1000.0 * leanSeconds / timed,
        leanSeconds / fullSeconds, 1000.0 * fullWall / timed, 1000.0 * leanWall / timed);
  }
  return ok ? 0 : 1;
}
