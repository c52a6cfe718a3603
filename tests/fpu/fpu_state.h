// The floating-point states a host may leave for the DLL, and calls made in them, for the
// system tests and the benchmarks under Wine, on 32-bit x86 and on x64. A call in a state is
// one assembly block, from the state's entry to the reading of what the call left, so
// nothing but the call itself touches the FPU in between.
//
// A state is the x87 control word (precision, rounding, exception masks) with the x87
// sticky flags, and MXCSR (rounding, flush-to-zero, denormals-are-zero, masks, flags). Both
// units are there on both architectures: a 32-bit DLL returns a double in ST0, a 64-bit
// one in XMM0, and the SSE unit's state is the one an x64 program computes in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "VexilonDll.h"

namespace fpu {

// x87 control word.
constexpr std::uint16_t kX87Reserved = 0x0040;  // bit 6 reads as 1
constexpr std::uint16_t kX87AllMasked = 0x003F;
constexpr std::uint16_t kX87InvalidMask = 0x0001;
constexpr std::uint16_t kX87ZeroDivideMask = 0x0004;
constexpr std::uint16_t kX87OverflowMask = 0x0008;
constexpr std::uint16_t kX87Precision24 = 0x0000;
constexpr std::uint16_t kX87Precision53 = 0x0200;
constexpr std::uint16_t kX87Precision64 = 0x0300;
constexpr int kX87RoundingShift = 10;
// x87 status word: the six sticky exception flags, the exception summary, the stack top.
constexpr std::uint16_t kX87FlagsMask = 0x003F;
constexpr std::uint16_t kX87Summary = 0x0080;
constexpr int kX87TopShift = 11;
constexpr std::uint16_t kX87TopMask = 0x3800;
constexpr std::uint16_t kX87AllEmpty = 0xFFFF;  // tag word with every register empty

// MXCSR.
constexpr std::uint32_t kMxcsrAllMasked = 0x1F80;
constexpr std::uint32_t kMxcsrInvalidMask = 0x0080;
constexpr std::uint32_t kMxcsrZeroDivideMask = 0x0200;
constexpr std::uint32_t kMxcsrOverflowMask = 0x0400;
constexpr int kMxcsrRoundingShift = 13;
constexpr std::uint32_t kMxcsrFlushToZero = 0x8000;
constexpr std::uint32_t kMxcsrDenormalsAreZero = 0x0040;
constexpr std::uint32_t kMxcsrFlagsMask = 0x003F;

// The precision (inexact) flag, the same bit in both.
constexpr std::uint16_t kPrecisionFlag = 0x0020;

// Rounding modes, in the encoding both units share.
enum Rounding : unsigned { kNearest = 0, kDown = 1, kUp = 2, kTowardZero = 3 };

struct State {
  std::string name;
  std::uint16_t x87Control;
  std::uint16_t x87Flags;  // sticky flags in the status word
  std::uint32_t mxcsr;     // with its flags
};

// The states the tests and the benchmarks try. The x87 unit in each precision and
// rounding mode, twice: once with every exception masked and no flag set (MXCSR in its
// default, rounding alike); once as a host that watches for invalid operations, division
// by zero and overflow, with those exceptions unmasked in both units, MXCSR flushing to
// zero and reading denormals as zero, and the precision flag already raised. The first is
// MSVC's default state (53 bits, to nearest), the MinGW default (64 bits) is among them.
inline std::vector<State> HostStates() {
  const struct {
    const char* name;
    std::uint16_t bits;
  } precisions[] = {
      {"53-bit", kX87Precision53}, {"24-bit", kX87Precision24}, {"64-bit", kX87Precision64}};
  const char* const roundings[] = {"to nearest", "down", "up", "toward zero"};
  std::vector<State> states;
  for (int watching = 0; watching < 2; ++watching) {
    for (const auto& precision : precisions) {
      for (unsigned rounding = kNearest; rounding <= kTowardZero; ++rounding) {
        State state;
        state.name = std::string(precision.name) + ", " + roundings[rounding];
        state.x87Control = static_cast<std::uint16_t>(kX87Reserved | precision.bits |
                                                      (rounding << kX87RoundingShift));
        state.x87Control |=
            watching ? kX87AllMasked & ~(kX87InvalidMask | kX87ZeroDivideMask | kX87OverflowMask)
                     : kX87AllMasked;
        state.x87Flags = watching ? kPrecisionFlag : 0;
        state.mxcsr = kMxcsrAllMasked | (rounding << kMxcsrRoundingShift);
        if (watching) {
          state.name += ", invalid, zero-divide and overflow unmasked, FTZ, DAZ, flag set";
          state.mxcsr &= ~(kMxcsrInvalidMask | kMxcsrZeroDivideMask | kMxcsrOverflowMask);
          state.mxcsr |= kMxcsrFlushToZero | kMxcsrDenormalsAreZero | kPrecisionFlag;
        }
        states.push_back(state);
      }
    }
  }
  return states;
}

// The x87 environment as FNSTENV stores it in 32-bit protected mode.
struct X87Environment {
  std::uint32_t control;
  std::uint32_t status;
  std::uint32_t tags;
  std::uint32_t rest[4];  // instruction and operand pointers
};
static_assert(sizeof(X87Environment) == 28, "FNSTENV writes 28 bytes");

#if defined(__x86_64__)
// How a double comes back: in XMM0, its 64 bits.
constexpr bool kReturnsOnX87 = false;
constexpr std::size_t kReturnedSize = 8;
#else
// How a double comes back: in ST0, read as its 80-bit extended image.
constexpr bool kReturnsOnX87 = true;
constexpr std::size_t kReturnedSize = 10;
#endif

// What a call left: the control state right after it returned, the double it returned (on
// 32-bit x86 ST0, which is then popped) and the x87 stack after that.
struct CallRecord {
  X87Environment after;
  std::uint32_t mxcsrAfter;
  unsigned char returned[kReturnedSize];
  X87Environment popped;
  std::uint64_t result;  // EAX, RAX
};

namespace detail {

// The frame the call's assembly works on, addressed from one register (the call moves the
// stack pointer, so no operand may be relative to it).
struct Frame {
  X87Environment own;  // the caller's state, put back at the end
  std::uint32_t ownMxcsr;
  X87Environment entered;
  std::uint32_t enteredMxcsr;
  std::uint32_t returnsDouble;
  CallRecord record;
};

inline X87Environment EnvironmentOf(const State& state) {
  X87Environment environment{};
  environment.control = state.x87Control;
  environment.status = state.x87Flags;  // stack top 0, no summary bit
  environment.tags = kX87AllEmpty;
  return environment;
}

constexpr std::size_t kRecord = offsetof(Frame, record);

// Calls function(argument), a function of one pointer argument in the Windows API's calling
// convention, with the FPU in state: on 32-bit x86 stdcall (it removes the argument itself),
// and it then pops ST0 when the function returns a double; on x64 with the argument in RCX,
// the 32 bytes of shadow space and the stack aligned to 16 bytes. The state the call left is
// read before anything else, and the flags are then cleared, so that an exception the call
// left pending cannot trap before the test has seen it.
inline CallRecord Call(const void* function, const void* argument, const State& state,
                       bool returnsDouble) {
  Frame frame{};
  frame.entered = EnvironmentOf(state);
  frame.enteredMxcsr = state.mxcsr;
  frame.returnsDouble = returnsDouble ? 1 : 0;
#if defined(__x86_64__)
  const void* inRcx = argument;  // RCX is the callee's to change
  __asm__ volatile(
      "fnstenv %c[own](%%rsi)\n\t"
      "stmxcsr %c[ownMxcsr](%%rsi)\n\t"
      "fldenv %c[entered](%%rsi)\n\t"
      "ldmxcsr %c[enteredMxcsr](%%rsi)\n\t"
      "movq %%rsp, %%r12\n\t"
      "andq $-16, %%rsp\n\t"
      "subq $32, %%rsp\n\t"
      "call *%%rdi\n\t"
      "movq %%r12, %%rsp\n\t"
      "movq %%rax, %c[result](%%rsi)\n\t"
      "fnstenv %c[after](%%rsi)\n\t"
      "stmxcsr %c[mxcsrAfter](%%rsi)\n\t"
      "movq %%xmm0, %c[returned](%%rsi)\n\t"
      "fnclex\n\t"
      "fnstenv %c[popped](%%rsi)\n\t"
      "fldenv %c[own](%%rsi)\n\t"
      "ldmxcsr %c[ownMxcsr](%%rsi)"
      : "+c"(inRcx)
      : "S"(&frame),
        "D"(function), [own] "i"(offsetof(Frame, own)), [ownMxcsr] "i"(offsetof(Frame, ownMxcsr)),
        [entered] "i"(offsetof(Frame, entered)), [enteredMxcsr] "i"(offsetof(Frame, enteredMxcsr)),
        [result] "i"(kRecord + offsetof(CallRecord, result)),
        [after] "i"(kRecord + offsetof(CallRecord, after)),
        [mxcsrAfter] "i"(kRecord + offsetof(CallRecord, mxcsrAfter)),
        [returned] "i"(kRecord + offsetof(CallRecord, returned)),
        [popped] "i"(kRecord + offsetof(CallRecord, popped))
      : "rax", "rdx", "r8", "r9", "r10", "r11", "r12", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4",
        "xmm5", "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)",
        "st(7)");
#else
  __asm__ volatile(
      "fnstenv %c[own](%%esi)\n\t"
      "stmxcsr %c[ownMxcsr](%%esi)\n\t"
      "fldenv %c[entered](%%esi)\n\t"
      "ldmxcsr %c[enteredMxcsr](%%esi)\n\t"
      "pushl %%ebx\n\t"
      "call *%%edi\n\t"
      "movl %%eax, %c[result](%%esi)\n\t"
      "fnstenv %c[after](%%esi)\n\t"
      "stmxcsr %c[mxcsrAfter](%%esi)\n\t"
      "fnclex\n\t"
      "cmpl $0, %c[returnsDouble](%%esi)\n\t"
      "je 1f\n\t"
      "fstpt %c[returned](%%esi)\n"
      "1:\n\t"
      "fnstenv %c[popped](%%esi)\n\t"
      "fldenv %c[own](%%esi)\n\t"
      "ldmxcsr %c[ownMxcsr](%%esi)"
      :
      : "S"(&frame), "D"(function),
        "b"(argument), [own] "i"(offsetof(Frame, own)), [ownMxcsr] "i"(offsetof(Frame, ownMxcsr)),
        [entered] "i"(offsetof(Frame, entered)), [enteredMxcsr] "i"(offsetof(Frame, enteredMxcsr)),
        [returnsDouble] "i"(offsetof(Frame, returnsDouble)),
        [result] "i"(kRecord + offsetof(CallRecord, result)),
        [after] "i"(kRecord + offsetof(CallRecord, after)),
        [mxcsrAfter] "i"(kRecord + offsetof(CallRecord, mxcsrAfter)),
        [returned] "i"(kRecord + offsetof(CallRecord, returned)),
        [popped] "i"(kRecord + offsetof(CallRecord, popped))
      : "eax", "ecx", "edx", "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)",
        "st(6)", "st(7)");
#endif
  return frame.record;
}

}  // namespace detail

inline CallRecord CallInState(PFN_vxAtoF function, const char* text, const State& state) {
  return detail::Call(reinterpret_cast<const void*>(function), text, state, true);
}

inline CallRecord CallInState(PFN_GetVexilonTranslation function, TranslationRequest* request,
                              const State& state) {
  return detail::Call(reinterpret_cast<const void*>(function), request, state, false);
}

// The image of a double as CallRecord::returned holds it: on 32-bit x86 its x87 80-bit
// image, as the unit itself loads it; on x64 its bits.
inline void ReturnedImage(std::uint64_t bits, unsigned char (&image)[kReturnedSize]) {
#if defined(__x86_64__)
  std::memcpy(image, &bits, sizeof bits);
#else
  double value;
  std::memcpy(&value, &bits, sizeof value);
  __asm__ volatile("fldl %1\n\tfstpt %0" : "=m"(image) : "m"(value) : "st");
#endif
}

// The state held for a scope: entered on construction, the previous one put back (flags
// included) on destruction. For loops that call an export many times.
class ScopedState {
 public:
  explicit ScopedState(const State& state) {
    const X87Environment entered = detail::EnvironmentOf(state);
    __asm__ volatile(
        "fnstenv %0\n\t"
        "stmxcsr %1\n\t"
        "fldenv %2\n\t"
        "ldmxcsr %3"
        : "=m"(own_), "=m"(ownMxcsr_)
        : "m"(entered), "m"(state.mxcsr)
        : "memory");
  }
  ~ScopedState() {
    __asm__ volatile("fldenv %0\n\tldmxcsr %1" : : "m"(own_), "m"(ownMxcsr_) : "memory");
  }
  ScopedState(const ScopedState&) = delete;
  ScopedState& operator=(const ScopedState&) = delete;

 private:
  X87Environment own_;
  std::uint32_t ownMxcsr_;
};

}  // namespace fpu
