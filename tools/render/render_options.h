#pragma once
// Command-line options of frostel-render.
#include <cstdint>
#include <string>

#include "app/settings_table.h"
#include "app/monitor_layout.h"
#include "host/host_result.h"

// Which device draws: the classic OpenGL 1.1 one on OSMesa, or the shader
// device (OpenGL ES 2, the web page's) on EGL.
enum class Renderer { Classic, Shader };

struct RenderOptions {
  std::int32_t width = 640;
  std::int32_t height = 480;
  std::uint32_t seed = 1;
  std::int32_t frames = 1;
  // Frames rendered before the first one written.
  std::int32_t skip = 0;
  // Seconds between frames.
  double step = 1.0 / 30.0;
  // The settings the options gave, by the table's rows (--samples is
  // smooth edges); the others are the saver's defaults.
  SettingValues settings;
  // The monitors the frame is divided among (none: the frame is one); how,
  // is the Monitors setting.
  MonitorLayout monitors;
  Renderer renderer = Renderer::Classic;
  // Files are <output>-0001.png, <output>-0002.png, ...
  std::string output = "frame";
  // Also, or with --no-files instead, one animated PNG of the written frames
  // (empty: none).
  std::string apng;
  // No files: only what is measured is printed.
  bool noFiles = false;
  // Strips the flake cover of the written frames is printed for (0: none).
  std::int32_t coverStrips = 0;
  // Rows the flake cover is printed for (0: none).
  std::int32_t coverRows = 0;
  // Print the flakes in view, the largest one and the near-plane cuts
  // (FlakeCensus).
  bool census = false;
  // Print the flakes that pop in the written frames (PopCounter).
  bool pops = false;
  bool timing = false;
  bool help = false;
};

// Fills `options` from the arguments after the program name. A failure's
// message names an unknown option, a missing or malformed value or one out
// of range.
hostkit::HostResult ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options);

// The --help text.
const char* RenderUsage();

// "<output>-NNNN.png" for frame number n (1 = the first written).
std::string FrameFileName(const std::string& output, std::int32_t n);
