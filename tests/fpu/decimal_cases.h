// Decimal texts and the bits of their correctly rounded doubles (to nearest, ties to even),
// computed natively: the native unit tests check every row against glibc's strtod, and the
// system tests pass every row through the DLL's vxAtoF in each floating-point state a host
// may leave. Texts where a result could depend on that state: fast-path texts whose
// products or quotients are inexact, ties, subnormals, the ends of double's range.
#pragma once

#include <cstdint>

namespace fpucases {

struct DecimalCase {
  const char* text;
  std::uint64_t bits;
};

inline constexpr DecimalCase kDecimalCases[] = {
    // an integer times a power of ten, the product inexact
    {"202592243042e12", 0x44C5734614897F07},
    {"-202592243042e12", 0xC4C5734614897F07},
    // the largest mantissa of the fast path, times its largest power
    {"9007199254740991e22", 0x47D0F0CF064DD591},
    {"123456789012345e20", 0x47030582FFDF3FC8},
    // a quotient by a power of ten, inexact
    {"4398046511105e-22", 0x3DFE392010176674},
    {"0.1", 0x3FB999999999999A},
    // the version gate's constant
    {"3.09", 0x4008B851EB851EB8},
    {"3.10", 0x4008CCCCCCCCCCCD},
    {"3.091", 0x4008BA5E353F7CEE},
    {"48.9", 0x4048733333333333},
    // beyond the fast path, close to a tie
    {"1e23", 0x44B52D02C7E14AF6},
    // 2^53 + 1: a tie, to even (down)
    {"9007199254740993", 0x4340000000000000},
    // 2^53 + 3: a tie, to even (up)
    {"9007199254740995", 0x4340000000000002},
    // 1 + 2^-53 exactly: a tie, to even
    {"1.00000000000000011102230246251565404236316680908203125", 0x3FF0000000000000},
    // just above that tie
    {"1.00000000000000011102230246251565404236316680908203126", 0x3FF0000000000001},
    // the smallest normal double
    {"2.2250738585072014e-308", 0x0010000000000000},
    // a long-known hard case: the largest subnormal
    {"2.2250738585072011e-308", 0x000FFFFFFFFFFFFF},
    // the smallest subnormal
    {"4.9406564584124654e-324", 0x0000000000000001},
    // just below half the smallest subnormal: zero
    {"2.4703282292062327e-324", 0x0000000000000000},
    // just above half of it: the smallest subnormal
    {"2.4703282292062328e-324", 0x0000000000000001},
    {"1e-320", 0x00000000000007E8},
    // the largest double
    {"1.7976931348623157e308", 0x7FEFFFFFFFFFFFFF},
    // rounds to the largest double
    {"1.7976931348623158e308", 0x7FEFFFFFFFFFFFFF},
    // beyond the tie above the largest double: infinity
    {"1.7976931348623159e308", 0x7FF0000000000000},
    {"1e400", 0x7FF0000000000000},
    {"-1e400", 0xFFF0000000000000},
    {"1e-400", 0x0000000000000000},
    {"-1e-400", 0x8000000000000000},
    // 2^64 - 1: rounds up to 2^64
    {"18446744073709551615", 0x43F0000000000000},
    // more digits than the fast path takes
    {"123456789012345678901234567890e-10", 0x43E56A95319D63E1},
};

}  // namespace fpucases
