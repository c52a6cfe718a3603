// vxAtoF and vxAtoI against the C runtime's strtod and atol on 1,000,000 mixed texts, each
// timed over the whole corpus in the same run (best of several alternating passes); and
// vxAtoF bit for bit against the correctly rounded double in several floating-point states.
//
// Natively the reference is glibc's strtod in the "C" locale, in the default state; there
// the bench can also write the corpus with those bits (--write-corpus FILE). Under Wine the
// exports come from VexilonDll.dll, loaded by name as the host loads it, the runtime is
// msvcrt's, and the corpus and its reference bits are read from that file, so that every
// state a host may leave (tests/fpu/fpu_state.h) is judged against bits computed natively.
#include <cinttypes>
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

#include "fpu/fpu_state.h"
#else
#include <cfenv>
#include <xmmintrin.h>
#endif

namespace {

constexpr std::size_t kCorpusSize = 1000000;
constexpr int kPasses = 5;
#if defined(_WIN32)
constexpr double kAtoFTarget = 8.0;  // at least 8 times as fast as msvcrt's strtod
#else
constexpr double kAtoFTarget = 2.0;  // at least twice as fast as glibc's strtod
#endif

struct Corpus {
  std::vector<std::string> texts;
  std::vector<std::uint64_t> bits;  // the correctly rounded double of each text
};

std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

template <class Parse>
double TimePass(const std::vector<std::string>& texts, Parse parse, double* checksum) {
  const auto start = bench::Clock::now();
  double sum = 0;
  for (const std::string& text : texts) sum += parse(text.c_str());
  const double seconds = bench::SecondsSince(start);
  *checksum += sum;
  return seconds;
}

// How many texts vxAtoF gives the reference bits of, in the state the caller entered.
std::size_t Agreeing(const Corpus& corpus, PFN_vxAtoF atof, std::vector<double>* results) {
  for (std::size_t i = 0; i < corpus.texts.size(); ++i)
    (*results)[i] = atof(corpus.texts[i].c_str());
  std::size_t same = 0;
  for (std::size_t i = 0; i < corpus.texts.size(); ++i) {
    same += BitsOf((*results)[i]) == corpus.bits[i] ? 1 : 0;
  }
  return same;
}

#if defined(_WIN32)

bool ReadCorpus(const char* path, Corpus* corpus) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    char* text = nullptr;
    const std::uint64_t bits = std::strtoull(line, &text, 16);
    if (*text != ' ') break;
    std::string value(text + 1);
    if (!value.empty() && value.back() == '\n') value.pop_back();
    corpus->texts.push_back(value);
    corpus->bits.push_back(bits);
  }
  std::fclose(file);
  return !corpus->texts.empty();
}

// Bit identity in every state of the system tests; each state's line, and whether all agree.
bool ReportIdentity(const Corpus& corpus, PFN_vxAtoF atof) {
  std::vector<double> results(corpus.texts.size());
  bool all = true;
  const std::vector<fpu::State> states = fpu::HostStates();
  std::printf("vxAtoF bit-identical to the correctly rounded double (bits from glibc's strtod):\n");
  for (const fpu::State& state : states) {
    std::size_t same = 0;
    {
      const fpu::ScopedState entered(state);
      same = Agreeing(corpus, atof, &results);
    }
    all = all && same == corpus.texts.size();
    std::printf("  %zu of %zu in %s\n", same, corpus.texts.size(), state.name.c_str());
  }
  std::printf("  in %zu states | target all texts in every state: %s\n", states.size(),
              all ? "met" : "MISSED");
  std::size_t msvcrt = 0;
  for (std::size_t i = 0; i < corpus.texts.size(); ++i) {
    msvcrt += BitsOf(std::strtod(corpus.texts[i].c_str(), nullptr)) == corpus.bits[i] ? 1 : 0;
  }
  std::printf("  (msvcrt's strtod, in this program's own state: %zu of %zu; no target)\n", msvcrt,
              corpus.texts.size());
  return all;
}

#else

// Texts of the kinds a host parses, and some it should survive: integers, short decimals,
// exponents, full 17-digit doubles, long mantissas, blanks in front, junk behind; and texts
// of the parser's fast-path kind whose product or quotient is inexact (up to 16 digits
// times or over a power of ten up to 10^22), where a floating-point multiply would follow
// the FPU's precision and rounding.
std::vector<std::string> MakeTexts() {
  std::mt19937_64 random(20261231);
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::string> corpus;
  corpus.reserve(kCorpusSize);
  char text[128];
  while (corpus.size() < kCorpusSize) {
    const long integer = static_cast<long>(random() % 2000001) - 1000000;
    const auto fastMantissa = static_cast<unsigned long long>(random() % 10000000000000000ULL);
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
      case 7:
        std::snprintf(text, sizeof text, "%llue%d", fastMantissa, static_cast<int>(random() % 23));
        break;
      case 8:
        std::snprintf(text, sizeof text, "%llue-%d", fastMantissa,
                      1 + static_cast<int>(random() % 22));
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

bool WriteCorpus(const char* path, const Corpus& corpus) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  for (std::size_t i = 0; i < corpus.texts.size(); ++i) {
    std::fprintf(file, "%016" PRIx64 " %s\n", corpus.bits[i], corpus.texts[i].c_str());
  }
  return std::fclose(file) == 0;
}

// Natively doubles are SSE arithmetic: the states are MXCSR's rounding modes and its
// flush-to-zero and denormals-are-zero.
bool ReportIdentity(const Corpus& corpus, PFN_vxAtoF atof) {
  const struct {
    const char* name;
    int rounding;
    bool flushing;
  } states[] = {{"to nearest", FE_TONEAREST, false},
                {"down", FE_DOWNWARD, false},
                {"up", FE_UPWARD, false},
                {"toward zero", FE_TOWARDZERO, false},
                {"to nearest, FTZ and DAZ", FE_TONEAREST, true}};
  std::vector<double> results(corpus.texts.size());
  bool all = true;
  std::printf("vxAtoF bit-identical to glibc's strtod (in the default state):\n");
  for (const auto& state : states) {
    const unsigned own = _mm_getcsr();
    std::fesetround(state.rounding);
    if (state.flushing) _mm_setcsr(_mm_getcsr() | 0x8040);  // FTZ, DAZ
    const std::size_t same = Agreeing(corpus, atof, &results);
    _mm_setcsr(own);
    all = all && same == corpus.texts.size();
    std::printf("  %zu of %zu, MXCSR %s\n", same, corpus.texts.size(), state.name);
  }
  std::printf("  in %zu states | target all texts in every state: %s\n",
              sizeof states / sizeof states[0], all ? "met" : "MISSED");
  return all;
}

#endif

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C");
  Corpus corpus;
#if defined(_WIN32)
  if (argc != 2) {
    std::fprintf(stderr, "usage: numbers_bench CORPUS (written by the native numbers_bench)\n");
    return 2;
  }
  if (!ReadCorpus(argv[1], &corpus)) {
    std::fprintf(stderr, "numbers_bench: cannot read the corpus %s\n", argv[1]);
    return 2;
  }
  HMODULE dll = LoadLibraryA("VexilonDll.dll");
  if (dll == nullptr) {
    std::fprintf(stderr, "numbers_bench: cannot load VexilonDll.dll\n");
    return 2;
  }
  auto atof = reinterpret_cast<PFN_vxAtoF>(reinterpret_cast<void*>(GetProcAddress(dll, "vxAtoF")));
  auto atoi = reinterpret_cast<PFN_vxAtoI>(reinterpret_cast<void*>(GetProcAddress(dll, "vxAtoI")));
  const char* where = "Windows (VexilonDll.dll under Wine, msvcrt)";
#else
  const char* written = nullptr;
  if (argc == 3 && std::strcmp(argv[1], "--write-corpus") == 0) {
    written = argv[2];
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: numbers_bench [--write-corpus FILE]\n");
    return 2;
  }
  corpus.texts = MakeTexts();
  for (const std::string& text : corpus.texts) {
    corpus.bits.push_back(BitsOf(std::strtod(text.c_str(), nullptr)));
  }
  if (written != nullptr && !WriteCorpus(written, corpus)) {
    std::fprintf(stderr, "numbers_bench: cannot write %s\n", written);
    return 2;
  }
  PFN_vxAtoF atof = vxAtoF;
  PFN_vxAtoI atoi = vxAtoI;
  const char* where = "native (glibc)";
#endif
  const std::vector<std::string>& texts = corpus.texts;
  std::printf("== numbers, %s: %zu texts, best of %d passes\n", where, texts.size(), kPasses);

  double checksum = 0;
  double vxF = 1e9, refF = 1e9, vxI = 1e9, refI = 1e9;
  for (int pass = 0; pass < kPasses; ++pass) {
    vxF = std::min(vxF, TimePass(texts, atof, &checksum));
    refF = std::min(refF,
                    TimePass(
                        texts, [](const char* t) { return std::strtod(t, nullptr); }, &checksum));
    vxI = std::min(vxI, TimePass(texts, atoi, &checksum));
    refI = std::min(refI, TimePass(
                              texts, [](const char* t) { return std::atol(t); }, &checksum));
  }
  const double perText = 1e9 / static_cast<double>(texts.size());
  bool met = bench::Report("vxAtoF speed", vxF * perText, "ns", "strtod", refF * perText,
                           refF / vxF, bench::Goal::AtLeast, kAtoFTarget, "speed-up");
  bench::Report("vxAtoI speed", vxI * perText, "ns", "atol", refI * perText, refI / vxI,
                bench::Goal::None, 0, "speed-up");
  met = ReportIdentity(corpus, atof) && met;
  std::printf("(checksum %g)\n", checksum);
#if defined(_WIN32)
  FreeLibrary(dll);
#endif
  return met ? 0 : 1;
}
