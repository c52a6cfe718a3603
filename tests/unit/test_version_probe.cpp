// ProbeVersion: the "FileVersion" of the program file, in single precision.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "fake_platform/fake_platform.h"
#include "fake_platform/fault_sweep.h"
#include "application/version_probe.h"
#include "numbers/float_bits.h"

namespace {

// The version the probe reads.
numbers::Binary32 ReadProgramVersion(const char* path) {
  return application::ProbeVersion(path).version;
}
using numbers::ConstantBits;

constexpr char kProgram[] = "C:\\Vexilon\\Vexilon.exe";
constexpr char kTranslation[] = "\\VarFileInfo\\Translation";
constexpr char kUsFileVersion[] = "\\StringFileInfo\\040904e4\\FileVersion";

static_assert(std::is_same_v<decltype(ReadProgramVersion(kProgram)), numbers::Binary32>,
              "the version is kept in single precision, as a float's bits");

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
      {"rounds to the largest float", "3.4028235e38", std::numeric_limits<float>::max()},
      {"beyond single precision", "1e39", inf},
      {"beyond single precision, negative", "-1e39", -inf},
  };
  for (const VersionCase& c : cases) {
    fake::World world;
    world.AddProgram(kProgram, 0x0409, 1252, c.fileVersion);
    EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(c.version)) << c.name;
    EXPECT_EQ(world.Held(), "") << c.name;
  }
}

TEST(VersionProbe, ReadsTheResourceIntoOneBlockOfTheReportedSize) {
  fake::World world;
  world.AddProgram(kProgram, 0x0409, 1252, "3.10");
  EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(3.1f));
  const std::string size = std::to_string(world.SerialiseResource(kProgram).size());
  EXPECT_EQ(world.CallsOf(fake::Op::AllocateMemory), std::vector<std::string>{size});
  EXPECT_EQ(world.CallsOf(fake::Op::ReadVersionResource),
            std::vector<std::string>{std::string(kProgram) + "|0|" + size});
  EXPECT_EQ(world.CallsOf(fake::Op::QueryVersionValue),
            (std::vector<std::string>{kTranslation, kUsFileVersion}));
  EXPECT_EQ(world.CountOf(fake::Op::ReleaseMemory), 1);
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
    fake::World world;
    world.AddProgram(kProgram, c.language, c.codePage, "3.10");
    EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(3.1f)) << c.subBlock;
    const auto queries = world.CallsOf(fake::Op::QueryVersionValue);
    ASSERT_EQ(queries.size(), 2u) << c.subBlock;
    EXPECT_EQ(queries[1], c.subBlock);
  }
}

TEST(VersionProbe, UsesOnlyTheFirstTranslationEntry) {
  fake::World world;
  world.AddProgram(kProgram, 0x0409, 1252, "3.10");
  auto& values = world.versionResources[kProgram].values;
  values["\\StringFileInfo\\040704e4\\FileVersion"] = {std::string("9.5\0", 4), 4};
  // German first, then US English.
  const unsigned char entries[] = {0x07, 0x04, 0xE4, 0x04, 0x09, 0x04, 0xE4, 0x04};
  values[kTranslation] = {std::string(reinterpret_cast<const char*>(entries), 8), 8};
  EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(9.5f));
}

TEST(VersionProbe, ParsesTheTextOnlyWithinTheReportedLength) {
  fake::World world;
  world.AddProgram(kProgram, 0x0409, 1252, std::nullopt);
  auto& values = world.versionResources[kProgram].values;
  // Unterminated "3.2", and right after it in the block the digits of the next value.
  values[kUsFileVersion] = {"3.2", 3};
  values["\\StringFileInfo\\040904e4\\ProductVersion"] = {"5\0", 2};
  EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(3.2f));

  values[kUsFileVersion] = {std::string("3.25\0", 5), 2};  // the length covers "3."
  EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(3.0f));
}

TEST(VersionProbe, NoReadableVersionGivesOnePointZero) {
  struct Case {
    const char* name;
    void (*setUp)(fake::World&);
  };
  const Case cases[] = {
      {"no file", [](fake::World&) {}},
      {"no translation entry",
       [](fake::World& w) {
         w.AddProgram(kProgram, 0x0409, 1252, "3.10");
         w.versionResources[kProgram].values.erase(kTranslation);
       }},
      {"translation shorter than one entry",
       [](fake::World& w) {
         w.AddProgram(kProgram, 0x0409, 1252, "3.10");
         w.versionResources[kProgram].values[kTranslation].length = 3;
       }},
      {"string table of another code page",
       [](fake::World& w) {
         w.AddProgram(kProgram, 0x0409, 1252, std::nullopt);
         w.versionResources[kProgram].values["\\StringFileInfo\\040904b0\\FileVersion"] = {
             std::string("3.10\0", 5), 5};
       }},
  };
  for (const Case& c : cases) {
    fake::World world;
    c.setUp(world);
    EXPECT_EQ(ReadProgramVersion(kProgram), ConstantBits(1.0f)) << c.name;
    EXPECT_EQ(world.Held(), "") << c.name;
  }
}

TEST(VersionProbe, EveryFailureGivesOnePointZeroAndReleasesTheBlock) {
  fake::SweepFailableCalls("ReadProgramVersion", [](fake::World& world) {
    world.AddProgram(kProgram, 0x0409, 1252, "3.10");
    const numbers::Binary32 version = ReadProgramVersion(kProgram);
    EXPECT_EQ(world.Held(), "");
    EXPECT_EQ(version, ConstantBits(world.injectedFailure ? 1.0f : 3.1f));
  });
}

}  // namespace
