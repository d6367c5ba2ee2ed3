// The one application object of the process. It is made on the heap during
// static initialisation, before the host's start-up code runs, and never
// destroyed; a failed allocation leaves the pointer null, and every procedure
// the host calls then does nothing. Kept in a file of its own so that only
// programs that refer to gApplication (the saver hosts) create it.
#include <new>

#include "snow/snow_saver.h"

BasicScreenSaver* gApplication = new (std::nothrow) SnowSaver;
