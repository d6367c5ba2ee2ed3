#pragma once
// The processors this process may run on: its affinity mask (taskset, a
// cgroup's cpuset), else those online; at least 1. Programs started from it
// inherit the mask, and so count the same.
#include <sched.h>
#include <unistd.h>

namespace platform {

inline int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace platform
