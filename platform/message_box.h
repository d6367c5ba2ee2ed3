#pragma once
// Message boxes: the only reports the program gives its user. On Windows a
// real MessageBoxA with no owner window; natively the text goes to stderr.
#include <string>
#include <vector>

namespace platform {

// Shows `text` under `caption` with one OK button and returns when the user
// has closed it.
void ShowMessage(const char* caption, const char* text);

namespace testing {

struct CapturedMessage {
  std::string caption;
  std::string text;
};

// While capturing, ShowMessage records each message for the calling thread
// instead of showing it. Starting a capture drops what was recorded before.
void CaptureMessages(bool on);
// The messages recorded on this thread since the capture started, oldest first.
const std::vector<CapturedMessage>& CapturedMessages();

}  // namespace testing

}  // namespace platform
