// vxAtoF and vxAtoI against the C runtime's strtod and atol on 1,000,000 mixed texts, each
// timed over the whole corpus in the same run (best of several alternating passes).
// Natively it also checks that vxAtoF is bit-identical to glibc's strtod in the "C" locale
// on every text. On Windows the exports come from VexilonDll.dll, loaded by name as the
// host loads it; there the runtime is msvcrt's.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "report.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

constexpr std::size_t kCorpusSize = 1000000;
constexpr int kPasses = 5;
constexpr double kAtoFTarget = 2.0;  // at least twice as fast as strtod

// Texts of the kinds a host parses, and some it should survive: integers, short decimals,
// exponents, full 17-digit doubles, long mantissas, blanks in front, junk behind.
std::vector<std::string> MakeCorpus() {
  std::mt19937_64 random(20261231);
  std::uniform_int_distribution<int> kind(0, 7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::string> corpus;
  corpus.reserve(kCorpusSize);
  char text[128];
  while (corpus.size() < kCorpusSize) {
    const long integer = static_cast<long>(random() % 2000001) - 1000000;
    switch (kind(random)) {
      case 0:
        std::snprintf(text, sizeof text, "%ld", integer);
        break;
      case 1:
        std::snprintf(text, sizeof text, "%.1f", integer / 10.0);
        break;
      case 2:
        std::snprintf(text, sizeof text, "%.3f", unit(random) * 1000);
        break;
      case 3:
        std::snprintf(text, sizeof text, "%.6e", (unit(random) - 0.5) * 1e12);
        break;
      case 4:
        std::snprintf(text, sizeof text, "%.17g", unit(random) * 1e-5);
        break;
      case 5:
        std::snprintf(text, sizeof text, "%.17g", (unit(random) - 0.5) * 1e300);
        break;
      case 6:
        std::snprintf(text, sizeof text, "  %ld.%06ldmm", integer,
                      static_cast<long>(random() % 1000000));
        break;
      default:
        std::snprintf(text, sizeof text, "0.%019llu%019llue-%d",
                      static_cast<unsigned long long>(random() % 10000000000000000000ULL),
                      static_cast<unsigned long long>(random() % 10000000000000000000ULL),
                      static_cast<int>(random() % 300));
        break;
    }
    corpus.emplace_back(text);
  }
  return corpus;
}

template <class Parse>
double TimePass(const std::vector<std::string>& corpus, Parse parse, double* checksum) {
  const auto start = bench::Clock::now();
  double sum = 0;
  for (const std::string& text : corpus) sum += parse(text.c_str());
  const double seconds = bench::SecondsSince(start);
  *checksum += sum;
  return seconds;
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "C");
#if defined(_WIN32)
  HMODULE dll = LoadLibraryA("VexilonDll.dll");
  if (dll == nullptr) {
    std::fprintf(stderr, "numbers_bench: cannot load VexilonDll.dll\n");
    return 2;
  }
  auto atof = reinterpret_cast<PFN_vxAtoF>(reinterpret_cast<void*>(GetProcAddress(dll, "vxAtoF")));
  auto atoi = reinterpret_cast<PFN_vxAtoI>(reinterpret_cast<void*>(GetProcAddress(dll, "vxAtoI")));
  const char* where = "Windows (VexilonDll.dll under Wine, msvcrt)";
#else
  PFN_vxAtoF atof = vxAtoF;
  PFN_vxAtoI atoi = vxAtoI;
  const char* where = "native (glibc)";
#endif
  const std::vector<std::string> corpus = MakeCorpus();
  std::printf("== numbers, %s: %zu texts, best of %d passes\n", where, corpus.size(), kPasses);

  double checksum = 0;
  double vxF = 1e9, refF = 1e9, vxI = 1e9, refI = 1e9;
  for (int pass = 0; pass < kPasses; ++pass) {
    vxF = std::min(vxF, TimePass(corpus, atof, &checksum));
    refF = std::min(refF,
                    TimePass(
                        corpus, [](const char* t) { return std::strtod(t, nullptr); }, &checksum));
    vxI = std::min(vxI, TimePass(corpus, atoi, &checksum));
    refI = std::min(refI, TimePass(
                              corpus, [](const char* t) { return std::atol(t); }, &checksum));
  }
  const double perText = 1e9 / static_cast<double>(corpus.size());
  bool met = bench::Report("vxAtoF speed", vxF * perText, "ns", "strtod", refF * perText,
                           refF / vxF, bench::Goal::AtLeast, kAtoFTarget, "speed-up");
  bench::Report("vxAtoI speed", vxI * perText, "ns", "atol", refI * perText, refI / vxI,
                bench::Goal::None, 0, "speed-up");

  // Agreement with the runtime's strtod, bit for bit; the corpus has no hexadecimal or
  // infinity texts, so a correctly rounded strtod must agree on every one.
  std::size_t same = 0;
  for (const std::string& text : corpus) {
    const double got = atof(text.c_str());
    const double expected = std::strtod(text.c_str(), nullptr);
    same += std::memcmp(&got, &expected, sizeof got) == 0 ? 1 : 0;
  }
#if defined(_WIN32)
  std::printf(
      "vxAtoF bit-identical to msvcrt strtod on %zu of %zu texts (no target: msvcrt's "
      "rounding is not the reference)\n",
      same, corpus.size());
#else
  std::printf("vxAtoF bit-identical to glibc strtod on %zu of %zu texts | target all: %s\n", same,
              corpus.size(), same == corpus.size() ? "met" : "MISSED");
  met = met && same == corpus.size();
#endif
  std::printf("(checksum %g)\n", checksum);
#if defined(_WIN32)
  FreeLibrary(dll);
#endif
  return met ? 0 : 1;
}
