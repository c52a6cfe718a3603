// ProbeVersion: the "FileVersion" of the program file, in single precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "application/version_probe.h"
#include "fake_platform/fake_platform.h"
#include "fake_platform/fault_sweep.h"
#include "fake_platform/pe_image.h"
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

TEST(VersionProbe, KeepsTheTextInAnsiAsTheSystemSpellsIt) {
  fake::World world;
  world.AddProgram(kProgram, kEnglish, kWesternEurope,
                   "3.10 \xDC"
                   "ber " +
                       std::string(80, '9'));
  const application::ProgramVersion found = application::ProbeVersion(kProgram);
  EXPECT_EQ(found.status, VersionStatus::Read);
  EXPECT_EQ(found.textLength, 90u);
  EXPECT_EQ(std::string(found.text), ("3.10 \xDC"
                                      "ber " +
                                      std::string(80, '9'))
                                         .substr(0, 63));
  EXPECT_EQ(found.language, kEnglish);
  EXPECT_EQ(found.codePage, kWesternEurope);
}

// The "FileVersion" of a 32-bit block as UTF-16 units, marked as text of that many units.
std::string BlockWithWideFileVersion(const std::vector<std::uint16_t>& units) {
  VersionNode tree = TreeWithStrings({{"FileVersion", false, fake::Words(units), {}}});
  std::string block = fake::VersionBlockBytes(tree);
  const std::size_t node = fake::NodeOffset(tree, "StringFileInfo\\040904E4\\FileVersion");
  fake::PatchWord(block, node + 2, static_cast<std::uint16_t>(units.size()));
  fake::PatchWord(block, node + 4, 1);
  return block;
}

// As the system's reader spells it: WideCharToMultiByte in the ANSI code page, with its best
// fit, up to the text's terminator.
TEST(VersionProbe, SpellsAWideTextInTheCodePageWithItsBestFit) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> units;
    unsigned codePage;
    const char* text;
    float version;
  };
  const Case cases[] = {
      {"fullwidth digits", {0xFF13, 0xFF0E, 0xFF11, 0xFF10, 0}, 1252, "3.10", 3.1f},
      {"fullwidth digits in UTF-8",
       {0xFF13, 0x2E, 0xFF11, 0},
       65001,
       "\xEF\xBC\x93.\xEF\xBC\x91",
       0.0f},
      {"a letter the code page lacks", {'3', '.', 0x0411, '1', 0}, 1252, "3.?1", 3.0f},
      {"the text ends at its terminator", {'4', '.', '5', 0, '9', '9'}, 1252, "4.5", 4.5f},
      {"no terminator", {'2', '.', '5'}, 1252, "2.5", 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::World world;
    world.ansiCodePage = c.codePage;
    world.AddProgram(kProgram, BlockWithWideFileVersion(c.units));
    const application::ProgramVersion found = application::ProbeVersion(kProgram);
    EXPECT_EQ(found.status, VersionStatus::Read);
    EXPECT_STREQ(found.text, c.text);
    EXPECT_EQ(found.version, ConstantBits(c.version));
    EXPECT_EQ(world.CallsOf(fake::Op::ConvertToAnsi).size(), 1u);
    EXPECT_EQ(world.Held(), "");
  }
}

TEST(VersionProbe, ReadsTheFileItselfInAFewReadsAndAsksTheSystemNothingElse) {
  fake::World world;
  world.AddProgram(kProgram, kEnglish, kWesternEurope, "3.10");
  EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(3.1f));
  for (const fake::Call& call : world.calls) {
    EXPECT_TRUE(call.op == fake::Op::OpenFileForReading || call.op == fake::Op::ReadFromFile ||
                call.op == fake::Op::CloseFile || call.op == fake::Op::GetLanguages ||
                call.op == fake::Op::AllocateMemory || call.op == fake::Op::ReleaseMemory ||
                call.op == fake::Op::ConvertToAnsi)
        << fake::OpName(call.op);
  }
  EXPECT_EQ(world.CountOf(fake::Op::OpenFileForReading), 1);
  EXPECT_LE(world.CountOf(fake::Op::ReadFromFile), 16);
  const std::string block = fake::VersionBlockBytes(
      fake::ProgramVersionTree(kEnglish, kWesternEurope, std::string("3.10")));
  const std::vector<std::string> allocations = world.CallsOf(fake::Op::AllocateMemory);
  EXPECT_NE(std::find(allocations.begin(), allocations.end(), std::to_string(block.size())),
            allocations.end())
      << "one block of the resource's size";
  EXPECT_EQ(world.Held(), "");
}

// The system's reader takes a child of length 0 by its name; so does the probe, within the
// node around it.
TEST(VersionProbe, FindsAChildOfLengthZeroByItsName) {
  VersionNode tree = TreeWithStrings({{"FileVersion", true, "3.10", {}}});
  std::string block = fake::VersionBlockBytes(tree);
  const std::size_t node = fake::NodeOffset(tree, "StringFileInfo\\040904E4\\FileVersion");
  fake::PatchWord(block, node, 0);
  fake::World world;
  world.AddProgram(kProgram, block);
  EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(3.1f));

  // Its value running past the node around it: not found.
  fake::PatchWord(block, node + 2, 0x100);
  world.AddProgram(kProgram, block);
  const application::ProgramVersion found = application::ProbeVersion(kProgram);
  EXPECT_EQ(found.status, VersionStatus::NoText);
  EXPECT_EQ(found.version, application::kNoVersion);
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

  // A text of no units at all (a value length of 0): empty, read as such (0.0).
  tree = TreeWithStrings({{"FileVersion", false, "", {}}});
  block = fake::VersionBlockBytes(tree);
  fake::PatchWord(block, fake::NodeOffset(tree, "StringFileInfo\\040904E4\\FileVersion") + 4, 1);
  world.AddProgram(kProgram, block);
  const application::ProgramVersion empty = application::ProbeVersion(kProgram);
  EXPECT_EQ(empty.status, application::VersionStatus::Read);
  EXPECT_STREQ(empty.text, "");
  EXPECT_EQ(empty.version, ConstantBits(0.0f));
}

TEST(VersionProbe, ReadsTheSixteenBitLayoutInAPeImageAndInAnNeFile) {
  const std::string block = fake::VersionBlockBytes(
      fake::ProgramVersionTree(kEnglish, kWesternEurope, "3.10"), fake::VersionLayout::Ansi);
  for (const bool ne : {false, true}) {
    SCOPED_TRACE(ne ? "an NE file" : "a PE image");
    fake::World world;
    world.AddProgram(kProgram, block);
    if (ne) world.files[kProgram] = fake::NeImageBytes(block);
    const application::ProgramVersion found = application::ProbeVersion(kProgram);
    EXPECT_EQ(found.image.kind, ne ? application::ImageKind::Ne : application::ImageKind::Pe);
    EXPECT_EQ(found.block.layout, application::BlockLayout::Ansi);
    EXPECT_EQ(found.status, VersionStatus::Read);
    EXPECT_STREQ(found.text, "3.10");
    EXPECT_EQ(found.version, ConstantBits(3.1f));
    EXPECT_EQ(world.Held(), "");
  }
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

TEST(VersionProbe, EveryFailureGivesOnePointZeroAndReleasesTheBlock) {
  fake::SweepFailableCalls("ReadProgramVersion", [](fake::World& world) {
    world.AddProgram(kProgram, kEnglish, kWesternEurope, "3.10");
    const numbers::Binary32 version = ReadProgramVersion(kProgram);
    EXPECT_EQ(world.Held(), "");
    EXPECT_EQ(version, ConstantBits(world.injectedFailure ? 1.0f : 3.1f));
  });
}

}  // namespace
