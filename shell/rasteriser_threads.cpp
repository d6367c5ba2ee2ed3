#include "shell/rasteriser_threads.h"

#include <windows.h>

#include <cstdio>

#include "host/rasteriser_threads.h"
#include "platform/win32/relaunch.h"
#include "render/win32/wgl_context.h"

namespace host {
namespace {

// Set, even to nothing, is the user's choice.
bool VariableSet(const char* name) {
  char value[2];
  SetLastError(0);
  return GetEnvironmentVariableA(name, value, sizeof(value)) > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

// The size of the frames the command draws, in pixels.
void FrameSize(const SaverCommand& command, int* width, int* height) {
  *width = 0;
  *height = 0;
  if (command.mode == SaverMode::FullScreen) {
    *width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    *height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (*width <= 0 || *height <= 0) {
      *width = GetSystemMetrics(SM_CXSCREEN);
      *height = GetSystemMetrics(SM_CYSCREEN);
    }
  } else if (command.mode == SaverMode::Preview) {
    RECT client = {0, 0, 0, 0};
    if (GetClientRect(reinterpret_cast<HWND>(command.window), &client)) {
      *width = client.right - client.left;
      *height = client.bottom - client.top;
    }
  }
}

}  // namespace

bool RunWithRasteriserThreads(const SaverCommand& command, BasicScreenSaver* saver, int* exitCode) {
  platform::TieToLauncher();
  // Not the configuration dialog: its live preview is a small picture whose
  // cost hardly depends on the count (docs/PERFORMANCE.md), and a dialog
  // started again through Wine's loader lost keys typed right after it
  // opened on a busy machine.
  if (command.mode != SaverMode::FullScreen && command.mode != SaverMode::Preview) return false;
  if (!saver || VariableSet("LP_NUM_THREADS")) return false;
  if (command.mode == SaverMode::Preview && !IsWindow(reinterpret_cast<HWND>(command.window))) return false;
  render::RendererFacts facts;
  if (!render::ProbeWglRenderer(facts)) return false;
  int width = 0;
  int height = 0;
  FrameSize(command, &width, &height);
  // The settings as the saver will load them: the samples its smooth edges
  // ask for and its flake levels.
  saver->PersistSettings(nullptr, false, 0);
  const int threads = hostkit::RasteriserThreadsToSet(nullptr, facts, *saver, width, height);
  if (threads < 0) return false;
  char value[16];
  std::snprintf(value, sizeof(value), "%d", threads);
  return platform::RunAgainWith("LP_NUM_THREADS", value, exitCode);
}

void ReportExitCode(int code) { platform::ReportExitCode(code); }

}  // namespace host
