/*
 * Holds two atomic flags: one fails a single StartThread call, which resets it; the other keeps a
 * posted quit until ClearQuit.
 */
#include <atomic>

#include "platform/thread.h"

namespace platform {
namespace detail {
std::atomic<bool> failNextThreadStart{false};
std::atomic<bool> quitPosted{false};
}  // namespace detail

bool QuitPosted() { return detail::quitPosted.load(); }
void ClearQuit() { detail::quitPosted.store(false); }

namespace testing {
void FailNextThreadStart() { detail::failNextThreadStart.store(true); }
}  // namespace testing
}  // namespace platform
