// Frostel.scr: the system starts it with the screen-saver switches.
#include <windows.h>

#include "shell/screen_saver_host.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
  return ScreenSaverProgramMain(instance, arguments);
}
