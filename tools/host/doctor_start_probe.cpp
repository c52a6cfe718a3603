// vexhost doctor: whether the program stays up once started. A program that ends at its
// start (under Wine without a graphics driver, the stand-in ends at its first window) is
// started by the DLL without a word, and a translation then waits its whole time for an
// answer that cannot come.
#include "doctor.h"  // <windows.h> first

#include <shellapi.h>

#include "application/launcher.h"

namespace doctor {
namespace {

// How long the start is watched: until the program shows its main window and then a
// moment longer, or until it ends, but never longer than kWatchMs.
constexpr DWORD kWatchMs = 3000;
constexpr DWORD kAfterWindowMs = 250;
constexpr DWORD kPollMs = 10;
// How long a program asked to close (WM_CLOSE to its windows) has before it is ended.
constexpr DWORD kCloseMs = 2000;

// A top-level window of the main window's class that the process owns; null for none.
HWND MainWindowOf(DWORD processId) {
  for (HWND window = FindWindowExA(nullptr, nullptr, application::kMainWindowClass, nullptr);
       window != nullptr;
       window = FindWindowExA(nullptr, window, application::kMainWindowClass, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId) return window;
  }
  return nullptr;
}

BOOL CALLBACK CloseWindowOf(HWND window, LPARAM processId) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(processId)) PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

// Ends the process the probe started: asked to close first, as a user closes it.
void End(HANDLE process, DWORD processId) {
  EnumWindows(CloseWindowOf, static_cast<LPARAM>(processId));
  if (WaitForSingleObject(process, kCloseMs) == WAIT_OBJECT_0) return;
  TerminateProcess(process, 1);
  WaitForSingleObject(process, kCloseMs);
}

double SecondsSince(DWORD start) { return static_cast<double>(GetTickCount() - start) / 1000.0; }

}  // namespace

StartProbe ProbeStart(const char* programPath) {
  StartProbe probe;
  // As the DLL starts it: the shell's "open" of the registered path, hidden, with an empty
  // working directory; without the transmission file a translation adds.
  SHELLEXECUTEINFOA start = {};
  start.cbSize = sizeof start;
  start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  start.lpVerb = "open";
  start.lpFile = programPath;
  start.lpParameters = "";
  start.lpDirectory = "";
  start.nShow = SW_HIDE;
  const DWORD begun = GetTickCount();
  if (!ShellExecuteExA(&start)) {
    probe.error = GetLastError();
    return probe;
  }
  if (start.hProcess == nullptr) {
    probe.outcome = StartProbe::Outcome::Unwatched;
    return probe;
  }
  const DWORD processId = GetProcessId(start.hProcess);
  DWORD windowSeen = 0;
  for (;;) {
    if (WaitForSingleObject(start.hProcess, kPollMs) == WAIT_OBJECT_0) {
      probe.outcome = StartProbe::Outcome::Exits;
      GetExitCodeProcess(start.hProcess, &probe.exitCode);
      probe.seconds = SecondsSince(begun);
      break;
    }
    const DWORD now = GetTickCount();
    if (windowSeen == 0 && MainWindowOf(processId) != nullptr) windowSeen = now;
    if ((windowSeen != 0 && now - windowSeen >= kAfterWindowMs) || now - begun >= kWatchMs) {
      probe.outcome = StartProbe::Outcome::StaysUp;
      probe.window = windowSeen != 0;
      probe.seconds = static_cast<double>((windowSeen != 0 ? windowSeen : now) - begun) / 1000.0;
      End(start.hProcess, processId);
      break;
    }
  }
  CloseHandle(start.hProcess);
  return probe;
}

std::string DescribeStartProbe(const StartProbe& probe) {
  switch (probe.outcome) {
    case StartProbe::Outcome::NotStarted:
      return "cannot be started (" + ErrorText(probe.error, "the program") + ")";
    case StartProbe::Outcome::Unwatched:
      return "starts, but the shell gives no process to watch";
    case StartProbe::Outcome::Exits:
      return Format(probe.exitCode > 0xFFFF ? "ends %.2f s after its start, with exit code 0x%08lX"
                                            : "ends %.2f s after its start, with exit code %lu",
                    probe.seconds, probe.exitCode);
    case StartProbe::Outcome::StaysUp:
      if (probe.window) {
        return Format("stays up when started (its window of the class \"%s\" after %.2f s)",
                      application::kMainWindowClass, probe.seconds);
      }
      return Format("stays up when started, but shows no window of the class \"%s\" in %.1f s",
                    application::kMainWindowClass, probe.seconds);
  }
  return std::string();
}

}  // namespace doctor
