// "Fail call k" sweeps over the fake platform, for the unit tests (GoogleTest): the logic
// run once with each of its failable platform calls failing in turn, then once without a
// failure, in the way SQLite sweeps its I/O and allocation failures.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "fake_platform/fake_platform.h"

namespace fake {

// The most runs a sweep makes: far above the failable calls of any export's whole path (a
// few dozen), so that only a sweep that can never end reaches it.
constexpr int kSweepRunLimit = 1000;

// For k = 1, 2, ...: makes a new World whose k-th failable call fails and hands it to run,
// which sets it up, calls the logic and judges what it did (world.injectedFailure says
// whether the failure was reached). Ends after the first run that made fewer than k
// failable calls: the one that completed without a failure. Every failure that run reports
// carries name and k. A sweep that has not ended after runLimit runs fails the test,
// naming name, and stops. Returns the number of runs made.
inline int SweepFailableCalls(const std::string& name, const std::function<void(World&)>& run,
                              int runLimit = kSweepRunLimit) {
  for (int k = 1; k <= runLimit; ++k) {
    SCOPED_TRACE(name + ", failing call " + std::to_string(k));
    World world;
    world.failFailableCall = k;
    run(world);
    if (world.failableCalls < k) return k;
  }
  ADD_FAILURE() << name << ": the sweep has not ended after " << runLimit
                << " runs; every run reached the call made to fail";
  return runLimit;
}

// The operation of the call that a sweep's run made to fail (the world's k-th failable
// call), or nothing when the run never reached it.
inline std::optional<Op> FailedOp(const World& world) {
  int failable = 0;
  for (const Call& call : world.calls) {
    if (IsFailable(call.op) && ++failable == world.failFailableCall) return call.op;
  }
  return std::nullopt;
}

}  // namespace fake
