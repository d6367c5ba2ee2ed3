#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace platform {
namespace detail {
extern std::atomic<bool> failNextThreadStart;
extern std::atomic<bool> quitPosted;
}  // namespace detail

namespace {
static_assert(sizeof(pthread_t) <= sizeof(void*), "the handle carries the pthread_t itself");

struct Start {
  ThreadEntry entry;
  void* argument;
};

void* Trampoline(void* raw) {
  const Start start = *static_cast<Start*>(raw);
  delete static_cast<Start*>(raw);
  start.entry(start.argument);
  return nullptr;
}

pthread_t IdOf(ThreadHandle thread) { return static_cast<pthread_t>(reinterpret_cast<std::uintptr_t>(thread)); }
}  // namespace

ThreadHandle StartThread(ThreadEntry entry, void* argument) {
  if (detail::failNextThreadStart.exchange(false)) return nullptr;
  auto* start = new (std::nothrow) Start{entry, argument};
  if (!start) return nullptr;
  pthread_t id;
  if (pthread_create(&id, nullptr, Trampoline, start) != 0) {
    delete start;
    return nullptr;
  }
  // glibc's pthread_t is the thread's control block address: never zero.
  return reinterpret_cast<ThreadHandle>(static_cast<std::uintptr_t>(id));
}

bool SetThreadPriority(ThreadHandle thread, ThreadPriority) {
  // Without privileges the default scheduler has no higher priorities to
  // give; the request is accepted and the thread keeps the default.
  return thread != nullptr;
}

void TerminateThread(ThreadHandle thread) {
  if (!thread) return;
  pthread_cancel(IdOf(thread));
  pthread_detach(IdOf(thread));
}

void ReleaseThread(ThreadHandle thread) {
  if (thread) pthread_join(IdOf(thread), nullptr);
}

void PostQuit() { detail::quitPosted.store(true); }

int UsableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace platform
