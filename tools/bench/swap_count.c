/* A counter of presented frames for tools/bench/cpu_per_second.sh, loaded
 * into frostel with LD_PRELOAD: every glXSwapBuffers goes on to libGL's and
 * then adds one to an 8-byte count in the file that FROSTEL_SWAP_COUNT_FILE
 * names (mapped shared, so the script reads the count while the program
 * runs). Without the variable, or when the file cannot be mapped, it only
 * passes the call on. The program itself is not changed. */
#define _GNU_SOURCE
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

typedef void (*SwapFunction)(Display*, GLXDrawable);

static uint64_t* MapCount(void) {
  const char* path = getenv("FROSTEL_SWAP_COUNT_FILE");
  if (!path) return NULL;
  int fd = open(path, O_RDWR | O_CREAT, 0600);
  if (fd < 0) return NULL;
  void* p = MAP_FAILED;
  if (ftruncate(fd, sizeof(uint64_t)) == 0) {
    p = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  close(fd);
  return p == MAP_FAILED ? NULL : (uint64_t*)p;
}

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  static SwapFunction next;
  static uint64_t* count;
  static int mapped;
  if (!next) next = (SwapFunction)dlsym(RTLD_NEXT, "glXSwapBuffers");
  if (next) next(display, drawable);
  /* Only the drawing thread swaps. */
  if (!mapped) {
    count = MapCount();
    mapped = 1;
  }
  if (count) __atomic_add_fetch(count, 1, __ATOMIC_RELAXED);
}
