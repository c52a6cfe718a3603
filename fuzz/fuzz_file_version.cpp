// The "FileVersion" parse through ProbeVersion over the fake platform: any translation
// entry (its reported length included), and a version text as raw bytes with no terminator,
// reported at its exact length. The version must be strtod's value in single precision,
// the block released, and the bounded parse must read no byte past the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "check.h"
#include "fake_platform/fake_platform.h"
#include "application/version_probe.h"
#include "numbers/parse.h"

namespace {

constexpr char kProgram[] = "C:\\Vexilon\\Vexilon.exe";
constexpr std::size_t kEntrySize = 4;   // language, code page
constexpr std::size_t kHeaderSize = 5;  // the entry, then the entry's reported length
constexpr unsigned kLengthChoices = 8;  // reported lengths 0..7: short ones make no entry

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzzcheck;
  if (size < kHeaderSize) return 0;
  std::uint16_t language = 0;
  std::uint16_t codePage = 0;
  std::memcpy(&language, data, sizeof language);
  std::memcpy(&codePage, data + sizeof language, sizeof codePage);
  const std::uint32_t entryLength = data[kEntrySize] % kLengthChoices;
  const std::string version(reinterpret_cast<const char*>(data + kHeaderSize), size - kHeaderSize);

  // The text alone in a block of its own size: the parse must stay inside it.
  const std::unique_ptr<char[]> exact(new char[version.size()]);
  std::memcpy(exact.get(), version.data(), version.size());
  const numbers::Binary64 boundedBits = numbers::ParseDecimal(exact.get(), version.size());
  double bounded;
  std::memcpy(&bounded, &boundedBits, sizeof bounded);
  const std::string text = TextOf(data + kHeaderSize, version.size());
  if (!StrtodReadsDifferently(text)) {
    Require(SameBits(bounded, ReferenceDecimal(text)), "bounded parse differs from strtod", text);
  }

  fake::World world;
  world.files[kProgram] = "MZ";
  fake::VersionResource& resource = world.versionResources[kProgram];
  resource.values["\\VarFileInfo\\Translation"] = {
      std::string(reinterpret_cast<const char*>(data), kEntrySize), entryLength};
  char table[9];
  std::snprintf(table, sizeof table, "%04x%04x", language, codePage);
  resource.values[std::string("\\StringFileInfo\\") + table + "\\FileVersion"] = {
      version, static_cast<std::uint32_t>(version.size())};

  // The hardware's narrowing in its default state is the reference.
  const float narrowed = static_cast<float>(bounded);
  const numbers::Binary32 got = application::ProbeVersion(kProgram).version;
  numbers::Binary32 expected = application::kNoVersion;
  if (entryLength >= kEntrySize) std::memcpy(&expected, &narrowed, sizeof expected);
  Require(got == expected, "ProbeVersion value", version);
  Require(world.Held().empty(), "ProbeVersion left something held", version);
  return 0;
}
