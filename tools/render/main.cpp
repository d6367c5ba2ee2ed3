// frostel-render: the real SnowSaver drawing into an offscreen OSMesa surface,
// frame after frame, each written as a PNG file. Its clock is a SteppedClock,
// so the seed and the step alone decide the pixels.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>
#include <memory>

#include "math/colour.h"
#include "platform/clock.h"
#include "render/gl.h"
#include "render/osmesa/osmesa_context.h"
#include "snow/snow_saver.h"
#include "tools/render/apng_writer.h"
#include "tools/render/frame_measures.h"
#include "tools/render/render_options.h"
#include "render/gl_device.h"
#include "render/shader/egl_context.h"
#include "render/shader/shader_device.h"

namespace {

// Writes the surface's RGBA rows (bottom row first) as an RGB PNG, top row
// first. False with a message on stderr when the file cannot be written.
bool WritePng(const std::string& path, const render::OffscreenSurface& surface) {
  const int width = surface.BufferWidth();
  const int height = surface.BufferHeight();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "frostel-render: cannot create %s\n", path.c_str());
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  bool ok = png && info;
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = height - 1; y >= 0; --y) {
      const std::uint8_t* source = surface.pixels + static_cast<std::size_t>(y) * width * 4;
      for (int x = 0; x < width; ++x) {
        row[3 * x] = source[4 * x];
        row[3 * x + 1] = source[4 * x + 1];
        row[3 * x + 2] = source[4 * x + 2];
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (std::fclose(file) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "frostel-render: writing %s failed\n", path.c_str());
  return ok;
}

// Waits for the frame and reads it back, as a frame that is shown must be.
// (The shader device's Swap has read it into the surface already.)
void ReadBack(std::vector<std::uint8_t>& pixels, int width, int height, bool shader) {
  if (shader) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

}  // namespace

int main(int argc, char** argv) {
  RenderOptions options;
  const hostkit::HostResult parsed = ParseRenderOptions(argc - 1, argv + 1, options);
  if (!parsed.ok) {
    std::fprintf(stderr, "frostel-render: %s\nTry frostel-render --help.\n", parsed.message.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(RenderUsage(), stdout);
    return 0;
  }

  render::OffscreenSurface surface;
  if (surface.Resize(options.width, options.height) != kSuccess) {
    std::fprintf(stderr, "frostel-render: no memory for a %d x %d frame\n", options.width, options.height);
    return 1;
  }

  // The saver of this program, made here rather than as the application
  // object of static initialisation: nothing else needs it.
  // Smooth edges as --smooth-edges or --samples ask: the renderer offers
  // multisampling (Automatic leaves it out: OSMesa is a software renderer).
  surface.samplesOffered = render::kMaxOffscreenSamples;
  SnowSaver snowSaver;
  SnowSaver* saver = &snowSaver;
  SteppedClock clock(options.step, options.seed);
  saver->UseClock(&clock);
  const bool shader = options.renderer == Renderer::Shader;
  if (shader) {
    saver->UseDevice(std::make_unique<ShaderDevice>(&render::EglKind()));
  } else {
    saver->UseDevice(std::make_unique<GLDevice>(&render::OSMesaKind()));
  }
  saver->saverWindow = &surface;
  saver->ApplySettings(options.settings);
  saver->monitors = options.monitors;

  const double initStart = platform::HighResolutionMilliseconds();
  saver->BeginFrames();
  if (!saver->Device().window) {
    std::fprintf(stderr, "frostel-render: no offscreen %s context (%s)\n", shader ? "OpenGL ES 2 (EGL)" : "OpenGL",
                 ResultText(saver->ContextResult()).c_str());
    return 1;
  }
  if (saver->Extra(ExtraSetting::SmoothEdges) > 1 && saver->Device().samples <= 1) {
    std::fprintf(stderr, "frostel-render: no multisampled framebuffer here; drawing with 1 sample\n");
  }

  std::vector<std::uint8_t> readBack(options.timing ? static_cast<std::size_t>(options.width) * options.height * 4 : 0);
  double firstFrame = 0.0;
  double frameTotal = 0.0;
  int timedFrames = 0;
  int status = 0;
  StripCover cover(options.coverStrips);
  ApngWriter animation;
  if (!options.apng.empty()) {
    std::string why;
    const double delay = options.step * 1000.0 + 0.5;
    if (!animation.Open(options.apng, surface.BufferWidth(), surface.BufferHeight(), options.frames,
                        delay < 1.0 ? 1 : (delay > 65535.0 ? 65535 : static_cast<int>(delay)), why)) {
      std::fprintf(stderr, "frostel-render: %s\n", why.c_str());
      return 1;
    }
  }
  StripCover rows(options.coverRows, true);
  FlakeCensus census;
  PopCounter pops;
  int popFrames = 0;
  const int total = options.skip + options.frames;
  for (int i = 0; i < total; ++i) {
    const double frameStart = platform::HighResolutionMilliseconds();
    clock.Advance();
    saver->Step();
    if (options.timing) {
      ReadBack(readBack, options.width, options.height, shader);
      const double end = platform::HighResolutionMilliseconds();
      if (i == 0) {
        firstFrame = end - initStart;
      } else {
        frameTotal += end - frameStart;
        ++timedFrames;
      }
    }
    if (i < options.skip) continue;
    if (options.coverStrips > 0) cover.AddFrame(surface.pixels, surface.BufferWidth(), surface.BufferHeight());
    if (options.coverRows > 0) rows.AddFrame(surface.pixels, surface.BufferWidth(), surface.BufferHeight());
    if (options.census) census.Observe(saver->scene, saver->Device().Projection(), saver->ViewMatrix());
    if (options.pops) {
      Mat4 clip;
      Multiply(saver->Device().Projection(), saver->ViewMatrix(), clip);
      pops.Observe(saver->scene, clip);
      ++popFrames;
    }
    if (!options.apng.empty() && !animation.AddFrame(surface.pixels)) {
      std::fprintf(stderr, "frostel-render: writing %s failed\n", options.apng.c_str());
      status = 1;
      break;
    }
    if (!options.noFiles && !WritePng(FrameFileName(options.output, i - options.skip + 1), surface)) {
      status = 1;
      break;
    }
  }

  if (!options.apng.empty() && status == 0 && !animation.Close()) {
    std::fprintf(stderr, "frostel-render: writing %s failed\n", options.apng.c_str());
    status = 1;
  }
  if (options.pops) {
    // The first frame written sets the baseline.
    const double seconds = popFrames > 1 ? (popFrames - 1) * options.step : 0.0;
    std::printf("pops: %lld appeared and %lld vanished inside the view in %.2f s: %.1f a second\n",
                static_cast<long long>(pops.Appeared()), static_cast<long long>(pops.Vanished()), seconds,
                seconds > 0.0 ? static_cast<double>(pops.Pops()) / seconds : 0.0);
  }
  if (options.coverRows > 0) {
    std::printf("flake cover by row, top to bottom (%%):");
    for (int k = 0; k < rows.Strips(); ++k) std::printf(" %.2f", rows.Percent(k));
    std::printf("\n");
  }
  if (options.census) {
    std::printf(
        "census: %.1f sprites and %.1f meshes in view a frame; largest flake %.2f %% of the frame; "
        "%lld mesh flakes cut by the near plane, over %lld frames\n",
        census.MeanSprites(), census.MeanMeshes(), census.LargestPercent(), static_cast<long long>(census.NearCuts()),
        static_cast<long long>(census.Frames()));
    const double middle = 0.5 * (census.MeanMeshShare(3) + census.MeanMeshShare(4));
    const double outer = 0.5 * (census.MeanMeshShare(0) + census.MeanMeshShare(7));
    if (middle > 0.0)
      std::printf("mesh flakes in the outer eighths: %.2f times the size of the middle quarter's\n", outer / middle);
  }
  if (options.coverStrips > 0) {
    std::printf("flake cover by strip, left to right (%%):");
    for (int k = 0; k < cover.Strips(); ++k) std::printf(" %.2f", cover.Percent(k));
    std::printf("\n");
  }

  if (options.timing) {
    // The floor: clearing the same frame and reading it back.
    const int floorFrames = 20;
    const double floorStart = platform::HighResolutionMilliseconds();
    for (int i = 0; i < floorFrames; ++i) {
      saver->Device().Clear(true, true);
      saver->Present();
      ReadBack(readBack, options.width, options.height, shader);
    }
    const double floor = (platform::HighResolutionMilliseconds() - floorStart) / floorFrames;
    std::printf("initialisation to first frame: %.2f ms\n", firstFrame);
    if (timedFrames > 0) {
      std::printf("frame (render, present, read back): %.3f ms over %d frames\n", frameTotal / timedFrames,
                  timedFrames);
    }
    std::printf("floor (clear, present, read back): %.3f ms\n", floor);
  }

  saver->EndFrames();
  return status;
}
