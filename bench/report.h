// What the benchmarks share: a monotonic clock, medians, and one line per figure with its
// reference from the same run, the ratio and the target.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

// A one-round run (scripts/bench --once sets VEXILON_BENCH_ONCE=1): each benchmark runs its
// work once, without warm-up, on less data where it says so, to show that it still runs and
// that its results are right; its timed figures are printed but not judged against their
// targets, and the translation's full waits are left out.
inline bool OneRound() {
  const char* once = std::getenv("VEXILON_BENCH_ONCE");
  return once != nullptr && once[0] == '1' && once[1] == '\0';
}

// rounds, or 1 in a one-round run.
inline int Rounds(int rounds) { return OneRound() ? 1 : rounds; }

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// How a figure is judged against its target.
enum class Goal { AtLeast, AtMost, None };

// Prints "<figure>: <value><unit> (reference <what>: <ref><unit>) ratio <r>, target ..." and
// returns whether the target was met (true when there is none, and in a one-round run).
inline bool Report(const char* figure, double value, const char* unit, const char* reference,
                   double referenceValue, double ratio, Goal goal, double target,
                   const char* ratioMeaning) {
  std::printf("%-34s %10.4g %-6s | reference %s: %.4g %s | %s %.3f", figure, value, unit, reference,
              referenceValue, unit, ratioMeaning, ratio);
  bool met = true;
  if (OneRound() && goal != Goal::None) {
    std::printf(" | target %s %.3g: not judged in a one-round run\n",
                goal == Goal::AtLeast ? ">=" : "<=", target);
    return true;
  }
  switch (goal) {
    case Goal::AtLeast:
      met = ratio >= target;
      std::printf(" | target >= %.3g: %s\n", target, met ? "met" : "MISSED");
      break;
    case Goal::AtMost:
      met = ratio <= target;
      std::printf(" | target <= %.3g: %s\n", target, met ? "met" : "MISSED");
      break;
    case Goal::None:
      std::printf(" | no target\n");
      break;
  }
  return met;
}

}  // namespace bench
