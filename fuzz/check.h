// What the fuzz targets share: a failed check reports the input and aborts, which
// libFuzzer records as a crash; the C library's strtod as the reference decimal parser.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzzcheck {

// Prints what went wrong and the input (escaped), then aborts.
[[noreturn]] inline void Fail(const char* what, const std::string& input) {
  std::fprintf(stderr, "fuzz check failed: %s\ninput (%zu bytes): \"", what, input.size());
  for (unsigned char c : input) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", c);
    }
  }
  std::fputs("\"\n", stderr);
  std::abort();
}

inline void Require(bool holds, const char* what, const std::string& input) {
  if (!holds) Fail(what, input);
}

inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// The bits of a double (the DLL's logic carries doubles so) against a double.
inline bool SameBits(std::uint64_t bits, double value) {
  return std::memcmp(&bits, &value, sizeof bits) == 0;
}

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Texts that strtod reads in a form the DLL does not have: hexadecimal ("0x..."), and
// the names of infinities and NaNs. On every other text the two must agree bit for bit.
inline bool StrtodReadsDifferently(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i >= text.size()) return false;
  const char c = text[i];
  if (c == 'i' || c == 'I' || c == 'n' || c == 'N') return true;
  return c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X');
}

// glibc's strtod in the "C" locale, which rounds correctly: the reference for a decimal.
inline double ReferenceDecimal(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

// The text a C caller would see in the bytes: up to the first NUL.
inline std::string TextOf(const unsigned char* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  return std::string(bytes, strnlen(bytes, size));
}

}  // namespace fuzzcheck
