/*
 * An auto-reset event: Set raises a flag under the mutex and wakes a waiter, and the Wait that
 * finds it raised lowers it again. A Set with nobody waiting is kept for the next Wait, but
 * several in a row count as one.
 */
#include "platform/event.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>
#include <new>

namespace platform {
namespace {

struct State {
  pthread_mutex_t mutex;
  pthread_cond_t condition;
  bool set = false;
};

}  // namespace

Event::Event() : state_(nullptr) {
  auto* state = new (std::nothrow) State;
  // state_ stays null: Set then does nothing and Wait returns false at once, even when asked to
  // wait forever.
  if (!state) return;
  pthread_mutex_init(&state->mutex, nullptr);
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  // Timed waits against the monotonic clock: a change of the wall clock must
  // not stretch or cut them.
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  pthread_cond_init(&state->condition, &attributes);
  pthread_condattr_destroy(&attributes);
  state_ = state;
}

Event::~Event() {
  auto* state = static_cast<State*>(state_);
  if (!state) return;
  pthread_cond_destroy(&state->condition);
  pthread_mutex_destroy(&state->mutex);
  delete state;
}

void Event::Set() {
  auto* state = static_cast<State*>(state_);
  if (!state) return;
  pthread_mutex_lock(&state->mutex);
  state->set = true;
  pthread_cond_signal(&state->condition);
  pthread_mutex_unlock(&state->mutex);
}

bool Event::Wait(double milliseconds) {
  auto* state = static_cast<State*>(state_);
  if (!state) return false;
  timespec deadline{};
  if (milliseconds >= 0.0) {
    if (milliseconds > 3.6e6) milliseconds = 3.6e6;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // tv_nsec must stay below 1000000000. From 900000000 and 250 ms, total is 1150000000: one
    // second is carried and 150000000 remains.
    const long long total = static_cast<long long>(deadline.tv_nsec) + static_cast<long long>(milliseconds * 1.0e6);
    deadline.tv_sec += static_cast<time_t>(total / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(total % 1000000000LL);
  }
  pthread_mutex_lock(&state->mutex);
  // Condition waits can wake without a signal, so only the flag or a timeout ends the loop.
  while (!state->set) {
    const int result = milliseconds < 0.0 ? pthread_cond_wait(&state->condition, &state->mutex)
                                          : pthread_cond_timedwait(&state->condition, &state->mutex, &deadline);
    if (result == ETIMEDOUT) break;
  }
  const bool wasSet = state->set;
  state->set = false;
  pthread_mutex_unlock(&state->mutex);
  return wasSet;
}

}  // namespace platform
