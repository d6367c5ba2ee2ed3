#include "shell/rasteriser_threads.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "render/renderer_rule.h"
#include "render/win32/wgl_context.h"

namespace host {
namespace {

// Set, even to nothing, is the user's choice.
bool VariableSet(const char* name) {
  char value[2];
  SetLastError(0);
  return GetEnvironmentVariableA(name, value, sizeof(value)) > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

int Processors() {
  const DWORD active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (active > 0) return static_cast<int>(active);
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

// The size of the frames the command draws, in pixels.
void FrameSize(const SaverCommand& command, int* width, int* height) {
  *width = 0;
  *height = 0;
  if (command.mode == SaverMode::FullScreen) {
    *width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    *height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (*width <= 0 || *height <= 0) {
      *width = GetSystemMetrics(SM_CXSCREEN);
      *height = GetSystemMetrics(SM_CYSCREEN);
    }
  } else if (command.mode == SaverMode::Preview) {
    RECT client = {0, 0, 0, 0};
    if (GetClientRect(reinterpret_cast<HWND>(command.window), &client)) {
      *width = client.right - client.left;
      *height = client.bottom - client.top;
    }
  } else {
    // The configuration dialog's live preview: 127 x 98 dialog units.
    *width = 200;
    *height = 160;
  }
}

// Runs this program again with the same command line and `threads` in
// LP_NUM_THREADS; false when it could not be started.
bool RunChild(int threads, int* exitCode) {
  char module[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  std::string commandLine = GetCommandLineA();
  char value[16];
  std::snprintf(value, sizeof(value), "%d", threads);
  if (!SetEnvironmentVariableA("LP_NUM_THREADS", value)) return false;

  // Killed with this process: whoever ends the saver (the system ending a
  // preview, say) ends this process, not knowing of the child.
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
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof(startup));
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof(process));
  AllowSetForegroundWindow(ASFW_ANY);
  const BOOL started = CreateProcessA(module, &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                      nullptr, &startup, &process);
  if (!started) {
    SetEnvironmentVariableA("LP_NUM_THREADS", nullptr);
    if (job) CloseHandle(job);
    return false;
  }
  if (job) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  if (!GetExitCodeProcess(process.hProcess, &code)) code = 1;
  CloseHandle(process.hProcess);
  if (job) CloseHandle(job);
  *exitCode = static_cast<int>(code);
  return true;
}

}  // namespace

bool RunWithRasteriserThreads(const SaverCommand& command, int* exitCode) {
  if (command.mode != SaverMode::FullScreen && command.mode != SaverMode::Preview &&
      command.mode != SaverMode::Configure) {
    return false;
  }
  if (VariableSet("LP_NUM_THREADS")) return false;
  if (command.mode == SaverMode::Preview && !IsWindow(reinterpret_cast<HWND>(command.window))) return false;
  render::RendererFacts facts;
  if (!render::ProbeWglRenderer(facts)) return false;
  int width = 0;
  int height = 0;
  FrameSize(command, &width, &height);
  const int threads = render::LlvmpipeThreadsToSet(nullptr, facts.renderer.c_str(), width, height, Processors());
  return threads >= 0 && RunChild(threads, exitCode);
}

}  // namespace host
