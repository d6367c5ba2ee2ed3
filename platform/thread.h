#pragma once
// The drawing thread: Win32 threads on Windows, POSIX threads elsewhere.

namespace platform {

// Opaque; null means "no thread".
using ThreadHandle = void*;
using ThreadEntry = unsigned (*)(void* argument);

enum class ThreadPriority { BelowNormal, Normal, AboveNormal, Highest };

// Starts `entry(argument)` at once; null when no thread could be created.
ThreadHandle StartThread(ThreadEntry entry, void* argument);

bool SetThreadPriority(ThreadHandle thread, ThreadPriority priority);

// Ends a thread that would not stop by itself and gives back its handle.
// Last resort: whatever the thread held is not released.
void TerminateThread(ThreadHandle thread);

// Waits for a thread that is finishing and gives back its handle.
void ReleaseThread(ThreadHandle thread);

// The processors this process may run on (its affinity where the system
// has one), at least 1.
int UsableProcessors();

// Asks the host's message loop to end (Windows: the quit message).
void PostQuit();
// Natively: whether PostQuit was called since the last ClearQuit.
bool QuitPosted();
void ClearQuit();

namespace testing {
// Makes the next StartThread call fail, as if the system had no threads left.
void FailNextThreadStart();
}  // namespace testing

}  // namespace platform
