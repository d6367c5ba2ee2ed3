/*
 * Passes its arguments to MessageBoxA, which blocks the caller until the box is dismissed.
 */
#include <windows.h>

#include "platform/message_box.h"

namespace platform {
namespace detail {
void ShowMessageBoxNow(void* owner, const char* text, const char* caption, unsigned style) {
  MessageBoxA(static_cast<HWND>(owner), text, caption, style);
}
}  // namespace detail
}  // namespace platform
