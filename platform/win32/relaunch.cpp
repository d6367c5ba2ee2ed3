#include "platform/win32/relaunch.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

// The variable that tells a saver which launcher started it (its process id).
constexpr char kLauncherVariable[] = "FROSTEL_LAUNCHER";

void ObjectName(char* out, std::size_t size, const char* what, DWORD launcher) {
  std::snprintf(out, size, "Local\\Frostel.%s.%lu", what, static_cast<unsigned long>(launcher));
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Waits for `object` while handing on whatever messages reach this thread
// (it made a window for the probe): a launcher that stopped answering would
// hold up the messages other programs send to every thread of the desktop.
void WaitAnswering(HANDLE object) {
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &object, FALSE, INFINITE, QS_ALLINPUT);
    if (woke != WAIT_OBJECT_0 + 1) return;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

// Starts `program` with `commandLine` and this process's environment; the
// saver it becomes may take the foreground.
bool Start(const char* program, std::string commandLine, DWORD flags, PROCESS_INFORMATION* process) {
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof(startup));
  startup.cb = sizeof(startup);
  std::memset(process, 0, sizeof(*process));
  AllowSetForegroundWindow(ASFW_ANY);
  return CreateProcessA(program, &commandLine[0], nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                        process) != FALSE;
}

// Waits for a saver started for this launcher: until it holds its mutex
// (false if that does not happen within `startSeconds`), then until it
// ends; its exit code from the mapping.
bool WaitForAnnouncedSaver(DWORD self, HANDLE exitCodes, DWORD startSeconds, int* exitCode) {
  char name[64];
  ObjectName(name, sizeof(name), "Saver", self);
  HANDLE alive = nullptr;
  const DWORD start = GetTickCount();
  while (!(alive = OpenMutexA(SYNCHRONIZE, FALSE, name))) {
    if (GetTickCount() - start > startSeconds * 1000) return false;
    Sleep(20);
  }
  // Ours once the saver's process has ended (abandoned) or let it go.
  WaitAnswering(alive);
  CloseHandle(alive);
  DWORD code = 1;
  if (const void* view = MapViewOfFile(exitCodes, FILE_MAP_READ, 0, 0, sizeof(DWORD))) {
    std::memcpy(&code, view, sizeof(code));
    UnmapViewOfFile(view);
  }
  *exitCode = static_cast<int>(code);
  return true;
}

// Under Wine: Wine's loader with this program and its command line, the
// variables set; false when it could not be started or no saver announced
// itself.
bool RunThroughWineLoader(const char* module, int* exitCode) {
  char loader[MAX_PATH + 1];
  const DWORD length = GetEnvironmentVariableA("WINELOADER", loader, sizeof(loader));
  if (length == 0 || length >= sizeof(loader) || loader[0] != '/') return false;
  std::string loaderPath = std::string("Z:") + loader;
  for (char& c : loaderPath) {
    if (c == '/') c = '\\';
  }
  const DWORD self = GetCurrentProcessId();
  char name[64];
  ObjectName(name, sizeof(name), "ExitCode", self);
  HANDLE exitCodes = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), name);
  if (!exitCodes) return false;
  char launcher[16];
  std::snprintf(launcher, sizeof(launcher), "%lu", static_cast<unsigned long>(self));
  SetEnvironmentVariableA(kLauncherVariable, launcher);
  // The arguments as this process got them, after its own program name.
  const char* arguments = GetCommandLineA();
  if (*arguments == '"') {
    ++arguments;
    while (*arguments && *arguments != '"') ++arguments;
    if (*arguments) ++arguments;
  } else {
    while (*arguments && *arguments != ' ' && *arguments != '\t') ++arguments;
  }
  std::string commandLine = std::string("\"") + loader + "\" \"" + module + "\"" + arguments;
  PROCESS_INFORMATION process;
  const bool started = Start(loaderPath.c_str(), commandLine, 0, &process);
  SetEnvironmentVariableA(kLauncherVariable, nullptr);
  bool ran = false;
  if (started) {
    // Wine gives no handle to wait on for a Unix program.
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    ran = WaitForAnnouncedSaver(self, exitCodes, 30, exitCode);
  }
  CloseHandle(exitCodes);
  return ran;
}

// Elsewhere: this program again as a child in a job that ends it with this
// process (whoever ends the saver, the system ending a preview say, ends
// this process, not knowing of the child).
bool RunChild(const char* module, int* exitCode) {
  std::string commandLine = GetCommandLineA();
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    std::memset(&limits, 0, sizeof(limits));
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
      CloseHandle(job);
      job = nullptr;
    }
  }
  PROCESS_INFORMATION process;
  const bool started = Start(module, commandLine, CREATE_SUSPENDED, &process);
  if (!started) {
    if (job) CloseHandle(job);
    return false;
  }
  if (job) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitAnswering(process.hProcess);
  DWORD code = 1;
  if (!GetExitCodeProcess(process.hProcess, &code)) code = 1;
  CloseHandle(process.hProcess);
  if (job) CloseHandle(job);
  *exitCode = static_cast<int>(code);
  return true;
}

DWORD launcherId = 0;

DWORD WINAPI EndWithLauncher(void* launcher) {
  WaitForSingleObject(static_cast<HANDLE>(launcher), INFINITE);
  ExitProcess(1);
}

}  // namespace

bool RunAgainWith(const char* name, const char* value, int* exitCode) {
  char module[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  if (!SetEnvironmentVariableA(name, value)) return false;
  const bool ran = UnderWine() ? RunThroughWineLoader(module, exitCode) : RunChild(module, exitCode);
  if (!ran) SetEnvironmentVariableA(name, nullptr);
  return ran;
}

void TieToLauncher() {
  char value[16];
  const DWORD length = GetEnvironmentVariableA(kLauncherVariable, value, sizeof(value));
  SetEnvironmentVariableA(kLauncherVariable, nullptr);
  if (length == 0 || length >= sizeof(value)) return;
  const DWORD launcher = static_cast<DWORD>(std::strtoul(value, nullptr, 10));
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, launcher);
  if (!process) return;
  char name[64];
  ObjectName(name, sizeof(name), "Saver", launcher);
  // Held until this process ends; never closed.
  if (!CreateMutexA(nullptr, TRUE, name)) {
    CloseHandle(process);
    return;
  }
  launcherId = launcher;
  HANDLE watcher = CreateThread(nullptr, 0, EndWithLauncher, process, 0, nullptr);
  if (watcher) CloseHandle(watcher);
}

void ReportExitCode(int code) {
  if (!launcherId) return;
  char name[64];
  ObjectName(name, sizeof(name), "ExitCode", launcherId);
  HANDLE exitCodes = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
  if (!exitCodes) return;
  if (void* view = MapViewOfFile(exitCodes, FILE_MAP_WRITE, 0, 0, sizeof(DWORD))) {
    const DWORD value = static_cast<DWORD>(code);
    std::memcpy(view, &value, sizeof(value));
    UnmapViewOfFile(view);
  }
  CloseHandle(exitCodes);
}

}  // namespace platform
