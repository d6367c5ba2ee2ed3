// Frostel.scr: the system starts it with the screen-saver switches.
#include <windows.h>

#include <memory>

#include "render/gl_device.h"
#include "render/win32/wgl_context.h"
#include "shell/screen_saver_host.h"
#include "snow/snow_saver.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
  // The saver window's contexts are WGL ones, drawn by the classic device.
  if (auto* saver = static_cast<SnowSaver*>(gApplication)) {
    saver->UseDevice(std::make_unique<GLDevice>(&render::WglKind()));
  }
  return ScreenSaverProgramMain(instance, arguments);
}
