// vxAtoF against fast_float's own from_chars, its floating-point fast path on, built into
// this program with the DLL's optimisation flags and called as an atof-style caller calls
// it (blanks and a plus sign skipped, the text's length found, then from_chars), on three
// corpora of 1,000,000 texts: the mixed one, short CAD texts and the numbers of drawings
// and documents. The two run in the same process, interleaved pass by pass over 21 rounds;
// the figure is the median of the rounds' ratios. Then vxAtoF bit for bit against the
// correctly rounded double in several floating-point states, and how many of fast_float's
// results are not that double. The C runtime's strtod and atol are informational lines.
//
// Natively the exports are linked in, over the fake platform, and the corpora and their
// correctly rounded bits (glibc's strtod in the "C" locale) are made here; the bench can
// write them (--write-corpus FILE) and count the two parsers' instructions over them under
// callgrind (--instructions FILE). Under Wine the exports come from VexilonDll.dll, loaded
// by name as the host loads it, the runtime is msvcrt's, and the corpora are read from that
// file, so that every state a host may leave (tests/fpu/fpu_state.h) is judged against
// bits computed natively. On 32-bit x86 fast_float's fast path computes with x87
// arithmetic, whose double rounding gives some texts another double: it is counted, not
// held against the target.
#include <fast_float/fast_float.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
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
#include <valgrind/callgrind.h>
#include <xmmintrin.h>

#include <cfenv>
#endif

namespace {

constexpr std::size_t kCorpusSize = 1000000;  // a tenth of it in a one-round run
constexpr int kRounds = 21;
constexpr int kRuntimePasses = 3;     // for the informational strtod and atol lines
constexpr double kPeerTarget = 1.00;  // no slower than fast_float, on every corpus

struct Corpus {
  std::string name;
  std::vector<std::string> texts;
  std::vector<std::uint64_t> bits;  // the correctly rounded double of each text
};

std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// fast_float as an atof-style caller uses it: from_chars takes neither blanks nor a plus
// sign, and wants the text's end. Called through a pointer of vxAtoF's own type, as
// vxAtoF is, so that neither call is inlined into the loop.
double VXAPI PeerAtoF(const char* text) {
  while (IsBlank(*text)) ++text;
  if (*text == '+' && (text[1] == '.' || (text[1] >= '0' && text[1] <= '9'))) ++text;
  double value = 0;
  fast_float::from_chars(text, text + std::strlen(text), value);
  return value;
}

double VXAPI RuntimeStrtod(const char* text) { return std::strtod(text, nullptr); }

// The texts one after another in one block, each with its terminator, as a host's
// buffers hold them: a pass reads memory in order, not a string object's heap block.
struct PackedTexts {
  std::vector<char> bytes;
  std::vector<const char*> starts;
};

PackedTexts Pack(const std::vector<std::string>& texts) {
  PackedTexts packed;
  std::vector<std::size_t> offsets;
  for (const std::string& text : texts) {
    offsets.push_back(packed.bytes.size());
    packed.bytes.insert(packed.bytes.end(), text.c_str(), text.c_str() + text.size() + 1);
  }
  for (std::size_t offset : offsets) packed.starts.push_back(packed.bytes.data() + offset);
  return packed;
}

// One pass over the texts; the sum keeps the results alive.
double TimePass(const PackedTexts& texts, PFN_vxAtoF parse, double* checksum) {
  const auto start = bench::Clock::now();
  double sum = 0;
  for (const char* text : texts.starts) sum += parse(text);
  const double seconds = bench::SecondsSince(start);
  *checksum += sum;
  return seconds;
}

// vxAtoF against fast_float on one corpus: 21 rounds, each one pass of either (which goes
// first alternates); the median of the rounds' ratios against the target.
bool ReportAgainstPeer(const Corpus& corpus, PFN_vxAtoF atof, double* checksum) {
  const PackedTexts texts = Pack(corpus.texts);
  std::vector<double> ours, peer, ratios;
  for (int round = 0; round < bench::Rounds(kRounds); ++round) {
    double times[2] = {0, 0};  // vxAtoF's, fast_float's
    for (int turn = 0; turn < 2; ++turn) {
      const int which = (round + turn) % 2;
      times[which] = TimePass(texts, which == 0 ? atof : PeerAtoF, checksum);
    }
    ours.push_back(times[0]);
    peer.push_back(times[1]);
    ratios.push_back(times[0] / times[1]);
  }
  const double perText = 1e9 / static_cast<double>(corpus.texts.size());
  const std::string figure = "vxAtoF, " + corpus.name;
  return bench::Report(figure.c_str(), bench::Median(ours) * perText, "ns", "fast_float",
                       bench::Median(peer) * perText, bench::Median(ratios), bench::Goal::AtMost,
                       kPeerTarget, "median ratio");
}

// How many texts parse gives other bits than the correctly rounded double, in this
// program's own state.
std::size_t Wrong(const Corpus& corpus, PFN_vxAtoF parse) {
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < corpus.texts.size(); ++i) {
    wrong += BitsOf(parse(corpus.texts[i].c_str())) != corpus.bits[i] ? 1 : 0;
  }
  return wrong;
}

// How many texts vxAtoF gives the reference bits of, in the state the caller entered.
std::size_t Agreeing(const Corpus& corpus, PFN_vxAtoF atof, std::vector<double>* results) {
  for (std::size_t i = 0; i < corpus.texts.size(); ++i) {
    (*results)[i] = atof(corpus.texts[i].c_str());
  }
  std::size_t same = 0;
  for (std::size_t i = 0; i < corpus.texts.size(); ++i) {
    same += BitsOf((*results)[i]) == corpus.bits[i] ? 1 : 0;
  }
  return same;
}

// Every corpus as one, for the identity checks.
Corpus AllTexts(const std::vector<Corpus>& corpora) {
  Corpus all;
  all.name = "all corpora";
  for (const Corpus& corpus : corpora) {
    all.texts.insert(all.texts.end(), corpus.texts.begin(), corpus.texts.end());
    all.bits.insert(all.bits.end(), corpus.bits.begin(), corpus.bits.end());
  }
  return all;
}

// The C runtime's strtod and atol on the mixed corpus, best of a few passes: no target.
void ReportRuntime(const Corpus& corpus, PFN_vxAtoF atof, PFN_vxAtoI atoi, double* checksum) {
  const PackedTexts texts = Pack(corpus.texts);
  double vxF = 1e9, refF = 1e9, vxI = 1e9, refI = 1e9;
  for (int pass = 0; pass < bench::Rounds(kRuntimePasses); ++pass) {
    vxF = std::min(vxF, TimePass(texts, atof, checksum));
    refF = std::min(refF, TimePass(texts, RuntimeStrtod, checksum));
    auto start = bench::Clock::now();
    long sum = 0;
    for (const char* text : texts.starts) sum += atoi(text);
    vxI = std::min(vxI, bench::SecondsSince(start));
    start = bench::Clock::now();
    for (const char* text : texts.starts) sum += std::atol(text);
    refI = std::min(refI, bench::SecondsSince(start));
    *checksum += static_cast<double>(sum);
  }
  const double perText = 1e9 / static_cast<double>(corpus.texts.size());
  const std::string atofFigure = "vxAtoF against strtod, " + corpus.name;
  bench::Report(atofFigure.c_str(), vxF * perText, "ns", "strtod", refF * perText, refF / vxF,
                bench::Goal::None, 0, "speed-up");
  const std::string atoiFigure = "vxAtoI against atol, " + corpus.name;
  bench::Report(atoiFigure.c_str(), vxI * perText, "ns", "atol", refI * perText, refI / vxI,
                bench::Goal::None, 0, "speed-up");
}

// Reads the corpora as --write-corpus wrote them: a line "# NAME" opens each, then one line
// per text, its reference bits in hexadecimal, a blank, the text.
bool ReadCorpora(const char* path, std::vector<Corpus>* corpora) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char line[512];
  bool good = true;
  while (good && std::fgets(line, sizeof line, file) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.rfind("# ", 0) == 0) {
      corpora->push_back(Corpus{text.substr(2), {}, {}});
      continue;
    }
    char* rest = nullptr;
    const std::uint64_t bits = std::strtoull(text.c_str(), &rest, 16);
    good = !corpora->empty() && *rest == ' ';
    if (!good) break;
    corpora->back().texts.push_back(rest + 1);
    corpora->back().bits.push_back(bits);
  }
  std::fclose(file);
  return good && !corpora->empty();
}

#if defined(_WIN32)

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
  return all;
}

#else

std::size_t CorpusSize() { return bench::OneRound() ? kCorpusSize / 10 : kCorpusSize; }

// Texts of the kinds a host parses, and some it should survive: integers, short decimals,
// exponents, full 17-digit doubles, long mantissas, blanks in front, junk behind; and texts
// of the parser's fast-path kind whose product or quotient is inexact (up to 16 digits
// times or over a power of ten up to 10^22), where a floating-point multiply would follow
// the FPU's precision and rounding.
Corpus MakeMixed() {
  std::mt19937_64 random(20261231);
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Corpus corpus{"mixed", {}, {}};
  corpus.texts.reserve(CorpusSize());
  char text[128];
  while (corpus.texts.size() < CorpusSize()) {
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
    corpus.texts.emplace_back(text);
  }
  return corpus;
}

// The short texts a CAD host parses most: lengths and offsets with one decimal ("12.5"),
// small fractions ("0.001"), whole numbers ("1250"), constants and ratios to five places
// ("3.14159").
Corpus MakeShortCad() {
  std::mt19937_64 random(20270101);
  Corpus corpus{"short CAD texts", {}, {}};
  corpus.texts.reserve(CorpusSize());
  char text[32];
  while (corpus.texts.size() < CorpusSize()) {
    const auto draw = static_cast<unsigned>(random() % 1000000);
    switch (random() % 4) {
      case 0:
        std::snprintf(text, sizeof text, "%u.%u", draw % 1000, draw / 1000 % 10);
        break;
      case 1:
        std::snprintf(text, sizeof text, "0.%0*u", 1 + static_cast<int>(draw % 3),
                      1 + draw / 3 % 9);
        break;
      case 2:
        std::snprintf(text, sizeof text, "%u", draw % 10000);
        break;
      default:
        std::snprintf(text, sizeof text, "%u.%05u", draw % 10, draw / 10 % 100000);
        break;
    }
    corpus.texts.emplace_back(text);
  }
  return corpus;
}

// Numbers as drawings and documents write them: survey coordinates, sheet coordinates in
// millimetres, scales, paper and part sizes, angles, sums of money, percentages, physical
// constants and engineering values with exponents; with signs, blanks in front and units
// behind.
Corpus MakeRealWorld() {
  std::mt19937_64 random(20270102);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Corpus corpus{"real-world numbers", {}, {}};
  corpus.texts.reserve(CorpusSize());
  const char* const scales[] = {"1",   "2",    "5",   "10",   "20",   "25",   "50",
                                "100", "200",  "250", "500",  "1000", "1250", "2500",
                                "0.5", "0.25", "0.1", "0.02", "0.01", "0.001"};
  const char* const sizes[] = {"210",  "297", "420",  "594",  "841",   "8.5",  "11",  "17",
                               "0.25", "0.5", "12.7", "25.4", "3.175", "6.35", "1.5", "2"};
  const char* const constants[] = {"6.02214076e23",  "1.602176634e-19",  "9.80665",
                                   "2.99792458E+08", "6.62607015e-34",   "1.380649e-23",
                                   "8.314462618",    "3.14159265358979", "2.718281828459045",
                                   "0.0254",         "1.609344",         "0.45359237"};
  const char* const units[] = {"", "", "", "mm", " mm", "m", "\"", "'", "%", " deg", "in"};
  char text[96];
  while (corpus.texts.size() < CorpusSize()) {
    const double u = unit(random);
    const char* const unitText = units[random() % (sizeof units / sizeof units[0])];
    switch (random() % 10) {
      case 0:  // survey coordinates: eastings and northings to the millimetre
        std::snprintf(text, sizeof text, "%.3f", 100000 + u * 900000);
        break;
      case 1:  // sheet coordinates, signed, to the hundredth of a millimetre
        std::snprintf(text, sizeof text, "%+.2f%s", (u - 0.5) * 10000, unitText);
        break;
      case 2:
        std::snprintf(text, sizeof text, "%s",
                      scales[random() % (sizeof scales / sizeof scales[0])]);
        break;
      case 3:
        std::snprintf(text, sizeof text, "%s%s", sizes[random() % (sizeof sizes / sizeof sizes[0])],
                      unitText);
        break;
      case 4:  // angles in degrees, to a tenth or to four places
        std::snprintf(text, sizeof text, random() % 2 == 0 ? "%.1f" : "%.4f", (u - 0.5) * 720);
        break;
      case 5:  // money: prices and totals, some negative
        std::snprintf(text, sizeof text, "%.2f", (u < 0.1 ? -1 : 1) * std::floor(u * 1e7) / 100);
        break;
      case 6:  // percentages and ratios
        std::snprintf(text, sizeof text, "%.1f%%", u * 100);
        break;
      case 7:
        std::snprintf(text, sizeof text, "%s",
                      constants[random() % (sizeof constants / sizeof constants[0])]);
        break;
      case 8:  // engineering values with an exponent
        std::snprintf(text, sizeof text, random() % 2 == 0 ? "%.3e" : "%.2E",
                      (u - 0.3) * std::pow(10.0, static_cast<int>(random() % 25) - 12));
        break;
      default:  // counts and dimensions as typed: blanks in front, whole or to a tenth
        std::snprintf(text, sizeof text, random() % 2 == 0 ? "  %.0f" : " %.1f", u * 5000);
        break;
    }
    corpus.texts.emplace_back(text);
  }
  return corpus;
}

bool WriteCorpora(const char* path, const std::vector<Corpus>& corpora) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  for (const Corpus& corpus : corpora) {
    std::fprintf(file, "# %s\n", corpus.name.c_str());
    for (std::size_t i = 0; i < corpus.texts.size(); ++i) {
      std::fprintf(file, "%016" PRIx64 " %s\n", corpus.bits[i], corpus.texts[i].c_str());
    }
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

// One pass of each parser over each corpus under callgrind, each pass's instructions
// dumped under its own name ("vxAtoF CORPUS", "fast_float CORPUS") for scripts/bench.
void CountInstructions(const std::vector<Corpus>& corpora) {
  double checksum = 0;
  for (const Corpus& corpus : corpora) {
    const struct {
      const char* name;
      PFN_vxAtoF parse;
    } parsers[] = {{"vxAtoF", vxAtoF}, {"fast_float", PeerAtoF}};
    const PackedTexts texts = Pack(corpus.texts);
    for (const auto& parser : parsers) {
      const std::string dump = std::string(parser.name) + " " + corpus.name;
      CALLGRIND_ZERO_STATS;
      CALLGRIND_START_INSTRUMENTATION;
      TimePass(texts, parser.parse, &checksum);
      CALLGRIND_STOP_INSTRUMENTATION;
      CALLGRIND_DUMP_STATS_AT(dump.c_str());
    }
  }
  std::printf("(checksum %g)\n", checksum);
}

#endif

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C");
  std::vector<Corpus> corpora;
#if defined(_WIN32)
  if (argc != 2) {
    std::fprintf(stderr, "usage: numbers_bench CORPUS (written by the native numbers_bench)\n");
    return 2;
  }
  if (!ReadCorpora(argv[1], &corpora)) {
    std::fprintf(stderr, "numbers_bench: cannot read the corpora in %s\n", argv[1]);
    return 2;
  }
  HMODULE dll = LoadLibraryA("VexilonDll.dll");
  if (dll == nullptr) {
    std::fprintf(stderr, "numbers_bench: cannot load VexilonDll.dll\n");
    return 2;
  }
  auto atof = reinterpret_cast<PFN_vxAtoF>(reinterpret_cast<void*>(GetProcAddress(dll, "vxAtoF")));
  auto atoi = reinterpret_cast<PFN_vxAtoI>(reinterpret_cast<void*>(GetProcAddress(dll, "vxAtoI")));
#if defined(_WIN64)
  const char* where = "Windows x64 (VexilonDll.dll under Wine; fast_float with SSE2, msvcrt)";
#else
  const char* where = "Windows x86 (VexilonDll.dll under Wine; fast_float with x87, msvcrt)";
#endif
#else
  if (argc == 3 && std::strcmp(argv[1], "--instructions") == 0) {
    if (!ReadCorpora(argv[2], &corpora)) {
      std::fprintf(stderr, "numbers_bench: cannot read the corpora in %s\n", argv[2]);
      return 2;
    }
    CountInstructions(corpora);
    return 0;
  }
  const char* written = nullptr;
  if (argc == 3 && std::strcmp(argv[1], "--write-corpus") == 0) {
    written = argv[2];
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: numbers_bench [--write-corpus FILE | --instructions FILE]\n");
    return 2;
  }
  corpora = {MakeMixed(), MakeShortCad(), MakeRealWorld()};
  for (Corpus& corpus : corpora) {
    for (const std::string& text : corpus.texts) {
      corpus.bits.push_back(BitsOf(std::strtod(text.c_str(), nullptr)));
    }
  }
  if (written != nullptr && !WriteCorpora(written, corpora)) {
    std::fprintf(stderr, "numbers_bench: cannot write %s\n", written);
    return 2;
  }
  PFN_vxAtoF atof = vxAtoF;
  PFN_vxAtoI atoi = vxAtoI;
  const char* where = "native (fast_float with SSE2, glibc)";
#endif
  std::printf("== numbers, %s: %zu corpora of %zu texts, %d interleaved rounds\n", where,
              corpora.size(), corpora.front().texts.size(), bench::Rounds(kRounds));
  double checksum = 0;
  bool met = true;
  for (const Corpus& corpus : corpora) met = ReportAgainstPeer(corpus, atof, &checksum) && met;
  for (const Corpus& corpus : corpora) {
    std::printf("fast_float, %s: %zu of %zu results not the correctly rounded double; no target\n",
                corpus.name.c_str(), Wrong(corpus, PeerAtoF), corpus.texts.size());
  }
  ReportRuntime(corpora.front(), atof, atoi, &checksum);
  met = ReportIdentity(AllTexts(corpora), atof) && met;
  std::printf("(checksum %g)\n", checksum);
#if defined(_WIN32)
  FreeLibrary(dll);
#endif
  return met ? 0 : 1;
}
