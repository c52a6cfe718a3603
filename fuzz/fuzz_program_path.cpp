// TrimAfterExe against a model (the last ".exe" in any case at a position of 1 or more),
// directly and through GetVexilonPath with the input as the registered value's raw bytes:
// terminated or not, short or too long for the 512-byte buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "VexilonDll.h"
#include "check.h"
#include "fake_platform/fake_platform.h"
#include "application/locator.h"

namespace {

std::string ExpectedTrim(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::size_t at = lower.rfind(".exe");
  if (at == std::string::npos || at == 0) return text;
  return text.substr(0, at + 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzzcheck;
  const std::string text = TextOf(data, size);
  const std::string expected = ExpectedTrim(text);

  // A buffer of exactly the text and its terminator, so any stray access is caught.
  const std::unique_ptr<char[]> buffer(new char[text.size() + 1]);
  std::memcpy(buffer.get(), text.c_str(), text.size() + 1);
  application::TrimAfterExe(buffer.get());
  Require(buffer.get() == expected, "TrimAfterExe differs from the model", text);

  const std::string raw(reinterpret_cast<const char*>(data), size);
  fake::World world;
  world.classesRoot[application::kRegistrationKey] = {true, raw};
  char path[VX_PATH_BUFFER_SIZE];
  const int result = GetVexilonPath(path);
  // The value is read only if it fits, and a value that fills the buffer needs its zero.
  const bool fits = size <= sizeof path && (size < sizeof path || raw.back() == '\0');
  Require(result == (fits ? 1 : 0), "GetVexilonPath result", raw);
  if (result == 1) Require(path == expected, "GetVexilonPath path", raw);
  Require(world.Held().empty(), "GetVexilonPath left something held", raw);
  return 0;
}
