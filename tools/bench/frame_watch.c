/* frostel-frame-watch FILE: counts the frames shown on an X display for
 * tools/bench/cpu_per_second.sh, whatever program draws them (frostel, a
 * Windows program under Wine, an XScreenSaver hack): every time the root
 * window or a window inside it is drawn to (an X Damage report, taken back
 * at once) it adds one to an 8-byte count in FILE, mapped shared so the
 * script reads it while this runs. Runs until it is killed or the display
 * goes. A drawing program shows one frame per report as long as this
 * program keeps up; it only waits on the connection. */
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: frostel-frame-watch FILE\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "frostel-frame-watch: cannot open the display\n");
    return 1;
  }
  int eventBase = 0;
  int errorBase = 0;
  if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
    fprintf(stderr, "frostel-frame-watch: the display has no Damage extension\n");
    return 1;
  }
  int fd = open(argv[1], O_RDWR | O_CREAT, 0600);
  if (fd < 0 || ftruncate(fd, sizeof(uint64_t)) != 0) {
    fprintf(stderr, "frostel-frame-watch: cannot write %s\n", argv[1]);
    return 1;
  }
  uint64_t* count = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (count == MAP_FAILED) return 1;
  Damage damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportNonEmpty);
  XFlush(display);
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == eventBase + XDamageNotify) {
        XDamageSubtract(display, damage, None, None);
        __atomic_add_fetch(count, 1, __ATOMIC_RELAXED);
      }
    }
    struct pollfd wait = {ConnectionNumber(display), POLLIN, 0};
    if (poll(&wait, 1, -1) < 0 || (wait.revents & (POLLERR | POLLHUP | POLLNVAL))) return 0;
  }
}
