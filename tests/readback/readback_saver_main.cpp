// FrostelReadback.scr: test-only. The saver built from the same sources as
// Frostel.scr, whose drawing device reads each frame back (readback_kind.h)
// into the folder named by FROSTEL_READBACK_DIR (a Windows path), every
// FROSTEL_READBACK_EVERY-th frame (15 unless set); without the folder it runs
// exactly as Frostel.scr does. The configuration dialog's live preview is
// read back the same way, into dialog-*.ppm. Frostel.scr itself has no such hook.
#include <windows.h>

#include <cstdlib>
#include <memory>

#include "render/gl_device.h"
#include "render/win32/wgl_context.h"
#include "shell/dialog_preview.h"
#include "shell/screen_saver_host.h"
#include "snow/snow_saver.h"
#include "tests/readback/readback_kind.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
  const char* folder = std::getenv("FROSTEL_READBACK_DIR");
  const char* every = std::getenv("FROSTEL_READBACK_EVERY");
  auto* saver = static_cast<SnowSaver*>(gApplication);
  if (saver && folder && *folder) {
    saver->UseDevice(
        std::make_unique<GLDevice>(readback::MakeReadbackKind(folder, "saver", every ? std::atoi(every) : 15)));
    // The configuration dialog's live preview, too.
    shell::testing::UsePreviewContextKind(readback::MakeReadbackKind(folder, "dialog", every ? std::atoi(every) : 15));
  } else if (saver) {
    saver->UseDevice(std::make_unique<GLDevice>(&render::WglKind()));
  }
  return ScreenSaverProgramMain(instance, arguments);
}
