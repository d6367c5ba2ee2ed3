#pragma once
// Starting this program again with one more environment variable, for a
// variable that a library reads from the process's environment when it
// starts (Mesa's LP_NUM_THREADS): the launcher waits for the program it
// started and exits with its exit code.
//
// Under Wine a library inside Wine reads the Unix environment, which a
// Windows process inherits from its parent unchanged: only a Unix program
// that Wine starts gets the Windows environment as its own. So there the
// launcher starts Wine's loader (WINELOADER) with the same program and
// command line; the program it starts announces itself through a named
// mutex it holds for its life (and its exit code through a named mapping),
// and ends when the launcher does. Elsewhere the launcher starts the program
// itself as a child in a job that ends it with the launcher.
namespace platform {

// Runs this program again, with its command line, `name` set to `value` in
// its environment, and waits for it, answering this thread's messages
// meanwhile. True with its exit code in *exitCode; false (the variable
// unset again) when it could not be started or, under Wine, never
// announced itself.
bool RunAgainWith(const char* name, const char* value, int* exitCode);

// In a program that RunAgainWith started under Wine: announces it to its
// launcher and ends it when the launcher ends. Does nothing in any other
// process. Call it first.
void TieToLauncher();

// In a program that RunAgainWith started under Wine: hands `code` to the
// launcher. Call it last, right before the process exits.
void ReportExitCode(int code);

}  // namespace platform
