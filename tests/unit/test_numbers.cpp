// vxAtoI and vxAtoF: the C library's atol and atof, locale-independent and defined for
// every text.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "VexilonDll.h"
#include "fpu/decimal_cases.h"
#include "numbers/parse.h"

namespace {

struct IntegerCase {
  const char* text;
  int expected;
};

TEST(AtoI, ParsesAsAtolWithWrap) {
  const IntegerCase cases[] = {
      {"  -42abc", -42},
      {"+7", 7},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"+-5", 0},
      {"4294967297", 1},          // 2^32 + 1 wraps
      {"2147483648", INT32_MIN},  // 2^31 wraps
      {"-2147483648", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"99999999999999999999999", -159383553},  // wraps modulo 2^32
      {"\t\n\v\f\r 12", 12},
      {"\xA0"
       "12",
       0},  // no byte of 128 or above is a blank
      {"0012", 12},
      {"12 34", 12},
      {"-0", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vxAtoI(c.text), c.expected) << "text: \"" << c.text << "\"";
  }
}

struct DecimalCase {
  const char* text;
  double expected;
};

TEST(AtoF, ParsesTheDecimalForm) {
  const double inf = std::numeric_limits<double>::infinity();
  const DecimalCase cases[] = {
      {"3.5e2", 350.0},
      {"4.0.0.12", 4.0},
      {"x", 0.0},
      {"3,5", 3.0},
      {"0x1A", 0.0},
      {"12e", 12.0},
      {"12e+", 12.0},
      {"12E-1", 1.2},
      {"1e400", inf},
      {"-1e400", -inf},
      {"  -.5", -0.5},
      {"5.", 5.0},
      {".", 0.0},
      {"+.e5", 0.0},
      {"", 0.0},
      {"inf", 0.0},
      {"-Infinity", 0.0},
      {"NAN", 0.0},
      {"nan(1)", 0.0},
      {"\t\n\v\f\r 2.25", 2.25},
      {"\xA0"
       "1",
       0.0},
      {"0.1", 0.1},
      {"1e-320", 1e-320},  // subnormal: kept
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"1.7976931348623159e308", inf},
      {"1e999999999999999999999", inf},
      {"0e999999999999999999999", 0.0},
      {"000000000000000000000000000000000001.5", 1.5},
      {"3, 10, 0, 0", 3.0},
  };
  for (const auto& c : cases) {
    const double got = vxAtoF(c.text);
    EXPECT_EQ(got, c.expected) << "text: \"" << c.text << "\"";
    EXPECT_EQ(std::signbit(got), std::signbit(c.expected)) << "text: \"" << c.text << "\"";
  }
}

TEST(AtoF, ValuesBelowTheSmallestSubnormalAreZerosOfTheirSign) {
  EXPECT_EQ(vxAtoF("1e-400"), 0.0);
  EXPECT_FALSE(std::signbit(vxAtoF("1e-400")));
  EXPECT_TRUE(std::signbit(vxAtoF("-1e-400")));
  EXPECT_TRUE(std::signbit(vxAtoF("-0.0")));
  EXPECT_TRUE(std::signbit(vxAtoF("-0.000001e-999999999999")));
  EXPECT_FALSE(std::signbit(vxAtoF("0.0000000000000000000001e-400")));
}

TEST(AtoF, LongMantissasAreCorrectlyRounded) {
  // 0.1 written with 800 significant digits, then a long run of nines.
  std::string text = "0.1" + std::string(800, '0') + "1";
  EXPECT_EQ(vxAtoF(text.c_str()), 0.1);
  std::string nines = "9." + std::string(400, '9');
  EXPECT_EQ(vxAtoF(nines.c_str()), 10.0);
}

// On texts in the decimal form, the parse equals glibc's strtod in the "C" locale, which
// rounds correctly.
TEST(AtoF, AgreesWithCorrectlyRoundedStrtod) {
  std::mt19937 random(20261231);
  const char alphabet[] = "0123456789012345678901234567890123456789..eE+- ";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 30);
    for (int k = 0; k < length; ++k) text += alphabet[random() % (sizeof alphabet - 1)];
    // Every other text is of the parser's fast-path kind: up to 16 digits times or over
    // a power of ten up to 10^22.
    if (i % 2 == 1) {
      const std::uint64_t mantissa = (std::uint64_t{random()} << 32) | random();
      text = std::to_string(mantissa % 10000000000000000ULL) + "e" +
             std::to_string(static_cast<int>(random() % 45) - 22);
    }
    // strtod also knows hexadecimal and infinity forms; the alphabet has neither.
    const double expected = std::strtod(text.c_str(), nullptr);
    const double got = vxAtoF(text.c_str());
    ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << "text: \"" << text << "\"";
  }
}

// The table the system tests pass through the DLL in every floating-point state: its bits
// are glibc's strtod's, and vxAtoF's here.
TEST(AtoF, GivesTheTabledBitsOfTheFloatingPointStateTests) {
  for (const fpucases::DecimalCase& c : fpucases::kDecimalCases) {
    EXPECT_EQ(numbers::BitsAt(std::strtod(c.text, nullptr)), c.bits) << c.text;
    EXPECT_EQ(numbers::BitsAt(vxAtoF(c.text)), c.bits) << c.text;
  }
}

// Bytes placed so that the last of them is the last readable byte: the page after them is
// mapped without access, and a read of one byte more faults.
class TextAtPageEnd {
 public:
  TextAtPageEnd()
      : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
        base_(static_cast<char*>(
            mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
    if (base_ == MAP_FAILED || mprotect(base_ + page_, page_, PROT_NONE) != 0) std::abort();
  }
  ~TextAtPageEnd() { munmap(base_, 2 * page_); }
  TextAtPageEnd(const TextAtPageEnd&) = delete;
  TextAtPageEnd& operator=(const TextAtPageEnd&) = delete;

  const char* Place(const std::string& bytes) {
    char* at = base_ + page_ - bytes.size();
    std::memcpy(at, bytes.data(), bytes.size());
    return at;
  }

 private:
  std::size_t page_;
  char* base_;
};

// Texts that end where the parse must stop: in a digit run of each length around eight,
// in an exponent, after a full stop, in more than 19 digits (read again for the rounding)
// and in a halfway case that only every digit settles.
TEST(ParseDecimal, ReadsNoByteBeyondTheTextsEnd) {
  const char* const texts[] = {"",
                               "-",
                               "  ",
                               ".",
                               "7",
                               "5.",
                               ".5",
                               "12.5",
                               "1234567",
                               "12345678",
                               "123456789",
                               "0.1234567",
                               "0.12345678",
                               "0.123456789",
                               "1234.5678",
                               "12345678.12345678",
                               "1e",
                               "1e+",
                               "1E-5",
                               "1e400",
                               "3.25e0012",
                               "123456789012345678901234567890",
                               "0.000000000000000000000000000000000001",
                               "0000000000000000000000000000.000",
                               "9007199254740993",
                               "9007199254740993.00000000000000000001",
                               "9007199254740992.99999999999999999999e0",
                               "2.4703282292062327e-324"};
  TextAtPageEnd guarded;
  for (const char* text : texts) {
    const numbers::Binary64 expected = numbers::BitsAt(std::strtod(text, nullptr));
    const std::string terminated(text, std::strlen(text) + 1);
    EXPECT_EQ(numbers::BitsAt(vxAtoF(guarded.Place(terminated))), expected) << text;
    EXPECT_EQ(numbers::ParseDecimal(guarded.Place(terminated)), expected) << text;
    const std::string unterminated(text);
    EXPECT_EQ(numbers::ParseDecimal(guarded.Place(unterminated), unterminated.size()), expected)
        << text;
  }
}

TEST(ParseDecimal, ReadsOnlyWithinTheGivenLength) {
  using numbers::ConstantBits;
  const char text[] = {'3', '.', '1', '4'};  // no terminator
  EXPECT_EQ(numbers::ParseDecimal(text, 3), ConstantBits(3.1));
  EXPECT_EQ(numbers::ParseDecimal(text, 0), ConstantBits(0.0));
  EXPECT_EQ(numbers::ParseDecimal("2.5\0"
                                  "9",
                                  5),
            ConstantBits(2.5));
}

}  // namespace
