// The check of a program file's path from its PE headers to its version resources, against
// the file's own bytes: crafted images, each with one number on the path wrong.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "application/program_image.h"
#include "application/version_probe.h"
#include "fake_platform/fake_platform.h"
#include "fake_platform/pe_image.h"
#include "fake_platform/version_tree.h"
#include "platform/guards.h"

namespace {

using application::ImageCheck;
using application::ImageFault;
using application::ImageKind;
using fake::PatchDWord;
using fake::PatchWord;
using fake::PeImageLayout;

constexpr char kProgram[] = "C:\\Vexilon\\Vexilon.exe";
const std::string kData(0x40, 'v');

ImageCheck CheckBytes(const std::string& bytes) {
  fake::World world;
  world.files[kProgram] = bytes;
  ImageCheck check;
  {
    const platform::UniqueFile file(platform::OpenFileForReading(kProgram));
    check = application::CheckProgramImage(file.Get());
  }
  EXPECT_EQ(world.Held(), "") << "nothing held but the file";
  return check;
}

struct ImageCase {
  const char* name;
  std::function<void(std::string&, const PeImageLayout&)> damage;
  ImageKind kind;
  ImageFault fault;
  std::uint32_t versions = 0;   // when sound
  std::uint32_t languages = 1;  // of the image damaged
};

TEST(ProgramImage, EveryNumberOnThePathToTheVersionIsCheckedAgainstTheFile) {
  using F = ImageFault;
  using K = ImageKind;
  const auto none = [](std::string&, const PeImageLayout&) {};
  const ImageCase cases[] = {
      {"a sound image", none, K::Pe, F::None, 1},
      {"three languages, each checked", none, K::Pe, F::None, 3, 3},
      {"too short for a DOS header", [](std::string& b, const PeImageLayout&) { b.resize(63); },
       K::NotPe, F::None},
      {"no MZ", [](std::string& b, const PeImageLayout&) { b[0] = 'Z'; }, K::NotPe, F::None},
      {"a 16-bit NE program",
       [](std::string& b, const PeImageLayout& at) { b.replace(at.headers, 2, "NE"); }, K::NotPe,
       F::None},
      {"PE headers' offset past the end",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.newHeaderField, 0x800); },
       K::Pe, F::HeaderOffset},
      {"PE headers' offset far past the end",
       [](std::string& b, const PeImageLayout& at) {
         PatchDWord(b, at.newHeaderField, 0xFFFFFFF0);
       },
       K::Pe, F::HeaderOffset},
      {"the file cut inside the file header",
       [](std::string& b, const PeImageLayout& at) { b.resize(at.headers + 10); }, K::Pe,
       F::HeadersCut},
      {"the file cut inside the optional header",
       [](std::string& b, const PeImageLayout& at) { b.resize(at.optional + 0x40); }, K::Pe,
       F::HeadersCut},
      {"an optional header of no known kind",
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.optional, 0x107); }, K::Pe,
       F::OptionalHeader},
      {"an optional header too short for its resource table",
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.optionalSize, 0x70); }, K::Pe,
       F::OptionalHeader},
      {"no resource table entries",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.resourceTable - 20, 2); },
       K::Pe, F::None, 0},
      {"no resources",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.resourceTable, 0); }, K::Pe,
       F::None, 0},
      {"the section table past the end",
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.sectionCount, 60); }, K::Pe,
       F::SectionTable},
      {"more sections than an image may have",
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.sectionCount, 97); }, K::Pe,
       F::SectionTable},
      {"the resource table outside the image",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.resourceTable, 0x7FFFFFF0); },
       K::Pe, F::ResourceDirectory},
      {"the resource section's data past the end of the file",
       [](std::string& b, const PeImageLayout& at) {
         PatchDWord(b, at.resourceRawSize, 0x1000);
         PatchDWord(b, at.resourceVirtualSize, 0);
       },
       K::Pe, F::ResourceDirectory},
      {"the root's entry count too large",
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.rootIdCount, 0x200); }, K::Pe,
       F::EntryCount},
      {"the languages' entry count too large",
       [](std::string& b, const PeImageLayout& at) { PatchWord(b, at.languagesIdCount, 0xFFFF); },
       K::Pe, F::EntryCount},
      {"the type's directory outside the section",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.typeEntry + 4, 0x80000400); },
       K::Pe, F::EntryOffset},
      {"the type's entry naming data, not a directory",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.typeEntry + 4, 0x18); },
       K::Pe, F::EntryOffset},
      {"a language's entry naming a directory",
       [](std::string& b, const PeImageLayout& at) {
         PatchDWord(b, at.languageEntry + 4, 0x80000300);
       },
       K::Pe, F::EntryOffset},
      {"a language's data entry past the section",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.languageEntry + 4, 0x3F8); },
       K::Pe, F::EntryOffset},
      {"more version resources than followed", none, K::Pe, F::TooManyVersions, 0,
       application::kMostVersionEntries + 1},
      {"the data entry outside the image",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.dataEntry, 0x7FFFFFF0); },
       K::Pe, F::DataOutside},
      {"the data entry before every section",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.dataEntry, 0x10); }, K::Pe,
       F::DataOutside},
      {"the data straddling the section's end",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.dataEntry, 0x23F0); }, K::Pe,
       F::DataOutside},
      {"the data straddling the end of a section inside the file",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.dataEntry, 0x10F0); }, K::Pe,
       F::DataOutside},
      {"the data past the section's virtual size",
       [](std::string& b, const PeImageLayout& at) {
         PatchDWord(b, at.resourceVirtualSize, 0x360);
       },
       K::Pe, F::DataOutside},
      {"the data's size wrapping round",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.dataEntry + 4, 0xFFFFFFF0); },
       K::Pe, F::DataOutside},
      {"the data in a section whose data the file does not hold",
       [](std::string& b, const PeImageLayout& at) {
         const std::size_t code = at.resourceSection - 40;
         PatchDWord(b, code + 20, 0x7F0);  // the code section's data from near the end
         PatchDWord(b, at.dataEntry, 0x1000);
       },
       K::Pe, F::DataOutside},
      {"the data's size 0",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.dataEntry + 4, 0); }, K::Pe,
       F::DataEmpty},
      {"no version type among the resources",
       [](std::string& b, const PeImageLayout& at) { PatchDWord(b, at.typeEntry, 3); }, K::Pe,
       F::None, 0},
  };
  for (const bool plus : {false, true}) {
    for (const ImageCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (plus ? " (PE32+)" : " (PE32)"));
      std::string bytes = fake::PeImageBytes(kData, plus, c.languages);
      c.damage(bytes, fake::PeLayout(plus));
      const ImageCheck check = CheckBytes(bytes);
      EXPECT_EQ(check.kind, c.kind);
      EXPECT_EQ(check.fault, c.fault)
          << "at " << check.offset << ", " << check.claimed << " for " << check.room;
      if (c.fault == F::None && c.kind == K::Pe) {
        EXPECT_EQ(check.versions, c.versions);
        if (c.versions > 0) {
          EXPECT_EQ(check.dataOffset, fake::PeLayout(plus).data);
          EXPECT_EQ(check.dataSize, kData.size());
        }
      }
    }
  }
}

TEST(ProgramImage, AnEmptyFileIsNoImage) { EXPECT_EQ(CheckBytes("").kind, ImageKind::Unreadable); }

// The probe asks the system for the version only of a sound image, or of a file that is no
// image; a damaged one has version 1.0 and the system never sees it.
TEST(ProgramImage, TheSystemReadsTheVersionOfSoundImagesOnly) {
  struct Case {
    const char* name;
    std::string file;
    application::VersionStatus status;
  };
  std::string outside = fake::PeImageBytes(kData);
  PatchDWord(outside, fake::PeLayout().dataEntry, 0x7FFFFFF0);
  std::string noVersion = fake::PeImageBytes(kData);
  PatchDWord(noVersion, fake::PeLayout().typeEntry, 3);
  const Case cases[] = {
      {"a sound image", fake::PeImageBytes(kData), application::VersionStatus::Read},
      {"a 16-bit program", "MZ", application::VersionStatus::Read},
      {"the data entry outside the image", outside, application::VersionStatus::Damaged},
      {"an image without a version resource", noVersion, application::VersionStatus::NoResource},
      {"no file", "", application::VersionStatus::NoResource},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::World world;
    world.AddProgram(kProgram, 0x0409, 1252, "3.10");
    world.files[kProgram] = c.file;
    if (c.file.empty()) world.files.erase(kProgram);  // no file at all
    const application::ProgramVersion found = application::ProbeVersion(kProgram);
    EXPECT_EQ(found.status, c.status);
    const bool read = c.status == application::VersionStatus::Read;
    EXPECT_EQ(world.CountOf(fake::Op::VersionResourceSize), read ? 1 : 0);
    EXPECT_EQ(found.version, read ? numbers::ConstantBits(3.1f) : application::kNoVersion);
    if (c.status == application::VersionStatus::Damaged) {
      EXPECT_EQ(found.image.fault, ImageFault::DataOutside);
    }
    EXPECT_EQ(world.Held(), "");
  }
}

}  // namespace
