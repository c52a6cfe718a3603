// The "FileVersion" parse through ProbeVersion over the fake platform: any translation
// entry (its length included), and a version text as raw bytes with no terminator, given
// its exact length in a real version block of either layout. The version must be strtod's
// value in single precision, the block released, and the bounded parse must read no byte
// past the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "application/version_probe.h"
#include "check.h"
#include "fake_platform/fake_platform.h"
#include "fake_platform/version_tree.h"
#include "numbers/parse.h"

namespace {

constexpr char kProgram[] = "C:\\Vexilon\\Vexilon.exe";
constexpr std::size_t kEntrySize = 4;        // language, code page
constexpr std::size_t kHeaderSize = 5;       // the entry, then its length and the layout
constexpr unsigned kLengthChoices = 8;       // entry lengths 0..7: short ones make no entry
constexpr unsigned kSixteenBitFlag = 8;      // the 16-bit layout
constexpr std::size_t kLongestText = 16384;  // well inside a node's 16-bit length

// The FileVersion node: the text's bytes, unterminated; in the 32-bit layout each byte
// widened as windows-1252 reads it, then made a text of exactly that many characters.
fake::VersionNode FileVersionNode(const std::string& text, bool wide) {
  if (!wide) return {"FileVersion", false, text, {}};
  std::string units;
  for (const char16_t unit : fake::Widen(text)) units += fake::Words({unit});
  return {"FileVersion", false, units, {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzzcheck;
  if (size < kHeaderSize || size - kHeaderSize > kLongestText) return 0;
  std::uint16_t language = 0;
  std::uint16_t codePage = 0;
  std::memcpy(&language, data, sizeof language);
  std::memcpy(&codePage, data + sizeof language, sizeof codePage);
  const std::uint32_t entryLength = data[kEntrySize] % kLengthChoices;
  const bool wide = (data[kEntrySize] & kSixteenBitFlag) == 0;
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

  fake::VersionNode tree = fake::ProgramVersionTree(language, codePage, std::nullopt);
  tree.children[0].children[0].children = {FileVersionNode(version, wide)};
  std::string entry = fake::Words({language, codePage}) + std::string(kLengthChoices, '\0');
  tree.children[1].children[0].value = entry.substr(0, entryLength);
  const fake::VersionLayout layout = wide ? fake::VersionLayout::Wide : fake::VersionLayout::Ansi;
  std::string block = fake::VersionBlockBytes(tree, layout);
  if (wide) {  // a text of exactly the text's characters
    const std::size_t node = fake::NodeOffset(
        tree, "StringFileInfo\\" + tree.children[0].children[0].name + "\\FileVersion");
    fake::PatchWord(block, node + 2, static_cast<std::uint16_t>(version.size()));
    fake::PatchWord(block, node + 4, 1);
  }
  fake::World world;
  world.AddProgram(kProgram, block);

  // The hardware's narrowing in its default state is the reference.
  const float narrowed = static_cast<float>(bounded);
  const application::ProgramVersion found = application::ProbeVersion(kProgram);
  numbers::Binary32 expected = application::kNoVersion;
  if (entryLength >= kEntrySize) std::memcpy(&expected, &narrowed, sizeof expected);
  Require(found.block.Sound(), "ProbeVersion took a sound block for damaged", version);
  Require(found.version == expected, "ProbeVersion value", version);
  Require(world.Held().empty(), "ProbeVersion left something held", version);
  return 0;
}
