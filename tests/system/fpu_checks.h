// Checks of a call made in a floating-point state (tests/fpu/fpu_state.h): the DLL must
// leave the state as it found it, flags included, with nothing on the x87 stack but a
// double it returns there (32-bit x86; on x64 the x87 stack stays empty).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fpu/fpu_state.h"

namespace systemtest {

inline std::string Hex(const unsigned char* bytes, std::size_t count) {
  std::string text;
  char digits[3];
  for (std::size_t i = count; i-- > 0;) {
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    text += digits;
  }
  return text;
}

// returnedDouble: the call returned a double, which on 32-bit x86 left one value in ST0
// (the x87 stack top one below empty).
inline void ExpectStateAsFound(const fpu::CallRecord& call, const fpu::State& state,
                               bool returnedDouble) {
  const bool onX87 = returnedDouble && fpu::kReturnsOnX87;
  EXPECT_EQ(call.after.control & 0xFFFF, state.x87Control) << "x87 control word";
  EXPECT_EQ(call.after.status & (fpu::kX87FlagsMask | fpu::kX87Summary), state.x87Flags)
      << "x87 exception flags";
  EXPECT_EQ(call.mxcsrAfter, state.mxcsr) << "MXCSR";
  const unsigned top = (call.after.status & fpu::kX87TopMask) >> fpu::kX87TopShift;
  const unsigned emptyBelowTop = (call.after.tags & 0x3FFF) == 0x3FFF;
  if (onX87) {
    EXPECT_EQ(top, 7u) << "one value pushed";
    EXPECT_TRUE(emptyBelowTop && (call.after.tags & 0xC000) != 0xC000)
        << "x87 tags " << call.after.tags;
  } else {
    EXPECT_EQ(top, 0u) << "nothing pushed";
    EXPECT_EQ(call.after.tags & 0xFFFF, fpu::kX87AllEmpty) << "x87 tags";
  }
  EXPECT_EQ(call.popped.tags & 0xFFFF, fpu::kX87AllEmpty) << "x87 registers left in use";
}

}  // namespace systemtest
