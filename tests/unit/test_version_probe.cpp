// ProbeVersion: the "FileVersion" of the program file, in single precision.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "application/version_probe.h"
#include "fake_platform/fake_platform.h"
#include "fake_platform/fault_sweep.h"
#include "fake_platform/version_tree.h"
#include "numbers/float_bits.h"

namespace {

using application::VersionStatus;
using fake::VersionNode;

// The version the probe reads.
numbers::Binary32 ReadProgramVersion(const char* path) {
  return application::ProbeVersion(path).version;
}
using numbers::ConstantBits;

constexpr char kProgram[] = "C:\\Vexilon\\Vexilon.exe";
constexpr std::uint16_t kEnglish = 0x0409;
constexpr std::uint16_t kWesternEurope = 1252;

static_assert(std::is_same_v<decltype(ReadProgramVersion(kProgram)), numbers::Binary32>,
              "the version is kept in single precision, as a float's bits");

// The usual tree, its string table a test's own.
VersionNode TreeWithStrings(std::vector<VersionNode> strings,
                            const std::string& translation = fake::Words({kEnglish,
                                                                          kWesternEurope})) {
  VersionNode tree = fake::ProgramVersionTree(kEnglish, kWesternEurope, std::nullopt);
  tree.children[0].children[0].children = std::move(strings);
  tree.children[1].children[0].value = translation;
  return tree;
}

struct VersionCase {
  const char* name;
  std::optional<std::string> fileVersion;  // nullopt: no "FileVersion" in the table
  float version;
};

TEST(VersionProbe, ParsesFileVersionAsADecimalNumber) {
  const float inf = std::numeric_limits<float>::infinity();
  const VersionCase cases[] = {
      {"3.10", "3.10", 3.1f},
      {"4.0.0.0", "4.0.0.0", 4.0f},
      {"comma-separated", "3, 10, 0, 0", 3.0f},
      {"empty", "", 0.0f},
      {"no FileVersion", std::nullopt, 1.0f},
      {"3.09", "3.09", 3.09f},
      {"leading blanks", "  2.5", 2.5f},
      {"not a number", "v3.10", 0.0f},
      {"a letter outside ASCII ends the number",
       "3.1\xFC"
       "5",
       3.1f},
      {"rounds to the largest float", "3.4028235e38", std::numeric_limits<float>::max()},
      {"beyond single precision", "1e39", inf},
      {"beyond single precision, negative", "-1e39", -inf},
  };
  for (const VersionCase& c : cases) {
    fake::World world;
    world.AddProgram(kProgram, kEnglish, kWesternEurope, c.fileVersion);
    EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(c.version)) << c.name;
    EXPECT_EQ(world.Held(), "") << c.name;
  }
}

TEST(VersionProbe, KeepsTheTextItReadInEightBitCharacters) {
  fake::World world;
  world.AddProgram(kProgram, kEnglish, kWesternEurope,
                   "3.10 \xDC"
                   "ber " +
                       std::string(80, '9'));
  const application::ProgramVersion found = application::ProbeVersion(kProgram);
  EXPECT_EQ(found.status, VersionStatus::Read);
  EXPECT_EQ(found.textLength, 90u);
  EXPECT_EQ(std::string(found.text), ("3.10 ?ber " + std::string(80, '9')).substr(0, 63));
  EXPECT_EQ(found.language, kEnglish);
  EXPECT_EQ(found.codePage, kWesternEurope);
}

TEST(VersionProbe, ReadsTheResourceIntoOneBlockOfTheReportedSizeAndAsksNothingElse) {
  fake::World world;
  world.AddProgram(kProgram, kEnglish, kWesternEurope, "3.10");
  EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(3.1f));
  const std::string size = std::to_string(world.versionResources[kProgram].ReportedSize());
  EXPECT_EQ(world.CallsOf(fake::Op::AllocateMemory), std::vector<std::string>{size});
  EXPECT_EQ(world.CallsOf(fake::Op::ReadVersionResource),
            std::vector<std::string>{std::string(kProgram) + "|0|" + size});
  EXPECT_EQ(world.CountOf(fake::Op::ReleaseMemory), 1);
  EXPECT_EQ(world.calls.size(), 7u)
      << "the file's first bytes (open, read, close), then size, allocation, read, release";
}

TEST(VersionProbe, ReadsNoFileAtAPathThatIsNotAFullPath) {
  for (const char* path : {"Vexilon.exe", "app\\Vexilon.exe", ".\\Vexilon.exe", "C:Vexilon.exe",
                           "\\Vexilon.exe", "\"C:\\Vexilon\\Vexilon.exe"}) {
    fake::World world;
    world.AddProgram(path, kEnglish, kWesternEurope, "3.10");
    const application::ProgramVersion found = application::ProbeVersion(path);
    EXPECT_EQ(found.status, VersionStatus::NoResource) << path;
    EXPECT_EQ(found.version, application::kNoVersion) << path;
    EXPECT_TRUE(world.calls.empty()) << path;
  }
}

TEST(VersionProbe, NamesTheStringTableInLowerCaseHexFromTheFirstEntry) {
  struct Case {
    std::uint16_t language;
    std::uint16_t codePage;
    const char* subBlock;
  };
  const Case cases[] = {
      {0x0409, 0x04E4, "\\StringFileInfo\\040904e4\\FileVersion"},
      {0x0C0A, 0xFDE9, "\\StringFileInfo\\0c0afde9\\FileVersion"},  // code page's top bit
      {0x8ABC, 0x8000, "\\StringFileInfo\\8abc8000\\FileVersion"},  // both top bits
  };
  for (const Case& c : cases) {
    char subBlock[application::kFileVersionBlockCapacity];
    application::NameFileVersionBlock(c.language, c.codePage, subBlock);
    EXPECT_STREQ(subBlock, c.subBlock);
    // The resource spells its table in capitals: names are compared ignoring case.
    fake::World world;
    world.AddProgram(kProgram, c.language, c.codePage, "3.10");
    EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(3.1f)) << c.subBlock;
  }
}

TEST(VersionProbe, UsesOnlyTheFirstTranslationEntry) {
  VersionNode tree = fake::ProgramVersionTree(kEnglish, kWesternEurope, "3.10");
  VersionNode german = tree.children[0].children[0];
  german.name = "040704E4";
  german.children[1].value = "9.5";
  tree.children[0].children.push_back(german);
  // German first, then US English.
  tree.children[1].children[0].value = fake::Words({0x0407, 1252, kEnglish, 1252});
  fake::World world;
  world.AddProgram(kProgram, fake::VersionBlockBytes(tree));
  EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(9.5f));
}

TEST(VersionProbe, ParsesTheTextOnlyWithinItsNode) {
  // Unterminated "3.2" as a text of 3 units, and right after it the digits of the next value.
  VersionNode tree = TreeWithStrings({{"FileVersion", false, fake::Words({'3', '.', '2'}), {}},
                                      {"ProductVersion", true, "5", {}}});
  std::string block = fake::VersionBlockBytes(tree);
  const std::size_t node = fake::NodeOffset(tree, "StringFileInfo\\040904E4\\FileVersion");
  fake::PatchWord(block, node + 2, 3);
  fake::PatchWord(block, node + 4, 1);
  fake::World world;
  world.AddProgram(kProgram, block);
  EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(3.2f));

  // A length that covers "3." of "3.2" (what is left of the node is too small for a child).
  tree = TreeWithStrings({{"FileVersion", true, "3.2", {}}});
  block = fake::VersionBlockBytes(tree);
  fake::PatchWord(block, fake::NodeOffset(tree, "StringFileInfo\\040904E4\\FileVersion") + 2, 2);
  world.AddProgram(kProgram, block);
  EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(3.0f));
}

TEST(VersionProbe, ReadsTheSixteenBitLayout) {
  fake::World world;
  world.AddProgram(
      kProgram, fake::VersionBlockBytes(fake::ProgramVersionTree(kEnglish, kWesternEurope, "3.10"),
                                        fake::VersionLayout::Ansi));
  const application::ProgramVersion found = application::ProbeVersion(kProgram);
  EXPECT_EQ(found.block.layout, application::BlockLayout::Ansi);
  EXPECT_EQ(found.status, VersionStatus::Read);
  EXPECT_STREQ(found.text, "3.10");
  EXPECT_EQ(found.version, ConstantBits(3.1f));
}

TEST(VersionProbe, NoReadableVersionGivesOnePointZero) {
  const std::string usual = fake::VersionBlockBytes(
      fake::ProgramVersionTree(kEnglish, kWesternEurope, std::string("3.10")));
  std::string rootTooLong = usual;
  fake::PatchWord(rootTooLong, 0, 0xFFFF);
  VersionNode noTranslation = fake::ProgramVersionTree(kEnglish, kWesternEurope, "3.10");
  noTranslation.children.pop_back();
  struct Case {
    const char* name;
    std::optional<std::string> block;  // nullopt: no file
    VersionStatus status;
  };
  const Case cases[] = {
      {"no file", std::nullopt, VersionStatus::NoResource},
      {"a root that claims more than the resource", rootTooLong, VersionStatus::Damaged},
      {"no translation entry", fake::VersionBlockBytes(noTranslation),
       VersionStatus::NoTranslation},
      {"translation shorter than one entry",
       fake::VersionBlockBytes(
           TreeWithStrings({{"FileVersion", true, "3.10", {}}}, fake::Words({kEnglish}))),
       VersionStatus::NoTranslation},
      {"string table of another code page",
       // The table is 040904E4, the entry names 040904b0.
       fake::VersionBlockBytes(
           TreeWithStrings({{"FileVersion", true, "3.10", {}}}, fake::Words({kEnglish, 1200}))),
       VersionStatus::NoText},
  };
  for (const Case& c : cases) {
    fake::World world;
    if (c.block) world.AddProgram(kProgram, *c.block);
    const application::ProgramVersion found = application::ProbeVersion(kProgram);
    EXPECT_EQ(found.status, c.status) << c.name;
    EXPECT_EQ(found.version, ConstantBits(1.0f)) << c.name;
    EXPECT_EQ(world.Held(), "") << c.name;
  }
}

// What the system leaves in the buffer past the resource is not read as part of it.
TEST(VersionProbe, ReadsPastTheResourceOnlyZeros) {
  // The root claims 8 bytes beyond the resource: there the probe sees zeros, which end
  // the root's children, whatever the heap held.
  std::string block = fake::VersionBlockBytes(
      fake::ProgramVersionTree(kEnglish, kWesternEurope, std::string("3.10")));
  fake::PatchWord(block, 0, static_cast<std::uint16_t>(block.size() + 8));
  fake::World world;
  world.AddProgram(kProgram, block);
  const application::ProgramVersion found = application::ProbeVersion(kProgram);
  EXPECT_EQ(found.status, VersionStatus::Read);
  EXPECT_EQ(found.version, ConstantBits(3.1f));
}

TEST(VersionProbe, EveryFailureGivesOnePointZeroAndReleasesTheBlock) {
  fake::SweepFailableCalls("ReadProgramVersion", [](fake::World& world) {
    world.AddProgram(kProgram, kEnglish, kWesternEurope, "3.10");
    const numbers::Binary32 version = ReadProgramVersion(kProgram);
    EXPECT_EQ(world.Held(), "");
    EXPECT_EQ(version, ConstantBits(world.injectedFailure ? 1.0f : 3.1f));
  });
}

}  // namespace
