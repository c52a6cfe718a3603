// The two-decimal writer against std::to_chars(double, std::chars_format::fixed, 2) on every
// float bit pattern, 2^32 of them, split over threads. Built optimised and unsanitised by
// the bench preset; scripts/prove-two-decimals runs it. Prints the first differences and a
// summary; exit code 0 only when every pattern agrees.
//
//   two_decimals_proof [THREADS] [FIRST LAST]   (patterns FIRST..LAST inclusive, in hex)
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "numbers/two_decimals.h"

namespace {

constexpr int kShownDifferences = 10;

struct Range {
  std::uint64_t first;
  std::uint64_t last;  // inclusive
};

std::mutex printing;
std::atomic<std::uint64_t> differences{0};

// Each worker runs this over its own range with its own two buffers, so workers share only the
// difference counter and the print lock.
void Check(Range range) {
  char written[numbers::kTwoDecimalsCapacity];
  char reference[64];
  // The counter is 64 bits wide because a 32-bit one would wrap after 0xFFFFFFFF and never exceed
  // a last of that value.
  for (std::uint64_t pattern = range.first; pattern <= range.last; ++pattern) {
    const auto bits = static_cast<numbers::Binary32>(pattern);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    const std::size_t length = numbers::WriteTwoDecimals(bits, written);
    // The longest finite result, for the lowest float, takes 43 characters: a sign, 39 digits, the
    // point and two decimals. std::to_chars adds no terminator, so the length comes from
    // result.ptr.
    const auto result = std::to_chars(reference, reference + sizeof reference,
                                      static_cast<double>(value), std::chars_format::fixed, 2);
    const auto expected = static_cast<std::size_t>(result.ptr - reference);
    if (length != expected || std::memcmp(written, reference, length) != 0) {
      // fetch_add returns the count before adding, so the first ten differences see 0 to 9 and are
      // printed; later ones are only counted.
      if (differences.fetch_add(1) < kShownDifferences) {
        const std::lock_guard<std::mutex> lock(printing);
        std::printf("differs at 0x%08x: wrote \"%s\", std::to_chars \"%.*s\"\n",
                    static_cast<unsigned>(bits), written, static_cast<int>(expected), reference);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 0;
  // Zero, also what atoi gives for text that is no number, selects the hardware's count, which may
  // itself be 0 when unknown.
  if (threads == 0) threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  Range whole{0, 0xFFFFFFFFull};
  if (argc > 3) whole = {std::strtoull(argv[2], nullptr, 16), std::strtoull(argv[3], nullptr, 16)};

  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t count = whole.last - whole.first + 1;
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) {
    // Each share starts where the previous one ends, so rounding leaves no gap or overlap: 10
    // patterns over 3 threads split as 0-2, 3-5 and 6-9.
    const std::uint64_t first = whole.first + count * i / threads;
    const std::uint64_t next = whole.first + count * (i + 1) / threads;
    // With more threads than patterns some shares are empty; for one at 0, next - 1 would wrap
    // round to the largest value.
    if (next > first) workers.emplace_back(Check, Range{first, next - 1});
  }
  for (std::thread& worker : workers) worker.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf(
      "two-decimal writer against std::to_chars (fixed, 2): patterns 0x%08llx..0x%08llx, "
      "%llu checked, %llu differ; %u threads, %.1f s\n",
      static_cast<unsigned long long>(whole.first), static_cast<unsigned long long>(whole.last),
      static_cast<unsigned long long>(count), static_cast<unsigned long long>(differences.load()),
      threads, seconds);
  return differences.load() == 0 ? 0 : 1;
}
