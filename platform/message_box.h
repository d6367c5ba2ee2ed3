#pragma once
// The few messages the program shows the user. Windows: MessageBoxA;
// elsewhere the message goes to standard error. Tests capture them instead.
#include <string>
#include <vector>

namespace platform {

// The MessageBoxA style bits the program uses.
constexpr unsigned kMessageBoxOk = 0x00000000u;           // MB_OK
constexpr unsigned kMessageBoxIconError = 0x00000010u;    // MB_ICONERROR
constexpr unsigned kMessageBoxIconWarning = 0x00000030u;  // MB_ICONWARNING

// Shows a modal message owned by `owner` (a window handle, or null).
void ShowMessageBox(void* owner, const char* text, const char* caption, unsigned style);

namespace testing {
struct ShownMessage {
  void* owner;
  std::string text;
  std::string caption;
  unsigned style;
};

// While capturing, messages are recorded (for every thread) instead of shown.
void CaptureMessageBoxes(bool capture);
std::vector<ShownMessage> CapturedMessageBoxes();
void ClearCapturedMessageBoxes();
}  // namespace testing

}  // namespace platform
