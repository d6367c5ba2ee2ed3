#include "platform/thread.h"

#include <windows.h>

#include <atomic>
#include <new>

namespace platform {
namespace detail {
extern std::atomic<bool> failNextThreadStart;
extern std::atomic<bool> quitPosted;
}  // namespace detail

namespace {
struct Start {
  ThreadEntry entry;
  void* argument;
};

DWORD WINAPI Trampoline(LPVOID raw) {
  // Copied and freed before the entry runs, so a thread terminated inside its entry leaves no
  // block behind.
  Start start = *static_cast<Start*>(raw);
  delete static_cast<Start*>(raw);
  return start.entry(start.argument);
}
}  // namespace

ThreadHandle StartThread(ThreadEntry entry, void* argument) {
  // The exchange clears the flag, so setting it fails one start only.
  if (detail::failNextThreadStart.exchange(false)) return nullptr;
  auto* start = new (std::nothrow) Start{entry, argument};
  if (!start) return nullptr;
  HANDLE h = CreateThread(nullptr, 0, Trampoline, start, 0, nullptr);
  // Without a thread Trampoline never runs, so the block still belongs to this function.
  if (!h) {
    delete start;
    return nullptr;
  }
  return h;
}

bool SetThreadPriority(ThreadHandle thread, ThreadPriority priority) {
  int level = THREAD_PRIORITY_NORMAL;
  switch (priority) {
    case ThreadPriority::BelowNormal: level = THREAD_PRIORITY_BELOW_NORMAL; break;
    case ThreadPriority::Normal: level = THREAD_PRIORITY_NORMAL; break;
    case ThreadPriority::AboveNormal: level = THREAD_PRIORITY_ABOVE_NORMAL; break;
    case ThreadPriority::Highest: level = THREAD_PRIORITY_HIGHEST; break;
  }
  return thread && ::SetThreadPriority(static_cast<HANDLE>(thread), level) != 0;
}

void TerminateThread(ThreadHandle thread) {
  if (!thread) return;
  ::TerminateThread(static_cast<HANDLE>(thread), 0);
  CloseHandle(static_cast<HANDLE>(thread));
}

void ReleaseThread(ThreadHandle thread) {
  if (!thread) return;
  WaitForSingleObject(static_cast<HANDLE>(thread), INFINITE);
  CloseHandle(static_cast<HANDLE>(thread));
}

void PostQuit() {
  detail::quitPosted.store(true);
  PostQuitMessage(0);
}

int UsableProcessors() {
  const DWORD active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (active > 0) return static_cast<int>(active);
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

}  // namespace platform
