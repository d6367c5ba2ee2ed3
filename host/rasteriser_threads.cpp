#include "host/rasteriser_threads.h"

#include "platform/thread.h"

namespace hostkit {

render::FrameWork FrameWorkOf(BasicScreenSaver& saver, int width, int height) {
  const SettingValues values = saver.CurrentSettings();
  render::FrameWork frame;
  frame.width = width;
  frame.height = height;
  // Automatic asks for no samples on a software renderer, which llvmpipe is.
  const std::int32_t smooth = saver.Extra(ExtraSetting::SmoothEdges);
  frame.samples = smooth > 1 ? smooth : 1;
  frame.smallLevel = static_cast<int>(values.Integer(SettingRowOf(ClassicSetting::SmallFlakeLevel)));
  frame.bigLevel = static_cast<int>(values.Integer(SettingRowOf(ClassicSetting::BigFlakeLevel)));
  return frame;
}

int RasteriserThreadsToSet(const char* current, const render::RendererFacts& renderer, BasicScreenSaver& saver,
                           int width, int height) {
  return render::LlvmpipeThreadsToSet(current, renderer.renderer.c_str(), FrameWorkOf(saver, width, height),
                                      platform::UsableProcessors());
}

}  // namespace hostkit
