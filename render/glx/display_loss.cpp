#include "render/glx/display_loss.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include <X11/Xlib.h>

namespace render {
namespace {

std::atomic<const char*> gMessage{nullptr};
std::atomic<bool> gLost{false};
std::atomic<bool> gReported{false};
thread_local bool tReturnOnLoss = false;
// The sockets of the watched connections, plus one (0: a free slot).
constexpr int kWatchedMost = 8;
std::atomic<int> gWatched[kWatchedMost];
struct sigaction gPreviousSegv;
struct sigaction gPreviousBus;
// How long a crash waits for a server that is ending to close the socket.
constexpr long kClosingMilliseconds = 2000;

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
  WriteMessage();
  _exit(1);
}

// True when a watched connection's server has closed it, or does within
// kClosingMilliseconds. Async-signal-safe.
bool AConnectionCloses() {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    for (std::atomic<int>& slot : gWatched) {
      const int fd = slot.load() - 1;
      if (fd < 0) continue;
      pollfd one = {fd, 0, 0};
      if (poll(&one, 1, 0) == 1 && (one.revents & (POLLHUP | POLLERR))) return true;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 >= kClosingMilliseconds) {
      return false;
    }
    const timespec step = {0, 10 * 1000 * 1000};
    nanosleep(&step, nullptr);
  }
}

// libGL's GLX reads replies that a server in the middle of ending never
// sent, and crashes on them, before the connection is seen to close. Such a
// crash, while the server is gone or going, is the loss: the message and
// status 1. Any other goes on to the handler there was before (the default,
// or a sanitizer's) when the faulting instruction runs again.
void OnCrash(int signal) {
  if (gLost.load() || AConnectionCloses()) {
    WriteMessage();
    _exit(1);
  }
  sigaction(signal, signal == SIGBUS ? &gPreviousBus : &gPreviousSegv, nullptr);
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
  if (!gMessage.compare_exchange_strong(expected, message)) return;
  XSetIOErrorHandler(RecordLoss);
  struct sigaction crash {};
  crash.sa_handler = OnCrash;
  sigemptyset(&crash.sa_mask);
  sigaction(SIGSEGV, &crash, &gPreviousSegv);
  sigaction(SIGBUS, &crash, &gPreviousBus);
  // A write to a connection whose server has gone raises SIGPIPE, whose
  // default action ends the process before Xlib can see the write fail and
  // call RecordLoss. Ignored, the write fails with EPIPE and the loss takes
  // its own path.
  struct sigaction pipe {};
  pipe.sa_handler = SIG_IGN;
  sigemptyset(&pipe.sa_mask);
  sigaction(SIGPIPE, &pipe, nullptr);
}

void WatchDisplayLoss(_XDisplay* display) {
  if (!display || !gMessage.load()) return;
  const int socket = ConnectionNumber(display);
  for (std::atomic<int>& slot : gWatched) {
    int empty = 0;
    if (slot.compare_exchange_strong(empty, socket + 1)) break;
  }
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
    // Its socket may be another file's soon.
    const int socket = ConnectionNumber(display) + 1;
    for (std::atomic<int>& slot : gWatched) {
      int watched = socket;
      slot.compare_exchange_strong(watched, 0);
    }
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
