// The translation round trip under Wine against the stand-in application answering at
// once: GetVexilonTranslation against a reference that makes the same required Windows
// calls inline (translation_reference.c), interleaved round by round in this one process
// with the same stand-in; the median of the rounds' ratios is what the DLL adds. Then a
// full wait of each, twice, in the order DLL, reference, reference, DLL (so that a drift of
// the machine's speed over the two minutes weighs on both alike), 30 seconds each for an
// application that never answers: the CPU of the
// process tree (this process and the stand-in it starts, counted by a job object) and of
// the wineserver, which answers every poll's file access, against the same for the
// reference's wait. scripts/bench names the wineserver's /proc stat file in
// VEXILON_BENCH_SERVER_STAT (as a Windows path) and its clock ticks per second in
// VEXILON_BENCH_CLOCK_TICKS; without them the server's share is left out, and said so.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
constexpr double kWaitCpuTarget = 1.05;  // the DLL's full wait against the reference's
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

// The wineserver's CPU seconds so far (user and system), read from its /proc stat file:
// the 14th and 15th fields, the first after the command's closing parenthesis being the
// third. Negative when it cannot be read.
double ServerSeconds() {
  const char* path = std::getenv("VEXILON_BENCH_SERVER_STAT");
  const char* ticks = std::getenv("VEXILON_BENCH_CLOCK_TICKS");
  if (path == nullptr || ticks == nullptr || std::atof(ticks) <= 0) return -1;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return -1;
  char text[1024];
  const std::size_t length = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[length] = '\0';
  const char* p = std::strrchr(text, ')');
  if (p == nullptr) return -1;
  unsigned long long user = 0, system = 0;
  if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                  &system) != 2) {
    return -1;
  }
  return static_cast<double>(user + system) / std::atof(ticks);
}

// The CPU seconds of every process in the job so far, those ended included.
double JobSeconds(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                 nullptr)) {
    return -1;
  }
  return static_cast<double>(info.TotalUserTime.QuadPart + info.TotalKernelTime.QuadPart) * 1e-7;
}

// This process's CPU seconds so far.
double OwnSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return FileTimeSeconds(kernel) + FileTimeSeconds(user);
}

struct WaitCpu {
  double tree = 0;    // this process and its children
  double server = 0;  // the wineserver; negative when not counted
  double wall = 0;
  std::string ended;  // the error message the wait ended with
};

// One full wait of translate: the application started never answers.
template <class Translate>
WaitCpu FullWait(HANDLE job, Translate translate, const std::string& document) {
  WaitCpu cpu;
  TranslationRequest request = support::PoisonedRequest(document);
  const double jobBefore = JobSeconds(job);
  const double ownBefore = OwnSeconds();
  const double serverBefore = ServerSeconds();
  const auto start = bench::Clock::now();
  translate(&request);
  cpu.wall = bench::SecondsSince(start);
  const double jobAfter = JobSeconds(job);
  const double serverAfter = ServerSeconds();
  // A job that keeps no times (or none at all) leaves this process's own.
  cpu.tree =
      jobBefore >= 0 && jobAfter > jobBefore ? jobAfter - jobBefore : OwnSeconds() - ownBefore;
  cpu.server = serverBefore >= 0 && serverAfter >= 0 ? serverAfter - serverBefore : -1;
  cpu.ended = support::FieldText(request.ErrorMessage);
  return cpu;
}

// The two waits of one side as one: their CPU and wall time added up.
WaitCpu Sum(const WaitCpu& first, const WaitCpu& second) {
  WaitCpu sum;
  sum.tree = first.tree + second.tree;
  sum.server = first.server >= 0 && second.server >= 0 ? first.server + second.server : -1;
  sum.wall = first.wall + second.wall;
  sum.ended = first.ended == second.ended ? first.ended : first.ended + " / " + second.ended;
  return sum;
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

  // One round: both translations of the same request, in turns (which goes first
  // alternates); each must find the stand-in's answer.
  std::vector<double> dllMs, referenceMs, ratios;
  int failed = 0;
  const int warmUp = bench::OneRound() ? 0 : kWarmUp;
  const int rounds = bench::Rounds(kRounds);
  for (int round = 0; round < warmUp + rounds; ++round) {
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
    if (round < warmUp) continue;
    dllMs.push_back(times[0]);
    referenceMs.push_back(times[1]);
    ratios.push_back(times[0] / times[1]);
  }

  std::printf(
      "== translation under Wine, %d interleaved rounds (%d calls with an unexpected answer)\n",
      rounds, failed);
  bool met = bench::Report("round trip, DLL against inline calls", bench::Median(dllMs), "ms",
                           "inline calls", bench::Median(referenceMs), bench::Median(ratios),
                           bench::Goal::AtMost, kRatioTarget, "median ratio") &&
             failed == 0;

  if (bench::OneRound()) {
    std::printf("(the full waits, 30 s each, are left out of a one-round run)\n");
    DeleteFileA(document.c_str());
    DeleteFileA(output.c_str());
    FreeLibrary(dll);
    return met ? 0 : 1;
  }

  // Two full waits of each: the application never answers, each wait polls 3000 times.
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (job != nullptr) AssignProcessToJobObject(job, GetCurrentProcess());
  SetEnvironmentVariableA("VEXILON_STANDIN_ANSWER", "never");
  const WaitCpu dllFirst = FullWait(job, translate, document);
  const WaitCpu referenceFirst = FullWait(job, ReferenceTranslation, document);
  const WaitCpu referenceSecond = FullWait(job, ReferenceTranslation, document);
  const WaitCpu dllWait = Sum(dllFirst, FullWait(job, translate, document));
  const WaitCpu referenceWait = Sum(referenceFirst, referenceSecond);
  SetEnvironmentVariableA("VEXILON_STANDIN_ANSWER", nullptr);
  const bool serverCounted = dllWait.server >= 0 && referenceWait.server >= 0;
  const double dllCpu = dllWait.tree + (serverCounted ? dllWait.server : 0);
  const double referenceCpu = referenceWait.tree + (serverCounted ? referenceWait.server : 0);
  if (serverCounted) {
    std::printf(
        "two full waits: DLL %.1f s wall, %.0f ms process tree + %.0f ms wineserver; "
        "reference %.1f s wall, %.0f ms + %.0f ms\n",
        dllWait.wall, dllWait.tree * 1e3, dllWait.server * 1e3, referenceWait.wall,
        referenceWait.tree * 1e3, referenceWait.server * 1e3);
  } else {
    std::printf(
        "full wait: wineserver not counted (VEXILON_BENCH_SERVER_STAT unset or "
        "unreadable): the figure cannot meet its target\n");
  }
  met = bench::Report("full wait, CPU (tree and server)", dllCpu * 1e3, "ms", "inline calls' wait",
                      referenceCpu * 1e3, dllCpu / referenceCpu, bench::Goal::AtMost,
                      kWaitCpuTarget, "ratio") &&
        serverCounted && met;
  std::printf("(the full waits ended with: %s | %s; %.2f%% of one core)\n", dllWait.ended.c_str(),
              referenceWait.ended.c_str(), 100.0 * dllCpu / dllWait.wall);
  if (job != nullptr) CloseHandle(job);

  DeleteFileA(document.c_str());
  DeleteFileA(output.c_str());
  FreeLibrary(dll);
  return met ? 0 : 1;
}
