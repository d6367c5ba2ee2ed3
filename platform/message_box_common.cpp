/*
 * Records each message in a list for tests while capturing is on, and otherwise hands it to the
 * platform's display function; null strings become empty on both paths. One mutex guards the flag
 * and the list.
 */
#include <mutex>

#include "platform/message_box.h"

namespace platform {
namespace detail {
void ShowMessageBoxNow(void* owner, const char* text, const char* caption, unsigned style);
}

namespace {
std::mutex captureMutex;
bool capturing = false;
std::vector<testing::ShownMessage> captured;
}  // namespace

void ShowMessageBox(void* owner, const char* text, const char* caption, unsigned style) {
  {
    std::lock_guard<std::mutex> lock(captureMutex);
    if (capturing) {
      captured.push_back({owner, text ? text : "", caption ? caption : "", style});
      return;
    }
  }
  // The lock is released by now, so a modal box left open does not block other threads.
  detail::ShowMessageBoxNow(owner, text ? text : "", caption ? caption : "", style);
}

namespace testing {
void CaptureMessageBoxes(bool capture) {
  std::lock_guard<std::mutex> lock(captureMutex);
  capturing = capture;
}

std::vector<ShownMessage> CapturedMessageBoxes() {
  std::lock_guard<std::mutex> lock(captureMutex);
  return captured;
}

void ClearCapturedMessageBoxes() {
  std::lock_guard<std::mutex> lock(captureMutex);
  captured.clear();
}
}  // namespace testing
}  // namespace platform
