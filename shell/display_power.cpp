/*
 * Turns the display state notifications Windows sends to a window into pausing and resuming the
 * saver. WatchDisplayPower's registration brings the messages, and HandleDisplayPower picks its
 * own setting out of them by GUID.
 */
#include "shell/display_power.h"

#include <cstring>

#include "app/basic_screen_saver.h"

// 6fe69556-704a-47a0-8f24-c28d936fda47
const GUID kConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

HPOWERNOTIFY WatchDisplayPower(HWND window) {
  return RegisterPowerSettingNotification(window, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void StopWatchingDisplayPower(HPOWERNOTIFY registration) {
  if (registration) UnregisterPowerSettingNotification(registration);
}

bool HandleDisplayPower(BasicScreenSaver& app, WPARAM wParam, LPARAM lParam) {
  if (wParam != PBT_POWERSETTINGCHANGE || !lParam) return false;
  const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
  // DataLength is checked before the copy below reads four bytes from the variable-length Data.
  if (!IsEqualGUID(setting->PowerSetting, kConsoleDisplayState) || setting->DataLength < sizeof(DWORD)) return false;
  DWORD state = 0;
  std::memcpy(&state, setting->Data, sizeof(state));
  app.SetPaused(state == kDisplayOff);
  return true;
}
