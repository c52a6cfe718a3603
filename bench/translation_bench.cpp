// The translation round trip under Wine against the stand-in application answering at
// once: what the DLL adds to the call is the call's wall time minus the stand-in's own
// lifetime (from its process's creation to its exit, read with GetProcessTimes on the copy
// the DLL started, caught by a watcher thread). Then the CPU time this process uses while a
// translation waits its full 30 seconds for an application that never answers.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "report.h"

namespace {

constexpr int kWarmUp = 3;
constexpr int kRounds = 30;
constexpr double kAddedTargetMs = 15.0;
constexpr double kWaitCpuTargetPercent = 2.0;
constexpr DWORD kExitWaitMs = 10000;
constexpr char kCommandKey[] = "Vexilon Sign\\shell\\open\\command";
constexpr char kApplicationKey[] = "Vexilon Sign";
constexpr char kStandinName[] = "vexilon-standin.exe";

std::string BinDirectory() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string directory(path, length);
  return directory.substr(0, directory.find_last_of('\\') + 1);
}

double FileTimeSeconds(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<double>(value.QuadPart) * 1e-7;  // 100 ns units
}

// The application registered for the length of the bench, as an installation would.
class Registration {
 public:
  explicit Registration(const std::string& commandLine) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, kCommandKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
      RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(commandLine.c_str()),
                     static_cast<DWORD>(commandLine.size() + 1));
      RegCloseKey(key);
    }
  }
  ~Registration() { RegDeleteTreeA(HKEY_CLASSES_ROOT, kApplicationKey); }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
};

// Catches every new stand-in process while it runs and keeps a handle to it, so that its
// creation and exit times can be read after it has ended. (The win32 thread model of this
// toolchain has no std::thread: a Windows thread and critical section.)
class StandinWatcher {
 public:
  StandinWatcher() {
    InitializeCriticalSection(&lock_);
    thread_ = CreateThread(nullptr, 0, &StandinWatcher::Run, this, 0, nullptr);
  }
  ~StandinWatcher() {
    stop_ = true;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    for (HANDLE process : caught_) CloseHandle(process);
    DeleteCriticalSection(&lock_);
  }
  StandinWatcher(const StandinWatcher&) = delete;
  StandinWatcher& operator=(const StandinWatcher&) = delete;

  // The processes caught since the last call, handed over to the caller.
  std::vector<HANDLE> Take() {
    EnterCriticalSection(&lock_);
    std::vector<HANDLE> taken;
    taken.swap(caught_);
    LeaveCriticalSection(&lock_);
    return taken;
  }

 private:
  static DWORD WINAPI Run(void* self) {
    static_cast<StandinWatcher*>(self)->Watch();
    return 0;
  }

  void Watch() {
    std::vector<DWORD> seen;
    while (!stop_) {
      HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
      PROCESSENTRY32 entry = {};
      entry.dwSize = sizeof entry;
      for (BOOL more = Process32First(snapshot, &entry); more;
           more = Process32Next(snapshot, &entry)) {
        if (_stricmp(entry.szExeFile, kStandinName) != 0) continue;
        bool known = false;
        for (DWORD id : seen) known = known || id == entry.th32ProcessID;
        if (known) continue;
        seen.push_back(entry.th32ProcessID);
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                     entry.th32ProcessID);
        if (process != nullptr) {
          EnterCriticalSection(&lock_);
          caught_.push_back(process);
          LeaveCriticalSection(&lock_);
        }
      }
      CloseHandle(snapshot);
      Sleep(1);
    }
  }

  std::atomic<bool> stop_{false};
  CRITICAL_SECTION lock_;
  std::vector<HANDLE> caught_;
  HANDLE thread_ = nullptr;
};

// The times of the one stand-in the watcher caught since the last call: its lifetime in
// seconds; false when none (or more than one) was caught.
bool CaughtLifetime(StandinWatcher& watcher, double* lifetime) {
  std::vector<HANDLE> caught;
  // The stand-in may still be ending when the caller gets here.
  for (int tries = 0; tries < 100 && caught.empty(); ++tries) {
    caught = watcher.Take();
    if (caught.empty()) Sleep(5);
  }
  bool timed = caught.size() == 1;
  if (timed) {
    FILETIME created, exited, kernel, user;
    WaitForSingleObject(caught[0], kExitWaitMs);
    timed = GetProcessTimes(caught[0], &created, &exited, &kernel, &user) != 0;
    *lifetime = FileTimeSeconds(exited) - FileTimeSeconds(created);
  }
  for (HANDLE process : caught) CloseHandle(process);
  return timed;
}

// The shell's own share, measured apart: the same hidden start of the stand-in on a
// transmission file of the same request, by ShellExecuteA alone, up to the stand-in's
// exit, minus its lifetime. Part of what the DLL adds, and not the DLL's to remove.
std::vector<double> ShellStartOverheadsMs(StandinWatcher& watcher, const std::string& program,
                                          const std::string& document) {
  std::vector<double> overheads;
  char directory[MAX_PATH];
  char name[MAX_PATH];
  GetTempPathA(MAX_PATH, directory);
  for (int round = 0; round < kWarmUp + kRounds; ++round) {
    GetTempFileNameA(directory, "VX", 0, name);
    const char section[] = "Vexilon Transmission File";
    WritePrivateProfileStringA(section, "Command", "TranslateToISF", name);
    WritePrivateProfileStringA(section, "File In", document.c_str(), name);
    WritePrivateProfileStringA(section, "Drawing Scale", "48", name);
    WritePrivateProfileStringA(section, "Text Size", "12", name);
    WritePrivateProfileStringA(section, "Transmission Complete", "No", name);
    const std::string parameters = std::string("\"") + name + "\"";
    const auto start = bench::Clock::now();
    ShellExecuteA(nullptr, "open", program.c_str(), parameters.c_str(), "", SW_HIDE);
    double lifetime = 0;
    const bool timed = CaughtLifetime(watcher, &lifetime);
    const double wall = bench::SecondsSince(start);
    DeleteFileA(name);
    if (timed && round >= kWarmUp) overheads.push_back((wall - lifetime) * 1e3);
  }
  return overheads;
}

TranslationRequest NewRequest(const std::string& document) {
  TranslationRequest request;
  std::memset(&request, 0, sizeof request);
  std::strncpy(request.FileIn, document.c_str(), sizeof request.FileIn - 1);
  request.DrawingScale = 48.0;
  request.TextSize = 12.7;
  return request;
}

}  // namespace

int main() {
  HMODULE dll = LoadLibraryA("VexilonDll.dll");
  if (dll == nullptr) {
    std::fprintf(stderr, "translation_bench: cannot load VexilonDll.dll\n");
    return 2;
  }
  auto translate = reinterpret_cast<PFN_GetVexilonTranslation>(
      reinterpret_cast<void*>(GetProcAddress(dll, "GetVexilonTranslation")));
  const Registration registration(BinDirectory() + kStandinName + " %1");

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string document = std::string(temp) + "vexilon-bench-sign.vxn";
  const std::string output = std::string(temp) + "vexilon-bench-sign.isf";
  HANDLE file = CreateFileA(document.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, "VXN sample sign: BENCH\r\n", 24, &written, nullptr);
  CloseHandle(file);

  std::vector<double> walls, lifetimes, added, shell;
  int missed = 0;
  int failed = 0;
  {
    StandinWatcher watcher;
    for (int round = 0; round < kWarmUp + kRounds; ++round) {
      TranslationRequest request = NewRequest(document);
      const auto start = bench::Clock::now();
      const int result = translate(&request);
      const double wall = bench::SecondsSince(start);
      if (result != 1 || request.HasError != 0) ++failed;
      double lifetime = 0;
      if (!CaughtLifetime(watcher, &lifetime)) {
        ++missed;
        continue;
      }
      if (round < kWarmUp) continue;
      walls.push_back(wall * 1e3);
      lifetimes.push_back(lifetime * 1e3);
      added.push_back((wall - lifetime) * 1e3);
    }
    shell = ShellStartOverheadsMs(watcher, BinDirectory() + kStandinName, document);
  }

  std::printf(
      "== translation under Wine, %zu round trips timed (%d without the stand-in's "
      "times, %d with an unexpected answer)\n",
      added.size(), missed, failed);
  bool met = !added.empty() && failed == 0;
  if (!added.empty()) {
    met = bench::Report("round trip, DLL's added time", bench::Median(walls), "ms",
                        "stand-in lifetime", bench::Median(lifetimes), bench::Median(added),
                        bench::Goal::AtMost, kAddedTargetMs, "median added ms") &&
          met;
    std::printf(
        "  of which the hidden start by ShellExecuteA alone adds (median of %zu): "
        "%.2f ms; the DLL's one 10 ms pause is the next largest part\n",
        shell.size(), bench::Median(shell));
  }

  // A full wait: the application never answers, the DLL polls 3000 times.
  SetEnvironmentVariableA("VEXILON_STANDIN_ANSWER", "never");
  FILETIME created, exited, kernelBefore, userBefore, kernelAfter, userAfter;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernelBefore, &userBefore);
  TranslationRequest request = NewRequest(document);
  const auto start = bench::Clock::now();
  translate(&request);
  const double wall = bench::SecondsSince(start);
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernelAfter, &userAfter);
  SetEnvironmentVariableA("VEXILON_STANDIN_ANSWER", nullptr);
  const double cpu = (FileTimeSeconds(kernelAfter) - FileTimeSeconds(kernelBefore)) +
                     (FileTimeSeconds(userAfter) - FileTimeSeconds(userBefore));
  met = bench::Report("full wait, CPU of the caller", cpu * 1e3, "ms", "wall time", wall * 1e3,
                      100.0 * cpu / wall, bench::Goal::AtMost, kWaitCpuTargetPercent,
                      "% of one core") &&
        met;
  std::printf("(the full wait ended with: %s)\n", request.ErrorMessage);

  DeleteFileA(document.c_str());
  DeleteFileA(output.c_str());
  FreeLibrary(dll);
  return met ? 0 : 1;
}
