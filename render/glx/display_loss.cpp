#include "render/glx/display_loss.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include <X11/Xlib.h>

namespace render {
namespace {

std::atomic<const char*> gMessage{nullptr};
std::atomic<bool> gLost{false};
std::atomic<bool> gReported{false};
thread_local bool tReturnOnLoss = false;

// write(2) only: the handler runs on any thread, in the middle of Xlib.
void WriteMessage() {
  if (gReported.exchange(true)) return;
  const char* message = gMessage.load();
  if (!message) return;
  ssize_t ignored = write(STDERR_FILENO, message, std::strlen(message));
  ignored = write(STDERR_FILENO, "\n", 1);
  (void)ignored;
}

int RecordLoss(Display*) {
  gLost.store(true);
#ifdef FROSTEL_HAVE_IO_ERROR_EXIT_HANDLER
  if (tReturnOnLoss) return 0;
#endif
  // Xlib would exit when this returns, or its caller crash on the reply it
  // did not get: end here, once, without exit handlers.
  std::fflush(stdout);
  WriteMessage();
  _exit(1);
}

#ifdef FROSTEL_HAVE_IO_ERROR_EXIT_HANDLER
// Returning marks the connection dead instead of ending the process.
// Xlib took the connection's user lock (XLockDisplay's) for the exit it
// expected and never gives it back: held on, it would hang every other
// thread's later Xlib call on this connection, libGL's own at the process's
// end among them.
void KeepRunning(Display* display, void*) { XUnlockDisplay(display); }
#endif

}  // namespace

void SurviveDisplayLoss(const char* message) {
  const char* expected = nullptr;
  if (gMessage.compare_exchange_strong(expected, message)) XSetIOErrorHandler(RecordLoss);
}

void WatchDisplayLoss(_XDisplay* display) {
  if (!display || !gMessage.load()) return;
#ifdef FROSTEL_HAVE_IO_ERROR_EXIT_HANDLER
  XSetIOErrorExitHandler(display, KeepRunning, nullptr);
#endif
}

ReturnOnDisplayLoss::ReturnOnDisplayLoss() : outer_(!tReturnOnLoss) { tReturnOnLoss = true; }

ReturnOnDisplayLoss::~ReturnOnDisplayLoss() {
  if (outer_) tReturnOnLoss = false;
}

bool DisplayLost() { return gLost.load(); }

void CloseDisplay(_XDisplay* display) {
  if (!display) return;
  if (!gLost.load()) {
    XCloseDisplay(display);
    return;
  }
  // A few at most: the event connection, the drawing thread's, a probe's.
  static std::atomic<Display*> kept[8];
  for (std::atomic<Display*>& slot : kept) {
    Display* empty = nullptr;
    if (slot.compare_exchange_strong(empty, display)) return;
  }
}

void ReportDisplayLost() { WriteMessage(); }

}  // namespace render
