// The translation round trip under Wine against the stand-in application answering at
// once: GetVexilonTranslation against a reference that makes the same required Windows
// calls inline (translation_reference.c), interleaved round by round in this one process
// with the same stand-in; the median of the rounds' ratios is what the DLL adds. Then the
// CPU time this process uses while a translation waits its full 30 seconds for an
// application that never answers.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "report.h"
#include "support/poisoned_request.h"

extern "C" int ReferenceTranslation(TranslationRequest* request);

namespace {

constexpr int kWarmUp = 3;
constexpr int kRounds = 40;
constexpr double kRatioTarget = 1.05;
constexpr double kWaitCpuTargetPercent = 2.0;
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

  // One round: both translations of the same request, in turns (which goes first
  // alternates); each must find the stand-in's answer.
  std::vector<double> dllMs, referenceMs, ratios;
  int failed = 0;
  for (int round = 0; round < kWarmUp + kRounds; ++round) {
    double times[2] = {0, 0};  // the DLL's, the reference's
    for (int turn = 0; turn < 2; ++turn) {
      const int which = (round + turn) % 2;
      TranslationRequest request = support::PoisonedRequest(document);
      const auto start = bench::Clock::now();
      const int result = which == 0 ? translate(&request) : ReferenceTranslation(&request);
      times[which] = bench::SecondsSince(start) * 1e3;
      if (result != 1 || request.HasError != 0 || support::FieldText(request.FileOut) != output) {
        ++failed;
      }
    }
    if (round < kWarmUp) continue;
    dllMs.push_back(times[0]);
    referenceMs.push_back(times[1]);
    ratios.push_back(times[0] / times[1]);
  }

  std::printf(
      "== translation under Wine, %d interleaved rounds (%d calls with an unexpected answer)\n",
      kRounds, failed);
  bool met = bench::Report("round trip, DLL against inline calls", bench::Median(dllMs), "ms",
                           "inline calls", bench::Median(referenceMs), bench::Median(ratios),
                           bench::Goal::AtMost, kRatioTarget, "median ratio") &&
             failed == 0;

  // A full wait: the application never answers, the DLL polls 3000 times.
  SetEnvironmentVariableA("VEXILON_STANDIN_ANSWER", "never");
  FILETIME created, exited, kernelBefore, userBefore, kernelAfter, userAfter;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernelBefore, &userBefore);
  TranslationRequest request = support::PoisonedRequest(document);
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
  std::printf("(the full wait ended with: %s)\n", support::FieldText(request.ErrorMessage).c_str());

  DeleteFileA(document.c_str());
  DeleteFileA(output.c_str());
  FreeLibrary(dll);
  return met ? 0 : 1;
}
