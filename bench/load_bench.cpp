// LoadLibraryA + FreeLibrary of VexilonDll.dll, by name as the host loads it (scripts/bench
// puts the shipped DLL beside this program: stripped, with its link to its debug file),
// against the same for an empty DLL linked and stripped as VexilonDll.dll is (no C runtime,
// the same imports, function for function, the same link to a debug file), the two
// interleaved round by round: what is left is what the DLL's own code, data, resource and
// entry routine cost. The empty DLL has the DLL's image base (they are never loaded at once),
// so neither is relocated: a line says so if one was. The figure is the median of the
// rounds' ratios, each round's two loads taken side by side. The system DLLs both import
// are kept loaded by this program, as they are in any host.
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

// Whether the module was loaded at the image base its headers ask for.
bool AtItsImageBase(const char* name) {
  HMODULE module = LoadLibraryA(name);
  if (module == nullptr) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(bytes + dos->e_lfanew);
  const bool atBase = reinterpret_cast<ULONG_PTR>(module) == nt->OptionalHeader.ImageBase;
  FreeLibrary(module);
  return atBase;
}

}  // namespace

int main() {
  // Hold the system DLLs the two DLLs import (a host has them loaded already).
  const char* const imports[] = {"advapi32.dll", "user32.dll", "shell32.dll", "msvcrt.dll"};
  for (const char* name : imports) LoadLibraryA(name);

  const char* const dllName = "VexilonDll.dll";
  const char* const emptyName = "vexilon-bench-empty.dll";
  for (const char* name : {dllName, emptyName}) {
    if (!AtItsImageBase(name)) std::printf("(%s was relocated: its image base is taken)\n", name);
  }
  std::vector<double> dll, empty, ratios;
  const int warmUp = bench::OneRound() ? 0 : kWarmUp;
  const int rounds = bench::Rounds(kRounds);
  for (int round = 0; round < warmUp + rounds; ++round) {
    const double dllTime = LoadMicroseconds(dllName);
    const double emptyTime = LoadMicroseconds(emptyName);
    if (dllTime < 0 || emptyTime < 0) {
      std::fprintf(stderr, "load_bench: cannot load %s\n", dllTime < 0 ? dllName : emptyName);
      return 2;
    }
    if (round < warmUp) continue;
    dll.push_back(dllTime);
    empty.push_back(emptyTime);
    ratios.push_back(dllTime / emptyTime);
  }
  std::printf("== load, median of %d interleaved rounds\n", rounds);
  return bench::Report("LoadLibraryA+FreeLibrary", bench::Median(dll), "us",
                       "runtime-free empty DLL", bench::Median(empty), bench::Median(ratios),
                       bench::Goal::AtMost, kRatioTarget, "median ratio")
             ? 0
             : 1;
}
