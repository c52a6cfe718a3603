// LoadLibraryA + FreeLibrary of VexilonDll.dll, by name as the host loads it (scripts/bench
// puts the shipped DLL beside this program, stripped), against the same for an empty DLL
// linked as VexilonDll.dll is (no C runtime, the same system DLLs imported; stripped too),
// the two interleaved round by round: what is left is what the DLL's own size, sections,
// relocations and entry routine cost. The system DLLs both import are kept loaded by this
// program, as they are in any host.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <vector>

#include "report.h"

namespace {

constexpr int kRounds = 2000;
constexpr int kWarmUp = 50;

constexpr double kRatioTarget = 1.05;

// One LoadLibraryA + FreeLibrary of name, in microseconds; negative when it did not load.
double LoadMicroseconds(const char* name) {
  const auto start = bench::Clock::now();
  HMODULE module = LoadLibraryA(name);
  if (module == nullptr) return -1;
  FreeLibrary(module);
  return bench::SecondsSince(start) * 1e6;
}

}  // namespace

int main() {
  // Hold the system DLLs the two DLLs import (a host has them loaded already).
  const char* const imports[] = {"advapi32.dll", "user32.dll", "shell32.dll", "version.dll",
                                 "msvcrt.dll"};
  for (const char* name : imports) LoadLibraryA(name);

  const char* const dllName = "VexilonDll.dll";
  const char* const emptyName = "vexilon-bench-empty.dll";
  std::vector<double> dll, empty;
  for (int round = 0; round < kWarmUp + kRounds; ++round) {
    const double dllTime = LoadMicroseconds(dllName);
    const double emptyTime = LoadMicroseconds(emptyName);
    if (dllTime < 0 || emptyTime < 0) {
      std::fprintf(stderr, "load_bench: cannot load %s\n", dllTime < 0 ? dllName : emptyName);
      return 2;
    }
    if (round < kWarmUp) continue;
    dll.push_back(dllTime);
    empty.push_back(emptyTime);
  }
  std::printf("== load, median of %d interleaved rounds\n", kRounds);
  const double dllMedian = bench::Median(dll);
  const double emptyMedian = bench::Median(empty);
  return bench::Report("LoadLibraryA+FreeLibrary", dllMedian, "us", "runtime-free empty DLL",
                       emptyMedian, dllMedian / emptyMedian, bench::Goal::AtMost, kRatioTarget,
                       "ratio")
             ? 0
             : 1;
}
