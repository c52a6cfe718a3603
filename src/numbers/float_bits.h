// IEEE 754 numbers carried as their bit patterns and worked on with integer operations only.
//
// The DLL runs in the host's process and finds the floating-point unit as the host left it:
// the x87 precision and rounding mode, MXCSR's rounding, flush-to-zero and
// denormals-are-zero, exceptions the host has unmasked, the sticky flags. A result computed
// with floating-point instructions would depend on that state, and any such instruction may
// raise or flag an exception the host watches. So the logic never holds a double or a float
// in a floating-point register: it reads them as bits, computes with integers, and only
// vxAtoF puts its result into the register its calling convention returns it in
// (ReturnedDouble: ST0 on 32-bit x86, XMM0 on x64). tests/system/check_pe.sh checks the DLL's code
// for any other floating-point instruction.
#pragma once

#include <cstdint>
#include <cstring>

namespace numbers {

using Binary64 = std::uint64_t;  // the bits of a double
using Binary32 = std::uint32_t;  // the bits of a float

// The bits of a constant, for constexpr variables only: the compiler folds them.
constexpr Binary64 ConstantBits(double value) { return __builtin_bit_cast(Binary64, value); }
constexpr Binary32 ConstantBits(float value) { return __builtin_bit_cast(Binary32, value); }

// The bits of a double that lives in memory (a field of the host's record), read without
// loading it into a floating-point register, where a signalling NaN would raise the
// invalid-operation exception and a subnormal would flag a denormal operand.
inline Binary64 BitsAt(const double& value) {
  Binary64 bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The double equal to a float (every float is a double): exact.
Binary64 Widen(Binary32 value);

// The float nearest to a double, ties to even, an infinity beyond float's range: what the
// hardware's conversion gives in its default state. A NaN stays a quiet NaN of its sign.
Binary32 Narrow(Binary64 value);

// The value truncated toward zero, when it lies in the signed 64-bit range [-2^63, 2^63);
// false for any other value, the infinities and NaNs included.
bool TruncateToInt64(Binary64 value, std::int64_t* whole);

// a > b as IEEE 754 compares: false when either is a NaN; the two zeros are equal.
bool IsGreater(Binary64 a, Binary64 b);

// The x87 80-bit extended image of a double, exact: the significand with its explicit
// leading bit, then the sign and the 15-bit exponent. Subnormal doubles come out
// normalised. In memory (little-endian) its first ten bytes are the x87 format.
struct Extended {
  std::uint64_t significand;
  std::uint16_t signAndExponent;
};
Extended ToExtended(Binary64 value);

// On x64 the DLL is compiled with general registers only (cmake/windows.cmake), so that
// the compiler puts nothing into an SSE register; a function that returns a double, whose
// result goes back in XMM0, is marked with VX_RETURNS_DOUBLE, which gives it that register.
#if defined(_WIN64) && defined(__x86_64__)
#define VX_RETURNS_DOUBLE __attribute__((target("sse2")))
#else
#define VX_RETURNS_DOUBLE
#endif

// The double whose bits are given, as a function that returns a double hands it back. On
// 32-bit x86 that is the x87 register ST0, loaded so that no exception is raised and no
// flag set, whatever the control word says: a normal double, a zero or an infinity from
// the double itself; a subnormal from its exact extended image, since loading a subnormal
// double flags a denormal operand and loading an extended value never does. (The DLL
// makes no NaN.) On x64 it is XMM0, which a move from a general register fills with the
// bits as they are: no MXCSR setting applies to it and nothing is raised or flagged.
//
// On 32-bit x86 the double's eight bytes are written with one store, so that fldl's
// eight-byte load takes them straight from it. Written as two 32-bit halves, as the
// compiler writes a 64-bit integer, they could not be forwarded to the load, which would
// wait for both to reach the cache (some 5 ns a call). The i686's one integer instruction
// that writes eight bytes at once is cmpxchg8b: it stores ECX:EBX when EDX:EAX equals the
// slot, so EDX:EAX is first read from the slot; should that read not match, the failed
// compare leaves the slot's bytes in EDX:EAX and the second attempt stores. It locks
// nothing (the slot is this thread's stack) and touches no floating-point state.
VX_RETURNS_DOUBLE inline double ReturnedDouble(Binary64 bits) {
  double value;
#if defined(__i386__)
  constexpr Binary64 kExponentField = Binary64{0x7FF} << 52;
  const bool subnormal = (bits & kExponentField) == 0 && (bits << 1) != 0;
  if (!subnormal) {
    Binary64 slot;
    __asm__(
        "movl %[slot], %%eax\n\t"
        "movl 4+%[slot], %%edx\n"
        "1:\tcmpxchg8b %[slot]\n\t"
        "jne 1b\n\t"
        "fldl %[slot]"
        : [slot] "=m"(slot), "=t"(value)
        : "b"(static_cast<std::uint32_t>(bits)), "c"(static_cast<std::uint32_t>(bits >> 32))
        : "eax", "edx", "cc");
  } else {
    const Extended image = ToExtended(bits);
    __asm__("fldt %1" : "=t"(value) : "m"(image));
  }
#elif defined(_WIN64) && defined(__x86_64__)
  __asm__("movq %1, %0" : "=Yz"(value) : "r"(bits));
#else
  std::memcpy(&value, &bits, sizeof value);
#endif
  return value;
}

}  // namespace numbers
