#include "platform/thread.h"

#include <pthread.h>

#include <atomic>
#include <new>

namespace platform {
namespace detail {
extern std::atomic<bool> failNextThreadStart;
extern std::atomic<bool> quitPosted;
}  // namespace detail

namespace {
struct PosixThread {
  pthread_t id;
  ThreadEntry entry;
  void* argument;
};

void* Trampoline(void* raw) {
  auto* t = static_cast<PosixThread*>(raw);
  t->entry(t->argument);
  return nullptr;
}
}  // namespace

ThreadHandle StartThread(ThreadEntry entry, void* argument) {
  if (detail::failNextThreadStart.exchange(false)) return nullptr;
  auto* t = new (std::nothrow) PosixThread{pthread_t{}, entry, argument};
  if (!t) return nullptr;
  if (pthread_create(&t->id, nullptr, Trampoline, t) != 0) {
    delete t;
    return nullptr;
  }
  return t;
}

bool SetThreadPriority(ThreadHandle thread, ThreadPriority) {
  // Normal users may not raise priorities under the default scheduler; the
  // request is accepted and the thread keeps the default.
  return thread != nullptr;
}

void TerminateThread(ThreadHandle thread) {
  if (!thread) return;
  auto* t = static_cast<PosixThread*>(thread);
  pthread_cancel(t->id);
  pthread_detach(t->id);
  // The record stays allocated: the cancelled thread may still read it.
}

void ReleaseThread(ThreadHandle thread) {
  if (!thread) return;
  auto* t = static_cast<PosixThread*>(thread);
  pthread_join(t->id, nullptr);
  delete t;
}

void PostQuit() { detail::quitPosted.store(true); }

}  // namespace platform
