/*
 * Prints the caption and text to standard error; owner and style are ignored.
 */
#include <cstdio>

#include "platform/message_box.h"

namespace platform {
namespace detail {
void ShowMessageBoxNow(void*, const char* text, const char* caption, unsigned) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
}
}  // namespace detail
}  // namespace platform
