// LoadLibraryA + FreeLibrary of VexilonDll.dll, by name as the host loads it, against the
// same for an empty DLL of the same toolchain. The system DLLs VexilonDll.dll imports are
// kept loaded by this program, as they are in any host, so the figure is the DLL's own.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <vector>

#include "report.h"

namespace {

constexpr int kRounds = 2000;
constexpr int kWarmUp = 50;

// The median time of one LoadLibraryA + FreeLibrary of name, in microseconds.
double MedianLoadMicroseconds(const char* name, bool* loaded) {
  std::vector<double> samples;
  samples.reserve(kRounds);
  *loaded = true;
  for (int round = 0; round < kWarmUp + kRounds; ++round) {
    const auto start = bench::Clock::now();
    HMODULE module = LoadLibraryA(name);
    if (module == nullptr) {
      *loaded = false;
      return 0;
    }
    FreeLibrary(module);
    if (round >= kWarmUp) samples.push_back(bench::SecondsSince(start) * 1e6);
  }
  return bench::Median(samples);
}

}  // namespace

int main() {
  // Hold the system DLLs the DLL imports (a host has them loaded already).
  const char* const imports[] = {"advapi32.dll", "user32.dll", "shell32.dll", "version.dll"};
  for (const char* name : imports) LoadLibraryA(name);

  bool dllLoaded = false;
  bool emptyLoaded = false;
  const double dll = MedianLoadMicroseconds("VexilonDll.dll", &dllLoaded);
  const double empty = MedianLoadMicroseconds("vexilon-bench-empty.dll", &emptyLoaded);
  if (!dllLoaded || !emptyLoaded) {
    std::fprintf(stderr, "load_bench: cannot load %s\n",
                 dllLoaded ? "vexilon-bench-empty.dll" : "VexilonDll.dll");
    return 2;
  }
  std::printf("== load, median of %d rounds\n", kRounds);
  bench::Report("LoadLibraryA+FreeLibrary", dll, "us", "empty DLL", empty, dll / empty,
                bench::Goal::None, 0, "ratio");
  return 0;
}
