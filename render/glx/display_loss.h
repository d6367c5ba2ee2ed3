#pragma once
// The X server going away (a logout, a display server restart, Xvfb ended)
// takes every connection of the process with it. Xlib then calls its I/O
// error handler on whichever thread notices first, and the default one
// exits the process from there: from the event thread and the drawing
// thread at once, which crashed in the exit handlers.
//
// After SurviveDisplayLoss the first thread to notice decides:
// - inside a ReturnOnDisplayLoss scope (the event loop: plain Xlib calls
//   whose caller checks DisplayLost() next), the loss is only recorded. The
//   connection, given to WatchDisplayLoss, answers every later call without
//   doing anything, and the host stops its drawing thread and ends in its
//   own time;
// - anywhere else (libGL's calls, which go on to read replies that never
//   came, and crash), the message is printed and the process ends at once
//   with status 1, running nothing more: no exit handlers, no file writes.
// libGL also crashes on the replies a server in the middle of ending never
// sent, before the connection is seen to close: a crash (SIGSEGV, SIGBUS)
// while a watched connection is lost or closes within two seconds ends the
// process the second way too; any other crash goes on as it would have.
// Where libX11 is older than 1.7 (no XSetIOErrorExitHandler) every loss
// ends the process the second way.
//
//   render::SurviveDisplayLoss("frostel: the X display closed");
//   Display* display = XOpenDisplay(name);
//   render::WatchDisplayLoss(display);
//   { render::ReturnOnDisplayLoss here; ... XPending(display) ... }
//   if (render::DisplayLost()) { stop, clean up; render::ReportDisplayLost(); }
struct _XDisplay;

namespace render {

// Installs the process's I/O error handler, once; `message` (kept, not
// copied) is what ReportDisplayLost prints. Before any connection opens.
// SIGPIPE is ignored from then on: a write to a closed connection (or pipe)
// fails instead of ending the process.
void SurviveDisplayLoss(const char* message);

// Lets `display` (null: nothing) live on past the loss of its server. Does
// nothing before SurviveDisplayLoss, so programs that never ask keep Xlib's
// default.
void WatchDisplayLoss(_XDisplay* display);

// On the thread that makes one, for as long as it lives: a lost server is
// recorded and the calls return (see above).
class ReturnOnDisplayLoss {
 public:
  ReturnOnDisplayLoss();
  ~ReturnOnDisplayLoss();
  ReturnOnDisplayLoss(const ReturnOnDisplayLoss&) = delete;
  ReturnOnDisplayLoss& operator=(const ReturnOnDisplayLoss&) = delete;

 private:
  bool outer_;
};

// True once any connection of the process has lost its server.
bool DisplayLost();

// XCloseDisplay, unless the server is gone: closing then sends requests
// that Xlib can only complain about on stderr ("request 60 length 8 would
// exceed buffer size"), and runs libGL's hooks on a dead connection, so the
// connection is kept, reachable, until the process ends.
void CloseDisplay(_XDisplay* display);

// Prints the message given to SurviveDisplayLoss and a line end on stderr,
// once for the process however often it is called.
void ReportDisplayLost();

}  // namespace render
